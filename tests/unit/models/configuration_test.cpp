/*
 * Checks how a configuration is read from JSON, written back, copied with changes and stored as a
 * list. The tests share two records: a minimal one with only the required members and a full one
 * with every optional field set. Comparisons mostly go through toJson, so a field that gets lost
 * on the way shows up as a difference.
 */
#include "app/models/configuration.h"
#include "app/models/json_text.h"
#include "app/models/uuid.h"

#include <gtest/gtest.h>

using namespace nubrela;

namespace {

// These five members are the required ones; the type table below starts from this record and
// changes one member at a time.
Json minimalRecord() {
    return Json::parse(R"({"name":"Centrale","url":"10.0.0.5","port":8080,"username":"op","password":"pw"})");
}

// Each flag has the opposite of its default, so a field dropped in a round trip would fall back
// and be noticed. The name and password carry a non-ASCII letter, a space, & and = to check that
// text survives unchanged.
Configuration fullRecord() {
    return Configuration({.id = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"),
                          .name = QStringLiteral("Magazzino è"),
                          .url = QStringLiteral("unit.example"),
                          .port = 443,
                          .username = QStringLiteral("operatore"),
                          .password = QStringLiteral("p&s=w rd"),
                          .useMobileUI = false,
                          .enableVisuale = true,
                          .visuale = QStringLiteral("12"),
                          .useHttps = true,
                          .enableWebServerAuth = true,
                          .webServerUsername = QStringLiteral("web"),
                          .webServerPassword = QStringLiteral("secret"),
                          .enableAlertNotifications = true});
}

} // namespace

TEST(ConfigurationJson, MinimalObjectTakesEveryDefault) {
    const auto a = Configuration::fromJson(minimalRecord());
    const auto b = Configuration::fromJson(minimalRecord());
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->useMobileUI());
    EXPECT_FALSE(a->enableVisuale() || a->useHttps() || a->enableWebServerAuth() ||
                 a->enableAlertNotifications());
    EXPECT_TRUE(a->webServerUsername().isEmpty() && a->webServerPassword().isEmpty());
    EXPECT_FALSE(a->visuale().has_value());
    EXPECT_EQ(a->port(), 8080);
    EXPECT_TRUE(isUuidV4Text(a->id()));
    // A record without an id gets a new one at each reading, so the same text read twice gives two
    // different records.
    EXPECT_NE(a->id(), b->id());
}

TEST(ConfigurationJson, RoundTripKeepsEveryFieldAndMemberOrder) {
    const Configuration original = fullRecord();
    const Json json = original.toJson();
    // Compared as text, because the order of the members is part of what is checked.
    EXPECT_EQ(
        compactJson(json),
        QStringLiteral(
            R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","name":"Magazzino è","url":"unit.example",)"
            R"("port":443,"username":"operatore","password":"p&s=w rd","useMobileUI":false,)"
            R"("enableVisuale":true,"visuale":"12","useHttps":true,"enableWebServerAuth":true,)"
            R"("webServerUsername":"web","webServerPassword":"secret","enableAlertNotifications":true})"));
    const auto back = Configuration::fromJson(json);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->toJson(), json);

    const auto noView = Configuration::fromJson(minimalRecord());
    ASSERT_TRUE(noView);
    // An absent view is written as null rather than left out, and null is read back as absent.
    EXPECT_TRUE(noView->toJson()["visuale"].is_null());
    EXPECT_FALSE(Configuration::fromJson(noView->toJson())->visuale().has_value());
}

