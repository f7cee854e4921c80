#pragma once

#include <QByteArray>
#include <QList>

namespace nubrela {

// One header of an outgoing request, as the unit client and the embedded browser both send them.
struct RequestHeader {
    QByteArray name;
    QByteArray value;
    friend bool operator==(const RequestHeader &, const RequestHeader &) = default;
};
using RequestHeaders = QList<RequestHeader>;

} // namespace nubrela
