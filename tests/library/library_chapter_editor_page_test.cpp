/*
 * Drives a chapter page through its life: reading the work, opening the chapter, editing, saving,
 * switching, restoring and closing. An edit goes from the editor state into the page's content, is
 * written by a delayed save or an explicit wait on the registry, and shows up in the save status,
 * the label and the file, which the tests compare. The fixture's clock decides when delayed work
 * is due, and its repository can hold or fail a write so that short-lived states can be observed.
 * Pages load asynchronously, so the tests wait for the editor state before they use the content or
 * the shell.
 */
#include "chapter_content_fixture.h"
#include "shared_kit_test_support.h"

#include "app/platform/app_tasks.h"
#include "shared/domain/open_editor_registry.h"
#include "features/editor/presentation/block_editor_view.h"
#include "features/editor/presentation/editor_find_replace_bar.h"
#include "features/editor/presentation/slatework_editor_shell.h"
#include "features/library/presentation/chapter_editor_body.h"
#include "features/library/presentation/library_chapter_editor_page.h"
#include "features/story/data/story_chapter_draft.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_work_draft.h"
#include "features/story/domain/work_config_tags.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QPointer>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

using Status = OpenEditorSaveStatus;

// A page over the fixture's real database and chapter files, its registry and clock.
struct PageRig {
    // An empty work id stands for the fixture's own work. The page is built but not shown, so a
    // test that needs a visible window calls show() itself, and the others use checks that do not
    // depend on visibility.
    explicit PageRig(ChapterContentFixture &fixture, const QString &chapterId, const QString &workId = {})
        : fixture(fixture) {
        // Connected before the page is built, so changes announced during construction are counted
        // as well. The lambda keeps a pointer to this rig, which therefore has to stay where it
        // was constructed.
        QObject::connect(registry.get(), &OpenEditorRegistry::changes, registry.get(), [this] { ++events; });
        page = std::make_unique<LibraryChapterEditorPage>(arguments(chapterId, workId), fixture.repository,
                                                          fixture.clock);
        page->resize(900, 640);
    }
    // The arguments hand out the same registry each time, so passing a new set to setArguments
    // moves the page between chapters or works without leaving the registry the test watches.
    LibraryChapterRouteArguments arguments(const QString &chapterId, const QString &workId = {}) const {
        LibraryChapterRouteArguments arguments;
        arguments.repository = fixture.workspace;
        arguments.workId = workId.isEmpty() ? fixture.work.id : workId;
        arguments.chapterId = chapterId;
        arguments.openEditorRegistry = registry;
        arguments.isDesktop = true;
        return arguments;
    }
    bool waitForEditor() const {
        return ChapterContentFixture::settle(
            [&] { return page->bodyState() == LibraryChapterEditorPage::BodyState::editor; });
    }
    // Read from the page's current arguments, so the answer changes after a switch to another
    // work. A test that needs the earlier id copies it first.
    QString workId() const { return page->arguments().workId; }

    ChapterContentFixture &fixture;
    // Declared before the page, and members are destroyed in reverse order, so the page goes while
    // the rig still holds the registry.
    std::shared_ptr<OpenEditorRegistry> registry = std::make_shared<OpenEditorRegistry>();
    // Tests take this count before a step and ask only that it grew, so they do not depend on how
    // many signals one change sends.
    int events = 0;
    std::unique_ptr<LibraryChapterEditorPage> page;
};

// Runs the task to its end and turns the outcome into text that can be compared: empty for
// success, the code of an AppException or its message when it has no code, and "other" for
// anything else thrown.
QString errorCodeOf(QCoro::Task<> task) {
    try {
        blockingWait(std::move(task));
    } catch (const AppException &error) {
        return error.code().isEmpty() ? error.message() : error.code();
    } catch (...) {
        return QStringLiteral("other");
    }
    return QString();
}

} // namespace

