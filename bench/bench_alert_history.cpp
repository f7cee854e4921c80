// The alert history at 1,000,000 alerts over 100 systems: the database's size per alert, a search
// for each kind of word (the first search of a newly opened history apart from the later ones),
// the history screen from its opening to its first rows drawn and from a search typed to its rows
// drawn, scrolling through 10,000 rows (the longest the interface thread is held), and what the
// history adds to a monitoring cycle with new alerts on the interface thread. Runs under a
// display (Xvfb). Each step prints its figures only once it has succeeded; a step that fails
// prints none and the program ends with an error.
//   bench_alert_history [--alerts=N]      (default 1,000,000; other options are the runner's)
#include "app/features/common/qml_texts.h"
#include "app/features/history/alert_history_screen_state.h"
#include "app/monitoring/alert_notifications.h"
#include "app/monitoring/alert_signature.h"
#include "app/monitoring/alert_tracking.h"
#include "app/platform/alert_database.h"
#include "app/platform/alert_history_queries.h"
#include "app/platform/sqlite_alert_history.h"
#include "app/platform/testing/fake_badge_service.h"
#include "app/platform/testing/fake_notification_service.h"
#include "app/platform/testing/fake_preferences_store.h"
#include "app/screens/screen_factory.h"
#include "app/screens/services.h"
#include "app/screens/testing/test_platform.h"
#include "bench/gui_thread_watch.h"
#include "bench/quick_item_search.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

// A statically linked QML plugin has to be named in the program, or the linker may drop it and the
// engine would not find its types. The macro must stand outside any namespace.
Q_IMPORT_QML_PLUGIN(NubrelaPlugin)

namespace {

using namespace nubrela;
using bench::findItem;
using bench::StallWatch;
using bench::threadCpuMs;

constexpr int kSystems = 100;
constexpr int kScrolledRows = 10'000;
constexpr int kDefaultAlerts = 1'000'000;

// The number of alerts from --alerts=N, the default without it, 0 when it is not a number of at
// least the rows scrolled. Options of the runner's own (--benchmark_out=...) are not ours.
int alertsAsked(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        const QByteArray option(argv[i]);
        if (!option.startsWith("--alerts=")) continue;
        bool number = false;
        const int alerts = option.mid(int(std::strlen("--alerts="))).toInt(&number);
        return number && alerts >= 2 * kScrolledRows ? alerts : 0;
    }
    return kDefaultAlerts;
}

// A step's figures, printed together once the step has succeeded.
class StepFigures {
public:
    __attribute__((format(printf, 2, 3))) void add(const char *format, ...) {
        std::va_list args;
        va_start(args, format);
        char line[512];
        std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        m_lines.emplace_back(line);
    }
    void print() const {
        for (const std::string &line : m_lines) std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }

private:
    std::vector<std::string> m_lines;
};

