/*
 * Keeps makers and preparations in two tables keyed by screen name and passes their callbacks one
 * shared context. The push and replace shorthands go through make(), so an unknown name returns
 * false before the navigator is touched.
 */
#include "app/screens/screen_factory.h"

#include "app/screens/navigator.h"

namespace nubrela {

// The context refers back to this very factory; a copied factory would carry a context that still
// pointed at the original, hence the deleted copy operations.
ScreenFactory::ScreenFactory(Services &services, Navigator &navigator, DialogPresenter &dialogs)
    : m_context{services, navigator, dialogs, *this} {}

void ScreenFactory::add(const QString &screen, Maker maker) {
    // Adding a name a second time replaces its earlier maker.
    m_makers.insert(screen, maker);
}

void ScreenFactory::addPreparation(const QString &screen, Preparation preparation) {
    m_preparations.insert(screen, preparation);
}

void ScreenFactory::prepare(const QString &screen, const ScreenArgs &args) {
    const auto it = m_preparations.constFind(screen);
    // Either callback of a preparation may be left unset, and calling an empty std::function would
    // throw.
    if (it != m_preparations.constEnd() && it->prepare) it->prepare(m_context, args);
    if (has(screen)) m_context.navigator.prepareView(screen);
}

void ScreenFactory::abandon(const QString &screen, const ScreenArgs &args) {
    const auto it = m_preparations.constFind(screen);
    if (it != m_preparations.constEnd() && it->abandon) it->abandon(m_context, args);
}

QObject *ScreenFactory::make(const QString &screen, ScreenArgs args) {
    const auto it = m_makers.constFind(screen);
    if (it == m_makers.constEnd()) return nullptr;
    return (*it)(m_context, std::move(args));
}

bool ScreenFactory::push(const QString &screen, ScreenArgs args) {
    QObject *state = make(screen, std::move(args));
    if (!state) return false;
    m_context.navigator.push(screen, state);
    return true;
}

bool ScreenFactory::replace(const QString &screen, ScreenArgs args) {
    QObject *state = make(screen, std::move(args));
    if (!state) return false;
    m_context.navigator.replace(screen, state);
    return true;
}

bool ScreenFactory::replaceAll(const QString &screen, ScreenArgs args) {
    QObject *state = make(screen, std::move(args));
    if (!state) return false;
    m_context.navigator.replaceAll(screen, state);
    return true;
}

} // namespace nubrela
