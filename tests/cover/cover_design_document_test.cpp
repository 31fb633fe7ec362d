/*
 * Checks how the JSON text of a cover design becomes a draft, is written back and is copied. The
 * central checks hand text to the adapter and compare either the written text or the draft it
 * produced, so they pin the order of members and the spelling of numbers as well as the values.
 * Beside that path stand checks of the coercion helpers, of the page size worked out from a draft,
 * and of the error codes given for text that is refused. The tests share no mutable state, just
 * two helpers and the text of an empty layer.
 */
#include "features/cover/domain/cover_design_document.h"
#include "features/cover/domain/cover_json_coercion.h"
#include "features/cover/domain/cover_legacy_json_adapter.h"
#include "shared/domain/app_exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace inkvale;

namespace {

QString roundTrip(const QString &text) {
    return CoverLegacyJsonAdapter::toJsonString(CoverLegacyJsonAdapter::fromJsonString(text));
}

// Reads the text just for the exception it may raise and returns that exception's code. An empty
// string means the read ended without an AppException; an exception of another type is not caught
// here and fails the calling test.
QString codeOf(const QString &text) {
    try {
        CoverLegacyJsonAdapter::fromJsonString(text);
    } catch (const AppException &error) {
        return error.code();
    }
    return {};
}

// A layer that was given no usable members is written like this: the layout is filled in with its
// defaults and style stays an empty object. The numbers carry ".0" because expected output is
// compared as text, where 0 and 0.0 differ.
const char *const emptyLayer =
    R"({"layout":{"align":"none","show":true,"transform":{"x":0.0,"y":0.0,"scale":1.0,"rotation":0.0}},"style":{}})";

struct RoundTripRow {
    const char *name;
    QString input;
    QString output;
};

TEST(CoverDesignDocumentTest, DocumentsReadAndWriteBackAsTheFormatSays) {
    const QString layer = QLatin1String(emptyLayer);
    const RoundTripRow rows[] = {
        {"empty", "{}", "{}"},
        {"page root keeps its members first", R"({"fileName":"a","background":{}})",
         R"({"fileName":"a","id":"a","background":)" + layer + "}"},
        {"object title is a page root", R"({"title":{"text":"A"}})",
         R"({"title":{"layout":{"align":"none","show":true,"transform":{"x":0.0,"y":0.0,"scale":1.0,"rotation":0.0}},"style":{},"text":"A"}})"},
        {"string title is an ordinary draft", R"({"title":"A"})", R"({"title":"A"})"},
        {"null and numeric slots are empty nodes", R"({"currentCover":{"subtitle":null,"banner":5}})",
         R"({"currentCover":{"subtitle":)" + layer + R"(,"banner":)" + layer + "}}"},
        {"null design and page", R"({"design":null,"currentCover":null})", R"({"design":{},"currentCover":{}})"},
        {"lower-case scale is written in camel case",
         R"({"currentCover":{"logo":{"layout":{"transform":{"scalex":2,"skew":4}}}}})",
         R"({"currentCover":{"logo":{"layout":{"align":"none","show":true,"transform":{"x":0.0,"y":0.0,"scale":1.0,"scaleX":2.0,"rotation":0.0}},"style":{}}}})"},
        {"draggable only when true, show only boolean",
         R"({"currentCover":{"logo":{"layout":{"draggable":false,"show":"no"}},"frame":{"layout":{"draggable":true}}}})",
         R"({"currentCover":{"logo":)" + layer +
             R"(,"frame":{"layout":{"align":"none","show":true,"draggable":true,"transform":{"x":0.0,"y":0.0,"scale":1.0,"rotation":0.0}},"style":{}}}})"},
        {"empty bgItems dropped, changeCount truncated", R"({"currentCover":{"bgItems":[],"changeCount":3.7}})",
         R"({"currentCover":{"changeCount":3}})"},
        {"path alone is a text layer", R"({"currentCover":{"section":{"path":"M0 0"}}})",
         R"({"currentCover":{"section":{"layout":{"align":"none","show":true,"transform":{"x":0.0,"y":0.0,"scale":1.0,"rotation":0.0}},"style":{},"text":"","path":"M0 0"}}})"},
        {"text wins over image", R"({"currentCover":{"banner":{"text":"t","image":"a.png"}}})",
         R"({"currentCover":{"banner":{"layout":{"align":"none","show":true,"transform":{"x":0.0,"y":0.0,"scale":1.0,"rotation":0.0}},"style":{},"text":"t"}}})"},
        {"image layer", R"({"currentCover":{"banner":{"image":{"image":"a.png"},"style":[]}}})",
         R"({"currentCover":{"banner":{"layout":{"align":"none","show":true,"transform":{"x":0.0,"y":0.0,"scale":1.0,"rotation":0.0}},"style":{},"image":{"image":"a.png"}}}})"},
        {"page root marked only by empty bgItems", R"({"bgItems":[]})", "{}"},
        {"wrong-typed draft title dropped", R"({"title":5,"extra":1})", R"({"extra":1})"},
        {"non-object pages are empty pages", R"({"pages":[1,{"id":"p"}]})", R"({"pages":[{},{"id":"p"}]})"},
        {"integers and decimals keep their kind",
         R"({"currentCover":{"title":{"text":"x","style":{"fontSize":22,"lineHeight":1.0},"layout":{"transform":{"x":1,"y":-0.22}}}}})",
         R"({"currentCover":{"title":{"layout":{"align":"none","show":true,"transform":{"x":1.0,"y":-0.22,"scale":1.0,"rotation":0.0}},"style":{"fontSize":22,"lineHeight":1.0},"text":"x"}}})"},
        {"any JSON value reads as an empty draft", "[1,2]", "{}"},
    };
    // The expected texts contain the reader's repairs as well as its defaults: changeCount 3.7 is
    // written as 3, skew inside a transform is dropped, and scalex 2 comes back as scaleX 2.0
    // while scale stays 1.0.
    for (const RoundTripRow &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(roundTrip(row.input), row.output);
        const CoverDesignDraft draft = CoverLegacyJsonAdapter::fromJsonString(row.input);
        // Clone is held to the same result as writing and reading again, so it may not keep what
        // the text loses. The row with an empty bgItems is written as an empty object, and its
        // clone must equal what that object reads as. The indented form is used here, which also
        // shows that whitespace carries no meaning.
        EXPECT_EQ(CoverLegacyJsonAdapter::fromJsonString(CoverLegacyJsonAdapter::toJsonString(draft, true)),
                  CoverLegacyJsonAdapter::clone(draft));
    }
}

TEST(CoverDesignDocumentTest, TheKindsAndTheFormsReadAsTheRulesSay) {
    const CoverDesignDraft root = CoverLegacyJsonAdapter::fromJsonString(R"({"title":{"text":"A"}})");
    // A title that is an object marks the whole text as a single page. The page then lands in
    // currentCover and the draft's own title stays unset, whereas a string title leaves an
    // ordinary draft.
    EXPECT_TRUE(root.legacyPageRoot);
    ASSERT_TRUE(root.currentCover && root.currentCover->title);
    EXPECT_EQ(root.currentCover->title->textItem()->text, QStringLiteral("A"));
    EXPECT_FALSE(root.title);

    const CoverDesignDraft plain = CoverLegacyJsonAdapter::fromJsonString(R"({"title":"A"})");
    EXPECT_FALSE(plain.legacyPageRoot);
    EXPECT_EQ(plain.title, QStringLiteral("A"));
    // With neither currentCover nor pages there is no page to return, so callers must expect a
    // null pointer.
    EXPECT_EQ(coverCurrentPage(plain), nullptr);

    const CoverDesignDraft layers = CoverLegacyJsonAdapter::fromJsonString(
        R"({"pages":[{"id":"one","bgItems":[{"style":{"shape":"star"}},7]}],"currentCover":{"id":"current"}})");
    ASSERT_NE(coverCurrentPage(layers), nullptr);
    // currentCover is preferred over the pages list; the list's first entry is used when there is
    // no currentCover, as the last check of this test shows.
    EXPECT_EQ(coverCurrentPage(layers)->id, QStringLiteral("current"));
    // The 7 in bgItems is not skipped: it becomes an empty node, which keeps the indexes of the
    // items after it. The size is asserted first because at(1) needs two entries.
    ASSERT_EQ(layers.pages.first().bgItems.size(), 2);
    EXPECT_EQ(layers.pages.first().bgItems.at(1).slot, QStringLiteral("bgItem"));
    EXPECT_TRUE(layers.pages.first().bgItems.at(1).isNode());

    const CoverDesignDraft onlyPages = CoverLegacyJsonAdapter::fromJsonString(R"({"pages":[{"id":"one"}]})");
    EXPECT_EQ(coverCurrentPage(onlyPages)->id, QStringLiteral("one"));
}

TEST(CoverDesignDocumentTest, UnknownMembersAtEveryLevelKeepTheirPlaceAndOrder) {
    // Unknown members are planted at each level: z and a in the root, q and p in design, zz in the
    // page, k in the title, m and n in its layout, w in the locale and u in its page.
    const QString text = QStringLiteral(
        R"({"z":1,"a":{"deep":[1,{"x":null}]},"title":"T","design":{"q":true,"width":300.0,"p":"x"},)"
        R"("currentCover":{"fileName":"f","zz":[],"id":"i","title":{"k":"v","layout":{"m":1,"align":"left","show":false,)"
        R"("n":2,"transform":{"x":0.5,"y":0.0,"scale":1.0,"rotation":-12.5}},"style":{"fontSize":20},"text":"T"},)"
        R"("background":{"style":{}}},"locales":[{"w":"e","locale":"en","design":{"r":1},"pages":[{"u":0}]}]})");
    const CoverDesignDraft draft = CoverLegacyJsonAdapter::fromJsonString(text);
    // In design and layout the unknown members are written ahead of the known ones, in their own
    // order: q, width, p becomes q, p, width, and m, align, show, n becomes m, n, align, show. In
    // the page, zz keeps its place between fileName and id.
    EXPECT_EQ(CoverLegacyJsonAdapter::toJsonString(draft),
              QStringLiteral(
                  R"({"z":1,"a":{"deep":[1,{"x":null}]},"title":"T","design":{"q":true,"p":"x","width":300.0},)"
                  R"("currentCover":{"fileName":"f","zz":[],"id":"i","title":{"k":"v","layout":{"m":1,"n":2,"align":"left",)"
                  R"("show":false,"transform":{"x":0.5,"y":0.0,"scale":1.0,"rotation":-12.5}},"style":{"fontSize":20},"text":"T"},)"
                  R"("background":)") + QLatin1String(emptyLayer) +
                  QStringLiteral(R"(},"locales":[{"w":"e","locale":"en","design":{"r":1},"pages":[{"u":0}]}]})"));
    const QString pretty = CoverLegacyJsonAdapter::toJsonString(draft, true);
    EXPECT_TRUE(pretty.startsWith(QStringLiteral("{\n  \"z\": 1,")));
    EXPECT_EQ(CoverLegacyJsonAdapter::fromJsonString(pretty), draft);
    EXPECT_EQ(CoverLegacyJsonAdapter::clone(draft), draft);
}

TEST(CoverDesignDocumentTest, CoercionsFollowTheirRules) {
    EXPECT_EQ(asDouble(Json(3)), 3.0);
    EXPECT_EQ(asDouble(Json(2.5)), 2.5);
    EXPECT_FALSE(asDouble(Json("3")));
    EXPECT_FALSE(asDouble(Json(nullptr)));
    // Infinity and NaN are numbers to the JSON type, yet they are turned away like text or null,
    // so a caller that gets a value can calculate with it.
    EXPECT_FALSE(asDouble(Json(std::numeric_limits<double>::infinity())));
    EXPECT_FALSE(asDouble(Json(std::nan(""))));
    // Decimals are cut toward zero, not rounded down: -3.7 gives -3, where a floor would give -4.
    EXPECT_EQ(asInt(Json(3.7)), 3);
    EXPECT_EQ(asInt(Json(-3.7)), -3);
    EXPECT_EQ(asInt(Json(7)), 7);
    EXPECT_FALSE(asInt(Json(true)));
    EXPECT_FALSE(asInt(Json(std::numeric_limits<double>::infinity())));
    // A double beyond the 64-bit range is clamped to the limit. A plain cast of 1e300 would be
    // undefined behaviour in C++.
    EXPECT_EQ(asInt(Json(1e300)), std::numeric_limits<qint64>::max());
    // A value of the wrong kind yields an empty container of the wanted kind instead of an
    // exception, so readers can go on without checking first.
    EXPECT_EQ(asJsonMap(Json::array()), Json::object());
    EXPECT_EQ(asJsonList(Json::object()), Json::array());
    EXPECT_EQ(asJsonList(Json::parse("[1,{}]")), Json::parse("[1,{}]"));
    EXPECT_TRUE(deepCopyValue(Json()).is_null());
    EXPECT_EQ(deepCopyJsonMap(Json(5)), Json::object());
    EXPECT_EQ(json::dump(copyJsonMapWithoutKeys(Json::parse(R"({"a":1,"b":2,"c":3})"), {"b"})),
              QStringLiteral(R"({"a":1,"c":3})"));

    // A value that is not finite never reaches the writer: the default applies on read.
    CoverLayoutTransform transform;
    transform = CoverLayoutTransform::fromJson(
        Json::object({{"x", std::numeric_limits<double>::infinity()}, {"scale", std::nan("")}}));
    // Both members fall back as if they were missing. nlohmann writes a non-finite double as null,
    // so a value let in here would not survive the next write and read.
    EXPECT_EQ(transform, CoverLayoutTransform());
}

TEST(CoverDesignDocumentTest, PageSizesThatAreNotPositiveCountAsAbsent) {
    struct Row {
        const char *text;
        QSizeF size;
    };
    const Row rows[] = {
        {R"({"currentCover":{}})", {300, 400}},
        {R"({"design":{"width":600,"height":800},"currentCover":{"design":{"width":100,"height":100}}})", {600, 800}},
        {R"({"design":{"width":0,"height":-5},"currentCover":{"design":{"width":100,"height":120}}})", {100, 120}},
        {R"({"design":{"width":-5},"currentCover":{"design":{"height":0}}})", {300, 400}},
        {R"({"design":{"width":"600"},"pages":[{"design":{"width":250.5}}]})", {250.5, 400}},
    };
    // Width and height are settled separately, from the draft's design, then the page's design,
    // then 300 × 400. In the last row the text "600" is no number, so the width comes from the
    // page as 250.5, while the height, given nowhere, becomes 400.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(coverPageSize(CoverLegacyJsonAdapter::fromJsonString(QLatin1String(row.text))), row.size);
    }
}

