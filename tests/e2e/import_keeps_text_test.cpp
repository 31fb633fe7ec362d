#include "app_delegate.h"
#include "e2e_window_driver.h"
#include "main_loom_window.h"

#include "app/app_loom.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_preferences.h"
#include "app/shell/app_sheet.h"
#include "app/startup/app_engine.h"
#include "shared/domain/open_editor_registry.h"
#include "features/editor/domain/editor_keys.h"
#include "features/editor/domain/node_path.h"
#include "features/editor/presentation/block_editor_view.h"
#include "features/editor/presentation/slatework_editor_shell.h"
#include "features/library/application/chapter_editor_content.h"
#include "features/library/presentation/chapter_text_transfer_dialogs.h"
#include "features/library/presentation/library_chapter_editor_page.h"
#include "features/library/presentation/reader_editor_more_menu.h"
#include "features/story/data/story_workspace_repository.h"
#include "test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// The import dialog from the rail's more menu, filled from the clipboard and imported.
bool importFromClipboard(QWidget *window, const QString &text) {
    QGuiApplication::clipboard()->setText(text);
    if (!e2e::chooseChapterMoreAction(window, ReaderEditorMoreAction::importContent)) return false;
    auto *dialog = e2e::waitTopSheetContent<ImportContentDialog>(window);
    if (!dialog) {
        ADD_FAILURE() << "the import dialog did not open";
        return false;
    }
    e2e::click(dialog->pasteButton());
    if (!test::waitUntil([&] { return dialog->field()->toPlainText() == text; })) {
        ADD_FAILURE() << "the clipboard did not reach the field";
        return false;
    }
    e2e::click(dialog->importButton());
    return test::waitUntil([&] { return AppSheetFrame::topmostIn(window) == nullptr; });
}

// A new e-book's first chapter, open in the main window; its page, null (after a test
// failure) when it does not open.
LibraryChapterEditorPage *openNewEbookChapter(MainLoomWindow &window, const QString &chapterTitle) {
    auto works = window.engine()->rootView()->runtime()->services().get<StoryWorkspaceRepository>();
    PlumetWorkDraft draft;
    draft.title = QStringLiteral("Field Notes");
    draft.genre = PlumetGenre::ebook;
    const PlumetWork work = blockingWait(works->createWork(draft));
    const PlumetChapter chapter = blockingWait(works->addChapter(chapterTitle, work.id));
    window.engine()->rootView()->router()->go(QStringLiteral("/library/work/") + work.id + QStringLiteral("/chapter/") +
                                              chapter.id);
    if (!e2e::waitNamed(&window, QStringLiteral("Chapter text"))) return nullptr;
    auto *page = window.findChild<LibraryChapterEditorPage *>();
    if (!page || !test::waitUntil([&] { return page->content() && page->content()->editorState(); })) {
        ADD_FAILURE() << "the chapter did not open";
        return nullptr;
    }
    return page;
}

const DocumentNode *firstOfType(const EditorDocument &document, const QString &type, NodePath *at = nullptr) {
    const DocumentNode *found = nullptr;
    document.walk([&](const DocumentNode &node, const NodePath &path) {
        if (node.type != type) return true;
        found = &node;
        if (at) *at = path;
        return false;
    });
    return found;
}

QStringList paragraphTexts(const EditorDocument &document) {
    QStringList texts;
    for (const DocumentNode &node : document.root().children) {
        if (node.type == BlockTypes::paragraph) texts << node.plainText();
    }
    return texts;
}

