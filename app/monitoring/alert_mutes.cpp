/*
 * Keeps each system's mute as one text preference: a fixed word for an open-ended mute, otherwise
 * the end time in ISO form. Reading judges that text against the clock on every call, so an ended
 * mute stops counting without being removed. Both ways of muting write through store(), which
 * signals once the write has finished.
 */
#include "app/monitoring/alert_mutes.h"

#include "app/platform/preferences_store.h"
#include "app/platform/store_keys.h"

#include <QPointer>

namespace nubrela {

namespace {

constexpr QLatin1String kUntilUnmuted{"until_unmuted"};

} // namespace

AlertMutes::AlertMutes(PreferencesStore &preferences, Clock clock, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_clock(std::move(clock)) {}

std::optional<AlertMutes::Mute> AlertMutes::muteOf(const QString &configId) const {
    const std::optional<QString> text = m_preferences.readText(store_keys::alertMuteKey(configId));
    if (!text) return std::nullopt;
    if (*text == kUntilUnmuted) return Mute{};
    const QDateTime until = QDateTime::fromString(*text, Qt::ISODate);
    if (!until.isValid() || until <= m_clock()) return std::nullopt;
    return Mute{until.toLocalTime()};
}

QCoro::Task<bool> AlertMutes::muteFor(QString configId, std::chrono::minutes duration) {
    // Stored in UTC, the end stays the same moment if the time zone changes; muteOf turns it back
    // to local time.
    const QDateTime until = m_clock().toUTC().addSecs(std::chrono::seconds(duration).count());
    co_return co_await store(std::move(configId), until.toString(Qt::ISODate));
}

QCoro::Task<bool> AlertMutes::muteUntilUnmuted(QString configId) {
    co_return co_await store(std::move(configId), kUntilUnmuted);
}

QCoro::Task<bool> AlertMutes::unmute(QString configId) {
    QPointer self = this;
    const bool removed = co_await m_preferences.remove(store_keys::alertMuteKey(configId));
    if (self) Q_EMIT self->changed();
    co_return removed;
}

QCoro::Task<bool> AlertMutes::store(QString configId, QString value) {
    QPointer self = this;
    const bool written = co_await m_preferences.writeText(store_keys::alertMuteKey(configId), value);
    // Emitted whether or not the write succeeded, provided this object outlived it.
    if (self) Q_EMIT self->changed();
    co_return written;
}

} // namespace nubrela
