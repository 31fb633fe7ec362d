/*
 * Runs the desktop chapter tree over a repository filled by each test and checks its reloads,
 * rows, keyboard, title dialog and menus. A write goes to the repository, a real-time wait lets
 * the change notice reach the panel, and moving the manual clock then fires the delayed reload;
 * the three steps must come in that order. The panel reports back through load counts, its rows
 * and two callbacks that record into the fixture. Chapter actions run as tasks that ask for a
 * title in a sheet over the host and end with chapterActionFinished. The last tests build single
 * rows without a panel.
 */
#include "app/app_appearance.h"
#include "app/app_theme_presets.h"
#include "app/desktop/desktop_chapter_tree.h"
#include "app/desktop/desktop_tree_row.h"
#include "app/platform/app_tasks.h"
#include "app/platform/platform_profile.h"
#include "app/shell/app_sheet.h"
#include "app/theme_service.h"
#include "desktop_workspace_test_support.h"
#include "features/cover/presentation/library_work_cover.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/localization_runtime.h"
#include "loopback_http_server.h"
#include "manual_clock.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QToolButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// The host, clock, clipboard and recorded results are shared by the panels of one test. Tests keep
// their panels in local variables, so a panel is destroyed while the host and the members its
// callbacks write to are still alive.
class DesktopChapterTreeTest : public ::testing::Test {
protected:
    DesktopChapterTreeTest() {
        host.resize(320, 700);
        host.show();
    }

    // Builds a shown panel and returns it with its first load finished, so a test can count later
    // loads from 1. It rewrites the shared config on each call. The panel has the host as parent
    // but belongs to the returned pointer; destroying it first also takes it out of the host's
    // children, so it is not deleted twice. EXPECT is used because ASSERT cannot return from a
    // function that yields a value.
    std::unique_ptr<DesktopChapterTree> tree(const PlumetWork &work, const QString &active = {}) {
        config.repository = f.repository();
        config.workId = work.id;
        config.activeChapterId = active;
        config.onOpenChapter = [this](QString id) { opened << id; };
        config.onOpenWorkSettings = [this] { ++settingsOpened; };
        auto panel = std::make_unique<DesktopChapterTree>(config, clock, clipboard, &host);
        panel->resize(host.size());
        panel->show();
        EXPECT_TRUE(settled(*panel));
        return panel;
    }

    // The outline and the chapter list arrive separately, so both are awaited; with one of them
    // missing, rows or counts could be read too early.
    bool settled(DesktopChapterTree &panel) {
        return waitUntil([&] { return panel.outlineReady() && panel.chapters().has_value(); }, 5000);
    }

    std::shared_ptr<StoryRepository> story() { return f.repository()->sharedStoryRepository(); }

    // Flushes the watches' pending runs without moving the manual clock.
    void drain() { QTest::qWait(80); }

    AppSheetFrame *sheet() { return AppSheetFrame::topmostIn(&host); }

    // Fills the title sheet and presses one of its buttons, waiting first because the sheet is
    // opened by a task. True means that the button was clicked, not that the sheet closed: a
    // refused title leaves it open, so callers wait for the outcome themselves.
    bool answer(const QString &text, bool confirm = true) {
        if (!waitUntil([&] { return sheet() != nullptr; }, 5000)) return false;
        auto *field = sheet()->findChild<QLineEdit *>(QStringLiteral("desktop-chapter-title-field"));
        field->setText(text);
        sheet()->findChild<QPushButton *>(confirm ? QStringLiteral("desktop-chapter-title-confirm")
                                                  : QStringLiteral("desktop-chapter-title-cancel"))
            ->click();
        return true;
    }

    // A missing bar and a hidden one both give an empty string, so an old text left in a hidden
    // bar does not count as a message.
    QString message() const {
        const auto *bar = host.findChild<QLabel *>(QStringLiteral("appSnackBar"));
        return bar && bar->isVisible() ? bar->text() : QString();
    }

    DesktopWorkspaceFixture f;
    QWidget host;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<MemoryClipboard> clipboard = std::make_shared<MemoryClipboard>();
    DesktopChapterTreeConfig config;
    QStringList opened;
    int settingsOpened = 0;
};

