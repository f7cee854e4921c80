/*
 * Gives the Qt Quick tests the real dialog presenter and a real settings screen state over a fake
 * platform. QML calls pinAsker, which forwards to the presenter, and a PIN request's result comes
 * back through the answered and answer properties. Setup builds the services first, since the
 * texts and the settings state depend on them, and makes the settings state last. One presenter
 * serves both the asker and the settings screen, so dialogs asked for by either go through the
 * object that QML knows as dialogPresenter.
 */
#include "app/features/common/qml_texts.h"
#include "app/features/dialogs/qml_dialog_presenter.h"
#include "app/features/settings/settings_screen_state.h"
#include "app/platform/store_keys.h"
#include "app/providers/configuration_provider.h"
#include "app/providers/pin_provider.h"
#include "app/screens/screen_factory.h"
#include "app/screens/services.h"
#include "app/screens/testing/test_platform.h"

#include "tests/support/quick_test_engine.h"

#include <QCoro/QCoroTask>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(NubrelaPlugin)

using namespace nubrela;
using namespace nubrela::testing;

// Asks the real presenter for the set-PIN dialog as the settings screen does, and keeps the answer.
class PinAsker : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool answered READ answered NOTIFY answerChanged)
    Q_PROPERTY(QVariant answer READ answer NOTIFY answerChanged)
public:
    explicit PinAsker(QmlDialogPresenter &presenter)
        : m_presenter(presenter) {}

    bool answered() const { return m_answered; }
    QVariant answer() const { return m_answer; }

    Q_INVOKABLE void ask(const QString &title = QStringLiteral("Set PIN")) {
        // Clearing the old result and announcing it before the dialog opens keeps a binding or a
        // wait on answered from taking the previous round's answer for the new one.
        m_answered = false;
        m_answer = QVariant();
        Q_EMIT answerChanged();
        // The task is not awaited: run goes on until setPin suspends, and ask then returns to QML
        // with the dialog still open. The coroutine finishes later, when the presenter gives its
        // answer.
        run(title);
    }

    // A status dialog's message and a confirmation, as the screens ask for them.
    Q_INVOKABLE void message() {
        m_presenter.message(
            QStringLiteral("Magazzino"),
            QStringLiteral("Non raggiungibile dalle 08:02: connessione rifiutata. Il sistema non risponde "
                           "alle richieste di stato: verifica indirizzo e porta."),
            QStringLiteral("OK"));
    }
    Q_INVOKABLE void confirm() {
        m_presenter.confirm(
            QStringLiteral("Elimina"),
            QStringLiteral("Eliminare il sistema Magazzino centrale? Le sue allerte non lette e le "
                           "sue impostazioni vanno perse con lui."),
            QStringLiteral("Elimina"), QStringLiteral("Annulla"));
    }

    // The About dialog as the home screen fills it, with the Italian description.
    Q_INVOKABLE void info() {
        m_presenter.info(InfoDialogContent{
            .title = QStringLiteral("Informazioni"),
            .versionLine = QStringLiteral("1.1.2 (build 17)"),
            .appName = QStringLiteral("Nubrela"),
            .appAuthor = QStringLiteral("Nubrela"),
            .copyright = QStringLiteral("\u00a9 Nubrela"),
            .allRightsReserved = QStringLiteral("Tutti i diritti riservati"),
            .website = QStringLiteral("www.nubrela.example"),
            .infoMessage =
                QStringLiteral("Nubrela controlla lo stato dei tuoi sistemi di sicurezza, ti avvisa "
                               "quando arrivano nuove allerte e apre la console web di ogni centrale."),
            .okText = QStringLiteral("OK"),
        });
    }

Q_SIGNALS:
    void answerChanged();

