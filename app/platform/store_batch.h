#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <optional>

namespace nubrela {

// Why a change did not reach persistent storage, in the terms the operator is told.
enum class StoreFailure { none, diskFull, noPermission, lockedByAnotherProgram, unreadable, other };

struct StoreWriteResult {
    StoreFailure failure = StoreFailure::none;
    QString detail; // the store's own words, for the log

    bool ok() const { return failure == StoreFailure::none; }
    static StoreWriteResult failed(StoreFailure failure, QString detail) {
        return {failure == StoreFailure::none ? StoreFailure::other : failure, std::move(detail)};
    }
};

// Several changes that reach persistent storage together or not at all: texts by key (nullopt
// removes the key) and rows added to further tables of the same store. A table row names its
// table and its columns; the store accepts only tables it keeps itself, so a caller can never
// reach past them.
struct StoreBatch {
    struct KeyChange {
        QString key;
        std::optional<QString> value;
    };
    struct Row {
        QString table;
        QList<QPair<QString, QVariant>> columns;
    };

    QList<KeyChange> keys;
    QList<Row> rows;

    StoreBatch &set(QString key, QString value) {
        keys.append({std::move(key), std::move(value)});
        return *this;
    }
    StoreBatch &remove(QString key) {
        keys.append({std::move(key), std::nullopt});
        return *this;
    }
    StoreBatch &addRow(QString table, QList<QPair<QString, QVariant>> columns) {
        rows.append({std::move(table), std::move(columns)});
        return *this;
    }
    bool isEmpty() const { return keys.isEmpty() && rows.isEmpty(); }
};

// Texts read together: each key's text, nullopt when absent; `failed` when the store could not be
// read at all, so that an absent key is never mistaken for one that could not be read.
struct StoreReadResult {
    bool failed = false;
    StoreFailure failure = StoreFailure::none;
    QList<std::optional<QString>> values; // in the order of the keys asked for
};

} // namespace nubrela
