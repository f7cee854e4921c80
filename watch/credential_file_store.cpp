/*
 * Keeps secrets as string members of one JSON object in a file. Every read and change loads that
 * file afresh, so nothing is cached between calls, and the tasks do their file work without
 * suspending. Writing and removing share one path that loads, edits and replaces the whole file,
 * and a failed load ends it before anything is written. Credentials handed over by systemd are
 * read separately, from a folder named in the environment.
 */
#include "watch/credential_file_store.h"
#include "app/models/json_text.h"
#include "app/models/strict_utf8.h"
#include "app/platform/owner_only.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace nubrela {
namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The entries count only when ok is true; otherwise error says why.
struct Loaded {
    bool ok = false;
    Json entries = Json::object();
    QString error;
};

Loaded load(const QString &path) {
    QFile file(path);
    // A missing file is an empty store, so that the first write can create it.
    if (!file.exists()) return {true, Json::object(), {}};
    if (!file.open(QIODevice::ReadOnly))
        return {false, {}, QStringLiteral("the credential file cannot be read")};
    const std::optional<QString> text = decodeStrictUtf8(file.readAll());
    // Bytes that are not valid UTF-8 and text that does not parse both end as nullopt, and so
    // share one error. A valid array is refused too, since entries are looked up by name.
    const std::optional<Json> json = text ? parseJson(*text, JsonLimits::received()) : std::nullopt;
    if (!json || !json->is_object()) return {false, {}, QStringLiteral("the credential file is damaged")};
    return {true, *json, {}};
}

} // namespace

CredentialFileStore::CredentialFileStore(QString path)
    : m_path(std::move(path)) {}

QCoro::Task<SecureReadResult> CredentialFileStore::read(QString key) {
    const Loaded loaded = load(m_path);
    if (!loaded.ok) co_return SecureReadResult::failure(loaded.error);
    const auto found = loaded.entries.find(key.toStdString());
    // An entry that is not a string reads as nothing stored, not as an error.
    if (found == loaded.entries.end() || !found->is_string()) co_return SecureReadResult::nothingStored();
    co_return SecureReadResult::foundText(toQString(found->get<std::string>()));
}

QCoro::Task<SecureStoreResult> CredentialFileStore::write(QString key, QString text) {
    co_return change(key, text);
}

QCoro::Task<SecureStoreResult> CredentialFileStore::remove(QString key) {
    co_return change(key, std::nullopt);
}

// No text means remove. Removing a key that is not there still rewrites the file and succeeds.
SecureStoreResult CredentialFileStore::change(const QString &key, const std::optional<QString> &text) {
    Loaded loaded = load(m_path);
    if (!loaded.ok) return SecureStoreResult::failure(loaded.error);
    if (text)
        loaded.entries[key.toStdString()] = text->toStdString();
    else
        loaded.entries.erase(key.toStdString());

    const QString folder = QFileInfo(m_path).absolutePath();
    if (!owner_only::makeFolder(folder))
        return SecureStoreResult::failure(QStringLiteral("the credential folder cannot be made private"));
    QSaveFile file(m_path);
    // Permissions are narrowed on the temporary file before any secret is written to it.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(kOwnerOnly))
        return SecureStoreResult::failure(QStringLiteral("the credential file cannot be written"));
    const QByteArray bytes = compactJsonUtf8(loaded.entries);
    // Without a commit, QSaveFile discards its temporary file and the old one stays in place.
    if (file.write(bytes) != bytes.size() || !file.commit())
        return SecureStoreResult::failure(QStringLiteral("the credential file cannot be written"));
    return SecureStoreResult::success();
}

std::optional<QString> systemdCredential(const QString &name) {
    const QString folder = qEnvironmentVariable("CREDENTIALS_DIRECTORY");
    // An empty folder would make the name relative to the working directory.
    if (folder.isEmpty()) return std::nullopt;
    QFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return decodeStrictUtf8(file.readAll());
}

} // namespace nubrela
