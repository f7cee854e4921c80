/*
 * Builds the home screen, connects the sources of change to it and turns the view's calls into
 * flows. Changes in the systems, monitor, mutes or language lead to a full redraw, while drawn
 * frames release queued work and, the first time, the console preparation and the auto-direct
 * open. Card taps carry an id, which is looked up in the current list and handed on as a copy. The
 * flows are coroutines that the taps start and do not wait for, so those that use the screen after
 * a wait first check that it still exists.
 */
#include "app/features/home/home_screen_state.h"

#include "app/models/log_categories.h"
#include "app/models/version_text.h"
#include "app/monitoring/alert_mutes.h"
#include "app/monitoring/alert_tracking.h"
#include "app/platform/package_info.h"
#include "app/providers/configuration_provider.h"
#include "app/screens/dialog_presenter.h"
#include "app/screens/navigator.h"
#include "app/screens/screen_factory.h"
#include "app/screens/services.h"
#include "app/screens/still_shown.h"
#include "app/screens/translations.h"

#include <QGuiApplication>

#include <exception>

namespace nubrela {

// Members are built in the order the header declares them, whatever the order here. The beep must
// precede the monitor, and the monitor must precede the room, the reminder and the runtime,
// because each is handed to the later ones. Destruction runs in reverse, so keep that order when
// adding members.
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
    AlertTracking &tracking = services.alertTracking();
    AlertMutes &mutes = services.alertMutes();
    m_fileActions = makeFileActions();

    connect(&tracking, &AlertTracking::storeFailureChanged, this, &HomeScreenState::alertStoreProblemChanged);
    connect(&services.configurations(), &ConfigurationProvider::changed, this, &HomeScreenState::redraw);
    connect(&m_monitor, &StatusMonitor::changed, this, &HomeScreenState::redraw);
    connect(&m_room, &DeskRoomLink::changed, this, &HomeScreenState::roomNoticeChanged);
    connect(&mutes, &AlertMutes::changed, this, &HomeScreenState::redraw);
    connect(&services.translations(), &Translations::changed, this, &HomeScreenState::redraw);
    // Fires once per arming: the redraw it causes looks for the next mute end and arms the timer
    // again.
    m_muteEndTimer.setSingleShot(true);
    m_openLikely.setSingleShot(true);
    m_openLikely.setInterval(services.durations().consoleLikelyDwell);
    // The card is looked up when the dwell ends, not when it began: a system removed in between is
    // no longer found and nothing is prepared.
    connect(&m_openLikely, &QTimer::timeout, this, [this] {
        if (auto config = configurationById(m_pointedCard)) prepareLikelyOpen(std::move(*config));
    });
    connect(&m_muteEndTimer, &QTimer::timeout, this, &HomeScreenState::redraw);
    // The cast gives null under a plain QCoreApplication, and the screen then works without
    // lifecycle signals.
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::applicationStateChanged, this,
                &HomeScreenState::handleApplicationState);
        connect(application, &QCoreApplication::aboutToQuit, this,
                [this] { handleLifecycle(AppLifecycleState::detached); });
    }

    // The cards are drawn before monitoring is set up, so the list does not wait for it. The setup
    // is a QCoro task, which starts at once and runs on after its handle is dropped.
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

// --- frames

void HomeScreenState::attachWindow(QObject *window) {
    // Attaching the same window again would connect its signal twice and run the frame work twice
    // for each frame.
    if (!window || window == m_window) return;
    if (m_window) disconnect(m_window, nullptr, this, nullptr);
    m_window = window;
    // The scene graph may signal a frame from its render thread: the work runs on ours, queued.
    // By name, so that this layer needs no type of the view's.
    connect(window, SIGNAL(frameSwapped()), this, SLOT(frameDrawn()), Qt::QueuedConnection);
    // Work may have been queued since the constructor, before there was a window; this asks for
    // the frame that releases it.
    if (!m_afterFrame.empty()) QMetaObject::invokeMethod(window, "update");
}

// Without a window the callback just waits in the list until attachWindow asks for a frame. With
// one, it runs from frameDrawn, never inside this call.
void HomeScreenState::runAfterFrame(std::function<void()> callback) {
    m_afterFrame.push_back(std::move(callback));
    // A hidden window (the program watching from the tray) draws no frames: the work must not
    // wait for one.
    if (m_window && !m_window->property("visible").toBool()) {
        // This call also counts as the first frame, so a program started hidden still prepares the
        // console view and tries the auto-direct open.
        QMetaObject::invokeMethod(this, "frameDrawn", Qt::QueuedConnection);
        return;
    }
    // A change that draws nothing new must still lead to a frame.
    if (m_window) QMetaObject::invokeMethod(m_window, "update", Qt::QueuedConnection);
}

