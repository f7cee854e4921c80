#pragma once

#include <QCoro/QCoroSignal>
#include <QObject>
#include <QQmlEngine>
#include <QStringList>
#include <QVariant>

namespace nubrela {

// One open dialog as the view sees it: what to show, and finish() with the dialog's value when it
// closes in any way. The C++ side waits for finished().
class DialogRequest : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dialog presenter")
    Q_PROPERTY(QString kind READ kind CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString text READ text CONSTANT)
    Q_PROPERTY(QStringList buttons READ buttons CONSTANT)
    Q_PROPERTY(QVariant payload READ payload CONSTANT)
public:
    DialogRequest(QString kind, QString title, QString text, QStringList buttons, QVariant payload,
                  QObject *parent = nullptr);
    // A dialog torn down with the window still answers its waiter, with no value.
    ~DialogRequest() override;

    const QString &kind() const { return m_kind; }
    const QString &title() const { return m_title; }
    const QString &text() const { return m_text; }
    const QStringList &buttons() const { return m_buttons; }
    const QVariant &payload() const { return m_payload; }

    // The first call counts; a dialog closed twice (button, then the outside tap) finishes once.
    Q_INVOKABLE void finish(const QVariant &result = {});
    bool isFinished() const { return m_finished; }
    const QVariant &result() const { return m_result; }

    // Completes when the view has finished the dialog.
    QCoro::Task<QVariant> waitForResult();

Q_SIGNALS:
    void finished();

private:
    QString m_kind;
    QString m_title;
    QString m_text;
    QStringList m_buttons;
    QVariant m_payload;
    QVariant m_result;
    bool m_finished = false;
};

} // namespace nubrela
