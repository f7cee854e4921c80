// Opening a system's console from the home screen: the status check first, or the dialog that says why not;
// the console's view read and the auto-direct open after the first frame.
#include "app/features/home/home_screen_state.h"

#include "app/platform/preferences_store.h"
#include "app/platform/store_keys.h"
#include "app/providers/certificate_pins.h"
#include "app/providers/configuration_provider.h"
#include "app/screens/dialog_presenter.h"
#include "app/screens/navigator.h"
#include "app/screens/screen_factory.h"
#include "app/screens/services.h"
#include "app/screens/still_shown.h"
#include "app/service/unit_addresses.h"
#include "app/service/unit_web_service.h"

namespace nubrela {

QCoro::Task<> HomeScreenState::openConfiguration(Configuration config) {
    const StillShown self(this);
    const QString console = QStringLiteral("WebConsoleScreen");
    ScreenFactory &screens = m_ctx.screens;
    const ScreenArgs args{config};
    CertificatePins &pins = m_ctx.services.configurations().certificatePins();
    const CertificateTrust trust = co_await pins.trustFor(config);
    if (!self) co_return;
    // The check's request leaves first; the console's browser starts up while it is on the wire.
    auto check = checkSystemOutcome(config, m_ctx.services.durations(), trust);
    screens.prepare(console, args);
    const CheckOutcome checked = co_await std::move(check);
    if (!self || checked.outcome != SystemCheckOutcome::ok) screens.abandon(console, args);
    if (!self) co_return;
    // A unit with no pin yet is pinned by its first good answer, before its console may open.
    if (checked.outcome == SystemCheckOutcome::ok &&
        checked.certificate.verdict == CertificateVerdict::firstUse) {
        co_await pins.pin(config, checked.certificate.presented);
        if (!self) co_return;
    }
    const QString reason = checkReasonText(config, statusOfCheck(checked.outcome), checked.failure);
    switch (checked.outcome) {
    case SystemCheckOutcome::ok: screens.push(console, ScreenArgs{std::move(config)}); break;
    case SystemCheckOutcome::notEnabled:
        showStatusDialog(QStringLiteral("not_enabled_title"), QStringLiteral("not_enabled_message"), reason);
        break;
    case SystemCheckOutcome::wrongLogin:
        showStatusDialog(QStringLiteral("connection_error"), QStringLiteral("wrong_userpass_message"),
                         reason);
        break;
    case SystemCheckOutcome::incompatible:
        showStatusDialog(QStringLiteral("incompatible_title"), QStringLiteral("incompatible_message"),
                         reason);
        break;
    case SystemCheckOutcome::unreachable:
        showStatusDialog(QStringLiteral("connection_error"), QStringLiteral("system_unreachable"), reason);
        break;
    case SystemCheckOutcome::certificateChanged:
        if (co_await offerNewCertificate(config, checked.certificate.presented) && self)
            co_await openConfiguration(config);
        break;
    }
}

// Only the browser's environment and the check's connection are made ahead: the status check, and
// any request of the console, still wait for the tap. Not opened, they go with their lifetimes.
QCoro::Task<> HomeScreenState::prepareLikelyOpen(Configuration config) {
    const StillShown self(this);
    openStatusConnectionAhead(config, m_ctx.services.durations());
    // The environment is made for the trust the tap's check will read.
    co_await m_ctx.services.configurations().certificatePins().trustFor(config);
    if (!self) co_return;
    m_ctx.screens.prepare(QStringLiteral("WebConsoleScreen"), ScreenArgs{std::move(config)});
}

// The console's view is the heaviest to read (it brings the browser's module in): read once the
// home screen is up, not at the first tap. Its browser is not started here: it starts at a tap.
void HomeScreenState::prepareConsoleView() {
    const QString console = QStringLiteral("WebConsoleScreen");
    if (m_ctx.screens.has(console)) m_ctx.navigator.prepareView(console);
}

QCoro::Task<> HomeScreenState::tryAutoDirectOpenIfNeeded() {
    if (m_autoDirectAttempted) co_return;
    m_autoDirectAttempted = true;
    if (!m_autoDirectConfiguration) co_return;

    const PreferencesStore &preferences = m_ctx.services.preferences();
    const bool enabled = preferences.readBool(store_keys::autoDirectAccessEnabled).value_or(false);
    const QString configId = preferences.readText(store_keys::autoDirectAccessConfigId).value_or(QString());
    const Configuration config = *m_autoDirectConfiguration;
    if (!enabled || configId.isEmpty() || configId != config.id()) co_return;

    const StillShown self(this);
    const CertificateTrust trust =
        co_await m_ctx.services.configurations().certificatePins().trustFor(config);
    if (!self) co_return;
    const ProbeOutcome probe = co_await probeOutcomeWithRetry(config, m_ctx.services.durations(), trust);
    if (!self) co_return;
    if (probe.status == ConfigMonitorStatus::unreachable)
        showStatusDialog(QStringLiteral("connection_error"), QStringLiteral("system_unreachable"),
                         checkReasonText(config, probe.status, probe.failure));
    else if (probe.status == ConfigMonitorStatus::ok ||
             probe.status == ConfigMonitorStatus::certificateChanged)
        co_await openConfiguration(config); // its check pins a first key, or asks about a changed one
}

QString HomeScreenState::checkReasonText(const Configuration &config, ConfigMonitorStatus status,
                                         const UnitFailure &failure) const {
    const std::optional<ProbeReason> kept = m_monitor.probeReasons().reasonFor(config.id());
    QString text = statusReasonText(status, failure, kept ? kept->troubleSince() : QDateTime(), cardWords());
    // The base address only: the request's query carries the unit's login.
    if (const std::optional<QUrl> base = buildBaseUri(config))
        text += QLatin1Char('\n') + m_ctx.services.tr(QStringLiteral("status_reason_address"))
                                        .arg(base->adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery |
                                                            QUrl::RemoveFragment | QUrl::RemovePath)
                                                 .toDisplayString());
    return text;
}

void HomeScreenState::showStatusDialog(const QString &titleKey, const QString &messageKey,
                                       const QString &reason) {
    Services &services = m_ctx.services;
    QString message = services.tr(messageKey);
    if (!reason.isEmpty()) message += QStringLiteral("\n\n") + reason;
    // Not waited for: the operation that shows it ends at once.
    m_ctx.dialogs.message(services.tr(titleKey), message, services.tr(QStringLiteral("ok")));
}

} // namespace nubrela
