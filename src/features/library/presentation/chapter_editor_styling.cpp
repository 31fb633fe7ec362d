/*
 * Turns a ReaderStyleState into what the block editor consumes: an EditorStyle for the text area,
 * block component builders for the paragraphs, and a signature string for the whole style. The
 * numeric helpers replace NaN and infinite values before rounding, so broken settings end in fixed
 * defaults. resolveBlockComponentBuilders picks the path by editor profile: the document profile
 * goes through buildDocumentBlockComponentBuilders, other profiles get up to three paragraph types
 * replaced. Both paths stack block formatters as closures, where the inner one runs first and the
 * outer one overwrites single properties. Nothing here keeps state between calls.
 */
#include "features/library/presentation/chapter_editor_styling.h"

#include "features/editor/presentation/document_block_style.h"
#include "shared/domain/text_rules.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace inkvale::chapter_editor_styling {

namespace {

QString signatureText(const std::optional<QString> &text) { return text ? *text : QStringLiteral("null"); }
QString signatureFlag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

Qt::Alignment readerAlignment(ReaderTextAlign align) {
    switch (align) {
    case ReaderTextAlign::left:
        return Qt::AlignLeft;
    case ReaderTextAlign::center:
        return Qt::AlignHCenter;
    case ReaderTextAlign::right:
        return Qt::AlignRight;
    case ReaderTextAlign::justify:
        // Leaves the switch for the shared return below, so a value outside the enumerators is
        // justified as well.
        break;
    }
    return Qt::AlignJustify;
}

// The replaced builder's decorations under the reader layout.
EditorBlockComponentBuilder readerLaidOut(const EditorBlockComponentBuilder &replaced, const ReaderStyleState &style) {
    // The order of the two members matters: the wrapped block format first, then the layout
    // formats, which pass through unchanged.
    return {readerParagraphConfiguration(style, replaced.blockFormat), replaced.layoutFormats};
}

} // namespace

std::pair<double, double> resolveEditorParagraphSpacingPadding(double pixels) {
    // NaN fails every comparison, so clamp alone would let it through. An infinite value gives 0
    // here, not the upper limit of 80.
    const double clamped = std::isfinite(pixels) ? std::clamp(pixels, 0.0, 80.0) : 0.0;
    return clamped > 0 ? std::pair{0.0, clamped} : std::pair{0.0, 0.0};
}

int resolveEditorFontWeight(double fontWeight) {
    if (!std::isfinite(fontWeight)) return 400;
    const double clamped = std::clamp(fontWeight, 100.0, 900.0);
    // lround takes halves away from zero: 449 becomes 4.49, then 4, then 400, while 450 becomes
    // 4.5, then 5, then 500.
    return int(std::lround(clamped / 100.0)) * 100;
}

int resolveReaderEditorBodyWidth(const ReaderStyleState &style) {
    // After the clamp only 1, 2 and 3 remain, so the default branch stands for three columns: a
    // count of 0 gives 680, a count of 7 gives 960.
    switch (std::clamp(style.maxColumnCount, 1, 3)) {
    case 1:
        return 680;
    case 2:
        return 820;
    default:
        return 960;
    }
}

std::optional<QString> resolveReaderFontFamily(const ReaderStyleState &style) {
    if (style.customFontFamily) {
        const QString custom = TextRules::trim(*style.customFontFamily);
        // A custom name made of blanks counts as unset and falls through to the preset.
        if (!custom.isEmpty()) return custom;
    }
    switch (style.fontFamilyPreset) {
    case ReaderFontFamilyPreset::system:
        return std::nullopt;
    case ReaderFontFamilyPreset::readingSerif:
        return QStringLiteral("serif");
    case ReaderFontFamilyPreset::modernSans:
        return QStringLiteral("sans-serif");
    }
    return std::nullopt;
}