// The content exists only once its work was read: the genre picks the profile and a sample
// work never becomes editable, not even for a moment.
TEST(LibraryChapterEditorPage, TheWorkDecidesTheProfileBeforeTheChapterOpens) {
    const LocaleScope locale(QStringLiteral("en"));
    // Only "ebook" and "article" lead to the document profile; an empty genre and "poetry" fall
    // back to the novel one. The last row keeps a novel genre and changes only the source type, so
    // the read-only result comes from the source type alone.
    const struct {
        QString genre;
        QString sourceType;
        EditorProfile profile;
        bool readOnly;
    } cases[] = {
        {QStringLiteral("ebook"), QString(), EditorProfile::document, false},
        {QStringLiteral("article"), QString(), EditorProfile::document, false},
        {QStringLiteral("long-novel"), QString(), EditorProfile::novel, false},
        {QStringLiteral("medium-short"), QString(), EditorProfile::novel, false},
        {QString(), QString(), EditorProfile::novel, false},
        {QStringLiteral("poetry"), QString(), EditorProfile::novel, false},
        {QStringLiteral("long-novel"), QStringLiteral("model_essay"), EditorProfile::novel, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.genre + QLatin1Char('/') + c.sourceType).toStdString());
        ChapterContentFixture fixture(c.genre, c.sourceType);
        const QString chapterId = fixture.addChapter(QStringLiteral("One"), QStringLiteral("Dawn."));
        PageRig rig(fixture, chapterId);
        // Checked straight after construction, before the event loop has run, when the work cannot
        // have been read yet. A content present here would have been built without knowing its
        // profile.
        EXPECT_EQ(rig.page->content(), nullptr);
        EXPECT_EQ(rig.page->bodyState(), LibraryChapterEditorPage::BodyState::resolving);
        ASSERT_TRUE(rig.waitForEditor());
        ChapterEditorContent *content = rig.page->content();
        ASSERT_TRUE(content);
        EXPECT_EQ(content->setup().profile(), c.profile);
        EXPECT_EQ(content->setup().readOnly(), c.readOnly);
        EXPECT_EQ(content->editorState()->isEditable(), !c.readOnly);
        EXPECT_EQ(rig.page->chapterTitle(), QStringLiteral("One"));
        // The assembled body shows the chapter; its view pastes as the profile wants and its
        // Ctrl+F opens the page's find bar over that view.
        SlateworkEditorShell *shell = rig.page->editorShell();
        ASSERT_TRUE(shell);
        ASSERT_TRUE(rig.page->editorBody());
        EXPECT_EQ(shell, rig.page->editorBody()->shell());
        EXPECT_EQ(rig.page->editorBody()->parameters().readOnly, c.readOnly);
        EXPECT_EQ(shell->editorView()->pasteProfile(), c.profile);
        // The find bar belongs to the page but works on the shell's view, so both must name the
        // same view or a search would run over another text.
        EXPECT_EQ(rig.page->findReplaceBar()->view(), shell->editorView());
        QTest::keyClick(shell->editorView(), Qt::Key_F, Qt::ControlModifier);
        // The page was never shown, so isVisible() would be false even for an open bar. isHidden()
        // looks only at the bar's own flag.
        EXPECT_FALSE(rig.page->findReplaceBar()->isHidden());
    }
}

// A work that cannot be read leaves the chapter closed: the load-failed state, no content to
// edit or save, and a clean answer to the registry.
TEST(LibraryChapterEditorPage, AMissingWorkShowsTheLoadFailedStateReadOnly) {
    const LocaleScope locale(QStringLiteral("en"));
    ChapterContentFixture fixture;
    const QString chapterId = fixture.addChapter(QStringLiteral("One"), QStringLiteral("Dawn."));
    // The chapter exists and only the work id is wrong, so the failure comes from reading the
    // work.
    PageRig rig(fixture, chapterId, QStringLiteral("missing-work"));
    ASSERT_TRUE(ChapterContentFixture::settle(
        [&] { return rig.page->bodyState() == LibraryChapterEditorPage::BodyState::loadFailed; }));
    EXPECT_EQ(rig.page->content(), nullptr);
    EXPECT_EQ(rig.page->loadFailureText(), QStringLiteral("Couldn't read this chapter's text"));
    // The page stays registered although it has no content, and must then answer as clean with a
    // wait that succeeds. Otherwise a caller waiting for this work to settle would be stopped by a
    // page with nothing to save.
    EXPECT_TRUE(rig.registry->hasEditors(QStringLiteral("missing-work")));
    EXPECT_EQ(rig.registry->saveStatus(QStringLiteral("missing-work")), Status::clean);
    EXPECT_EQ(errorCodeOf(rig.registry->waitForQuiescence(QStringLiteral("missing-work"))), QString());
    EXPECT_TRUE(fixture.repository->writes.isEmpty());
}

