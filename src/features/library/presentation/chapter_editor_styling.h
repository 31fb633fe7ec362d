#pragma once

#include "app/app_theme_tokens.h"
#include "features/editor/presentation/editor_config.h"
#include "features/reader/domain/reader_records.h"
#include "features/reader/domain/reader_style_state.h"

#include <QFont>
#include <QHash>
#include <QList>

#include <functional>
#include <optional>
#include <utility>

namespace inkvale {

// How the chapter editor turns the page's reader style into the editor's look.
namespace chapter_editor_styling {

// Below this window width the editor takes its touch form, without a width limit.
inline constexpr int mobileWidthLimit = 760;

// (top, bottom) padding of a paragraph: the spacing clamped to 0..80, all of it below.
std::pair<double, double> resolveEditorParagraphSpacingPadding(double pixels);
// The weight clamped to 100..900 and snapped to the nearest of the nine weights.
int resolveEditorFontWeight(double fontWeight);
// 680, 820 or 960 for one to three columns (the count clamped to 1..3).
int resolveReaderEditorBodyWidth(const ReaderStyleState &style);
// The custom family, trimmed, else the preset's family; none for the platform default.
std::optional<QString> resolveReaderFontFamily(const ReaderStyleState &style);
// The 17 values that decide the editor's layout, joined with "|"; compared for equality only.
QString buildEditorVisualStyleSignature(const ReaderStyleState &style);

// Text form of a real as the signature writes it: 24 gives "24.0", 1.6 gives "1.6".
QString signatureNumber(double value);

// The editor's text style: font, line height, colours (caret and selection in the primary
// colour, the selection at 18 %), margins as padding and, on the desktop, the body width.
EditorStyle buildEditorStyle(const ReaderStyleState &style, bool mobile, const AppColorScheme &scheme,
                             const QFont &bodyFont = QFont());

// Bottom spacing and alignment of a block laid out in the reader style; the wrapped
// formatter's left and right padding are kept.
DocumentProjector::BlockFormatter readerParagraphConfiguration(const ReaderStyleState &style,
                                                               DocumentProjector::BlockFormatter wrapped = {});

// What the novel renderers receive; their builders plug in through `NovelBlockBuilders`.
struct NovelBlockBuilderInputs {
    bool firstLineIndentEnabled = false;
    int firstLineIndentChars = 0;
    QList<ReaderAnnotationSnapshot> readerAnnotations;
    std::function<void(const QString &annotationId)> onReaderAnnotationTap;
    // The reader paragraph configuration over the replaced builder's block format.
    DocumentProjector::BlockFormatter configuration;
    // The replaced builder (its decorations).
    EditorBlockComponentBuilder replaced;
};
struct NovelBlockBuilders {
    std::function<EditorBlockComponentBuilder(const NovelBlockBuilderInputs &)> paragraph;
    std::function<EditorBlockComponentBuilder(const NovelBlockBuilderInputs &)> sceneParagraph;
    std::function<EditorBlockComponentBuilder(const NovelBlockBuilderInputs &)> dialogueParagraph;
};

struct BlockBuilderInputs {
    EditorConfig config;
    ReaderStyleState style;
    QList<ReaderAnnotationSnapshot> readerAnnotations;
    std::function<void(const QString &annotationId)> onReaderAnnotationTap;
    // Unset renderers keep the replaced builder's decorations under the reader layout.
    NovelBlockBuilders novelBuilders;
    // The editor component's standard map (the document profile's start without its own).
    EditorBlockComponentBuilders standardBuilders;
    // The document shown, so a document block's indent can follow its ancestors.
    std::function<const EditorDocument *()> document;
};

EditorBlockComponentBuilders resolveBlockComponentBuilders(const BlockBuilderInputs &inputs);
EditorBlockComponentBuilders buildDocumentBlockComponentBuilders(const BlockBuilderInputs &inputs);

} // namespace chapter_editor_styling
} // namespace inkvale
