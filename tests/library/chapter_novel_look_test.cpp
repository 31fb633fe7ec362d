/*
 * Renders one chapter in the novel editor body under four combinations of language and theme,
 * grabbing each view twice and checking how the blocks are drawn. Each pass builds its own
 * fixture, turns markdown into an editor document, places annotations on the document's reader
 * text, then shows the body with a style controller and a writing mode controller. Moving the
 * caret through the editor state is what changes the drawing, so the first grab comes before that
 * move and the checks after it. The content is closed at the end of a pass.
 */
#include "app/platform/app_tasks.h"
#include "chapter_content_fixture.h"
#include "features/editor/presentation/novel_block_renderer.h"
#include "features/story/domain/chapter_text_views.h"
#include "features/library/presentation/chapter_editor_body.h"
#include "features/reader/application/reader_editor_style_store.h"
#include "features/reader/application/reader_style_controller.h"
#include "recording_desktop_writing.h"
#include "shared_kit_test_support.h"

#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// Finds the quote's first occurrence in the reader text and covers exactly its characters, from at
// to at plus the quote's length. The quote must occur in the text. The id is the type's own wire
// name, so two annotations of one type in a chapter would share an id.
ReaderAnnotationSnapshot lookAnnotation(const QString &chapterId, const QString &reader, const QString &quote,
                                        ReaderAnnotationType type) {
    const qint64 at = reader.indexOf(quote);
    ReaderAnnotationSnapshot annotation;
    annotation.id = toWire(type);
    annotation.chapterId = chapterId;
    annotation.type = type;
    annotation.anchor.chapterId = chapterId;
    annotation.anchor.paragraphIndex = -1;
    annotation.anchor.locator = _buildReaderTextLocator(chapterId, at, at + quote.size(), quote, reader);
    return annotation;
}

} // namespace

// Grabs for the eye (saved when INKVALE_SCREENSHOT_DIR is set): a heading, a scene line,
// dialogue lines, mentions and the four annotation types, the caret in a dialogue line and
// focus mode on, in the light and night themes and both languages. Checked here: the line
// holding the caret shows its raw text while the others are decorated.
TEST(ChapterNovelLook, NovelBlocksThemesAndLanguages) {
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh")}) {
        LocaleScope locale(language);
        for (const bool night : {false, true}) {
            SCOPED_TRACE((language + (night ? " night" : " light")).toStdString());
            ChapterContentFixture fixture;
            const bool english = language == QStringLiteral("en");
            const QString body =
                english ? QStringLiteral("# Prologue\n\n#Harbour，#Night\n\nThe fog came in before dawn, and @Lin "
                                         "waited at the rail while the old bridge vanished.\n\n@Lin (quietly):"
                                         "\"You came.\"\n\n@Zhou: \"I said I would.\"\n\n\n\nNobody else came.")
                        : QStringLiteral("# 序幕\n\n#码头，#夜晚\n\n天还没亮，雾就从河上漫了过来，@林舟 靠着栏杆等着，"
                                         "旧桥一块木板一块木板地消失在雾里。\n\n@林舟（低声）：“你来了。”\n\n"
                                         "@周岚：“我说过会来。”\n\n没有人再来。");
            const QString id = fixture.addChapter(QStringLiteral("One"), body);
            auto content = fixture.openLoaded(id);
            EditorState *state = content->editorState();
            ASSERT_EQ(state->document().root().children.size(), 6u);
            EditorTransaction empty;
            empty.insertNode({6}, DocumentNode::paragraph());
            state->apply(std::move(empty));
            // Collected after the empty paragraph is appended at index 6, so the offsets belong to
            // the document that is shown.
            const QString reader = ChapterTextViews::_collectPlainText(state->document());
            const QStringList quotes = english ? QStringList{"fog came in", "old bridge", "You came", "Nobody else"}
                                               : QStringList{"雾就从河上", "旧桥", "你来了", "没有人"};
            ChapterEditorBodyParameters parameters;
            const ReaderAnnotationType types[] = {ReaderAnnotationType::note, ReaderAnnotationType::thought,
                                                  ReaderAnnotationType::highlight, ReaderAnnotationType::underline};
            // The first two quotes both lie in block 2, which is why two annotations are expected
            // there later.
            for (int k = 0; k < 4; ++k) {
                parameters.readerAnnotations << lookAnnotation(id, reader, quotes[k], types[k]);
            }
            parameters.onOpenAnnotation = [](const QString &) {};
            ReaderStyleState style = ReaderEditorStyleStore::startStyle();
            style.backgroundImagePath = std::nullopt;
            style.textIndentEnabled = true;
            style.textIndent = 2;
            if (night) style.themePreset = ReaderThemePreset::nightVoyage;
            // The view gets plain pointers to the controllers, so they are declared before it and
            // outlive it.
            ReaderStyleController styles(std::make_shared<const ReaderStyleState>(style));
            RecordingWritingModeController modes;
            modes.setFocusMode(true);
            parameters.styleController = &styles;
            parameters.desktopLayout = true;
            parameters.writingModeController = &modes;
            ChapterEditorBody view(content.get(), parameters);
            view.resize(1280, 760);
            view.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
            const QString name = QStringLiteral("chapter-novel-%1-%2").arg(night ? "night" : "light", language);
            QTest::qWait(30);
            screenshot(view, name);

            const NodePath dialogue{3};
            ASSERT_EQ(state->document().nodeAt(dialogue)->type, QStringLiteral("dialogue_paragraph"));
            state->updateSelection(TextSelection::caret(dialogue, 2));
            QTest::qWait(200);
            BlockEditorView *editor = view.shell()->editorView();
            // Reads the extra format ranges on the block's layout. They are decoration laid over
            // the text and not part of it, so an empty list means raw text.
            const auto formatsOf = [&](int block) {
                return editor->document()->findBlock(editor->projector().entryStart(block)).layout()->formats();
            };
            EXPECT_TRUE(formatsOf(3).isEmpty());
            EXPECT_FALSE(formatsOf(4).isEmpty());
            EXPECT_FALSE(formatsOf(0).isEmpty());
            EXPECT_EQ(view.novelRenderer()->drawnAnnotations({2}).size(), 2);
            // Focus mode is on and the caret sits in block 3, so the heading is dimmed.
            EXPECT_EQ(view.novelRenderer()->blockOpacity({0}), NovelBlockRenderer::dimmedOpacity);
            screenshot(view, name + QStringLiteral("-caret"));
            blockingWait(content->close());
        }
    }
}