TEST(CoverDesignDocumentTest, HostileDesignTextIsRefusedWithACode) {
    // nlohmann refuses a number past the double range instead of reading infinity.
    EXPECT_EQ(codeOf(QStringLiteral(R"({"currentCover":{"title":{"layout":{"transform":{"x":1e400}}}}})")),
              QStringLiteral("json_invalid"));
    EXPECT_EQ(codeOf(QStringLiteral("{\"title\":")), QStringLiteral("json_invalid"));
    // The brackets are balanced, so the nesting depth of 100000 is what gets this text refused.
    EXPECT_EQ(codeOf(QString(100000, QLatin1Char('[')) + QString(100000, QLatin1Char(']'))),
              QStringLiteral("json_invalid"));
    const QString large = QStringLiteral("{\"x\":\"") + QString(9 * 1024 * 1024, QLatin1Char('a')) + QStringLiteral("\"}");
    EXPECT_EQ(codeOf(large), QStringLiteral("cover_design_too_large"));
    // Eight MiB of UTF-8 is still read, even when it is fewer UTF-16 units.
    const QString wide = QStringLiteral("{\"x\":\"") + QString(3 * 1024 * 1024, QChar(0x5b57)) + QStringLiteral("\"}");
    // The limit counts UTF-8 bytes. U+5B57 takes three of them, so 3 Mi characters make 9 MiB and
    // are refused, while the 2 Mi below make 6 MiB and are read.
    EXPECT_EQ(codeOf(wide), QStringLiteral("cover_design_too_large"));
    EXPECT_EQ(codeOf(QStringLiteral("{\"x\":\"") + QString(2 * 1024 * 1024, QChar(0x5b57)) + QStringLiteral("\"}")),
              QString());
}

TEST(CoverDesignDocumentTest, TextsWithLoneSurrogatesAreWrittenWithoutAnError) {
    CoverDesignDraft draft;
    // Half of a surrogate pair has no valid UTF-8 form, and nlohmann's default writer throws on
    // invalid UTF-8. The test pins just the end of the text, leaving open what stands in for the
    // lone half, and then requires that the result can be read again.
    draft.title = QString(QChar(0xd800)) + QStringLiteral("x");
    const QString text = CoverLegacyJsonAdapter::toJsonString(draft);
    EXPECT_TRUE(text.endsWith(QStringLiteral("x\"}")));
    EXPECT_NO_THROW(CoverLegacyJsonAdapter::fromJsonString(text));
}

} // namespace
