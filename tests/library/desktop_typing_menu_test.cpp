/*
 * Follows a typed "@", "#" or "/" from the key press to the changed chapter and back through undo.
 * The rules tests call the functions for markers, spacing and candidates directly, one test drives
 * the candidate dialog alone in a plain window, and the menu tests type into a loaded chapter page
 * through TypingPageRig. On the page the marker enters the text first, then the dialog opens, and
 * the choice is added behind the marker as one undoable step. The view's keep-focus counter is 1
 * while a dialog, sheet or AI panel is open and goes back to 0 afterwards, so the tests use it to
 * tell that an interaction is over.
 */
#include "chapter_content_fixture.h"
#include "shared_kit_test_support.h"

#include "app/platform/app_tasks.h"
#include "app/shell/app_sheet.h"
#include "features/editor/domain/editor_keys.h"
#include "features/editor/presentation/block_editor_view.h"
#include "features/editor/presentation/editor_floating_toolbar.h"
#include "features/editor/presentation/editor_slash_menu.h"
#include "features/editor/presentation/novel_ai_menu.h"
#include "features/editor/presentation/slatework_editor_shell.h"
#include "features/library/domain/desktop_typing_candidates.h"
#include "features/library/presentation/chapter_editor_writing_aids.h"
#include "features/library/presentation/desktop_typing_candidate_dialog.h"
#include "features/library/presentation/library_chapter_editor_page.h"
#include "data/database/story_blocks_table.h"
#include "features/story/data/story_work_draft.h"
#include "features/story/domain/story_character_profile.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <utility>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// The chapter page over the fixture's real database and chapter files.
struct TypingPageRig {
    // Chapters and characters have to be in the fixture before the rig is built, because the page
    // loads them here. The fixture must outlive the rig. Without a launcher the page has no AI
    // panel.
    TypingPageRig(ChapterContentFixture &fixture, const QString &chapterId,
                  std::shared_ptr<AiPanelLauncher> launcher = {}) {
        LibraryChapterRouteArguments arguments;
        arguments.aiPanelLauncher = std::move(launcher);
        arguments.repository = fixture.workspace;
        arguments.workId = fixture.work.id;
        arguments.chapterId = chapterId;
        arguments.isDesktop = true;
        page = std::make_unique<LibraryChapterEditorPage>(arguments, fixture.repository, fixture.clock);
        page->resize(900, 640);
        page->show();
        // Focus checks such as the one in waitForDialog need the page to be the active window.
        QApplication::setActiveWindow(page.get());
        // Loading is asynchronous. The editor, its view and the mention service must all be there
        // before typing can offer names, and the tests assert this flag before they use the rig.
        loaded = ChapterContentFixture::settle([&] {
            return page->bodyState() == LibraryChapterEditorPage::BodyState::editor && view() &&
                   page->content()->mentionService();
        });
    }
    // Null until the page has built its editor shell.
    BlockEditorView *view() const {
        SlateworkEditorShell *shell = page->editorShell();
        return shell ? shell->editorView() : nullptr;
    }
    // Dereferences the page content without a check, so it is valid only after loading succeeded.
    EditorState &state() const { return *page->content()->editorState(); }
    // The index counts top-level blocks from 0 and must exist: "@张三 来了。" and "ab" with a blank
    // line between them are blocks 0 and 1.
    QString text(int block = 0) const { return state().document().nodeAt({block})->plainText(); }
    QString type(int block = 0) const { return state().document().nodeAt({block})->type; }
    void caret(int block, int offset) const { state().updateSelection(TextSelection::caret({block}, offset)); }
    QLineEdit *search() const {
        return page->window()->findChild<QLineEdit *>(QStringLiteral("desktop-typing-candidate-search"));
    }
    // A closed dialog can remain a child of the window for a while, so only a visible one counts
    // as open.
    DesktopTypingCandidateDialog *dialog() const {
        auto *found = page->window()->findChild<DesktopTypingCandidateDialog *>();
        return found && found->isVisible() ? found : nullptr;
    }
    // On screen, so that it takes keys.
    bool waitForDialog() const {
        // The order matters: the search field is dereferenced only once a dialog was found.
        // Visible and focused is not enough, because keys that arrive before the dialog is on
        // screen go to the text.
        return waitUntil([&] { return dialog() && search()->hasFocus() && dialog()->isOnScreen(); });
    }
    // The counter is checked too, since a hidden dialog alone does not show that the page has let
    // go of the editor's focus.
    bool waitForNoDialog() const {
        return waitUntil([&] { return !dialog() && view()->keepFocusCounter().value() == 0; });
    }