// The delay is restarted by each change, so a burst of edits costs one reload. The manual clock
// lets the test stand one millisecond before the deadline without depending on machine speed.
TEST_F(DesktopChapterTreeTest, GraphChangesReloadTheOutlineOnce120MillisecondsAfterTheLast) {
    const PlumetWork work = f.makeWork(QStringLiteral("Book"), {{QStringLiteral("One"), PlumetChapterKind::chapter}});
    const StoryGraph graph = blockingWait(story()->createManualGraph(work.id, QStringLiteral("rhythm_tree"), QStringLiteral("Rhythm")));
    blockingWait(story()->createRawGraphNode(graph.id, QStringLiteral("Opening")));
    auto panel = tree(work);
    drain();
    EXPECT_EQ(panel->outlineLoads(), 1) << "first emissions equal to the loaded rows reload nothing";
    // No timer may be waiting here: one armed by the first emissions would add a reload once the
    // clock moves and spoil the counts below.
    EXPECT_EQ(clock->pendingTimers(), 0);

    for (int i = 0; i < 3; ++i) {
        blockingWait(story()->createRawGraphNode(graph.id, QStringLiteral("Beat %1").arg(i)));
        // The notice has to arrive before the clock moves, or the delay would be counted from a
        // later moment than the write.
        drain();
        clock->advance(50);
    }
    EXPECT_EQ(panel->outlineLoads(), 1);
    // The third node came at 100 on the manual clock, and the loop then moved it to 150. Adding 69
    // makes 219, which is 119 after the last change; the next millisecond completes 120 and starts
    // the reload.
    clock->advance(69);
    EXPECT_EQ(panel->outlineLoads(), 1);
    clock->advance(1);
    EXPECT_EQ(panel->outlineLoads(), 2);
    ASSERT_TRUE(settled(*panel));
    drain();
    // The reload reads the same tables that are being watched. A long step after it shows that it
    // does not set off another reload.
    clock->advance(500);
    EXPECT_EQ(panel->outlineLoads(), 2);
}

// The panel cannot watch just the graphs found by its first load: here there are none, and the one
// created later still has to bring a reload.
TEST_F(DesktopChapterTreeTest, AWorkWithoutRhythmGraphReloadsOnceOneIsCreated) {
    const PlumetWork work = f.makeWork(QStringLiteral("Book"), {{QStringLiteral("One"), PlumetChapterKind::chapter}});
    auto panel = tree(work);
    drain();
    // Anything left over from the first load would fire within these 500 milliseconds, so the
    // second load further down can be put down to the new graph.
    clock->advance(500);
    EXPECT_EQ(panel->outlineLoads(), 1);
    blockingWait(story()->createManualGraph(work.id, QStringLiteral("rhythm_tree"), QStringLiteral("Rhythm")));
    drain();
    clock->advance(120);
    EXPECT_EQ(panel->outlineLoads(), 2);
}

TEST_F(DesktopChapterTreeTest, TheCardFollowsANewCoverButNotASave) {
    const PlumetWork work = f.makeWork(QStringLiteral("Book"), {{QStringLiteral("One"), PlumetChapterKind::chapter}});
    auto panel = tree(work);
    drain();
    clock->advance(500);
    ASSERT_EQ(panel->outlineLoads(), 1);
    // The same pointer is read again after the reload, so the test relies on the card updating
    // this widget in place.
    auto *cover = panel->findChild<LibraryWorkCover *>();
    ASSERT_TRUE(cover);
    EXPECT_TRUE(cover->inputs().coverUri.isEmpty());

    // A chapter saved: the work row changes, the card does not.
    const QList<PlumetChapter> chapters = blockingWait(f.repository()->listChapters(work.id));
    blockingWait(f.repository()->saveChapterMarkdownDocument(chapters.first().id, QStringLiteral("Words.")));
    drain();
    clock->advance(500);
    EXPECT_EQ(panel->outlineLoads(), 1);

    const QByteArray png = solidPng(Qt::darkBlue, 4, 6);
    WorkCoverSave save;
    save.workId = work.id;
    save.coverId = QStringLiteral("c1");
    save.designJson = QStringLiteral("{}");
    save.imagePng = png;
    save.thumbnailPng = png;
    blockingWait(f.repository()->saveWorkCover(save));
    // The new cover takes the same path as a graph change: the notice arrives first, then 120
    // milliseconds on the clock start the load, and the card shows the new address once that load
    // has settled.
    drain();
    clock->advance(120);
    ASSERT_TRUE(settled(*panel));
    EXPECT_EQ(panel->outlineLoads(), 2);
    EXPECT_FALSE(cover->inputs().coverUri.isEmpty());
}