void HomeScreenState::frameDrawn() {
    // A callback may delete the screen. The pointer then turns null and the loop stops before
    // another member is used; the callbacks themselves are in a local list.
    QPointer self = this;
    std::vector<std::function<void()>> callbacks;
    // Emptying the member list first lets a callback queue more work without disturbing the loop;
    // that work waits for the next frame.
    callbacks.swap(m_afterFrame);
    for (const auto &callback : callbacks) {
        callback();
        if (!self) return;
    }
    if (!m_firstFrameDrawn) {
        // Set before the calls, so a frame arriving during them does not start them again.
        m_firstFrameDrawn = true;
        prepareConsoleView();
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

// Runs at construction and again after the settings close, so it must stay repeatable. After the
// first wait it touches only the local room task, which is why it needs no StillShown.
QCoro::Task<> HomeScreenState::loadMonitoringPrefAndSetup() {
    m_reminder.setInterval(UnreadReminder::intervalFromPreferences(m_ctx.services.preferences()));
    // The room first: a desk that follows one stops polling before the monitor would start.
    auto room = m_room.reload();
    co_await m_monitor.loadMonitoringPrefAndSetup();
    co_await std::move(room);
}

// --- the view's taps

std::optional<Configuration> HomeScreenState::configurationById(const QString &configId) const {
    // Returns a copy, so a flow keeps its configuration even if the list changes while it waits.
    for (const Configuration &config : m_ctx.services.configurations().configurations())
        if (config.id() == configId) return config;
    return std::nullopt;
}

void HomeScreenState::tapCard(const QString &configId) {
    if (auto config = configurationById(configId)) openConfiguration(std::move(*config));
}

// Entering a card restarts the full dwell. A leave counts only for the card now pointed at: with
// enter A, enter B, leave A, the late leave is ignored and B's dwell goes on.
void HomeScreenState::pointAtCard(const QString &configId, bool pointed) {
    if (pointed) {
        m_pointedCard = configId;
        m_openLikely.start();
    } else if (configId == m_pointedCard) {
        m_pointedCard.clear();
        m_openLikely.stop();
    }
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
    // The view passes a plain number, so it is checked before the cast: 0 to 3 pass, -1 and 4 are
    // ignored. The test relies on Unmute staying first and MuteUntilUnmuted last in the enum.
    if (choice < Unmute || choice > MuteUntilUnmuted || !configurationById(configId)) return;
    muteConfiguration(configId, MuteChoice(choice));
}

// Unlike the other card calls, this one opens its screen even when no system matches: the empty
// optional is passed on.
void HomeScreenState::tapHistory(const QString &configId) {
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

// --- the info dialog and the settings

QCoro::Task<> HomeScreenState::showInfoDialog() {
    const StillShown self(this);
    std::optional<PackageVersion> version;
    // A version that cannot be read is logged and no dialog opens.
    try {
        version = co_await m_ctx.services.platform().packageInfo.version();
    } catch (const std::exception &) {
        qCWarning(lcScreens).noquote() << "version not read:" << currentExceptionText();
        co_return;
    }
    if (!self || !version) co_return;

    Services &services = m_ctx.services;
    InfoDialogContent content{
        .title = services.tr(QStringLiteral("info_title")),
        .versionLine = versionText(version->version, version->buildNumber),
        .appName = services.tr(QStringLiteral("app_name")),
        .appAuthor = services.tr(QStringLiteral("app_author")),
        .copyright = services.tr(QStringLiteral("copyright")),
        .allRightsReserved = services.tr(QStringLiteral("all_rights_reserved")),
        .website = services.tr(QStringLiteral("website")),
        .infoMessage = services.tr(QStringLiteral("info_message")),
        .okText = services.tr(QStringLiteral("ok")),
    };
    m_ctx.dialogs.info(std::move(content));
}

QCoro::Task<> HomeScreenState::openSettings() {
    const StillShown self(this);
    QObject *settings = m_ctx.screens.make(QStringLiteral("SettingsScreen"));
    // If the screen could not be made there is nothing to wait for, and the preferences are simply
    // loaded again below.
    if (settings) co_await m_ctx.navigator.pushAndWait(QStringLiteral("SettingsScreen"), settings);
    if (!self) co_return;
    // Applies what was changed in the settings: the reminder interval, the room and the monitoring
    // preference are read afresh.
    co_await loadMonitoringPrefAndSetup();
}

} // namespace nubrela