// Runs the event loop until done() holds, and returns false once the limit has passed. The loop
// has to turn here, because the conditions waited for are changed by signal handlers and timers.
bool waitFor(const std::function<bool()> &done, int limitMs = 60'000) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > limitMs) return false;
        // Sleeps until there is something to do, so that the thread's CPU time is the work's.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

const char *const kPlaces[] = {"Porta",    "Finestra",   "Sensore",    "Sirena",   "Tastiera", "Barriera",
                               "Contatto", "Rivelatore", "Telecamera", "Cancello", "Garage",   "Magazzino"};
const char *const kWhere[] = {"ingresso", "retro",   "cucina",   "ufficio", "scala", "corridoio", "terrazzo",
                              "cortile",  "cantina", "soffitta", "salone",  "bagno", "città"};
const char *const kStates[] = {"ALLARME", "APERTA", "CHIUSA", "GUASTO", "MANOMISSIONE", "RIPRISTINO"};

// As a unit sends them: numbered, typed, a device, a zone, a state and the unit's time.
Json alertNumbered(int n, std::mt19937 &random) {
    // The time follows from n alone, and each part stays in its range; days stop at 28, so every
    // month has them. For n = 250,000 the parts are month 3, day 28, hour 19, minute 20 and second
    // 40: 2026-03-28 19:20:40.
    char when[32];
    std::snprintf(when, sizeof when, "2026-%02d-%02d %02d:%02d:%02d", 1 + n / 100'000 % 12,
                  1 + n / 3'000 % 28, n / 120 % 24, n / 2 % 60, n % 60);
    // The first part is made a std::string so that the plus signs join text; two plain character
    // pointers cannot be added.
    const std::string device = std::string(kPlaces[random() % std::size(kPlaces)]) + ' ' +
                               kWhere[random() % std::size(kWhere)] + ' ' + std::to_string(random() % 40);
    return Json{{"id", n},
                {"logType", random() % 5 == 0 ? "tamper" : "alarm"},
                {"device", device},
                {"interface", "Zona " + std::to_string(1 + random() % 64)},
                {"state", kStates[random() % std::size(kStates)]},
                {"time", when}};
}

// The history filled through its own statements, on a connection of the bench's own: the seconds
// it took, or a negative number when a batch did not reach the file.
double fill(const QString &path, int alerts) {
    QElapsedTimer took;
    took.start();
    std::mt19937 random(7);
    const qint64 start = QDateTime::currentMSecsSinceEpoch() - 80LL * 24 * 3600 * 1000;
    const qint64 step = 80LL * 24 * 3600 * 1000 / alerts;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
        db.setDatabaseName(path);
        db.open();
        QList<AlertHistoryRecord> batch;
        bool stored = db.isOpen();
        for (int n = 0; n < alerts; ++n) {
            const Json alert = alertNumbered(n, random);
            const int system = int(random() % kSystems);
            const qint64 received = start + qint64(n) * step;
            batch.append(AlertHistoryRecord{
                .systemId =
                    QStringLiteral("7f1d6a52-0c0e-4a8e-9b37-%1").arg(system, 12, 10, QLatin1Char('0')),
                .systemName = QStringLiteral("Sistema %1").arg(system),
                .membersJson = QString::fromStdString(alert.dump()),
                .signature = alertSignature(alert),
                .receivedAt = received,
                .notifiedAt = n % 9 == 0 ? std::nullopt : std::optional<qint64>(received + 40),
            });
            if (batch.size() == 20'000 || n == alerts - 1) {
                stored = stored && alert_history_queries::record(db, batch);
                batch.clear();
            }
        }
        QSqlQuery query(db);
        query.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        db.close();
        if (!stored) took.invalidate();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
    return took.isValid() ? took.elapsed() / 1000.0 : -1;
}

// Takes a copy, so sorting leaves the caller's order as it was. The list must not be empty. Of 7
// values it returns the fourth; for an even count, the upper of the two in the middle.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct SearchTimes {
    bool ok = false;
    double firstMs = 0; // on a history just opened: its connections and their caches new
    double laterMs = 0; // the median of the searches after it
    int found = 0;
};

// From the question to the first page of 200 rows back on the interface thread. The file itself
// is in the system's cache, as it is after the program's own start-up reads.
SearchTimes timeSearch(const QString &path, const AlertHistoryFilter &filter) {
    SqliteAlertHistory history(path);
    SearchTimes times;
    std::vector<double> later;
    for (int run = 0; run < 8; ++run) {
        QElapsedTimer took;
        took.start();
        const AlertHistoryPage page = QCoro::waitFor(history.page(filter, std::nullopt, 200));
        const double ms = took.nsecsElapsed() / 1e6;
        if (!page.ok) return times;
        if (run == 0)
            times.firstMs = ms;
        else
            later.push_back(ms);
        times.found = int(page.rows.size());
    }
    times.laterMs = median(later);
    times.ok = true;
    return times;
}

// What a cycle over the 100 systems costs the interface thread, with the history and without it;
// the difference is the history's. The systems are asked together, as a cycle does, and
// `systemsWithNews` of them have one new alert.
double historyCycleCostMs(SqliteAlertHistory &history, int systemsWithNews, StepFigures &figures) {
    std::mt19937 random(11);
    // Two trackings side by side, cycles taken in turn, so that the machine's other work falls on
    // both alike.
    struct Side {
        FakePreferencesStore preferences;
        FakeNotificationService service;
        FakeBadgeService badge;
        AlertNotifications notifications{service, badge, QStringLiteral("en")};
        AlertTracking tracking{preferences, notifications};
        std::vector<AlertList> previous = std::vector<AlertList>(kSystems);
        std::vector<double> perCycle;
        int nextId = 0;
    };
    Side without;
    Side with;
    with.tracking.setHistory(&history);
    without.nextId = 5'000'000 + systemsWithNews * 100'000;
    with.nextId = 6'000'000 + systemsWithNews * 100'000;
    std::vector<Configuration> systems;
    for (int s = 0; s < kSystems; ++s) {
        Configuration::Fields fields;
        fields.name = QStringLiteral("Sistema %1").arg(s);
        fields.enableAlertNotifications = true;
        systems.emplace_back(fields);
    }
    for (Side *side : {&without, &with})
        for (int s = 0; s < kSystems; ++s)
            for (int n = 0; n < 30; ++n)
                side->previous[std::size_t(s)].push_back(alertNumbered(side->nextId++, random));
    const auto cycle = [&](Side &side, bool counted) {
        const double before = threadCpuMs();
        std::vector<QCoro::Task<int>> asked;
        for (int s = 0; s < kSystems; ++s) {
            AlertList &alerts = side.previous[std::size_t(s)];
            if (s < systemsWithNews) {
                alerts.insert(alerts.begin(), alertNumbered(side.nextId++, random));
                alerts.pop_back();
            }
            AlertPollResult result{qint64(alerts.size()), alerts};
            asked.push_back(
                side.tracking.notifyOnlyNewAlertsForConfig(systems[std::size_t(s)], std::move(result)));
        }
        for (QCoro::Task<int> &task : asked) QCoro::waitFor(task);
        if (counted) side.perCycle.push_back(threadCpuMs() - before);
    };
    for (int n = 0; n < 40; ++n) {
        cycle(without, n >= 5);
        cycle(with, n >= 5);
    }
    const double withoutMs = median(without.perCycle);
    const double withMs = median(with.perCycle);
    figures.add("a cycle over 100 systems, %d with a new alert, interface CPU: %.2f ms without the history, "
                "%.2f ms with it (no goal)",
                systemsWithNews, withoutMs, withMs);
    return std::max(0.0, withMs - withoutMs);
}

// The screen as the program shows it: from its state made to its first rows drawn.
struct OpenScreen {
    AlertHistoryScreenState *state = nullptr;
    QQuickItem *page = nullptr;
    double ms = 0;
};

OpenScreen openScreen(ScreenFactory &screens, QQmlEngine &engine, QmlTexts &texts, QQuickWindow &window) {
    OpenScreen open;
    bool drawnWithRows = false;
    const QMetaObject::Connection drawn = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] {
        if (open.state && open.state->rows()->count() > 0) drawnWithRows = true;
    });
    QElapsedTimer opening;
    opening.start();
    open.state = new AlertHistoryScreenState(screens.context(), QString());
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Nubrela/History/AlertHistoryScreen.qml")));
    QObject *made =
        component.createWithInitialProperties({{QStringLiteral("state"), QVariant::fromValue(open.state)},
                                               {QStringLiteral("texts"), QVariant::fromValue(&texts)}});
    open.page = qobject_cast<QQuickItem *>(made);
    if (!open.page) {
        std::fprintf(stderr, "the screen did not load: %s\n", qPrintable(component.errorString()));
        std::exit(1);
    }
    open.page->setParentItem(window.contentItem());
    open.page->setSize(window.size());
    if (!waitFor([&] { return drawnWithRows; })) std::exit(1);
    open.ms = opening.nsecsElapsed() / 1e6;
    QObject::disconnect(drawn);
    return open;
}

