/*
 * Runs the home screen: it turns the configuration list and the monitor's findings into cards, and
 * taps into flows of dialogs, checks and store writes. Change signals from the configurations,
 * monitor, mutes and translations lead to redraw(), which builds the whole card list anew. The
 * flows are coroutines and the screen may close during a wait, so a flow that goes on to use the
 * screen asks its StillShown first. Work queued by runAfterFrame() is run by frameDrawn(), whose
 * first run also tries the direct opening.
 */
#include "app/screens/home_screen_state.h"

#include "app/models/log_categories.h"
#include "app/monitoring/alert_mutes.h"
#include "app/monitoring/alert_notifications.h"
#include "app/monitoring/alert_tracking.h"
#include "app/platform/alert_history.h"
#include "app/platform/biometric_authenticator.h"
#include "app/platform/file_dialogs.h"
#include "app/platform/package_info.h"
#include "app/platform/preferences_store.h"
#include "app/platform/store_keys.h"
#include "app/platform/tray_presence.h"
#include "app/providers/certificate_pins.h"
#include "app/providers/configuration_provider.h"
#include "app/providers/pin_provider.h"
#include "app/screens/config_file_actions.h"
#include "app/screens/dialog_presenter.h"
#include "app/screens/home_alerts_dialog.h"
#include "app/screens/navigator.h"
#include "app/screens/screen_factory.h"
#include "app/screens/services.h"
#include "app/screens/still_shown.h"
#include "app/screens/translations.h"
#include "app/service/unit_addresses.h"
#include "app/service/unit_web_service.h"

#include <QGuiApplication>

#include <algorithm>
#include <exception>
#include <limits>

namespace nubrela {

namespace {

QString cardAddress(const Configuration &config) {
    return config.url() + QLatin1Char(':') + QString::number(config.port());
}

// A deleted or replaced system's mute goes with its alert data. Both stores live for the whole
// run, so this may finish without the screen.
QCoro::Task<> clearSystemAlertData(AlertTracking &tracking, AlertMutes &mutes, QString configId) {
    // configId is a parameter by value because the coroutine outlives the call: a reference to the
    // caller's string could dangle by the second co_await.
    co_await tracking.clearStoredAlertData(configId);
    co_await mutes.unmute(configId);
}

} // namespace

// m_beep is handed to the monitor, the room link and the reminder, and m_monitor to the room link,
// the reminder and the runtime. Members are built in the order the class declares them, whatever
// the order here, so these two must be declared before their users. A platform without
// makeAlertSoundPlayer gives m_beep a null player.
HomeScreenState::HomeScreenState(ScreenContext &context, std::optional<Configuration> autoDirect,
                                 QObject *parent)
    : QObject(parent)
    , m_ctx(context)
    , m_autoDirectConfiguration(std::move(autoDirect))
    , m_beep(context.services.platform().makeAlertSoundPlayer
                 ? context.services.platform().makeAlertSoundPlayer()
                 : nullptr)
    , m_monitor(context.services.configurations(), context.services.preferences(),
                context.services.alertTracking(), context.services.alertNotifications(), m_beep,
                context.services.durations())
    , m_room(m_monitor, context.services.configurations(), context.services.alertTracking(),
             context.services.alertNotifications(), context.services.preferences(),
             context.services.secureStore(), m_beep)
    , m_reminder(m_monitor, context.services.configurations(), context.services.alertNotifications(), m_beep,
                 context.services.durations())
    , m_runtime(m_monitor, context.services.alertTracking(), context.services.alertNotifications(),
                context.services.secureStore(), context.services.preferences(),
                [this](std::function<void()> callback) { runAfterFrame(std::move(callback)); }) {
    Services &services = m_ctx.services;
    // These are references, so the hook that captures them refers to the stores themselves and not
    // to these locals. It leaves out `this`, unlike the hooks for the notice and the monitor's
    // state, which need the screen to be there.
    AlertTracking &tracking = services.alertTracking();
    AlertMutes &mutes = services.alertMutes();
    m_fileActions = new ConfigFileActions(
        services.configurations(), services.platform().fileDialogs,
        ConfigFileHooks{
            .translate = [&services](const QString &key) { return services.tr(key); },
            .showNotice =
                [this](const QString &text) {
                    m_ctx.dialogs.notice(text, m_ctx.services.durations().noticeDuration);
                },
            // The tracking lives for the whole run, so the import may go on without the screen.
            .clearStoredAlertData =
                [&tracking, &mutes](QString configId) {
                    return clearSystemAlertData(tracking, mutes, std::move(configId));
                },
            .clearMonitorState = [this] { clearMonitorState(); },
        },
        this);

    connect(&tracking, &AlertTracking::storeFailureChanged, this, &HomeScreenState::alertStoreProblemChanged);
    connect(&services.configurations(), &ConfigurationProvider::changed, this, &HomeScreenState::redraw);
    connect(&m_monitor, &StatusMonitor::changed, this, &HomeScreenState::redraw);
    connect(&m_room, &DeskRoomLink::changed, this, &HomeScreenState::roomNoticeChanged);
    connect(&mutes, &AlertMutes::changed, this, &HomeScreenState::redraw);
    connect(&services.translations(), &Translations::changed, this, &HomeScreenState::redraw);
    // Single shot, because each redraw() arms the timer anew for the mute that ends next.
    m_muteEndTimer.setSingleShot(true);
    connect(&m_muteEndTimer, &QTimer::timeout, this, &HomeScreenState::redraw);
    // A plain QCoreApplication has no application states to follow; the cast then gives null and
    // the monitor hears of no lifecycle change from here.
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::applicationStateChanged, this,
                &HomeScreenState::handleApplicationState);
        connect(application, &QCoreApplication::aboutToQuit, this,
                [this] { handleLifecycle(AppLifecycleState::detached); });
    }

    // The first cards show what is already in memory. The monitoring setup is not waited for; what
    // it changes reaches the cards through the connections above, so those must be made first.
    redraw();
    loadMonitoringPrefAndSetup();
    m_beep.initAlertBeepPlayer();
}

