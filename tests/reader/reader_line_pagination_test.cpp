/*
 * Follows a chapter's paragraphs on their way to pages: line layout, page cutting, page geometry,
 * style limits and the cache of finished pages. A layouter with fixed character widths makes the
 * breaks computable by hand, and the last test checks the same rules with the real text layout.
 * Source offsets run through all of it: paragraphs count as joined by two newlines, and lines and
 * pages carry ranges into that joined text. Line numbers run on across the chapter, and a page
 * holds a half-open range of them.
 */
#include "features/reader/domain/reader_chapter_content.h"
#include "features/reader/domain/reader_line_pagination.h"
#include "features/reader/domain/reader_page_geometry.h"
#include "features/reader/domain/reader_pagination_cache.h"
#include "features/reader/presentation/reader_body_text.h"

#include "test_support.h"

#include <QTextLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace inkvale::test {
namespace {

// Ten pixels a character, lines filled greedily; every line box as high as asked.
class FixedAdvanceLayouter final : public ReaderParagraphLayouter {
public:
    // A non-empty script replaces the computed lines whatever the text and width, which lets a
    // test feed the engine line lists it cannot use.
    explicit FixedAdvanceLayouter(double height = 20, QList<ReaderLayoutLine> script = {})
        : _height(height), _script(std::move(script)) {}
    QList<ReaderLayoutLine> layoutParagraph(const QString &text, qsizetype, double maxWidth) const override {
        if (!_script.isEmpty()) return _script;
        // The lower bound of one keeps the loop moving: below a width of 10 the step would be 0
        // and the loop would never end.
        const qsizetype perLine = std::max<qsizetype>(1, qsizetype(maxWidth / 10));
        QList<ReaderLayoutLine> lines;
        for (qsizetype start = 0; start < text.size(); start += perLine) {
            lines << ReaderLayoutLine{start, std::min(text.size(), start + perLine), _height};
        }
        return lines;
    }

private:
    double _height;
    QList<ReaderLayoutLine> _script;
};

ReaderPaginationInput inputOf(const QStringList &paragraphs, double width, double height, double spacing = 10,
                              int indent = 0, std::shared_ptr<const ReaderParagraphLayouter> layouter = nullptr) {
    ReaderPaginationInput input;
    input.style.layouter = layouter ? layouter : std::make_shared<FixedAdvanceLayouter>();
    input.style.contentWidth = width;
    input.style.contentHeight = height;
    input.style.paragraphSpacing = spacing;
    input.style.indentCharacters = indent;
    input.style.fontSize = 18;
    // Each paragraph starts two places after the one before ends, so 20 characters followed by "b"
    // put "b" at 22.
    const QList<qint64> starts = _resolveReaderParagraphSourceStarts(paragraphs);
    for (int i = 0; i < paragraphs.size(); ++i) input.paragraphs << ReaderPaginationParagraph{i, paragraphs.at(i), starts.at(i)};
    return input;
}

QString pagesOf(const ReaderChapterPagination &pagination) {
    QStringList out;
    for (const ReaderPageSlice &page : pagination.pages) {
        out << QStringLiteral("%1-%2[%3,%4)").arg(page.sourceStart).arg(page.sourceEnd).arg(page.startLine).arg(page.endLine);
    }
    return out.join(QLatin1Char(' '));
}

TEST(ReaderLinePaginationTest, WalksLinesAndCutsPages) {
    const ReaderLinePaginationEngine engine;
    // The indent is measured but not kept: 'abc' at source 10 keeps its own range.
    ReaderPaginationParagraph abc{0, QStringLiteral("abc"), 10};
    ReaderPaginationStyle style = inputOf({}, 1000, 500, 10, 2).style;
    // The last argument is the top position of the first line. At 1000 pixels the indent and the
    // text fit on one line, and the indent shows neither in the text nor in the source range.
    const QList<ReaderLineFragment> indented = ReaderLinePaginationEngine::_layoutParagraph(abc, style, 0);
    ASSERT_EQ(indented.size(), 1);
    EXPECT_EQ(indented.first().text, QStringLiteral("abc"));
    EXPECT_EQ(indented.first().sourceStart, 10);
    EXPECT_EQ(indented.first().sourceEnd, 13);
    EXPECT_TRUE(indented.first().startsParagraph);
    // Measured two ideographic spaces wider: at 40 pixels (4 characters) the indented 'abc'
    // takes two lines, the second holding 'c'.
    style.contentWidth = 40;
    const QList<ReaderLineFragment> wrapped = ReaderLinePaginationEngine::_layoutParagraph(abc, style, 0);
    ASSERT_EQ(wrapped.size(), 2);
    EXPECT_EQ(wrapped.at(0).text, QStringLiteral("ab"));
    EXPECT_EQ(wrapped.at(1).text, QStringLiteral("c"));
    // Four characters fit and the indent takes two of them, so "ab" ends the first line and "c"
    // begins at 10 + 2 = 12.
    EXPECT_EQ(wrapped.at(1).sourceStart, 12);
    EXPECT_FALSE(wrapped.at(1).startsParagraph);

    // The tolerance comes off the page height before lines are placed. Fifty characters make five
    // lines of 20: three fill 60, and two go to the next page. In the second row the empty first
    // paragraph still counts its two newlines, so "ab" starts at 2. In the row one pixel short,
    // the second page starts at 22, because the newlines at 20 and 21 fall between the pages.
    const struct {
        const char *name;
        QStringList paragraphs;
        double width;
        double height;
        QString pages;
    } cases[] = {
        // Ten characters a line, three lines of 20 on a page of 60.8 (tolerance 0.8).
        {"long paragraph split at lines", {QString(50, QLatin1Char('x'))}, 100, 60.8, "0-30[0,3) 30-50[3,5)"},
        {"empty paragraphs add nothing", {QString(), QStringLiteral("ab"), QString()}, 100, 500, "2-4[0,1)"},
        // 2 lines + spacing 10 + 1 line: bottom 70 fits a usable 70, not 69.
        {"exact fill", {QString(20, QLatin1Char('a')), QStringLiteral("b")}, 100, 70.8, "0-23[0,3)"},
        {"one pixel more", {QString(20, QLatin1Char('a')), QStringLiteral("b")}, 100, 69.8, "0-20[0,2) 22-23[2,3)"},
        {"all empty", {QString(), QString()}, 100, 500, ""},
    };
    for (const auto &row : cases) {
        EXPECT_EQ(pagesOf(engine.layout(inputOf(row.paragraphs, row.width, row.height))), row.pages) << row.name;
    }

    // A line taller than the page still forms a page, and the walk ends.
    const ReaderChapterPagination tall = engine.layout(
        inputOf({QStringLiteral("abc"), QStringLiteral("def")}, 100, 160, 0, 0, std::make_shared<FixedAdvanceLayouter>(500)));
    // Each line of 500 gets its own page of 160. A page has to accept its first line whatever the
    // height, or the walk would never move on.
    EXPECT_EQ(pagesOf(tall), QStringLiteral("0-3[0,1) 5-8[1,2)"));

    // All paragraphs empty: one page 0-0 without lines.
    const QList<ReaderMeasuredPage> empty = _readerMeasuredPages(engine.layout(inputOf({QString()}, 100, 100)));
    // The engine itself returns no pages for empty text, as the "all empty" row shows; the
    // conversion to measured pages supplies this one.
    ASSERT_EQ(empty.size(), 1);
    EXPECT_EQ(empty.first(), ReaderMeasuredPage{});
}

TEST(ReaderLinePaginationTest, OddLayoutsFallBackToOneLineWithoutLooping) {
    const ReaderPaginationParagraph paragraph{3, QStringLiteral("hello"), 7};
    // A zero-width line at offset 0 is skipped; the walk goes on at the next offset.
    ReaderPaginationStyle stepped = inputOf({}, 100, 100).style;
    stepped.layouter = std::make_shared<FixedAdvanceLayouter>(
        20, QList<ReaderLayoutLine>{{0, 0, 20}, {1, 5, 20}});
    const QList<ReaderLineFragment> skipped = ReaderLinePaginationEngine::_layoutParagraph(paragraph, stepped, 0);
    ASSERT_EQ(skipped.size(), 1);
    // The usable line covers offsets 1 to 5, so "h" is left out and the fragment starts at 7 + 1 =
    // 8.
    EXPECT_EQ(skipped.first().text, QStringLiteral("ello"));
    EXPECT_EQ(skipped.first().sourceStart, 8);

    // Lines the walk can never use: the console says so and the paragraph is one line.
    ReaderPaginationStyle broken = stepped;
    broken.layouter = std::make_shared<FixedAdvanceLayouter>(20, QList<ReaderLayoutLine>{{100, 100, 20}});
    ConsoleCapture console;
    const QList<ReaderLineFragment> fallback = ReaderLinePaginationEngine::_layoutParagraph(paragraph, broken, 40);
    ASSERT_EQ(fallback.size(), 1);
    // The fallback covers the full source range 7 to 12 and starts at the given top of 40. Its
    // height is the font size of 18, hence the bottom of 58, and not the layouter's 20.
    EXPECT_EQ(fallback.first(), (ReaderLineFragment{3, QStringLiteral("hello"), 7, 12, 40, 58, true}));
    ASSERT_EQ(console.lines().size(), 1);
    EXPECT_TRUE(console.lines().first().startsWith(QStringLiteral("[ReaderPaginationDebug] paragraph 3 (length 5)")));
}

TEST(ReaderLinePaginationTest, GeometryWeightsFamiliesAndBoundedStyles) {
    ReaderStyleState style;
    // This guard comes off the content height below, which leaves 693.504 of 800 after the margins
    // and both bands.
    EXPECT_DOUBLE_EQ(_resolveReaderOverflowGuard(style), 7.296);
    const ReaderPageGeometry geometry = readerPageGeometry(style, QSizeF(800, 800));
    EXPECT_DOUBLE_EQ(geometry.left, 28);
    EXPECT_DOUBLE_EQ(geometry.contentWidth, 800 - 28 - 28);
    // A wide page keeps its text to a reading measure of 36 times the font size, centred.
    const ReaderPageGeometry wide = readerPageGeometry(style, QSizeF(1600, 800));
    // 1600 less both margins leaves 1544, while 36 x 24 is 864. The spare 680 is split evenly, so
    // the text starts at 28 + 340 = 368. On the 800 page the remaining 744 are below the limit, so
    // nothing is centred.
    EXPECT_DOUBLE_EQ(wide.contentWidth, 36 * 24);
    EXPECT_DOUBLE_EQ(wide.left, 28 + (1600 - 56 - 36 * 24) / 2.0);
    EXPECT_DOUBLE_EQ(geometry.headerBand, 13 * 1.8 + 8);
    EXPECT_DOUBLE_EQ(geometry.footerBand, 11 * 1.8 + 8);
    EXPECT_DOUBLE_EQ(geometry.contentHeight, 800 - 20 - 20 - (13 * 1.8 + 8) - (11 * 1.8 + 8) - 7.296);
    EXPECT_DOUBLE_EQ(geometry.lineHeight, 24 * 1.6);
    // Tiny pages are raised to 120 x 160 of text.
    const ReaderPageGeometry tiny = readerPageGeometry(style, QSizeF(50, 50));
    EXPECT_DOUBLE_EQ(tiny.contentWidth, 120);
    EXPECT_DOUBLE_EQ(tiny.contentHeight, 160);
    style.textIndentEnabled = true;
    style.textIndent = 2.4;
    EXPECT_EQ(readerPageGeometry(style, QSizeF(800, 800)).indentCharacters, 2);

    // A weight of 450 goes up to the next whole hundred, while 950 and a value that is not a
    // number both give 400.
    for (const auto &[weight, expected] : {std::pair{400.0, 400}, {450.0, 500}, {950.0, 400}, {100.0, 100},
                                           {std::numeric_limits<double>::quiet_NaN(), 400}}) {
        ReaderStyleState weighted;
        weighted.fontWeight = weight;
        EXPECT_EQ(_resolveReaderFontWeight(weighted), expected) << weight;
    }
    // A custom family wins over the preset. With it reset, the untouched preset names no family,
    // and the serif and sans presets give generic names.
    ReaderStyleState family;
    family.customFontFamily.reset();
    EXPECT_EQ(_resolveReaderBodyFontFamily(family), std::nullopt);
    family.fontFamilyPreset = ReaderFontFamilyPreset::readingSerif;
    EXPECT_EQ(_resolveReaderBodyFontFamily(family), QStringLiteral("serif"));
    family.fontFamilyPreset = ReaderFontFamilyPreset::modernSans;
    EXPECT_EQ(_resolveReaderBodyFontFamily(family), QStringLiteral("sans-serif"));
    family.customFontFamily = QStringLiteral("openkai");
    EXPECT_EQ(_resolveReaderBodyFontFamily(family), QStringLiteral("openkai"));

    // A corrupted row reaches layout bounded; the row itself keeps its values.
    ReaderStyleState corrupted;
    corrupted.fontSize = 0;
    corrupted.lineHeight = std::numeric_limits<double>::quiet_NaN();
    corrupted.marginLeft = -50;
    corrupted.marginTop = 1e6;
    corrupted.letterSpacing = 99;
    corrupted.wordSpacing = -3;
    corrupted.headerFontSize = 1e9;
    // The limits are applied to a copy. Finite values move to the nearest limit, such as a size of
    // 0 to 8 or a top margin of a million to 400, while a line height that is not a number has no
    // nearest limit and becomes 1.6.
    const ReaderStyleState bounded = readerLayoutStyle(corrupted);
    EXPECT_EQ(corrupted.fontSize, 0);
    EXPECT_TRUE(std::isnan(corrupted.lineHeight));
    EXPECT_EQ(corrupted.marginTop, 1e6);
    EXPECT_EQ(bounded.fontSize, 8);
    EXPECT_EQ(bounded.lineHeight, 1.6);
    EXPECT_EQ(bounded.marginLeft, 0);
    EXPECT_EQ(bounded.marginTop, 400);
    EXPECT_EQ(bounded.letterSpacing, 10);
    EXPECT_EQ(bounded.wordSpacing, 0);
    EXPECT_EQ(bounded.headerFontSize, 48);
    corrupted.fontSize = 1e6;
    EXPECT_EQ(readerLayoutStyle(corrupted).fontSize, 96);
    // The unbounded style is passed in, so pagination must apply the limits itself. At the capped
    // size of 96 about five characters fit across 572 pixels, so 500 of them take roughly a
    // hundred lines; the wide bounds leave room for differences between fonts.
    const QList<ReaderMeasuredPage> pages = _paginateChapter(
        ReaderColors{}, {QString(500, QChar(0x4E2D))}, corrupted, QSizeF(600, 800));
    EXPECT_GT(pages.size(), 20);
    EXPECT_LT(pages.size(), 200);
}

TEST(ReaderLinePaginationTest, SignatureCoversExactlyTheLayoutValues) {
    const ReaderStyleState base;
    const std::size_t signature = base.paginationSignature();
    // Each row changes one value, which must differ from the default for the signature to change.
    // For customFontFamily the outer optional says that the field is to be changed, and the empty
    // inner one sets it to none.
    const QList<std::pair<const char *, ReaderStyleChanges>> layout = {
        {"fontFamilyPreset", {.fontFamilyPreset = ReaderFontFamilyPreset::modernSans}},
        {"customFontFamily", {.customFontFamily = std::make_optional(std::optional<QString>())}},
        {"fontSize", {.fontSize = 25}},
        {"lineHeight", {.lineHeight = 1.7}},
        {"paragraphSpacing", {.paragraphSpacing = 1.5}},
        {"marginTop", {.marginTop = 30}},
        {"marginBottom", {.marginBottom = 30}},
        {"marginLeft", {.marginLeft = 30}},
        {"marginRight", {.marginRight = 30}},
        {"letterSpacing", {.letterSpacing = 2}},
        {"wordSpacing", {.wordSpacing = 2}},
        {"fontWeight", {.fontWeight = 500}},
        {"textAlign", {.textAlign = ReaderTextAlign::center}},
        {"textIndent", {.textIndent = 3}},
        {"textIndentEnabled", {.textIndentEnabled = true}},
        {"maxColumnCount", {.maxColumnCount = 2}},
        {"showHeader", {.showHeader = false}},
        {"showFooter", {.showFooter = false}},
    };
    for (const auto &[name, change] : layout) {
        EXPECT_NE(base.copyWith(change).paginationSignature(), signature) << name;
    }
    // The header and footer sizes matter because their bands come off the text height: 14 makes
    // the header band 33.2 instead of 31.4.
    ReaderStyleState sizes = base;
    sizes.headerFontSize = 14;
    EXPECT_NE(sizes.paginationSignature(), signature);
    sizes = base;
    sizes.footerFontSize = 12;
    EXPECT_NE(sizes.paginationSignature(), signature);
    // These values leave line and page breaks as they are, so pages already measured stay valid
    // after such a change.
    const QList<ReaderStyleChanges> others = {{.backgroundOpacity = 0.5},
                                             {.immersive = false},
                                             {.pageBrightness = 0.5},
                                             {.themePreset = ReaderThemePreset::nightVoyage},
                                             {.ttsRate = 0.9},
                                             {.backgroundImagePath = std::make_optional(std::optional<QString>())}};
    for (const ReaderStyleChanges &change : others) EXPECT_EQ(base.copyWith(change).paginationSignature(), signature);
    ReaderStyleState padded = base;
    padded.horizontalPadding = 60;
    EXPECT_EQ(padded.paginationSignature(), signature);
}

TEST(ReaderLinePaginationTest, CacheKeepsEightAndMovesHitsToTheFront) {
    ReaderPaginationCache cache;
    const auto key = [](int n) {
        ReaderPaginationCacheKey k;
        k.chapterId = QStringLiteral("c%1").arg(n);
        k.maxWidth = 800;
        return k;
    };
    const QList<ReaderMeasuredPage> pages{ReaderMeasuredPage{0, 5, {}}};
    for (int i = 0; i < 8; ++i) cache.put(key(i), pages);
    // After eight puts c0 is the oldest entry. The hit moves it to the front without removing it,
    // so the ninth entry pushes out c1 instead.
    EXPECT_TRUE(cache.take(key(0)));
    cache.put(key(8), pages);
    EXPECT_EQ(cache.size(), 8);
    EXPECT_TRUE(cache.contains(key(0)));
    EXPECT_FALSE(cache.contains(key(1)));
    ReaderPaginationCacheKey other = key(0);
    // The page size is part of the key, so the same chapter at another height is a miss.
    other.maxHeight = 1;
    EXPECT_FALSE(cache.take(other));

    // The content hash is kept per chapter text and changes with it.
    const QString text(100000, QLatin1Char('a'));
    const std::size_t hash = cache.contentHash(QStringLiteral("c"), text);
    EXPECT_EQ(cache.contentHash(QStringLiteral("c"), text), hash);
    // The chapter id is the same but the text is one character longer; a hash looked up by id
    // alone would come back unchanged.
    EXPECT_NE(cache.contentHash(QStringLiteral("c"), text + QLatin1Char('b')), hash);
}

// The real layout over mixed text: lines are contiguous, every paragraph is covered once,
// pages go forward, every line box is size x line height, and no line is too wide to draw.
TEST(ReaderLinePaginationTest, RealLayoutKeepsMeasuredLinesDrawable) {
    // The paragraphs strain line breaking in different ways: Chinese without spaces, Latin words,
    // a mixture with emoji of two UTF-16 units each, a long run of one character, and a
    // 311-character word that has to be split inside.
    const QStringList corpus = {
        QStringLiteral("长安的夜色像一匹展开的绸缎，城墙上的灯火一盏接着一盏亮起来。他站在朱雀大街的尽头，看着远处的钟楼。"),
        QStringLiteral("The quick brown fox jumps over the lazy dog while the reader turns page after page of a very long "
                       "chapter, supercalifragilisticexpialidocious-and-beyond."),
        QStringLiteral("混合 Mixed 文字 text 与 with 数字 12345 和 emoji \U0001F600\U0001F601\U0001F602 在 at 行尾 line ends。"),
        QString(600, QChar(0x4E2D)),
        QStringLiteral("Unbreakable") + QString(300, QLatin1Char('x')),
    };
    for (const bool indent : {false, true}) {
        ReaderStyleState style;
        style.textIndentEnabled = indent;
        const ReaderStyleState layoutStyle = readerLayoutStyle(style);
        const ReaderPageGeometry geometry = readerPageGeometry(layoutStyle, QSizeF(480, 640));
        ReaderPaginationInput input;
        // Lines are measured with the measuring font but laid out again below with the drawing
        // font, so the width check covers any difference between the two.
        input.style.layouter = std::make_shared<ReaderTextLayoutParagraphLayouter>(readerMeasuringFont(layoutStyle),
                                                                                  geometry.lineHeight);
        input.style.contentWidth = geometry.contentWidth;
        input.style.contentHeight = geometry.contentHeight;
        input.style.paragraphSpacing = layoutStyle.resolveParagraphSpacingPixels();
        input.style.indentCharacters = geometry.indentCharacters;
        const QList<qint64> starts = _resolveReaderParagraphSourceStarts(corpus);
        for (int i = 0; i < corpus.size(); ++i) input.paragraphs << ReaderPaginationParagraph{i, corpus.at(i), starts.at(i)};
        const ReaderChapterPagination pagination = ReaderLinePaginationEngine().layout(input);

        for (int p = 0; p < corpus.size(); ++p) {
            QList<ReaderLineFragment> lines;
            for (const ReaderLineFragment &line : pagination.lines) {
                if (line.paragraphIndex == p) lines << line;
            }
            ASSERT_FALSE(lines.isEmpty());
            EXPECT_EQ(lines.first().sourceStart, starts.at(p));
            EXPECT_EQ(lines.last().sourceEnd, starts.at(p) + corpus.at(p).size());
            QString joined;
            for (int i = 0; i < lines.size(); ++i) {
                const ReaderLineFragment &line = lines.at(i);
                if (i > 0) {
                    EXPECT_EQ(line.sourceStart, lines.at(i - 1).sourceEnd);
                }
                EXPECT_NEAR(line.bottom - line.top, 24 * 1.6, 1e-9);
                // A line starting with a low surrogate would mean that an emoji was cut in half
                // between two lines.
                EXPECT_FALSE(line.text.isEmpty() || line.text.front().isLowSurrogate()) << p << " " << i;
                // The indent is not part of the line's text, so it is put back in front of a
                // paragraph's first line before the width is taken.
                const QString drawn = (line.startsParagraph ? _buildIndentText(geometry.indentCharacters) : QString()) + line.text;
                QTextLayout layout(drawn, readerDrawingFont(layoutStyle));
                QTextOption option;
                // With wrapping off and a very wide line, the natural width is that of the whole
                // text, so a line broken too late shows up as wider than the page.
                option.setWrapMode(QTextOption::NoWrap);
                layout.setTextOption(option);
                layout.beginLayout();
                QTextLine single = layout.createLine();
                single.setLineWidth(1e6);
                layout.endLayout();
                EXPECT_LE(single.naturalTextWidth(), geometry.contentWidth + 0.5) << line.text.toStdString();
                joined += line.text;
            }
            EXPECT_EQ(joined, corpus.at(p));
        }
        for (int i = 1; i < pagination.pages.size(); ++i) {
            // Source ranges may leave a gap, the two newlines between paragraphs, but line numbers
            // must join exactly so that no line is lost or shown twice.
            EXPECT_LE(pagination.pages.at(i - 1).sourceEnd, pagination.pages.at(i).sourceStart);
            EXPECT_EQ(pagination.pages.at(i - 1).endLine, pagination.pages.at(i).startLine);
        }
    }
}

} // namespace
} // namespace inkvale::test
