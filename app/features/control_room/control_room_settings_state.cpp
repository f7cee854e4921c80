/*
 * Keeps the control room's settings as the page edits them and writes accepted changes straight to
 * the preferences. The constructor fills the plain settings at once, then load() asks the secure
 * store about the password, and loaded() lets a caller wait for that answer. Setters update the
 * field, signal the change and then write it. A refused value alters nothing but still signals, so
 * that the page reads the kept value again.
 */
#include "app/features/control_room/control_room_settings_state.h"

#include "app/controlroom/broker_addresses.h"
#include "app/controlroom/room_preferences.h"
#include "app/controlroom/room_topics.h"
#include "app/models/signal_wait.h"
#include "app/platform/preferences_store.h"
#include "app/platform/secure_store.h"

#include <QCoro/QCoroSignal>
#include <QPointer>

namespace nubrela {

ControlRoomSettingsState::ControlRoomSettingsState(PreferencesStore &preferences, SecureStore &secureStore,
                                                   QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_secureStore(secureStore) {
    const DeskRoomSettings stored = storedRoomSettings(m_preferences);
    m_enabled = stored.enabled;
    m_host = storedBrokerLines(m_preferences);
    m_port = QString::number(stored.broker.port);
    m_tls = stored.broker.tls;
    m_caFile = stored.broker.caFile;
    m_user = stored.broker.user;
    m_roomName = stored.broker.room;
    m_fallback = stored.fallbackToOwnPolling;
    // Not awaited: the object is usable straight away, while m_passwordStored is settled when the
    // read finishes.
    load();
}

QCoro::Task<> ControlRoomSettingsState::load() {
    QPointer self = this;
    const SecureReadResult password = co_await m_secureStore.read(room_keys::password);
    if (!self) co_return;
    // The password's text is not kept, just whether there is one; an empty stored text counts as
    // none.
    m_passwordStored = password.found() && !password.text.isEmpty();
    m_loaded = true;
    Q_EMIT changed();
}

QCoro::Task<> ControlRoomSettingsState::loaded() {
    QPointer self = this;
    // The setters emit changed() too, so waking up does not prove that loading is over and the
    // flag is tested again. The pointer is tested first, because the object may have gone during
    // the wait.
    while (self && !m_loaded) {
        // A named awaiter: GCC 12 destroys a temporary one twice.
        auto changedOnce = waitForSignal(this, &ControlRoomSettingsState::changed);
        co_await changedOnce;
    }
}

void ControlRoomSettingsState::writeText(QLatin1String key, QString *field, const QString &value) {
    // An unchanged value causes neither a signal nor a write.
    if (*field == value) return;
    *field = value;
    Q_EMIT changed();
    m_preferences.writeText(key, value);
}

void ControlRoomSettingsState::setEnabled(bool on) {
    m_enabled = on;
    Q_EMIT changed();
    m_preferences.writeBool(room_keys::enabled, on);
}

void ControlRoomSettingsState::setHost(const QString &host) {
    QStringList lines;
    // Lines are trimmed and blank ones dropped before the check, and the list is accepted or
    // refused as a whole. The parsed result serves as the check; the cleaned lines are what is
    // stored.
    for (const QString &line : host.split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty()) lines.append(line.trimmed());
    if (!parseBrokerAddresses(lines, 8883)) {
        Q_EMIT changed(); // the field goes back to the stored brokers
        return;
    }
    writeText(room_keys::host, &m_host, lines.join(QLatin1Char('\n')));
}

void ControlRoomSettingsState::setPort(const QString &port) {
    bool ok = false;
    const int value = port.trimmed().toInt(&ok);
    if (!ok || value < 1 || value > 65535) {
        Q_EMIT changed(); // the field goes back to the stored port
        return;
    }
    // The number is written back as text, so " 08883 " is stored as "8883"; "0", "70000" and "abc"
    // have been refused above.
    writeText(room_keys::port, &m_port, QString::number(value));
}

void ControlRoomSettingsState::setTls(bool on) {
    m_tls = on;
    Q_EMIT changed();
    m_preferences.writeBool(room_keys::tls, on);
}

void ControlRoomSettingsState::setCaFile(const QString &path) {
    writeText(room_keys::caFile, &m_caFile, path.trimmed());
}

void ControlRoomSettingsState::setUser(const QString &user) {
    // Kept exactly as typed, spaces included, unlike the file path and the room name.
    writeText(room_keys::user, &m_user, user);
}

void ControlRoomSettingsState::setRoomName(const QString &name) {
    const QString trimmed = name.trimmed();
    // The trimmed name is both what is tested and what is stored, so outer spaces alone do not get
    // a name refused.
    if (!room_topics::isTopicLevel(trimmed)) {
        Q_EMIT changed();
        return;
    }
    writeText(room_keys::room, &m_roomName, trimmed);
}

void ControlRoomSettingsState::setFallback(bool on) {
    m_fallback = on;
    Q_EMIT changed();
    m_preferences.writeBool(room_keys::fallback, on);
}

// An empty password removes the stored entry instead of writing an empty one. The parameter is
// taken by value because it is read again after the wait, when a caller's string might be gone.
QCoro::Task<> ControlRoomSettingsState::storePassword(QString password) {
    QPointer self = this;
    // Named tasks, not a co_await inside a conditional: GCC 12 miscompiles temporaries there.
    SecureStoreResult result;
    if (password.isEmpty()) {
        auto removal = m_secureStore.remove(room_keys::password);
        result = co_await std::move(removal);
    } else {
        auto write = m_secureStore.write(room_keys::password, password);
        result = co_await std::move(write);
    }
    if (!self) co_return;
    // If the store fails, the flag keeps its earlier value, since the stored password is not known
    // to have changed.
    if (result) m_passwordStored = !password.isEmpty();
    Q_EMIT changed();
}

} // namespace nubrela