// The monitor stops its timer as it goes; a cycle under way finishes its alert work without the
// screen. The beep is released after the monitor that uses it.
HomeScreenState::~HomeScreenState() = default;

int HomeScreenState::blinkIntervalMs() const {
    return int(m_ctx.services.durations().blinkInterval.count());
}
int HomeScreenState::blinkFadeMs() const {
    return int(m_ctx.services.durations().blinkFade.count());
}

int HomeScreenState::alertStoreProblem() const {
    // Without a default label a compiler can point out a newly added StoreFailure. `other` leaves
    // the switch and gives OtherProblem, as would a value with no case.
    switch (m_ctx.services.alertTracking().storeFailure()) {
    case StoreFailure::none: return NoProblem;
    case StoreFailure::diskFull: return DiskFull;
    case StoreFailure::noPermission: return NoPermission;
    case StoreFailure::lockedByAnotherProgram: return LockedByAnotherProgram;
    case StoreFailure::unreadable: return Unreadable;
    case StoreFailure::other: break;
    }
    return OtherProblem;
}

QString HomeScreenState::roomNotice() const {
    Services &services = m_ctx.services;
    QString text;
    switch (m_room.shown()) {
    case DeskRoomLink::Shown::off:
    case DeskRoomLink::Shown::following: return {};
    case DeskRoomLink::Shown::connecting: return services.tr(QStringLiteral("room_connecting"));
    case DeskRoomLink::Shown::brokerGone: text = services.tr(QStringLiteral("room_broker_gone")); break;
    case DeskRoomLink::Shown::watcherOffline:
        text = services.tr(QStringLiteral("room_watcher_offline"));
        break;
    }
    // Only a gone broker or an offline watcher gets this far, the other states having returned
    // above. The addition tells the operator that this desk is polling the systems by itself
    // meanwhile.
    if (m_room.ownPolling()) text += QLatin1Char(' ') + services.tr(QStringLiteral("room_own_polling"));
    return text;
}

// --- drawing