    std::unique_ptr<LibraryChapterEditorPage> page;
    bool loaded = false;
};

// A slash at the caret, then a filter word committed as an input method does it.
EditorSlashMenu *slashFilteredBy(TypingPageRig &rig, const QString &word) {
    // The slash is a real key press and opens the menu, while the word arrives in one commit
    // event, without key presses. The result is null when no menu is open, so the callers assert
    // it.
    QTest::keyClicks(rig.view(), QStringLiteral("/"));
    QInputMethodEvent filter;
    filter.setCommitString(word);
    QCoreApplication::sendEvent(rig.view(), &filter);
    return EditorSlashMenu::openOn(rig.view());
}

// The AI panel of the page tests: it answers the scripted text once the test opens the gate.
class GatedAiPanel : public AiPanelLauncher {
public:
    // Shared by the test and the waiting coroutine; finishing it lets showAiPanel go on.
    std::shared_ptr<detail::ChapterEditorFlight> gate = std::make_shared<detail::ChapterEditorFlight>();
    // Read only after the gate opens, so a test may set it up to that moment.
    QString answer;
    // Filled before the wait: one entry means that the panel was opened, not that it has answered.
    QList<AiPanelRequest> requests;

    bool isAvailable() const override { return true; }
    QCoro::Task<std::optional<QString>> showAiPanel(AiPanelRequest request) override {
        requests << request;
        co_await detail::ChapterEditorFlight::wait(gate);
        co_return answer;
    }
};

} // namespace

// The offset is the index where the marker itself starts, so "@" matches "a@b" at 1. An offset
// behind the text, a negative one or a longer marker that does not fit gives false.
TEST(DesktopTypingRules, MarkerAndSpacing) {
    EXPECT_TRUE(matchesDesktopTypingMarker(QStringLiteral("@"), 1, QStringLiteral("a@b")));
    EXPECT_FALSE(matchesDesktopTypingMarker(QStringLiteral("@"), 3, QStringLiteral("a@b")));
    EXPECT_FALSE(matchesDesktopTypingMarker(QStringLiteral("@@"), 1, QStringLiteral("a@b")));
    EXPECT_FALSE(matchesDesktopTypingMarker(QStringLiteral("@"), -1, QStringLiteral("a@b")));
    // The pair is the space needed before the marker and the one needed after the inserted name.
    // In "ab@cd" both sides are letters and both get one. The start of the text needs none in
    // front, but the end still gets one behind. The ideographic space U+3000 counts as a space,
    // and an offset without a character yields two empty strings.
    const struct {
        QString text;
        int offset;
        QString before;
        QString after;
    } cases[] = {
        {QStringLiteral("ab@cd"), 2, QStringLiteral(" "), QStringLiteral(" ")},
        {QStringLiteral("a @ b"), 2, QString(), QString()},
        {QStringLiteral("@b"), 0, QString(), QStringLiteral(" ")},
        {QStringLiteral("他说@"), 2, QStringLiteral(" "), QStringLiteral(" ")},
        {QStringLiteral("他\u3000@\u3000"), 2, QString(), QString()},
        {QStringLiteral("ab"), 2, QString(), QString()},
        {QStringLiteral("ab"), -1, QString(), QString()},
    };
    for (const auto &c : cases) {
        const auto [before, after] = buildDesktopTypingMentionSpacing(c.offset, c.text);
        EXPECT_EQ(before, c.before) << c.text.toStdString() << " @" << c.offset;
        EXPECT_EQ(after, c.after) << c.text.toStdString() << " @" << c.offset;
    }
}

