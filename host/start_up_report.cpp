#include "host/start_up_report.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <atomic>
#include <cstdio>
#include <memory>

namespace nubrela::host {

namespace {

// Through the items as drawn, not the object tree: the navigation stack's pages need not be
// QObject children of what holds them.
bool showsItemNamed(const QQuickItem *item, const QString &name) {
    if (!item->isVisible() || qFuzzyIsNull(item->opacity())) return false;
    if (item->objectName() == name) return true;
    for (const QQuickItem *child : item->childItems())
        if (showsItemNamed(child, name)) return true;
    return false;
}

} // namespace

void reportStartUpFrames(QQuickWindow *window) {
    if (!qEnvironmentVariableIsSet("NUBRELA_REPORT_FIRST_FRAME")) return;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window, [] { std::fprintf(stderr, "first-frame\n"); },
        Qt::SingleShotConnection);
    // Both run where the frame is drawn (the render thread, or the GUI thread when there is none):
    // the scene is read while it is synchronised, the GUI thread held, and the frame made from that
    // scene is the next one swapped.
    auto homeInFrame = std::make_shared<std::atomic<bool>>(false);
    auto reported = std::make_shared<std::atomic<bool>>(false);
    QObject::connect(
        window, &QQuickWindow::afterSynchronizing, window,
        [window, homeInFrame] {
            if (!homeInFrame->load() && showsItemNamed(window->contentItem(), QStringLiteral("homeScreen")))
                homeInFrame->store(true);
        },
        Qt::DirectConnection);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [homeInFrame, reported] {
            if (homeInFrame->load() && !reported->exchange(true)) std::fprintf(stderr, "home-drawn\n");
        },
        Qt::DirectConnection);
}

} // namespace nubrela::host
