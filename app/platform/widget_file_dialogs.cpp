#include "app/platform/widget_file_dialogs.h"

#include "app/models/signal_wait.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

namespace nubrela {

namespace {

// The window the dialog belongs to, so the desktop keeps it above that window.
QWindow *windowInFront() {
    if (QWindow *focused = QGuiApplication::focusWindow()) return focused;
    for (QWindow *window : QGuiApplication::topLevelWindows())
        if (window->isVisible()) return window;
    return nullptr;
}

} // namespace

QCoro::Task<std::optional<QString>> WidgetFileDialogs::saveFile(FileDialogRequest request) {
    return run(true, std::move(request));
}

QCoro::Task<std::optional<QString>> WidgetFileDialogs::openFile(FileDialogRequest request) {
    return run(false, std::move(request));
}

QCoro::Task<std::optional<QString>> WidgetFileDialogs::run(bool save, FileDialogRequest request) {
    QPointer dialog =
        new QFileDialog(nullptr, request.title, fileDialogStartFolder(), humanNameFilter(request.kind));
    dialog->setObjectName(save ? QStringLiteral("saveFileDialog") : QStringLiteral("openFileDialog"));
    // The desktop's own dialog is the portal's; a platform theme's would bypass it.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!request.acceptLabel.isEmpty()) dialog->setLabelText(QFileDialog::Accept, request.acceptLabel);
    if (save) {
        dialog->setDefaultSuffix(request.kind.extension);
        dialog->selectFile(request.suggestedName);
    }
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->winId();
    if (QWindow *owner = windowInFront(); owner && dialog->windowHandle())
        dialog->windowHandle()->setTransientParent(owner);
    dialog->open();

    // GCC 12 and coroutines: the awaiter is a named value, not a temporary in the co_await.
    auto finished = waitForSignal(dialog.data(), &QDialog::finished);
    const std::optional<int> result = co_await finished;
    if (!dialog || !result) co_return std::nullopt;
    const QStringList chosen = dialog->selectedFiles();
    dialog->deleteLater();
    if (*result != QDialog::Accepted || chosen.isEmpty() || chosen.first().isEmpty()) co_return std::nullopt;
    co_return chosen.first();
}

} // namespace nubrela
