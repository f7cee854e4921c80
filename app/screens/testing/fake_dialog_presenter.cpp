/*
 * Plays the operator's part in dialog tests. Each dialog method notes what it was asked to show,
 * copies the prepared answer if it has one, and then waits in waitWhileHeld(), which returns at
 * once unless holdOpen is set. Because the answer is copied before the wait, changing it while a
 * dialog is open affects later dialogs only.
 */
#include "app/screens/testing/fake_dialog_presenter.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QTimer>

namespace nubrela::testing {

QCoro::Task<> FakeDialogPresenter::waitWhileHeld() {
    ++m_open;
    // release() only counts up, and a dialog waits for a count other than the one it opened with.
    // Opened at 2, it closes when release() makes it 3; a dialog opened after that starts from 3
    // and needs another release(). Clearing holdOpen ends the wait too.
    const int releasesBefore = m_releases;
    while (holdOpen && m_releases == releasesBefore) {
        // The one-millisecond wait hands control to the event loop; without it this loop would
        // block the test that is to call release().
        QTimer tick;
        tick.start(1);
        co_await tick;
    }
    --m_open;
}

void FakeDialogPresenter::release() {
    ++m_releases;
}

QStringList FakeDialogPresenter::shownKinds() const {
    QStringList kinds;
    for (const Shown &s : m_shown) kinds.append(s.kind);
    return kinds;
}

QCoro::Task<> FakeDialogPresenter::message(QString title, QString text, QString okText) {
    m_shown.append({.kind = QStringLiteral("message"), .title = title, .text = text, .buttons = {okText}});
    co_await waitWhileHeld();
}

QCoro::Task<bool> FakeDialogPresenter::confirm(QString title, QString text, QString confirmText,
                                               QString cancelText) {
    m_shown.append({.kind = QStringLiteral("confirm"),
                    .title = title,
                    .text = text,
                    .buttons = {cancelText, confirmText}});
    // With confirmAnswers {true, false} and confirmAnswer true, the confirms get true, false, then
    // true from there on.
    const bool answer = confirmAnswers.isEmpty() ? confirmAnswer : confirmAnswers.takeFirst();
    co_await waitWhileHeld();
    co_return answer;
}

QCoro::Task<> FakeDialogPresenter::alerts(AlertsDialogContent content) {
    m_shown.append({.kind = QStringLiteral("alerts"),
                    .title = content.title,
                    .buttons = {content.okText},
                    .alerts = content});
    co_await waitWhileHeld();
}

QCoro::Task<> FakeDialogPresenter::info(InfoDialogContent content) {
    m_shown.append({.kind = QStringLiteral("info"),
                    .title = content.title,
                    .buttons = {content.okText},
                    .info = content});
    co_await waitWhileHeld();
}

QCoro::Task<std::optional<QString>> FakeDialogPresenter::pick(QString title, QList<PickOption> options,
                                                              QString cancelText) {
    m_shown.append(
        {.kind = QStringLiteral("pick"), .title = title, .buttons = {cancelText}, .options = options});
    const std::optional<QString> answer = pickAnswer;
    co_await waitWhileHeld();
    co_return answer;
}

QCoro::Task<std::optional<QString>> FakeDialogPresenter::setPin(QString title, QString saveText,
                                                                QString cancelText) {
    m_shown.append({.kind = QStringLiteral("setPin"), .title = title, .buttons = {cancelText, saveText}});
    const std::optional<QString> answer = setPinAnswer;
    co_await waitWhileHeld();
    co_return answer;
}

// Kept apart from the dialogs: no entry in shown(), no wait, and the duration is ignored.
void FakeDialogPresenter::notice(QString text, std::chrono::milliseconds) {
    m_notices.append(text);
}

} // namespace nubrela::testing