// Chapters that land after the outline was read (a work still being filled, as the sample work
// is while it installs) are counted on the card as in the list, without a reload.
TEST_F(DesktopChapterTreeTest, TheCardCountsTheChaptersTheListShows) {
    const PlumetWork work = f.makeWork(QStringLiteral("Book"), {{QStringLiteral("One"), PlumetChapterKind::chapter}});
    // Without an author the card's line is the count.
    blockingWait(f.repository()->database().execute(QStringLiteral("UPDATE story_works SET author = '' WHERE id = ?"),
                                                     {SqlValue(work.id)}, {TableUpdate::any(QStringLiteral("story_works"))}));
    auto panel = tree(work);
    auto *line = panel->findChild<QLabel *>(QStringLiteral("desktop-work-identity-line"));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text(), QStringLiteral("1 chapter"));
    for (const char *title : {"Two", "Three"}) blockingWait(f.repository()->addChapter(QString::fromLatin1(title), work.id));
    // The wait is for the watched chapter list, which grows without the clock being moved. The
    // outline is still the one read with a single chapter, so a card that counted from it would go
    // on saying 1.
    ASSERT_TRUE(waitUntil([&] { return panel->chapters() && panel->chapters()->size() == 3; }, 5000));
    EXPECT_EQ(panel->outlineLoads(), 1);
    EXPECT_EQ(line->text(), QStringLiteral("3 chapters"));
}

// Each row starts from a new panel with search, sort, view and a collapsed group all changed from
// their defaults, then alters one field of the configuration. Another work starts from the
// defaults again; the other changes keep what the user had set up.
TEST_F(DesktopChapterTreeTest, ANewConfigurationResetsOrReloadsOnlyWhatItChanged) {
    const PlumetWork work = f.makeWork(QStringLiteral("Book"), {{QStringLiteral("One"), PlumetChapterKind::chapter},
                                                               {QStringLiteral("Two"), PlumetChapterKind::chapter}});
    const PlumetWork other = f.makeWork(QStringLiteral("Other"), {{QStringLiteral("X"), PlumetChapterKind::chapter}});
    const QString one = f.chapterId(work.id, 0);
    const QString two = f.chapterId(work.id, 1);
    const struct {
        const char *name;
        std::function<void(DesktopChapterTreeConfig &)> change;
        // The first load made by tree() is included, so 2 means one reload and 1 means none.
        int loads;       // after the change
        bool keepsState; // search, sort, view, collapse
    } rows[] = {
        {"another work", [&](DesktopChapterTreeConfig &c) { c.workId = other.id; }, 2, false},
        {"a new revision", [](DesktopChapterTreeConfig &c) { c.workRevision += 1; }, 2, true},
        {"the first active chapter", [&](DesktopChapterTreeConfig &c) { c.activeChapterId = one; }, 2, true},
        {"another chapter", [&](DesktopChapterTreeConfig &c) { c.activeChapterId = two; }, 1, true},
    };
    for (const auto &row : rows) {
        // The last row needs an active chapter from the start. Without it the change would go from
        // no chapter to one, which is the row above and does reload.
        auto panel = tree(work, QString::fromLatin1(row.name) == QLatin1String("another chapter") ? one : QString());
        panel->_toggleSearch();
        panel->searchField()->setText(QStringLiteral("On"));
        panel->_toggleSort();
        panel->_setView(DesktopChapterTreeView::outline);
        panel->_toggleNode(QStringLiteral("desktop-unassigned-") + work.id);
        // Starting from a copy of the current configuration leaves one field different, so a
        // reload or a reset can have no other cause.
        DesktopChapterTreeConfig next = panel->config();
        row.change(next);
        panel->setConfig(next);
        // The count is read straight after setConfig, with no wait, so it has to rise when a load
        // starts and not when it ends.
        EXPECT_EQ(panel->outlineLoads(), row.loads) << row.name;
        EXPECT_EQ(panel->searchOpen(), row.keepsState) << row.name;
        EXPECT_EQ(panel->query(), row.keepsState ? QStringLiteral("On") : QString()) << row.name;
        EXPECT_EQ(panel->sortDescending(), row.keepsState) << row.name;
        EXPECT_EQ(panel->view(), row.keepsState ? DesktopChapterTreeView::outline : DesktopChapterTreeView::chapters)
            << row.name;
        EXPECT_EQ(panel->collapsedIds().isEmpty(), !row.keepsState) << row.name;
        // Lets a reload that was started finish before the panel is destroyed at the end of the
        // turn, and shows that the panel ends up loaded in each case.
        EXPECT_TRUE(settled(*panel)) << row.name;
    }
}

