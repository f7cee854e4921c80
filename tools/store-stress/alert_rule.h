#pragma once

namespace nubrela::stress {

// The alert tracking on the real store, for the kill loop aimed at notifications:
//   alerts-notify   polls three systems whose alert lists grow by one each round, for ever,
//                   printing "notified SYSTEM COUNT" as each notification is shown (before its
//                   commit) and "stored SYSTEM COUNT" once the round of that system is done
//   alerts-rule     reads the store as a fresh start would; "rule holds U S" (unread entries,
//                   seen signatures) when every seen alert is unread and none is unread twice,
//                   else the fault and exit 1
int alertsNotify();
int alertsRule();

} // namespace nubrela::stress