// The first edit makes the work dirty in the registry at once (not failed, and before the
// autosave delay), then saving while the write runs, then clean with the text in the file.
TEST(LibraryChapterEditorPage, TheRegistrySeesDirtyAtOnceThenSavingThenClean) {
    const LocaleScope locale(QStringLiteral("en"));
    ChapterContentFixture fixture;
    const QString chapterId = fixture.addChapter(QStringLiteral("One"), QStringLiteral("Dawn."));
    PageRig rig(fixture, chapterId);
    ASSERT_TRUE(rig.waitForEditor());
    const QString workId = rig.workId();
    EXPECT_EQ(rig.registry->saveStatus(workId), Status::clean);
    const int before = rig.events;

    // The gate keeps the write from finishing, which holds the "saving" state long enough to check
    // it. Without it the write could end between two polls and the state would be missed.
    const ContentGate gate = makeContentGate();
    fixture.repository->holdWrites = gate;
    ChapterContentFixture::type(*rig.page->content(), QStringLiteral(" Rain."));
    // No event loop runs between the typing and these checks, so the registry has to learn of the
    // edit within the edit itself. The draft it offers already holds the new words while the file
    // is still untouched.
    EXPECT_EQ(rig.registry->saveStatus(workId), Status::dirty);
    EXPECT_TRUE(rig.registry->hasUnsavedChanges(workId));
    EXPECT_TRUE(rig.registry->draftMarkdown(workId).value_or(QString()).contains(QStringLiteral("Dawn. Rain.")));
    EXPECT_GT(rig.events, before);
    EXPECT_EQ(rig.page->saveStatusLabel()->text(), QStringLiteral("Unsaved"));
    EXPECT_TRUE(fixture.repository->writes.isEmpty());

    // Advancing by 800 makes the delayed save due. The repository records the write before the
    // gate lets it finish, so one recorded write means that saving has begun, not that it has
    // ended.
    fixture.clock->advance(800);
    ASSERT_TRUE(ChapterContentFixture::settle([&] { return fixture.repository->writes.size() == 1; }));
    EXPECT_EQ(rig.registry->saveStatus(workId), Status::saving);
    EXPECT_EQ(rig.page->saveStatusLabel()->text(), QStringLiteral("Saving…"));
    gate->finish(nullptr);
    ASSERT_TRUE(ChapterContentFixture::settle([&] { return rig.registry->saveStatus(workId) == Status::clean; }));
    EXPECT_FALSE(rig.registry->hasUnsavedChanges(workId));
    // The chapter was stored without a line break at its end; the save writes the text with one.
    EXPECT_EQ(fixture.body(chapterId), QStringLiteral("Dawn. Rain.\n"));
    EXPECT_EQ(rig.page->saveStatusLabel()->text(), QStringLiteral("Saved"));
}

// A failing flush marks the page failed and reaches the caller of the wait; the next good
// flush clears the mark and tells the registry.
TEST(LibraryChapterEditorPage, AFailedFlushIsReportedAndAGoodOneClearsIt) {
    const LocaleScope locale(QStringLiteral("en"));
    ChapterContentFixture fixture;
    const QString chapterId = fixture.addChapter(QStringLiteral("One"), QStringLiteral("Dawn."));
    PageRig rig(fixture, chapterId);
    ASSERT_TRUE(rig.waitForEditor());
    const QString workId = rig.workId();

    // Set once and never reset, yet the second wait below succeeds, so the value counts the writes
    // that are to fail.
    fixture.repository->failWrites = 1;
    ChapterContentFixture::type(*rig.page->content(), QStringLiteral(" Rain."));
    // The wait itself starts the save, as the clock is not advanced in this test. Its error has to
    // come out through the registry to the caller and may not end in the page's failed mark alone.
    EXPECT_FALSE(errorCodeOf(rig.registry->waitForQuiescence(workId)).isEmpty());
    EXPECT_TRUE(rig.page->saveFailed());
    EXPECT_EQ(rig.registry->saveStatus(workId), Status::failed);
    EXPECT_EQ(rig.page->saveStatusLabel()->text(), QStringLiteral("Save failed"));

    const int before = rig.events;
    // Nothing was typed since the failure. The unsaved text must therefore have been kept and
    // tried again, which the file's content confirms below.
    EXPECT_EQ(errorCodeOf(rig.registry->waitForQuiescence(workId)), QString());
    EXPECT_FALSE(rig.page->saveFailed());
    EXPECT_EQ(rig.registry->saveStatus(workId), Status::clean);
    EXPECT_GT(rig.events, before);
    EXPECT_EQ(fixture.body(chapterId), QStringLiteral("Dawn. Rain.\n"));
}

