#pragma once

#include "app/features/history/alert_history_texts.h"
#include "app/platform/alert_history.h"

#include <QCoro/QCoroTask>

namespace nubrela {

class FileDialogs;

struct HistoryExportOutcome {
    enum class Result { cancelled, written, failed };
    Result result = Result::cancelled;
    QString path;
    qint64 rows = 0;
};

// Every row the filter lets through, newest first, to a CSV file the operator picks through the
// same file chooser as the configuration export. The rows are read a page at a time off the
// interface thread, and the file, readable by its owner only, replaces the chosen one only once
// it is whole.
QCoro::Task<HistoryExportOutcome> exportHistoryCsv(AlertHistory &history, FileDialogs &dialogs,
                                                   AlertHistoryFilter filter, TranslateKey translate);

} // namespace nubrela