void HomeScreenState::redraw() {
    // A call made while clearMonitorState() holds redraws is dropped, not kept for later; that
    // method calls redraw() itself once it has lowered the flag.
    if (m_redrawsHeld) return;
    const ConfigurationList &configs = m_ctx.services.configurations().configurations();
    m_runtime.scheduleAlertRuntimeSync(configs);

    QList<HomeCard> cards;
    cards.reserve(configs.size());
    const bool monitoringShown = m_monitor.statusMonitoringShown();
    const AlertMutes &mutes = m_ctx.services.alertMutes();
    // One set of words serves all the cards of this redraw, so their texts are worked out from the
    // same moment and in the same language.
    const HomeCardWords words = cardWords();
    QDateTime nextMuteEnd;
    for (const Configuration &config : configs) {
        const ConfigMonitorStatus status = m_monitor.shownStatus(config.id());
        const std::optional<ProbeReason> reason = m_monitor.probeReasons().reasonFor(config.id());
        const std::optional<AlertMutes::Mute> mute = mutes.muteOf(config.id());
        // Finds the earliest end among the timed mutes; a mute with no valid end has nothing to
        // wait for. With ends at 14:00 and 13:30 the result is 13:30, and the redraw that follows
        // it arms the timer for 14:00.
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

    // The tray gets its numbers from the same shown statuses as the cards. A mute makes no
    // difference here: a muted system that cannot be reached is still counted.
    int unreachable = 0;
    for (const Configuration &config : configs)
        if (m_monitor.shownStatus(config.id()) == ConfigMonitorStatus::unreachable) ++unreachable;
    m_ctx.services.trayPresence().setWatchState(unreachable, m_monitor.totalUnreadAlerts());
    armMuteEnd(nextMuteEnd);
}

QString HomeScreenState::cardReason(ConfigMonitorStatus status, const std::optional<ProbeReason> &reason,
                                    const HomeCardWords &words) const {
    // A reason is shown only beside the status it was recorded for. If the card shows ok while the
    // kept reason belongs to unreachable, the text stays empty instead of contradicting the card.
    if (!reason || status != reason->status) return {};
    if (status == ConfigMonitorStatus::ok && !reason->pinnedOnFirstUse.isEmpty())
        return m_ctx.services.tr(QStringLiteral("certificate_pinned_note"))
            .arg(colonHex(reason->pinnedOnFirstUse.fingerprintSha256));
    return statusReasonText(status, reason->failure, reason->lastGoodAt, words);
}

// The time comes from the clock of the mutes, the same one armMuteEnd() measures with, so the text
// on a card and the timer that redraws it agree.
HomeCardWords HomeScreenState::cardWords() const {
    Services &services = m_ctx.services;
    return HomeCardWords{
        .translate = [&services](const QString &key) { return services.tr(key); },
        .locale = QLocale(services.translations().languageCode()),
        .now = services.alertMutes().now(),
    };
}

void HomeScreenState::armMuteEnd(const QDateTime &nextEnd) {
    // Stopped first, because redraw() also calls this when no timed mute is left; an old timer
    // would otherwise still fire.
    m_muteEndTimer.stop();
    if (!nextEnd.isValid()) return;
    // A second late, so the mute has surely ended when the cards are drawn again.
    const qint64 wait = std::max<qint64>(0, m_ctx.services.alertMutes().now().msecsTo(nextEnd)) + 1'000;
    // An end 90 seconds away gives 91'000 ms, one already past gives 1'000. The timer takes an
    // int, just under 25 days in milliseconds; for a later end it fires early, and that redraw
    // finds the mute still there and arms the timer again.
    m_muteEndTimer.start(int(std::min<qint64>(wait, std::numeric_limits<int>::max())));
}

void HomeScreenState::attachWindow(QObject *window) {
    // Attaching the same window twice would connect its signal twice and run frameDrawn() twice
    // for each frame. When another window takes over, the old one is disconnected, so that its
    // frames no longer set off the work.
    if (!window || window == m_window) return;
    if (m_window) disconnect(m_window, nullptr, this, nullptr);
    m_window = window;
    // The scene graph may signal a frame from its render thread: the work runs on ours, queued.
    // By name, so that this layer needs no type of the view's.
    connect(window, SIGNAL(frameSwapped()), this, SLOT(frameDrawn()), Qt::QueuedConnection);
    // Callbacks queued before there was a window have had no frame to wait for; this asks for one.
    if (!m_afterFrame.empty()) QMetaObject::invokeMethod(window, "update");
}

void HomeScreenState::runAfterFrame(std::function<void()> callback) {
    // With no window attached the callback just waits in the list until attachWindow() asks for a
    // frame.
    m_afterFrame.push_back(std::move(callback));
    // A hidden window (the program watching from the tray) draws no frames: the work must not
    // wait for one.
    if (m_window && !m_window->property("visible").toBool()) {
        // Queued, so that the callback does not run inside the call that handed it over. If
        // several such calls pile up, the first takes the whole list and the others find it empty.
        QMetaObject::invokeMethod(this, "frameDrawn", Qt::QueuedConnection);
        return;
    }
    // A change that draws nothing new must still lead to a frame.
    if (m_window) QMetaObject::invokeMethod(m_window, "update", Qt::QueuedConnection);
}

void HomeScreenState::frameDrawn() {
    QPointer self = this;
    std::vector<std::function<void()>> callbacks;
    // The list is emptied before any callback runs. A callback may call runAfterFrame() again,
    // which would otherwise grow the vector being walked; what it adds waits for the next run. A
    // callback may also end the screen, hence the check after each one, and the remaining
    // callbacks are then dropped.
    callbacks.swap(m_afterFrame);
    for (const auto &callback : callbacks) {
        callback();
        if (!self) return;
    }
    if (!m_firstFrameDrawn) {
        // Set before the attempt, so later frames skip it. The queued call for a hidden window
        // counts as a first frame too.
        m_firstFrameDrawn = true;
        tryAutoDirectOpenIfNeeded();
    }
}

// --- lifecycle and monitoring

void HomeScreenState::handleApplicationState(Qt::ApplicationState state) {
    handleLifecycle(lifecycleStateFromQt(state));
}

void HomeScreenState::handleLifecycle(AppLifecycleState state) {
    m_monitor.handleLifecycle(state);
}

QCoro::Task<> HomeScreenState::loadMonitoringPrefAndSetup() {
    // Read on every run, since this method runs at the start and again after the settings screen,
    // where the interval may have changed.
    m_reminder.setInterval(UnreadReminder::intervalFromPreferences(m_ctx.services.preferences()));
    // The room first: a desk that follows one stops polling before the monitor would start.
    auto room = m_room.reload();
    // A QCoro task runs up to its first suspension as soon as it is called, so the room's reload
    // is already under way here. Its task is waited for only after the monitor's setup, which lets
    // the two overlap.
    co_await m_monitor.loadMonitoringPrefAndSetup();
    co_await std::move(room);
}

// --- the view's taps

std::optional<Configuration> HomeScreenState::configurationById(const QString &configId) const {
    // Gives a copy and not a pointer into the list, because the flows keep the record across waits
    // in which the list may change. With no match, a tap on a card whose system has just gone does
    // nothing.
    for (const Configuration &config : m_ctx.services.configurations().configurations())
        if (config.id() == configId) return config;
    return std::nullopt;
}

void HomeScreenState::tapCard(const QString &configId) {
    // The record moves into the coroutine's own parameter. The returned task is dropped on
    // purpose: a QCoro coroutine starts at once and runs on without it.
    if (auto config = configurationById(configId)) openConfiguration(std::move(*config));
}

void HomeScreenState::editCard(const QString &configId) {
    if (auto config = configurationById(configId))
        m_ctx.screens.push(QStringLiteral("ConfigFormScreen"), ScreenArgs{std::move(*config)});
}

void HomeScreenState::deleteCard(const QString &configId) {
    if (auto config = configurationById(configId)) deleteConfiguration(std::move(*config));
}

void HomeScreenState::tapAlerts(const QString &configId) {
    if (auto config = configurationById(configId)) showConfigAlertsDialog(std::move(*config));
}

void HomeScreenState::muteCard(const QString &configId, int choice) {
    // The view passes a plain int, so its range is checked before the cast. This relies on Unmute
    // being the lowest choice and MuteUntilUnmuted the highest; a new choice belongs between them.
    if (choice < Unmute || choice > MuteUntilUnmuted || !configurationById(configId)) return;
    muteConfiguration(configId, MuteChoice(choice));
}

void HomeScreenState::tapHistory(const QString &configId) {
    // Unlike the other taps, this one opens its screen even when the id matches no system; the
    // arguments then carry no configuration.
    m_ctx.screens.push(QStringLiteral("AlertHistoryScreen"), ScreenArgs{configurationById(configId)});
}

void HomeScreenState::tapInfo() {
    showInfoDialog();
}
void HomeScreenState::tapSettings() {
    openSettings();
}
void HomeScreenState::tapAdd() {
    m_ctx.screens.push(QStringLiteral("ConfigFormScreen"));
}
void HomeScreenState::tapImport() {
    importConfig();
}
void HomeScreenState::tapExport() {
    exportConfig();
}

// --- flows

void HomeScreenState::showStatusDialog(const QString &titleKey, const QString &messageKey,
                                       const QString &reason) {
    Services &services = m_ctx.services;
    QString message = services.tr(messageKey);
    if (!reason.isEmpty()) message += QStringLiteral("\n\n") + reason;
    // Not waited for: the operation that shows it ends at once.
    m_ctx.dialogs.message(services.tr(titleKey), message, services.tr(QStringLiteral("ok")));
}

QString HomeScreenState::checkReasonText(const Configuration &config, ConfigMonitorStatus status,
                                         const UnitFailure &failure) const {
    // A single check knows nothing of earlier polls, so the time of the last good answer comes
    // from the reason the monitor has kept. With none kept, an invalid time is passed on.
    const std::optional<ProbeReason> kept = m_monitor.probeReasons().reasonFor(config.id());
    QString text = statusReasonText(status, failure, kept ? kept->lastGoodAt : QDateTime(), cardWords());
    // The base address only: the request's query carries the unit's login.
    if (const std::optional<QUrl> base = buildBaseUri(config))
        text += QLatin1Char('\n') + m_ctx.services.tr(QStringLiteral("status_reason_address"))
                                        .arg(base->adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery |
                                                            QUrl::RemoveFragment | QUrl::RemovePath)
                                                 .toDisplayString());
    return text;
}