// Another chapter of the same work keeps the content and the registration; another work
// registers under its own id with a content of its own set-up.
TEST(LibraryChapterEditorPage, ChapterAndWorkSwitches) {
    const LocaleScope locale(QStringLiteral("en"));
    ChapterContentFixture fixture;
    const QString first = fixture.addChapter(QStringLiteral("One"), QStringLiteral("Dawn."));
    const QString second = fixture.addChapter(QStringLiteral("Two"), QStringLiteral("Dusk."));
    PageRig rig(fixture, first);
    ASSERT_TRUE(rig.waitForEditor());
    const QString workId = rig.workId();
    ChapterEditorContent *content = rig.page->content();
    // Left unsaved on purpose: the clock is not advanced, so the words can reach the first file
    // only if the switch itself writes them.
    ChapterContentFixture::type(*content, QStringLiteral(" Rain."));
    EXPECT_EQ(rig.registry->saveStatus(workId), Status::dirty);

    rig.page->setArguments(rig.arguments(second));
    // The content's chapter and the page's title are both awaited, because a check made after only
    // one of them could meet a page halfway through the switch.
    ASSERT_TRUE(ChapterContentFixture::settle(
        [&] { return content->chapterId() == second && rig.page->chapterTitle() == QStringLiteral("Two"); }));
    // The same object serves both chapters, so the pointer taken before the switch is still good.
    // This holds within one work only, as the second half of the test shows.
    EXPECT_EQ(rig.page->content(), content);
    ASSERT_TRUE(rig.waitForEditor());
    EXPECT_EQ(rig.page->editorShell()->editorView()->document()->toPlainText(), QStringLiteral("Dusk."));
    EXPECT_EQ(fixture.body(first), QStringLiteral("Dawn. Rain.\n"));
    EXPECT_TRUE(rig.registry->hasEditors(workId));
    EXPECT_EQ(rig.registry->saveStatus(workId), Status::clean);

    StoryWorkDraft draft;
    draft.title = QStringLiteral("Ledger");
    // The fixture's work opens as a novel, so an "ebook" work makes the change of set-up visible
    // in the profile.
    draft.primaryGenre = QStringLiteral("ebook");
    const StoryWork other = blockingWait(fixture.story->createWork(draft));
    StoryChapterDraft chapter;
    chapter.title = QStringLiteral("Preface");
    const QString otherChapter = blockingWait(fixture.story->addChapter(chapter, other.id)).id;

    rig.page->setArguments(rig.arguments(otherChapter, other.id));
    // Both registrations are checked directly after setArguments, before the new work has been
    // loaded. The registry may not go on listing the page under the work it has left while the
    // next one is still being read.
    EXPECT_FALSE(rig.registry->hasEditors(workId));
    EXPECT_TRUE(rig.registry->hasEditors(other.id));
    ASSERT_TRUE(rig.waitForEditor());
    ASSERT_TRUE(rig.page->content());
    EXPECT_NE(rig.page->content(), content);
    EXPECT_EQ(rig.page->content()->setup().workId(), other.id);
    EXPECT_EQ(rig.page->content()->setup().profile(), EditorProfile::document);
}

// The number line above the title is in the language of the interface, also after a switch
// while the chapter stays open.
TEST(LibraryChapterEditorPage, TheChapterNumberFollowsASwitchOfLanguage) {
    const LocaleScope locale(QStringLiteral("en"));
    ChapterContentFixture fixture;
    StoryWorkDraft draft;
    draft.title = QStringLiteral("Numbered");
    draft.primaryGenre = QStringLiteral("long-novel");
    // The tag turns the numbering on. The stored title stays "Dawn", and the label puts the number
    // in front of it, giving "Chapter 1 Dawn".
    draft.tags = {WorkConfigTags::autoChapterNumbering};
    const StoryWork work = blockingWait(fixture.story->createWork(draft));
    StoryChapterDraft chapter;
    chapter.title = QStringLiteral("Dawn");
    const QString chapterId = blockingWait(fixture.story->addChapter(chapter, work.id)).id;
    PageRig rig(fixture, chapterId, work.id);
    ASSERT_TRUE(rig.waitForEditor());
    auto *title = rig.page->findChild<QLabel *>(QStringLiteral("libraryChapterEditorTitle"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), QStringLiteral("Chapter 1 Dawn"));

    // No argument is set again and no chapter is reloaded, so the open label has to follow the
    // language by itself. It is compared as soon as the switch has finished, and switching back
    // shows that the number is worked out anew and not added to the earlier text.
    blockingWait(LocalizationRuntime::current()->setLocale(QStringLiteral("zh")));
    EXPECT_EQ(title->text(), QStringLiteral("第1章 Dawn"));
    blockingWait(LocalizationRuntime::current()->setLocale(QStringLiteral("en")));
    EXPECT_EQ(title->text(), QStringLiteral("Chapter 1 Dawn"));
}

