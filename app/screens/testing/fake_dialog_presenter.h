#pragma once

#include "app/screens/dialog_presenter.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace nubrela::testing {

// Records every dialog and answers at once with the values a test sets; a test that needs a
// dialog to stay open sets `holdOpen` and completes it later with release().
class FakeDialogPresenter final : public DialogPresenter {
public:
    struct Shown {
        QString kind{}; // "message", "confirm", "alerts", "info", "pick", "setPin"
        QString title{};
        QString text{};
        QStringList buttons{};
        AlertsDialogContent alerts{};
        InfoDialogContent info{};
        QList<PickOption> options{};
    };

    QCoro::Task<> message(QString title, QString text, QString okText) override;
    QCoro::Task<bool> confirm(QString title, QString text, QString confirmText, QString cancelText) override;
    QCoro::Task<> alerts(AlertsDialogContent content) override;
    QCoro::Task<> info(InfoDialogContent content) override;
    QCoro::Task<std::optional<QString>> pick(QString title, QList<PickOption> options,
                                             QString cancelText) override;
    QCoro::Task<std::optional<QString>> setPin(QString title, QString saveText, QString cancelText) override;
    void notice(QString text, std::chrono::milliseconds duration) override;

    // Answers for the next dialogs of each kind.
    bool confirmAnswer = false;
    // Taken one by one for the next confirms before confirmAnswer is used.
    QList<bool> confirmAnswers;
    std::optional<QString> pickAnswer;
    std::optional<QString> setPinAnswer;
    // While set, dialogs stay open until release() is called.
    bool holdOpen = false;
    void release();

    const QList<Shown> &shown() const { return m_shown; }
    QStringList shownKinds() const;
    const QStringList &notices() const { return m_notices; }
    int openDialogs() const { return m_open; }

private:
    QCoro::Task<> waitWhileHeld();

    QList<Shown> m_shown;
    QStringList m_notices{};
    int m_open = 0;
    int m_releases = 0;
};

} // namespace nubrela::testing
