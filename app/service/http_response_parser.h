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
inline constexpr qsizetype kMaxAnswerBodyBytes = 4 * 1024 * 1024;

struct HttpResponseLimits {
    qsizetype maxHeaderBytes = 64 * 1024; // all status lines and fields, interim answers and trailers too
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

    Progress progress() const { return progress_; }
    int statusCode() const { return statusCode_; }
    // Every field of that name (without regard to case), joined by ", "; empty when there is none.
    QByteArray header(QByteArrayView name) const;
    const QByteArray &body() const { return body_; }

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
    void fail() { progress_ = Progress::failed; }

    HttpResponseLimits limits_;
    Progress progress_ = Progress::needMore;
    Stage stage_ = Stage::statusLine;
    QByteArray buffer_; // received, not yet consumed from read_ on
    qsizetype read_ = 0;
    qsizetype scanned_ = 0; // no line end in buffer_ before this offset
    qsizetype headerBytes_ = 0;
    qsizetype remaining_ = 0; // of the Content-Length body or of the current chunk
    int statusCode_ = 0;
    QList<QPair<QByteArray, QByteArray>> fields_; // names in lower case, values trimmed
    QByteArray body_;
};

} // namespace nubrela