// A NUL pasted into the real view never reaches the file, a vertical tab or a form feed
// (a line or page break of another program) keeps the words apart as a space, and a chapter
// file that already holds a NUL still opens, editable, with its title and text.
TEST(LibraryChapterEditorPage, APastedOrStoredNulNeverLocksTheChapter) {
    const LocaleScope locale(QStringLiteral("en"));
    ChapterContentFixture fixture;
    const QString chapterId = fixture.addChapter(QStringLiteral("One"), QStringLiteral("Dawn."));
    {
        PageRig rig(fixture, chapterId);
        rig.page->show();
        ASSERT_TRUE(rig.waitForEditor());
        BlockEditorView *view = rig.page->editorShell()->editorView();
        // "Dawn." has five characters, so offset 5 puts the pasted text after the full stop.
        rig.page->content()->editorState()->updateSelection(TextSelection::caret(NodePath{0}, 5));
        // The NUL is dropped without a gap, while \v and \f each become one space, so
        // "NUL\vat\fdawn" arrives as "NUL at dawn".
        const QString pasted = QStringLiteral(" PASTED") + QChar(0) + QStringLiteral("NUL\vat\fdawn");
        QGuiApplication::clipboard()->setText(pasted);
        // Confirms that the clipboard kept the control characters. If it had removed them, the
        // paste below would pass without testing anything.
        ASSERT_EQ(QGuiApplication::clipboard()->text(), pasted);
        QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
        ASSERT_TRUE(ChapterContentFixture::settle(
            [&] { return view->document()->toPlainText() == QStringLiteral("Dawn. PASTEDNUL at dawn"); }))
            << view->document()->toPlainText().toStdString();
        // The wait writes the pending edit, so the file can be compared without advancing the
        // clock.
        EXPECT_EQ(errorCodeOf(rig.registry->waitForQuiescence(rig.workId())), QString());
        EXPECT_EQ(fixture.body(chapterId), QStringLiteral("Dawn. PASTEDNUL at dawn\n"));
    }
    // The length is given because the constructor would otherwise stop at the NUL: 5 characters
    // for "Dawn.", 1 for the NUL and 9 for " Planted." make 15. The first page is gone by now, so
    // it cannot write over the planted bytes.
    fixture.writeBody(chapterId, QByteArray("Dawn.\0 Planted.", 15));
    PageRig rig(fixture, chapterId);
    ASSERT_TRUE(rig.waitForEditor());
    EXPECT_EQ(rig.page->chapterTitle(), QStringLiteral("One"));
    EXPECT_EQ(rig.page->editorShell()->editorView()->document()->toPlainText(), QStringLiteral("Dawn. Planted."));
    EXPECT_TRUE(rig.page->content()->editorState()->isEditable());
}

// Every restore leaves the page's view on the restored text and taking keys, also when the
// new editor state is made where the released one lay in memory.
TEST(LibraryChapterEditorPage, EveryRestoreLeavesALiveEditableView) {
    const LocaleScope locale(QStringLiteral("en"));
    ChapterContentFixture fixture;
    const QString chapterId = fixture.addChapter(QStringLiteral("One"), QStringLiteral("Dawn."));
    PageRig rig(fixture, chapterId);
    rig.page->show();
    ASSERT_TRUE(rig.waitForEditor());
    // Several rounds on one page give the allocator the chance to reuse an address. A view that
    // told states apart by pointer alone would then take the new state for the old one and stop
    // following it.
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        const QString version = QStringLiteral("Version %1.").arg(round);
        blockingWait(rig.page->content()->restoreSnapshotMarkdown(version));
        // Fetched again in each round, so the checks do not lean on a pointer from before the
        // restore.
        BlockEditorView *view = rig.page->editorShell()->editorView();
        EXPECT_EQ(view->document()->toPlainText(), version);
        ASSERT_TRUE(view->editorState());
        // The restore makes a new editor state, so the caret is placed afresh. "Version 0." has 10
        // characters, and the caret at 10 lets the typed letter follow the full stop.
        rig.page->content()->editorState()->updateSelection(TextSelection::caret(NodePath{0}, int(version.size())));
        QTest::keyClicks(view, QStringLiteral("x"));
        EXPECT_EQ(view->document()->toPlainText(), version + QLatin1Char('x'));
        // The view's document and the model's blocks are compared separately, since a view cut off
        // from the state could show the letter without the model ever receiving it.
        EXPECT_EQ(ChapterContentFixture::blockTexts(*rig.page->content()), QStringList{version + QLatin1Char('x')});
    }
    EXPECT_EQ(errorCodeOf(rig.registry->waitForQuiescence(rig.workId())), QString());
    // The file holds the last of the eight rounds, number 7, together with the letter typed after
    // that restore.
    EXPECT_EQ(fixture.body(chapterId), QStringLiteral("Version 7.x\n"));
}