// NaN and the infinities are handled first, because the comparison with trunc and the integer cast
// below need a finite value.
QString signatureNumber(double value) {
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // The limit keeps the cast to qint64 within range; larger whole numbers take the to_chars
    // path. Negative zero is cast to 0 and gives "0.0", the same text as zero.
    if (value == std::trunc(value) && std::fabs(value) < 1e15) {
        return QString::number(qint64(value)) + QStringLiteral(".0");
    }
    char buffer[64];
    // to_chars writes the shortest digits that read back as the same double, whatever the locale.
    // It adds no terminator, so the length comes from result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

// The order of the entries is fixed, since two signatures are compared as whole strings. A style
// field that is not listed can change without changing the signature. The custom family goes in
// untrimmed, so names that differ only in outer spaces give different signatures although
// resolveReaderFontFamily resolves them to the same family.
QString buildEditorVisualStyleSignature(const ReaderStyleState &style) {
    const QStringList values = {
        QStringLiteral("ReaderThemePreset.") + toWire(style.themePreset),
        signatureNumber(style.fontSize),
        signatureNumber(style.lineHeight),
        signatureNumber(style.paragraphSpacing),
        signatureFlag(style.textIndentEnabled),
        signatureNumber(style.textIndent),
        QStringLiteral("ReaderTextAlign.") + toWire(style.textAlign),
        signatureNumber(style.letterSpacing),
        signatureNumber(style.wordSpacing),
        signatureNumber(style.fontWeight),
        signatureNumber(style.marginLeft),
        signatureNumber(style.marginTop),
        signatureNumber(style.marginRight),
        signatureNumber(style.marginBottom),
        QString::number(style.maxColumnCount),
        signatureText(style.customFontFamily),
        QStringLiteral("ReaderFontFamilyPreset.") + toWire(style.fontFamilyPreset),
    };
    return values.join(QLatin1Char('|'));
}

EditorStyle buildEditorStyle(const ReaderStyleState &style, bool mobile, const AppColorScheme &scheme,
                             const QFont &bodyFont) {
    EditorStyle result;
    QFont font = bodyFont;
    // With no resolved family the font keeps the one that came with bodyFont.
    if (const auto family = resolveReaderFontFamily(style)) font.setFamilies({*family});
    const double size = std::isfinite(style.fontSize) && style.fontSize > 0 ? style.fontSize : 24.0;
    // Pixel sizes must be above zero in QFont, and a size such as 0.4 rounds to 0, hence the lower
    // bound of 1.
    font.setPixelSize(std::max(1, int(std::lround(size))));
    font.setWeight(QFont::Weight(resolveEditorFontWeight(style.fontWeight)));
    if (std::isfinite(style.letterSpacing)) font.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing);
    if (std::isfinite(style.wordSpacing)) font.setWordSpacing(style.wordSpacing);
    result.font = font;
    result.textColor = scheme.onSurface;
    // The page background shows through the text area.
    result.backgroundColor = Qt::transparent;
    result.cursorColor = scheme.primary;
    QColor selection = scheme.primary;
    selection.setAlphaF(0.18f);
    result.selectionColor = selection;
    // Negative and non-finite margins become 0, others are rounded: -3.2 gives 0 and 12.5 gives
    // 13.
    const auto margin = [](double value) { return std::isfinite(value) ? std::max(0, int(std::lround(value))) : 0; };
    result.padding = QMargins(margin(style.marginLeft), margin(style.marginTop), margin(style.marginRight),
                              margin(style.marginBottom));
    // Zero stands for no width limit.
    result.maxTextWidth = mobile ? 0 : resolveReaderEditorBodyWidth(style);
    result.lineHeight = std::isfinite(style.lineHeight) && style.lineHeight > 0 ? style.lineHeight : 1.6;
    return result;
}

DocumentProjector::BlockFormatter readerParagraphConfiguration(const ReaderStyleState &style,
                                                               DocumentProjector::BlockFormatter wrapped) {
    // Padding and alignment are worked out once and captured by value, so the formatter can
    // outlive the style; a changed style needs a new formatter.
    const auto padding = resolveEditorParagraphSpacingPadding(style.resolveParagraphSpacingPixels());
    const Qt::Alignment alignment = readerAlignment(style.textAlign);
    return [wrapped, padding, alignment](const DocumentNode &node, const NodePath &path, QTextBlockFormat &format) {
        // The wrapped formatter has to run first, otherwise its own margins or alignment would
        // override the reader's. Whatever else it sets stays.
        if (wrapped) wrapped(node, path, format);
        format.setTopMargin(padding.first);
        format.setBottomMargin(padding.second);
        format.setAlignment(alignment);
    };
}

