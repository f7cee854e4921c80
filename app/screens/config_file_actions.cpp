#include "app/screens/config_file_actions.h"

#include "app/models/json_text.h"
#include "app/models/log_categories.h"
#include "app/models/strict_utf8.h"
#include "app/platform/file_dialogs.h"
#include "app/providers/configuration_provider.h"

#include <QFile>
#include <QSaveFile>

namespace nubrela {

namespace {

bool writeWholeFile(const QString &path, const QByteArray &content) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // The file holds the units' passwords.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) return false;
    if (file.write(content) != content.size()) return false;
    return file.commit();
}

std::optional<QString> readUtf8File(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // A file larger than its JSON may be is not read into memory at all.
    const QByteArray bytes = file.read(JsonLimits::received().maxBytes + 1);
    if (bytes.size() > JsonLimits::received().maxBytes) return std::nullopt;
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return decodeStrictUtf8(bytes);
}

// The file's records in file order; nullopt when the text is not JSON or any element is not a
// record. A single object stands for a list of one.
std::optional<ConfigurationList> recordsOfFile(const QString &text) {
    const std::optional<Json> json = parseJson(text, JsonLimits::received());
    if (!json) return std::nullopt;
    const Json elements = json->is_array() ? *json : Json::array({*json});
    ConfigurationList records;
    records.reserve(qsizetype(elements.size()));
    for (const Json &element : elements) {
        if (!element.is_object()) return std::nullopt;
        std::optional<Configuration> record = Configuration::fromJson(element);
        if (!record) return std::nullopt;
        records.append(std::move(*record));
    }
    return records;
}

} // namespace

ConfigFileActions::ConfigFileActions(ConfigurationProvider &provider, FileDialogs &dialogs,
                                     ConfigFileHooks hooks, QObject *parent)
    : QObject(parent)
    , m_provider(&provider)
    , m_dialogs(dialogs)
    , m_hooks(std::move(hooks)) {}

QString ConfigFileActions::translated(const QString &key) const {
    return m_hooks.translate ? m_hooks.translate(key) : key;
}

void ConfigFileActions::notice(const QString &message) const {
    if (m_hooks.showNotice) m_hooks.showNotice(message);
}

QCoro::Task<> ConfigFileActions::exportConfig() {
    QPointer self = this;
    if (!m_provider) co_return;
    const QByteArray content = compactJsonUtf8(configurationsToJson(m_provider->configurations()));

    const std::optional<QString> path = co_await m_dialogs.saveFile(QString::fromLatin1(suggestedFileName));
    if (!self || !path) co_return;

    if (writeWholeFile(*path, content)) {
        qCInfo(lcScreens) << "export written to" << *path;
        notice(translated(QStringLiteral("export_success")) + QLatin1Char(' ') + *path);
    } else {
        qCWarning(lcScreens) << "export to" << *path << "failed";
        notice(translated(QStringLiteral("export_failed")));
    }
}

QCoro::Task<> ConfigFileActions::importConfig() {
    QPointer self = this;
    const std::optional<QString> path =
        co_await m_dialogs.openFile(QStringLiteral("NBR"), QStringLiteral("nbr"));
    if (!self || !path || !m_provider) co_return;

    const std::optional<QString> fileText = readUtf8File(*path);
    if (!fileText) {
        qCWarning(lcScreens) << "import of" << *path << "refused: unreadable or not UTF-8 text";
        notice(translated(QStringLiteral("import_failed")));
        co_return;
    }
    if (!path->toLower().endsWith(QLatin1String(".nbr"))) {
        notice(QString::fromUtf8(invalidFileText));
        co_return;
    }
    std::optional<ConfigurationList> records = recordsOfFile(*fileText);
    if (!records) {
        qCWarning(lcScreens) << "import of" << *path << "refused: not a list of system records";
        notice(translated(QStringLiteral("import_failed")));
        co_return;
    }

    // From here on nothing can fail: the file replaces the whole list. The old systems' alert
    // data goes first, so no unread list or seen set outlives its system; the list is replaced
    // even if the screen closes meanwhile, since the operator has chosen the file.
    const QPointer<ConfigurationProvider> provider = m_provider;
    const ConfigurationList previous = provider->configurations();
    const auto clearStoredAlertData = m_hooks.clearStoredAlertData;
    if (clearStoredAlertData)
        for (const Configuration &configuration : previous) co_await clearStoredAlertData(configuration.id());
    if (!provider) co_return;
    for (const Configuration &configuration : previous) provider->removeConfiguration(configuration.id());
    for (Configuration &record : *records) provider->addConfiguration(std::move(record));
    if (!self) co_return;
    if (m_hooks.clearMonitorState) m_hooks.clearMonitorState();
    qCInfo(lcScreens) << "import of" << *path << "replaced the list with" << records->size() << "systems";
    notice(translated(QStringLiteral("import_success")));
}

} // namespace nubrela
