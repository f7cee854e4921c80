// The form's save sequence against simulated units: which checks run, which dialog each refusal
// shows, what reaches the store and where the navigation ends.

#include "app/features/form/config_form_rules.h"
#include "app/features/form/config_form_screen_state.h"
#include "app/providers/configuration_provider.h"
#include "app/providers/language_provider.h"
#include "app/screens/screen_factory.h"
#include "app/screens/testing/test_platform.h"
#include "tests/support/event_loop_waits.h"

#include "unit_simulator.h"

#include <QCoro/QCoroTimer>
#include <QPointer>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

namespace nubrela {
namespace {

using namespace std::chrono_literals;
using testing::FakeDialogPresenter;
using testing::FakeNavigator;
using testing::TestPlatform;

Durations loopback() {
    Durations durations;
    durations.validationRequestLimit = 1'000ms;
    durations.statusRequestLimit = 1'000ms;
    return durations;
}

const char *const homeScreen = "HomeScreen";
const char *const formScreen = "ConfigFormScreen";

// The record a card's edit action hands over.
Configuration storedRecord(int port) {
    // The port is the simulated unit's and the login is the one fillNew types, so saving an edit
    // of this record passes the checks. The view "12" is there for the edit rows, which expect it
    // to survive a rename and also the view being switched off.
    return Configuration({.id = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"),
                          .name = QStringLiteral("Warehouse"),
                          .url = QStringLiteral("127.0.0.1"),
                          .port = port,
                          .username = QStringLiteral("admin"),
                          .password = QStringLiteral("admin"),
                          .enableVisuale = true,
                          .visuale = QStringLiteral("12")});
}

// The neighbour that must come through untouched: an update that hit the wrong entry or reordered
// the list would show up here. No form is opened on it in these tests.
Configuration otherRecord() {
    return Configuration({.id = QStringLiteral("9b2e1c4a-1f0e-4c3d-8a7b-6e5f4d3c2b1a"),
                          .name = QStringLiteral("Office"),
                          .url = QStringLiteral("10.0.0.9"),
                          .port = 80,
                          .username = QStringLiteral("u"),
                          .password = QStringLiteral("p")});
}

// One form over a home screen, with the store already holding two systems.
struct FormFixture {
    explicit FormFixture(sim::UnitOptions options = {})
        : unit(options) {
        // Has to come first: storedRecord(port) below and fillNew later both need the port the
        // unit really listens on.
        port = unit.start(0);
        factory.add(QString::fromLatin1(homeScreen), [](ScreenContext &, ScreenArgs) { return new QObject; });
        factory.add(QString::fromLatin1(formScreen), [](ScreenContext &c, ScreenArgs a) {
            return new ConfigFormScreenState(c, std::move(a.configuration));
        });
        // Loading comes before the two additions, so they are made to a store that is ready.
        // Afterwards index 0 is the record that gets edited and index 1 the neighbour, and runCase
        // relies on these positions.
        QCoro::waitFor(services.configurations().loadConfigurations());
        services.configurations().addConfiguration(storedRecord(port));
        services.configurations().addConfiguration(otherRecord());
        navigator.setRoot(QString::fromLatin1(homeScreen), new QObject);
    }
    // A destructor body runs before the members are destroyed, so the unit stops while services,
    // navigator and dialogs still exist.
    ~FormFixture() { unit.stop(); }

    // For an edit the form gets a separate copy with the same id as the entry at index 0, so a
    // save can be checked as an update of that entry. The state is handed to the navigator and the
    // caller gets a plain pointer, so code that looks at the form after a save should hold it in a
    // QPointer.
    ConfigFormScreenState *open(bool editing) {
        std::optional<Configuration> edited;
        if (editing) edited = storedRecord(port);
        auto *state = new ConfigFormScreenState(factory.context(), edited);
        navigator.push(QString::fromLatin1(formScreen), state);
        return state;
    }

    // What the operator types for a new system that the simulated unit accepts.
    void fillNew(ConfigFormScreenState &form) const {
        // The spaces around the name are deliberate: the first row of the table expects the stored
        // name to be "Plant".
        form.setName(QStringLiteral("  Plant  "));
        form.setUrl(QStringLiteral("127.0.0.1"));
        form.setPort(QString::number(port));
        form.setUsername(QStringLiteral("admin"));
        form.setPassword(QStringLiteral("admin"));
    }

