#include "shared/data/json_support.h"
#include "shared/domain/app_exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace inkvale;

namespace {
// The code and message of the failure a read raises, or nothing when it succeeds.
std::optional<std::pair<QString, QString>> strictReadFailure(const std::function<void()> &read) {
    try {
        read();
    } catch (const AppException &error) {
        return std::make_pair(error.code(), error.message());
    }
    return std::nullopt;
}
} // namespace

TEST(JsonStrictReadersTest, MissingOrNullGivesTheFallbackAndTypesAreExact) {
    const Json object = Json::parse(R"({"flag": true, "count": 7, "ratio": 2, "half": 0.5, "name": "林",
        "nothing": null, "map": {"a": 1}, "list": [1], "big": 18446744073709551615})");
    EXPECT_TRUE(json::strictBool(object, "flag", false));
    EXPECT_FALSE(json::strictBool(object, "missing", false));
    EXPECT_EQ(json::strictInt(object, "count", 0), 7);
    EXPECT_EQ(json::strictInt(object, "nothing", 5), 5);
    EXPECT_EQ(json::strictInt(object, "big", 0), std::numeric_limits<qint64>::max());
    EXPECT_DOUBLE_EQ(json::strictNumber(object, "ratio", 0), 2.0);
    EXPECT_DOUBLE_EQ(json::strictNumber(object, "half", 0), 0.5);
    EXPECT_EQ(json::strictString(object, "name"), QStringLiteral("林"));
    EXPECT_EQ(json::strictString(object, "missing", QStringLiteral("默认")), QStringLiteral("默认"));
    EXPECT_EQ(json::strictObject(object, "map"), Json::parse(R"({"a": 1})"));
    EXPECT_EQ(json::strictObject(object, "nothing"), Json::object());
    EXPECT_EQ(json::strictList(object, "list"), Json::parse("[1]"));
    EXPECT_EQ(json::strictList(object, "missing"), Json::array());

    const struct {
        const char *key;
        std::function<void()> read;
    } wrong[] = {
        {"half", [&] { json::strictInt(object, "half", 0); }},
        {"name", [&] { json::strictInt(object, "name", 0); }},
        {"count", [&] { json::strictBool(object, "count", false); }},
        {"flag", [&] { json::strictNumber(object, "flag", 0); }},
        {"count", [&] { json::strictString(object, "count"); }},
        {"list", [&] { json::strictObject(object, "list"); }},
        {"map", [&] { json::strictList(object, "map"); }},
    };
    for (const auto &c : wrong) {
        const auto failure = strictReadFailure(c.read);
        ASSERT_TRUE(failure.has_value()) << c.key;
        EXPECT_EQ(failure->first, QStringLiteral("json_type_error"));
        EXPECT_TRUE(failure->second.contains(QLatin1Char('"') + QLatin1String(c.key) + QLatin1Char('"')))
            << failure->second.toStdString();
    }
    // A value that is no object has no members to read.
    const auto notObject = strictReadFailure([] { json::strictInt(Json::array(), "count", 0); });
    ASSERT_TRUE(notObject.has_value());
    EXPECT_EQ(notObject->first, QStringLiteral("json_type_error"));
}

TEST(ArgumentErrorTest, NamesTheArgumentAndValue) {
    const ArgumentError error(QStringLiteral("type"), QStringLiteral("AiFunctionType.summarize"),
                              QStringLiteral("Only editor writing actions have an AiWritingActionSpec."));
    EXPECT_EQ(error.code(), QStringLiteral("invalid_argument"));
    EXPECT_EQ(error.toString(), QStringLiteral("Invalid argument (type): Only editor writing actions have an "
                                               "AiWritingActionSpec.: AiFunctionType.summarize"));
}

TEST(JsonNestingLimitTest, TextNestedPastTheLimitIsNotJson) {
    const auto nested = [](int depth, const QByteArray &open, const QByteArray &close, const QByteArray &inner = "1") {
        return open.repeated(depth) + inner + close.repeated(depth);
    };
    const int limit = json::maxNestingDepth;
    // Brackets inside strings, escaped quotes among them, are text and do not nest.
    const QByteArray bracketsInText = "[\"\\\"" + QByteArray(limit * 2, '[') + "\"]";
    const struct {
        const char *name;
        QByteArray text;
        bool parses;
    } cases[] = {
        {"arrays at the limit", nested(limit, "[", "]"), true},
        {"arrays past it", nested(limit + 1, "[", "]"), false},
        {"objects past it", nested(limit, "{\"a\":", "}", "[]"), false},
        {"mixed at the limit", nested(limit / 2, "{\"a\":[", "]}"), true},
        {"brackets in text", bracketsInText, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(json::tryParseBytes(c.text).has_value(), c.parses);
        EXPECT_EQ(json::tryParse(QString::fromUtf8(c.text)).has_value(), c.parses);
        const auto failure = strictReadFailure([&] { json::parseBytes(c.text); });
        EXPECT_EQ(failure.has_value(), !c.parses);
        if (failure) { EXPECT_EQ(failure->first, QStringLiteral("json_invalid")); }
    }
}

TEST(JsonParseTest, ReadsAsTheLibraryDoesAtAnySizeWithRepeatedKeysOverwritingInPlace) {
    // Small and large objects (the large ones past the size where repeated keys are indexed),
    // nested in arrays, with every kind of value and keys repeated early, late and inside.
    QByteArray text = R"({"b":1,"a":[{"x":1,"x":2.5,"y":null}],"b":"again","big":{)";
    for (int i = 0; i < 3000; ++i) text += (i ? "," : "") + QByteArray("\"k") + QByteArray::number(i % 2500) + "\":" + QByteArray::number(i);
    text += R"(},"list":[true,false,-7,18446744073709551615,"林",{"k":{"k":1},"k":[]}],"a":"last"})";
    const Json ours = json::parseBytes(text);
    const Json library = Json::parse(text.constData(), text.constData() + text.size());
    EXPECT_EQ(ours, library);
    EXPECT_EQ(ours.dump(), library.dump());
    std::vector<std::string> keys;
    for (auto it = ours.begin(); it != ours.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"b", "a", "big", "list"}));
    EXPECT_EQ(ours["a"], "last");
    EXPECT_EQ(ours["big"].size(), 2500u);
    EXPECT_EQ(ours["big"]["k0"], 2500);
    EXPECT_TRUE(ours["list"][3].is_number_unsigned());

    for (const char *broken : {"", "{", "{\"a\":1,}", "[1 2]", "{\"a\" 1}", "\"\xff\"", "nul"}) {
        SCOPED_TRACE(broken);
        EXPECT_FALSE(json::tryParseBytes(broken).has_value());
        const auto failure = strictReadFailure([&] { json::parseBytes(broken); });
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->first, QStringLiteral("json_invalid"));
    }
}