// Each row sets or removes one member of the minimal record. A port must be an integer that fits a
// signed 64-bit number: 700000 passes, since the range of real ports is not checked here, while
// 8080.0 and 8e3 are floats and fail. Null is accepted for optional members, which then take their
// default, but not for required ones.
TEST(ConfigurationJson, TypeRulesOfEveryMember) {
    struct Case {
        const char *name;
        const char *member;
        Json value; // null json = remove the member
        bool accepted;
    };
    const Json removed; // null
    // clang-format off
    const Case cases[] = {
        {"port as integer", "port", 65535, true},
        {"port beyond 16 bits is still a number", "port", 700000, true},
        {"port as digit string", "port", "8080", false},
        {"port with fraction", "port", 8080.5, false},
        {"port written as float", "port", Json::parse("8080.0"), false},
        {"port with exponent", "port", Json::parse("8e3"), false},
        {"port beyond 64 bits", "port", Json::parse("18446744073709551615"), false},
        {"port missing", "port", removed, false},
        {"name missing", "name", removed, false},
        {"name as number", "name", 5, false},
        {"url missing", "url", removed, false},
        {"username missing", "username", removed, false},
        {"password as null", "password", nullptr, false},
        {"truth value as string", "useHttps", "true", false},
        {"truth value as number", "useMobileUI", 1, false},
        {"truth value null takes default", "enableWebServerAuth", nullptr, true},
        {"view as number", "visuale", 12, false},
        {"view as string", "visuale", "12", true},
        {"view null", "visuale", nullptr, true},
        {"id as number", "id", 7, false},
        {"web server user as bool", "webServerUsername", false, false},
        {"unknown member ignored", "colour", "blue", true},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Json json = minimalRecord();
        // A null value means two things, and the row's name decides: "port missing" erases the
        // member, while "password as null" stores a null. A new row that is meant to store null
        // therefore needs the word null in its name.
        if (c.value.is_null() && std::string(c.name).find("null") == std::string::npos)
            json.erase(c.member);
        else
            json[c.member] = c.value;
        QString error;
        const auto record = Configuration::fromJson(json, &error);
        EXPECT_EQ(record.has_value(), c.accepted);
        if (!c.accepted) {
            // The error must name the member at fault, not just report a failure.
            EXPECT_TRUE(error.contains(QLatin1String(c.member))) << error.toStdString();
        }
    }
    EXPECT_FALSE(Configuration::fromJson(Json::array()));
    EXPECT_FALSE(Configuration::fromJson(Json("text")));
}

TEST(ConfigurationCopy, GivenFieldsReplaceAbsentOnesKeep) {
    const Configuration original = fullRecord();
    const Configuration renamed = original.copyWith({.name = QStringLiteral("Nuovo")});
    EXPECT_EQ(renamed.id(), original.id());
    EXPECT_EQ(renamed.name(), QStringLiteral("Nuovo"));
    Json expected = original.toJson();
    expected["name"] = "Nuovo";
    // Comparing the whole record shows that the rename touched no other field.
    EXPECT_EQ(renamed.toJson(), expected);

    // An absent view keeps the earlier one: an edit with the view switched off must not lose it.
    const Configuration viewOff = original.copyWith({.enableVisuale = false, .visuale = std::nullopt});
    // A nullopt is the same as a field not given, so copyWith cannot be used to clear the view.
    EXPECT_EQ(viewOff.visuale(), std::optional<QString>(QStringLiteral("12")));
    EXPECT_FALSE(viewOff.enableVisuale());
}

TEST(ConfigurationList, EncodesCompactlyAndDecodesStrictly) {
    EXPECT_EQ(encodeConfigurations({}), QStringLiteral("[]"));
    const ConfigurationList two{fullRecord(), *Configuration::fromJson(minimalRecord())};
    const auto back = decodeConfigurations(encodeConfigurations(two));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 2);
    EXPECT_EQ(back->at(0).toJson(), two.at(0).toJson());
    // The minimal record got its id when it was read, and that id must survive storing; otherwise
    // the system would be a different one after each load.
    EXPECT_EQ(back->at(1).id(), two.at(1).id());

    // Decoding is all or nothing: an element that is not an object, or a record that lacks
    // required members, fails the whole list instead of being skipped.
    for (const char *bad : {"", "{", "{}", "[1]", "[{\"name\":\"x\"}]", "null"}) {
        SCOPED_TRACE(bad);
        QString error;
        EXPECT_FALSE(decodeConfigurations(QString::fromUtf8(bad), &error));
        EXPECT_FALSE(error.isEmpty());
    }
}
