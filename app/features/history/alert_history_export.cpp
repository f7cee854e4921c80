/*
 * Writes the filtered alert history to a file picked in the save dialog: a header, then one line
 * for each row. Rows are taken from AlertHistory page by page, so memory holds one page rather
 * than the whole result. The outcome turns to failed as soon as a path is known and to written
 * only after the commit, so each early return in between already reports the failure.
 */
#include "app/features/history/alert_history_export.h"

#include "app/models/log_categories.h"
#include "app/platform/file_dialogs.h"

#include <QSaveFile>

#include <memory>

namespace nubrela {
namespace {

constexpr int kExportPage = 2'000;
constexpr const char *kSuggestedName = "alert-history.csv";

} // namespace

QCoro::Task<HistoryExportOutcome> exportHistoryCsv(AlertHistory &history, FileDialogs &dialogs,
                                                   AlertHistoryFilter filter, TranslateKey translate) {
    HistoryExportOutcome outcome;
    const FileDialogRequest request{
        .title = translate(QStringLiteral("history_export")),
        .acceptLabel = translate(QStringLiteral("save")),
        .kind = FileKind{.label = translate(QStringLiteral("history_file_kind")),
                         .extension = QStringLiteral("csv")},
        .suggestedName = QString::fromLatin1(kSuggestedName),
    };
    const std::optional<QString> path = co_await dialogs.saveFile(request);
    if (!path) co_return outcome;
    outcome.path = *path;
    outcome.result = HistoryExportOutcome::Result::failed;

    // QSaveFile writes to a temporary file. An early return destroys it uncommitted, and a file
    // already at the path keeps its old content.
    auto file = std::make_unique<QSaveFile>(*path);
    // The history names the sites and what happened there: for its owner's eyes.
    if (!file->open(QIODevice::WriteOnly) ||
        !file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        co_return outcome;
    if (file->write(historyCsvHeader(translate)) < 0) co_return outcome;

    std::optional<qint64> olderThan;
    for (;;) {
        AlertHistoryFilter pageFilter = filter;
        const AlertHistoryPage page = co_await history.page(std::move(pageFilter), olderThan, kExportPage);
        if (!page.ok) co_return outcome;
        QByteArray lines;
        for (const AlertHistoryRow &row : page.rows) lines += historyCsvLine(row, translate);
        if (file->write(lines) != lines.size()) co_return outcome;
        outcome.rows += page.rows.size();
        // A page shorter than the limit is the last one. With exactly 4000 rows, the third page
        // comes back empty and ends the loop.
        if (page.rows.size() < kExportPage) break;
        olderThan = page.rows.constLast().id;
    }
    if (!file->commit()) co_return outcome;
    qCInfo(lcScreens) << "alert history exported to" << *path;
    outcome.result = HistoryExportOutcome::Result::written;
    co_return outcome;
}

} // namespace nubrela
