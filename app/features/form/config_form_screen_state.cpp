/*
 * Holds the entries of the form for a new or an edited record and carries them through a chain of
 * checks to the store. Setters change a member and emit changed(), after which the view can read
 * values and field problems again. A save runs field checks, then the certificate question, then
 * the web service checks, and writes only after the last has passed. Each of these steps may
 * suspend, and the form may be gone on resumption, so a StillShown object is tested before members
 * are touched again.
 */
#include "app/features/form/config_form_screen_state.h"

#include "app/features/form/config_form_dialogs.h"
#include "app/features/form/config_form_rules.h"
#include "app/providers/certificate_pins.h"
#include "app/providers/configuration_provider.h"
#include "app/screens/dialog_presenter.h"
#include "app/screens/navigator.h"
#include "app/screens/services.h"
#include "app/screens/still_shown.h"
#include "app/screens/translations.h"
#include "app/service/unit_web_service.h"

namespace nubrela {

using namespace config_form;

ConfigFormScreenState::ConfigFormScreenState(ScreenContext &context,
                                             std::optional<Configuration> editedRecord, QObject *parent)
    : QObject(parent)
    , m_ctx(context)
    , m_edited(std::move(editedRecord)) {
    // The texts under the fields follow the operator's language.
    connect(&m_ctx.services.translations(), &Translations::changed, this, &ConfigFormScreenState::changed);
    // The baseline for a new record is the members' starting values. For an edited one it is taken
    // again after the copy below; otherwise leaving an untouched form would ask about discarding
    // changes.
    m_openedWith = entries();
    if (!m_edited) return;
    const Configuration &c = *m_edited;
    m_name = c.name();
    m_url = c.url();
    m_port = QString::number(c.port());
    m_username = c.username();
    m_password = c.password();
    m_webServerUsername = c.webServerUsername();
    m_webServerPassword = c.webServerPassword();
    m_visuale = c.visuale().value_or(QString());
    m_useHttps = c.useHttps();
    m_enableWebServerAuth = c.enableWebServerAuth();
    m_enableAlertNotifications = c.enableAlertNotifications();
    m_useMobileUI = c.useMobileUI();
    m_enableVisuale = c.enableVisuale();
    m_openedWith = entries();
}

// A snapshot for comparison with m_openedWith. Text that is changed and then typed back counts as
// unchanged, and the password visibility flags are left out because showing a password is no edit.
QStringList ConfigFormScreenState::entries() const {
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    return {m_name,
            m_url,
            m_port,
            m_username,
            m_password,
            m_webServerUsername,
            m_webServerPassword,
            m_visuale,
            flag(m_useHttps),
            flag(m_enableWebServerAuth),
            flag(m_enableAlertNotifications),
            flag(m_useMobileUI),
            flag(m_enableVisuale)};
}

// Returns a translation key, or an empty string when the field is fine or its name is unknown.
// Emptiness is tested before the format, so a blank port gives "required" and "70000" gives
// "port_out_of_range". Fields that belong to a switch are checked only while that switch is on.
QString ConfigFormScreenState::problemKeyOf(const QString &field) const {
    static const QString required = QStringLiteral("required");
    const auto filled = [](const QString &text) { return isFilled(text) ? QString() : required; };
    if (field == u"name") return filled(m_name);
    if (field == u"url") {
        if (!isFilled(m_url)) return required;
        return isUnitAddress(m_url.trimmed()) ? QString() : QStringLiteral("address_invalid");
    }
    if (field == u"port") {
        if (!isFilled(m_port)) return required;
        return isPortInRange(m_port.trimmed()) ? QString() : QStringLiteral("port_out_of_range");
    }
    if (field == u"username") return filled(m_username);
    if (field == u"password") return filled(m_password);
    if (field == u"webServerUsername") return m_enableWebServerAuth ? filled(m_webServerUsername) : QString();
    if (field == u"webServerPassword") return m_enableWebServerAuth ? filled(m_webServerPassword) : QString();
    if (field == u"visuale") return m_enableVisuale ? filled(m_visuale) : QString();
    return {};
}

QStringList ConfigFormScreenState::failingFields() const {
    // Nothing is marked before the first try at saving. saveConfiguration() therefore has to set
    // m_attempted before it asks for this list, or an incomplete form would look complete.
    if (!m_attempted) return {};
    static const QStringList fields{QStringLiteral("name"),
                                    QStringLiteral("url"),
                                    QStringLiteral("port"),
                                    QStringLiteral("username"),
                                    QStringLiteral("password"),
                                    QStringLiteral("webServerUsername"),
                                    QStringLiteral("webServerPassword"),
                                    QStringLiteral("visuale")};
    QStringList failing;
    for (const QString &field : fields)
        if (!problemKeyOf(field).isEmpty()) failing.append(field);
    return failing;
}

// The texts are translated at each call and not kept, so a change of language needs no more than
// the changed() signal connected in the constructor.
QVariantMap ConfigFormScreenState::fieldProblems() const {
    QVariantMap problems;
    for (const QString &field : failingFields())
        problems.insert(field, m_ctx.services.tr(problemKeyOf(field)));
    return problems;
}

void ConfigFormScreenState::setText(QString &field, const QString &text) {
    // Writing the same text back, as a two-way binding does, must not set off another round of
    // changed().
    if (field == text) return;
    field = text;
    Q_EMIT changed();
}

void ConfigFormScreenState::setName(const QString &text) {
    setText(m_name, text);
}
void ConfigFormScreenState::setUrl(const QString &text) {
    setText(m_url, text);
}
void ConfigFormScreenState::setUsername(const QString &text) {
    setText(m_username, text);
}
void ConfigFormScreenState::setPassword(const QString &text) {
    setText(m_password, text);
}
void ConfigFormScreenState::setWebServerUsername(const QString &text) {
    setText(m_webServerUsername, text);
}
void ConfigFormScreenState::setWebServerPassword(const QString &text) {
    setText(m_webServerPassword, text);
}

// The signal goes out even when the digits stay the same: typing "80a" over "80" leaves m_port at
// "80", and the view has to read it back to drop the letter.
void ConfigFormScreenState::setPort(const QString &text) {
    m_port = digitsOnly(text);
    Q_EMIT changed();
}

void ConfigFormScreenState::setVisuale(const QString &text) {
    m_visuale = digitsOnly(text);
    Q_EMIT changed();
}

// While a save runs the value is kept, but changed() is still emitted so that a switch already
// flipped in the view can return to the stored state.
void ConfigFormScreenState::setSwitch(bool &field, bool on) {
    if (!m_saving) field = on;
    Q_EMIT changed();
}

void ConfigFormScreenState::setUseHttps(bool on) {
    setSwitch(m_useHttps, on);
}
void ConfigFormScreenState::setEnableWebServerAuth(bool on) {
    setSwitch(m_enableWebServerAuth, on);
}
void ConfigFormScreenState::setEnableAlertNotifications(bool on) {
    setSwitch(m_enableAlertNotifications, on);
}
void ConfigFormScreenState::setUseMobileUI(bool on) {
    setSwitch(m_useMobileUI, on);
}
void ConfigFormScreenState::setEnableVisuale(bool on) {
    setSwitch(m_enableVisuale, on);
}

void ConfigFormScreenState::setPasswordHidden(bool hidden) {
    m_passwordHidden = hidden;
    Q_EMIT changed();
}

void ConfigFormScreenState::setWebServerPasswordHidden(bool hidden) {
    m_webServerPasswordHidden = hidden;
    Q_EMIT changed();
}

void ConfigFormScreenState::setSaving(bool saving) {
    if (m_saving == saving) return;
    m_saving = saving;
    Q_EMIT changed();
}

void ConfigFormScreenState::save() {
    // The task is not awaited: a QCoro task starts at once and goes on by itself after the handle
    // is dropped.
    saveConfiguration();
}

void ConfigFormScreenState::back() {
    leave();
}

QCoro::Task<> ConfigFormScreenState::leave() {
    const StillShown self(this);
    if (entries() != m_openedWith) {
        Services &services = m_ctx.services;
        const bool discard = co_await m_ctx.dialogs.confirm(services.tr(QStringLiteral("form_leave_title")),
                                                            services.tr(QStringLiteral("form_leave_message")),
                                                            services.tr(QStringLiteral("form_leave_discard")),
                                                            services.tr(QStringLiteral("form_leave_keep")));
        // A dialog closed without an answer yields false as well, so the entries are kept unless
        // discarding was chosen.
        if (!self || !discard) co_return;
    }
    m_ctx.navigator.pop(this);
}

// For example, a base size of 20 at a width of 250 gives 20 * 0.85 = 17.
double ConfigFormScreenState::adaptiveFontSize(double baseSize, double availableWidth) const {
    return baseSize * adaptiveTextFactor(availableWidth);
}

// The texts are trimmed, passwords included, so surrounding blanks are never stored. The web
// server login goes into the record even while its switch is off.
Configuration ConfigFormScreenState::buildRecord(qint64 port, std::optional<QString> view) const {
    Configuration::Fields fields{.name = m_name.trimmed(),
                                 .url = m_url.trimmed(),
                                 .port = port,
                                 .username = m_username.trimmed(),
                                 .password = m_password.trimmed(),
                                 .useMobileUI = m_useMobileUI,
                                 .enableVisuale = m_enableVisuale,
                                 .visuale = std::move(view),
                                 .useHttps = m_useHttps,
                                 .enableWebServerAuth = m_enableWebServerAuth,
                                 .webServerUsername = m_webServerUsername.trimmed(),
                                 .webServerPassword = m_webServerPassword.trimmed(),
                                 .enableAlertNotifications = m_enableAlertNotifications};
    if (m_edited) {
        // The same system, so the same id. An absent view keeps the record's earlier one, so
        // switching the view off and on again brings it back.
        fields.id = m_edited->id();
        // With a stored view "7" and the switch now off, view arrives as nullopt and "7" is
        // written again, next to enableVisuale = false.
        if (!fields.visuale) fields.visuale = m_edited->visuale();
    }
    return Configuration(std::move(fields));
}

// The keys are taken by value because a coroutine that starts with references could outlive the
// strings behind them.
QCoro::Task<> ConfigFormScreenState::showMessageDialog(QString titleKey, QString messageKey) {
    Services &services = m_ctx.services;
    co_await m_ctx.dialogs.message(services.tr(titleKey), services.tr(messageKey),
                                   services.tr(QStringLiteral("ok")));
}

// Finds out under which certificate rule the unit may be contacted and whether it answers. A step
// without trust means the operator declined or the form is gone, and saveConfiguration() then
// stops without a dialog. A step with trust but not reachable leads to the unreachable dialog.
QCoro::Task<ConfigFormScreenState::CertificateStep>
ConfigFormScreenState::settleCertificate(Configuration record) {
    const StillShown self(this);
    const Durations durations = m_ctx.services.durations();
    // A certificate accepted in an earlier try must not be pinned to this record: that try may
    // have failed a later check, and the address may have been edited since.
    m_certificateToPin.reset();
    if (!record.useHttps()) {
        // No StillShown test is needed after this wait, since only locals are used and the caller
        // tests for itself.
        const bool reachable = co_await isSystemReachable(record, durations);
        co_return CertificateStep{reachable, CertificateTrust{}};
    }

    CertificatePins &pins = m_ctx.services.configurations().certificatePins();
    // An edited system keeps its pin while it stays at the same host and port.
    std::optional<CertificatePin> existing;
    if (m_edited) existing = co_await pins.pinOf(record);
    if (!self) co_return CertificateStep{};
    // With an earlier pin the first contact expects that key; without one it relies on ordinary
    // verification.
    const CertificateTrust known = existing ? CertificateTrust::pinned(existing->certificate.publicKeySha256)
                                            : CertificateTrust::verifiedOnly();
    const ReachOutcome first = co_await reachUnit(record, durations, known);
    if (!self) co_return CertificateStep{};
    const CertificateVerdict verdict = first.certificate.verdict;
    // Only an unknown or changed certificate needs a decision. For other verdicts the first result
    // stands, reachable or not, and m_certificateToPin stays empty, so no new pin is written.
    if (verdict != CertificateVerdict::unknown && verdict != CertificateVerdict::changed)
        co_return CertificateStep{first.reachable, known};

    // Nothing was sent: the operator sees the certificate first.
    const PresentedCertificate presented = first.certificate.presented;
    // A key accepted once in this form is not asked about again, for instance when the next try
    // only corrects a wrong password. A different key brings the question back.
    if (m_confirmedKey != presented.publicKeySha256) {
        Services &services = m_ctx.services;
        // Both values go in through one arg() call, so a "%2" inside the subject stays plain text
        // instead of being replaced.
        const QString text = services.tr(QStringLiteral("certificate_unverified_message"))
                                 .arg(presented.subject, colonHex(presented.fingerprintSha256));
        const bool accepted = co_await m_ctx.dialogs.confirm(
            services.tr(QStringLiteral("certificate_unverified_title")), text,
            services.tr(QStringLiteral("trust_certificate")), services.tr(QStringLiteral("cancel")));
        if (!self || !accepted) co_return CertificateStep{};
        m_confirmedKey = presented.publicKeySha256;
    }
    const CertificateTrust trust = CertificateTrust::pinned(presented.publicKeySha256);
    // The first contact ended at the certificate, so whether the unit answers is known only after
    // a second one that trusts the key just shown.
    const ReachOutcome again = co_await reachUnit(record, durations, trust);
    if (!self) co_return CertificateStep{};
    // Only remembered here. saveConfiguration() writes the pin once all checks have passed, so a
    // refused record leaves none behind.
    m_certificateToPin = presented;
    co_return CertificateStep{again.reachable, trust};
}

QCoro::Task<> ConfigFormScreenState::saveConfiguration() {
    // There is no co_await between this test and setSaving(true), so a second press cannot slip in
    // between and start a parallel save.
    if (m_saving) co_return;
    Q_EMIT focusReleaseRequested();
    if (!m_attempted) {
        m_attempted = true;
        Q_EMIT changed();
    }
    if (!failingFields().isEmpty()) co_return;

    const QString portText = m_port.trimmed(), viewText = m_visuale.trimmed();
    if (!isFilled(m_name) || !isFilled(m_url) || portText.isEmpty() || !isFilled(m_username) ||
        !isFilled(m_password) || (m_enableVisuale && viewText.isEmpty()) ||
        (m_enableWebServerAuth && (!isFilled(m_webServerUsername) || !isFilled(m_webServerPassword))))
        co_return;
    const std::optional<qint64> port = readPort(portText);
    if (!port) co_return;
    const std::optional<QString> view = m_enableVisuale ? normalisedView(viewText) : std::nullopt;
    // The checks and the store work on this copy. Text fields stay editable during a save, and
    // what is typed then does not reach the record being checked.
    const Configuration record = buildRecord(*port, view);
    const bool isNew = !m_edited;
    const Durations durations = m_ctx.services.durations();

    setSaving(true);
    const StillShown self(this);
    // Whatever ends the sequence, a form still shown is ready for another try.
    struct ClearSaving {
        // Refers to self, which is declared earlier and so destroyed later; it is still valid when
        // this destructor runs.
        const StillShown &shown;
        ConfigFormScreenState *form;
        ~ClearSaving() {
            // This runs when the coroutine ends, so switches stay locked while a refusal dialog is
            // still open.
            if (shown) form->setSaving(false);
        }
    } clearSaving{self, this};

    const CertificateStep certificate = co_await settleCertificate(record);
    // Stops without a message: either nobody is left to read it, or the operator has just declined
    // the certificate.
    if (!self || !certificate.trust) co_return;
    const CertificateTrust trust = *certificate.trust;
    if (!certificate.reachable) {
        const RefusalDialog dialog = unreachableDialog();
        co_await showMessageDialog(dialog.titleKey, dialog.messageKey);
        co_return;
    }

    // The trust settled above is handed to both service checks, so they connect under the rule the
    // operator accepted and not under a default one.
    const NbrValidationResult status = co_await validateNbrWebService(record, durations, trust);
    if (!self) co_return;
    if (const auto dialog = refusalDialog(status)) {
        co_await showMessageDialog(dialog->titleKey, dialog->messageKey);
        co_return;
    }

    // The alert service is asked only when the record uses it; a unit without it can be saved with
    // notifications off.
    if (record.enableAlertNotifications()) {
        const GetAlertValidationResult alerts = co_await validateGetAlertWebService(record, durations, trust);
        if (!self) co_return;
        if (const auto dialog = refusalDialog(alerts)) {
            co_await showMessageDialog(dialog->titleKey, dialog->messageKey);
            co_return;
        }
    }

    // Capture what is needed before the history goes: replacing it ends this screen.
    ScreenFactory &screens = m_ctx.screens;
    ConfigurationProvider &store = m_ctx.services.configurations();
    if (isNew)
        store.addConfiguration(record);
    else
        store.updateConfiguration(record);
    // Written on its own, without the screen: the record is saved. A system moved elsewhere
    // leaves the pin of its old place behind.
    const bool moved =
        m_edited && (m_edited->url().trimmed().compare(record.url().trimmed(), Qt::CaseInsensitive) != 0 ||
                     m_edited->port() != record.port());
    // A newly accepted certificate is pinned even for a moved system; forget() serves a move that
    // needed no new pin. A port changed from 443 to 8443 is a move, while "Unit.example" retyped
    // as "unit.example" is not. With neither case, the stored pin is left as it is.
    if (m_certificateToPin)
        store.certificatePins().pin(record, *m_certificateToPin);
    else if (moved)
        store.certificatePins().forget(record.id());
    // This has to come last, because it ends the screen and no member may be used afterwards.
    if (self) screens.replaceAll(QStringLiteral("HomeScreen"));
}

} // namespace nubrela
