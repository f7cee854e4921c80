#pragma once

#include <QDBusVariant>
#include <QObject>

namespace nubrela::host {

// Follows the desktop's light or dark preference through the desktop portal's "color-scheme"
// setting, and hears when it changes. Without a portal the application stays light.
class ColorSchemeWatcher : public QObject {
    Q_OBJECT
public:
    explicit ColorSchemeWatcher(QObject *parent = nullptr);

    bool prefersDark() const { return m_prefersDark; }

Q_SIGNALS:
    void prefersDarkChanged(bool prefersDark);

private Q_SLOTS:
    void onSettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value);

private:
    void readOnce();
    void apply(const QVariant &value);

    bool m_prefersDark = false;
};

} // namespace nubrela::host