// From a search typed on the open screen to its rows drawn, for words of each kind that find rows.
bool screenSearchStep(AlertHistoryScreenState &state, QQuickWindow &window) {
    const char *const words[] = {"zona", "manomissione", "città", "tast", "c", "porta ingresso"};
    StepFigures figures;
    double slowest = 0;
    for (const char *word : words) {
        bool arrived = false;
        bool drawn = false;
        const QMetaObject::Connection arrival =
            QObject::connect(state.rows(), &AlertHistoryModel::pageArrived, [&] { arrived = true; });
        // A render thread's frame is told on the interface thread, which the wait below sleeps on.
        const QMetaObject::Connection frame =
            QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
                if (arrived && state.rows()->count() > 0) drawn = true;
            });
        QElapsedTimer took;
        took.start();
        state.setSearchText(QString::fromUtf8(word));
        const bool settled = waitFor([&] { return drawn; });
        const double ms = took.nsecsElapsed() / 1e6;
        QObject::disconnect(arrival);
        QObject::disconnect(frame);
        if (!settled) {
            std::fprintf(stderr, "history screen, a search for \"%s\": no rows drawn\n", word);
            return false;
        }
        slowest = std::max(slowest, ms);
        figures.add("history screen, a search for \"%s\" typed, to its rows drawn: %.1f ms (no goal)", word,
                    ms);
    }
    figures.add(
        "history screen, from a search typed to its rows drawn, the slowest of the words above: %.1f ms "
        "(goal <= 150 ms)",
        slowest);
    figures.print();
    return true;
}

