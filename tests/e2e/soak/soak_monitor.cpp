// The monitoring of a home screen left running against many simulated units whose faults change
// at random through their control endpoints (delays past the time limit, connection resets, 500s,
// malformed bodies), while new alerts arrive on some of them. Run in a private session; the units
// are separate processes listed in PORTS_FILE, one port a line.
//   soak_monitor PORTS_FILE SECONDS WARMUP_SECONDS
// Checks: every cycle ends (no hang), resident size at the end is within 5 % of the size after
// the warm-up, and every alert added to an alert-enabled unit is in its unread list afterwards.
#include "app/models/durations.h"
#include "app/models/json_text.h"
#include "app/monitoring/alert_beep.h"
#include "app/monitoring/alert_notifications.h"
#include "app/monitoring/alert_tracking.h"
#include "app/monitoring/status_monitor.h"
#include "app/platform/settings_preferences_store.h"
#include "app/platform/store_keys.h"
#include "app/platform/testing/fake_badge_service.h"
#include "app/platform/testing/fake_notification_service.h"
#include "app/platform/testing/fake_secure_store.h"
#include "app/providers/configuration_provider.h"

#include <QCoreApplication>
#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTimer>

#include <chrono>
#include <cstdio>

using namespace nubrela;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

long residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

struct Soak {
    QList<int> ports;
    ConfigurationList configs;
    FakeSecureStore secureStore;
    SettingsPreferencesStore preferences;
    FakeNotificationService service;
    FakeBadgeService badge;
    AlertBeep beep{nullptr};
    AlertNotifications notifications{service, badge, QStringLiteral("en")};
    AlertTracking tracking{preferences, notifications};
    ConfigurationProvider provider{secureStore, preferences};
    QNetworkAccessManager control;
    QHash<QString, QStringList> raised; // config id -> devices of the alerts added
    int faultsSet = 0, alertsAdded = 0;

    QCoro::Task<bool> post(int port, const QString &pathAndQuery, QByteArray body = {}) {
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(pathAndQuery)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        request.setTransferTimeout(5000);
        std::unique_ptr<QNetworkReply> reply(control.post(request, body));
        co_await reply.get();
        co_return reply->error() == QNetworkReply::NoError;
    }

    // One random change of one unit's behaviour, or back to sound.
    QCoro::Task<> switchFault(int index) {
        static const QStringList faults = {QStringLiteral("delay=300"),
                                           QStringLiteral("delay=2500"),
                                           QStringLiteral("reset=1"),
                                           QStringLiteral("status=500"),
                                           QStringLiteral("body=%7Bnot%20json&status=200"),
                                           QStringLiteral("body=%5B1,2&contentType=application/json")};
        auto *random = QRandomGenerator::global();
        const int port = ports[index];
        if (random->bounded(3) == 0) {
            co_await post(port, QStringLiteral("/__sim/faults/clear"));
        } else {
            const QString fault = faults[random->bounded(int(faults.size()))];
            co_await post(port, QStringLiteral("/__sim/fault?kind=all&") + fault);
        }
        ++faultsSet;
    }

