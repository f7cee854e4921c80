/*
 * Gives each test a freshly prepared SQLite alert database in a temporary folder and a history
 * object opened on it. The file is prepared before the history is built, and the helpers then wait
 * for the history's coroutines, so that a test reads as plain sequential calls. Alerts built in
 * memory go in through the record helper and come back as whole pages or just as device names.
 */
#pragma once

#include "app/models/alert.h"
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
        // A fatal failure here ends SetUp with no history built, and GoogleTest then skips the
        // test body.
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(AlertDatabase::prepare(databasePath()).ok);
        history = std::make_unique<SqliteAlertHistory>(databasePath());
    }
    QString databasePath() const { return dir.filePath(QStringLiteral("alerts.sqlite")); }

    // Passing false for notified leaves notifiedAt empty, which the history reads back as a muted
    // alert.
    static AlertHistoryRecord alert(const QString &system, const QString &device,
                                    const QString &interfaceName, const QString &state, qint64 receivedAt,
                                    bool notified = true) {
        const Json object{{"device", device.toStdString()},
                          {"interface", interfaceName.toStdString()},
                          {"state", state.toStdString()},
                          {"time", std::to_string(receivedAt)}};
        const QString members = QString::fromStdString(object.dump());
        // The signature joins device, interface and time, as in "Door|Zone 1|1800000000000", so
        // alerts that differ in one of these are different alerts. It leaves out the system, so
        // two systems can carry the same signature.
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
        // Binding the loop to the rows member keeps the whole returned page alive until the loop
        // ends.
        for (const AlertHistoryRow &row : page(std::move(filter)).rows)
            found.append(
                QString::fromStdString(Json::parse(row.membersJson.toStdString()).value("device", "")));
        return found;
    }

    QTemporaryDir dir;
    // Declared after dir, so it is destroyed first and the history is gone before its folder is
    // removed.
    std::unique_ptr<SqliteAlertHistory> history;
};

} // namespace nubrela::testing
