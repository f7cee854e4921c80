#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace nubrela {

// The platform's file save and open dialogs. Each completes when the operator closes the dialog:
// with the chosen path, or nullopt when the operator cancelled.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;

    // A save dialog without a type filter, proposing suggestedName.
    virtual QCoro::Task<std::optional<QString>> saveFile(QString suggestedName) = 0;

    // An open dialog with one type filter labelled filterLabel for files ending in "." + extension,
    // in any mix of upper and lower case.
    // An implementation whose dialog cannot apply the filter opens it without one instead: the
    // caller checks the chosen name itself.
    virtual QCoro::Task<std::optional<QString>> openFile(QString filterLabel, QString extension) = 0;
};

} // namespace nubrela