QCoro::Task<> HomeScreenState::muteConfiguration(QString configId, MuteChoice choice) {
    // This flow needs no StillShown: after the wait it uses nothing of the screen.
    AlertMutes &mutes = m_ctx.services.alertMutes();
    switch (choice) {
    case Unmute: co_await mutes.unmute(configId); break;
    case MuteOneHour: co_await mutes.muteFor(configId, AlertMutes::shortMute); break;
    case MuteEightHours: co_await mutes.muteFor(configId, AlertMutes::longMute); break;
    case MuteUntilUnmuted: co_await mutes.muteUntilUnmuted(configId); break;
    }
}

QCoro::Task<> HomeScreenState::openConfiguration(Configuration config) {
    const StillShown self(this);
    const QString console = QStringLiteral("WebConsoleScreen");
    // A local reference, because abandon() below must be reached even after the screen has closed,
    // when m_ctx may no longer be used.
    ScreenFactory &screens = m_ctx.screens;
    const ScreenArgs args{config};
    CertificatePins &pins = m_ctx.services.configurations().certificatePins();
    const CertificateTrust trust = co_await pins.trustFor(config);
    if (!self) co_return;
    // The check's request leaves first; the console's browser starts up while it is on the wire.
    auto check = checkSystemOutcome(config, m_ctx.services.durations(), trust);
    screens.prepare(console, args);
    const CheckOutcome checked = co_await std::move(check);
    // The console was prepared before the result was known, so it is given up when the check did
    // not pass, and also when it passed but this screen has closed. That is why this line stands
    // before the plain check of `self`.
    if (!self || checked.outcome != SystemCheckOutcome::ok) screens.abandon(console, args);
    if (!self) co_return;
    // A unit with no pin yet is pinned by its first good answer, before its console may open.
    if (checked.outcome == SystemCheckOutcome::ok &&
        checked.certificate.verdict == CertificateVerdict::firstUse) {
        co_await pins.pin(config, checked.certificate.presented);
        if (!self) co_return;
    }
    // Worked out before the switch, whose ok case moves `config` away.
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
        // True comes back only after the new pin has been set, so the second run checks the system
        // against that pin. Should the unit present yet another certificate by then, the operator
        // is asked again. `self` is tested after the wait, as the screen may have closed during
        // the dialogs.
        if (co_await offerNewCertificate(config, checked.certificate.presented) && self)
            co_await openConfiguration(config);
        break;
    }
}

