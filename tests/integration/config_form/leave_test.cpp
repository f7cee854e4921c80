// Leaving the form: at once when nothing was changed, after the operator agrees when something was.
#include "app/features/form/config_form_screen_state.h"
#include "app/providers/configuration_provider.h"
#include "app/screens/screen_factory.h"
#include "app/screens/testing/test_platform.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace nubrela {
namespace {

// Opens a configuration form above a home screen, applies one table row's change to it, waits for
// leave() and checks whether the operator was asked and whether the navigator's last action is a
// pop. Each row builds its own fixture, so dialogs and navigation calls never carry over to the
// next. The record built here only opens the form in the editing rows and is never added to the
// store, which is why the store has to be empty after every row.
Configuration storedPlant() {
    Configuration::Fields fields;
    fields.name = QStringLiteral("Plant");
    fields.url = QStringLiteral("10.0.0.5");
    fields.port = 80;
    fields.username = QStringLiteral("admin");
    fields.password = QStringLiteral("pw");
    return Configuration(fields);
}

// Member order matters: services are built from platform, and factory takes services, navigator
// and dialogs, so those have to be declared before it. The form is held through a QPointer, which
// turns null if the form is destroyed.
struct LeaveFixture {
    explicit LeaveFixture(std::optional<Configuration> edited) {
        navigator.setRoot(QStringLiteral("HomeScreen"), new QObject);
        form = new ConfigFormScreenState(factory.context(), std::move(edited));
        navigator.push(QStringLiteral("ConfigFormScreen"), form);
    }
    // The fixture's own push is a recorded call too, so the kind of the last call decides, not the
    // number of calls.
    bool left() const { return !navigator.calls().isEmpty() && navigator.calls().last().action == u"pop"; }

    testing::TestPlatform platform;
    Services services{platform.services(), Durations{}};
    testing::FakeNavigator navigator;
    testing::FakeDialogPresenter dialogs;
    ScreenFactory factory{services, navigator, dialogs};
    QPointer<ConfigFormScreenState> form;
};

TEST(ConfigFormLeave, AsksOnlyWhenSomethingWasChangedAndStaysUnlessTheOperatorAgrees) {
    struct Case {
        const char *name;
        bool editing;
        std::function<void(ConfigFormScreenState &)> change; // none: left as opened
        bool agrees;
        bool wantAsked;
        bool wantLeft;
    };
    const auto typeName = [](ConfigFormScreenState &f) { f.setName(QStringLiteral("Plant 2")); };
    // Ends with the name cleared again. Its row expects no question, so a change is judged by the
    // present values and not by whether a setter ran.
    const auto typeAndUndo = [](ConfigFormScreenState &f) {
        f.setName(QStringLiteral("x"));
        f.setName(QString());
    };
    // Negates the current value, so this is a real change whatever the switch starts as.
    const auto flipSwitch = [](ConfigFormScreenState &f) { f.setUseHttps(!f.useHttps()); };
    const auto typePassword = [](ConfigFormScreenState &f) { f.setPassword(QStringLiteral("other")); };
    // clang-format off
    const Case cases[] = {
        {"new form untouched: leaves at once",         false, nullptr,     false, false, true},
        {"edited form untouched: leaves at once",      true,  nullptr,     false, false, true},
        {"typed then undone: leaves at once",          false, typeAndUndo, false, false, true},
        {"a name typed, operator keeps editing",       false, typeName,    false, true,  false},
        {"a name typed, operator agrees",              false, typeName,    true,  true,  true},
        {"a switch flipped, operator keeps editing",   false, flipSwitch,  false, true,  false},
        {"an edited password, operator keeps editing", true,  typePassword, false, true, false},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LeaveFixture f(c.editing ? std::optional(storedPlant()) : std::nullopt);
        // A nullptr row holds an empty std::function, and calling that would throw.
        if (c.change) c.change(*f.form);
        // Has to be set before leave(), which asks for the answer while it runs.
        f.dialogs.confirmAnswer = c.agrees;
        QCoro::waitFor(f.form->leave());

        // Has to be an ASSERT: first() below needs a non-empty list.
        ASSERT_EQ(f.dialogs.shown().size(), c.wantAsked ? 1 : 0);
        if (c.wantAsked) {
            const auto &asked = f.dialogs.shown().first();
            EXPECT_EQ(asked.kind, QStringLiteral("confirm"));
            EXPECT_EQ(asked.title, f.services.tr(QStringLiteral("form_leave_title")));
            // The safe answer comes first: it is the one the dialog gives the focus.
            EXPECT_EQ(asked.buttons.value(0), f.services.tr(QStringLiteral("form_leave_keep")));
        }
        EXPECT_EQ(f.left(), c.wantLeft);
        EXPECT_TRUE(f.services.configurations().configurations().isEmpty()) << "leaving stores nothing";
    }
}

} // namespace
} // namespace nubrela
