/*
 * Decides when the console's bar is visible, from taps and drags on its handle and from a
 * single-shot timer that hides it. Gestures act only while auto-hide is on. Showing the bar starts
 * the timer, a press on the bar restarts it, and hiding the bar stops it. Changes of visibility
 * are reported through changed().
 */
#include "app/features/console/web_view_controls.h"

#include <algorithm>

namespace nubrela {

WebViewControls::WebViewControls(milliseconds autoHideDelay, QObject *parent)
    : QObject(parent) {
    m_autoHideTimer.setSingleShot(true);
    m_autoHideTimer.setInterval(autoHideDelay);
    connect(&m_autoHideTimer, &QTimer::timeout, this, [this] {
        m_controlsVisible = false;
        Q_EMIT changed();
    });
}

void WebViewControls::applyAutoHideSetting(bool enabled) {
    m_autoHideEnabled = enabled;
    m_controlsVisible = !enabled;
    m_handlePullOffset = 0.0;
    Q_EMIT changed();
}

void WebViewControls::handleTapped() {
    if (!m_autoHideEnabled) return;
    if (m_controlsVisible)
        hideControls();
    else
        showControls();
}

void WebViewControls::handleDragStarted() {
    if (!m_autoHideEnabled) return;
    m_isDraggingHandle = true;
    m_dragAccumulator = 0.0;
    // The countdown stops when a drag begins; handleDragEnded starts it afresh if the bar is then
    // visible.
    cancelAutoHide();
    Q_EMIT changed();
}

void WebViewControls::handleDragMoved(double dy) {
    if (!m_autoHideEnabled) return;
    m_dragAccumulator += dy;
    m_handlePullOffset = std::clamp(m_handlePullOffset + dy, 0.0, kHandleTravel);
    Q_EMIT changed();
    // Moves add up until they pass the threshold: 10, 10 and 10 make 30, more than 24, so the bar
    // is shown and the sum restarts at zero. The handle's offset is counted separately and stays
    // between 0 and 70.
    if (m_dragAccumulator > kDragThreshold) {
        m_dragAccumulator = 0.0;
        showControls();
    } else if (m_controlsVisible && m_dragAccumulator < -kDragThreshold) {
        m_dragAccumulator = 0.0;
        hideControls();
    }
}

void WebViewControls::handleDragEnded() {
    if (!m_autoHideEnabled) return;
    m_isDraggingHandle = false;
    m_dragAccumulator = 0.0;
    m_handlePullOffset = 0.0;
    Q_EMIT changed();
    if (m_controlsVisible) startAutoHide();
}

void WebViewControls::barPressed() {
    if (m_controlsVisible) startAutoHide();
}

void WebViewControls::startAutoHide() {
    if (!m_autoHideEnabled) return;
    cancelAutoHide();
    m_autoHideTimer.start();
}

void WebViewControls::cancelAutoHide() {
    m_autoHideTimer.stop();
}

void WebViewControls::hideControls() {
    if (!m_autoHideEnabled || !m_controlsVisible) return;
    cancelAutoHide();
    m_controlsVisible = false;
    Q_EMIT changed();
}

void WebViewControls::showControls() {
    // A bar already visible is left as it is, and its countdown is not restarted.
    if (!m_autoHideEnabled || m_controlsVisible) return;
    m_controlsVisible = true;
    Q_EMIT changed();
    startAutoHide();
}

} // namespace nubrela
