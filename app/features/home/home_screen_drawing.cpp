// The home screen's cards drawn from the list, the monitor and the mutes, and the tray kept in step.
#include "app/features/home/home_screen_state.h"

#include "app/monitoring/alert_mutes.h"
#include "app/platform/tray_presence.h"
#include "app/providers/configuration_provider.h"
#include "app/screens/screen_factory.h"
#include "app/screens/services.h"
#include "app/screens/translations.h"

namespace nubrela {

// Plain joining for display: "host" and 8443 give "host:8443". The cards and the certificate
// question share it, so the operator sees the same text in both.
QString HomeScreenState::cardAddress(const Configuration &config) {
    return config.url() + QLatin1Char(':') + QString::number(config.port());
}

// Rebuilds the whole list from current state, so it can serve as the slot for changes in systems,
// monitor, mutes and language alike.
void HomeScreenState::redraw() {
    // A held redraw is dropped, not queued: whoever sets the flag must clear it and call redraw
    // afterwards, as forgetMonitorStateOf does.
    if (m_redrawsHeld) return;
    const ConfigurationList &configs = m_ctx.services.configurations().configurations();
    m_runtime.scheduleAlertRuntimeSync(configs);

    QList<HomeCard> cards;
    cards.reserve(configs.size());
    const bool monitoringShown = m_monitor.statusMonitoringShown();
    const AlertMutes &mutes = m_ctx.services.alertMutes();
    const HomeCardWords words = cardWords();
    // Becomes the earliest valid end: mutes until 14:00 and 13:30 give 13:30. A mute without a
    // valid end is left out, and if none has one the timer stays stopped.
    QDateTime nextMuteEnd;
    for (const Configuration &config : configs) {
        const ConfigMonitorStatus status = m_monitor.shownStatus(config.id());
        const std::optional<ProbeReason> reason = m_monitor.probeReasons().reasonFor(config.id());
        const std::optional<AlertMutes::Mute> mute = mutes.muteOf(config.id());
        if (mute && mute->until.isValid() && (!nextMuteEnd.isValid() || mute->until < nextMuteEnd))
            nextMuteEnd = mute->until;
        cards.append(HomeCard{
            .configId = config.id(),
            .name = config.name(),
            .address = cardAddress(config),
            .status = status,
            .monitoringEnabled = monitoringShown,
            .alertNotificationsEnabled = config.enableAlertNotifications(),
            .unreadAlertsCount = int(m_monitor.unreadAlertsCount(config.id())),
            .muted = mute.has_value(),
            .muteText = mute ? muteText(*mute, words) : QString(),
            .statusReason = cardReason(status, reason, words),
        });
    }
    m_cards.update(cards);

    // Counted from the shown status, as the cards are, so the tray and the cards agree.
    int unreachable = 0;
    for (const Configuration &config : configs)
        if (m_monitor.shownStatus(config.id()) == ConfigMonitorStatus::unreachable) ++unreachable;
    m_ctx.services.trayPresence().setWatchState(unreachable, m_monitor.totalUnreadAlerts());
    armMuteEnd(nextMuteEnd);
}

// The reason and the shown status are read separately and may disagree. A reason kept for another
// status gives an empty text instead of explaining the wrong state.
QString HomeScreenState::cardReason(ConfigMonitorStatus status, const std::optional<ProbeReason> &reason,
                                    const HomeCardWords &words) const {
    if (!reason || status != reason->status) return {};
    // A healthy card can still carry a note: the fingerprint that was pinned on first use.
    if (status == ConfigMonitorStatus::ok && !reason->pinnedOnFirstUse.isEmpty())
        return m_ctx.services.tr(QStringLiteral("certificate_pinned_note"))
            .arg(colonHex(reason->pinnedOnFirstUse.fingerprintSha256));
    return statusReasonText(status, reason->failure, reason->troubleSince(), words);
}

// Built once per redraw, so the cards share one language and one moment. The time comes from the
// mutes' own clock, which armMuteEnd also uses. The translate function holds a reference to the
// services and must not outlive them.
HomeCardWords HomeScreenState::cardWords() const {
    Services &services = m_ctx.services;
    return HomeCardWords{
        .translate = [&services](const QString &key) { return services.tr(key); },
        .locale = QLocale(services.translations().languageCode()),
        .now = services.alertMutes().now(),
    };
}

} // namespace nubrela
