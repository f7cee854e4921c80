/*
 * Turns the search text, system, time range and read state into one AlertHistoryFilter and hands
 * it to the row model, which loads the matching rows. The setters store a value, emit changed and
 * then apply the filter, so the controls and the list stay in step. Details are built from a row
 * already loaded, while the export runs its own query with a filter made when it starts. Loading
 * the systems and exporting both wait on other work, and check that the screen is still there
 * before they touch it again.
 */
#include "app/features/history/alert_history_screen_state.h"

#include "app/features/history/alert_history_export.h"
#include "app/models/json_text.h"
#include "app/providers/configuration_provider.h"
#include "app/screens/dialog_presenter.h"
#include "app/screens/navigator.h"
#include "app/screens/screen_factory.h"
#include "app/screens/services.h"
#include "app/screens/still_shown.h"

#include <QSet>
#include <QVariantMap>

namespace nubrela {
namespace {

// Text that does not fit the pattern or names no real day, such as "2024-05" or "2024-02-30",
// gives an invalid QDate, which the callers test for.
QDate dateOf(const QString &text) {
    return QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd"));
}

QVariantMap systemEntry(const QString &id, const QString &name) {
    return QVariantMap{{QStringLiteral("id"), id}, {QStringLiteral("name"), name}};
}

} // namespace

AlertHistoryScreenState::AlertHistoryScreenState(ScreenContext &context, QString systemId, Clock clock,
                                                 QObject *parent)
    : QObject(parent)
    , m_ctx(context)
    , m_history(context.services.alertHistory())
    , m_clock(std::move(clock))
    , m_rows(m_history, [&services = context.services](const QString &key) { return services.tr(key); })
    , m_systemId(std::move(systemId)) {
    // The entry with the empty id stands for no restriction by system. It is added before
    // loadSystems so that the list has a choice while the names are being fetched, and also when
    // there is no history.
    m_systems.append(systemEntry(QString(), text("history_every_system")));
    applyFilter();
    loadSystems();
}

QString AlertHistoryScreenState::text(const char *key) const {
    return m_ctx.services.tr(key);
}

bool AlertHistoryScreenState::chosenRangeValid() const {
    const QDate from = dateOf(m_chosenFrom);
    const QDate to = dateOf(m_chosenTo);
    return from.isValid() && to.isValid() && from <= to;
}

// Works out the bounds in milliseconds since the epoch; a missing bound leaves that side open.
// LastSevenDays counts back from the present time of day, not from midnight: at 15:30 on 10 May it
// starts at 15:30 on 3 May. The upper bound is exclusive, so a chosen range ends at the start of
// the day after its last: 1 to 3 March runs up to 4 March 00:00 and takes in the whole of the 3rd.
// The pair {0, 0} is an empty interval.
std::pair<std::optional<qint64>, std::optional<qint64>>
AlertHistoryScreenState::timeBounds(Range range, const QDateTime &now, const QDate &chosenFrom,
                                    const QDate &chosenTo) {
    const auto startOf = [](const QDate &day) { return day.startOfDay().toMSecsSinceEpoch(); };
    switch (range) {
    case LastHour: return {now.addSecs(-3600).toMSecsSinceEpoch(), std::nullopt};
    case Today: return {startOf(now.date()), std::nullopt};
    case LastSevenDays: return {now.addDays(-7).toMSecsSinceEpoch(), std::nullopt};
    case ChosenRange:
        // A range not yet whole shows nothing rather than everything.
        if (!chosenFrom.isValid() || !chosenTo.isValid() || chosenFrom > chosenTo) return {0, 0};
        return {startOf(chosenFrom), startOf(chosenTo.addDays(1))};
    case AnyTime: break;
    }
    return {std::nullopt, std::nullopt};
}

AlertHistoryFilter AlertHistoryScreenState::currentFilter() const {
    AlertHistoryFilter filter;
    filter.words = m_searchText;
    filter.systemId = m_systemId;
    const auto [from, before] = timeBounds(m_range, m_clock(), dateOf(m_chosenFrom), dateOf(m_chosenTo));
    filter.from = from;
    filter.before = before;
    filter.read = m_read == OnlyUnread ? AlertHistoryFilter::Read::unread
                  : m_read == OnlyRead ? AlertHistoryFilter::Read::read
                                       : AlertHistoryFilter::Read::any;
    return filter;
}

// An empty list is loaded again even when the filter is unchanged. The constructor relies on this
// for the first page, as its filter may equal the model's default one, and it also gives a failed
// first page another try.
void AlertHistoryScreenState::applyFilter() {
    AlertHistoryFilter filter = currentFilter();
    // The same filter again (a repeated keystroke that changed nothing) keeps the rows and the scroll.
    if (filter == m_rows.filter() && m_rows.count() > 0) return;
    m_rows.setFilter(std::move(filter));
}

void AlertHistoryScreenState::setSearchText(const QString &text) {
    if (text == m_searchText) return;
    m_searchText = text;
    Q_EMIT changed();
    applyFilter();
}

void AlertHistoryScreenState::setSystemId(const QString &systemId) {
    if (systemId == m_systemId) return;
    m_systemId = systemId;
    Q_EMIT changed();
    applyFilter();
}

// The number comes from QML, so it is checked before the cast; the check relies on AnyTime being
// the first enumerator and ChosenRange the last. Unlike setReadChoice, this does not return early
// for the choice already set.
void AlertHistoryScreenState::setRangeChoice(int range) {
    if (range < AnyTime || range > ChosenRange) return;
    m_range = Range(range);
    Q_EMIT changed();
    // Relative ranges move with the clock: choosing one again brings it up to now.
    m_rows.setFilter(currentFilter());
}

void AlertHistoryScreenState::setReadChoice(int choice) {
    if (choice < ReadOrUnread || choice > OnlyRead || choice == m_read) return;
    m_read = ReadChoice(choice);
    Q_EMIT changed();
    applyFilter();
}

// The dates are kept whatever the range, ready for when ChosenRange is picked, but they reload the
// rows only while it is the active one. A half-typed date then empties the list until both dates
// are valid.
void AlertHistoryScreenState::setChosenRange(const QString &from, const QString &to) {
    m_chosenFrom = from;
    m_chosenTo = to;
    Q_EMIT changed();
    if (m_range == ChosenRange) applyFilter();
}

// showDetails reads the row without a check of its own, so an index from the view is tested here.
void AlertHistoryScreenState::openDetails(int row) {
    if (row >= 0 && row < m_rows.count()) showDetails(row);
}

// A second press during a running export does nothing, and exportCsv, which dereferences
// m_history, is not started without one.
void AlertHistoryScreenState::exportShown() {
    if (!m_exporting && m_history) exportCsv();
}

void AlertHistoryScreenState::back() {
    m_ctx.navigator.pop(this);
}

QCoro::Task<> AlertHistoryScreenState::loadSystems() {
    if (!m_history) co_return;
    const StillShown self(this);
    const QList<AlertHistorySystem> recorded = co_await m_history->systems();
    if (!self) co_return;
    QVariantList systems{systemEntry(QString(), text("history_every_system"))};
    QSet<QString> listed;
    // Configured systems come first, under their present names; a recorded system is added only if
    // its id is not among them. With A and B configured and B and C recorded, the list reads every
    // system, A, B, C.
    for (const Configuration &config : m_ctx.services.configurations().configurations()) {
        listed.insert(config.id());
        systems.append(systemEntry(config.id(), config.name()));
    }
    for (const AlertHistorySystem &system : recorded) {
        if (!listed.contains(system.id)) systems.append(systemEntry(system.id, system.name));
    }
    m_systems = std::move(systems);
    Q_EMIT changed();
}

QCoro::Task<> AlertHistoryScreenState::showDetails(int row) {
    // This reference points into the model's rows, which a reload clears, so everything needed is
    // taken from it before the wait on the dialog.
    const AlertHistoryRow &shown = m_rows.rowAt(row);
    const AlertHistoryTexts wording =
        historyTextsOf(shown, [this](const QString &key) { return m_ctx.services.tr(key); });
    AlertBox box{
        AlertLine{text("history_column_received"), wording.received},
        AlertLine{text("history_column_notified"), wording.notification},
        AlertLine{text("history_column_read"), wording.reading},
    };
    // Each member of the stored alert becomes a line of its own. If the text does not parse to an
    // object, the dialog still opens with the three lines above.
    if (const std::optional<Json> alert = parseJson(shown.membersJson); alert && alert->is_object()) {
        for (const auto &[name, value] : alert->items())
            box.append(AlertLine{QString::fromStdString(name), jsonTextForm(value).value_or(QString())});
    }
    AlertsDialogContent content{
        .title = text("history_details_title"),
        .systemName = shown.systemName,
        .boxes = {box},
        .okText = text("ok"),
    };
    co_await m_ctx.dialogs.alerts(std::move(content));
}

QCoro::Task<> AlertHistoryScreenState::exportCsv() {
    const StillShown self(this);
    m_exporting = true;
    Q_EMIT changed();
    Services &services = m_ctx.services;
    // Captures the services rather than this, because the export goes on calling it after the
    // screen may have gone.
    TranslateKey translate = [&services](const QString &key) { return services.tr(key); };
    AlertHistoryFilter filter = currentFilter();
    const HistoryExportOutcome outcome =
        co_await exportHistoryCsv(*m_history, services.platform().fileDialogs, std::move(filter), translate);
    if (!self) co_return;
    m_exporting = false;
    Q_EMIT changed();
    const auto duration = services.durations().noticeDuration;
    // A cancelled dialog gets no notice. The path is filled in last, so a percent sequence in a
    // file name is not taken for a placeholder.
    if (outcome.result == HistoryExportOutcome::Result::written)
        m_ctx.dialogs.notice(text("history_export_done").arg(outcome.rows).arg(outcome.path), duration);
    else if (outcome.result == HistoryExportOutcome::Result::failed)
        m_ctx.dialogs.notice(text("history_export_failed"), duration);
}

} // namespace nubrela