TEST(DesktopTypingRules, CandidatesAndTheirLabels) {
    // Held in an optional so that one language can end before the next begins within the same
    // test.
    std::optional<LocaleScope> locale{std::in_place, QStringLiteral("en")};
    // Blank names are dropped, 张三 from both lists appears once, and the result is sorted with the
    // Latin names first.
    const DesktopTypingCandidates mentions = buildDesktopMentionCandidates(
        {QStringLiteral("张三"), QStringLiteral("  "), QStringLiteral("Bob")}, {QStringLiteral("张三"), QStringLiteral("Al")});
    EXPECT_EQ(mentions.candidates, (QStringList{QStringLiteral("Al"), QStringLiteral("Bob"), QStringLiteral("张三")}));
    EXPECT_TRUE(mentions.labels.isEmpty());

    // Where sources overlap, one label wins. 客厅 keeps its given "Location" although the chapter
    // also uses it, while "Noon" becomes "Time" although it was given as "Faction". A tag known
    // only from the chapter gets "Current chapter".
    const DesktopTypingCandidates tags = buildDesktopSceneTagCandidates(
        {{QStringLiteral("客厅"), QStringLiteral("Location")}, {QStringLiteral("Noon"), QStringLiteral("Faction")}},
        {QStringLiteral("客厅"), QStringLiteral("后院"), QString()}, {QStringLiteral("Noon"), QStringLiteral("Evening")});
    EXPECT_EQ(tags.candidates, (QStringList{QStringLiteral("Evening"), QStringLiteral("Noon"), QStringLiteral("后院"),
                                            QStringLiteral("客厅")}));
    EXPECT_EQ(tags.labels.value(QStringLiteral("客厅")), QStringLiteral("Location"));
    EXPECT_EQ(tags.labels.value(QStringLiteral("后院")), QStringLiteral("Current chapter"));
    EXPECT_EQ(tags.labels.value(QStringLiteral("Noon")), QStringLiteral("Time"));
    locale.reset();
    locale.emplace(QStringLiteral("zh"));
    // The labels follow the language that is in force when the list is built.
    const DesktopTypingCandidates zh = buildDesktopSceneTagCandidates({}, {QStringLiteral("后院")}, {QStringLiteral("正午")});
    EXPECT_EQ(zh.labels.value(QStringLiteral("后院")), QStringLiteral("本章标签"));
    EXPECT_EQ(zh.labels.value(QStringLiteral("正午")), QStringLiteral("时间"));
}

