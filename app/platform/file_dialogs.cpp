#include "app/platform/file_dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace nubrela {

QString humanNameFilter(const FileKind &kind) {
    return kind.label + QStringLiteral(" (*.") + kind.extension + QLatin1Char(')');
}

bool hasExtensionOf(const QString &path, const FileKind &kind) {
    return QFileInfo(path).fileName().endsWith(QLatin1Char('.') + kind.extension, Qt::CaseInsensitive);
}

QString fileDialogStartFolder() {
    // The documents folder is named by the desktop's user folders and may never have been made.
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
    return QDir::homePath();
}

} // namespace nubrela
