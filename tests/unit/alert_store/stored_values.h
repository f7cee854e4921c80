#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace nubrela::testing {

// What the alert database holds under each key, read as another program would (read-only, a
// connection of its own); nullopt where the key is absent or the file cannot be read.
inline QList<std::optional<QString>> storedValues(const QString &path, const QStringList &keys) {
    static int opened = 0;
    const QString name = QStringLiteral("test-stored-values-%1").arg(++opened);
    QList<std::optional<QString>> values(keys.size());
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            for (qsizetype i = 0; i < keys.size(); ++i) {
                QSqlQuery query(db);
                query.prepare(QStringLiteral("SELECT value FROM alert_data WHERE key = ?"));
                query.addBindValue(keys.at(i));
                if (query.exec() && query.next()) values[i] = query.value(0).toString();
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return values;
}

} // namespace nubrela::testing
