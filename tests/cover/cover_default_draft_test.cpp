/*
 * Checks the cover draft made from just an author and a title, and the search for the title's font
 * size behind it. The first tests compare the whole serialized draft and the fallbacks for missing
 * names. The size tests use a measurer with a fixed character width, so expected sizes can be
 * worked out by hand. The last test uses real Qt fonts and therefore checks limits and order
 * instead of exact numbers.
 */
#include "features/cover/domain/cover_default_draft_factory.h"
#include "features/cover/domain/cover_legacy_json_adapter.h"

#include "cover_test_measurer.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Every character is 0.6 of the size wide.
const CoverTextMeasurer &titleMeasurer = test::fixedWidthMeasurer();

TEST(CoverDefaultDraftTest, TheDefaultDraftIsExactlyThePaperCover) {
    const CoverDesignDraft draft = CoverDefaultDraftFactory::create(QStringLiteral("Ann"), QStringLiteral("The Salt Road"),
                                                                    QStringLiteral("nobody"), titleMeasurer);
    // Title, author and background share this layout and differ in y alone, which fills the
    // placeholder.
    const QString layout = QStringLiteral(
        R"("layout":{"align":"none","show":true,"transform":{"x":0.0,"y":%1,"scale":1.0,"rotation":0.0}})");
    // Comparing text pins what a comparison of values would miss: the order of the keys, and that
    // the title size is written as 31.0 but the author size as 20.
    EXPECT_EQ(CoverLegacyJsonAdapter::toJsonString(draft),
              QStringLiteral(R"({"title":"The Salt Road","author":"Ann","description":"",)"
                             R"("design":{"width":300.0,"height":400.0,"rate":0.75,"type":"project"},)"
                             R"("currentCover":{"title":{)") +
                  layout.arg(QStringLiteral("-0.22")) +
                  QStringLiteral(R"(,"style":{"locked":true,"fontSize":31.0,"bold":true,"textAlign":"justify"},"text":"The Salt Road"},)"
                                 R"("author":{)") +
                  layout.arg(QStringLiteral("0.34")) +
                  QStringLiteral(R"(,"style":{"locked":true,"fontSize":20},"text":"Ann"},)"
                                 R"("background":{)") +
                  layout.arg(QStringLiteral("0.0")) +
                  QStringLiteral(R"(,"style":{"color":{"hex":"#f8f1e7","text":"background-color:#f8f1e7","type":"css"}}}}})"));

    const CoverDesignDraft empty = CoverDefaultDraftFactory::create(QString(), QString(), QStringLiteral("nobody"));
    EXPECT_EQ(empty.currentCover->title->textItem()->text, QString());
    EXPECT_EQ(empty.currentCover->title->style["fontSize"], Json(60.0));
    // Json treats 60 and 60.0 as equal, so the number's type needs its own check.
    EXPECT_TRUE(empty.currentCover->title->style["fontSize"].is_number_float());
    EXPECT_EQ(empty.currentCover->author->textItem()->text, QStringLiteral("nobody"));
    EXPECT_EQ(empty.author, QString());

    const CoverDesignDraft space = CoverDefaultDraftFactory::create(QStringLiteral(" "), QStringLiteral("T"));
    EXPECT_EQ(space.currentCover->author->textItem()->text, QStringLiteral(" "));
    const CoverDesignDraft anonymous = CoverDefaultDraftFactory::create(QString(), QStringLiteral("T"));
    // Compared with the function's result, not a fixed word, because the name depends on the
    // language of the machine running the test.
    EXPECT_EQ(anonymous.currentCover->author->textItem()->text, CoverDefaultDraftFactory::defaultAnonymousName());
}

TEST(CoverDefaultDraftTest, TheAnonymousNameFollowsTheSystemLanguage) {
    // Passing a locale makes these checks independent of the machine. Chinese gives the same name
    // for each region and script tried; the other languages get the English word.
    EXPECT_EQ(CoverDefaultDraftFactory::defaultAnonymousName(QLocale(QStringLiteral("zh_CN"))), QStringLiteral("匿名"));
    EXPECT_EQ(CoverDefaultDraftFactory::defaultAnonymousName(QLocale(QStringLiteral("zh_TW"))), QStringLiteral("匿名"));
    EXPECT_EQ(CoverDefaultDraftFactory::defaultAnonymousName(QLocale(QStringLiteral("zh_Hant_HK"))), QStringLiteral("匿名"));
    EXPECT_EQ(CoverDefaultDraftFactory::defaultAnonymousName(QLocale(QStringLiteral("en_US"))), QStringLiteral("anonymous"));
    EXPECT_EQ(CoverDefaultDraftFactory::defaultAnonymousName(QLocale(QStringLiteral("ja_JP"))), QStringLiteral("anonymous"));
}

TEST(CoverDefaultDraftTest, TheTitleSearchFindsTheLargestSizeThatFits) {
    struct Row {
        int characters;
        double size;
    };
    // Ten characters at size 40 are 10 × 0.6 × 40 = 240 wide, the limit on a page of 300. Thirteen
    // give 240 / 7.8 = 30.8, returned as 31. Thirty would need 13.3 and stop at the floor of 18,
    // and a single character stops at the ceiling of 60.
    for (const Row row : {Row{1, 60}, Row{8, 50}, Row{10, 40}, Row{13, 31}, Row{20, 20}, Row{30, 18}}) {
        SCOPED_TRACE(row.characters);
        EXPECT_EQ(CoverDefaultDraftFactory::calcTitleFontSize(QString(row.characters, QLatin1Char('x')), 300, titleMeasurer),
                  row.size);
    }
    using F = CoverDefaultDraftFactory;
    // An empty title returns the current size untouched, even above 60, and 60 when there is none.
    EXPECT_EQ(F::calcTitleFontSizeForBounds(QString(), 72.0, 400, 300, QStringLiteral("horizontal"), 1.1, titleMeasurer), 72);
    EXPECT_EQ(F::calcTitleFontSizeForBounds(QString(), std::nullopt, 400, 300, QStringLiteral("horizontal"), 1.1, titleMeasurer), 60);
    EXPECT_LE(F::calcTitleFontSizeForBounds(QStringLiteral("x"), 72.0, 400, 300, QStringLiteral("horizontal"), 1.1, titleMeasurer), 60);
    EXPECT_EQ(F::calcTitleFontSizeForBounds(QString(30, QLatin1Char('x')), 10.0, 400, 300, QStringLiteral("horizontal"), 1.1, titleMeasurer), 18);
    // The current size is an upper limit: two characters would fit at 60, but the 10 passed in
    // holds them down and the floor lifts the result to 18.
    EXPECT_EQ(F::calcTitleFontSizeForBounds(QStringLiteral("xx"), 10.0, 400, 300, QStringLiteral("horizontal"), 1.1, titleMeasurer), 18);
    // Vertical titles use the height: 400 allows 320, and 320 / (10 × 1.1) = 29.1 gives 29.
    EXPECT_EQ(F::calcTitleFontSizeForBounds(QString(10, QChar(0x5b57)), std::nullopt, 400, 300, QStringLiteral("vertical"), 1.1, titleMeasurer), 29);
    // Vertical counts code points: ten emoji are ten characters, not twenty.
    QString emoji;
    for (int i = 0; i < 10; ++i) emoji += QString::fromUcs4(U"\U0001F600", 1);
    // Counted as twenty UTF-16 units, the emoji would get 14.5 and end at the floor of 18.
    EXPECT_EQ(F::calcTitleFontSizeForBounds(emoji, std::nullopt, 400, 300, QStringLiteral("vertical"), 1.1, titleMeasurer), 29);
    // A line break never fits one line.
    EXPECT_EQ(F::calcTitleFontSizeForBounds(QStringLiteral("a\nb"), std::nullopt, 400, 300, QStringLiteral("horizontal"), 1.1, titleMeasurer), 18);
    // The limit is inclusive: a width of exactly 240 fits and 241.2 does not.
    EXPECT_TRUE(F::_fitsHorizontalTitle(QString(10, QLatin1Char('x')), 40, 300, titleMeasurer));
    EXPECT_FALSE(F::_fitsHorizontalTitle(QString(10, QLatin1Char('x')), 40.2, 300, titleMeasurer));
}

TEST(CoverDefaultDraftTest, TheQtMeasurerFitsLongAndShortTitlesOnThePage) {
    const QString cjk = QStringLiteral("长安十二时辰与盐路的故事书");
    const double size = CoverDefaultDraftFactory::calcTitleFontSize(cjk.left(12), 300);
    EXPECT_GE(size, 18);
    EXPECT_LT(size, 60);
    EXPECT_TRUE(CoverDefaultDraftFactory::_fitsHorizontalTitle(cjk.left(12), size, 300));
    // Showing that the size fits and that 2 more does not pins the answer without a number that
    // depends on the installed fonts.
    EXPECT_FALSE(CoverDefaultDraftFactory::_fitsHorizontalTitle(cjk.left(12), size + 2, 300));
    EXPECT_EQ(CoverDefaultDraftFactory::calcTitleFontSize(QStringLiteral("A"), 300), 60);
    EXPECT_GT(CoverTextMeasurer::qt().lineWidth(QStringLiteral("Salt"), {{QStringLiteral("openkai")}, true}, 40),
              CoverTextMeasurer::qt().lineWidth(QStringLiteral("Salt"), {{QStringLiteral("openkai")}, true}, 20));
}

} // namespace
