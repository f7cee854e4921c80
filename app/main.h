#pragma once

#include "app/platform_registry.h"
#include "app/qml/qml_dialog_presenter.h"
#include "app/qml/qml_navigator.h"
#include "app/qml/qml_texts.h"
#include "app/qml/toolkit_translations.h"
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
    explicit AppRoot(Durations durations = {}, QObject *parent = nullptr);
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

Q_SIGNALS:
    void languageChanged();

private:
    void plugInScreens();

    QmlNavigator m_navigator;
    QmlDialogPresenter m_dialogs;
    std::unique_ptr<PlatformRegistry> m_platform;
    std::unique_ptr<Services> m_services;
    std::unique_ptr<QmlTexts> m_texts;
    std::unique_ptr<ToolkitTranslations> m_toolkitTexts;
    std::unique_ptr<ScreenFactory> m_screens;
};

} // namespace nubrela
