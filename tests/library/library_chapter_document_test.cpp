/*
 * Opens ebook chapters in a real page over a database and chapter files, and checks both what the
 * editor builds from the Markdown and what happens when the Markdown cannot be used. Data runs
 * from the file through the page's body state into the editor, and back to the file through a
 * timed save. Time comes from the fixture's clock, so a step that hangs on a timer runs only once
 * the test advances that clock. The tests wait for a body state before touching the editor, since
 * loading goes on in the event loop after the page is constructed.
 */
#include "chapter_content_fixture.h"
#include "shared_kit_test_support.h"

#include "shared/domain/open_editor_registry.h"
#include "features/editor/presentation/block_editor_view.h"
#include "features/editor/presentation/document_block_decorations.h"
#include "features/editor/presentation/editor_slash_menu.h"
#include "features/editor/presentation/slatework_editor_shell.h"
#include "features/library/presentation/chapter_editor_body.h"
#include "features/library/presentation/library_chapter_editor_page.h"
#include "features/library/presentation/reader_editor_history_sheets.h"
#include "app/shell/app_sheet.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// A document chapter page over the fixture's database and chapter files, shown.
struct DocumentChapterPage {
    // A new registry is made for each page, so pages opened one after another over the same
    // fixture share the stored chapter but no registration. The window is made active because the
    // tests give the editor view focus and send it keys.
    DocumentChapterPage(ChapterContentFixture &fixture, const QString &chapterId) {
        LibraryChapterRouteArguments arguments;
        arguments.repository = fixture.workspace;
        arguments.workId = fixture.work.id;
        arguments.chapterId = chapterId;
        arguments.openEditorRegistry = std::make_shared<OpenEditorRegistry>();
        arguments.isDesktop = true;
        page = std::make_unique<LibraryChapterEditorPage>(arguments, fixture.repository, fixture.clock);
        page->resize(900, 700);
        page->show();
        QApplication::setActiveWindow(page.get());
    }
    // Gives false when the state is not reached, so callers put it inside an assertion and do not
    // go on to use an editor that is absent.
    bool waitFor(LibraryChapterEditorPage::BodyState state) const {
        return ChapterContentFixture::settle([&] { return page->bodyState() == state; });
    }
    std::unique_ptr<LibraryChapterEditorPage> page;
};

} // namespace

// An ebook chapter opens from the page in the document set-up: its blocks drawn, the
// format toolbar without colour controls, and "/" offering the document's block items.
TEST(LibraryChapterDocument, AnEbookChapterOpensInTheDocumentSetUp) {
    const LocaleScope locale(QStringLiteral("en"));
    ChapterContentFixture fixture(QStringLiteral("ebook"));
    // One block of each kind in a single chapter: nested and ordered lists, a task, a quote, a
    // divider, a table and fenced code. The first block must stay the item "one", as the caret
    // step below counts on it.
    const QString chapterId = fixture.addChapter(
        QStringLiteral("One"), QStringLiteral("- one\n  - nested\n\n1. first\n\n- [ ] task\n\n> quote\n\n---\n\n"
                                              "| a | b |\n| --- | --- |\n| c | d |\n\n```\ncode\n```\n"));
    DocumentChapterPage shown(fixture, chapterId);
    ASSERT_TRUE(shown.waitFor(LibraryChapterEditorPage::BodyState::editor));
    ChapterEditorBody *body = shown.page->editorBody();
    ASSERT_TRUE(body);
    const EditorConfig &config = body->parameters().editorConfig;
    EXPECT_EQ(config.profile, EditorProfile::document);
    EXPECT_FALSE(config.isNovelSetup);
    for (const EditorToolbarItem &item : config.desktopToolbarItems) EXPECT_NE(item.id, QStringLiteral("textColor"));
    BlockEditorView *view = shown.page->editorShell()->editorView();
    EXPECT_TRUE(DocumentBlockDecorations::of(view));
    // Grabbing paints the whole view into a pixmap, so the blocks have been laid out and drawn
    // before the drift check looks at them.
    view->grab();
    EXPECT_TRUE(view->checkDrift());

    // "/" at the end of the first item opens the menu with the document's items.
    view->setFocus();
    EditorState *state = shown.page->content()->editorState();
    ASSERT_EQ(state->document().root().children.front().plainText(), QStringLiteral("one"));
    // Path {0} is the first top-level block, and "one" has three characters, so offset 3 is the
    // place after its last letter.
    state->updateSelection(TextSelection::caret({0}, 3));
    QTest::sendKeyEvent(QTest::Press, view, Qt::Key_Slash, QStringLiteral("/"), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, view, Qt::Key_Slash, QStringLiteral("/"), Qt::NoModifier);
    EditorSlashMenu *menu = EditorSlashMenu::openOn(view);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->visibleItems().size(), 13);
    // The index counts from zero, so this is the fifth item in the menu.
    EXPECT_EQ(menu->visibleItems().at(4).label, QStringLiteral("Bulleted List"));
    menu->dismiss();
}

