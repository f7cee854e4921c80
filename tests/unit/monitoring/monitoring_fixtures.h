/*
 * Helpers the monitoring tests share: short builders for an alert and a configuration, and a
 * preferences store that delays its changes. The slow store forwards to a fake one, so a read
 * gives what the fake holds at that moment, and a change reaches the fake only after its pause.
 */
#pragma once

#include "app/models/configuration.h"
#include "app/models/json_text.h"
#include "app/platform/preferences_store.h"
#include "app/platform/testing/fake_preferences_store.h"

#include <QCoro/QCoroTimer>

namespace nubrela::testing {

inline AlertObject alert(const char *json) {
    // The parse result is dereferenced unchecked, so pass only text that parses.
    return *parseJson(QByteArray(json));
}

inline Configuration config(const QString &id, const QString &name, bool alertsOn = true) {
    Configuration::Fields fields;
    fields.id = id;
    fields.name = name;
    fields.url = QStringLiteral("127.0.0.1");
    fields.port = 1;
    fields.username = QStringLiteral("admin");
    fields.password = QStringLiteral("admin");
    fields.enableAlertNotifications = alertsOn;
    return Configuration(fields);
}

// A preferences store whose writes and removals take a while, as a real one may: long enough for
// two read-change-write sequences on the same key to overlap unless something keeps them apart.
class SlowWritePreferences final : public PreferencesStore {
public:
    explicit SlowWritePreferences(FakePreferencesStore &inner)
        : m_inner(inner) {}

    std::optional<bool> readBool(const QString &key) const override { return m_inner.readBool(key); }
    std::optional<QString> readText(const QString &key) const override { return m_inner.readText(key); }
    QCoro::Task<bool> writeBool(QString key, bool value) override {
        // The arguments are taken by value, so the coroutine keeps its own copies across the
        // pause; references could dangle by the time it goes on.
        co_await QCoro::sleepFor(std::chrono::milliseconds(10));
        co_return co_await m_inner.writeBool(key, value);
    }
    QCoro::Task<bool> writeText(QString key, QString value) override {
        co_await QCoro::sleepFor(std::chrono::milliseconds(10));
        co_return co_await m_inner.writeText(key, value);
    }
    QCoro::Task<bool> remove(QString key) override {
        co_await QCoro::sleepFor(std::chrono::milliseconds(10));
        co_return co_await m_inner.remove(key);
    }

private:
    // Held by reference: the fake must outlive this store and its pausing changes.
    FakePreferencesStore &m_inner;
};

} // namespace nubrela::testing
