#pragma once

#include <QString>

namespace nubrela::stress {

// The alert loop's steps, the same in every process: step s (from 1) rewrites the unread list and
// the signature set of one system, s modulo the number of systems; step 0 is what an older release
// left in the INI file for every system. Every entry of a list names its step and the list's
// length, so a list cut short, or mixed from two writes, cannot pass for a whole one.
inline constexpr int kAlertSystems = 6;

QString alertSystemId(int system);
int systemOfStep(qint64 step);
// The last step at or before `step` that wrote the system (0 when none did since the seed).
qint64 lastStepOf(int system, qint64 step);

QString unreadTextAt(int system, qint64 step);
QString stateTextAt(int system, qint64 step);
// The step the text belongs to, for that system; -1 when it is no step's text.
qint64 stepOfUnreadText(int system, const QString &text);
qint64 stepOfStateText(int system, const QString &text);

} // namespace nubrela::stress
