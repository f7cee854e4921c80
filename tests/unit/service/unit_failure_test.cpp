/*
 * Checks how a failed exchange or an unwelcome status answer is turned into the reason reported
 * for it. failureOfExchange covers the cases in which no usable answer arrived;
 * failureOfStatusAnswer judges the HTTP code first and then, for 200, the JSON body. The reasons
 * have to stay distinct where a different remedy applies, such as a wrong login and a refused
 * connection.
 */
#include "app/service/unit_failure.h"

#include <gtest/gtest.h>

namespace nubrela {
namespace {

// The mapping is not one to one: connection and other both become connectionFailed, and a protocol
// error is reported as an unexpected answer.
TEST(UnitFailure, EachWayAnExchangeFailsKeepsItsOwnReason) {
    struct Case {
        ExchangeFailure failure;
        UnitFailureKind want;
    };
    // clang-format off
    const Case cases[] = {
        {ExchangeFailure::timedOut,      UnitFailureKind::timedOut},
        {ExchangeFailure::refused,       UnitFailureKind::refused},
        {ExchangeFailure::hostNotFound,  UnitFailureKind::hostNotFound},
        {ExchangeFailure::connection,    UnitFailureKind::connectionFailed},
        {ExchangeFailure::tls,           UnitFailureKind::tls},
        {ExchangeFailure::protocol,      UnitFailureKind::unexpectedAnswer},
        {ExchangeFailure::malformedText, UnitFailureKind::badAddress},
        {ExchangeFailure::other,         UnitFailureKind::connectionFailed},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.failure));
        // The status is 0, as there is no HTTP code to pass on.
        EXPECT_EQ(failureOfExchange(c.failure), (UnitFailure{c.want, 0}));
    }
}

TEST(UnitFailure, EachStatusAnswerKeepsItsOwnReason) {
    struct Case {
        const char *name;
        int code;
        QByteArray body;
        // Whether the configuration sends Basic credentials. It decides what a 401 means: with
        // them the web server has turned the login down, without them it is an HTTP error like
        // 503. The code is kept in both cases.
        bool webServerAuth;
        UnitFailure want;
    };
    // The type is JSON in all cases, even for the "<html>" body, so that case is decided by the
    // content and not by the header.
    const QByteArray json = "application/json";
    // clang-format off
    const Case cases[] = {
        {"enabled",            200, R"({"response":{"status":"1"}})", false, {UnitFailureKind::none}},
        {"disabled",           200, R"({"response":{"status":"0"}})", false, {UnitFailureKind::notEnabled}},
        {"wrong login",        200, R"({"response":{"message":"WRONG_USERNAME_OR_PASSWORD"}})", false,
                                                                              {UnitFailureKind::wrongLogin}},
        {"not json",           200, "<html>",                        false, {UnitFailureKind::unexpectedAnswer}},
        {"no response object", 200, R"({"status":"1"})",             false, {UnitFailureKind::unexpectedAnswer}},
        {"another status",     200, R"({"response":{"status":"7"}})", false, {UnitFailureKind::unexpectedAnswer}},
        {"server error",       503, "",                              false, {UnitFailureKind::httpStatus, 503}},
        {"401 without Basic",  401, "",                              false, {UnitFailureKind::httpStatus, 401}},
        {"401 with Basic",     401, "",                              true,  {UnitFailureKind::webServerLogin, 401}},
        {"403 with Basic",     403, "",                              true,  {UnitFailureKind::webServerLogin, 403}},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const UnitFailure got = failureOfStatusAnswer(UnitAnswer{c.code, json, c.body}, c.webServerAuth);
        // Compared as text, so that a failure prints the names of the reasons instead of raw
        // values.
        EXPECT_EQ(toString(got.kind), toString(c.want.kind));
        EXPECT_EQ(got.httpStatus, c.want.httpStatus);
    }
}

} // namespace
} // namespace nubrela
