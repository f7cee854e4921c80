#pragma once

#include "app/models/certificate_trust.h"
#include "app/models/configuration.h"
#include "app/screens/screen_factory.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace nubrela {

// The form that adds a new system or edits one. A record reaches the store only after the unit
// itself has accepted it: it answers, its status service takes the login and is enabled, and, when
// alert notifications are wanted, its alert service answers in the expected form.
class ConfigFormScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the navigator")
    Q_PROPERTY(bool editing READ editing CONSTANT)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY changed)
    Q_PROPERTY(QString port READ port WRITE setPort NOTIFY changed)
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY changed)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY changed)
    Q_PROPERTY(QString webServerUsername READ webServerUsername WRITE setWebServerUsername NOTIFY changed)
    Q_PROPERTY(QString webServerPassword READ webServerPassword WRITE setWebServerPassword NOTIFY changed)
    Q_PROPERTY(QString visuale READ visuale WRITE setVisuale NOTIFY changed)
    Q_PROPERTY(bool useHttps READ useHttps WRITE setUseHttps NOTIFY changed)
    Q_PROPERTY(bool enableWebServerAuth READ enableWebServerAuth WRITE setEnableWebServerAuth NOTIFY changed)
    Q_PROPERTY(bool enableAlertNotifications READ enableAlertNotifications WRITE setEnableAlertNotifications
                   NOTIFY changed)
    Q_PROPERTY(bool useMobileUI READ useMobileUI WRITE setUseMobileUI NOTIFY changed)
    Q_PROPERTY(bool enableVisuale READ enableVisuale WRITE setEnableVisuale NOTIFY changed)
    Q_PROPERTY(bool passwordHidden READ passwordHidden WRITE setPasswordHidden NOTIFY changed)
    Q_PROPERTY(bool webServerPasswordHidden READ webServerPasswordHidden WRITE setWebServerPasswordHidden
                   NOTIFY changed)
    Q_PROPERTY(bool attempted READ attempted NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    // The fields shown whose rule fails, by property name; empty until the first press of save.
    Q_PROPERTY(QStringList failingFields READ failingFields NOTIFY changed)
    // What the text under each failing field says, by property name, in the operator's language.
    Q_PROPERTY(QVariantMap fieldProblems READ fieldProblems NOTIFY changed)

public:
    // Without a record the form is for a new system.
    ConfigFormScreenState(ScreenContext &context, std::optional<Configuration> editedRecord,
                          QObject *parent = nullptr);

    bool editing() const { return m_edited.has_value(); }
    const QString &name() const { return m_name; }
    const QString &url() const { return m_url; }
    const QString &port() const { return m_port; }
    const QString &username() const { return m_username; }
    const QString &password() const { return m_password; }
    const QString &webServerUsername() const { return m_webServerUsername; }
    const QString &webServerPassword() const { return m_webServerPassword; }
    const QString &visuale() const { return m_visuale; }
    bool useHttps() const { return m_useHttps; }
    bool enableWebServerAuth() const { return m_enableWebServerAuth; }
    bool enableAlertNotifications() const { return m_enableAlertNotifications; }
    bool useMobileUI() const { return m_useMobileUI; }
    bool enableVisuale() const { return m_enableVisuale; }
    bool passwordHidden() const { return m_passwordHidden; }
    bool webServerPasswordHidden() const { return m_webServerPasswordHidden; }
    bool attempted() const { return m_attempted; }
    bool saving() const { return m_saving; }
    QStringList failingFields() const;
    QVariantMap fieldProblems() const;

    void setName(const QString &text);
    void setUrl(const QString &text);
    // Both drop every character that is not a digit and always notify, so a field showing a
    // dropped character is put right again.
    void setPort(const QString &text);
    void setUsername(const QString &text);
    void setPassword(const QString &text);
    void setWebServerUsername(const QString &text);
    void setWebServerPassword(const QString &text);
    void setVisuale(const QString &text);
    // The switches hold still while a check runs; a refused change is shown back as it was.
    void setUseHttps(bool on);
    void setEnableWebServerAuth(bool on);
    void setEnableAlertNotifications(bool on);
    void setUseMobileUI(bool on);
    void setEnableVisuale(bool on);
    void setPasswordHidden(bool hidden);
    void setWebServerPasswordHidden(bool hidden);

    // The save button (and Enter in a text field).
    Q_INVOKABLE void save();
    // The title bar's back control (and Escape): leaves without storing anything, once the
    // operator agrees when the form holds something other than what it opened with.
    Q_INVOKABLE void back();
    // The size of the title and of the save label for the width they have.
    Q_INVOKABLE double adaptiveFontSize(double baseSize, double availableWidth) const;

    // The save sequence, for callers that wait for its end (the press itself does not).
    QCoro::Task<> saveConfiguration();
    // The back sequence, for callers that wait for its end.
    QCoro::Task<> leave();

Q_SIGNALS:
    void changed();
    // The view takes the keyboard focus away from the field that has it.
    void focusReleaseRequested();

private:
    // The translation key of the field's failing rule; empty when it passes.
    QString problemKeyOf(const QString &field) const;
    // What the form's checks may accept of the unit's certificate. An unverified one is shown to
    // the operator (fingerprint and subject) before any request is sent, once for a key; nullopt
    // when the operator did not accept it or the unit cannot be reached. A newly accepted
    // certificate is left in m_certificateToPin for the save.
    struct CertificateStep {
        bool reachable = false;
        std::optional<CertificateTrust> trust;
    };
    QCoro::Task<CertificateStep> settleCertificate(Configuration record);
    void setText(QString &field, const QString &text);
    void setSwitch(bool &field, bool on);
    void setSaving(bool saving);
    // Every value the operator can change, to tell whether anything was changed.
    QStringList entries() const;
    Configuration buildRecord(qint64 port, std::optional<QString> view) const;
    QCoro::Task<> showMessageDialog(QString titleKey, QString messageKey);

    ScreenContext &m_ctx;
    std::optional<Configuration> m_edited;
    QString m_name, m_url, m_port, m_username, m_password, m_webServerUsername, m_webServerPassword,
        m_visuale;
    bool m_useHttps = false;
    bool m_enableWebServerAuth = false;
    bool m_enableAlertNotifications = false;
    bool m_useMobileUI = true;
    bool m_enableVisuale = false;
    bool m_passwordHidden = true;
    bool m_webServerPasswordHidden = true;
    bool m_attempted = false;
    bool m_saving = false;
    QStringList m_openedWith;
    QByteArray m_confirmedKey; // the unverified key the operator accepted in this form
    std::optional<PresentedCertificate> m_certificateToPin;
};

} // namespace nubrela
