#pragma once

#include "app/features/common/qml_navigator.h"
#include "app/features/common/qml_texts.h"
#include "app/features/common/toolkit_translations.h"
#include "app/features/dialogs/qml_dialog_presenter.h"
#include "app/platform/desktop_file_dialogs.h"
#include "app/platform_registry.h"
#include "app/screens/screen_factory.h"
#include "app/screens/services.h"

#include <QObject>
#include <QQmlEngine>

#include <memory>

namespace nubrela {

// The root of the application: the platform services, the three shared stores above all
// screens, the navigation stack, the dialogs and the translations the views read. Main.qml is
// given it as `app` and calls start() to show the first screen.
class AppRoot : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the program")
    Q_PROPERTY(nubrela::QmlNavigator *navigator READ navigator CONSTANT)
    Q_PROPERTY(nubrela::QmlDialogPresenter *dialogs READ dialogs CONSTANT)
    Q_PROPERTY(nubrela::QmlTexts *texts READ texts CONSTANT)
    Q_PROPERTY(QString languageCode READ languageCode NOTIFY languageChanged)
public:
    explicit AppRoot(Durations durations = {}, const Profile &profile = Profile::standard(),
                     QObject *parent = nullptr);
    ~AppRoot() override;

    QmlNavigator *navigator() { return &m_navigator; }
    QmlDialogPresenter *dialogs() { return &m_dialogs; }
    QmlTexts *texts() { return m_texts.get(); }
    const ToolkitTranslations &toolkitTexts() const { return *m_toolkitTexts; }
    QString languageCode() const;
    Services &services() { return *m_services; }
    ScreenFactory &screens() { return *m_screens; }

    // Shows the first screen; the window calls it once it exists.
    Q_INVOKABLE void start();

    // --- the window's life when the program keeps watching from the tray
    // True when closing the window should only hide it: the option is on and a tray shows us.
    bool closeKeepsRunning();
    // The window has been hidden (closed to the tray, or never shown at a hidden start).
    void windowHidden();
    // Brings the window back: on the home screen, through the start-up lock when one is set and
    // the window was hidden. From the tray, a notification click or a second start.
    void openWindow();

Q_SIGNALS:
    void languageChanged();
    // The host shows and raises the window.
    void windowWanted();
    // "Quit" in the tray's menu: the program ends with 0.
    void quitWanted();

private:
    void plugInScreens();

    QmlNavigator m_navigator;
    QmlDialogPresenter m_dialogs;
    DesktopFileDialogs m_fileDialogs;
    std::unique_ptr<PlatformRegistry> m_platform;
    std::unique_ptr<Services> m_services;
    std::unique_ptr<QmlTexts> m_texts;
    std::unique_ptr<ToolkitTranslations> m_toolkitTexts;
    std::unique_ptr<ScreenFactory> m_screens;
    bool m_started = false;
};

} // namespace nubrela
