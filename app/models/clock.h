#pragma once

#include <QDateTime>

#include <functional>

namespace nubrela {

// The wall clock, as a value: components that compare times with "now" take one, so tests can
// move time on instead of waiting for it.
using Clock = std::function<QDateTime()>;

inline Clock systemClock() {
    return [] { return QDateTime::currentDateTime(); };
}

} // namespace nubrela
