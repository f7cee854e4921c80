#pragma once

#include "app/platform/alert_database.h"
#include "app/platform/sqlite_alert_history.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace nubrela::testing {

// A prepared alert database in a folder of its own, with the real history on it.
class HistoryFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(AlertDatabase::prepare(databasePath()).ok);
        history = std::make_unique<SqliteAlertHistory>(databasePath());
    }
    QString databasePath() const { return dir.filePath(QStringLiteral("alerts.sqlite")); }

    static AlertHistoryRecord alert(const QString &system, const QString &device, const QString &interfaceName,
                                    const QString &state, qint64 receivedAt, bool notified = true) {
        const QString members = QStringLiteral(R"({"device":"%1","interface":"%2","state":"%3","time":"%4"})")
                                    .arg(device, interfaceName, state)
                                    .arg(receivedAt);
        return AlertHistoryRecord{
            .systemId = system,
            .systemName = QStringLiteral("Name of ") + system,
            .membersJson = members,
            .signature = device + QLatin1Char('|') + interfaceName + QLatin1Char('|') + QString::number(receivedAt),
            .receivedAt = receivedAt,
            .notifiedAt = notified ? std::optional<qint64>(receivedAt + 5) : std::nullopt,
        };
    }

    bool record(QList<AlertHistoryRecord> records) { return QCoro::waitFor(history->record(std::move(records))); }
    AlertHistoryPage page(AlertHistoryFilter filter = {}, std::optional<qint64> olderThan = {}, int limit = 1000) {
        return QCoro::waitFor(history->page(std::move(filter), olderThan, limit));
    }
    QStringList devices(AlertHistoryFilter filter = {}) {
        QStringList found;
        for (const AlertHistoryRow &row : page(std::move(filter)).rows) {
            const qsizetype start = row.membersJson.indexOf(QStringLiteral("\"device\":\"")) + 10;
            found.append(row.membersJson.mid(start, row.membersJson.indexOf(QLatin1Char('"'), start) - start));
        }
        return found;
    }

    QTemporaryDir dir;
    std::unique_ptr<SqliteAlertHistory> history;
};

} // namespace nubrela::testing
