#pragma once

#include "app/features/history/alert_history_model.h"
#include "app/models/clock.h"
#include "app/platform/alert_history.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QObject>
#include <QQmlEngine>
#include <QVariantList>

#include <optional>
#include <utility>

namespace nubrela {

struct ScreenContext;

// The alert history: every alert received, newest first, with a search over the alerts' text and
// filters by system, time and read state; a row opens its details, and what is shown can be
// exported as CSV. Opened from the home screen (every system) or from a card (that system).
class AlertHistoryScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the navigator")
    Q_PROPERTY(nubrela::AlertHistoryModel *rows READ rows CONSTANT)
    Q_PROPERTY(bool available READ available CONSTANT)
    Q_PROPERTY(QString searchText READ searchText NOTIFY changed)
    // [{id, name}], "every system" first; systems deleted with their history kept have their last name.
    Q_PROPERTY(QVariantList systems READ systems NOTIFY changed)
    Q_PROPERTY(QString systemId READ systemId NOTIFY changed)
    Q_PROPERTY(int rangeChoice READ rangeChoice NOTIFY changed)
    Q_PROPERTY(int readChoice READ readChoice NOTIFY changed)
    Q_PROPERTY(QString chosenFrom READ chosenFrom NOTIFY changed)
    Q_PROPERTY(QString chosenTo READ chosenTo NOTIFY changed)
    // The chosen range's dates are both read as dates, the first not after the second.
    Q_PROPERTY(bool chosenRangeValid READ chosenRangeValid NOTIFY changed)
    Q_PROPERTY(bool exporting READ exporting NOTIFY changed)
public:
    // Capitalised, because QML reaches an enumerator only by an upper-case name.
    enum Range { AnyTime, LastHour, Today, LastSevenDays, ChosenRange };
    Q_ENUM(Range)
    enum ReadChoice { ReadOrUnread, OnlyUnread, OnlyRead };
    Q_ENUM(ReadChoice)

    // systemId: the system shown at first, empty for all of them.
    AlertHistoryScreenState(ScreenContext &context, QString systemId, Clock clock = systemClock(),
                            QObject *parent = nullptr);

    AlertHistoryModel *rows() { return &m_rows; }
    bool available() const { return m_history != nullptr; }
    const QString &searchText() const { return m_searchText; }
    const QVariantList &systems() const { return m_systems; }
    const QString &systemId() const { return m_systemId; }
    int rangeChoice() const { return m_range; }
    int readChoice() const { return m_read; }
    const QString &chosenFrom() const { return m_chosenFrom; }
    const QString &chosenTo() const { return m_chosenTo; }
    bool chosenRangeValid() const;
    bool exporting() const { return m_exporting; }

    Q_INVOKABLE void setSearchText(const QString &text);
    Q_INVOKABLE void setSystemId(const QString &systemId);
    Q_INVOKABLE void setRangeChoice(int range);
    Q_INVOKABLE void setReadChoice(int choice);
    // Dates as yyyy-MM-dd, both days included.
    Q_INVOKABLE void setChosenRange(const QString &from, const QString &to);
    Q_INVOKABLE void openDetails(int row);
    Q_INVOKABLE void exportShown();
    Q_INVOKABLE void back();

    // The received-time bounds of a range at `now` (local days): [from, before).
    static std::pair<std::optional<qint64>, std::optional<qint64>>
    timeBounds(Range range, const QDateTime &now, const QDate &chosenFrom, const QDate &chosenTo);

    AlertHistoryFilter currentFilter() const;
    QCoro::Task<> showDetails(int row);
    QCoro::Task<> exportCsv();
    QCoro::Task<> loadSystems();

Q_SIGNALS:
    void changed();

private:
    void applyFilter();
    QString text(const char *key) const;

    ScreenContext &m_ctx;
    AlertHistory *m_history;
    Clock m_clock;
    AlertHistoryModel m_rows;
    QString m_searchText;
    QVariantList m_systems;
    QString m_systemId;
    Range m_range = AnyTime;
    ReadChoice m_read = ReadOrUnread;
    QString m_chosenFrom;
    QString m_chosenTo;
    bool m_exporting = false;
};

} // namespace nubrela
