/*
 * Builds CSV lines cell by cell: csvLine passes each cell through csvCell, then joins them with
 * commas. An empty list gives a bare line end.
 */
#include "app/models/csv_text.h"

namespace nubrela {
namespace {

// Only the first character counts, so the plain number -5 is also treated as a formula.
bool readAsFormula(const QString &value) {
    if (value.isEmpty()) return false;
    switch (value.front().unicode()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r': return true;
    default: return false;
    }
}

bool needsQuotes(const QString &value) {
    for (const QChar c : value) {
        if (c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\n') ||
            c == QLatin1Char('\r'))
            return true;
    }
    return false;
}

} // namespace

QString csvCell(const QString &value) {
    const bool formula = readAsFormula(value);
    if (!formula && !needsQuotes(value)) return value;
    QString quoted = value;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    // The quotes inside were doubled first, so the outer pair stays single: a"b becomes "a""b",
    // and =1+1 becomes "'=1+1".
    return QLatin1Char('"') + (formula ? QStringLiteral("'") : QString()) + quoted + QLatin1Char('"');
}

QByteArray csvLine(const QStringList &cells) {
    QStringList quoted;
    quoted.reserve(cells.size());
    for (const QString &cell : cells) quoted.append(csvCell(cell));
    return (quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n")).toUtf8();
}

} // namespace nubrela