// Text pasted into an e-book chapter's import dialog: an author's line reading "placeholder",
// a table whose cell holds an image, and words a vertical tab and a form feed separate. The
// chapter takes each as it stands, lays the image out under the table, saves it, and opens it
// again the same.
TEST(ImportKeepsTextTest, PlaceholderLinesCellImagesAndPageBreaksComeThroughAnImport) {
    test::TempDataRoot root;
    AppPreferences::shared()->setValue(QStringLiteral("locale"), QStringLiteral("en"));
    AppDelegate delegate;
    std::unique_ptr<MainLoomWindow> window = e2e::startMainWindow(delegate);
    ASSERT_TRUE(window);
    LibraryChapterEditorPage *page = openNewEbookChapter(*window, QStringLiteral("Tides"));
    ASSERT_TRUE(page);
    const QString workId = page->content()->setup().workId();
    const QString chapterId = page->content()->chapterId();

    const QString crest = QStringLiteral("https://example.org/crest.png");
    const QString text = QStringLiteral("Notes from the harbour.\n\nplaceholder\n\n"
                                        "| Berth | Crest |\n| --- | --- |\n| North | ![Harbour crest](%1) |\n\n"
                                        "Low\vtide\fturns.")
                             .arg(crest);
    ASSERT_TRUE(importFromClipboard(window.get(), text));
    ChapterEditorContent *content = page->content();
    ASSERT_TRUE(test::waitUntil([&] {
        return content->editorState() && firstOfType(content->editorState()->document(), BlockTypes::table);
    }));

    const auto check = [&](const EditorDocument &document, const char *where) {
        SCOPED_TRACE(where);
        EXPECT_EQ(paragraphTexts(document),
                  (QStringList{QStringLiteral("Notes from the harbour."), QStringLiteral("placeholder"),
                               QStringLiteral("Low tide turns.")}));
        NodePath tableAt;
        NodePath imageAt;
        ASSERT_TRUE(firstOfType(document, BlockTypes::table, &tableAt));
        const DocumentNode *image = firstOfType(document, BlockTypes::image, &imageAt);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->attributes.value(BlockAttributes::url).toString(), crest);
        EXPECT_EQ(image->attributes.value(BlockAttributes::alt).toString(), QStringLiteral("Harbour crest"));
        // A block of the page of its own, right after the table.
        EXPECT_EQ(imageAt.size(), 1);
        EXPECT_EQ(imageAt.first(), tableAt.first() + 1);
    };
    check(content->editorState()->document(), "imported");

    // On the page the image stands under the table, at the text's left edge.
    BlockEditorView *view = page->editorShell()->editorView();
    NodePath tableAt;
    NodePath imageAt;
    firstOfType(content->editorState()->document(), BlockTypes::table, &tableAt);
    firstOfType(content->editorState()->document(), BlockTypes::image, &imageAt);
    const NodePath firstCell = NodePaths::child(tableAt, 0);
    const std::optional<QRect> table = view->nodeRect(firstCell);
    const std::optional<QRect> picture = view->nodeRect(imageAt);
    const std::optional<QRect> intro = view->nodeRect(NodePath{0});
    ASSERT_TRUE(table && picture && intro);
    EXPECT_GE(picture->top(), table->bottom());
    EXPECT_EQ(picture->left(), intro->left());
    e2e::windowPicture(*window, QStringLiteral("import_cell_image"));

    ASSERT_TRUE(e2e::waitNamed(window.get(), QStringLiteral("Saved")));
    // Read again from the file, as after a change behind the editor.
    const QPointer<ChapterEditorContent> imported(content);
    auto editors = window->engine()->rootView()->runtime()->services().get<OpenEditorRegistry>();
    editors->reloadChapter(workId, chapterId);
    ASSERT_TRUE(test::waitUntil([&] {
        ChapterEditorContent *reloaded = page->content();
        return reloaded && (!imported || reloaded != imported.data()) && reloaded->editorState();
    }));
    check(page->content()->editorState()->document(), "read again");
    blockingWait(window->engine()->shutdown());
}

// A 20 KB import of a long table nested in a quote, its cells holding inline HTML: while the
// page takes it in and lays it out, a timer of the window thread keeps firing, and the whole
// table arrives and is saved.
TEST(ImportKeepsTextTest, ALongNestedTableImportKeepsTheWindowResponsive) {
    test::TempDataRoot root;
    AppPreferences::shared()->setValue(QStringLiteral("locale"), QStringLiteral("en"));
    AppDelegate delegate;
    std::unique_ptr<MainLoomWindow> window = e2e::startMainWindow(delegate);
    ASSERT_TRUE(window);
    LibraryChapterEditorPage *page = openNewEbookChapter(*window, QStringLiteral("Berths"));
    ASSERT_TRUE(page);

    QString text = QStringLiteral("> | Berth | Ship |\n> | --- | --- |\n");
    int rows = 0;
    while (text.size() < 20000) text += QStringLiteral("> | <b>%1</b> | <i>north</i> |\n").arg(++rows);

    // The longest the window thread went without running a timer of 20 ms.
    qint64 longestPause = 0;
    QElapsedTimer sinceTick;
    sinceTick.start();
    QTimer ticks;
    ticks.setInterval(20);
    QObject::connect(&ticks, &QTimer::timeout, [&] { longestPause = std::max(longestPause, sinceTick.restart()); });
    ticks.start();
    ASSERT_TRUE(importFromClipboard(window.get(), text));
    ChapterEditorContent *content = page->content();
    NodePath tableAt;
    ASSERT_TRUE(test::waitUntil([&] {
        return content->editorState() && firstOfType(content->editorState()->document(), BlockTypes::table, &tableAt);
    }));
    const DocumentNode *table = content->editorState()->document().nodeAt(tableAt);
    EXPECT_EQ(table->attributes.value(BlockAttributes::rowCount).toInt(), rows + 1);
    ASSERT_TRUE(e2e::waitNamed(window.get(), QStringLiteral("Saved"), 60000));
    // The rows are lined up after the layout: that runs on the window thread too.
    test::waitUntil([] { return false; }, 1000);
    ticks.stop();
    // Far above a frame, far below the seconds a table laid out again for every row took.
    EXPECT_LT(longestPause, 2500);
    blockingWait(window->engine()->shutdown());
}

} // namespace
