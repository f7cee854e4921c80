#include "app/platform/testing/fake_file_dialogs.h"

namespace nubrela {

QCoro::Task<std::optional<QString>> FakeFileDialogs::saveFile(FileDialogRequest request) {
    saveRequests.append(request.suggestedName);
    requests.append(request);
    // A copy: co_return of a member would move the answer out of the fake.
    co_return std::optional<QString>(savePath);
}

QCoro::Task<std::optional<QString>> FakeFileDialogs::openFile(FileDialogRequest request) {
    openRequests.append(request.kind.label + QLatin1Char('|') + request.kind.extension);
    requests.append(request);
    co_return std::optional<QString>(openPath);
}

} // namespace nubrela