    const ConfigurationList &stored() { return services.configurations().configurations(); }

    // Members are built in this order and destroyed in reverse. The unit therefore outlives
    // everything that talks to it, and the factory, which takes services, navigator and dialogs,
    // has to stay last.
    sim::UnitSimulator unit;
    int port = 0;
    TestPlatform platform;
    Services services{platform.services(), loopback()};
    FakeNavigator navigator;
    FakeDialogPresenter dialogs;
    ScreenFactory factory{services, navigator, dialogs};
};

// The unit still answers, but with this status and body. This is how rows tell a bad answer from
// none at all: 200 with "<html>" must end as incompatible, whereas a reset must end as
// unreachable.
sim::Fault answering(int code, std::string body = "{}") {
    sim::Fault fault;
    fault.statusCode = code;
    fault.body = std::move(body);
    return fault;
}

// Drops the connection in place of an answer. Whichever check it hits, the rows expect the same
// "system_unreachable" message.
sim::Fault resetting() {
    sim::Fault fault;
    fault.resetConnection = true;
    return fault;
}

// Sets nothing but the delay, so the usual answer still comes, only later. That keeps a check in
// flight long enough for a test to act meanwhile.
sim::Fault delayed(std::chrono::milliseconds delay) {
    sim::Fault fault;
    fault.delay = delay;
    return fault;
}

// Selects the store and navigation checks in runCase. A row that leaves it out gets "nothing", so
// it also asserts that the store is unchanged and the form is still on top.
enum class Stored { nothing, added, updated };

// The defaults describe a new form on a healthy unit, with no dialog, no request and nothing
// stored, so a row names only what differs. Rows use designated initializers, which must follow
// declaration order: moving a field here means reordering the rows as well.
struct Case {
    const char *name;
    sim::UnitOptions unit{};
    std::map<sim::RequestKind, sim::Fault> faults{};
    bool editing = false;
    // Changes the operator makes after the fields have been filled in (new) or shown (edit).
    std::function<void(ConfigFormScreenState &)> type{};
    // The dialog shown, by its title and message keys; none when empty.
    const char *titleKey = nullptr;
    // Read only when titleKey is set, so a row that expects a dialog has to give both keys.
    const char *messageKey = nullptr;
    Stored stored = Stored::nothing;
    // The checks that reached the unit, in order.
    std::vector<sim::RequestKind> requests{};
    // Extra checks on the saved record. They run only when the row expects something to be added
    // or updated; in any other row they would be skipped without notice.
    std::function<void(const Configuration &)> record{};
};

// Being a function of its own, a failed ASSERT leaves only this row and the loop in the test goes
// on with the next one.
void runCase(const Case &c) {
    SCOPED_TRACE(c.name);
    FormFixture f(c.unit);
    for (const auto &[kind, fault] : c.faults) f.unit.setFault(kind, fault);
    // This must be a copy: stored() returns a reference to the live list, and holding that would
    // compare the list with itself after the save.
    const ConfigurationList before = f.stored();
    // A successful save replaces the navigation history, which may destroy the form. The QPointer
    // lets the "nothing" branch assert that the form still exists before using it.
    QPointer<ConfigFormScreenState> form = f.open(c.editing);
    if (!c.editing) f.fillNew(*form);
    // Applied after the fields are filled, so a row can overwrite a single value, such as the
    // port, and keep the rest acceptable.
    if (c.type) c.type(*form);

    QCoro::waitFor(form->saveConfiguration());

    // The checks, in the order they ran; the network layer resends a GET once after a reset.
    std::vector<sim::RequestKind> kinds;
    for (const sim::RecordedRequest &r : f.unit.requests()) kinds.push_back(r.kind);
    // unique drops only neighbouring repeats: base, base, status becomes base, status, while base,
    // status, base stays as it is and fails. A doubled check of the same kind therefore passes
    // here; the second-press test counts requests exactly.
    kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
    EXPECT_EQ(kinds, c.requests);

    if (c.titleKey) {
        // Stops the row here if no dialog was shown, since constFirst() needs an element.
        ASSERT_EQ(f.dialogs.shown().size(), 1);
        const auto &shown = f.dialogs.shown().constFirst();
        EXPECT_EQ(shown.kind, QStringLiteral("message"));
        EXPECT_EQ(shown.title, f.services.tr(QString::fromLatin1(c.titleKey)));
        EXPECT_EQ(shown.text, f.services.tr(QString::fromLatin1(c.messageKey)));
        EXPECT_EQ(shown.buttons, QStringList{f.services.tr(QStringLiteral("ok"))});
    } else {
        EXPECT_TRUE(f.dialogs.shown().isEmpty());
    }

    const ConfigurationList &after = f.stored();
    switch (c.stored) {
    case Stored::nothing:
        ASSERT_EQ(after.size(), before.size());
        // Compares entry by entry through the JSON form, so a changed field or a changed order is
        // noticed, not only a changed count.
        for (qsizetype i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].toJson(), before[i].toJson());
        // The form stays, ready for another try.
        ASSERT_TRUE(form);
        EXPECT_EQ(f.navigator.topState(), form.data());
        EXPECT_FALSE(form->saving());
        break;
    case Stored::added:
        ASSERT_EQ(after.size(), before.size() + 1);
        EXPECT_NE(after.last().id(), before[0].id());
        EXPECT_NE(after.last().id(), before[1].id());
        // A UUID written without braces has 32 hex digits and 4 hyphens, which makes 36
        // characters, like the two fixed ids above.
        EXPECT_EQ(after.last().id().size(), 36);
        break;
    case Stored::updated:
        ASSERT_EQ(after.size(), before.size());
        // An update keeps both position and id: the edited entry is still at index 0 and its
        // neighbour is identical.
        EXPECT_EQ(after[0].id(), before[0].id());
        EXPECT_EQ(after[1].toJson(), before[1].toJson());
        break;
    }
    if (c.stored != Stored::nothing) {
        // The whole history was replaced: back cannot return to the form.
        EXPECT_EQ(f.navigator.calls().last().action, QStringLiteral("replaceAll"));
        EXPECT_EQ(f.navigator.depth(), 1);
        EXPECT_EQ(f.navigator.topScreen(), QString::fromLatin1(homeScreen));
        // A new record is appended, so it is the last one; an edited record keeps its place at
        // index 0.
        if (c.record) c.record(c.stored == Stored::added ? after.last() : after.first());
    }
}

using K = sim::RequestKind;

// The checks run in the order base, status, alerts, and the first refusal ends the sequence, so a
// row's request list shows how far the save got. The alerts check appears only in rows that switch
// alert notifications on.
TEST(ConfigFormSave, EveryOutcomeOfTheThreeChecks) {
    const auto alertsOn = [](ConfigFormScreenState &f) { f.setEnableAlertNotifications(true); };
    const auto webServerLogin = [](const char *user, const char *password) {
        // Captures the two pointers by value, because the returned lambda outlives this call. The
        // rows pass string literals, which live as long as the program.
        return [=](ConfigFormScreenState &f) {
            f.setEnableWebServerAuth(true);
            f.setWebServerUsername(QString::fromLatin1(user));
            f.setWebServerPassword(QString::fromLatin1(password));
        };
    };
    // A unit that wants a web-server login of its own, separate from the unit's user name and
    // password. The pair "web" and "nope" is refused at the status check, although base comes
    // before it in the request list.
    const sim::UnitOptions guarded{.basicAuth = std::pair<std::string, std::string>{"web", "secret"}};
    // Sent with status 200, so the refusal can be recognised only from the body, not from the HTTP
    // code.
    const std::string wrongLogin = R"({"response":{"message":"WRONG_USERNAME_OR_PASSWORD"}})";

    // clang-format off
    const Case cases[] = {
        {.name = "new system accepted, alert notifications off",
         .type = [](ConfigFormScreenState &f) { f.setWebServerUsername(QStringLiteral("kept")); },
         .stored = Stored::added,
         .requests = {K::base, K::status},
         .record =
             [](const Configuration &r) {
                 EXPECT_EQ(r.name(), QStringLiteral("Plant")); // trimmed
                 // Typing a web-server user name must not turn the switch on by itself.
                 EXPECT_FALSE(r.enableWebServerAuth());
                 EXPECT_EQ(r.webServerUsername(), QStringLiteral("kept")); // its texts go in even when switched off
                 EXPECT_TRUE(r.useMobileUI());
                 EXPECT_FALSE(r.visuale());
             }},
        {.name = "unit does not answer at all",
         .faults = {{K::base, resetting()}},
         .titleKey = "connection_error", .messageKey = "system_unreachable",
         .requests = {K::base}},
        {.name = "port above 65535 stops at the form, before any check",
         .type = [](ConfigFormScreenState &f) { f.setPort(QStringLiteral("70000")); }},
        {.name = "an address with a scheme stops at the form, before any check",
         .type = [](ConfigFormScreenState &f) { f.setUrl(QStringLiteral("http://127.0.0.1")); }},
        {.name = "port of 20 digits stops silently",
         .type = [](ConfigFormScreenState &f) { f.setPort(QStringLiteral("12345678901234567890")); }},
        {.name = "a required field left empty stops before any check",
         .type = [](ConfigFormScreenState &f) {
             // Spaces alone count as empty. Only this field is spoiled, so it alone is what stops
             // the save.
             f.setUsername(QStringLiteral("   "));
             EXPECT_TRUE(f.failingFields().isEmpty()); // not judged before the first save
         }},
        {.name = "status service gone quiet",
         .faults = {{K::status, resetting()}},
         .titleKey = "connection_error", .messageKey = "system_unreachable",
         .requests = {K::base, K::status}},
        {.name = "wrong web-server credentials on the status check",
         .unit = guarded, .type = webServerLogin("web", "nope"),
         .titleKey = "web_server_auth_error_title", .messageKey = "wrong_web_server_credentials_message",
         .requests = {K::base, K::status}},
        {.name = "wrong unit login",
         .type = [](ConfigFormScreenState &f) { f.setPassword(QStringLiteral("wrong")); },
         .titleKey = "connection_error", .messageKey = "wrong_userpass_message",
         .requests = {K::base, K::status}},
        {.name = "service not enabled",
         .unit = {.enabled = false},
         .titleKey = "not_enabled_title", .messageKey = "not_enabled_message",
         .requests = {K::base, K::status}},
        {.name = "status answer not understood",
         .faults = {{K::status, answering(200, "<html>")}},
         .titleKey = "incompatible_title", .messageKey = "incompatible_message",
         .requests = {K::base, K::status}},
        {.name = "alert service answering 500",
         .faults = {{K::alerts, answering(500)}}, .type = alertsOn,
         .titleKey = "alert_incompatible_title", .messageKey = "alert_incompatible_message",
         .requests = {K::base, K::status, K::alerts}},
        {.name = "alert service gone quiet",
         .faults = {{K::alerts, resetting()}}, .type = alertsOn,
         .titleKey = "connection_error", .messageKey = "system_unreachable",
         .requests = {K::base, K::status, K::alerts}},
        {.name = "alert service refusing the login",
         .faults = {{K::alerts, answering(200, wrongLogin)}}, .type = alertsOn,
         .titleKey = "connection_error", .messageKey = "wrong_userpass_message",
         .requests = {K::base, K::status, K::alerts}},
        {.name = "alert service refusing the web-server login",
         .unit = guarded, .faults = {{K::alerts, answering(401, "")}},
         .type = [&](ConfigFormScreenState &f) { webServerLogin("web", "secret")(f); f.setEnableAlertNotifications(true); },
         .titleKey = "web_server_auth_error_title", .messageKey = "wrong_web_server_credentials_message",
         .requests = {K::base, K::status, K::alerts}},
        {.name = "alert notifications on, every check passes, behind web-server login",
         .unit = guarded,
         .type = [&](ConfigFormScreenState &f) { webServerLogin("web", "secret")(f); f.setEnableAlertNotifications(true); },
         .stored = Stored::added,
         .requests = {K::base, K::status, K::alerts},
         .record = [](const Configuration &r) {
             EXPECT_TRUE(r.enableAlertNotifications());
             EXPECT_TRUE(r.enableWebServerAuth());
             EXPECT_EQ(r.webServerPassword(), QStringLiteral("secret"));
         }},
        {.name = "view typed with leading zeros",
         .type = [](ConfigFormScreenState &f) {
             f.setEnableVisuale(true);
             // Leading zeros are dropped on the way to the record: "007" is stored as "7".
             f.setVisuale(QStringLiteral("007"));
         },
         .stored = Stored::added,
         .requests = {K::base, K::status},
         .record = [](const Configuration &r) {
             EXPECT_TRUE(r.enableVisuale());
             EXPECT_EQ(r.visuale(), QStringLiteral("7"));
         }},
        {.name = "edit: renamed, stays in place with its id",
         .editing = true,
         .type = [](ConfigFormScreenState &f) { f.setName(QStringLiteral("Warehouse 2")); },
         .stored = Stored::updated,
         .requests = {K::base, K::status},
         .record = [](const Configuration &r) {
             EXPECT_EQ(r.name(), QStringLiteral("Warehouse 2"));
             EXPECT_EQ(r.visuale(), QStringLiteral("12"));
         }},
        {.name = "edit: view switched off keeps the earlier view",
         .editing = true,
         .type = [](ConfigFormScreenState &f) { f.setEnableVisuale(false); },
         .stored = Stored::updated,
         .requests = {K::base, K::status},
         .record = [](const Configuration &r) {
             EXPECT_FALSE(r.enableVisuale());
             // Switching the view off clears only the flag; the text "12" stays in the record.
             EXPECT_EQ(r.visuale(), QStringLiteral("12"));
         }},
    };
    // clang-format on
    for (const Case &c : cases) runCase(c);
}

// The address and the port are judged at the first press of save, each with a text of its own
// under its field, in the operator's language; nothing reaches the unit.
TEST(ConfigFormSave, TheAddressAndThePortAreJudgedWithTextsOfTheirOwn) {
    struct Case {
        const char *url;
        const char *port;
        // Compared as a list, so order counts: when both fields fail, url comes before port.
        QStringList failing;
    };
    // clang-format off
    const Case cases[] = {
        {"127.0.0.1",            "0",     {QStringLiteral("port")}},
        {"127.0.0.1",            "99999", {QStringLiteral("port")}},
        {"127.0.0.1",            "65536", {QStringLiteral("port")}},
        {"a b",                  "80",    {QStringLiteral("url")}},
        {"http://unit.local",    "80",    {QStringLiteral("url")}},
        {"unit.local/console",   "80",    {QStringLiteral("url")}},
        {"unit.local:8080",      "80",    {QStringLiteral("url")}},
        {"[::1]",                "80",    {QStringLiteral("url")}},
        {"10.0.0.300",           "80",    {QStringLiteral("url")}},
        {"-unit.local",          "80",    {QStringLiteral("url")}},
        {"http://x/y z",         "0",     {QStringLiteral("url"), QStringLiteral("port")}},
    };
    // clang-format on
    for (const char *language : {"it", "en"}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(language) + " " + c.url + " " + c.port);
            FormFixture f;
            // The language has to be in place before the save, because the problem texts are
            // compared with what tr() gives in that language.
            ASSERT_TRUE(QCoro::waitFor(f.services.language().setLocale(QString::fromLatin1(language))));
            QPointer<ConfigFormScreenState> form = f.open(false);
            f.fillNew(*form);
            form->setUrl(QString::fromLatin1(c.url));
            // Replaces the valid values from fillNew, so the address and port of the row are the
            // only possible reasons for a refusal.
            form->setPort(QString::fromLatin1(c.port));
            EXPECT_TRUE(form->fieldProblems().isEmpty()) << "nothing is said before the first press";
            QCoro::waitFor(form->saveConfiguration());
            EXPECT_EQ(form->failingFields(), c.failing);
            EXPECT_TRUE(f.unit.requests().empty()) << "no check reaches the unit";
            EXPECT_TRUE(f.dialogs.shown().isEmpty());
            const QVariantMap problems = form->fieldProblems();
            // Each field is checked on its own, so the last row, with a bad address and port 0,
            // must yield both texts at once.
            if (c.failing.contains(QStringLiteral("url"))) {
                EXPECT_EQ(problems.value(QStringLiteral("url")).toString(), f.services.tr("address_invalid"));
            }
            if (c.failing.contains(QStringLiteral("port"))) {
                EXPECT_EQ(problems.value(QStringLiteral("port")).toString(),
                          f.services.tr("port_out_of_range"));
            }
            f.services.language().setLocale(QStringLiteral("it"));
        }
    }
    // Guards the comparisons above: if tr() handed back the bare key, both sides would be equal
    // and the test would pass without a real text.
    EXPECT_NE(FormFixture().services.tr("port_out_of_range"), QStringLiteral("port_out_of_range"));
}