TEST(DesktopTypingCandidateDialog, KeysFilterAndTheTypedText) {
    std::optional<LocaleScope> locale{std::in_place, QStringLiteral("en")};
    QWidget window;
    window.resize(600, 600);
    window.show();
    DesktopTypingCandidateDialog dialog(QStringLiteral("#"), {QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")},
                                        {{QStringLiteral("Beta"), QStringLiteral("Time")}}, &window);
    dialog.show();
    QStringList chosen;
    // A choice is only reported by the signal. The dialog stays open, which lets this test make
    // several choices with one dialog.
    QObject::connect(&dialog, &DesktopTypingCandidateDialog::chosen, [&](const QString &text) { chosen << text; });
    int cancelled = 0;
    QObject::connect(&dialog, &DesktopTypingCandidateDialog::cancelled, [&] { ++cancelled; });
    QLineEdit *field = dialog.searchField();

    // The highlight stops at both ends instead of wrapping: Up at 0 stays at 0, and three Downs
    // over three entries end at 2.
    QTest::keyClick(field, Qt::Key_Up);
    EXPECT_EQ(dialog.highlightedIndex(), 0);
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_EQ(dialog.highlightedIndex(), 2);
    // Repeats and releases do not move the highlight.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(field, &repeat);
    QTest::keyRelease(field, Qt::Key_Up);
    EXPECT_EQ(dialog.highlightedIndex(), 2);
    // Enter on the keypad chooses just as Return does.
    QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(chosen, QStringList{QStringLiteral("Gamma")});

    // The filter ignores case and matches inside a word, so "ET" finds "Beta". The highlight goes
    // from 2 back to 0, or it would point past the single entry left.
    QTest::keyClicks(field, QStringLiteral("ET"));
    EXPECT_EQ(dialog.highlightedIndex(), 0);
    EXPECT_EQ(dialog.shownCandidates(), QStringList{QStringLiteral("Beta")});
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(chosen.last(), QStringLiteral("Beta"));

    // The spaces around the text are ignored, both on the button and in the chosen value.
    field->setText(QStringLiteral(" 新地点 "));
    EXPECT_TRUE(dialog.results()->parentWidget()->isHidden() || !dialog.results()->isVisible());
    EXPECT_TRUE(dialog.emptyLabel()->isVisible());
    EXPECT_EQ(dialog.emptyLabel()->text(), QStringLiteral("No matches"));
    EXPECT_TRUE(dialog.createButton()->isVisible());
    EXPECT_EQ(dialog.createButton()->text(), QStringLiteral("Insert \"新地点\""));
    // With an empty list, Down has nothing to move to, and Return inserts the typed text.
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(chosen.last(), QStringLiteral("新地点"));
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(cancelled, 1);

    locale.reset();
    locale.emplace(QStringLiteral("zh"));
    // With no candidates at all the empty label shows at once, but the insert button needs some
    // text first.
    DesktopTypingCandidateDialog none(QStringLiteral("@"), {}, {}, &window);
    none.show();
    EXPECT_EQ(none.emptyLabel()->text(), QStringLiteral("没有匹配项"));
    EXPECT_FALSE(none.createButton()->isVisible());
    none.searchField()->setText(QStringLiteral("王五"));
    EXPECT_EQ(none.createButton()->text(), QStringLiteral("直接插入「王五」"));
    none.searchField()->clear();
    const qsizetype before = chosen.size();
    // An empty field and no candidates leave nothing to choose, so Return must not emit the
    // signal.
    QTest::keyClick(none.searchField(), Qt::Key_Return);
    EXPECT_EQ(chosen.size(), before);
}

// Typing "@" in the chapter offers the names mentioned in it; the choice lands behind the
// "@" with the spacing the neighbours need, and one undo takes it back.
TEST(DesktopTypingMenu, AtOffersMentionedNamesAndInsertsBetweenLetters) {
    const LocaleScope locale(QStringLiteral("en"));
    ChapterContentFixture fixture;
    // The mention in block 0 is the source of the offered name; the marker is typed in block 1.
    const QString id = fixture.addChapter(QStringLiteral("一"), QStringLiteral("@张三 来了。\n\nab"));
    TypingPageRig rig(fixture, id);
    ASSERT_TRUE(rig.loaded);
    rig.view()->setFocus();
    rig.caret(1, 1);
    QTest::keyClicks(rig.view(), QStringLiteral("@"));
    EXPECT_EQ(rig.text(1), QStringLiteral("a@b"));
    ASSERT_TRUE(rig.waitForDialog());
    // The search field has the keyboard now, and the counter shows that the editor is being kept
    // as focused meanwhile.
    EXPECT_EQ(rig.view()->keepFocusCounter().value(), 1);
    auto *title = rig.dialog()->findChild<QLabel *>(QStringLiteral("desktop-typing-candidate-title"));
    EXPECT_EQ(title->text(), QStringLiteral("Insert character"));
    EXPECT_EQ(rig.dialog()->shownCandidates(), QStringList{QStringLiteral("张三")});
    EXPECT_EQ(rig.dialog()->parentWidget()->size(), QSize(360, 430));
    QTest::keyClick(rig.search(), Qt::Key_Return);
    ASSERT_TRUE(rig.waitForNoDialog());
    // "b" follows the marker and "a" comes before it, so both spaces are added. The caret lands
    // behind the second one: a, space, @, two characters and a space make 6.
    EXPECT_EQ(rig.text(1), QStringLiteral("a @张三 b"));
    EXPECT_EQ(rig.state().selection(), TextSelection::caret({1}, 6));
    // The name and both spaces go in one step. The "@" stays, as it was typed before them.
    ASSERT_TRUE(rig.state().undo());
    EXPECT_EQ(rig.text(1), QStringLiteral("a@b"));

    // Escape inserts nothing; a range arms nothing; a full-width "＠" is only a character.
    rig.caret(1, 3);
    QTest::keyClicks(rig.view(), QStringLiteral("@"));
    ASSERT_TRUE(rig.waitForDialog());
    QTest::keyClick(rig.search(), Qt::Key_Escape);
    ASSERT_TRUE(rig.waitForNoDialog());
    EXPECT_EQ(rig.text(1), QStringLiteral("a@b@"));
    // The "@" replaces the selected "a", and a replacement leaves no trigger pending.
    rig.state().updateSelection(TextSelection::inBlock({1}, 0, 1));
    QTest::keyClicks(rig.view(), QStringLiteral("@"));
    EXPECT_FALSE(rig.page->writingAids()->pendingTrigger());
    rig.caret(1, 0);
    QInputMethodEvent fullWidth;
    fullWidth.setCommitString(QStringLiteral("＠"));
    QCoreApplication::sendEvent(rig.view(), &fullWidth);
    // Two rounds of events give a queued opening the chance to run, so a missing dialog means that
    // none was started.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(rig.dialog());
    EXPECT_TRUE(rig.text(1).startsWith(QStringLiteral("＠")));
}

// The chapter page reads the work's character library: "@" offers its formal characters
// beside the names the chapter mentions, and nothing of another work.
TEST(DesktopTypingMenu, AtOffersTheWorksCharacters) {
    const LocaleScope locale(QStringLiteral("en"));
    ChapterContentFixture fixture;
    const auto character = [&](const QString &name, StoryCharacterRoleTier tier, const QString &workId) {
        StoryCharacterDraft draft;
        draft.characterName = name;
        draft.roleTier = tier;
        // Saved before the page is built, so the character library is complete when the page reads
        // it.
        blockingWait(fixture.story->saveCharacter(draft, workId));
    };
    character(QStringLiteral("顾承川"), StoryCharacterRoleTier::supporting, fixture.work.id);
    character(QStringLiteral("沈知夏"), StoryCharacterRoleTier::lead, fixture.work.id);
    StoryWorkDraft otherWork;
    otherWork.title = QStringLiteral("Other");
    otherWork.primaryGenre = QStringLiteral("long-novel");
    otherWork.sourceType = QStringLiteral("user");
    const StoryWork other = blockingWait(fixture.story->createWork(otherWork));
    character(QStringLiteral("陆野"), StoryCharacterRoleTier::lead, other.id);
    const QString id = fixture.addChapter(QStringLiteral("一"), QStringLiteral("@张三 来了。\n\nab"));
    TypingPageRig rig(fixture, id);
    ASSERT_TRUE(rig.loaded);
    rig.view()->setFocus();
    rig.caret(1, 1);
    QTest::keyClicks(rig.view(), QStringLiteral("@"));
    ASSERT_TRUE(rig.waitForDialog());
    // The names come in code unit order, 张 (U+5F20), 沈 (U+6C88), 顾 (U+987E), and not in the order
    // they were saved. 陆野 belongs to the other work and is absent.
    EXPECT_EQ(rig.dialog()->shownCandidates(),
              (QStringList{QStringLiteral("张三"), QStringLiteral("沈知夏"), QStringLiteral("顾承川")}));
    QTest::keyClick(rig.search(), Qt::Key_Escape);
    ASSERT_TRUE(rig.waitForNoDialog());
}

// Keys the author typed before the dialog was on screen go to the text, the Enter among them a
// paragraph break, and the dialog goes; once it shows, Escape gives back what it took.
TEST(DesktopTypingMenu, TheDialogNeverEatsTheAuthorsTyping) {
    const LocaleScope locale(QStringLiteral("en"));
    ChapterContentFixture fixture;
    const QString id = fixture.addChapter(QStringLiteral("一"), QStringLiteral("@张三 来了。\n\nab"));
    TypingPageRig rig(fixture, id);
    ASSERT_TRUE(rig.loaded);
    rig.view()->setFocus();
    rig.caret(1, 2);
    // The keys that were queued while the dialog opened: delivered to whatever has the keyboard.
    QStringList early{QStringLiteral("A"), QStringLiteral("l"), QStringLiteral("\r"), QStringLiteral("x")};
    // Runs when the menu is shown but not yet on screen. Taking the list out with exchange first
    // means that a second signal during the loop finds nothing left to send.
    const QMetaObject::Connection queued = QObject::connect(rig.page->writingAids(), &ChapterEditorWritingAids::typingMenuShown, [&] {
        for (const QString &key : std::exchange(early, {})) {
            // Looked up again for every key, because an earlier key can close the dialog and move
            // the focus back to the editor.
            QWidget *target = QApplication::focusWidget();
            ASSERT_TRUE(target);
            if (key == QLatin1String("\r")) {
                QTest::keyClick(target, Qt::Key_Return);
            } else {
                QTest::keyClick(target, key.at(0).toLatin1());
            }
        }
    });
    QTest::keyClicks(rig.view(), QStringLiteral("@"));
    ASSERT_TRUE(waitUntil([&] { return early.isEmpty(); }));
    ASSERT_TRUE(rig.waitForNoDialog());
    // The second dialog below must get its keys from the test alone.
    QObject::disconnect(queued);
    // "Al" continues the text behind "ab@", Return splits the paragraph, and "x" becomes block 2.
    EXPECT_EQ(rig.text(1), QStringLiteral("ab@Al"));
    EXPECT_EQ(rig.text(2), QStringLiteral("x"));
    EXPECT_TRUE(rig.view()->hasFocus());

    // On screen, the dialog takes the keys; Escape puts them where they were typed.
    QTest::keyClicks(rig.view(), QStringLiteral(" @"));
    ASSERT_TRUE(rig.waitForDialog());
    QTest::keyClicks(rig.search(), QStringLiteral("Bo"));
    QTest::keyClick(rig.search(), Qt::Key_Escape);
    ASSERT_TRUE(rig.waitForNoDialog());
    // "x @" and the two letters returned from the search field make five characters, with the
    // caret behind them.
    EXPECT_EQ(rig.text(2), QStringLiteral("x @Bo"));
    EXPECT_EQ(rig.state().selection(), TextSelection::caret({2}, 5));
}

// "#" committed by an input method opens the scene tags; a time preset in an empty
// paragraph becomes a scene line that a reload still reads as one.
TEST(DesktopTypingMenu, HashFromAnInputMethodTurnsTheParagraphIntoAScene) {
    const LocaleScope locale(QStringLiteral("en"));
    ChapterContentFixture fixture;
    const QString id = fixture.addChapter(QStringLiteral("一"), QStringLiteral("他进门 #后院 。\n\n"));
    TypingPageRig rig(fixture, id);
    ASSERT_TRUE(rig.loaded);
    EditorTransaction extra;
    extra.insertNode({1}, DocumentNode::paragraph());
    // The blank end of the source may not load as a block of its own, so the empty paragraph is
    // added only when it is absent. Block 1 must exist for the caret below.
    if (rig.state().document().root().children.size() < 2) {
        ASSERT_TRUE(rig.state().apply(std::move(extra)));
    }
    rig.view()->setFocus();
    rig.caret(1, 0);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("#"));
    QCoreApplication::sendEvent(rig.view(), &commit);
    ASSERT_TRUE(rig.waitForDialog());
    DesktopTypingCandidateDialog *dialog = rig.dialog();
    // 后院 from block 0 and twelve more. Adding or removing an offered time preset changes this
    // number.
    EXPECT_EQ(dialog->shownCandidates().size(), 13);
    EXPECT_TRUE(dialog->shownCandidates().contains(QStringLiteral("后院")));
    QTest::keyClicks(rig.search(), QStringLiteral("before"));
    EXPECT_EQ(dialog->shownCandidates(), QStringList{QStringLiteral("Before dawn")});
    QTest::keyClick(rig.search(), Qt::Key_Return);
    ASSERT_TRUE(rig.waitForNoDialog());
    // The space inside the name becomes a hyphen, which keeps the tag one word. The marker opens
    // the block, so nothing goes in front, and a space closes the tag.
    EXPECT_EQ(rig.text(1), QStringLiteral("#Before-dawn "));
    EXPECT_EQ(rig.type(1), QString(BlockTypes::sceneParagraph));
    // The text and the block type change in the same step, so a single undo reverts both.
    ASSERT_TRUE(rig.state().undo());
    EXPECT_EQ(rig.text(1), QStringLiteral("#"));
    EXPECT_EQ(rig.type(1), QString(BlockTypes::paragraph));
}

