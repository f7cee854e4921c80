#pragma once

#include "app/platform/file_dialogs.h"

#include <QList>
#include <QStringList>

namespace nubrela {

// File dialogs for tests: answer at once with the path set beforehand (nullopt: the operator
// cancels) and record what they were asked.
class FakeFileDialogs final : public FileDialogs {
public:
    QCoro::Task<std::optional<QString>> saveFile(FileDialogRequest request) override;
    QCoro::Task<std::optional<QString>> openFile(FileDialogRequest request) override;

    std::optional<QString> savePath;
    std::optional<QString> openPath;

    QStringList saveRequests;          // suggested names
    QStringList openRequests;          // "label|extension"
    QList<FileDialogRequest> requests; // every request in full, saves and opens
};

} // namespace nubrela