QCoro::Task<bool> HomeScreenState::offerNewCertificate(Configuration config, PresentedCertificate presented) {
    // The new certificate is taken only after two consents: the button in the dialog, then the
    // operator's identity. False does not always mean that the old pin stays: it is also the
    // answer when the screen closed while the new pin was being set, since there is then no screen
    // to open a console from.
    const StillShown self(this);
    Services &services = m_ctx.services;
    CertificatePins &pins = services.configurations().certificatePins();
    const std::optional<CertificatePin> old = co_await pins.pinOf(config);
    if (!self) co_return false;
    // All four values go in through one arg() call. With chained calls, a "%1" inside the
    // certificate's subject, which the unit supplies, would be taken for a place to fill. A dash
    // stands for a missing old pin.
    const QString text = services.tr(QStringLiteral("certificate_changed_message"))
                             .arg(cardAddress(config),
                                  old ? colonHex(old->certificate.fingerprintSha256) : QStringLiteral("-"),
                                  colonHex(presented.fingerprintSha256), presented.subject);
    const bool trustNew =
        co_await m_ctx.dialogs.confirm(services.tr(QStringLiteral("certificate_changed_title")), text,
                                       services.tr(QStringLiteral("trust_new_certificate")),
                                       services.tr(QStringLiteral("keep_old_certificate")));
    if (!self || !trustNew) co_return false;
    const bool confirmed = co_await confirmOperatorIdentity();
    if (!self) co_return false;
    if (!confirmed) {
        m_ctx.dialogs.notice(services.tr(QStringLiteral("certificate_retrust_refused")),
                             services.durations().noticeDuration);
        co_return false;
    }
    // The operator has decided: the new pin is kept even if the screen closes meanwhile.
    co_await pins.pin(config, presented);
    if (!self) co_return false;
    // What the monitor holds about this system was found against the old pin, so it is dropped
    // once the new one is in place.
    m_monitor.forgetConfiguration(config.id());
    co_return true;
}