// Opening the groups above the active chapter happens once for that chapter. Doing it on each
// rebuild would undo the user's own closing of a group.
TEST_F(DesktopChapterTreeTest, TheActivePathOpensOncePerActiveChapterAndTheListScrollsToIt) {
    QList<std::pair<QString, PlumetChapterKind>> chapters;
    for (int i = 0; i < 40; ++i) chapters.append({QStringLiteral("Chapter %1").arg(i), PlumetChapterKind::chapter});
    const PlumetWork work = f.makeWork(QStringLiteral("Long"), chapters);
    const QString last = f.chapterId(work.id, 39);
    auto panel = tree(work, last);
    // The scroll to the active row comes some time after the load has settled, so it is awaited
    // rather than read at once.
    ASSERT_TRUE(waitUntil([&] { return panel->listScrollOffset() > 0; }, 3000));
    const int maximum = panel->list()->verticalScrollBar()->maximum();
    // Index 39 at 33 pixels a row asks for offset 1287. The bar cannot go beyond its maximum, so
    // the smaller of the two is expected.
    EXPECT_EQ(panel->listScrollOffset(), std::min(39 * 33, maximum));
    EXPECT_TRUE(panel->rowWidget(last)->inputs().isActive);
    // The row of the active chapter offers no renaming, although the work itself can be edited.
    EXPECT_FALSE(panel->rowWidget(last)->inputs().canRename);

    const QString group = QStringLiteral("desktop-unassigned-") + work.id;
    // The group is closed before the outline is shown, so switching the view has something to
    // open.
    panel->_toggleNode(group);
    panel->_setView(DesktopChapterTreeView::outline);
    EXPECT_FALSE(panel->collapsedIds().contains(group)) << "opened for the active chapter";
    panel->_toggleNode(group);
    // What remains is the book and its closed group. The chapter has not changed since the group
    // was opened for it, so the closing holds.
    EXPECT_EQ(panel->rows().size(), 2) << "the user may close it again";
    DesktopChapterTreeConfig next = panel->config();
    next.activeChapterId = f.chapterId(work.id, 3);
    panel->setConfig(next);
    EXPECT_FALSE(panel->collapsedIds().contains(group)) << "opened again for another chapter";
    // The book, the group and the 40 chapters.
    EXPECT_EQ(panel->rows().size(), 42);

    panel->_toggleSearch();
    // Index 39 is titled "Chapter 39", while index 38, the thirty-ninth in order, has those words
    // as its subtitle. Case is ignored, and the two parents stay so that the matches keep their
    // place in the tree.
    panel->searchField()->setText(QStringLiteral("chapter 39"));
    // The book, the group, the chapter titled so and the one whose subtitle reads "Chapter 39".
    ASSERT_EQ(panel->rows().size(), 4);
    panel->searchField()->setText(QStringLiteral("zzz"));
    EXPECT_EQ(panel->bodyMessage(), QStringLiteral("No matching chapters or rhythms"));
}