private:
    // The title is taken by value because the coroutine can outlive the call to ask; a reference
    // to the caller's string could dangle after the suspension.
    QCoro::Task<> run(QString title) {
        const std::optional<QString> entered =
            co_await m_presenter.setPin(title, QStringLiteral("Save"), QStringLiteral("Cancel"));
        // No value becomes an invalid QVariant, which QML sees as undefined, while an entered PIN
        // such as 135790 arrives as a string. An open dialog also leaves answer invalid, so
        // answered is what tells the two apart.
        m_answer = entered ? QVariant(*entered) : QVariant();
        m_answered = true;
        // Emitted after both fields are set, since this one signal serves both properties and a
        // handler may read them together.
        Q_EMIT answerChanged();
    }

    QmlDialogPresenter &m_presenter;
    bool m_answered = false;
    QVariant m_answer;
};

class Setup : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine) {
        prepareQuickTestEngine(engine);
        m_services = std::make_unique<Services>(m_platform.services());
        m_texts = std::make_unique<QmlTexts>(m_services->translations());
        m_asker = std::make_unique<PinAsker>(m_presenter);
        engine->rootContext()->setContextProperty(QStringLiteral("dialogPresenter"), &m_presenter);
        engine->rootContext()->setContextProperty(QStringLiteral("pinAsker"), m_asker.get());
        engine->rootContext()->setContextProperty(QStringLiteral("appTexts"), m_texts.get());
        engine->rootContext()->setContextProperty(QStringLiteral("screenshotDir"),
                                                  qEnvironmentVariable("NUBRELA_SCREENSHOT_DIR"));
        engine->rootContext()->setContextProperty(QStringLiteral("settingsState"), makeSettings());
    }

private:
    // The settings screen the dialog opens from, with every row in use: two systems (one with a
    // name too long for its drop-down) chosen for direct access, a PIN, and no fingerprint reader.
    QObject *makeSettings() {
        QCoro::waitFor(m_services->configurations().loadConfigurations());
        // The id is fixed so that the direct-access preference below can name this very system;
        // the second one needs no known id.
        const QString first = QStringLiteral("5b0c1d2e-3f40-4152-8a6b-7c8d9e0f1a2b");
        m_services->configurations().addConfiguration(
            Configuration({.id = first,
                           .name = QStringLiteral("Magazzino centrale di via Giuseppe Garibaldi"),
                           .url = QStringLiteral("10.0.0.5"),
                           .port = 80,
                           .username = QStringLiteral("u"),
                           .password = QStringLiteral("p")}));
        m_services->configurations().addConfiguration(Configuration({.name = QStringLiteral("Office"),
                                                                     .url = QStringLiteral("10.0.0.6"),
                                                                     .port = 80,
                                                                     .username = QStringLiteral("u"),
                                                                     .password = QStringLiteral("p")}));
        // The preferences and the PIN are in place before the settings state is built, so that its
        // load finds them.
        m_platform.preferences.seed(store_keys::autoDirectAccessEnabled, true);
        m_platform.preferences.seed(store_keys::autoDirectAccessConfigId, first);
        m_platform.preferences.seed(store_keys::homeMonitoringEnabled, true);
        m_platform.biometric.supported = false;
        QCoro::waitFor(m_services->pins().setPin(QStringLiteral("135790")));
        m_screens = std::make_unique<ScreenFactory>(*m_services, m_navigator, m_presenter);
        m_settings = std::make_unique<SettingsScreenState>(m_screens->context());
        // Waits for the stored options, so that the rows already hold their values when QML first
        // binds to them.
        QCoro::waitFor(m_settings->loaded());
        // The pointer is only lent: m_settings keeps ownership, and setting a context property
        // does not take it over.
        return m_settings.get();
    }

    TestPlatform m_platform;
    QmlDialogPresenter m_presenter;
    FakeNavigator m_navigator;
    std::unique_ptr<ScreenFactory> m_screens;
    std::unique_ptr<SettingsScreenState> m_settings;
    std::unique_ptr<Services> m_services;
    std::unique_ptr<QmlTexts> m_texts;
    std::unique_ptr<PinAsker> m_asker;
};

QUICK_TEST_MAIN_WITH_SETUP(set_pin_dialog, Setup)

#include "set_pin_dialog_qml_test.moc"
