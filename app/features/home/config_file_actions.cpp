#include "app/features/home/config_file_actions.h"

#include "app/features/home/file_problems.h"
#include "app/models/json_text.h"
#include "app/models/log_categories.h"
#include "app/models/strict_utf8.h"
#include "app/platform/file_dialogs.h"
#include "app/providers/configuration_provider.h"

#include <QFile>
#include <QSaveFile>

#include <variant>

namespace nubrela {

namespace {

// Writes the whole file or nothing; on failure, why.
std::optional<FileFailure> writeWholeFile(const QString &path, const QByteArray &content) {
    QSaveFile file(path);
    const auto problem = [&file, &path] {
        return FileFailure{writeProblem(path, file.error()), file.errorString()};
    };
    if (!file.open(QIODevice::WriteOnly)) return problem();
    // The file holds the units' passwords.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) return problem();
    if (file.write(content) != content.size() || !file.commit()) return problem();
    return std::nullopt;
}

// The file's bytes, or why they cannot be read.
std::variant<QByteArray, FileFailure> readConfigFile(const QString &path) {
    QFile file(path);
    const auto problem = [&file, &path] {
        return FileFailure{readProblem(path, file.error()), file.errorString()};
    };
    if (!file.open(QIODevice::ReadOnly)) return problem();
    // A file larger than its JSON may be is not read into memory at all.
    const QByteArray bytes = file.read(JsonLimits::received().maxBytes + 1);
    if (file.error() != QFileDevice::NoError) return problem();
    if (bytes.size() > JsonLimits::received().maxBytes) return FileFailure{FileProblem::tooLarge, {}};
    return bytes;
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

QString ConfigFileActions::failureText(const QString &failedKey, const FileFailure &failure) const {
    const QString key = fileProblemKey(failure.problem);
    // No words of ours for it: the system's own, which name the error at least.
    const QString reason = key.isEmpty() ? failure.systemText : translated(key);
    return reason.isEmpty() ? translated(failedKey) : translated(failedKey) + QStringLiteral(": ") + reason;
}

FileDialogRequest ConfigFileActions::dialogRequest(const QString &titleKey, const QString &acceptKey) const {
    return FileDialogRequest{
        .title = translated(titleKey),
        .acceptLabel = translated(acceptKey),
        .kind = FileKind{.label = translated(QStringLiteral("config_file_kind")),
                         .extension = QStringLiteral("nbr")},
        .suggestedName = QString::fromLatin1(suggestedFileName),
    };
}

QCoro::Task<> ConfigFileActions::exportConfig() {
    QPointer self = this;
    if (!m_provider) co_return;
    const QByteArray content = compactJsonUtf8(configurationsToJson(m_provider->configurations()));

    const FileDialogRequest request = dialogRequest(QStringLiteral("export_config"), QStringLiteral("save"));
    const std::optional<QString> path = co_await m_dialogs.saveFile(request);
    if (!self || !path) co_return;

    if (const std::optional<FileFailure> failure = writeWholeFile(*path, content)) {
        qCWarning(lcScreens) << "export to" << *path << "failed:" << failure->systemText;
        notice(failureText(QStringLiteral("export_failed"), *failure));
        co_return;
    }
    qCInfo(lcScreens) << "export written to" << *path;
    notice(translated(QStringLiteral("export_success")) + QLatin1Char(' ') + *path);
}

QCoro::Task<> ConfigFileActions::importConfig() {
    QPointer self = this;
    const FileDialogRequest request = dialogRequest(QStringLiteral("import_config"), QStringLiteral("open"));
    const std::optional<QString> path = co_await m_dialogs.openFile(request);
    if (!self || !path || !m_provider) co_return;

    const std::variant<QByteArray, FileFailure> read = readConfigFile(*path);
    if (const FileFailure *failure = std::get_if<FileFailure>(&read)) {
        qCWarning(lcScreens) << "import of" << *path << "refused:" << fileProblemKey(failure->problem)
                             << failure->systemText;
        notice(failureText(QStringLiteral("import_not_possible"), *failure));
        co_return;
    }
    const std::optional<QString> fileText = decodeStrictUtf8(std::get<QByteArray>(read));
    if (fileText && !hasExtensionOf(*path, request.kind)) {
        notice(QString::fromUtf8(invalidFileText));
        co_return;
    }
    std::optional<ConfigurationList> records = fileText ? recordsOfFile(*fileText) : std::nullopt;
    if (!records) {
        qCWarning(lcScreens) << "import of" << *path << "refused: not a list of system records";
        notice(translated(QStringLiteral("import_failed")));
        co_return;
    }

    // From here on nothing can fail: the file replaces the whole list. The alert data of the
    // systems leaving goes first, so no unread list or seen set outlives its system; those that
    // stay keep theirs, or a second import of the same file would notify every alert again. The
    // list is replaced even if the screen closes meanwhile, since the operator has chosen the file.
    const QPointer<ConfigurationProvider> provider = m_provider;
    const QStringList leaving = provider->idsLeavingFor(*records);
    const auto clearStoredAlertData = m_hooks.clearStoredAlertData;
    if (clearStoredAlertData)
        for (const QString &id : leaving) co_await clearStoredAlertData(id);
    if (!provider) co_return;
    provider->replaceConfigurations(*records);
    if (!self) co_return;
    if (m_hooks.forgetMonitorStateOf) m_hooks.forgetMonitorStateOf(leaving);
    qCInfo(lcScreens) << "import of" << *path << "replaced the list with" << records->size() << "systems";
    notice(translated(QStringLiteral("import_success")));
}

} // namespace nubrela
