#pragma once

#include "app/platform/file_dialogs.h"

namespace nubrela {

// Qt's own widget file dialog, for desktops without a file chooser portal. It takes typed paths
// (absolute or relative to the folder shown), moves through folders that exist and speaks the
// language of Qt's installed translations; its filter matches extensions in any case.
class WidgetFileDialogs final : public FileDialogs {
public:
    QCoro::Task<std::optional<QString>> saveFile(FileDialogRequest request) override;
    QCoro::Task<std::optional<QString>> openFile(FileDialogRequest request) override;

private:
    static QCoro::Task<std::optional<QString>> run(bool save, FileDialogRequest request);
};

} // namespace nubrela