// Without a registered AI panel every AI entry stays in place and says AI is not set up.
TEST(DesktopTypingMenu, AiEntriesWithoutAnAiPanel) {
    const LocaleScope locale(QStringLiteral("en"));
    ChapterContentFixture fixture;
    const QString id = fixture.addChapter(QStringLiteral("一"), QStringLiteral("他推开门。"));
    TypingPageRig rig(fixture, id);
    ASSERT_TRUE(rig.loaded);
    const QString unavailable = QStringLiteral("The AI service isn't set up, so AI can't be used right now.");
    rig.view()->setFocus();

    // Offset 5 is the end of the sentence, which is five characters long.
    rig.caret(0, 5);
    QTest::keyClicks(rig.view(), QStringLiteral("/"));
    EditorSlashMenu *slash = EditorSlashMenu::openOn(rig.view());
    ASSERT_TRUE(slash);
    ASSERT_EQ(slash->visibleItems().size(), 5);
    EXPECT_FALSE(slash->visibleItems().first().enabled);
    // Running a disabled entry changes nothing: the slash stays in the text, and a snack bar gives
    // the reason.
    EXPECT_FALSE(slash->runCurrent());
    EXPECT_EQ(rig.text(), QStringLiteral("他推开门。/"));
    EXPECT_EQ(rig.page->findChild<QLabel *>(QStringLiteral("appSnackBar"))->text(), unavailable);
    EXPECT_TRUE(waitUntil([&] { return rig.view()->keepFocusCounter().value() == 0; }));

    // The toolbar entry is read over a selected range. It is dimmed but still present, with the
    // reason in its tooltip.
    rig.state().updateSelection(TextSelection::inBlock({0}, 0, 2));
    const QList<EditorToolbarItem> items = rig.page->writingAids()->desktopAiToolbarItems();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.first().id, QStringLiteral("desktop.ai"));
    EXPECT_EQ(items.first().label, QStringLiteral("AI writing"));
    EXPECT_EQ(items.first().toolTip, unavailable);
    EXPECT_TRUE(items.first().dimmed);

    QMenu menu;
    rig.page->writingAids()->addAiContextAction(&menu, rig.state(), {}, true);
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(menu.actions().first()->text(), QStringLiteral("AI…"));
    EXPECT_EQ(menu.actions().first()->toolTip(), unavailable);
    // The context action opens the sheet even without a panel; there the cards are what is
    // disabled.
    menu.actions().first()->trigger();
    ASSERT_TRUE(waitUntil([&] { return rig.page->window()->findChild<NovelAiMenu *>(); }));
    EXPECT_EQ(rig.view()->keepFocusCounter().value(), 1);
    for (QPushButton *card : rig.page->window()->findChild<NovelAiMenu *>()->findChildren<QPushButton *>()) {
        EXPECT_FALSE(card->isEnabled());
    }
    AppSheetFrame *sheet = AppSheetFrame::topmostIn(rig.page->window());
    ASSERT_TRUE(sheet);
    sheet->reject();
    EXPECT_TRUE(waitUntil([&] { return rig.view()->keepFocusCounter().value() == 0; }));
    EXPECT_EQ(rig.text(), QStringLiteral("他推开门。/"));

    // With only a caret there is no text to work on, so the menu gets no AI action.
    rig.state().updateSelection(TextSelection::caret({0}, 1));
    QMenu collapsed;
    rig.page->writingAids()->addAiContextAction(&collapsed, rig.state(), {}, true);
    EXPECT_TRUE(collapsed.actions().isEmpty());
}

