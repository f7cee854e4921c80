#pragma once

#include "app/features/history/alert_history_texts.h"
#include "app/platform/alert_history.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QList>
#include <QQmlEngine>

#include <optional>

namespace nubrela {

// The history screen's rows, newest first, fetched a page at a time off the interface thread as
// the view scrolls towards the end: never the whole history. A change of the filter starts again
// from the newest row; a page still on its way for an older filter is dropped when it comes.
class AlertHistoryModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the history screen")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY loadingChanged)
    // Every row of the filter has been fetched.
    Q_PROPERTY(bool complete READ complete NOTIFY loadingChanged)
public:
    enum Role {
        ReceivedRole = Qt::UserRole + 1,
        SystemNameRole,
        DeviceRole,
        InterfaceRole,
        StateRole,
        NotificationRole,
        ReadingRole,
        MutedRole,
        ReadRole,
    };

    static constexpr int defaultPageSize = 200;

    AlertHistoryModel(AlertHistory *history, TranslateKey translate, int pageSize = defaultPageSize,
                      QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    // The view asks for the next page while the end of what it has is still some screens away,
    // so scrolling on never meets the end.
    Q_INVOKABLE void fetchAhead() { fetchMore({}); }

    void setFilter(AlertHistoryFilter filter);
    const AlertHistoryFilter &filter() const { return m_filter; }
    // From the newest row again, with the same filter.
    void reload();

    int count() const { return int(m_rows.size()); }
    bool loading() const { return m_loading; }
    bool failed() const { return m_failed; }
    bool complete() const { return m_atEnd; }
    const AlertHistoryRow &rowAt(int index) const { return m_rows.at(index); }

Q_SIGNALS:
    void countChanged();
    void loadingChanged();
    // A page has been added (or the first page of a filter has come, perhaps empty).
    void pageArrived();

private:
    QCoro::Task<> loadPage(quint64 generation);
    const AlertHistoryTexts &textsAt(int row) const;

    AlertHistory *m_history;
    TranslateKey m_translate;
    int m_pageSize;
    AlertHistoryFilter m_filter;
    quint64 m_generation = 0;
    QList<AlertHistoryRow> m_rows;
    // Made when a row is first drawn, not when its page comes: a page holds far more rows than a
    // frame shows.
    mutable QList<std::optional<AlertHistoryTexts>> m_texts;
    bool m_loading = false;
    bool m_failed = false;
    bool m_atEnd = false;
};

} // namespace nubrela
