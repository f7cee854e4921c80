#pragma once

#include "app/features/home/file_problems.h"
#include "app/platform/file_dialogs.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace nubrela {

class ConfigurationProvider;

// What the export and import need from the screen that runs them.
struct ConfigFileHooks {
    std::function<QString(const QString &key)> translate{}; // the current translations
    std::function<void(const QString &text)> showNotice{};  // a short message at the bottom of the screen
    // Unread list and seen signatures; awaited for every system the import removes, before any is.
    std::function<QCoro::Task<>(QString configId)> clearStoredAlertData{};
    // The screen's status and unread list of each system the import removed, and the badge to
    // what stays.
    std::function<void(const QStringList &removedIds)> forgetMonitorStateOf{};
};

// The home screen's "export" and "import" buttons: the whole configuration list to and from a
// config.nbr file. Each reports its outcome through the notice hook; neither throws. If this
// object is destroyed while a dialog is open, the action stops when the dialog closes.
class ConfigFileActions : public QObject {
    Q_OBJECT
public:
    static constexpr const char *suggestedFileName = "config.nbr";
    static constexpr const char *invalidFileText = "File non valido. Seleziona un file config.nbr";

    ConfigFileActions(ConfigurationProvider &provider, FileDialogs &dialogs, ConfigFileHooks hooks,
                      QObject *parent = nullptr);

    // Writes the list, through a temporary file replaced at the end, readable by its owner only:
    // the file holds the passwords. A failure says why (no such folder, no permission, disk full).
    QCoro::Task<> exportConfig();
    // Replaces the whole list by the file's records; on a file that cannot be read as records
    // nothing at all changes, and the notice says why. A system of the file already listed (by
    // id) is the same system: its unread list, the alerts already seen and its mute stay.
    QCoro::Task<> importConfig();

private:
    QString translated(const QString &key) const;
    QString failureText(const QString &failedKey, const FileFailure &failure) const;
    FileDialogRequest dialogRequest(const QString &titleKey, const QString &acceptKey) const;
    void notice(const QString &message) const;

    QPointer<ConfigurationProvider> m_provider;
    FileDialogs &m_dialogs;
    ConfigFileHooks m_hooks;
};

} // namespace nubrela