// A page opened while its work is being restored shows only the progress, and a fresh
// content reads the restored chapter once the restore is over.
TEST(LibraryChapterEditorPage, ARestoreShowsOnlyProgressAndThenTheRestoredChapter) {
    const LocaleScope locale(QStringLiteral("en"));
    ChapterContentFixture fixture;
    const QString chapterId = fixture.addChapter(QStringLiteral("One"), QStringLiteral("Dawn."));
    // PageRig is not used here because it builds its page at once, and the restore has to be under
    // way in the registry before the page exists.
    auto registry = std::make_shared<OpenEditorRegistry>();
    const ContentGate gate = makeContentGate();
    bool restored = false;
    // The captures are references, and a coroutine lambda reads them through its closure object.
    // The action and the locals it uses must therefore live until the restore has been waited for.
    OpenEditorRegistry::RestoreAction action = [&]() -> QCoro::Task<> {
        co_await waitContentGate(gate);
        co_await fixture.story->saveChapterMarkdown(chapterId, QStringLiteral("Restored."));
        restored = true;
    };
    // A QCoro task starts running when it is called, so the restore is already in progress, held
    // at the gate, when the page is constructed below.
    QCoro::Task<> restore = registry->restoreClosedWork(fixture.work.id, action);

    LibraryChapterRouteArguments arguments;
    arguments.repository = fixture.workspace;
    arguments.workId = fixture.work.id;
    arguments.chapterId = chapterId;
    arguments.openEditorRegistry = registry;
    LibraryChapterEditorPage page(arguments, fixture.repository, fixture.clock);
    EXPECT_EQ(page.bodyState(), LibraryChapterEditorPage::BodyState::restoring);
    // Gives the event loop time to run, so that a page which began loading in spite of the restore
    // would have the chance to show it.
    QTest::qWait(50);
    EXPECT_EQ(page.content(), nullptr);
    // The page is never shown, so visibility is asked relative to the page and not to the screen.
    EXPECT_FALSE(page.headerSlot()->isVisibleTo(&page));

    // Only now can the action save the new text. The page has to leave the restoring state by
    // itself, as nothing in the test tells it to reload.
    gate->finish(nullptr);
    blockingWait(std::move(restore));
    ASSERT_TRUE(restored);
    ASSERT_TRUE(ChapterContentFixture::settle(
        [&] { return page.bodyState() == LibraryChapterEditorPage::BodyState::editor; }));
    EXPECT_EQ(ChapterContentFixture::blockTexts(*page.content()), QStringList{QStringLiteral("Restored.")});
}

// A kept draft is offered, never applied or removed unasked; applying it is one undo step
// after a "before_restore" snapshot, and the file goes once the chapter is saved; discarding
// only removes the file.
TEST(LibraryChapterEditorPage, ARecoveryDraftIsOfferedThenAppliedOrDiscarded) {
    const LocaleScope locale(QStringLiteral("en"));
    ChapterContentFixture fixture;
    const QString first = fixture.addChapter(QStringLiteral("One"), QStringLiteral("Dawn."));
    const QString second = fixture.addChapter(QStringLiteral("Two"), QStringLiteral("Dusk."));
    const QString workId = fixture.work.id;
    // The drafts carry the chapter's title as a heading. The blocks expected after applying hold
    // only the text below it, so the heading must not end up in the chapter's body.
    blockingWait(fixture.repository->writeRecoveryDraft(first, workId, QStringLiteral("# One\n\nDawn. Rain fell.")));
    blockingWait(fixture.repository->writeRecoveryDraft(second, workId, QStringLiteral("# Two\n\nDusk. Stars.")));
    const auto draftOf = [&](const QString &chapterId) {
        return blockingWait(fixture.repository->readRecoveryDraft(chapterId, workId));
    };

    {
        PageRig rig(fixture, first);
        ASSERT_TRUE(rig.waitForEditor());
        // The editor state alone does not show that the draft was found, so the offer has a wait
        // of its own.
        ASSERT_TRUE(ChapterContentFixture::settle([&] { return rig.page->recoveryDraft().has_value(); }));
        EXPECT_TRUE(rig.page->recoveryDraftBar()->isVisibleTo(rig.page.get()));
        ChapterEditorContent *content = rig.page->content();
        // While the draft is only offered, the chapter still shows its saved text and the draft
        // stays on disk.
        EXPECT_EQ(ChapterContentFixture::blockTexts(*content), QStringList{QStringLiteral("Dawn.")});
        EXPECT_TRUE(draftOf(first).has_value());

        // When this returns, the chapter is saved and the draft file is gone, with no advance of
        // the clock. The order matters: were the draft removed before the save, a failing save
        // could lose both.
        EXPECT_TRUE(blockingWait(rig.page->applyRecoveryDraft()));
        EXPECT_EQ(ChapterContentFixture::blockTexts(*content), QStringList{QStringLiteral("Dawn. Rain fell.")});
        ASSERT_FALSE(fixture.repository->snapshots.isEmpty());
        // The first snapshot holds "Dawn.", the text from before the draft was applied, so the
        // replaced version can still be found in the history.
        EXPECT_EQ(fixture.repository->snapshots.first().reason, QStringLiteral("before_restore"));
        EXPECT_EQ(fixture.repository->snapshots.first().markdown.trimmed(), QStringLiteral("Dawn."));
        EXPECT_EQ(fixture.body(first), QStringLiteral("Dawn. Rain fell.\n"));
        EXPECT_FALSE(draftOf(first).has_value());
        EXPECT_FALSE(rig.page->recoveryDraftBar()->isVisibleTo(rig.page.get()));
        // A single undo leads back to "Dawn.", so the whole draft went in as one step.
        ASSERT_TRUE(content->editorState()->undo());
        EXPECT_EQ(ChapterContentFixture::blockTexts(*content), QStringList{QStringLiteral("Dawn.")});
    }
    {
        PageRig rig(fixture, second);
        ASSERT_TRUE(rig.waitForEditor());
        ASSERT_TRUE(ChapterContentFixture::settle([&] { return rig.page->recoveryDraft().has_value(); }));
        // Discarding touches the draft alone, so the editor's blocks and the chapter file are both
        // compared with the text from before.
        EXPECT_TRUE(blockingWait(rig.page->discardRecoveryDraft()));
        EXPECT_FALSE(draftOf(second).has_value());
        EXPECT_EQ(ChapterContentFixture::blockTexts(*rig.page->content()), QStringList{QStringLiteral("Dusk.")});
        EXPECT_EQ(fixture.body(second).trimmed(), QStringLiteral("Dusk."));
    }
}

