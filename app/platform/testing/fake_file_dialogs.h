#pragma once

#include "app/platform/file_dialogs.h"

#include <QStringList>

namespace nubrela {

// File dialogs for tests: answer at once with the path set beforehand (nullopt: the operator
// cancels) and record what they were asked.
class FakeFileDialogs final : public FileDialogs {
public:
    QCoro::Task<std::optional<QString>> saveFile(QString suggestedName) override;
    QCoro::Task<std::optional<QString>> openFile(QString filterLabel, QString extension) override;

    std::optional<QString> savePath;
    std::optional<QString> openPath;

    QStringList saveRequests; // suggested names
    QStringList openRequests; // "label|extension"
};

} // namespace nubrela