// What the address field takes: the forms a unit is reached by.
TEST(ConfigFormRules, AddressesAUnitIsReachedBy) {
    // The last entry ends in a space, so the text is trimmed before the rule sees it. fromUtf8 is
    // needed for the name with an umlaut.
    for (const char *good :
         {"127.0.0.1", "192.168.1.20", "unit", "unit.local", "unit.example.", "Unit-2.Example.com", "::1",
          "fe80::1", "2001:db8::10", "münchen.example", "10.0.0.1 "})
        EXPECT_TRUE(config_form::isUnitAddress(QString::fromUtf8(good).trimmed())) << good;
    // Not trimmed here. Names made only of numbers must be full IPv4 addresses: "10.0.0" is a part
    // short, "1.2.3.4.5" has one too many and 256 is above 255. An IPv6 address is accepted bare,
    // as "::1", but not in brackets.
    for (const char *bad :
         {"", "a b", "http://unit", "unit/x", "unit:80", "[::1]", "[2001:db8::1]", "10.0.0", "10.0.0.256",
          "1.2.3.4.5", "unit..local", "-unit", "unit-", "::g", "unit?x", "unit#x"})
        EXPECT_FALSE(config_form::isUnitAddress(QString::fromUtf8(bad))) << bad;
    // Both ends of the range, 1 and 65535, are included.
    for (const char *good : {"1", "80", "65535"})
        EXPECT_TRUE(config_form::isPortInRange(QString::fromUtf8(good))) << good;
    // The 20-digit number is too large for a signed 64-bit integer; it has to count as out of
    // range and not wrap round to a valid port.
    for (const char *bad : {"0", "65536", "99999", "", "12345678901234567890"})
        EXPECT_FALSE(config_form::isPortInRange(QString::fromUtf8(bad))) << bad;
}

