#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace nubrela {

// Comma-separated text as RFC 4180 has it: a cell holding a comma, a quote or a line break is
// quoted, its quotes doubled; lines end with CR LF; the text is UTF-8.
//
// A cell that a spreadsheet would take for a formula (one beginning with =, +, -, @, a tab or a
// carriage return) is quoted and begins with an apostrophe: quoting alone does not stop a
// spreadsheet from evaluating it, the apostrophe does, and it shows what the cell held.
QString csvCell(const QString &value);
QByteArray csvLine(const QStringList &cells);

} // namespace nubrela
