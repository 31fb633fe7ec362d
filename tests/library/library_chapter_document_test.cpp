#include "chapter_content_fixture.h"
#include "shared_kit_test_support.h"

#include "features/cloud_backup/application/cloud_backup_editor_registry.h"
#include "features/editor/presentation/block_editor_view.h"
#include "features/editor/presentation/document_block_decorations.h"
#include "features/editor/presentation/editor_slash_menu.h"
#include "features/editor/presentation/slatework_editor_shell.h"
#include "features/library/presentation/chapter_editor_body.h"
#include "features/library/presentation/library_chapter_editor_page.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// A document chapter page over the fixture's database and chapter files, shown.
struct DocumentChapterPage {
    DocumentChapterPage(ChapterContentFixture &fixture, const QString &chapterId) {
        LibraryChapterRouteArguments arguments;
        arguments.repository = fixture.workspace;
        arguments.workId = fixture.work.id;
        arguments.chapterId = chapterId;
        arguments.cloudBackupEditorRegistry = std::make_shared<CloudBackupEditorRegistry>();
        arguments.isDesktop = true;
        page = std::make_unique<LibraryChapterEditorPage>(arguments, fixture.repository, fixture.clock);
        page->resize(900, 700);
        page->show();
        QApplication::setActiveWindow(page.get());
    }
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
    view->grab();
    EXPECT_TRUE(view->checkDrift());

    // "/" at the end of the first item opens the menu with the document's items.
    view->setFocus();
    EditorState *state = shown.page->content()->editorState();
    ASSERT_EQ(state->document().root().children.front().plainText(), QStringLiteral("one"));
    state->updateSelection(TextSelection::caret({0}, 3));
    QTest::sendKeyEvent(QTest::Press, view, Qt::Key_Slash, QStringLiteral("/"), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, view, Qt::Key_Slash, QStringLiteral("/"), Qt::NoModifier);
    EditorSlashMenu *menu = EditorSlashMenu::openOn(view);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->visibleItems().size(), 13);
    EXPECT_EQ(menu->visibleItems().at(4).label, QStringLiteral("Bulleted List"));
    menu->dismiss();
}

// A chapter file the decoder cannot read faithfully shows the load-failed state and is never
// written; once the file reads faithfully, the chapter opens again. Code that holds Markdown
// syntax is no reason to fail.
TEST(LibraryChapterDocument, LoadFailedLeavesTheFileAloneAndAFaithfulFileOpens) {
    const LocaleScope locale(QStringLiteral("en"));
    ChapterContentFixture fixture(QStringLiteral("ebook"));
    const QByteArray damaged = QByteArrayLiteral("Intro\n\n\xe4\xbb\x96\xe8\xaf\xb4**\xe2\x80\x9c\xe5\xa5\xbd\xe2\x80\x9d**\xe5\x90\xa7\n");
    const QString chapterId = fixture.addChapter(QStringLiteral("Damaged"), QString::fromUtf8(damaged));
    {
        DocumentChapterPage shown(fixture, chapterId);
        for (int retry = 0; retry < 2; ++retry) {
            ASSERT_TRUE(ChapterContentFixture::settle([&] { return fixture.clock->pendingTimers() > 0; }));
            fixture.clock->advance(80);
        }
        ASSERT_TRUE(shown.waitFor(LibraryChapterEditorPage::BodyState::loadFailed));
        EXPECT_EQ(shown.page->loadFailureText(), QStringLiteral("Couldn't read this chapter's text"));
    }
    EXPECT_TRUE(fixture.repository->writes.isEmpty());
    EXPECT_EQ(fixture.body(chapterId).toUtf8(), damaged);

    const QString literal = QStringLiteral("a `**x**` b\n\n```\n# not heading\n- no\n```\n");
    fixture.writeBody(chapterId, literal.toUtf8());
    DocumentChapterPage reopened(fixture, chapterId);
    ASSERT_TRUE(reopened.waitFor(LibraryChapterEditorPage::BodyState::editor));
    const EditorDocument &document = reopened.page->content()->editorState()->document();
    ASSERT_EQ(document.root().children.size(), 2u);
    EXPECT_EQ(document.root().children[1].type, QStringLiteral("code"));
    EXPECT_EQ(document.root().children[1].plainText(), QStringLiteral("# not heading\n- no"));
    EXPECT_TRUE(reopened.page->editorShell()->editorView()->checkDrift());
}
