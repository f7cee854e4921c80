#include "app/platform/testing/fake_file_dialogs.h"

namespace nubrela {

QCoro::Task<std::optional<QString>> FakeFileDialogs::saveFile(QString suggestedName) {
    saveRequests.append(suggestedName);
    co_return savePath;
}

QCoro::Task<std::optional<QString>> FakeFileDialogs::openFile(QString filterLabel, QString extension) {
    openRequests.append(filterLabel + QLatin1Char('|') + extension);
    co_return openPath;
}

} // namespace nubrela
