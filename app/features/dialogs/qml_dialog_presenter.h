#pragma once

#include "app/features/dialogs/dialog_request.h"
#include "app/screens/dialog_presenter.h"

#include <QObject>
#include <QQmlEngine>

namespace nubrela {

// The dialogs and notices of the main window (its file dialogs are the desktop's own): each request goes to
// Main.qml as a DialogRequest, and its task completes when the view finishes it.
class QmlDialogPresenter : public QObject, public DialogPresenter {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application root")
public:
    explicit QmlDialogPresenter(QObject *parent = nullptr);

    QCoro::Task<> message(QString title, QString text, QString okText) override;
    QCoro::Task<bool> confirm(QString title, QString text, QString confirmText, QString cancelText) override;
    QCoro::Task<> alerts(AlertsDialogContent content) override;
    QCoro::Task<> info(InfoDialogContent content) override;
    QCoro::Task<std::optional<QString>> pick(QString title, QList<PickOption> options,
                                             QString cancelText) override;
    QCoro::Task<std::optional<QString>> setPin(QString title, QString saveText, QString cancelText) override;
    void notice(QString text, std::chrono::milliseconds duration) override;

Q_SIGNALS:
    void dialogRequested(nubrela::DialogRequest *request);
    void noticeRequested(const QString &text, int durationMs);

private:
    QCoro::Task<QVariant> run(QString kind, QString title, QString text, QStringList buttons,
                              QVariant payload = {});
};

} // namespace nubrela