// On an English interface the AI entries are named in English and still found by the
// Chinese word.
TEST(DesktopTypingMenu, SlashFindsAiEntriesByTheWordOfEitherLanguage) {
    const LocaleScope locale(QStringLiteral("en"));
    ChapterContentFixture fixture;
    const QString id = fixture.addChapter(QStringLiteral("一"), QStringLiteral("他推开门。"));
    // The panel only has to report that it is available. No entry is run here, so its gate stays
    // closed.
    TypingPageRig rig(fixture, id, std::make_shared<GatedAiPanel>());
    ASSERT_TRUE(rig.loaded);
    rig.view()->setFocus();
    rig.caret(0, 5);
    EditorSlashMenu *slash = slashFilteredBy(rig, QStringLiteral("续写"));
    ASSERT_TRUE(slash);
    ASSERT_EQ(slash->visibleItems().size(), 1);
    EXPECT_EQ(slash->visibleItems().first().label, QStringLiteral("Continue"));
    // Two Backspaces delete the two characters of the filter and leave the slash, so the same menu
    // stays open. The pointer comparison below confirms that it was not opened anew.
    QTest::keyClick(rig.view(), Qt::Key_Backspace);
    QTest::keyClick(rig.view(), Qt::Key_Backspace);
    QTest::keyClicks(rig.view(), QStringLiteral("cond"));
    ASSERT_EQ(EditorSlashMenu::openOn(rig.view()), slash);
    ASSERT_EQ(slash->visibleItems().size(), 1);
    EXPECT_EQ(slash->visibleItems().first().label, QStringLiteral("Condense"));
}

