#pragma once

#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace nubrela::testing {

// Everything logged while it lives, from any thread, as "category: message" lines; the filter
// rules it is given are in force meanwhile (by default every nubrela category at every level).
class LogCapture {
public:
    explicit LogCapture(const QString &rules = QStringLiteral("nubrela.*=true")) {
        QMutexLocker lock(&mutex());
        captured().clear();
        QLoggingCategory::setFilterRules(rules);
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines() const {
        QMutexLocker lock(&mutex());
        return captured();
    }
    QString text() const { return lines().join(QLatin1Char('\n')); }
    bool contains(const QString &part) const { return text().contains(part); }

private:
    static void handle(QtMsgType, const QMessageLogContext &context, const QString &message) {
        QMutexLocker lock(&mutex());
        captured().append(QString::fromLatin1(context.category ? context.category : "default") +
                          QStringLiteral(": ") + message);
    }
    static QMutex &mutex() {
        static QMutex instance;
        return instance;
    }
    static QStringList &captured() {
        static QStringList lines;
        return lines;
    }

    QtMessageHandler m_previous = nullptr;
};

} // namespace nubrela::testing