EditorBlockComponentBuilders resolveBlockComponentBuilders(const BlockBuilderInputs &inputs) {
    if (inputs.config.profile == EditorProfile::document) return buildDocumentBlockComponentBuilders(inputs);
    const EditorBlockComponentBuilders &map = inputs.config.blockComponentBuilders;
    // Without a paragraph builder the map is returned untouched, even if it holds the scene or
    // dialogue type.
    if (map.isEmpty() || !map.contains(QStringLiteral("paragraph"))) return map;
    EditorBlockComponentBuilders result = map;
    const ReaderStyleState &style = inputs.style;
    const auto inputsFor = [&](const EditorBlockComponentBuilder &replaced) {
        NovelBlockBuilderInputs novel;
        novel.firstLineIndentEnabled = style.textIndentEnabled;
        // Rounded to whole characters, so 1.6 becomes 2. A negative count is passed on as it is;
        // the fallback below applies an indent only above 0.
        novel.firstLineIndentChars = std::isfinite(style.textIndent) ? int(std::lround(style.textIndent)) : 0;
        novel.readerAnnotations = inputs.readerAnnotations;
        novel.onReaderAnnotationTap = inputs.onReaderAnnotationTap;
        novel.configuration = readerParagraphConfiguration(style, replaced.blockFormat);
        novel.replaced = replaced;
        return novel;
    };
    // Replaces one type if the map has it and never adds a new one. The iterator points into the
    // source map while the inserts go to the copy, so it stays valid.
    const auto replace = [&](const QString &type, const auto &renderer, bool indents) {
        const auto it = map.constFind(type);
        if (it == map.cend()) return;
        const NovelBlockBuilderInputs novel = inputsFor(*it);
        // A supplied renderer takes over the block completely, including the first-line indent,
        // which it finds in its inputs.
        if (renderer) {
            result.insert(type, renderer(novel));
            return;
        }
        EditorBlockComponentBuilder builder = readerLaidOut(*it, style);
        if (indents && novel.firstLineIndentEnabled && novel.firstLineIndentChars > 0) {
            // The indent is counted in font sizes, with the same fallback of 24 as in
            // buildEditorStyle: 2 characters at size 20 give 40.
            const double indent = novel.firstLineIndentChars *
                                  (std::isfinite(style.fontSize) && style.fontSize > 0 ? style.fontSize : 24.0);
            // The earlier formatter is copied into the closure. Calling it through a reference to
            // the builder would end in this lambda calling itself.
            builder.blockFormat = [configuration = builder.blockFormat, indent](
                                      const DocumentNode &node, const NodePath &path, QTextBlockFormat &format) {
                configuration(node, path, format);
                format.setTextIndent(indent);
            };
        }
        result.insert(type, builder);
    };
    replace(QStringLiteral("paragraph"), inputs.novelBuilders.paragraph, true);
    replace(QStringLiteral("scene_paragraph"), inputs.novelBuilders.sceneParagraph, false);
    replace(QStringLiteral("dialogue_paragraph"), inputs.novelBuilders.dialogueParagraph, false);
    return result;
}

EditorBlockComponentBuilders buildDocumentBlockComponentBuilders(const BlockBuilderInputs &inputs) {
    const EditorBlockComponentBuilders &start =
        inputs.config.blockComponentBuilders.isEmpty() ? inputs.standardBuilders : inputs.config.blockComponentBuilders;
    // The document's own drawing at the reader's text size; other builders stay as given.
    const double size = std::isfinite(inputs.style.fontSize) && inputs.style.fontSize > 0 ? inputs.style.fontSize : 24.0;
    EditorBlockComponentBuilders result = DocumentBlockStyle::restyled(start, size, inputs.document);
    const std::function<const EditorDocument *()> document = inputs.document;
    for (const char *type : {"paragraph", "todo_list", "bulleted_list", "numbered_list", "quote", "heading"}) {
        const QString key = QString::fromLatin1(type);
        // A type the map lacks starts from a default builder, so all six keys exist afterwards;
        // its unset block format is skipped in readerParagraphConfiguration.
        EditorBlockComponentBuilder builder = readerLaidOut(result.value(key), inputs.style);
        // The reader's paragraph spacing would leave a band under the text of every grid row
        // but the last: a row is as tall as its text.
        builder.blockFormat = [laidOut = builder.blockFormat, document](const DocumentNode &node, const NodePath &path,
                                                                        QTextBlockFormat &format) {
            laidOut(node, path, format);
            // The document is asked for on every formatting call, not once, so the grid check
            // follows whichever document is current. Without one the check is skipped.
            const EditorDocument *model = document ? document() : nullptr;
            if (model && DocumentBlockStyle::isGridCellText(*model, path, format)) {
                // Has to come after the reader layout, which sets both margins; the alignment from
                // that layout stays.
                format.setTopMargin(0);
                format.setBottomMargin(0);
            }
        };
        result.insert(key, builder);
    }
    return result;
}

} // namespace inkvale::chapter_editor_styling