// Row widgets exist for the visible part of the list and a margin around it, while the bar and the
// keyboard work on all 3000 rows. Positions and row numbers must therefore come from the whole
// list and never from the widgets that happen to exist.
TEST_F(DesktopChapterTreeTest, ALongListBuildsOnlyTheRowsInViewAndTheKeyboardReachesAndOpensTheLast) {
    PlumetWorkDraft draft;
    draft.title = QStringLiteral("Long");
    const PlumetWork work = blockingWait(f.repository()->createWork(draft));
    QList<StoryChapterImport> imports;
    for (int i = 1; i <= 3000; ++i) imports << StoryChapterImport{QStringLiteral("Part %1").arg(i), QString()};
    blockingWait(f.repository()->importChapters(work.id, imports));
    const QList<PlumetChapter> stored = blockingWait(f.repository()->listChapters(work.id));
    ASSERT_EQ(stored.size(), 3000);
    // A widget has keyboard focus only in the active window, so the focus check further down needs
    // this first.
    QApplication::setActiveWindow(&host);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    auto panel = tree(work);
    ASSERT_EQ(panel->rows().size(), 3000);
    QScrollBar *bar = panel->list()->verticalScrollBar();
    const int view = panel->list()->viewport()->height();
    // Whole rows that fit, two more for rows cut at the top and bottom, and the margin on both
    // sides. With 33-pixel rows, a view of 600 pixels would give 18 + 2 and twice the margin.
    const int windowLimit = view / DesktopTreeRow::rowHeight + 2 + 2 * DesktopChapterTree::windowMarginRows;
    EXPECT_LE(panel->rowWidgets().size(), windowLimit);
    // The bar covers the full height of the list, built or not: at 33 pixels a row, 99000 pixels
    // and the top margin, less the part in view.
    EXPECT_EQ(bar->maximum(), DesktopChapterTree::topMargin + 3000 * DesktopTreeRow::rowHeight - view);

    // A row brought into view by the scroll bar sits at its place in the whole list.
    const PlumetChapter &middle = stored.at(1500);
    // The row is looked up right after the bar moves, with no event loop turn between, so the
    // widgets in view must be built during the scroll itself. Titles count from 1, which makes
    // index 1500 "Part 1501".
    bar->setValue(1500 * DesktopTreeRow::rowHeight);
    DesktopTreeRow *row = panel->rowWidget(middle.id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->y(), DesktopChapterTree::topMargin + 1500 * DesktopTreeRow::rowHeight);
    EXPECT_TRUE(row->isVisible());
    EXPECT_EQ(row->accessibleName(), QStringLiteral("Part 1501"));
    EXPECT_FALSE(panel->rowWidget(stored.first().id)) << "rows out of view are not built";
    EXPECT_LE(panel->rowWidgets().size(), windowLimit);

    // From the top, the keyboard goes to the last row, which is built, named and outlined.
    panel->listBody()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(panel->listBody()->hasFocus());
    // The keyboard starts at the first row although the bar still stands at row 1500. Home then
    // brings the view to where the keyboard is.
    EXPECT_EQ(panel->currentRow(), 0);
    QTest::keyClick(panel->listBody(), Qt::Key_Home);
    EXPECT_EQ(bar->value(), 0);
    QTest::keyClick(panel->listBody(), Qt::Key_End);
    // From 2999, Up goes to 2998 and Down returns to 2999, so the arrows are tried at the end of
    // the list as well as End itself.
    QTest::keyClick(panel->listBody(), Qt::Key_Up);
    QTest::keyClick(panel->listBody(), Qt::Key_Down);
    EXPECT_EQ(panel->currentRow(), 2999);
    EXPECT_EQ(bar->value(), bar->maximum());
    const PlumetChapter &last = stored.last();
    DesktopTreeRow *lastRow = panel->rowWidget(last.id);
    ASSERT_TRUE(lastRow);
    EXPECT_EQ(lastRow->objectName(), QStringLiteral("desktop-tree-row-") + last.id);
    EXPECT_EQ(lastRow->accessibleName(), QStringLiteral("Part 3000"));
    EXPECT_TRUE(lastRow->isKeyboardCurrent());
    EXPECT_TRUE(lastRow->isVisible());
    EXPECT_LE(panel->rowWidgets().size(), windowLimit);
    // Enter on the list body opens the current row through the onOpenChapter callback, which the
    // fixture records.
    QTest::keyClick(panel->listBody(), Qt::Key_Return);
    EXPECT_EQ(opened, QStringList({last.id}));

    // Opened, it is the active row after the next configuration, and the keyboard stays on it.
    DesktopChapterTreeConfig next = panel->config();
    next.activeChapterId = last.id;
    panel->setConfig(next);
    ASSERT_TRUE(settled(*panel));
    // The row is looked up again because the change of active chapter reloads the outline, and the
    // earlier pointer may no longer be the row's widget.
    lastRow = panel->rowWidget(last.id);
    ASSERT_TRUE(lastRow);
    EXPECT_TRUE(lastRow->inputs().isActive);
    EXPECT_TRUE(lastRow->isKeyboardCurrent());
    QTest::keyClick(panel->listBody(), Qt::Key_PageUp);
    EXPECT_LT(panel->currentRow(), 2999);
    // In the chapter view there is one row for each stored chapter in the same order, so the
    // current row number also serves as an index into stored.
    DesktopTreeRow *current = panel->rowWidget(stored.at(panel->currentRow()).id);
    ASSERT_TRUE(current);
    EXPECT_TRUE(current->isKeyboardCurrent());
}

// Follows a new chapter from the button through the title sheet to the repository and the open
// callback. The empty work also lets the language change be checked on the button and on the
// message shown in place of rows.
TEST_F(DesktopChapterTreeTest, ANewChapterIsNamedCreatedAndOpened) {
    const PlumetWork work = f.makeWork(QStringLiteral("Book"));
    auto panel = tree(work);
    EXPECT_EQ(panel->bodyMessage(), QStringLiteral("No chapters yet"));
    ASSERT_TRUE(panel->addChapterButton()->isVisibleTo(panel.get()));
    // A change of language reaches a tree already on screen.
    const auto switchTo = [](const QString &language) {
        // Both the override and the loaded texts are switched, and the load is awaited, so the
        // panel's texts can be compared at once.
        AppLanguage::setOverride(QLocale(language));
        blockingWait(LocalizationRuntime::current()->setLocale(language));
    };
    switchTo(QStringLiteral("zh"));
    EXPECT_EQ(panel->addChapterButton()->text(), QStringLiteral("新建章节"));
    EXPECT_EQ(panel->addChapterButton()->accessibleName(), QStringLiteral("新建章节"));
    EXPECT_NE(panel->bodyMessage(), QStringLiteral("No chapters yet"));
    switchTo(QStringLiteral("en"));
    EXPECT_EQ(panel->addChapterButton()->text(), QStringLiteral("New chapter"));
    EXPECT_EQ(panel->bodyMessage(), QStringLiteral("No chapters yet"));
    bool finished = false;
    QObject::connect(panel.get(), &DesktopChapterTree::chapterActionFinished, [&] { finished = true; });
    panel->addChapterButton()->click();
    ASSERT_TRUE(answer(QStringLiteral("   ")));
    // Gives a wrongly accepted title the time to close the sheet; checking at once could pass
    // before that happened.
    QTest::qWait(30);
    ASSERT_TRUE(sheet()) << "a blank title keeps the dialog open";
    // This answers the sheet that stayed open. The spaces around the title are dropped before it
    // is stored, so the chapter is called "Dawn".
    ASSERT_TRUE(answer(QStringLiteral("  Dawn  ")));
    ASSERT_TRUE(waitUntil([&] { return finished; }, 5000));
    const QList<PlumetChapter> stored = blockingWait(f.repository()->listChapters(work.id));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().title, QStringLiteral("Dawn"));
    EXPECT_EQ(opened, QStringList({stored.first().id}));
}

