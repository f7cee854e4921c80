#pragma once

#include <QQuickItem>
#include <QString>

namespace nubrela::bench {

// The first item of that object name in the tree under root, depth first; null when none.
inline QQuickItem *findItem(QQuickItem *root, const QString &name) {
    if (!root) return nullptr;
    if (root->objectName() == name) return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findItem(child, name)) return found;
    return nullptr;
}

} // namespace nubrela::bench
