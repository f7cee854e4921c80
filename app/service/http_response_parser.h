#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>

#include <optional>

namespace nubrela {

// A unit is a small device: anything larger than this is not an answer we can use. The body limit
// still holds an alert list of some twenty thousand alerts of two hundred bytes, far more than a
// unit reports for ten seconds, and is read to its end well inside the shortest time limit.
inline constexpr qsizetype kMaxAnswerBodyBytes = qsizetype{4} * 1024 * 1024;

struct HttpResponseLimits {
    qsizetype maxHeaderBytes =
        qsizetype{64} * 1024; // all status lines and fields, interim answers and trailers too
    qsizetype maxBodyBytes = kMaxAnswerBodyBytes; // the body as delivered, after chunked framing is removed
};

// Reads one HTTP/1.x answer to a GET from bytes as they arrive, in pieces of any size. Interim
// (1xx) answers are skipped; the body is framed by chunked transfer coding, by Content-Length, or
// by the end of the connection. Anything malformed or over the limits fails the answer for good.
class HttpResponseParser {
public:
    enum class Progress { needMore, complete, failed };

    explicit HttpResponseParser(HttpResponseLimits limits = {});

    Progress feed(QByteArrayView bytes);
    // The peer closed the connection: ends an answer whose body runs until the close; any other
    // unfinished answer was cut short and fails.
    Progress finishAtClose();

    Progress progress() const { return m_progress; }
    int statusCode() const { return m_statusCode; }
    // Every field of that name (without regard to case), joined by ", "; empty when there is none.
    QByteArray header(QByteArrayView name) const;
    const QByteArray &body() const { return m_body; }

private:
    enum class Stage {
        statusLine,
        fields,
        bodyByLength,
        bodyUntilClose,
        chunkSize,
        chunkData,
        chunkEnd,
        trailers,
        done
    };

    void run();
    bool takeLine(QByteArrayView &line);
    bool readStatusLine(QByteArrayView line);
    bool readField(QByteArrayView line, bool keep);
    bool startBody();
    bool readChunkSize(QByteArrayView line);
    void takeBodyBytes();
    void fail() { m_progress = Progress::failed; }

    HttpResponseLimits m_limits;
    Progress m_progress = Progress::needMore;
    Stage m_stage = Stage::statusLine;
    QByteArray m_buffer; // received, not yet consumed from m_read on
    qsizetype m_read = 0;
    qsizetype m_scanned = 0; // no line end in m_buffer before this offset
    qsizetype m_headerBytes = 0;
    qsizetype m_remaining = 0; // of the Content-Length body or of the current chunk
    int m_statusCode = 0;
    QList<QPair<QByteArray, QByteArray>> m_fields; // names in lower case, values trimmed
    QByteArray m_body;
};

} // namespace nubrela
