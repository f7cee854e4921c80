#pragma once

#include "app/models/durations.h"

#include <QObject>
#include <QQmlEngine>
#include <QTimer>

namespace nubrela {

// The console's control bar when it hides itself: shown and hidden by taps and vertical drags on
// the pull handle, hidden again after the auto-hide delay without a press on the bar. With
// auto-hide off the bar is always shown and nothing here moves.
class WebViewControls : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the web console screen")
    Q_PROPERTY(bool autoHideEnabled READ autoHideEnabled NOTIFY changed)
    Q_PROPERTY(bool controlsVisible READ controlsVisible NOTIFY changed)
    Q_PROPERTY(bool isDraggingHandle READ isDraggingHandle NOTIFY changed)
    Q_PROPERTY(double handlePullOffset READ handlePullOffset NOTIFY changed)
public:
    static constexpr double kDragThreshold = 24.0; // logical pixels of drag for one show/hide
    static constexpr double kHandleTravel = 70.0;  // how far the handle follows a drag

    explicit WebViewControls(milliseconds autoHideDelay, QObject *parent = nullptr);

    bool autoHideEnabled() const { return m_autoHideEnabled; }
    bool controlsVisible() const { return m_controlsVisible; }
    bool isDraggingHandle() const { return m_isDraggingHandle; }
    double handlePullOffset() const { return m_handlePullOffset; }
    double dragAccumulator() const { return m_dragAccumulator; }
    bool autoHidePending() const { return m_autoHideTimer.isActive(); }
    int autoHideRemainingMs() const { return m_autoHideTimer.remainingTime(); } // -1 when not pending

    // The stored setting: with auto-hide on, the console opens with the bar hidden.
    void applyAutoHideSetting(bool enabled);

    Q_INVOKABLE void handleTapped();
    Q_INVOKABLE void handleDragStarted();
    Q_INVOKABLE void handleDragMoved(double dy); // down positive
    Q_INVOKABLE void handleDragEnded();          // also a cancelled drag
    Q_INVOKABLE void barPressed();

    void startAutoHide();
    void cancelAutoHide();
    void hideControls();
    void showControls();

Q_SIGNALS:
    void changed();

private:
    bool m_autoHideEnabled = false;
    bool m_controlsVisible = true;
    bool m_isDraggingHandle = false;
    double m_dragAccumulator = 0.0;
    double m_handlePullOffset = 0.0;
    QTimer m_autoHideTimer;
};

} // namespace nubrela
