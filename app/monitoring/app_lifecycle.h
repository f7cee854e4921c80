#pragma once

#include <Qt>

namespace nubrela {

// The application lifecycle as the monitor reacts to it: resumed refreshes polling, detached
// stops it, the others change nothing.
enum class AppLifecycleState { detached, resumed, inactive, hidden, paused };

// Qt's states on the desktop: active when the window has focus again or was restored.
constexpr AppLifecycleState lifecycleStateFromQt(Qt::ApplicationState state) {
    switch (state) {
    case Qt::ApplicationActive: return AppLifecycleState::resumed;
    case Qt::ApplicationInactive: return AppLifecycleState::inactive;
    case Qt::ApplicationHidden: return AppLifecycleState::hidden;
    case Qt::ApplicationSuspended: return AppLifecycleState::paused;
    }
    return AppLifecycleState::inactive;
}

} // namespace nubrela