// The searches of each kind of word, each on a history opened for it. A kind that fails, or finds
// no row where it must find some, fails the step.
bool searchStep(const QString &path, int alerts) {
    struct Search {
        const char *what;
        AlertHistoryFilter filter;
        bool findsRows = true;
    };
    // The id of one alert in the middle: a word of that alert alone.
    const QString oneAlert = QString::number(alerts / 2);
    const Search searches[] = {
        {"a word every alert holds", {.words = QStringLiteral("zona")}},
        {"a common word", {.words = QStringLiteral("finestra")}},
        {"a word of one alert alone", {.words = oneAlert}},
        {"a long word", {.words = QStringLiteral("manomissione")}},
        {"a word's beginning", {.words = QStringLiteral("tast")}},
        {"a one-letter beginning", {.words = QStringLiteral("c")}},
        {"a word beyond ASCII", {.words = QStringLiteral("città")}},
        {"two words", {.words = QStringLiteral("porta ingresso")}},
        {"a word within one system",
         {.words = QStringLiteral("sirena"),
          .systemId = QStringLiteral("7f1d6a52-0c0e-4a8e-9b37-000000000042")}},
        {"a word today, unread",
         {.words = QStringLiteral("allarme"),
          .from = QDateTime::currentDateTime().addDays(-1).toMSecsSinceEpoch(),
          .read = AlertHistoryFilter::Read::unread}},
        {"a word in no alert", {.words = QStringLiteral("inesistente")}, false},
        {"a long word in no alert", {.words = QStringLiteral("inesistentissimo")}, false},
    };
    StepFigures figures;
    double slowestFirst = 0;
    double slowestLater = 0;
    for (const Search &search : searches) {
        const SearchTimes times = timeSearch(path, search.filter);
        if (!times.ok || (times.found > 0) != search.findsRows) {
            std::fprintf(stderr, "search, %s: %s\n", search.what,
                         times.ok ? "found rows where it should not, or none where it should" : "failed");
            return false;
        }
        slowestFirst = std::max(slowestFirst, times.firstMs);
        slowestLater = std::max(slowestLater, times.laterMs);
        figures.add("search, %s (%d rows), first on a history just opened: %.1f ms (no goal)", search.what,
                    times.found, times.firstMs);
        figures.add("search, %s (%d rows), later: %.1f ms (no goal)", search.what, times.found,
                    times.laterMs);
    }
    figures.add("search by a word, the slowest of the kinds above, later searches: %.1f ms (goal <= 25 ms)",
                slowestLater);
    figures.add(
        "search by a word, the slowest first search on a history just opened: %.1f ms (goal <= 25 ms)",
        slowestFirst);
    figures.print();
    return true;
}

} // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    const int alerts = alertsAsked(argc, argv);
    if (alerts == 0) {
        std::fprintf(stderr, "--alerts=N wants a number of at least %d\n", 2 * kScrolledRows);
        return 1;
    }
    bool everyStepDone = true;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("alerts.sqlite"));
    if (!AlertDatabase::prepare(path).ok) {
        std::fprintf(stderr, "the database could not be made\n");
        return 1;
    }
    const double fillSeconds = fill(path, alerts);
    if (fillSeconds < 0) {
        std::fprintf(stderr, "the alerts could not all be written\n");
        return 1;
    }
    const double sizeMb = QFileInfo(path).size() / 1e6;
    std::printf("%d alerts over %d systems written in %.1f s (no goal)\n", alerts, kSystems, fillSeconds);
    std::printf("database size per alert: %.0f bytes, %.1f MB in all (no goal)\n", sizeMb * 1e6 / alerts,
                sizeMb);

    everyStepDone = searchStep(path, alerts) && everyStepDone;

    SqliteAlertHistory history(path);
    {
        StepFigures figures;
        const double one = historyCycleCostMs(history, 1, figures);
        const double ten = historyCycleCostMs(history, 10, figures);
        const double all = historyCycleCostMs(history, 100, figures);
        figures.add("history's cost on a cycle with a new alert on 1 of 100 systems: %.3f ms (goal <= 1 ms)",
                    one);
        figures.add("history's cost on a cycle with a new alert on 10 of 100 systems: %.3f ms (goal <= 1 ms)",
                    ten);
        figures.add("history's cost on a cycle with a new alert on all 100 systems: %.3f ms (no goal)", all);
        figures.print();
    }

    // The screen as the program shows it, on the real history.
    testing::TestPlatform platform;
    platform.alertHistory = &history;
    Services services(platform.services());
    testing::FakeDialogPresenter dialogs;
    testing::FakeNavigator navigator;
    ScreenFactory screens(services, navigator, dialogs);
    QmlTexts texts(services.translations());
    QQmlEngine engine;
    QQuickWindow window;
    window.resize(1100, 760);
    window.show();
    if (!waitFor([&] { return window.isExposed(); })) return 1;

    // The first opening in a process also loads the controls' types; the program has most of them
    // loaded by the time the operator opens the history, so the goal is the later opening's.
    OpenScreen cold = openScreen(screens, engine, texts, window);
    std::printf(
        "history screen, first opening in a fresh process, to its first rows drawn: %.1f ms (no goal)\n",
        cold.ms);
    delete cold.page;
    delete cold.state;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    OpenScreen warm = openScreen(screens, engine, texts, window);
    std::printf("history screen, from its opening to its first rows drawn: %.1f ms (goal <= 150 ms)\n",
                warm.ms);
    AlertHistoryScreenState *state = warm.state;
    QQuickItem *pageItem = warm.page;

    QQuickItem *list = findItem(pageItem, QStringLiteral("historyList"));
    const auto rowHeight = [&] {
        const int count = state->rows()->count();
        return count > 0 ? list->property("contentHeight").toDouble() / count : 40.0;
    };
    const double height = rowHeight();
    // About 17 rows a frame: 10,000 rows in some ten seconds, each frame another screenful.
    const double perFrame = height * 17;
    StallWatch stalls;
    double longestFrameGap = 0;
    QElapsedTimer sinceFrame;
    bool scrolling = true;
    int frames = 0;
    QObject::connect(&window, &QQuickWindow::frameSwapped, [&] {
        if (!scrolling) return;
        if (sinceFrame.isValid())
            longestFrameGap = std::max(longestFrameGap, sinceFrame.nsecsElapsed() / 1e6);
        sinceFrame.start();
        ++frames;
    });
    // The interface thread's own work in each frame: its CPU time from one frame's start to the
    // next, which leaves out the waits for the render thread and for other processes.
    double longestFrameWork = 0;
    std::vector<double> frameWorks;
    double frameStartCpu = -1;
    QObject::connect(&window, &QQuickWindow::afterAnimating, &window, [&] {
        if (!scrolling) return;
        const double now = threadCpuMs();
        if (frameStartCpu >= 0) {
            longestFrameWork = std::max(longestFrameWork, now - frameStartCpu);
            frameWorks.push_back(now - frameStartCpu);
        }
        frameStartCpu = now;
    });
    QTimer step;
    step.setTimerType(Qt::PreciseTimer);
    step.setInterval(16);
    int waitsForRows = 0;
    int framesAtLastStep = -1;
    QObject::connect(&step, &QTimer::timeout, [&] {
        // One step a frame: a frame that is late does not get two screenfuls to make.
        if (frames == framesAtLastStep) return;
        framesAtLastStep = frames;
        const double y = list->property("contentY").toDouble();
        const double end = list->property("contentHeight").toDouble() - list->height();
        if (y / height >= kScrolledRows) {
            scrolling = false;
            return;
        }
        if (y + perFrame > end) ++waitsForRows; // the next page is still on its way
        list->setProperty("contentY", std::min(y + perFrame, std::max(0.0, end)));
    });
    stalls.start();
    step.start();
    const bool scrolled = waitFor([&] { return !scrolling; }, 120'000);
    step.stop();
    const double longestStall = stalls.stop();
    scrolling = false; // the frames after this step are not the scroll's
    if (!scrolled) {
        std::fprintf(stderr, "scrolling stopped at %d rows\n", state->rows()->count());
        everyStepDone = false;
    } else {
        StepFigures figures;
        std::sort(frameWorks.begin(), frameWorks.end());
        const auto over =
            std::count_if(frameWorks.begin(), frameWorks.end(), [](double ms) { return ms > 16; });
        figures.add(
            "scrolling through %d rows in %d frames (%d steps waited for the next page): longest gap between "
            "frames %.1f ms (no goal)",
            kScrolledRows, frames, waitsForRows, longestFrameGap);
        figures.add(
            "scrolling through %d rows, longest the interface thread's event loop waited, render thread "
            "and machine load included: %.1f ms (no goal)",
            kScrolledRows, longestStall);
        figures.add(
            "scrolling, the interface thread's work per frame: median %.1f ms, 99th percentile %.1f ms, %d "
            "of %d frames over 16 ms (no goal)",
            frameWorks.empty() ? 0.0 : frameWorks[frameWorks.size() / 2],
            frameWorks.empty() ? 0.0 : frameWorks[frameWorks.size() * 99 / 100], int(over),
            int(frameWorks.size()));
        figures.add(
            "scrolling through %d rows, the interface thread's longest work in one frame: %.1f ms (goal "
            "<= 16 ms)",
            kScrolledRows, longestFrameWork);
        figures.print();
    }
    everyStepDone = screenSearchStep(*state, window) && everyStepDone;
    delete pageItem;
    delete state;
    return everyStepDone ? 0 : 1;
}