    QCoro::Task<> addAlert(int index) {
        const QString device = QStringLiteral("Soak %1 %2").arg(index).arg(alertsAdded + 1);
        Json alert;
        alert["id"] = alertsAdded + 1;
        alert["logType"] = "alarm";
        alert["device"] = device.toStdString();
        alert["interface"] = "Zone 1";
        alert["state"] = "ALARM";
        if (co_await post(ports[index], QStringLiteral("/__sim/alerts"), compactJson(alert).toUtf8())) {
            raised[configs[index].id()].append(device);
            ++alertsAdded;
        }
    }
};

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: soak_monitor PORTS_FILE SECONDS WARMUP_SECONDS\n");
        return 2;
    }
    const auto seconds = std::chrono::seconds(args.at(1).toInt());
    const auto warmup = std::chrono::seconds(args.at(2).toInt());
    Soak soak;
    QFile portsFile(args.at(0));
    if (!portsFile.open(QIODevice::ReadOnly)) return std::fprintf(stderr, "cannot read the ports\n"), 2;
    for (const QByteArray &line : portsFile.readAll().split('\n'))
        if (const int port = line.trimmed().toInt(); port > 0) soak.ports.append(port);

    QCoro::waitFor(soak.provider.loadConfigurations());
    for (int i = 0; i < soak.ports.size(); ++i) {
        Configuration::Fields fields;
        fields.id = QStringLiteral("soak-unit-%1").arg(i);
        fields.name = QStringLiteral("Unit %1").arg(i);
        fields.url = QStringLiteral("127.0.0.1");
        fields.port = soak.ports[i];
        fields.username = QStringLiteral("admin");
        fields.password = QStringLiteral("admin");
        fields.enableAlertNotifications = i % 2 == 0;
        soak.configs.append(Configuration(fields));
        soak.provider.addConfiguration(soak.configs.last());
    }
    QCoro::waitFor(soak.preferences.writeBool(store_keys::homeMonitoringEnabled, true));

    // Short limits so a faulted unit costs a second or two of the cycle, not the product's ten.
    Durations durations;
    durations.pollInterval = 1s;
    durations.probeRetryDelay = 100ms;
    durations.statusRequestLimit = 1s;
    durations.validationRequestLimit = 1500ms;
    StatusMonitor monitor(soak.provider, soak.preferences, soak.tracking, soak.notifications, soak.beep,
                          durations);
    QCoro::waitFor(monitor.loadMonitoringPrefAndSetup());
    monitor.stopPolling();
    while (monitor.isPolling()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    // The faults and alerts change on their own clock, beside the cycles, as a unit's would.
    QTimer chaos;
    chaos.setInterval(400);
    QObject::connect(&chaos, &QTimer::timeout, [&soak] {
        auto *random = QRandomGenerator::global();
        for (int n = 0; n < 2; ++n) soak.switchFault(random->bounded(int(soak.ports.size())));
        if (random->bounded(2) == 0) soak.addAlert(random->bounded(int(soak.ports.size())));
    });
    chaos.start();

    // A cycle that does not end within this limit is a hang: with the short limits above the
    // slowest possible cycle (every unit silent) stays well below it.
    constexpr auto kHangLimit = 150s;
    const auto start = Clock::now();
    long baseKiB = 0, peakKiB = 0;
    int cycles = 0;
    double longestCycle = 0;
    bool hung = false;
    while (Clock::now() - start < seconds) {
        const auto cycleStart = Clock::now();
        bool done = false;
        auto run = [&]() -> QCoro::Task<> {
            co_await monitor.pollAllOnce();
            done = true;
        };
        run();
        while (!done && Clock::now() - cycleStart < kHangLimit)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        if (!done) {
            hung = true;
            break;
        }
        ++cycles;
        longestCycle =
            std::max(longestCycle, std::chrono::duration<double>(Clock::now() - cycleStart).count());
        if (!baseKiB && Clock::now() - start >= warmup) baseKiB = residentKiB();
        if (baseKiB) peakKiB = std::max(peakKiB, residentKiB());
        QCoro::waitFor(QCoro::sleepFor(durations.pollInterval));
    }
    chaos.stop();
    const long endKiB = residentKiB();

    // Everything back to sound; two whole cycles to collect what the faults held back.
    for (int i = 0; i < soak.ports.size() && !hung; ++i)
        QCoro::waitFor(soak.post(soak.ports[i], QStringLiteral("/__sim/faults/clear")));
    for (int n = 0; n < 2 && !hung; ++n) QCoro::waitFor(monitor.pollAllOnce());

    int inUnread = 0, missing = 0, raisedOnEnabled = 0;
    for (const Configuration &config : soak.configs) {
        if (!config.enableAlertNotifications()) continue;
        const UnreadAlertList unread = QCoro::waitFor(soak.tracking.loadUnreadAlerts(config.id()));
        QSet<QString> devices;
        for (const AlertObject &entry : unread)
            devices.insert(entry.memberText("device").value_or(QString()));
        for (const QString &device : soak.raised.value(config.id())) {
            ++raisedOnEnabled;
            devices.contains(device) ? ++inUnread : ++missing;
        }
    }
    const double growth = baseKiB ? 100.0 * double(endKiB - baseKiB) / double(baseKiB) : 0.0;
    std::printf("soak: %d units, %lld s, %d cycles (longest %.1f s)%s; %d fault switches; "
                "resident %.1f MiB after warm-up, %.1f MiB peak, %.1f MiB at the end (%+.1f %%); "
                "alerts added %d, on alert-enabled units %d, in their unread lists %d, missing %d; "
                "notifications shown %lld\n",
                int(soak.ports.size()), static_cast<long long>(seconds.count()), cycles, longestCycle,
                hung ? ", HUNG" : "", soak.faultsSet, baseKiB / 1024.0, peakKiB / 1024.0, endKiB / 1024.0,
                growth, soak.alertsAdded, raisedOnEnabled, inUnread, missing,
                static_cast<long long>(soak.service.shown.size()));
    const bool ok = !hung && baseKiB > 0 && growth <= 5.0 && missing == 0;
    if (!ok) std::printf("soak: FAILED\n");
    return ok ? 0 : 1;
}