// Typing a slash and filtering with "续写" on a Chinese system: the slash and the filter go,
// the editor keeps its focus while the panel runs, and the continuation lands at the caret.
TEST(DesktopTypingMenu, SlashContinueWritesTheAcceptedContinuation) {
    const LocaleScope locale(QStringLiteral("zh"));
    ChapterContentFixture fixture;
    const QString id = fixture.addChapter(QStringLiteral("一"), QStringLiteral("他说完了。"));
    auto panel = std::make_shared<GatedAiPanel>();
    // The line break splits the answer into two paragraphs.
    panel->answer = QStringLiteral("她笑了。\n门外有人。");
    TypingPageRig rig(fixture, id, panel);
    ASSERT_TRUE(rig.loaded);
    rig.view()->setFocus();
    rig.caret(0, 5);
    EditorSlashMenu *slash = slashFilteredBy(rig, QStringLiteral("续写"));
    ASSERT_TRUE(slash);
    ASSERT_EQ(slash->visibleItems().size(), 1);
    EXPECT_EQ(slash->visibleItems().first().label, QStringLiteral("续写"));
    // The key goes to the view, which keeps the focus while the slash menu is open.
    QTest::keyClick(rig.view(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return panel->requests.size() == 1; }));
    // The slash and the filter word are removed before the panel answers, so they cannot end up
    // beside the continuation.
    EXPECT_EQ(rig.text(), QStringLiteral("他说完了。"));
    EXPECT_EQ(panel->requests.first().type, AiFunctionType::continueWriting);
    EXPECT_EQ(panel->requests.first().chapterId, id);
    EXPECT_EQ(rig.view()->keepFocusCounter().value(), 1);
    // Up to here the panel is held and nothing is inserted. Opening the gate lets it return the
    // answer.
    panel->gate->finish(nullptr);
    // The original paragraph and the two lines of the answer make three blocks.
    ASSERT_TRUE(waitUntil([&] { return rig.state().document().root().children.size() == 3; }));
    EXPECT_EQ(rig.text(1), QStringLiteral("她笑了。"));
    EXPECT_EQ(rig.text(2), QStringLiteral("门外有人。"));
    EXPECT_TRUE(waitUntil([&] { return rig.view()->keepFocusCounter().value() == 0; }));
}