QCoro::Task<bool> HomeScreenState::confirmOperatorIdentity() {
    // Asks for the fingerprint first when that login is enabled, then for the PIN. With a PIN
    // held, an unrecognised fingerprint leaves the decision to the PIN, and cancelling the entry
    // gives false. With no PIN held, the answer is true if biometric login is off, as there is
    // nothing to ask for, and false if it is on.
    const StillShown self(this);
    Services &services = m_ctx.services;
    const bool biometric = services.preferences().readBool(store_keys::biometricLoginEnabled).value_or(false);
    if (biometric) {
        // Stays false when authenticate() throws, so an error counts as not recognised and the
        // flow goes on to the PIN.
        bool recognised = false;
        try {
            recognised = co_await services.platform().biometric.authenticate(
                services.tr(QStringLiteral("certificate_retrust_reason")), {});
        } catch (...) {
            qCWarning(lcScreens).noquote() << "fingerprint login failed:" << currentExceptionText();
        }
        if (!self) co_return false;
        if (recognised) co_return true;
    }
    PinProvider &pin = services.pins();
    // A biometric login that did not recognise the operator is not passed over for want of a PIN.
    if (!pin.hasPin()) co_return !biometric;
    const std::optional<QString> entered = co_await m_ctx.dialogs.setPin(
        services.tr(QStringLiteral("certificate_retrust_pin")), services.tr(QStringLiteral("ok")),
        services.tr(QStringLiteral("cancel")));
    if (!self) co_return false;
    co_return entered &&pin.checkPin(*entered);
}