// A chapter file the decoder cannot read faithfully shows the load-failed state and is not
// written until a version from the history replaces it (its text kept in the history first);
// once the file reads faithfully, the chapter opens again. Code that holds Markdown
// syntax is no reason to fail.
TEST(LibraryChapterDocument, LoadFailedKeepsTheFileUntilARestoreReplacesIt) {
    const LocaleScope locale(QStringLiteral("en"));
    ChapterContentFixture fixture(QStringLiteral("ebook"));
    // These bytes are valid UTF-8, with ** marks set directly against non-ASCII characters. Being
    // valid, they survive the trip through QString, which lets later steps compare the text byte
    // for byte. The file is thus readable as plain text even though the page refuses to open it as
    // blocks.
    const QByteArray damaged = QByteArrayLiteral("Intro\n\n\xe4\xbb\x96\xe8\xaf\xb4**\xe2\x80\x9c\xe5\xa5\xbd\xe2\x80\x9d**\xe5\x90\xa7\n");
    const QString chapterId = fixture.addChapter(QStringLiteral("Damaged"), QString::fromUtf8(damaged));
    // The only version in the history before the restore, hence the single tile expected in the
    // list further down.
    fixture.addSnapshot(chapterId, QStringLiteral("Old words.\n"));
    {
        DocumentChapterPage shown(fixture, chapterId);
        // The failure shows only after two timed waits. Each round first waits until a timer is
        // pending, because advancing the clock before the page has set one would not fire it; the
        // 80 then has to cover that timer's delay.
        for (int retry = 0; retry < 2; ++retry) {
            ASSERT_TRUE(ChapterContentFixture::settle([&] { return fixture.clock->pendingTimers() > 0; }));
            fixture.clock->advance(80);
        }
        ASSERT_TRUE(shown.waitFor(LibraryChapterEditorPage::BodyState::loadFailed));
        LibraryChapterEditorPage &page = *shown.page;
        EXPECT_EQ(page.loadFailureText(), QStringLiteral("Couldn't read this chapter's text"));

        // The file's text as it is, read-only.
        ASSERT_TRUE(page.openPlainTextButton()->isVisible());
        EXPECT_EQ(page.openPlainTextButton()->accessibleName(), QStringLiteral("Open as plain text (read-only)"));
        EXPECT_FALSE(page.plainTextView()->isVisible());
        page.openPlainTextButton()->click();
        ASSERT_TRUE(ChapterContentFixture::settle([&] { return page.plainTextView()->isVisible(); }));
        EXPECT_EQ(page.plainTextView()->toPlainText().toUtf8(), damaged);
        // Typing has to leave the text as it was, which tests the read-only promise by behaviour
        // and not just by a property.
        QTest::keyClicks(page.plainTextView(), QStringLiteral("x"));
        EXPECT_EQ(page.plainTextView()->toPlainText().toUtf8(), damaged);

        // A version from the history takes the file's place; the file's text stays in the
        // history, and the chapter saves again.
        ASSERT_TRUE(page.restoreVersionButton()->isVisible());
        EXPECT_EQ(page.restoreVersionButton()->accessibleName(), QStringLiteral("Restore a version"));
        page.restoreVersionButton()->click();
        // The null pointer argument only carries the sheet's type to the template. The lookup goes
        // through the topmost frame, so the second call finds the preview once it lies over the
        // list. After 5000 ms without a match the result is null, which the callers assert on.
        const auto sheet = [&]<typename Sheet>(Sheet *) {
            Sheet *found = nullptr;
            waitUntil([&] {
                AppSheetFrame *frame = AppSheetFrame::topmostIn(&page);
                found = frame ? frame->findChild<Sheet *>() : nullptr;
                return found != nullptr;
            }, 5000);
            return found;
        };
        ReaderEditorHistorySheet *list = sheet(static_cast<ReaderEditorHistorySheet *>(nullptr));
        ASSERT_TRUE(list);
        // The tiles are counted only after loading ends, as a list still loading could fail the
        // count for the wrong reason.
        ASSERT_TRUE(waitUntil([&] { return !list->isLoading(); }, 5000));
        ASSERT_EQ(list->tiles().size(), 1);
        QTest::mouseClick(list->tiles()[0], Qt::LeftButton, {}, QPoint(20, 20));
        ReaderEditorHistoryPreviewSheet *preview = sheet(static_cast<ReaderEditorHistoryPreviewSheet *>(nullptr));
        ASSERT_TRUE(preview);
        preview->restoreButton()->click();
        ASSERT_TRUE(shown.waitFor(LibraryChapterEditorPage::BodyState::editor));
        // An absent or hidden snack bar gives an empty string, so this can be polled before the
        // bar exists.
        const auto snackText = [&] {
            auto *snack = page.findChild<QLabel *>(QStringLiteral("appSnackBar"));
            return snack && snack->isVisible() ? snack->text() : QString();
        };
        EXPECT_TRUE(waitUntil([&] { return snackText() == QStringLiteral("Version restored"); }, 5000))
            << snackText().toStdString();
        EXPECT_EQ(ChapterContentFixture::blockTexts(*page.content()), QStringList{QStringLiteral("Old words.")});
        EXPECT_FALSE(page.plainTextView()->isVisible());
        EXPECT_FALSE(page.restoreVersionButton()->isVisible());
        ASSERT_TRUE(ChapterContentFixture::settle([&] { return fixture.body(chapterId) == QStringLiteral("Old words.\n"); }));

        const ReaderEditorSnapshotHistoryBundle history = blockingWait(page.loadSnapshotHistoryBundle());
        // The restore adds its own history entry, marked "before_restore", next to the snapshot
        // made by the test. The entry is searched for by that reason, so its position in the list
        // does not matter.
        const auto kept = std::find_if(history.items.cbegin(), history.items.cend(), [](const ReaderEditorSnapshotItem &item) {
            return item.version.reason == QLatin1String("before_restore");
        });
        ASSERT_NE(kept, history.items.cend());
        // The preview holds just the first paragraph, so the full text is read back by version id
        // to prove that nothing of the damaged file was lost.
        EXPECT_EQ(kept->preview, QStringLiteral("Intro"));
        EXPECT_EQ(blockingWait(fixture.workspace->readChapterSnapshotMarkdown(kept->version.id)).value_or(QString()).toUtf8(),
                  damaged);

        BlockEditorView *view = page.editorShell()->editorView();
        view->setFocus();
        // "Old words." is 10 characters long, so the caret stands at its end and the typed text
        // gives "Old words. Kept."
        page.content()->editorState()->updateSelection(TextSelection::caret({0}, 10));
        QTest::keyClicks(view, QStringLiteral(" Kept."));
        EXPECT_TRUE(view->checkDrift());
        // The typed words reach the file through the delayed save, so the clock has to pass that
        // delay before the file is polled.
        fixture.clock->advance(2000);
        ASSERT_TRUE(ChapterContentFixture::settle(
            [&] { return fixture.body(chapterId) == QStringLiteral("Old words. Kept.\n"); }))
            << fixture.body(chapterId).toStdString();
        EXPECT_NE(snackText(), QStringLiteral("Couldn't read this chapter's text"));
    }

    // A file that cannot be read at all (not UTF-8) is neither shown nor replaced.
    const QByteArray unreadable = QByteArrayLiteral("Intro \xff\xfe\n");
    fixture.writeBody(chapterId, unreadable);
    {
        DocumentChapterPage shown(fixture, chapterId);
        ASSERT_TRUE(shown.waitFor(LibraryChapterEditorPage::BodyState::loadFailed));
        EXPECT_FALSE(shown.page->openPlainTextButton()->isVisible());
        EXPECT_FALSE(shown.page->restoreVersionButton()->isVisible());
    }
    // Read as raw bytes and not through the fixture's body(), whose QString could not show that
    // the invalid bytes are still the same.
    QFile file(fixture.bodyPath(chapterId));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), unreadable);

    const QString literal = QStringLiteral("a `**x**` b\n\n```\n# not heading\n- no\n```\n");
    fixture.writeBody(chapterId, literal.toUtf8());
    DocumentChapterPage reopened(fixture, chapterId);
    ASSERT_TRUE(reopened.waitFor(LibraryChapterEditorPage::BodyState::editor));
    const EditorDocument &document = reopened.page->content()->editorState()->document();
    // Two blocks mean the fence was kept whole: had its lines been parsed, "# not heading" and "-
    // no" would have become blocks of their own.
    ASSERT_EQ(document.root().children.size(), 2u);
    EXPECT_EQ(document.root().children[1].type, QStringLiteral("code"));
    // The line break before the closing fence belongs to the fence, so the block's text ends at "-
    // no".
    EXPECT_EQ(document.root().children[1].plainText(), QStringLiteral("# not heading\n- no"));
    EXPECT_TRUE(reopened.page->editorShell()->editorView()->checkDrift());
}
