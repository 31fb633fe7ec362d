/*
 * Boots the whole application, stores an ebook chapter through the story repository, opens it by
 * its route and checks the editor page that appears. Both tests go through two theme presets and
 * two languages on the same stored chapter, returning to the home route between passes so that
 * each pass waits for a newly opened page. The first measures the table grid against the laid-out
 * text and ends by comparing the stored Markdown with what was saved. The second waits for
 * pictures from three kinds of source, then edits and saves to see which addresses change. Theme,
 * language and network policy are reached through shared objects, so the tests set them back at
 * the end.
 */
#include "library_test_support.h"
#include "shared_kit_test_support.h"

#include "app/app_appearance.h"
#include "app/modular/app_registry.h"
#include "app/navigation/app_router.h"
#include "app/platform/platform_profile.h"
#include "app/theme_service.h"
#include "features/editor/presentation/block_editor_view.h"
#include "features/editor/codec/editor_markdown_codec.h"
#include "features/editor/domain/editor_keys.h"
#include "features/editor/presentation/document_block_decorations.h"
#include "features/editor/presentation/document_image_block_view.h"
#include "features/editor/data/editor_local_cover_image.h"
#include "features/editor/presentation/slatework_editor_shell.h"
#include "features/library/application/chapter_editor_content.h"
#include "features/library/presentation/library_chapter_editor_page.h"
#include "features/story/data/story_workspace_repository.h"
#include "shared/data/network_image_loader.h"
#include "l10n/localization_runtime.h"
#include "loopback_http_server.h"
#include "test_support.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// The table gives three rows, Port, North and 南港, because the line of dashes is only Markdown's
// separator. The grid checks depend on that count and on those first cells, which must not appear
// earlier as the whole text of another block. The fenced lines look like a heading and a list item
// but have to stay code.
const char *const documentRouteChapter =
    "# Harbour notes\n\n"
    "A guide with **bold**, _italic_, ~~struck~~ and `code` text, and a [link](https://example.com).\n\n"
    "## Checklist\n\n"
    "- [x] Pack the charts\n"
    "- [ ] 检查灯塔\n\n"
    "## Steps\n\n"
    "1. Leave at dawn\n"
    "2. Follow the coast\n"
    "   - keep the lighthouse left\n"
    "     - and the reef right\n"
    "3. Anchor in the bay\n\n"
    "> The sea is calm tonight.\n"
    ">\n"
    "> - quote with a list\n\n"
    "---\n\n"
    "| Port | Hours |\n"
    "| --- | --- |\n"
    "| North | 6 |\n"
    "| 南港 | 9 |\n\n"
    "```\n"
    "# not a heading\n"
    "- not a list\n"
    "```\n\n"
    "![map](https://example.com/map.png)\n";

// The whole application on an empty data folder, its router in a window.
class LibraryDocumentRouteTest : public ::testing::Test {
protected:
    // The members are already constructed here, so the data folder and the locale are in place
    // before the application boots.
    void SetUp() override {
        AppRegistry registry = buildDefaultAppRegistry();
        runtime = blockingWait(registry.bootstrap());
        test::showRouter(window, *runtime, QSize(1000, 2100));
    }
    // The window goes first, while the runtime that its router belongs to has not yet been
    // disposed of.
    void TearDown() override {
        window.close();
        blockingWait(runtime->dispose());
    }
    StoryWorkspaceRepository &works() const { return *runtime->services().get<StoryWorkspaceRepository>(); }

    // Members are destroyed in reverse order, so the folder, declared first, outlives the locale
    // scope, the runtime and the window.
    test::TempDataRoot root;
    test::LocaleScope locale{QStringLiteral("en")};
    std::shared_ptr<AppRuntime> runtime;
    QWidget window;
};

// Lets layout, repaints and delayed deletions finish before anything is measured or captured.
// Deferred deletes are sent explicitly because processEvents alone does not reliably carry them
// out, and several rounds are run because handling one event can post another.
void settleDocumentPicture() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

} // namespace

