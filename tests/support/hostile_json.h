#pragma once

#include <QByteArray>
#include <QStringBuilder>

#include <cstddef>

namespace nubrela::testing {

// Pieces of JSON text of the shapes a hostile peer sends, sized against the reading limits.

// depth arrays, each inside the one before: "[[[]]]" for 3.
inline QByteArray nestedArrays(int depth) {
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

// count members "m0":0,"m1":0,... without the braces, for an object that has others too.
inline QByteArray numberedMembers(std::size_t count) {
    QByteArray text;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) text += ',';
        text += "\"m" + QByteArray::number(qulonglong(i)) + "\":0";
    }
    return text;
}

// count copies of element, separated by commas, without the brackets.
inline QByteArray repeatedElements(std::size_t count, const QByteArray &element) {
    QByteArray text;
    text.reserve(qsizetype(count * (element.size() + 1)));
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) text += ',';
        text += element;
    }
    return text;
}

// A JSON string of quotes and letters, as long as the text around it needs to reach size bytes.
inline QByteArray paddingString(qsizetype size, qsizetype around) {
    return '"' + QByteArray(qMax<qsizetype>(0, size - around - 2), 'x') + '"';
}

} // namespace nubrela::testing
