/*
 * Keeps one certificate pin per system in memory and in the secure store, and turns it into the
 * trust a connection may use. Look-ups go through entryOf(), which reads the store until a read
 * succeeds and then answers from `m_entries`. pin() and forget() change memory first and the store
 * second, and raise a per-system counter so that a slower read cannot bring back the older state.
 */
#include "app/providers/certificate_pins.h"

#include "app/models/json_text.h"
#include "app/models/log_categories.h"
#include "app/platform/secure_store.h"
#include "app/platform/store_keys.h"

namespace nubrela {

namespace {

// Both parts must match: a pin for "unit.local" and 443 fits " Unit.LOCAL " and 443, but not port
// 8443.
bool samePlace(const CertificatePin &pin, const Configuration &config) {
    return pin.host.compare(config.url().trimmed(), Qt::CaseInsensitive) == 0 && pin.port == config.port();
}

// Accepts exactly 32 bytes written as 64 hex digits, in either case. fromHex() skips characters
// that are not hex digits, so the bytes are turned back and compared: 64 digits with a space among
// them still give 32 bytes, but the texts differ and the value is refused.
std::optional<QByteArray> hexMember(const Json &object, const char *name) {
    const auto found = object.find(name);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    const QByteArray hex = QByteArray::fromStdString(found->get<std::string>());
    const QByteArray bytes = QByteArray::fromHex(hex);
    if (bytes.size() != 32 || bytes.toHex() != hex.toLower()) return std::nullopt;
    return bytes;
}

} // namespace

CertificatePins::CertificatePins(SecureStore &secureStore)
    : m_secureStore(secureStore) {}

QString CertificatePins::encode(const CertificatePin &pin) {
    Json object = Json::object();
    object["host"] = toStdString(pin.host);
    object["port"] = pin.port;
    object["publicKeySha256"] = pin.certificate.publicKeySha256.toHex().toStdString();
    object["certificateSha256"] = pin.certificate.fingerprintSha256.toHex().toStdString();
    object["subject"] = toStdString(pin.certificate.subject);
    return compactJson(object);
}

// The subject is optional and stays empty when absent or not a string; a fault in any other member
// rejects the whole pin.
std::optional<CertificatePin> CertificatePins::decode(const QString &text) {
    const std::optional<Json> object = parseJson(text);
    if (!object || !object->is_object()) return std::nullopt;
    const auto host = object->find("host");
    const auto port = object->find("port");
    const auto subject = object->find("subject");
    const auto key = hexMember(*object, "publicKeySha256");
    const auto fingerprint = hexMember(*object, "certificateSha256");
    if (host == object->end() || !host->is_string() || port == object->end() || !port->is_number_integer() ||
        !key || !fingerprint)
        return std::nullopt;
    CertificatePin pin{toQString(host->get<std::string>()), port->get<qint64>(), {*key, *fingerprint, {}}};
    if (subject != object->end() && subject->is_string())
        pin.certificate.subject = toQString(subject->get<std::string>());
    return pin;
}

// The id is taken by value because the coroutine still needs it after waiting, when the caller's
// string may be gone.
QCoro::Task<CertificatePins::Entry> CertificatePins::entryOf(QString configId) {
    if (const auto known = m_entries.constFind(configId); known != m_entries.constEnd() && known->read)
        co_return *known;
    // An id that was never changed counts as 0. If pin() runs during the read the count becomes 1,
    // and the entry pin() made is returned instead of the stored one.
    const quint64 changesBefore = m_changes.value(configId);
    const SecureReadResult stored = co_await m_secureStore.read(store_keys::certificatePinKey(configId));
    // A pin made or forgotten while the store was read is newer than what the read found.
    if (m_changes.value(configId) != changesBefore) co_return m_entries.value(configId);
    // A failed read is not put into `m_entries`, so the next call tries the store again.
    if (stored.failed()) {
        qCWarning(lcProviders).noquote() << "certificate pin not read:" << stored.error;
        co_return Entry{};
    }
    // A missing entry is remembered as read without a pin, which trustFor() treats differently
    // from a failed read.
    Entry entry{true, std::nullopt};
    if (stored.found()) {
        entry.pin = decode(stored.text);
        // An entry that cannot be read is not a pin; the next successful probe pins again.
        if (!entry.pin) qCWarning(lcProviders) << "stored certificate pin unreadable; trusting on next use";
    }
    m_entries.insert(configId, entry);
    co_return entry;
}

std::optional<CertificatePin> CertificatePins::pinAt(const Entry &entry, const Configuration &config) {
    if (!entry.pin || !samePlace(*entry.pin, config)) return std::nullopt;
    return entry.pin;
}

QCoro::Task<std::optional<CertificatePin>> CertificatePins::pinOf(Configuration config) {
    const Entry entry = co_await entryOf(config.id());
    co_return pinAt(entry, config);
}

QCoro::Task<CertificateTrust> CertificatePins::trustFor(Configuration config) {
    const Entry entry = co_await entryOf(config.id());
    if (!entry.read) co_return CertificateTrust::verifiedOnly();
    if (const auto pin = pinAt(entry, config))
        co_return CertificateTrust::pinned(pin->certificate.publicKeySha256);
    // The entry was read but holds no pin for this host and port, so first use applies.
    co_return CertificateTrust{};
}

// Stricter than trustFor(): a system known to have no matching pin also gets verification only,
// not first use.
CertificateTrust CertificatePins::knownTrustFor(const Configuration &config) const {
    const auto known = m_entries.constFind(config.id());
    if (known == m_entries.constEnd() || !known->read) return CertificateTrust::verifiedOnly();
    if (const auto pin = pinAt(*known, config))
        return CertificateTrust::pinned(pin->certificate.publicKeySha256);
    return CertificateTrust::verifiedOnly();
}

// Counter and memory are updated before the wait, so look-ups during the write already see the new
// pin. The result tells only whether the store took it; the entry in memory stays either way.
QCoro::Task<bool> CertificatePins::pin(Configuration config, PresentedCertificate certificate) {
    const QString id = config.id();
    const CertificatePin pin{config.url().trimmed(), config.port(), std::move(certificate)};
    changed(id);
    m_entries.insert(id, Entry{true, pin});
    const SecureStoreResult written =
        co_await m_secureStore.write(store_keys::certificatePinKey(id), encode(pin));
    if (!written) qCWarning(lcProviders).noquote() << "certificate pin not stored:" << written.error;
    co_return bool(written);
}

// An empty entry is kept rather than erased, so a look-up during the removal does not read the old
// pin from the store.
QCoro::Task<bool> CertificatePins::forget(QString configId) {
    changed(configId);
    m_entries.insert(configId, Entry{true, std::nullopt});
    const SecureStoreResult removed = co_await m_secureStore.remove(store_keys::certificatePinKey(configId));
    if (!removed) qCWarning(lcProviders).noquote() << "certificate pin not removed:" << removed.error;
    co_return bool(removed);
}

} // namespace nubrela
