#include "app/controlroom/unit_rendezvous.h"

#include <QByteArray>

namespace nubrela::unit_rendezvous {
namespace {

// FNV-1a over the bytes, then a 64-bit finaliser: FNV alone keeps too much of the last bytes'
// order, and ids that differ only at the end ("unit-1", "unit-2") would favour one watcher.
quint64 mixed(quint64 h) {
    h ^= h >> 30;
    h *= 0xbf58476d1ce4e5b9ULL;
    h ^= h >> 27;
    h *= 0x94d049bb133111ebULL;
    h ^= h >> 31;
    return h;
}

quint64 fnv1a(quint64 h, const QByteArray &bytes) {
    for (const char c : bytes) {
        h ^= quint64(static_cast<unsigned char>(c));
        h *= 0x100000001b3ULL;
    }
    return h;
}

} // namespace

quint64 weight(const QString &unitId, const QString &watcherId) {
    quint64 h = fnv1a(0xcbf29ce484222325ULL, watcherId.toUtf8());
    // A separator no id holds keeps ("ab", "c") and ("a", "bc") apart.
    h = fnv1a(h, QByteArray(1, '\0'));
    return mixed(fnv1a(h, unitId.toUtf8()));
}

QString owner(const QString &unitId, const QStringList &onlineWatchers) {
    QString best;
    quint64 bestWeight = 0;
    for (const QString &watcher : onlineWatchers) {
        const quint64 w = weight(unitId, watcher);
        if (best.isEmpty() || w > bestWeight || (w == bestWeight && watcher < best)) {
            best = watcher;
            bestWeight = w;
        }
    }
    return best;
}

} // namespace nubrela::unit_rendezvous
