#include "app/platform/testing/fake_file_dialogs.h"

namespace nubrela {

QCoro::Task<std::optional<QString>> FakeFileDialogs::saveFile(QString suggestedName) {
    saveRequests.append(suggestedName);
    // A copy: co_return of a member would move the answer out of the fake.
    co_return std::optional<QString>(savePath);
}

QCoro::Task<std::optional<QString>> FakeFileDialogs::openFile(QString filterLabel, QString extension) {
    openRequests.append(filterLabel + QLatin1Char('|') + extension);
    co_return std::optional<QString>(openPath);
}

} // namespace nubrela
