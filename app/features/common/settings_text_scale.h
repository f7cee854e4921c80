#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlEngine>

namespace nubrela {

// The desktop's text scale factor, limited to what the settings screen and its dialogs are laid
// out for. On Linux it is the desktop's text-scaling factor as the settings portal reports it; 1.0
// until it has been read, and where the desktop reports none.
class TextScale : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double factor READ factor NOTIFY factorChanged)
    // The pixel sizes the views' texts share, scaled: body text, a row's or section's title, and a
    // page's title.
    Q_PROPERTY(double bodySize READ bodySize NOTIFY factorChanged)
    Q_PROPERTY(double headingSize READ headingSize NOTIFY factorChanged)
    Q_PROPERTY(double titleSize READ titleSize NOTIFY factorChanged)
public:
    explicit TextScale(QObject *parent = nullptr);

    double factor() const { return m_factor; }
    double bodySize() const { return 14 * m_factor; }
    double headingSize() const { return 16 * m_factor; }
    double titleSize() const { return 20 * m_factor; }

    static constexpr double smallest = 1.0;
    static constexpr double largest = 1.3;
    // Anything that is not a usable factor counts as 1.0.
    static double clamped(double reported);

Q_SIGNALS:
    void factorChanged();

private:
    QCoro::Task<> readDesktopFactor();

    double m_factor = 1.0;
};

} // namespace nubrela
