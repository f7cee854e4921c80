#pragma once

class QQuickWindow;

namespace nubrela::host {

// For start-up measurements only (NUBRELA_REPORT_FIRST_FRAME set): prints "first-frame" on
// standard error when the window's first frame is on screen, and "home-drawn" when the first frame
// showing the home screen is; the splash before it waits for its own delay, which the measurement
// sets apart.
void reportStartUpFrames(QQuickWindow *window);

} // namespace nubrela::host