// An ebook chapter opened on its route shows every block kind in the document set-up, in
// both themes and both languages (saved as pictures when INKVALE_SCREENSHOT_DIR is set).
TEST_F(LibraryDocumentRouteTest, AnEbookChapterShowsEveryBlockKind) {
    PlumetWorkDraft draft;
    draft.title = QStringLiteral("Harbour");
    draft.genre = PlumetGenre::ebook;
    const PlumetWork work = blockingWait(works().createWork(draft));
    blockingWait(works().addChapter(QStringLiteral("Notes"), work.id));
    const QString chapterId = blockingWait(works().listChapters(work.id)).first().id;
    const QString markdown = QString::fromUtf8(documentRouteChapter);
    blockingWait(works().saveChapterMarkdownDocument(chapterId, markdown, QStringLiteral("Harbour notes"), 60));

    for (const QString &preset : {QStringLiteral("warm_paper"), QStringLiteral("night_voyage")}) {
        ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
            {.presetId = preset, .background = AppBackgroundSpec::noBackground()}));
        for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh")}) {
            SCOPED_TRACE((preset + QLatin1Char('-') + language).toStdString());
            // Language and theme are both set before the route is opened, so the page is built
            // under them.
            AppLanguage::setOverride(QLocale(language));
            blockingWait(LocalizationRuntime::current()->setLocale(language));
            runtime->router()->go(QStringLiteral("/library/work/%1/chapter/%2").arg(work.id, chapterId));
            LibraryChapterEditorPage *editor = nullptr;
            // The page pointer is fetched afresh on each poll, since it is null until the route
            // has its page and the body may reach the editor state later still. A timeout ends the
            // test here, before the pointer is used.
            ASSERT_TRUE(test::waitUntil([&] {
                editor = test::currentRoutePageOf<LibraryChapterEditorPage>(*runtime);
                return editor && editor->bodyState() == LibraryChapterEditorPage::BodyState::editor;
            }));
            EXPECT_EQ(editor->content()->setup().profile(), EditorProfile::document);
            BlockEditorView *view = editor->editorShell()->editorView();
            EXPECT_TRUE(DocumentBlockDecorations::of(view));
            settleDocumentPicture();
            EXPECT_TRUE(view->checkDrift());
            const std::vector<DocumentBlockDecorations::Grid> grids = DocumentBlockDecorations::of(view)->grids();
            ASSERT_EQ(grids.size(), 1u);
            // Every row is as tall as its text: the room between a row's text and the rule
            // under it is the same for each row, the last included.
            const QList<qreal> rules = grids[0].rows;
            // Three rows are bounded by four rules: row 0 lies between rules 0 and 1, and row 2
            // between rules 2 and 3. The count has to be certain before the loop reads rules[row +
            // 1].
            ASSERT_EQ(rules.size(), 4);
            const QStringList firstCells{QStringLiteral("Port"), QStringLiteral("North"), QStringLiteral("南港")};
            QList<qreal> below;
            for (int row = 0; row < firstCells.size(); ++row) {
                NodePath path;
                // Finds the first text node whose whole text equals the cell. The callback returns
                // true while the path is still empty, and the same test inside the condition keeps
                // a later match from replacing the first.
                editor->content()->editorState()->document().walk([&](const DocumentNode &node, const NodePath &at) {
                    if (path.isEmpty() && node.delta && node.plainText() == firstCells[row]) path = at;
                    return path.isEmpty();
                });
                ASSERT_FALSE(path.isEmpty());
                const QTextBlock block = view->document()->findBlock(*view->projector().documentPosition({path, 0}));
                // The layout gives the rectangle in document coordinates. Taking off the scroll
                // offsets brings it into viewport coordinates, where it is compared with the
                // rules.
                const QRectF text = view->document()->documentLayout()->blockBoundingRect(block).translated(
                    -view->horizontalScrollBar()->value(), -view->verticalScrollBar()->value());
                EXPECT_GT(text.top(), rules[row]);
                // With a rule at 140 and text ending at 132, the room below the row is 8.
                below.append(rules[row + 1] - text.bottom());
            }
            // The last row is the yardstick for the other two, with 2 pixels of tolerance for
            // rounding and differing fonts.
            EXPECT_NEAR(below[0], below[2], 2) << below[0] << " " << below[2];
            EXPECT_NEAR(below[1], below[2], 2) << below[1] << " " << below[2];
            const QImage picture = test::screenshot(window, QStringLiteral("document-chapter-") + preset +
                                                                QLatin1Char('-') + language);
            EXPECT_FALSE(picture.isNull());
            // Leaving and waiting for the page to go matters: otherwise the next pass could find
            // the old page already in the editor state and check that one instead.
            runtime->router()->go(QStringLiteral("/home"));
            ASSERT_TRUE(test::waitUntil([&] { return !test::currentRoutePageOf<LibraryChapterEditorPage>(*runtime); }));
        }
    }
    // Opening and leaving wrote nothing new: the file still holds what was saved.
    ThemeService::instance()->apply(AppAppearanceState::defaults());
    AppLanguage::setOverride(QLocale(QStringLiteral("en")));
    const auto stored = blockingWait(works().getChapterMarkdownDocument(chapterId));
    ASSERT_TRUE(stored);
    // Whitespace at either end is ignored, but everything between must match character for
    // character.
    EXPECT_EQ(stored->trimmed(), markdown.trimmed());
}