// The title is asked for before the repository refuses, so the error turns up in the snack bar
// after the sheet was confirmed. No chapter is opened.
TEST_F(DesktopChapterTreeTest, ASingleBodyWorkRefusesANewChapterWithTheRepositoryError) {
    PlumetWorkDraft draft;
    draft.title = QStringLiteral("Essay");
    draft.genre = PlumetGenre::article;
    const PlumetWork work = blockingWait(f.repository()->createWork(draft)); // comes with its one body
    auto panel = tree(work);
    bool finished = false;
    QObject::connect(panel.get(), &DesktopChapterTree::chapterActionFinished, [&] { finished = true; });
    // The action is started directly, without the button. The task runs on while the test goes on
    // to answer its sheet.
    detachTask(panel.get(), panel->_createChapter());
    ASSERT_TRUE(answer(QStringLiteral("Second")));
    // The signal also comes after a failed action, which is what lets the test wait for the
    // message without guessing a delay.
    ASSERT_TRUE(waitUntil([&] { return finished; }, 5000));
    EXPECT_TRUE(message().startsWith(QStringLiteral("Could not create chapter: "))) << message().toStdString();
    EXPECT_TRUE(opened.isEmpty());
}

// The menu action works on the node it is handed and not on the row on screen, which is why the
// later steps can pass a node with a changed title.
TEST_F(DesktopChapterTreeTest, RenamingIsLimitedAndSkipsUnchangedTitlesAndCopyTakesTheShownTitle) {
    const PlumetWork work = f.makeWork(QStringLiteral("Book"), {{QStringLiteral("Old"), PlumetChapterKind::chapter}});
    const QString id = f.chapterId(work.id, 0);
    auto panel = tree(work);
    DesktopTreeRow *row = panel->rowWidget(id);
    ASSERT_TRUE(row);
    // A copy, so that it stays usable even if the rename replaces the row it came from.
    const DesktopTreeNode node = row->inputs().row.node;
    bool finished = false;
    QObject::connect(panel.get(), &DesktopChapterTree::chapterActionFinished, [&] { finished = true; });

    panel->_handleChapterMenuAction(QStringLiteral("rename"), node);
    // One character over the limit: 81 are typed and 80 are stored, so a long title is cut rather
    // than refused.
    ASSERT_TRUE(answer(QString(81, QLatin1Char('x'))));
    ASSERT_TRUE(waitUntil([&] { return finished; }, 5000));
    EXPECT_EQ(blockingWait(f.repository()->listChapters(work.id)).first().title, QString(80, QLatin1Char('x')));

    finished = false;
    DesktopTreeNode renamed = node;
    // The first node still says "Old". The title stored by now has to be set here, or the same
    // text would count as a change.
    renamed.title = QString(80, QLatin1Char('x'));
    panel->_handleChapterMenuAction(QStringLiteral("rename"), renamed);
    ASSERT_TRUE(answer(QString(80, QLatin1Char('x'))));
    ASSERT_TRUE(waitUntil([&] { return finished; }, 5000));
    // Confirming an unchanged title ends the action quietly, with neither a success nor an error
    // message.
    EXPECT_TRUE(message().isEmpty());

    panel->_handleChapterMenuAction(QStringLiteral("copy"), renamed);
    // Copying finishes later than the call, so the clipboard is awaited before it is read.
    ASSERT_TRUE(waitUntil([&] { return clipboard->held.has_value(); }, 5000));
    EXPECT_EQ(*clipboard->held, renamed.title);
    EXPECT_EQ(message(), QStringLiteral("Chapter title copied."));
}