// The floating bar of a document chapter shows icons, named in the interface's language.
TEST(LibraryChapterEditorPage, TheDocumentFormatBarShowsIconsNamedInTheLanguage) {
    // Page and fixture are built anew for each language, after the locale is set, so the names
    // come from building the bar and not from a later language switch.
    for (const auto &[language, names] :
         {std::pair{QStringLiteral("en"), QStringList{"Bold", "Italic", "Underline"}},
          std::pair{QStringLiteral("zh"), QStringList{"加粗", "斜体", "下划线"}}}) {
        const LocaleScope locale(language);
        ChapterContentFixture fixture(QStringLiteral("ebook"));
        const QString chapterId = fixture.addChapter(QStringLiteral("One"), QStringLiteral("Dawn."));
        PageRig rig(fixture, chapterId);
        ASSERT_TRUE(rig.waitForEditor());
        QStringList labels;
        for (const EditorToolbarItem &item : rig.page->editorBody()->parameters().desktopSelectionToolbarItems) {
            // Only items whose id starts with "desktop." are compared; other items in the toolbar
            // are passed over and may change without breaking this test.
            if (!item.id.startsWith(QStringLiteral("desktop."))) continue;
            labels << item.label;
            // An icon with no image behind it gives a null pixmap, so drawing it at 16 by 16
            // catches an icon that is set but empty.
            EXPECT_FALSE(item.icon.pixmap(16, 16).toImage().isNull()) << item.id.toStdString();
        }
        EXPECT_EQ(labels, names);
    }
}

// A page a window lets go of after its database closed (a failed test's teardown, or a quit
// that closed the database first): the closing save fails as "database_closed", never
// crashes, and the edits stay as a recovery draft.
namespace {

// Keeps the recovery draft without waiting, as a fast disk can: the failed save then ends
// inside the destructor that started it.
class InstantDraftRepository final : public ChapterEditorRepository {
public:
    using ChapterEditorRepository::ChapterEditorRepository;
    // There is no co_await in the body, so the task is complete by the time the call returns.
    // Whoever awaits it goes on at once, without a turn of the event loop.
    QCoro::Task<QString> writeRecoveryDraft(QString, QString, QString markdown) override {
        drafts << markdown;
        co_return QStringLiteral("draft.md");
    }
    QStringList drafts;
};

// Looks through the labels anywhere below the window for this exact text, so the notice is found
// wherever the window places it.
bool windowSays(QWidget &window, const QString &text) {
    for (QLabel *label : window.findChildren<QLabel *>()) {
        if (label->text() == text) return true;
    }
    return false;
}

} // namespace