TEST(ConfigFormSave, ASecondPressWhileCheckingDoesNothing) {
    FormFixture f;
    // Holds the first check open, so the form is still saving when the second press comes.
    f.unit.setFault(K::base, delayed(200ms));
    auto *form = f.open(false);
    f.fillNew(*form);
    // A QCoro task starts running when it is called, up to its first wait, so saving() is already
    // true on the next line. The task is kept so that it can be awaited later.
    auto first = form->saveConfiguration();
    EXPECT_TRUE(form->saving());
    form->setUseHttps(true); // switches hold still while checking
    EXPECT_FALSE(form->useHttps());
    // Awaited before the first save, which is still held up by the delayed answer; this call has
    // to return without sending anything.
    QCoro::waitFor(form->saveConfiguration());
    QCoro::waitFor(std::move(first));
    // Exact counts, so a second round of checks would be seen. The store then holds the two
    // initial records plus one.
    EXPECT_EQ(f.unit.requests(K::base).size(), 1u);
    EXPECT_EQ(f.unit.requests(K::status).size(), 1u);
    EXPECT_EQ(f.stored().size(), 3);
}

TEST(ConfigFormSave, ClosingTheFormDuringACheckEndsItSilently) {
    for (const K kind : {K::base, K::status}) {
        SCOPED_TRACE(std::string(sim::toString(kind)));
        FormFixture f;
        f.unit.setFault(kind, delayed(200ms));
        auto *form = f.open(false);
        f.fillNew(*form);
        auto save = form->saveConfiguration();
        // Takes the form away while its save is still suspended. The raw pointer must not be used
        // from here on, and the task still has to finish, or the wait below would never return.
        f.navigator.popTop();
        QCoro::waitFor(std::move(save));
        // Nothing left running may go on: the unit has handed over every answer it held.
        ASSERT_TRUE(testing::waitUntil([&] {
            // One local list supplies both begin() and end(), so the two iterators belong to the
            // same container.
            const auto requests = f.unit.requests();
            return std::all_of(requests.begin(), requests.end(), [](const auto &r) { return r.completed; });
        })) << "the delayed answers";
        // Lets work already queued run before the checks below, so a late dialog or a late store
        // write would be caught.
        ASSERT_TRUE(testing::waitForQueuedWork());
        EXPECT_TRUE(f.dialogs.shown().isEmpty());
        // Still only the two records the fixture added.
        EXPECT_EQ(f.stored().size(), 2);
        EXPECT_EQ(f.navigator.topScreen(), QString::fromLatin1(homeScreen));
        EXPECT_EQ(f.navigator.calls().size(), 1); // only the push of the form
    }
}

} // namespace
} // namespace nubrela
