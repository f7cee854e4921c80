/*
 * A single answer passes from the view to a waiting coroutine: finish() stores the value before it
 * emits finished(), and waitForResult() resumes on that signal or returns at once when the answer
 * is already there.
 */
#include "app/features/dialogs/dialog_request.h"

#include "app/models/signal_wait.h"

#include <QPointer>

namespace nubrela {

DialogRequest::DialogRequest(QString kind, QString title, QString text, QStringList buttons, QVariant payload,
                             QObject *parent)
    : QObject(parent)
    , m_kind(std::move(kind))
    , m_title(std::move(title))
    , m_text(std::move(text))
    , m_buttons(std::move(buttons))
    , m_payload(std::move(payload)) {}

DialogRequest::~DialogRequest() {
    if (!m_finished) {
        m_finished = true;
        Q_EMIT finished();
    }
}

void DialogRequest::finish(const QVariant &result) {
    if (m_finished) return;
    m_finished = true;
    m_result = result;
    Q_EMIT finished();
}

QCoro::Task<QVariant> DialogRequest::waitForResult() {
    QPointer<DialogRequest> self(this);
    if (!m_finished) co_await waitForSignal(this, &DialogRequest::finished);
    // The request may have been destroyed during the wait, and m_result with it.
    if (!self) co_return QVariant();
    co_return QVariant(m_result); // a copy: QCoro moves what co_return names
}

} // namespace nubrela
