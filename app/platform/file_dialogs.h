#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace nubrela {

// The kind of file a dialog is about: what its filter calls it and the extension it ends in.
struct FileKind {
    QString label;     // "Configurazioni Nubrela"
    QString extension; // "nbr", without the dot
};

// One dialog's words, all in the operator's language: the window's title, the accept button's
// label ("Salva", "Apri") and, for a save, the name proposed.
struct FileDialogRequest {
    QString title;
    QString acceptLabel;
    FileKind kind;
    QString suggestedName{};
};

// The platform's file save and open dialogs. Each completes when the operator closes the dialog:
// with the chosen local path, or nullopt when the operator cancelled. A save dialog may give a
// path in a folder that does not exist or cannot be written: the caller finds out when writing.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;

    virtual QCoro::Task<std::optional<QString>> saveFile(FileDialogRequest request) = 0;
    // The filter shows files of the request's kind, whatever the case of their extension
    // (CONFIG.NBR too). Where the filter cannot be applied the caller checks the name itself.
    virtual QCoro::Task<std::optional<QString>> openFile(FileDialogRequest request) = 0;
};

// The filter as a person reads it: "Configurazioni Nubrela (*.nbr)".
QString humanNameFilter(const FileKind &kind);
// Whether the path's name ends in the kind's extension, in any mix of cases.
bool hasExtensionOf(const QString &path, const FileKind &kind);
// Where the dialogs open: the documents folder when it exists, else the home folder.
QString fileDialogStartFolder();

} // namespace nubrela