// A failed closing save that ends at once is told on the window once the page went, and a
// window being destroyed meanwhile is left alone rather than given a notice.
TEST(LibraryChapterEditorPage, AClosingSaveThatFailsAtOnceTellsAWindowThatStaysAndSparesOneThatGoes) {
    const LocaleScope locale(QStringLiteral("en"));
    // The two rounds differ only in what is destroyed; the edit, the closed database and the draft
    // expected afterwards are the same.
    for (const bool windowGoes : {false, true}) {
        SCOPED_TRACE(windowGoes ? "the window goes" : "only the page goes");
        ChapterContentFixture fixture;
        const QString chapterId = fixture.addChapter(QStringLiteral("One"), QStringLiteral("Dawn."));
        LibraryChapterRouteArguments arguments;
        arguments.repository = fixture.workspace;
        arguments.workId = fixture.work.id;
        arguments.chapterId = chapterId;
        arguments.isDesktop = true;
        auto drafts = std::make_shared<InstantDraftRepository>(fixture.workspace);
        auto window = std::make_unique<QWidget>();
        window->resize(900, 700);
        // The window is the page's parent and owns it. Resetting the window thus destroys the page
        // as its child, while deleting the page first takes it out of the window, so neither way
        // deletes it twice.
        auto *page = new LibraryChapterEditorPage(arguments, drafts, fixture.clock, window.get());
        window->show();
        ASSERT_TRUE(ChapterContentFixture::settle(
            [&] { return page->bodyState() == LibraryChapterEditorPage::BodyState::editor; }));
        // The content can outlive the page while its closing save runs. A QPointer turns null when
        // the object is deleted, which is how the test learns that it has gone.
        QPointer<ChapterEditorContent> content(page->content());
        ChapterContentFixture::type(*content, QStringLiteral(" Rain."));

        // Closed after the edit and before the page goes, so there is something to save and the
        // closing save is sure to meet a closed database.
        blockingWait(fixture.database->close());
        const QString notice = appText(MessageKeys::editorTeardownSaveFailed);
        if (windowGoes) {
            window.reset();
        } else {
            delete page;
        }
        // Ended inside the destructor, outside any event loop: its deferred deletion is let through.
        ASSERT_TRUE(ChapterContentFixture::settle([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !content;
        }));
        // Exactly one draft in both rounds: the edit is kept whether or not a window remains to
        // say so.
        ASSERT_EQ(drafts->drafts.size(), 1);
        EXPECT_TRUE(drafts->drafts.constFirst().contains(QStringLiteral("Dawn. Rain.")));
        // The window pointer is empty in the other round, so the notice is looked for only when
        // the window was kept. It is polled, as it may appear after the destructor has returned.
        if (!windowGoes) EXPECT_TRUE(ChapterContentFixture::settle([&] { return windowSays(*window, notice); }));
    }
}

// Differs from the test above in using the page's own repository, whose draft goes to disk, and in
// having no window. The failure is therefore watched through the content's signal.
TEST(LibraryChapterEditorPage, APageClosedAfterItsDatabaseKeepsItsEditsAsADraft) {
    const LocaleScope locale(QStringLiteral("en"));
    ChapterContentFixture fixture;
    const QString chapterId = fixture.addChapter(QStringLiteral("One"), QStringLiteral("Dawn."));
    const QString workId = fixture.work.id;
    LibraryChapterRouteArguments arguments;
    arguments.repository = fixture.workspace;
    arguments.workId = workId;
    arguments.chapterId = chapterId;
    arguments.isDesktop = true;
    // The page's own repository over the workspace, as the router builds it.
    auto page = std::make_unique<LibraryChapterEditorPage>(arguments, nullptr, fixture.clock);
    ASSERT_TRUE(ChapterContentFixture::settle(
        [&] { return page->bodyState() == LibraryChapterEditorPage::BodyState::editor; }));
    QPointer<ChapterEditorContent> content(page->content());
    ChapterContentFixture::type(*content, QStringLiteral(" Rain."));
    QString failure;
    // Connected before the page is destroyed, because the signal comes from the closing save. The
    // content is also the receiver, so the connection ends with it, and the text it writes to is
    // declared earlier and outlives it.
    QObject::connect(content, &ChapterEditorContent::teardownSaveFailed, content,
                     [&failure](const QString &, const QString &error, const QString &) { failure = error; });

    blockingWait(fixture.database->close());
    page.reset();
    // Resetting the page does not have to end the content at once, so the results are read only
    // after it has gone.
    ASSERT_TRUE(ChapterContentFixture::settle([&] { return !content; }));
    EXPECT_EQ(failure, QStringLiteral("The database is closed."));
    // The file still has the earlier text, so the failed save did not leave a partly written
    // chapter behind.
    EXPECT_EQ(fixture.body(chapterId).trimmed(), QStringLiteral("Dawn."));
    // Read through the fixture's repository and not the page's own, and after the database was
    // closed, so the draft can be found again without either of them.
    const std::optional<QString> draft = blockingWait(fixture.repository->readRecoveryDraft(chapterId, workId));
    ASSERT_TRUE(draft.has_value());
    EXPECT_TRUE(draft->contains(QStringLiteral("Dawn. Rain."))) << draft->toStdString();
}
