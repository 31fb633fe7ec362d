/*
 * Pins down how a reader style becomes the look of the editor. The early tests feed single values
 * to the small resolvers for weight, width, spacing and font family. The later ones check where
 * such results are combined: the signature string, the editor style and the block builders. Most
 * start from the store's start style and change a few fields, so their expected numbers depend on
 * that style's defaults.
 */
#include "features/library/presentation/chapter_editor_styling.h"
#include "features/reader/application/reader_editor_style_store.h"
#include "shared/domain/reader_theme_palette.h"

#include <gtest/gtest.h>

#include <functional>

namespace inkvale {
namespace {

using namespace chapter_editor_styling;

TEST(ChapterEditorStylingTest, WeightSnapsToTheNearestOfNine) {
    // A tie goes up, so 450 gives 500 while 440 gives 400. Values outside the range stop at 100 or
    // 900, and NaN, which has no nearest step, gives the normal weight 400.
    const QList<std::pair<double, int>> cases = {{450, 500}, {440, 400}, {400, 400}, {50, 100},  {1000, 900},
                                                 {949, 900}, {151, 200}, {149, 100}, {qQNaN(), 400}};
    for (const auto &[weight, expected] : cases) {
        EXPECT_EQ(resolveEditorFontWeight(weight), expected) << weight;
    }
}

TEST(ChapterEditorStylingTest, BodyWidthFollowsTheColumnCountClampedToOneToThree) {
    // Width grows by 140 for each column from 680 at one to 960 at three. Zero and negative counts
    // are treated as one column, and 7 as three.
    const QList<std::pair<int, int>> cases = {{0, 680}, {1, 680}, {2, 820}, {3, 960}, {7, 960}, {-2, 680}};
    for (const auto &[columns, width] : cases) {
        ReaderStyleState style;
        style.maxColumnCount = columns;
        EXPECT_EQ(resolveReaderEditorBodyWidth(style), width) << columns;
    }
}

TEST(ChapterEditorStylingTest, ParagraphPaddingIsAllBelowAndCappedAt80) {
    // The pair is the space above, then the space below.
    EXPECT_EQ(resolveEditorParagraphSpacingPadding(0), std::make_pair(0.0, 0.0));
    EXPECT_EQ(resolveEditorParagraphSpacingPadding(-5), std::make_pair(0.0, 0.0));
    EXPECT_EQ(resolveEditorParagraphSpacingPadding(36), std::make_pair(0.0, 36.0));
    EXPECT_EQ(resolveEditorParagraphSpacingPadding(500), std::make_pair(0.0, 80.0));
    // Infinity is not capped like 500 is: it counts as no usable spacing and gives zero.
    EXPECT_EQ(resolveEditorParagraphSpacingPadding(qInf()), std::make_pair(0.0, 0.0));
}

TEST(ChapterEditorStylingTest, FontFamilyTakesTheTrimmedCustomFamilyElseThePreset) {
    struct Case {
        std::optional<QString> custom;
        ReaderFontFamilyPreset preset;
        std::optional<QString> family;
    };
    // A custom family wins over the preset after trimming, and one made of spaces counts as
    // absent. The system preset names no family, so the result is empty and not a string.
    const QList<Case> cases = {
        {QStringLiteral("  openkai "), ReaderFontFamilyPreset::system, QStringLiteral("openkai")},
        {QStringLiteral("   "), ReaderFontFamilyPreset::readingSerif, QStringLiteral("serif")},
        {std::nullopt, ReaderFontFamilyPreset::modernSans, QStringLiteral("sans-serif")},
        {std::nullopt, ReaderFontFamilyPreset::system, std::nullopt},
    };
    for (const Case &c : cases) {
        ReaderStyleState style;
        style.customFontFamily = c.custom;
        style.fontFamilyPreset = c.preset;
        EXPECT_EQ(resolveReaderFontFamily(style), c.family);
    }
}

TEST(ChapterEditorStylingTest, SignatureOfTheStartStyle) {
    // The seventeen values are joined in a fixed order. Doubles keep a decimal even when whole, as
    // in 24.0, while the column count is written as a plain 2.
    EXPECT_EQ(buildEditorVisualStyleSignature(ReaderEditorStyleStore::startStyle()),
              QStringLiteral("ReaderThemePreset.followApp|24.0|1.6|1.0|false|2.0|ReaderTextAlign.justify|1.0|0.0|"
                             "400.0|28.0|20.0|28.0|20.0|2|openkai|ReaderFontFamilyPreset.system"));
    ReaderStyleState none = ReaderEditorStyleStore::startStyle();
    none.customFontFamily = std::nullopt;
    // An absent custom family is written as null, so the slot stays filled and the later value
    // does not move up.
    EXPECT_TRUE(buildEditorVisualStyleSignature(none).contains(QStringLiteral("|2|null|")));
}

TEST(ChapterEditorStylingTest, EachOfTheSeventeenValuesChangesTheSignatureAndTheBackgroundDoesNot) {
    const ReaderStyleState base = ReaderEditorStyleStore::startStyle();
    const QString signature = buildEditorVisualStyleSignature(base);
    // The order follows the slots of the signature, so the index in a failure message points to
    // the slot that did not react. Each new value has to differ from the start style, or the
    // signatures would match and the check would fail.
    const QList<std::function<void(ReaderStyleState &)>> changes = {
        [](auto &s) { s.themePreset = ReaderThemePreset::sepia; },
        [](auto &s) { s.fontSize = 25; },
        [](auto &s) { s.lineHeight = 1.8; },
        [](auto &s) { s.paragraphSpacing = 1.5; },
        [](auto &s) { s.textIndentEnabled = true; },
        [](auto &s) { s.textIndent = 3; },
        [](auto &s) { s.textAlign = ReaderTextAlign::left; },
        [](auto &s) { s.letterSpacing = 2; },
        [](auto &s) { s.wordSpacing = 1; },
        [](auto &s) { s.fontWeight = 500; },
        [](auto &s) { s.marginLeft = 30; },
        [](auto &s) { s.marginTop = 30; },
        [](auto &s) { s.marginRight = 30; },
        [](auto &s) { s.marginBottom = 30; },
        [](auto &s) { s.maxColumnCount = 3; },
        [](auto &s) { s.customFontFamily = QStringLiteral("fernhillshouxietiyi"); },
        [](auto &s) { s.fontFamilyPreset = ReaderFontFamilyPreset::modernSans; },
    };
    for (int i = 0; i < changes.size(); ++i) {
        // Starting from a fresh copy keeps one change from hiding that the next has no effect.
        ReaderStyleState changed = base;
        changes[i](changed);
        EXPECT_NE(buildEditorVisualStyleSignature(changed), signature) << "value " << i;
    }
    // All five fields are changed at once, and the signature must still be identical.
    ReaderStyleState background = base;
    background.backgroundImagePath = QStringLiteral("/tmp/p.png");
    background.backgroundOpacity = 0.6;
    background.pageBrightness = 0.5;
    background.backgroundTexture = ReaderBackgroundTexture::linen;
    background.showHeader = false;
    EXPECT_EQ(buildEditorVisualStyleSignature(background), signature);
}

TEST(ChapterEditorStylingTest, EditorStyleFromTheReaderStyle) {
    ReaderStyleState style = ReaderEditorStyleStore::startStyle();
    style.customFontFamily = std::nullopt;
    style.fontFamilyPreset = ReaderFontFamilyPreset::readingSerif;
    style.fontWeight = 450;
    style.fontSize = 20;
    style.marginLeft = 12;
    style.marginTop = 8;
    style.maxColumnCount = 3;
    const AppColorScheme scheme = ReaderThemePalette::defaultLightScheme();

    const EditorStyle desktop = buildEditorStyle(style, false, scheme);
    EXPECT_EQ(desktop.font.families().value(0), QStringLiteral("serif"));
    // The weight 450 passes through the snapping to 500, which is Qt's Medium.
    EXPECT_EQ(desktop.font.weight(), QFont::Medium);
    EXPECT_EQ(desktop.font.pixelSize(), 20);
    // Left and top come from the values set above; right and bottom keep the start style's 28 and
    // 20.
    EXPECT_EQ(desktop.padding, QMargins(12, 8, 28, 20));
    EXPECT_EQ(desktop.maxTextWidth, 960);
    EXPECT_EQ(desktop.cursorColor, scheme.primary);
    // rgb() ignores the alpha, so the hue is compared here and the opacity separately, with a
    // tolerance because QColor stores alpha in whole steps.
    EXPECT_EQ(desktop.selectionColor.rgb(), scheme.primary.rgb());
    EXPECT_NEAR(desktop.selectionColor.alphaF(), 0.18, 0.01);
    EXPECT_EQ(desktop.textColor, scheme.onSurface);
    EXPECT_EQ(desktop.lineHeight, 1.6);

    // With the flag set the three columns no longer matter: the width is 0 instead of 960.
    EXPECT_EQ(buildEditorStyle(style, true, scheme).maxTextWidth, 0);
}

TEST(ChapterEditorStylingTest, BlockBuildersPerProfile) {
    // Makes a builder that leaves traces: a left margin of 7 and one layout range. Finding them
    // later shows that the original builder still takes part after the style has been laid over
    // it.
    const auto marker = [](const QString &name) {
        EditorBlockComponentBuilder builder;
        builder.blockFormat = [name](const DocumentNode &, const NodePath &, QTextBlockFormat &format) {
            format.setLeftMargin(7);
            format.setProperty(QTextFormat::UserProperty, name);
        };
        builder.layoutFormats = [](const DocumentNode &, const NodePath &) {
            QTextLayout::FormatRange range;
            range.start = 0;
            range.length = 1;
            return QList<QTextLayout::FormatRange>{range};
        };
        return builder;
    };
    ReaderStyleState style = ReaderEditorStyleStore::startStyle();
    style.textAlign = ReaderTextAlign::center;
    style.paragraphSpacing = 1.5; // 36 px at 24
    const DocumentNode node = DocumentNode::textBlock(QStringLiteral("paragraph"), TextDelta(QStringLiteral("a")));
    // Starts from a blank format, so whatever is set afterwards came from the builder under that
    // type. The node is the same for all types; the lookup goes by the map key.
    const auto formatOf = [&](const EditorBlockComponentBuilders &map, const QString &type) {
        QTextBlockFormat format;
        map.value(type).blockFormat(node, {0}, format);
        return format;
    };

    BlockBuilderInputs inputs;
    inputs.style = style;
    // A novel map without a paragraph entry is used unchanged.
    inputs.config.blockComponentBuilders = {{QStringLiteral("scene_paragraph"), marker(QStringLiteral("scene"))}};
    // The style asks for centred text, so a default alignment proves that the style was not
    // applied.
    EXPECT_EQ(formatOf(resolveBlockComponentBuilders(inputs), QStringLiteral("scene_paragraph")).alignment(),
              QTextBlockFormat().alignment());

    inputs.config.blockComponentBuilders = {{QStringLiteral("page"), marker(QStringLiteral("page"))},
                                            {QStringLiteral("paragraph"), marker(QStringLiteral("paragraph"))},
                                            {QStringLiteral("dialogue_paragraph"), marker(QStringLiteral("dialogue"))}};
    int rendered = 0;
    // Stands in for the novel paragraph renderer. It hands back the configuration it receives as
    // the block format and passes on the replaced builder's layout formats, so the checks below
    // see what the resolver prepared.
    inputs.novelBuilders.paragraph = [&rendered](const NovelBlockBuilderInputs &novel) {
        ++rendered;
        EXPECT_FALSE(novel.firstLineIndentEnabled);
        EXPECT_EQ(novel.firstLineIndentChars, 2);
        return EditorBlockComponentBuilder{novel.configuration, novel.replaced.layoutFormats};
    };
    const auto novel = resolveBlockComponentBuilders(inputs);
    // One call serves both paragraph types, so a renderer must not expect to be run once per type.
    EXPECT_EQ(rendered, 1);
    EXPECT_FALSE(novel.contains(QStringLiteral("scene_paragraph")));
    for (const QString &type : {QStringLiteral("paragraph"), QStringLiteral("dialogue_paragraph")}) {
        const QTextBlockFormat format = formatOf(novel, type);
        EXPECT_EQ(format.alignment(), Qt::AlignHCenter) << type.toStdString();
        // The 7 comes from the replaced builder, while alignment and the vertical margins come
        // from the style: 1.5 times 24 gives 36, all of it below.
        EXPECT_EQ(format.leftMargin(), 7);
        EXPECT_EQ(format.topMargin(), 0);
        EXPECT_EQ(format.bottomMargin(), 36);
        EXPECT_EQ(novel.value(type).layoutFormats(node, {0}).size(), 1);
    }
    // The page entry is in the same map but is not a text paragraph, so it keeps its default
    // alignment.
    EXPECT_EQ(formatOf(novel, QStringLiteral("page")).alignment(), QTextBlockFormat().alignment());

    // The document profile replaces its six text blocks, even those the map lacked.
    inputs.config.profile = EditorProfile::document;
    inputs.config.blockComponentBuilders = {{QStringLiteral("image"), marker(QStringLiteral("image"))},
                                            {QStringLiteral("quote"), marker(QStringLiteral("quote"))}};
    const auto document = resolveBlockComponentBuilders(inputs);
    // Of these six, the map held just the quote; the other five are added by the resolver and
    // still get the 36 below.
    for (const char *type : {"paragraph", "todo_list", "bulleted_list", "numbered_list", "quote", "heading"}) {
        EXPECT_EQ(formatOf(document, QString::fromLatin1(type)).bottomMargin(), 36) << type;
    }
    // The quote's own builder still runs underneath, which keeps its margin of 7. The image is not
    // a text block and gets no spacing.
    EXPECT_EQ(formatOf(document, QStringLiteral("quote")).leftMargin(), 7);
    EXPECT_EQ(formatOf(document, QStringLiteral("image")).bottomMargin(), 0);
}

} // namespace
} // namespace inkvale