// Pictures of a document chapter opened on its route: one stored by the image writer, one
// Base64 picture, one web address (a loopback server). The bar shows over the picture under
// the pointer; a save keeps the web address as typed and moves the writer's file into the
// chapter's assets.
TEST_F(LibraryDocumentRouteTest, PicturesOfADocumentChapter) {
    PlumetWorkDraft draft;
    draft.title = QStringLiteral("Atlas");
    draft.genre = PlumetGenre::ebook;
    const PlumetWork work = blockingWait(works().createWork(draft));
    blockingWait(works().addChapter(QStringLiteral("Maps"), work.id));
    const QString chapterId = blockingWait(works().listChapters(work.id)).first().id;
    // The result is the address the chapter will use for this picture. Its 320 by 180 size is
    // checked again once it is on the page.
    const QString written = *blockingWait(saveEditorLocalCoverImagePlatform(test::solidPng(QColor(0x2a, 0x6f, 0x97), 320, 180)));
    const QString inline64 = QStringLiteral("data:image/png;base64,") +
                             QString::fromLatin1(test::solidPng(QColor(0xd9, 0x8c, 0x3f), 120, 60).toBase64());
    test::LoopbackHttpServer server;
    server.route(QStringLiteral("/far.png"), [](const QHttpServerRequest &) {
        return test::LoopbackHttpServer::Reply{200, test::solidPng(QColor(0x5b, 0x8a, 0x4e), 200, 90), "image/png"};
    });
    // The test server speaks plain HTTP on the loopback address, so the shared loader is told to
    // allow that before the chapter is first opened.
    NetworkImageLoader::shared().setPolicy(NetworkImagePolicy{.allowLoopbackHttp = true});
    const QString web = server.base() + QStringLiteral("/far.png");
    // One arg call with three values fills the places in a single pass, so a percent sign inside a
    // path or address is not taken for another place marker.
    const QString markdown = QStringLiteral("# Maps\n\n![](%1)\n\nThe coast.\n\n![](%2)\n\n![](%3)\n")
                                 .arg(written, inline64, web);
    blockingWait(works().saveChapterMarkdownDocument(chapterId, markdown, QStringLiteral("Maps"), 2));

    for (const QString &preset : {QStringLiteral("warm_paper"), QStringLiteral("night_voyage")}) {
        ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
            {.presetId = preset, .background = AppBackgroundSpec::noBackground()}));
        for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh")}) {
            SCOPED_TRACE((preset + QLatin1Char('-') + language).toStdString());
            AppLanguage::setOverride(QLocale(language));
            blockingWait(LocalizationRuntime::current()->setLocale(language));
            runtime->router()->go(QStringLiteral("/library/work/%1/chapter/%2").arg(work.id, chapterId));
            LibraryChapterEditorPage *editor = nullptr;
            ASSERT_TRUE(test::waitUntil([&] {
                editor = test::currentRoutePageOf<LibraryChapterEditorPage>(*runtime);
                return editor && editor->bodyState() == LibraryChapterEditorPage::BodyState::editor;
            }));
            BlockEditorView *view = editor->editorShell()->editorView();
            DocumentImageBlockView *images = DocumentImageBlockView::of(view);
            ASSERT_TRUE(images);
            view->viewport()->update();
            // Waits for all three sources, as the web picture has to travel through the server and
            // cannot be expected at once.
            ASSERT_TRUE(test::waitUntil([&] { return images->picture(written) && images->picture(inline64) && images->picture(web); }));
            settleDocumentPicture();
            // The leading heading is the chapter's title: the writer's picture is the first block.
            const std::optional<QRect> area = images->pictureRect({0});
            ASSERT_TRUE(area.has_value());
            // The picture keeps its own pixel size in the page, neither stretched nor shrunk.
            EXPECT_EQ(area->size(), QSize(320, 180));
            // Sent straight to the view: the window is taller than the offscreen screen.
            QMouseEvent hover(QEvent::MouseMove, QPointF(area->center()), view->viewport()->mapToGlobal(QPointF(area->center())),
                              Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            // sendEvent delivers the move before it returns, so the menu can be checked on the
            // next line without waiting.
            QCoreApplication::sendEvent(view->viewport(), &hover);
            ASSERT_TRUE(images->actionMenu());
            settleDocumentPicture();
            test::screenshot(window, QStringLiteral("document-pictures-") + preset + QLatin1Char('-') + language);
            runtime->router()->go(QStringLiteral("/home"));
            ASSERT_TRUE(test::waitUntil([&] { return !test::currentRoutePageOf<LibraryChapterEditorPage>(*runtime); }));
        }
    }
    ThemeService::instance()->apply(AppAppearanceState::defaults());
    AppLanguage::setOverride(QLocale(QStringLiteral("en")));

    // A save after an edit: the writer's file is now the chapter's own copy.
    runtime->router()->go(QStringLiteral("/library/work/%1/chapter/%2").arg(work.id, chapterId));
    LibraryChapterEditorPage *editor = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        editor = test::currentRoutePageOf<LibraryChapterEditorPage>(*runtime);
        return editor && editor->bodyState() == LibraryChapterEditorPage::BodyState::editor;
    }));
    EditorState &state = *editor->editorShell()->editorView()->editorState();
    EditorTransaction edit;
    // Block 0 is the writer's picture, so block 1 is the paragraph, which becomes "Along The
    // coast." The edit touches text only, so any change in a picture's address comes from saving.
    edit.insertText({1}, 0, QStringLiteral("Along "));
    ASSERT_TRUE(state.apply(std::move(edit)));
    // Forces the pending save through and waits for it, so the read that follows sees the edited
    // chapter.
    blockingWait(editor->content()->flushPendingSave());
    const auto stored = blockingWait(works().getChapterMarkdownDocument(chapterId));
    ASSERT_TRUE(stored);
    const EditorDocument saved = decodeEditorDocumentFromMarkdown(*stored, EditorProfile::document);
    QStringList urls;
    // Pictures are collected in document order, so the indexes below match the order in which the
    // Markdown was written: writer's file, Base64, web.
    for (const DocumentNode &node : saved.root().children) {
        if (node.type == BlockTypes::image) urls << node.attributes.value(BlockAttributes::url).toString();
    }
    // The count is asserted before indexing, and a failure prints the stored Markdown.
    ASSERT_EQ(urls.size(), 3) << stored->toStdString();
    // Only the folder part is checked, with the work and chapter ids in it; the file name is left
    // open.
    EXPECT_TRUE(urls[0].contains(QStringLiteral("/works/%1/chapter_assets/%2/").arg(work.id, chapterId))) << urls[0].toStdString();
    EXPECT_EQ(urls[1], inline64);
    EXPECT_EQ(urls[2], web);
    // Puts the default policy back, because the loader is shared beyond this test.
    NetworkImageLoader::shared().setPolicy(NetworkImagePolicy{});
}
