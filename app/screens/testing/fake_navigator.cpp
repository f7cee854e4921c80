/*
 * Keeps a stack of screen states in memory, the last element being the top, and logs the
 * navigation calls made on it. The navigator owns the states it is given. One that leaves the
 * stack is marked closed at once but deleted through deleteLater(), so it goes only when events
 * are processed. The logs keep plain pointers, which may outlive their states.
 */
#include "app/screens/testing/fake_navigator.h"

#include "app/screens/still_shown.h"

namespace nubrela::testing {

FakeNavigator::~FakeNavigator() {
    // Null when no page waits, which delete accepts. A prepared page that was shown is no longer
    // held here, so it is not deleted twice.
    delete m_waiting.state;
    while (!m_stack.empty()) {
        Page page = m_stack.back();
        m_stack.pop_back();
        destroy(page);
    }
}

void FakeNavigator::destroy(Page page) {
    delete page.state;
}

void FakeNavigator::push(const QString &screen, QObject *state) {
    settlePrepared(state);
    m_calls.append({QStringLiteral("push"), screen, state});
    m_stack.push_back({screen, state});
}

void FakeNavigator::replace(const QString &screen, QObject *state) {
    settlePrepared(state);
    m_calls.append({QStringLiteral("replace"), screen, state});
    if (!m_stack.empty()) {
        Page old = m_stack.back();
        m_stack.back() = {screen, state};
        StillShown::markClosed(old.state);
        old.state->deleteLater();
    } else {
        m_stack.push_back({screen, state});
    }
}

void FakeNavigator::replaceAll(const QString &screen, QObject *state) {
    settlePrepared(state);
    m_calls.append({QStringLiteral("replaceAll"), screen, state});
    std::vector<Page> old;
    old.swap(m_stack);
    m_stack.push_back({screen, state});
    // Later, as the real stack does: the caller may still be running inside one of them.
    for (Page &page : old) {
        StillShown::markClosed(page.state);
        page.state->deleteLater();
    }
}

void FakeNavigator::pop(QObject *state) {
    settlePrepared(nullptr);
    m_calls.append({QStringLiteral("pop"), QString(), state});
    // The call is logged even when the state is not on top; the stack then stays as it is.
    if (m_stack.empty() || m_stack.back().state != state) return;
    Page page = m_stack.back();
    m_stack.pop_back();
    StillShown::markClosed(page.state);
    page.state->deleteLater();
}

void FakeNavigator::preparePage(const QString &screen, QObject *state) {
    settlePrepared(nullptr);
    m_preparedPages.append({QStringLiteral("preparePage"), screen, state});
    // At most one page waits: the call above has already discarded an earlier one.
    m_waiting = {screen, state};
}

void FakeNavigator::settlePrepared(QObject *shown) {
    QObject *prepared = m_waiting.state;
    m_waiting = {QString(), nullptr};
    // With A prepared, push(A) keeps it for the stack, while push(B) closes A and deletes it
    // later.
    if (!prepared || prepared == shown) return;
    StillShown::markClosed(prepared);
    prepared->deleteLater();
}

void FakeNavigator::setRoot(const QString &screen, QObject *state) {
    // Goes in below whatever is there: a stack of A becomes B, A, and A stays on top.
    m_stack.insert(m_stack.begin(), {screen, state});
}

void FakeNavigator::popTop() {
    if (m_stack.empty()) return;
    Page page = m_stack.back();
    m_stack.pop_back();
    StillShown::markClosed(page.state);
    page.state->deleteLater();
}

} // namespace nubrela::testing