// A sample work, and an archived or trashed one until it is restored, is browsed but never
// changed from the tree: no new chapter, no rename, and the repository refuses such writes
// from any page.
// The selected view's icon and the "+" of "New chapter" read at 4.5:1 on their own grounds in
// every theme (the night theme's primary colour on its faded container did not).
TEST_F(DesktopChapterTreeTest, TheViewToggleAndTheNewChapterIconReadInEveryTheme) {
    const PlumetWork work = f.makeWork(QStringLiteral("Book"), {{QStringLiteral("One"), PlumetChapterKind::chapter}});
    // The most opaque ink of an icon: its stroke, not its anti-aliased rim.
    const auto inkOf = [](const QIcon &icon) {
        const QImage image = icon.pixmap(16, 16).toImage();
        QColor ink;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // A later pixel must be strictly more opaque to take over, so the first of several
                // equal ones gives the colour. The validity test lets the very first pixel in,
                // even when it is fully transparent.
                if (!ink.isValid() || pixel.alpha() > ink.alpha()) ink = pixel;
            }
        }
        return ink;
    };
    ThemeService *themes = ThemeService::instance();
    for (const AppThemePreset &preset : AppThemePresets::all()) {
        SCOPED_TRACE(preset.id.toStdString());
        // The preset is applied before the panel is built, so its icons are drawn in the colours
        // they are measured against.
        themes->apply(AppAppearanceState::defaults().copyWith({.presetId = preset.id}));
        const auto panel = tree(work);
        const AppColorScheme &scheme = themes->theme().scheme;
        auto *toggle = panel->findChild<QToolButton *>(QStringLiteral("desktop-chapter-tree-view-chapters"));
        auto *add = panel->findChild<QPushButton *>(QStringLiteral("desktop-add-chapter"));
        ASSERT_TRUE(toggle && add);
        EXPECT_GE(AppThemeContrast::ratio(inkOf(toggle->icon()), scheme.primaryContainer), 4.5);
        EXPECT_GE(AppThemeContrast::ratio(inkOf(add->icon()), scheme.secondaryContainer), 4.5);
    }
    // The theme service is one shared instance, so the last preset would otherwise stay in force
    // for the tests that follow.
    themes->apply(AppAppearanceState::defaults());
}

