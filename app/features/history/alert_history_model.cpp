/*
 * Feeds a list view from AlertHistory one page at a time, asking for rows older than the last one
 * held. fetchMore starts a load only when canFetchMore allows it, so one load at most runs for the
 * current generation. reload raises m_generation, empties the list and fetches again, and loadPage
 * drops its page if the generation changed while it waited. m_texts runs parallel to m_rows and is
 * filled by textsAt on demand.
 */
#include "app/features/history/alert_history_model.h"

#include <QPointer>

namespace nubrela {

// The page size is at least 1: with 0, an empty page would not count as short and the end would
// never be reached. Without a history the list starts at its end, so fetchMore never gets to
// loadPage, which dereferences m_history.
AlertHistoryModel::AlertHistoryModel(AlertHistory *history, TranslateKey translate, int pageSize,
                                     QObject *parent)
    : QAbstractListModel(parent)
    , m_history(history)
    , m_translate(std::move(translate))
    , m_pageSize(std::max(1, pageSize))
    , m_atEnd(history == nullptr) {}

int AlertHistoryModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant AlertHistoryModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size()) return {};
    const AlertHistoryTexts &wording = textsAt(index.row());
    switch (role) {
    case ReceivedRole: return wording.received;
    case SystemNameRole: return wording.systemName;
    case DeviceRole: return wording.device;
    case InterfaceRole: return wording.interfaceName;
    case StateRole: return wording.state;
    case NotificationRole: return wording.notification;
    case ReadingRole: return wording.reading;
    case MutedRole: return m_rows.at(index.row()).muted;
    case ReadRole: return m_rows.at(index.row()).readAt.has_value();
    default: return {};
    }
}

const AlertHistoryTexts &AlertHistoryModel::textsAt(int row) const {
    std::optional<AlertHistoryTexts> &wording = m_texts[row];
    if (!wording) wording = historyTextsOf(m_rows.at(row), m_translate);
    return *wording;
}

QHash<int, QByteArray> AlertHistoryModel::roleNames() const {
    return {
        {ReceivedRole, "received"},       {SystemNameRole, "systemName"}, {DeviceRole, "device"},
        {InterfaceRole, "interfaceName"}, {StateRole, "alertState"},      {NotificationRole, "notification"},
        {ReadingRole, "reading"},         {MutedRole, "muted"},           {ReadRole, "read"},
    };
}

// A failed page stops further fetching until reload clears m_failed, so scrolling does not repeat
// the request.
bool AlertHistoryModel::canFetchMore(const QModelIndex &parent) const {
    return !parent.isValid() && !m_atEnd && !m_loading && !m_failed;
}

void AlertHistoryModel::fetchMore(const QModelIndex &parent) {
    if (!canFetchMore(parent)) return;
    m_loading = true;
    Q_EMIT loadingChanged();
    loadPage(m_generation);
}

void AlertHistoryModel::setFilter(AlertHistoryFilter filter) {
    m_filter = std::move(filter);
    reload();
}

void AlertHistoryModel::reload() {
    ++m_generation;
    beginResetModel();
    m_rows.clear();
    m_texts.clear();
    m_atEnd = m_history == nullptr;
    m_failed = false;
    // A load of the older generation may still be waiting; clearing the flag lets the new first
    // page start without it.
    m_loading = false;
    endResetModel();
    Q_EMIT countChanged();
    Q_EMIT loadingChanged();
    fetchMore({});
}

QCoro::Task<> AlertHistoryModel::loadPage(quint64 generation) {
    QPointer self(this);
    const std::optional<qint64> olderThan =
        m_rows.isEmpty() ? std::nullopt : std::optional<qint64>(m_rows.constLast().id);
    AlertHistoryFilter filter = m_filter;
    const int limit = m_pageSize;
    AlertHistoryPage page = co_await m_history->page(std::move(filter), olderThan, limit);
    // self is tested first, since m_generation cannot be read once the model is gone.
    if (!self || generation != m_generation) co_return;
    m_loading = false;
    if (!page.ok) {
        m_failed = true;
        Q_EMIT loadingChanged();
        Q_EMIT pageArrived();
        co_return;
    }
    m_atEnd = page.rows.size() < limit;
    if (!page.rows.isEmpty()) {
        const int first = int(m_rows.size());
        beginInsertRows({}, first, first + int(page.rows.size()) - 1);
        // Both lists grow before endInsertRows, so a row the view learns of already has its slot
        // in m_texts.
        m_texts.resize(first + page.rows.size());
        m_rows.append(std::move(page.rows));
        endInsertRows();
        Q_EMIT countChanged();
    }
    Q_EMIT loadingChanged();
    Q_EMIT pageArrived();
}

} // namespace nubrela
