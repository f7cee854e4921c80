/*
 * Checks the HTTP answer parser by feeding it raw bytes and comparing the state it ends in and,
 * for a complete answer, the status, body and content type. One table of cases goes through three
 * ways: whole, split in two at each offset, and a byte at a time, so a result may not depend on
 * how the data arrives in pieces. A close is signalled after the last byte where the case asks for
 * it. Two further tests cover bytes that follow an ended answer, and a large body under the
 * default limits.
 */
#include "app/service/http_response_parser.h"

#include <gtest/gtest.h>

#include <optional>

namespace nubrela {
namespace {

using Progress = HttpResponseParser::Progress;

// A case that does not complete names just its progress; the defaults fill the other members and
// expectOutcome() leaves them uncompared. In a complete case they do count, so an omitted
// contentType demands an empty one.
struct Expected {
    Progress progress;
    int statusCode = 0;
    QByteArray body{};
    QByteArray contentType{};
};

// The closing flag can decide the result on its own: "Content-Length: 5" followed by "ab" is
// needMore while the connection stays open and failed once it closes.
struct Case {
    const char *name;
    // A QByteArray carries its own length, which the case with a zero byte inside a value needs:
    // built from the literal alone it would stop at that byte, so it passes the full count of 29.
    QByteArray bytes;
    bool closeAtEnd; // the peer closes the connection after the last byte
    Expected want;
};

// Small limits, so the oversized cases stay readable.
constexpr HttpResponseLimits kLimits{200, 64};

// 7 + 200 + 2 = 209 bytes, so this one line exceeds the 200 that kLimits allows for fields. It has
// to stay above kCases, which reads it during initialization in the order of definition.
const QByteArray kLongField = "X-Pad: " + QByteArray(200, 'a') + "\r\n";

// clang-format off
const Case kCases[] = {
    {"content length", "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}", false,
     {Progress::complete, 200, "{}", "application/json"}},
    {"bytes after the length are not the body", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}trailing", false,
     {Progress::complete, 200, "{}"}},
    {"zero length", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", false, {Progress::complete, 404, ""}},
    {"repeated equal lengths", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 2, 2\r\n\r\nok", false,
     {Progress::complete, 200, "ok"}},
    {"names without regard to case, values trimmed", "HTTP/1.1 200 OK\r\ncOnTeNt-LeNgTh:\t 2 \r\nCONTENT-TYPE:text/plain\r\n\r\nok",
     false, {Progress::complete, 200, "ok", "text/plain"}},
    {"two Content-Type fields are joined", "HTTP/1.1 200 OK\r\nContent-Type: a/b\r\nContent-Type: c/d\r\nContent-Length: 0\r\n\r\n",
     false, {Progress::complete, 200, "", "a/b, c/d"}},
    {"bare line feeds", "HTTP/1.1 200 OK\nContent-Length: 2\n\nok", false, {Progress::complete, 200, "ok"}},
    {"no reason phrase", "HTTP/1.1 200\r\nContent-Length: 2\r\n\r\nok", false, {Progress::complete, 200, "ok"}},
    {"HTTP/1.0", "HTTP/1.0 200 OK\r\n\r\nuntil close", true, {Progress::complete, 200, "until close"}},
    {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{\"\r\nA\r\na\":1234567\r\n2\r\n8}\r\n0\r\n\r\n",
     false, {Progress::complete, 200, "{\"a\":12345678}"}},
    {"chunk extensions, trailers, upper-case hex", "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n"
     "0A;name=value ; other\r\n0123456789\r\n0;last\r\nExpires: never\r\nX-Check: 1\r\n\r\n",
     false, {Progress::complete, 200, "0123456789"}},
    {"chunked wins over a length", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n",
     false, {Progress::complete, 200, "ok"}},
    {"read until close", "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\nall of it", true,
     {Progress::complete, 200, "all of it", "text/plain"}},
    {"empty body until close", "HTTP/1.1 500 Oops\r\n\r\n", true, {Progress::complete, 500, ""}},
    {"no content on 204 and 304", "HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\n", false, {Progress::complete, 204, ""}},
    {"interim answers skipped", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n"
     "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", false, {Progress::complete, 200, "ok"}},
    {"redirect fields", "HTTP/1.1 302 Found\r\nLocation: /next\r\nContent-Length: 0\r\n\r\n", false,
     {Progress::complete, 302, ""}},

    {"waiting for the rest of the length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nab", false, {Progress::needMore}},
    {"waiting for the last chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n", false,
     {Progress::needMore}},
    {"cut short inside the length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nab", true, {Progress::failed}},
    {"cut short inside a chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab", true, {Progress::failed}},
    {"cut short before the trailers end", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n", true,
     {Progress::failed}},
    {"cut short inside the fields", "HTTP/1.1 200 OK\r\nContent-Le", true, {Progress::failed}},
    {"closed before any answer", "", true, {Progress::failed}},

    {"fields over the limit", "HTTP/1.1 200 OK\r\n" + kLongField + "\r\n", false, {Progress::failed}},
    {"fields over the limit before any line end", "HTTP/1.1 200 OK\r\nX-Pad: " + QByteArray(300, 'a'), false,
     {Progress::failed}},
    {"interim answers count towards the limit",
     "HTTP/1.1 100 Continue\r\n\r\n"
     "HTTP/1.1 100 Continue\r\nX-A: " + QByteArray(80, 'a') + "\r\n\r\n"
     "HTTP/1.1 200 OK\r\nX-B: " + QByteArray(80, 'b') + "\r\nContent-Length: 0\r\n\r\n",
     false, {Progress::failed}},
    {"trailers count towards the limit",
     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n" + kLongField + "\r\n", false, {Progress::failed}},
    {"length over the limit", "HTTP/1.1 200 OK\r\nContent-Length: 65\r\n\r\n", false, {Progress::failed}},
    {"huge length", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n", false, {Progress::failed}},
    {"chunks over the limit", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n20\r\n" + QByteArray(32, 'a') +
     "\r\n21\r\n" + QByteArray(33, 'b') + "\r\n0\r\n\r\n", false, {Progress::failed}},
    {"huge chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFFFFFF\r\n", false,
     {Progress::failed}},
    {"body until close over the limit", "HTTP/1.1 200 OK\r\n\r\n" + QByteArray(65, 'a'), false, {Progress::failed}},

    {"not HTTP at all", "SSH-2.0-OpenSSH_9.2\r\n", false, {Progress::failed}},
    {"not HTTP, no line end yet", "\x16\x03\x01", false, {Progress::failed}},
    {"HTTP/2 status line", "HTTP/2 200\r\n\r\n", false, {Progress::failed}},
    {"two-digit status", "HTTP/1.1 20 OK\r\n\r\n", false, {Progress::failed}},
    {"status with a letter", "HTTP/1.1 2x0 OK\r\n\r\n", false, {Progress::failed}},
    {"no space after the status", "HTTP/1.1 200OK\r\n\r\n", false, {Progress::failed}},
    {"status below 100", "HTTP/1.1 099 Low\r\n\r\n", false, {Progress::failed}},
    {"leading empty line", "\r\nHTTP/1.1 200 OK\r\n\r\n", false, {Progress::failed}},
    {"folded field", "HTTP/1.1 200 OK\r\nX-Long: part one\r\n part two\r\nContent-Length: 0\r\n\r\n", false,
     {Progress::failed}},
    {"space before the colon", "HTTP/1.1 200 OK\r\nContent-Length : 0\r\n\r\n", false, {Progress::failed}},
    {"field without a colon", "HTTP/1.1 200 OK\r\nContent-Length\r\n\r\n", false, {Progress::failed}},
    {"empty field name", "HTTP/1.1 200 OK\r\n: value\r\n\r\n", false, {Progress::failed}},
    {"control character in a value", QByteArray("HTTP/1.1 200 OK\r\nX-A: a\0b\r\n\r\n", 29), false, {Progress::failed}},
    {"bare carriage return in a value", "HTTP/1.1 200 OK\r\nX-A: a\rb\r\nContent-Length: 0\r\n\r\n", false,
     {Progress::failed}},
    {"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", false, {Progress::failed}},
    {"lengths that disagree", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nabc", false,
     {Progress::failed}},
    {"length list that disagrees", "HTTP/1.1 200 OK\r\nContent-Length: 2, 3\r\n\r\nabc", false, {Progress::failed}},
    {"a coding we did not ask for", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n", false,
     {Progress::failed}},
    {"switching protocols unasked", "HTTP/1.1 101 Switching Protocols\r\nUpgrade: h2c\r\n\r\n", false, {Progress::failed}},
    {"chunk size not hexadecimal", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false, {Progress::failed}},
    {"chunk without its line end", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nokX\r\n0\r\n\r\n", false,
     {Progress::failed}},
    {"garbage after the chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2 x\r\nok\r\n0\r\n\r\n", false,
     {Progress::failed}},
    {"malformed trailer", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n bad\r\n\r\n", false,
     {Progress::failed}},
};
// clang-format on

struct Outcome {
    Progress progress;
    int statusCode;
    // parse() and the byte-by-byte test fill this struct by position, so the order of the members
    // must match their braces.
    QByteArray body, contentType;
};

// Feeds the bytes in pieces that end at the given offsets, then the rest.
Outcome parse(const Case &c, std::initializer_list<qsizetype> cuts = {}) {
    // A new parser for each call, because a parser that has completed or failed stays that way and
    // would spoil the next case.
    HttpResponseParser parser(kLimits);
    qsizetype from = 0;
    // Cuts are offsets from the start of the bytes, not piece lengths, and must ascend and stay
    // within the size, as sliced() requires. With a cut of 5 in 21 bytes, the loop feeds bytes 0
    // to 4 and the call after it feeds the other 16.
    for (const qsizetype cut : cuts) {
        parser.feed(QByteArrayView(c.bytes).sliced(from, cut - from));
        from = cut;
    }
    // With no cuts this feeds the whole case. With a cut at the very end it feeds an empty view,
    // which must leave the result unchanged.
    parser.feed(QByteArrayView(c.bytes).sliced(from));
    // Has to follow the last feed: the close is what completes a body without a length, and what
    // turns an unfinished answer into a failure.
    if (c.closeAtEnd) parser.finishAtClose();
    // The lookup uses lower case while the cases spell the name in several ways, so it also relies
    // on header() ignoring case.
    return {parser.progress(), parser.statusCode(), parser.body(), parser.header("content-type")};
}

// The ASSERT leaves this function alone, not the calling test, so after a wrong progress the
// remaining cases still run.
void expectOutcome(const Outcome &got, const Expected &want) {
    ASSERT_EQ(got.progress, want.progress);
    if (want.progress != Progress::complete) return;
    EXPECT_EQ(got.statusCode, want.statusCode);
    EXPECT_EQ(got.body, want.body);
    EXPECT_EQ(got.contentType, want.contentType);
}

TEST(HttpResponseParser, EveryCaseInOnePiece) {
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.name);
        expectOutcome(parse(c), c.want);
    }
}

// The split falls inside line ends, field names, chunk sizes and bodies in turn, so the parser has
// to resume from whatever it has kept.
TEST(HttpResponseParser, TheSameResultSplitAtEveryByteBoundary) {
    for (const auto &c : kCases) {
        // The upper bound is inclusive: a case of 21 bytes is run 22 times, and the cuts at 0 and
        // 21 each make one piece empty. The case without bytes still runs once, as two empty
        // feeds.
        for (qsizetype cut = 0; cut <= c.bytes.size(); ++cut) {
            SCOPED_TRACE(std::string(c.name) + " cut at " + std::to_string(cut));
            expectOutcome(parse(c, {cut}), c.want);
        }
    }
}

TEST(HttpResponseParser, TheSameResultOneByteAtATime) {
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.name);
        HttpResponseParser parser(kLimits);
        // The view points at the loop variable, which is valid for this one iteration; the parser
        // has to take the byte in before feed() returns. The case without bytes makes no feed here
        // and goes straight to the close.
        for (const char byte : c.bytes) parser.feed(QByteArrayView(&byte, 1));
        if (c.closeAtEnd) parser.finishAtClose();
        expectOutcome({parser.progress(), parser.statusCode(), parser.body(), parser.header("content-type")},
                      c.want);
    }
}

// Complete and failed are both final. Neither further bytes nor the close may alter them.
TEST(HttpResponseParser, AnEndedAnswerIgnoresWhatFollows) {
    HttpResponseParser parser(kLimits);
    EXPECT_EQ(parser.feed("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"), Progress::complete);
    // A second answer with another status arrives on the ended parser; the checks below still want
    // 200 and "ok" from the first.
    EXPECT_EQ(parser.feed("HTTP/1.1 500 No\r\n\r\n"), Progress::complete);
    EXPECT_EQ(parser.finishAtClose(), Progress::complete);
    EXPECT_EQ(parser.statusCode(), 200);
    EXPECT_EQ(parser.body(), "ok");

    HttpResponseParser broken(kLimits);
    EXPECT_EQ(broken.feed("nonsense\r\n"), Progress::failed);
    // The bytes are a well-formed answer on their own, so the failure reported here can come just
    // from the state kept from the line before.
    EXPECT_EQ(broken.feed("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"), Progress::failed);
}

TEST(HttpResponseParser, ProductLimitsTakeALargeBody) {
    const QByteArray body(1024 * 1024, 'x');
    // Built without limits, so the defaults apply; the 64-byte body limit of kLimits would refuse
    // this length at once.
    HttpResponseParser parser;
    parser.feed(
        QByteArray("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n"));
    // 1 MiB in steps of 16 KiB makes 64 pieces. The body size must stay a multiple of the step,
    // since sliced() does not shorten a last piece that runs past the end.
    for (qsizetype at = 0; at < body.size(); at += 16 * 1024)
        parser.feed(QByteArrayView(body).sliced(at, 16 * 1024));
    EXPECT_EQ(parser.progress(), Progress::complete);
    EXPECT_EQ(parser.body(), body);
}

} // namespace
} // namespace nubrela
