#pragma once

#include "app/models/configuration.h"
#include "app/platform/store_keys.h"
#include "app/screens/screen_factory.h"
#include "app/screens/services.h"
#include "app/screens/testing/test_platform.h"
#include "tests/support/event_loop_waits.h"
#include "tests/support/short_durations.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

#include <chrono>
#include <optional>

namespace nubrela::testing {

inline const QString kSystemA = QStringLiteral("aaaaaaaa-0000-4000-8000-000000000001");
inline const QString kSystemB = QStringLiteral("bbbbbbbb-0000-4000-8000-000000000002");

inline Configuration systemRecord(const QString &id, const QString &name) {
    return Configuration({.id = id,
                          .name = name,
                          .url = QStringLiteral("10.0.0.1"),
                          .port = 80,
                          .username = QStringLiteral("u"),
                          .password = QStringLiteral("p")});
}

// The screens' frame on fake services, with the two stored systems A and B. The screens the
// start-up screens open are stand-ins that record what they were given; a test may plug in a
// real one over them.
struct StartupFixture {
    struct Opened {
        QString screen;
        std::optional<QString> autoDirectId;
    };

    // `biometric` stands in for the platform's authenticator when given.
    explicit StartupFixture(Durations durations = shortDurations(),
                            BiometricAuthenticator *biometric = nullptr)
        : services(withBiometric(platform, biometric), durations) {
        platform.secureStore.seed(store_keys::configurations,
                                  encodeConfigurations({systemRecord(kSystemA, QStringLiteral("a")),
                                                        systemRecord(kSystemB, QStringLiteral("b"))}));
        for (const QString &name : {QStringLiteral("HomeScreen"), QStringLiteral("PinScreen")}) {
            screens.add(name, [this, name](ScreenContext &, ScreenArgs args) {
                opened.append(
                    {name, args.configuration ? std::optional(args.configuration->id()) : std::nullopt});
                return new QObject;
            });
        }
    }

    void setPin(const QString &pin) { platform.secureStore.seed(store_keys::pin, pin); }
    void setAutoDirect(bool enabled, const QString &id) {
        platform.preferences.seed(store_keys::autoDirectAccessEnabled, enabled);
        platform.preferences.seed(store_keys::autoDirectAccessConfigId, id);
    }
    // Shows a state as the first screen of the stack, as the application root does.
    template <typename State> State *show(const QString &screen) {
        auto *state = new State(screens.context());
        navigator.setRoot(screen, state);
        return state;
    }

    static PlatformServices withBiometric(TestPlatform &platform, BiometricAuthenticator *biometric) {
        platform.biometricInUse = biometric;
        return platform.services();
    }

    TestPlatform platform;
    Services services;
    FakeNavigator navigator;
    FakeDialogPresenter dialogs;
    ScreenFactory screens{services, navigator, dialogs};
    QList<Opened> opened;
};

} // namespace nubrela::testing
