#pragma once

#include "app/platform/profile.h"
#include "host/instance_lock.h"

#include <optional>

namespace nubrela::host {

// A copy that finds its profile running where it cannot reach it (another login of the same
// home) ends; started from a menu or at login it has no terminal, so it says why in a window, in
// the operator's stored language, and returns once that window is closed.
void showAnotherLoginNotice(const Profile &profile, const std::optional<InstanceLock::Holder> &holder);

} // namespace nubrela::host