// The button is hidden, and the actions behind it are also called directly. Both have to hold,
// since a hidden button alone would not stop a call that comes from elsewhere.
TEST_F(DesktopChapterTreeTest, ReadOnlyWorksAreBrowsedButNeverChanged) {
    const struct {
        const char *name;
        QString sourceType;
        QString status;
    } cases[] = {
        {"a sample work", QStringLiteral("model_essay"), QStringLiteral("draft")},
        {"an archived work", QStringLiteral("user"), QStringLiteral("archived")},
        {"a trashed work", QStringLiteral("user"), QStringLiteral("trash")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PlumetWorkDraft draft;
        draft.title = QStringLiteral("Example");
        draft.sourceType = c.sourceType;
        const PlumetWork work = blockingWait(f.repository()->createWork(draft));
        blockingWait(f.repository()->addChapter(QStringLiteral("Opening"), work.id));
        // The chapter is added before the work is archived or trashed, so there is a row to
        // browse. The status "draft" matches neither line and leaves the work as it was created.
        if (c.status == QLatin1String("archived")) blockingWait(f.repository()->archiveWork(work.id));
        if (c.status == QLatin1String("trash")) blockingWait(f.repository()->deleteWork(work.id));
        // The work value was read before it was archived or trashed, and tree() passes on just its
        // id. The panel must find out for itself that the work is read-only.
        auto panel = tree(work);
        EXPECT_TRUE(panel->readOnly());
        EXPECT_FALSE(panel->addChapterButton()->isVisibleTo(panel.get()));
        ASSERT_EQ(panel->rows().size(), 1);
        const DesktopTreeRow *row = panel->rowWidget(panel->rows().first().node.id);
        ASSERT_TRUE(row);
        EXPECT_FALSE(row->inputs().canRename);
        panel->_handleChapterMenuAction(QStringLiteral("rename"), panel->rows().first().node);
        detachTask(panel.get(), panel->_createChapter());
        // Time for a title sheet to appear, had one of the two calls opened it.
        QTest::qWait(30);
        EXPECT_FALSE(sheet()) << "no title dialog";
        EXPECT_EQ(blockingWait(f.repository()->listChapters(work.id)).size(), 1);
    }
}

// A title that looks like markup is shown in the row's tool tip as written, not as bold text
// and a link.
TEST_F(DesktopChapterTreeTest, ATitleThatLooksLikeMarkupShowsAsWrittenInTheToolTip) {
    // Gives the text a reader would see. Qt tool tips take a string that looks like markup as rich
    // text, so such a tip is rendered and read back as plain text, while any other is taken as it
    // stands.
    const auto shown = [](const QString &tip) {
        if (!Qt::mightBeRichText(tip)) return tip;
        QTextDocument document;
        document.setHtml(tip);
        return document.toPlainText();
    };
    for (const QString &title : {QStringLiteral("<b>粗</b><a href=\"https://x\">链接</a>"),
                                 QStringLiteral("A < B & C > D"), QStringLiteral("Plain")}) {
        DesktopTreeNode chapter;
        chapter.id = QStringLiteral("c1");
        chapter.title = title;
        chapter.kind = QStringLiteral("chapter");
        chapter.chapterId = QStringLiteral("c1");
        DesktopTreeRow row({{chapter, 0}, false, true, false, true, {}, {}}, &host);
        EXPECT_EQ(shown(row.toolTip()), title);
        // The accessible name is not rendered as markup, so it must hold the title itself, without
        // the escaping the tool tip may need.
        EXPECT_EQ(row.accessibleName(), title);
    }
}

TEST_F(DesktopChapterTreeTest, RowsIndentByDepthAndOnlyChapterRowsCarryMenus) {
    DesktopTreeNode chapter;
    chapter.id = QStringLiteral("c1");
    chapter.title = QStringLiteral("Arrival");
    chapter.kind = QStringLiteral("chapter");
    chapter.chapterId = QStringLiteral("c1");
    DesktopTreeNode beat;
    beat.id = QStringLiteral("b1");
    beat.title = QStringLiteral("Beat");
    beat.kind = QStringLiteral("beat");
    QStringList chosen;
    // Both rows append to the same list, so a choice reported by either would show. They have the
    // host as parent but live on the stack; they are destroyed before it and so drop out of its
    // children in time.
    DesktopTreeRow active({{chapter, 3}, true, false, true, true, {}, [&](QString v) { chosen << v; }}, &host);
    DesktopTreeRow structure({{beat, 1}, false, true, true, true, {}, [&](QString v) { chosen << v; }}, &host);
    EXPECT_EQ(active.indent(), 39);
    EXPECT_EQ(active.height(), 33);
    EXPECT_EQ(active.accessibleName(), QStringLiteral("Arrival"));
    // The title takes the room the icons, the subtitle and the menu slot leave.
    DesktopTreeNode longer = chapter;
    // Wide letters make the title long enough that 600 pixels hold it whole and 200 do not,
    // whatever the exact font.
    longer.title = QString(20, QLatin1Char('w'));
    longer.subtitle = QStringLiteral("Chapter 12");
    DesktopTreeRow titled({{longer, 0}, false, true, true, true, {}, {}}, &host);
    titled.resize(600, DesktopTreeRow::rowHeight);
    EXPECT_EQ(titled.shownTitle(), longer.title);
    EXPECT_EQ(titled.shownSubtitle(), QStringLiteral("Chapter 12"));
    titled.resize(200, DesktopTreeRow::rowHeight);
    EXPECT_TRUE(titled.shownTitle().endsWith(QChar(0x2026))) << titled.shownTitle().toStdString();
    // At 200 pixels the shortened title, ellipsis included, has to stay under 155 less the menu
    // slot, so it cannot run beneath the menu button.
    EXPECT_LT(QFontMetrics(titled.font()).horizontalAdvance(titled.shownTitle()), 200 - 45 - DesktopTreeRow::menuSlotWidth);
    ASSERT_TRUE(active.menuButton());
    EXPECT_FALSE(structure.menuButton());
    // A row without a menu gives a null pointer here, so a right click on a beat opens nothing.
    EXPECT_FALSE(structure._showContextMenu(QPoint(1, 1)));
    EXPECT_EQ(DesktopTreeRow::menuItems(false), (QList<std::pair<QString, QString>>{{"Copy title", "copy"}}));

    // The menu is returned while still open, not after a choice, which is what allows the test to
    // close it or trigger an action.
    QMenu *menu = active._showContextMenu(QPoint(5, 5));
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 1);
    menu->close();
    QTest::qWait(10);
    EXPECT_TRUE(chosen.isEmpty()) << "dismissed";
    // A new menu is asked for, since the closed one may already be gone. The row reports the
    // action's value "copy", not its label.
    QMenu *again = active._showContextMenu(QPoint(5, 5));
    again->actions().first()->trigger();
    EXPECT_EQ(chosen, QStringList({"copy"}));
}

} // namespace
