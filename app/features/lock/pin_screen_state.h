#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

namespace nubrela {

struct ScreenContext;

// The lock shown at start-up while an access PIN is set: six digits on a keypad, checked as soon
// as the sixth is entered. A wrong PIN clears the entry, shows the error line and shakes the dots;
// the right one opens the home screen (with the auto-direct system, when there is one). There is
// no other way out.
class PinScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the navigator")
    Q_PROPERTY(int filledDots READ filledDots NOTIFY changed)
    Q_PROPERTY(int pinLength READ pinLength CONSTANT)
    Q_PROPERTY(bool pinWrong READ pinWrong NOTIFY changed)
    Q_PROPERTY(int shakeDurationMs READ shakeDurationMs CONSTANT)
public:
    static constexpr int kPinLength = 6;

    explicit PinScreenState(ScreenContext &context, QObject *parent = nullptr);

    int filledDots() const { return int(m_enteredPin.size()); }
    int pinLength() const { return kPinLength; }
    // The error line is shown: the last six digits were wrong and nothing was pressed since.
    bool pinWrong() const { return m_pinWrong; }
    int shakeDurationMs() const;

    // A key of the keypad (or the keyboard): "0" to "9", "back" or "clear".
    Q_INVOKABLE void onKeyTap(const QString &key);

Q_SIGNALS:
    void changed();
    // Wrong PIN: the view runs the shake again from its start.
    void shakeRequested();

private:
    void tryUnlock();

    ScreenContext &m_ctx;
    QString m_enteredPin;
    bool m_pinWrong = false;
};

} // namespace nubrela