QCoro::Task<> HomeScreenState::tryAutoDirectOpenIfNeeded() {
    if (m_autoDirectAttempted) co_return;
    // Set before the first wait and even when there is nothing to open, so a screen makes at most
    // one attempt.
    m_autoDirectAttempted = true;
    if (!m_autoDirectConfiguration) co_return;

    const PreferencesStore &preferences = m_ctx.services.preferences();
    const bool enabled = preferences.readBool(store_keys::autoDirectAccessEnabled).value_or(false);
    const QString configId = preferences.readText(store_keys::autoDirectAccessConfigId).value_or(QString());
    // A copy, because the screen and its member may go while the coroutine waits.
    const Configuration config = *m_autoDirectConfiguration;
    // The configuration given to the constructor is opened only while the stored settings agree:
    // direct access must be on and the stored id must be this one. If the settings name another
    // system, nothing opens.
    if (!enabled || configId.isEmpty() || configId != config.id()) co_return;

    const StillShown self(this);
    const CertificateTrust trust =
        co_await m_ctx.services.configurations().certificatePins().trustFor(config);
    if (!self) co_return;
    const ProbeOutcome probe = co_await probeOutcomeWithRetry(config, m_ctx.services.durations(), trust);
    if (!self) co_return;
    // An unreachable system gets a dialog; ok and certificateChanged go on to the full check in
    // openConfiguration(). With another status nothing opens and the home screen simply stays.
    if (probe.status == ConfigMonitorStatus::unreachable)
        showStatusDialog(QStringLiteral("connection_error"), QStringLiteral("system_unreachable"),
                         checkReasonText(config, probe.status, probe.failure));
    else if (probe.status == ConfigMonitorStatus::ok ||
             probe.status == ConfigMonitorStatus::certificateChanged)
        co_await openConfiguration(config); // its check pins a first key, or asks about a changed one
}

QCoro::Task<> HomeScreenState::deleteConfiguration(Configuration config) {
    const StillShown self(this);
    Services &services = m_ctx.services;
    const bool confirmed = co_await m_ctx.dialogs.confirm(
        services.tr(QStringLiteral("delete_config_confirm_title")),
        services.tr(QStringLiteral("delete_config_confirm_message")), services.tr(QStringLiteral("delete")),
        services.tr(QStringLiteral("cancel")));
    if (!self || !confirmed) co_return;
    // Stays true unless the second question is answered with removal. That question comes only
    // when a history exists and holds alerts of this system, so `history` cannot be null where it
    // is used below.
    bool keepHistory = true;
    AlertHistory *history = services.alertHistory();
    bool hasHistory = false;
    if (history) {
        const QString id = config.id();
        hasHistory = co_await history->hasAlertsOf(id);
        if (!self) co_return;
    }
    if (hasHistory) {
        // Keeping is what a dismissal gives: the history is removed only on the explicit choice.
        const bool removeHistory = co_await m_ctx.dialogs.confirm(
            services.tr(QStringLiteral("delete_history_title")),
            services.tr(QStringLiteral("delete_history_message")).arg(config.name()),
            services.tr(QStringLiteral("delete_history_remove")),
            services.tr(QStringLiteral("delete_history_keep")));
        if (!self) co_return;
        keepHistory = !removeHistory;
    }

    // The operator has confirmed: the deletion goes through even if the screen closes meanwhile.
    if (!keepHistory) {
        const QString id = config.id();
        co_await history->forgetSystem(id);
    }
    // The alert data and the mute go while the system is still listed, the record after them. In
    // the other order, an interruption between the two would leave data behind for a system that
    // no longer has a card.
    co_await clearSystemAlertData(services.alertTracking(), services.alertMutes(), config.id());
    services.configurations().removeConfiguration(config.id());
    if (!self) co_return;
    // The monitor is part of the screen, so it is reached only after the check above. The badge
    // comes last, since its total is the monitor's and would otherwise still count the deleted
    // system's alerts.
    m_monitor.forgetConfiguration(config.id());
    co_await updateBadgeFromMonitor();
}

