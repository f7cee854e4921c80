#pragma once

#include <QPointer>
#include <QQmlEngine>
#include <QQmlPropertyMap>

namespace nubrela {

class Translations;

// The current translations as the views read them: `texts.app_title`. Every key is a property,
// so each bound text changes as soon as the language does.
class QmlTexts : public QQmlPropertyMap {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application root")
    Q_PROPERTY(QString languageCode READ languageCode NOTIFY languageChanged)
public:
    explicit QmlTexts(Translations &translations, QObject *parent = nullptr);

    QString languageCode() const;
    // The key's text, or the key itself.
    Q_INVOKABLE QString t(const QString &key) const;

Q_SIGNALS:
    void languageChanged();

private:
    void refresh();

    QPointer<Translations> m_translations;
};

} // namespace nubrela
