#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

namespace nubrela {

// One line of an alert box: a bold label and its value.
struct AlertLine {
    QString label{};
    QString value{};
};
using AlertBox = QList<AlertLine>;

struct AlertsDialogContent {
    QString title{};      // e.g. "Active alerts"
    QString systemName{}; // shown in bold after " - "
    QList<AlertBox> boxes{};
    QString okText{};
};

struct InfoDialogContent {
    QString title{};
    QString versionLine{};
    QString appName{};
    QString appAuthor{};
    QString copyright{};
    QString allRightsReserved{};
    QString website{};
    QString infoMessage{};
    QString okText{};
};

struct PickOption {
    QString id{};
    QString label{};
};

// The dialogs the screens open. Each is modal and can be dismissed by tapping outside it; each
// task completes when the dialog has closed, with its value (a dismissal gives the cancel value).
class DialogPresenter {
public:
    virtual ~DialogPresenter() = default;

    virtual QCoro::Task<> message(QString title, QString text, QString okText) = 0;
    // True only for the confirm button.
    virtual QCoro::Task<bool> confirm(QString title, QString text, QString confirmText,
                                      QString cancelText) = 0;
    virtual QCoro::Task<> alerts(AlertsDialogContent content) = 0;
    virtual QCoro::Task<> info(InfoDialogContent content) = 0;
    // The id of the chosen option, or nullopt when dismissed.
    virtual QCoro::Task<std::optional<QString>> pick(QString title, QList<PickOption> options,
                                                     QString cancelText) = 0;
    // The entered text on save (whatever its length), nullopt on cancel or dismissal.
    virtual QCoro::Task<std::optional<QString>> setPin(QString title, QString saveText,
                                                       QString cancelText) = 0;
    // A short message at the bottom of the screen; not waited for.
    virtual void notice(QString text, std::chrono::milliseconds duration) = 0;
};

} // namespace nubrela