QCoro::Task<> HomeScreenState::showConfigAlertsDialog(Configuration config) {
    const StillShown self(this);
    const UnreadAlertList unread = m_monitor.unreadAlertsByConfig().value(config.id());
    if (unread.isEmpty()) co_return;
    const UnreadAlertList shown = sortedByTimeDescending(unread);
    // Taken from exactly the alerts the dialog shows, before it opens. If three are shown and a
    // fourth arrives meanwhile, only those three are marked as read.
    const AlertSignatureSet signatures = alertSignatureSet(shown);

    Services &services = m_ctx.services;
    AlertsDialogContent content = alertsDialogContent(
        shown, config.name(), [&services](const QString &key) { return services.tr(key); });
    co_await m_ctx.dialogs.alerts(std::move(content));

    // However the dialog closed, what it showed has been read; the tracking outlives the screen.
    AlertTracking &tracking = services.alertTracking();
    co_await tracking.removeUnreadAlerts(config.id(), signatures);
    // Read here is read in the whole room.
    if (self && m_room.active()) co_await m_room.alertsRead(config.id(), signatures);
    // Read back from the tracking instead of being set to empty, so an alert that came in while
    // the dialog was open reaches the monitor and still counts in the badge.
    UnreadAlertList reloaded = co_await tracking.loadUnreadAlerts(config.id());
    if (!self) co_return;
    m_reminder.alertsRead(config.id());
    m_monitor.setUnreadAlerts(config.id(), std::move(reloaded));
    co_await updateBadgeFromMonitor();
}

QCoro::Task<> HomeScreenState::updateBadgeFromMonitor() {
    co_await m_ctx.services.alertNotifications().updateAppBadgeCount(m_monitor.totalUnreadAlerts());
}

QCoro::Task<> HomeScreenState::showInfoDialog() {
    const StillShown self(this);
    std::optional<PackageVersion> version;
    try {
        version = co_await m_ctx.services.platform().packageInfo.version();
    } catch (const std::exception &) {
        qCWarning(lcScreens).noquote() << "version not read:" << currentExceptionText();
        co_return;
    }
    // The version line is part of the dialog, so without a version no dialog opens.
    if (!self || !version) co_return;

    Services &services = m_ctx.services;
    InfoDialogContent content{
        .title = services.tr(QStringLiteral("info_title")),
        .versionLine = QStringLiteral("v%1 \u2022 build %2").arg(version->version, version->buildNumber),
        .appName = services.tr(QStringLiteral("app_name")),
        .appAuthor = services.tr(QStringLiteral("app_author")),
        .copyright = services.tr(QStringLiteral("copyright")),
        .allRightsReserved = services.tr(QStringLiteral("all_rights_reserved")),
        .website = services.tr(QStringLiteral("website")),
        .infoMessage = services.tr(QStringLiteral("info_message")),
        .okText = services.tr(QStringLiteral("ok")),
    };
    // Not waited for, as nothing here depends on its closing.
    m_ctx.dialogs.info(std::move(content));
}

QCoro::Task<> HomeScreenState::openSettings() {
    const StillShown self(this);
    QObject *settings = m_ctx.screens.make(QStringLiteral("SettingsScreen"));
    if (settings) co_await m_ctx.navigator.pushAndWait(QStringLiteral("SettingsScreen"), settings);
    if (!self) co_return;
    // The settings screen may have changed the preferences that this setup reads, so it runs again
    // after the wait. It also runs when no settings screen could be made.
    co_await loadMonitoringPrefAndSetup();
}

QCoro::Task<> HomeScreenState::importConfig() {
    co_await m_fileActions->importConfig();
}

QCoro::Task<> HomeScreenState::exportConfig() {
    co_await m_fileActions->exportConfig();
}

void HomeScreenState::clearMonitorState() {
    // One redraw for the whole clear, and the badge back to 0.
    m_redrawsHeld = true;
    // Statuses and unread alerts are kept in separate maps, and a system may appear in only one,
    // so both give their ids; one found in both is forgotten twice. keys() returns copies, which
    // lets forgetConfiguration() change the maps during the loop.
    QStringList ids = m_monitor.configStatuses().keys();
    ids += m_monitor.unreadAlertsByConfig().keys();
    for (const QString &id : ids) m_monitor.forgetConfiguration(id);
    // Lowered before the call below, which would otherwise return at once and leave the old cards
    // standing.
    m_redrawsHeld = false;
    redraw();
    m_ctx.services.alertNotifications().updateAppBadgeCount(0);
}

} // namespace nubrela
