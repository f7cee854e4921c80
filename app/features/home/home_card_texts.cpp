/*
 * Puts a system's status, the cause of its trouble and its mute into translated sentences for the
 * home screen. statusReasonText joins a status word, a failure reason and a start time, while
 * muteText words the end of a mute; both shorten a time of today to its hour. The translator, the
 * locale and the current time all arrive in HomeCardWords, so no function here reads the clock.
 */
#include "app/features/home/home_card_texts.h"

namespace nubrela {

namespace {

QString tr(const HomeCardWords &words, const char *key) {
    return words.translate(QString::fromLatin1(key));
}

QString statusWord(ConfigMonitorStatus status, const HomeCardWords &words) {
    switch (status) {
    case ConfigMonitorStatus::unreachable: return tr(words, "status_unreachable");
    case ConfigMonitorStatus::wrongLogin: return tr(words, "status_wrong_login");
    case ConfigMonitorStatus::notEnabled: return tr(words, "status_not_enabled");
    case ConfigMonitorStatus::unknown: return tr(words, "status_unknown");
    case ConfigMonitorStatus::certificateChanged: return tr(words, "status_certificate_changed");
    case ConfigMonitorStatus::ok: return {};
    }
    // Reached only by a value outside the enumerators; with no default label, the compiler can
    // warn when a new status lacks a case.
    return {};
}

QString failureWords(const UnitFailure &failure, const HomeCardWords &words) {
    // Used only by the two reasons whose text has a place for the HTTP code.
    const QString code = QString::number(failure.httpStatus);
    switch (failure.kind) {
    case UnitFailureKind::refused: return tr(words, "reason_refused");
    case UnitFailureKind::hostNotFound: return tr(words, "reason_host_not_found");
    case UnitFailureKind::connectionFailed: return tr(words, "reason_connection_failed");
    case UnitFailureKind::timedOut: return tr(words, "reason_timed_out");
    case UnitFailureKind::tls: return tr(words, "reason_tls");
    case UnitFailureKind::httpStatus: return tr(words, "reason_http_status").arg(code);
    case UnitFailureKind::webServerLogin: return tr(words, "reason_web_server_login").arg(code);
    case UnitFailureKind::wrongLogin: return tr(words, "reason_wrong_login");
    case UnitFailureKind::notEnabled: return tr(words, "reason_not_enabled");
    case UnitFailureKind::unexpectedAnswer: return tr(words, "reason_unexpected_answer");
    case UnitFailureKind::badAddress: return tr(words, "reason_bad_address");
    case UnitFailureKind::certificateChanged: return tr(words, "reason_certificate_changed");
    case UnitFailureKind::none: return {};
    }
    return {};
}

// Compares calendar days in local time, not elapsed hours: at 00:10, a time of 23:50 is twenty
// minutes old but not today.
bool isToday(const QDateTime &at, const HomeCardWords &words) {
    return at.toLocalTime().date() == words.now.toLocalTime().date();
}

QString hourOf(const QDateTime &at, const HomeCardWords &words) {
    return words.locale.toString(at.toLocalTime().time(), QStringLiteral("HH:mm"));
}

// The year is not shown, so dates a year apart read the same.
QString dayOf(const QDateTime &at, const HomeCardWords &words) {
    return words.locale.toString(at.toLocalTime().date(), QStringLiteral("d MMM"));
}

} // namespace

QString statusReasonText(ConfigMonitorStatus status, const UnitFailure &failure, const QDateTime &since,
                         const HomeCardWords &words) {
    if (status == ConfigMonitorStatus::ok) return {};
    const QString what = statusWord(status, words);
    QString why = failureWords(failure, words);
    // A status other than ok can come with no failure kind, and the sentence still needs a reason
    // to fill its place.
    if (why.isEmpty()) why = tr(words, "reason_unexpected_answer");
    if (!since.isValid()) return tr(words, "status_reason").arg(what, why);
    if (isToday(since, words))
        return tr(words, "status_reason_since_time").arg(what, hourOf(since, words), why);
    // The places shift between the texts: the reason is %2 without a time, %3 with an hour and %4
    // with day and hour. Passing all values in one arg call keeps a percent sign inside one from
    // being taken for a place.
    return tr(words, "status_reason_since_day").arg(what, dayOf(since, words), hourOf(since, words), why);
}

QString muteText(const AlertMutes::Mute &mute, const HomeCardWords &words) {
    // An invalid end time stands for a mute without an end.
    if (!mute.until.isValid()) return tr(words, "muted_until_unmuted");
    if (isToday(mute.until, words)) return tr(words, "muted_until_time").arg(hourOf(mute.until, words));
    return tr(words, "muted_until_day").arg(dayOf(mute.until, words), hourOf(mute.until, words));
}

ConfigMonitorStatus statusOfCheck(SystemCheckOutcome outcome) {
    switch (outcome) {
    case SystemCheckOutcome::ok: return ConfigMonitorStatus::ok;
    case SystemCheckOutcome::notEnabled: return ConfigMonitorStatus::notEnabled;
    case SystemCheckOutcome::wrongLogin: return ConfigMonitorStatus::wrongLogin;
    // There is no card status for an incompatible system, so it is shown as unknown.
    case SystemCheckOutcome::incompatible: return ConfigMonitorStatus::unknown;
    case SystemCheckOutcome::unreachable: return ConfigMonitorStatus::unreachable;
    case SystemCheckOutcome::certificateChanged: return ConfigMonitorStatus::certificateChanged;
    }
    // An outcome outside the enumerators counts as unreachable, never as ok.
    return ConfigMonitorStatus::unreachable;
}

} // namespace nubrela
