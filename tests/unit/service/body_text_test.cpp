/*
 * Follows a body from its Content-Type to UTF-8 text, testing the stages alone before the whole.
 * The header grammar yields a media type and an optional charset, and the strict check decides
 * which bytes are UTF-8. bodyTextAsUtf8 is then tested on header and body together, and gives no
 * text when the header, the charset or the bytes are unusable.
 */
#include "app/models/strict_utf8.h"
#include "app/service/body_text.h"

#include <QStringDecoder>

#include <gtest/gtest.h>

namespace nubrela {
namespace {

// An absent header is not an error: the empty value parses to an empty type without a charset,
// unlike a malformed one such as "application". Types come out in lower case and quotes around a
// charset are removed. A trailing semicolon is accepted, but a second charset makes the whole
// value fail.
TEST(BodyText, ContentTypeGrammar) {
    struct Case {
        const char *name;
        QByteArray value;
        bool parses;
        QByteArray type;
        std::optional<QByteArray> charset;
    };
    // clang-format off
    const Case cases[] = {
        {"none", "", true, "", std::nullopt},
        {"plain", "application/json", true, "application/json", std::nullopt},
        {"case folded", "Application/JSON", true, "application/json", std::nullopt},
        {"charset", "text/plain; charset=windows-1252", true, "text/plain", "windows-1252"},
        {"quoted charset", "text/plain;charset=\"utf-8\"", true, "text/plain", "utf-8"},
        {"parameter name case", "text/plain; CHARSET=utf-8", true, "text/plain", "utf-8"},
        {"other parameters", "application/json; q=1; charset=utf-8;", true, "application/json", "utf-8"},
        {"no subtype", "application", false, "", std::nullopt},
        {"no value", "text/plain; charset", false, "", std::nullopt},
        {"unterminated quote", "text/plain; charset=\"utf-8", false, "", std::nullopt},
        {"space inside the type", "application /json", false, "", std::nullopt},
        {"two charsets", "text/plain; charset=utf-8; charset=latin1", false, "", std::nullopt},
        {"garbage", "{}", false, "", std::nullopt},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto media = parseContentType(c.value);
        ASSERT_EQ(media.has_value(), c.parses);
        // A rejected value has no type or charset to look at, so those columns count only in rows
        // that parse.
        if (!media) continue;
        EXPECT_EQ(media->type, c.type);
        EXPECT_EQ(media->charset, c.charset);
    }
}

// The rows sit on both sides of the UTF-8 range rules. ED 9F BF is U+D7FF and valid, while ED A0
// 80 would be the surrogate U+D800. F4 8F BF BF is U+10FFFF, and F4 90 80 80 would be one above
// it. C0 AF is overlong because it spells 0x2F, which fits in one byte.
TEST(BodyText, StrictUtf8) {
    struct Case {
        const char *name;
        QByteArray bytes;
        bool valid;
    };
    // clang-format off
    const Case cases[] = {
        {"ascii", "{}", true},
        {"two bytes", "\xC3\xA8", true},
        {"four bytes", "\xF0\x9F\x94\x92", true},
        {"highest scalar", "\xF4\x8F\xBF\xBF", true},
        {"lone continuation", "\x80", false},
        {"overlong slash", "\xC0\xAF", false},
        {"overlong three bytes", "\xE0\x80\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"truncated", "\xE2\x82", false},
        {"cut short after text", "ok\xE2\x82", false},
        {"latin1 byte", "caf\xE9", false},
        {"lowest of three bytes", "\xE0\xA0\x80", true},
        {"last before the surrogates", "\xED\x9F\xBF", true},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", false},
        {"overlong lead C1", "\xC1\xBF", false},
        {"lead above F4", "\xF5\x80\x80\x80", false},
        {"third byte not a continuation", "\xE2\x82\x41", false},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isStrictUtf8(c.bytes), c.valid);
        // Checks that the decoder accepts and refuses the same bytes as the check; the decoded
        // text itself is not compared.
        EXPECT_EQ(decodeStrictUtf8(c.bytes).has_value(), c.valid);
    }
}

// The check reads bytes by hand; Qt's strict decoder is the reference for every lead byte with
// every second byte, and the continuations' edges after them.
TEST(BodyText, StrictUtf8AgreesWithQtsDecoderOnEveryShortSequence) {
    // Holds both ends of the continuation range 80 to BF with their outer neighbours, and the
    // splits 8F/90 and 9F/A0. The latter matter when the sequence starts one byte later, as in 41
    // E0 A0 80, where E0 needs A0 or higher next.
    const unsigned char edges[] = {0x00, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xFF};
    QByteArray bytes(4, '\0');
    int disagreements = 0;
    // Makes 256 * 256 * 10 * 10 * 3 = 19,660,800 checks, so work added inside the loops is
    // multiplied by that. Lengths 2 and 3 repeat the same bytes, which costs time but changes no
    // result.
    for (int lead = 0; lead < 256; ++lead)
        for (int second = 0; second < 256; ++second)
            for (const unsigned char third : edges)
                for (const unsigned char fourth : edges)
                    for (const qsizetype length : {2, 3, 4}) {
                        bytes[0] = char(lead);
                        bytes[1] = char(second);
                        bytes[2] = char(third);
                        bytes[3] = char(fourth);
                        const QByteArrayView sequence = QByteArrayView(bytes).first(length);
                        // A new decoder for each sequence keeps an earlier error from carrying
                        // over. Stateless makes a cut-off sequence such as E2 82 an error instead
                        // of input held back for a next call.
                        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
                        // Storing the result as a QString is what runs the conversion, since
                        // decode() returns a lazy object. Without it hasError() below would have
                        // nothing to report.
                        const QString decoded = decoder.decode(sequence);
                        // One side says valid and the other says error, so equal values mean
                        // disagreement. The counter rises only then, and only the first five are
                        // printed.
                        if (isStrictUtf8(sequence) == decoder.hasError() && ++disagreements <= 5)
                            ADD_FAILURE() << "disagree on " << sequence.toByteArray().toHex().constData();
                    }
    EXPECT_EQ(disagreements, 0);
}

TEST(BodyText, DecodesByContentTypeAndCharset) {
    // The bytes C3 A8 are one letter in UTF-8 but two characters in ISO-8859-1, so the same body
    // shows which charset was chosen.
    const QByteArray utf8Accented = "\"\xC3\xA8\"";
    struct Case {
        const char *name;
        QByteArray contentType;
        QByteArray body;
        // No value means that the body is refused, as for an unknown charset. Otherwise the text
        // is re-encoded: the windows-1252 byte 80 becomes the three bytes of the euro sign.
        std::optional<QByteArray> want; // UTF-8
    };
    // clang-format off
    const Case cases[] = {
        {"json without charset is UTF-8", "application/json", utf8Accented, QByteArray("\"è\"")},
        {"other type without charset is ISO-8859-1", "text/html", utf8Accented, QByteArray("\"Ã¨\"")},
        {"no Content-Type is ISO-8859-1", "", utf8Accented, QByteArray("\"Ã¨\"")},
        {"charset names the set", "text/plain; charset=utf-8", utf8Accented, QByteArray("\"è\"")},
        {"latin1 charset on json", "application/json; charset=ISO-8859-1", "\"\xE8\"", QByteArray("\"è\"")},
        {"every high ISO-8859-1 byte", "text/plain", "\xA0\xFF", QByteArray("\xC2\xA0\xC3\xBF")},
        {"windows-1252 euro", "application/json; charset=windows-1252", "\"\x80\"", QByteArray("\"€\"")},
        {"invalid UTF-8 under json", "application/json", "\"\xE8\"", std::nullopt},
        {"invalid UTF-8 under a UTF-8 charset", "text/plain; charset=UTF-8", "\xC0\xAF", std::nullopt},
        {"unknown charset", "application/json; charset=no-such-set", "{}", std::nullopt},
        {"Content-Type that does not parse", "application/", "{}", std::nullopt},
    };
    // clang-format on
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bodyTextAsUtf8(c.contentType, c.body), c.want);
    }
}

TEST(BodyText, AUtf8BodyIsTheSameBytesNotACopy) {
    const QByteArray body = QByteArray("{\"status\":\"1\"}").repeated(1000);
    const auto text = bodyTextAsUtf8("application/json", body);
    ASSERT_TRUE(text);
    // Compares the two pointers, not the characters, so an equal copy would fail.
    EXPECT_EQ(text->constData(), body.constData());
}

} // namespace
} // namespace nubrela
