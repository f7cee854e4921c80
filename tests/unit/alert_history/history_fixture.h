/*
 * Gives history tests a fresh database file, a history opened on it and blocking helpers around
 * its coroutines. SetUp prepares the file first and only then constructs the history. A test
 * builds records with alert(), stores them with record() and reads them back through page() or
 * devices(). A second, raw SQLite connection can run plain statements on the same file.
 */
#pragma once

#include "app/models/alert.h"
#include "app/platform/alert_database.h"
#include "app/platform/sqlite_alert_history.h"

#include <QCoro/QCoroTask>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>

namespace nubrela::testing {

// A connection of the test's own to the database file, for what the history does not show; one at
// a time.
class Aside {
public:
    // A failed open shows later: exec() then returns false and value() an invalid QVariant.
    explicit Aside(const QString &path) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name());
        db.setDatabaseName(path);
        db.open();
    }
    ~Aside() {
        // The handle is a temporary that ends with this statement; one still alive would make
        // removeDatabase warn that the connection is in use.
        QSqlDatabase::database(name(), false).close();
        QSqlDatabase::removeDatabase(name());
    }
    Aside(const Aside &) = delete;
    Aside &operator=(const Aside &) = delete;
    QVariant value(const QString &statement) {
        QSqlQuery query(QSqlDatabase::database(name(), false));
        // A failed statement and an empty result both give an invalid QVariant, which converts to
        // 0 or to an empty string.
        if (!query.exec(statement) || !query.next()) return {};
        return query.value(0);
    }
    bool exec(const QString &statement) {
        QSqlQuery query(QSqlDatabase::database(name(), false));
        return query.exec(statement);
    }

private:
    // The name is fixed, and addDatabase replaces a connection of the same name, hence one at a
    // time.
    static QString name() { return QStringLiteral("history-test-aside"); }
};

// One row of a table of searches: the filter and the devices of the rows it shows.
struct FilterCase {
    const char *what;
    AlertHistoryFilter filter;
    QStringList devices; // newest first
};

// A prepared alert database in a folder of its own, with the real history on it.
class HistoryFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(AlertDatabase::prepare(databasePath()).ok);
        history = std::make_unique<SqliteAlertHistory>(databasePath());
    }
    QString databasePath() const { return dir.filePath(QStringLiteral("alerts.sqlite")); }

    static AlertHistoryRecord alert(const QString &system, const QString &device,
                                    const QString &interfaceName, const QString &state, qint64 receivedAt,
                                    bool notified = true) {
        const Json object{{"device", device.toStdString()},
                          {"interface", interfaceName.toStdString()},
                          {"state", state.toStdString()},
                          {"time", std::to_string(receivedAt)}};
        const QString members = QString::fromStdString(object.dump());
        // The signature leaves out state and system, so alerts that differ only in those carry the
        // same one. The notification comes 5 ms after the receipt, which a time shown to the
        // second does not reveal for a receipt on a whole second.
        return AlertHistoryRecord{
            .systemId = system,
            .systemName = QStringLiteral("Name of ") + system,
            .membersJson = members,
            .signature =
                device + QLatin1Char('|') + interfaceName + QLatin1Char('|') + QString::number(receivedAt),
            .receivedAt = receivedAt,
            .notifiedAt = notified ? std::optional<qint64>(receivedAt + 5) : std::nullopt,
        };
    }

    bool record(QList<AlertHistoryRecord> records) {
        return QCoro::waitFor(history->record(std::move(records)));
    }
    AlertHistoryPage page(AlertHistoryFilter filter = {}, std::optional<qint64> olderThan = {},
                          int limit = 1000) {
        return QCoro::waitFor(history->page(std::move(filter), olderThan, limit));
    }
    QStringList devices(AlertHistoryFilter filter = {}) {
        QStringList found;
        // Takes the device from the stored JSON, not from the row's own field, so the members are
        // checked too.
        for (const AlertHistoryRow &row : page(std::move(filter)).rows)
            found.append(
                QString::fromStdString(Json::parse(row.membersJson.toStdString()).value("device", "")));
        return found;
    }

    // Declared before the history, so it is destroyed after it and the folder goes only once the
    // history is gone.
    QTemporaryDir dir;
    std::unique_ptr<SqliteAlertHistory> history;
};

} // namespace nubrela::testing
