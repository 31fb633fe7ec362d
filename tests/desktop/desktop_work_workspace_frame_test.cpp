/*
 * Checks the frame around an open work: chapter column, page canvas, tool rail, side panels,
 * resize grips and stored layout. Most tests build one frame in a plain window, with a scripted
 * save, a manual clock and in-memory preferences, and record the locations it asks for instead of
 * following them. The frame's chapter therefore changes only when a test calls setRoute. The shell
 * and screenshot tests run the whole workspace, where the router does follow. Layout reads and
 * saves finish in the event loop, so tests wait for them before measuring.
 */
#include "app/app_appearance.h"
#include "app/desktop/desktop_chapter_column.h"
#include "app/desktop/desktop_chapter_tree.h"
#include "app/desktop/desktop_editor_layout.h"
#include "app/desktop/desktop_rail_popup.h"
#include "app/desktop/desktop_tree_row.h"
#include "app/desktop/desktop_work_right_rail.h"
#include "app/desktop/desktop_work_workspace_frame.h"
#include "app/desktop/desktop_work_page_stack.h"
#include "app/desktop/desktop_workspace_shell.h"
#include "app/desktop/desktop_workspace_store.h"
#include "app/desktop/desktop_writing_mode_controller_impl.h"
#include "app/platform/app_preferences.h"
#include "app/navigation/app_router.h"
#include "app/platform/platform_profile.h"
#include "app/platform/app_tasks.h"
#include "features/editor/presentation/block_editor_view.h"
#include "features/editor/presentation/slatework_editor_shell.h"
#include "features/story/data/writing_session_store.h"
#include "features/library/presentation/library_chapter_editor_page.h"
#include "app/theme_service.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/localization_runtime.h"
#include "desktop_workspace_test_support.h"
#include "library_test_support.h"
#include "manual_clock.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// The editors' flush, scripted: it answers at once or when released, with true, false or an
// error.
struct ScriptedFlush {
    // What the flush reports: saved, not saved because the author stays, or a thrown error.
    enum class Answer { yes, no, error };
    Answer answer = Answer::yes;
    // While this is set, a flush stays pending until release(), which gives a test time to act in
    // the middle of it.
    bool hangs = false;
    int calls = 0;
    QTimer gate;

    ScriptedFlush() { gate.setSingleShot(true); }
    // The timer fires from the event loop, not inside this call. A flush must already be waiting
    // by then, because it is woken by the next timeout and does not see an earlier one.
    void release() { gate.start(0); }

    std::function<QCoro::Task<bool>(QWidget *, QString)> function() {
        return [this](QWidget *, QString) -> QCoro::Task<bool> {
            // Counted before the wait, so a flush that is still pending is already included.
            ++calls;
            if (hangs) co_await qCoro(&gate, &QTimer::timeout);
            if (answer == Answer::error) throw std::runtime_error("disk full");
            // The answer is read after the wait. What counts is the value set when the flush
            // resumes, not the one it started with.
            co_return answer == Answer::yes;
        };
    }
};

// One frame in a window of its own, on the library's real database.
class DesktopWorkFrameTest : public ::testing::Test {
protected:
    DesktopWorkFrameTest() {
        // The writing modes get preferences of their own, apart from the ones that hold the
        // layouts. The clock's default initializer has already run here, since members are set up
        // before the constructor's body.
        modes = std::make_shared<DesktopWritingModeControllerImpl>(std::make_shared<MemoryAppPreferences>(), clock);
        // The expected positions in the tests are worked out from this window size.
        host.resize(1280, 800);
    }

    // Builds a frame as the shell would, but with a plain widget in place of the page stack. The
    // route is set before the frame is shown. The window is shared within a test, so a test that
    // calls this again deletes the earlier frame first.
    DesktopWorkWorkspaceFrame *makeFrame(const QString &workId, const QString &chapterId = {}, bool autoOpen = false) {
        DesktopWorkWorkspaceFrameConfig config;
        config.workspaceRepository = f.repository();
        config.workId = workId;
        // Only records the request. The frame keeps its chapter afterwards, because nothing
        // answers the navigation with a new route.
        config.onNavigate = [this](const QString &location) { navigations << location; };
        config.writingModes = modes.get();
        // All frames of one test share these preferences, so a layout stored by one frame is there
        // for the next.
        config.layoutPreferences = preferences;
        config.flushEditors = flush.function();
        // Stands in for the work settings: it counts the openings and answers whether the work was
        // changed, as the test has set it.
        config.onOpenWorkSettings = [this]() -> QCoro::Task<bool> {
            ++settingsOpened;
            co_return settingsChange;
        };
        pageStack = new QWidget;
        pageStack->setObjectName(QStringLiteral("page-stack"));
        frame = new DesktopWorkWorkspaceFrame(config, pageStack, &host);
        frame->resize(host.size());
        frame->setRoute(chapterId, autoOpen);
        host.show();
        frame->show();
        return frame;
    }

    template <typename T = QWidget>
    T *layer(const QString &name) const {
        // Finds a part of the frame by its object name and gives null if there is none of that
        // type.
        return frame->findChild<T *>(name);
    }
    QString snackText() const {
        const auto *bar = host.findChild<QLabel *>(QStringLiteral("appSnackBar"));
        // The message label can remain in the window after it was hidden, so a hidden one counts
        // as no message.
        return bar && bar->isVisible() ? bar->text() : QString();
    }
    std::optional<QString> storedLayout(const QString &key) const {
        const auto value = preferences->value(key);
        return value ? std::optional<QString>(value->toString()) : std::nullopt;
    }
    // Waits for the frame's layout writes to land.
    DesktopWorkLayoutPreferences stored(const QString &workId) {
        return blockingWait(DesktopWorkspaceStore(preferences).readLayout(workId));
    }

    DesktopWorkspaceFixture f;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<DesktopWritingModeControllerImpl> modes;
    std::shared_ptr<MemoryAppPreferences> preferences = std::make_shared<MemoryAppPreferences>();
    ScriptedFlush flush;
    QStringList navigations;
    int settingsOpened = 0;
    bool settingsChange = true;
    QWidget host;
    QWidget *pageStack = nullptr;
    DesktopWorkWorkspaceFrame *frame = nullptr;
};

// At the work's bare location the frame opens the session's chapter, else the last regular
// chapter, else the last chapter of any kind; a work without chapters keeps the landing.
TEST_F(DesktopWorkFrameTest, OpensAChapterByItselfAtTheBareLocation) {
    using Kind = PlumetChapterKind;
    struct Row {
        const char *name;
        QList<std::pair<QString, Kind>> chapters;
        std::optional<int> sessionChapter; // index; -1 for a deleted chapter
        std::optional<int> expected;
    };
    // Worked through: without a session the appendix at index 2 is passed over and B at index 1
    // opens. A session that points to a deleted chapter falls back in the same way. With only a
    // preface and an appendix there is no regular chapter, so the last entry, index 1, is taken.
    const QList<Row> rows = {
        {"session chapter", {{"A", Kind::chapter}, {"B", Kind::chapter}, {"C", Kind::chapter}}, 0, 0},
        {"no session", {{"A", Kind::chapter}, {"B", Kind::chapter}, {"Notes", Kind::appendix}}, std::nullopt, 1},
        {"session chapter deleted", {{"A", Kind::chapter}, {"B", Kind::chapter}}, -1, 1},
        {"no regular chapter", {{"Foreword", Kind::preface}, {"Notes", Kind::appendix}}, std::nullopt, 1},
        {"no chapter", {}, std::nullopt, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const PlumetWork work = f.makeWork(QString::fromLatin1(row.name), row.chapters);
        if (row.sessionChapter) {
            WritingSession session;
            session.workId = work.id;
            // A negative index stands for a chapter id that this work does not contain.
            session.chapterId = *row.sessionChapter < 0 ? QStringLiteral("gone") : f.chapterId(work.id, *row.sessionChapter);
            // The session has to be written before the frame is built, since the frame starts
            // looking for a chapter as soon as it has its route.
            blockingWait(WritingSessionStore::write(session));
        }
        navigations.clear();
        makeFrame(work.id, {}, true);
        if (row.expected) {
            ASSERT_TRUE(waitUntil([&] { return !navigations.isEmpty(); }, 5000));
            EXPECT_EQ(navigations, QStringList({chapterLocation(work.id, f.chapterId(work.id, *row.expected))}));
        } else {
            // That nothing happens cannot be waited for, so the loop runs for a fixed time before
            // the list of requests is checked.
            QTest::qWait(50);
            EXPECT_TRUE(navigations.isEmpty());
            EXPECT_TRUE(layer(QStringLiteral("desktop-work-empty-landing"))->isVisible());
            EXPECT_EQ(layer<QLabel>(QStringLiteral("desktop-work-empty-landing-title"))->text(),
                      QStringLiteral("Start with chapter one"));
        }
        // Each row needs a fresh frame, and the old one must not stay in the shared window.
        delete frame;
    }
}

// The landing stands in for an empty page stack only: a page in the stack is never covered.
TEST_F(DesktopWorkFrameTest, TheLandingNeverCoversAPage) {
    const PlumetWork work = f.makeWork(QStringLiteral("Empty"));
    // A real page stack is used here, because the plain widget from makeFrame cannot gain or lose
    // pages. The frame is therefore put together by hand below.
    auto *stack = new DesktopWorkPageStack;
    auto *page = new QWidget;
    stack->setPages({page});
    DesktopWorkWorkspaceFrameConfig config;
    config.workspaceRepository = f.repository();
    config.workId = work.id;
    config.onNavigate = [this](const QString &location) { navigations << location; };
    config.writingModes = modes.get();
    config.layoutPreferences = preferences;
    frame = new DesktopWorkWorkspaceFrame(config, stack, &host);
    frame->resize(host.size());
    frame->setRoute({}, true);
    host.show();
    QTest::qWait(50);
    QWidget *landing = layer(QStringLiteral("desktop-work-empty-landing"));
    EXPECT_TRUE(navigations.isEmpty());
    EXPECT_TRUE(frame->showsPage());
    EXPECT_FALSE(landing->isVisible());
    // The landing follows the stack at once, without a turn of the event loop. The removed page
    // stays alive and is put back two steps later.
    stack->setPages({});
    EXPECT_TRUE(landing->isVisible());
    stack->setPages({page});
    EXPECT_FALSE(landing->isVisible());
    delete frame;
}

// A chapter shown meanwhile, or automatic opening withdrawn, stops the automatic opening.
TEST_F(DesktopWorkFrameTest, AutomaticOpeningStopsOnceAChapterIsShown) {
    const PlumetWork work = f.makeWork(QStringLiteral("Work"), {{"A", PlumetChapterKind::chapter}});
    const QString chapter = f.chapterId(work.id, 0);
    makeFrame(work.id, {}, true);
    // Comes before the event loop runs again, so the search started by makeFrame is still open
    // when the chapter is shown.
    frame->setRoute(chapter, false);
    // Gives the search time to finish. Its result must then be dropped instead of becoming a
    // navigation.
    QTest::qWait(50);
    EXPECT_TRUE(navigations.isEmpty());
    EXPECT_FALSE(layer(QStringLiteral("desktop-work-empty-landing"))->isVisible());
}

// The flush guard: a second guarded action in flight is refused, every way out clears the
// flag, an error is reported only while the same chapter is shown, and a frame closed
// meanwhile is never touched.
TEST_F(DesktopWorkFrameTest, FlushGuardClearsOnEveryWayOutAndReportsErrorsOnlyForTheSameChapter) {
    const PlumetWork work = f.makeWork(QStringLiteral("Work"), {{"A", PlumetChapterKind::chapter}, {"B", PlumetChapterKind::chapter}});
    const QString a = f.chapterId(work.id, 0);
    const QString b = f.chapterId(work.id, 1);
    makeFrame(work.id, a);
    const QString cancelled = QStringLiteral("The chapter could not be saved. The action was cancelled.");

    // One way for a flush to end: its answer, whether the chapter changes while it runs, the
    // result the caller must get and whether the failure message is shown.
    struct Row {
        const char *name;
        ScriptedFlush::Answer answer;
        bool moveMeanwhile;
        bool expected;
        bool message;
    };
    // A save that succeeds still answers false once the chapter has changed, because the guarded
    // action was meant for the earlier one. An error after such a change stays silent for the same
    // reason.
    const QList<Row> rows = {
        {"saved", ScriptedFlush::Answer::yes, false, true, false},
        {"author stays", ScriptedFlush::Answer::no, false, false, false},
        {"error", ScriptedFlush::Answer::error, false, false, true},
        {"saved, chapter changed", ScriptedFlush::Answer::yes, true, false, false},
        {"error, chapter changed", ScriptedFlush::Answer::error, true, false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // An earlier row may have left the frame on the second chapter, so every row starts again
        // from the first.
        frame->setRoute(a, false);
        // Hides the message of the row before, which would otherwise be taken for one of this row.
        if (auto *bar = host.findChild<QLabel *>(QStringLiteral("appSnackBar"))) bar->hide();
        flush.answer = row.answer;
        flush.hangs = true;
        const int before = flush.calls;
        auto first = test::startDetached(frame->_flushCurrentWork());
        // The flag is set before the flush first suspends, so it can be read without running the
        // event loop.
        ASSERT_TRUE(frame->flushing());
        // Refused at once, without a second flush.
        auto second = test::startDetached(frame->_flushCurrentWork());
        // The second call has finished without a turn of the event loop. The pointer leads to an
        // optional that is filled when the task ends, hence the double dereference for the result.
        ASSERT_TRUE(second->has_value());
        EXPECT_FALSE(**second);
        if (row.moveMeanwhile) frame->setRoute(b, false);
        flush.release();
        ASSERT_TRUE(waitUntil([&] { return first->has_value(); }));
        EXPECT_EQ(**first, row.expected);
        // Only the first call reached the editors. The refused one did not add to the count.
        EXPECT_EQ(flush.calls, before + 1);
        EXPECT_FALSE(frame->flushing());
        // Compares two truth values: the message must be there exactly in the rows that expect it.
        EXPECT_EQ(snackText() == cancelled, row.message);
    }

    // Closed during the flush: the flush ends with its frame and nothing of the frame is touched.
    flush.answer = ScriptedFlush::Answer::error;
    auto gone = std::make_shared<bool>(false);
    // The pending task and the flag are passed as parameters, so the coroutine keeps them itself
    // after this temporary lambda is gone.
    detachTask([](UiTask<bool> flushing, std::shared_ptr<bool> gone) -> QCoro::Task<> {
        try {
            // When the frame is destroyed, the waiting side is resumed with OwnerGone instead of a
            // result. Catching it is how the test learns that the wait has ended.
            co_await std::move(flushing);
        } catch (const OwnerGone &) {
            *gone = true;
        }
    }(frame->_flushCurrentWork(), gone));
    delete frame;
    frame = nullptr;
    // The flush is let go only after its frame has been deleted, so its error arrives with no
    // frame left to report it.
    flush.release();
    ASSERT_TRUE(waitUntil([&] { return *gone; }));
}

// Opening a chapter: the shown one changes nothing; another flushes, ends immersion, closes
// the open panel without giving the focus back and goes to the chapter's location. A flush in
// flight drops it.
TEST_F(DesktopWorkFrameTest, OpeningAChapterFlushesClosesThePanelAndNavigates) {
    const PlumetWork work = f.makeWork(QStringLiteral("Work"), {{"A", PlumetChapterKind::chapter}, {"B", PlumetChapterKind::chapter}});
    const QString a = f.chapterId(work.id, 0);
    const QString b = f.chapterId(work.id, 1);
    makeFrame(work.id, a);

    // Chapter a is already shown, so the call ends before the flush and asks for no navigation.
    blockingWait(frame->_openChapter(a));
    EXPECT_EQ(flush.calls, 0);
    EXPECT_TRUE(navigations.isEmpty());

    blockingWait(frame->_openPanel(DesktopWorkPanel::characters));
    ASSERT_EQ(frame->activePanel(), DesktopWorkPanel::characters);
    flush.hangs = true;
    auto opening = test::startDetached(frame->_openChapter(b));
    // The flush for chapter b is still pending, so this request is refused at once and can be
    // waited for without releasing anything.
    blockingWait(frame->_openChapter(QStringLiteral("other")));
    // One flush came from opening the panel and one from opening chapter b. The refused request
    // has none.
    EXPECT_EQ(flush.calls, 2);
    flush.release();
    ASSERT_TRUE(waitUntil([&] { return *opening; }));
    EXPECT_EQ(navigations, QStringList({chapterLocation(work.id, b)}));
    EXPECT_FALSE(frame->activePanel());

    // From here on a flush answers immediately. Otherwise the blocking wait below would hang.
    flush.hangs = false;
    modes->enterImmersive();
    // This id belongs to no chapter of the work, yet the navigation is still requested. Its space
    // shows that the id is encoded for the location: "c 1" becomes "c%201".
    blockingWait(frame->_openChapter(QStringLiteral("c 1")));
    EXPECT_FALSE(modes->isImmersive());
    EXPECT_EQ(navigations.last(), workLocation(work.id) + QStringLiteral("/chapter/c%201"));
}

// Every change of the shown chapter closes the open panel; Escape closes it too, and passes
// on when no panel is open.
TEST_F(DesktopWorkFrameTest, ChapterChangesAndEscapeClosePanels) {
    const PlumetWork work = f.makeWork(QStringLiteral("Work"), {{"A", PlumetChapterKind::chapter}});
    makeFrame(work.id, f.chapterId(work.id, 0));
    blockingWait(frame->_openPanel(DesktopWorkPanel::foreshadowing));
    ASSERT_TRUE(layer(QStringLiteral("desktop-work-panel-column"))->isVisible());
    // An empty id means that no chapter is shown. Going from a chapter to none counts as a change
    // too.
    frame->setRoute(QString(), false);
    EXPECT_FALSE(frame->activePanel());
    EXPECT_FALSE(layer(QStringLiteral("desktop-work-panel-column"))->isVisible());

    blockingWait(frame->_openPanel(DesktopWorkPanel::foreshadowing));
    // The panel opens without a chapter as well. It is looked up by its key so that Escape goes to
    // the panel itself.
    QWidget *panel = layer(desktopWorkPanelKey(DesktopWorkPanel::foreshadowing));
    ASSERT_TRUE(panel);
    QTest::keyClick(panel, Qt::Key_Escape);
    EXPECT_FALSE(frame->activePanel());
    // A second press of the open panel's button closes it without a flush.
    blockingWait(frame->_openPanel(DesktopWorkPanel::characters));
    // Taken after the first press, because opening the panel does flush.
    const int flushes = flush.calls;
    blockingWait(frame->_openPanel(DesktopWorkPanel::characters));
    EXPECT_FALSE(frame->activePanel());
    EXPECT_EQ(flush.calls, flushes);
}

// The work settings close the open panel; only a true answer reloads the column's work.
TEST_F(DesktopWorkFrameTest, WorkSettingsRaiseTheWorkRevisionOnlyWhenTheWorkChanged) {
    const PlumetWork work = f.makeWork(QStringLiteral("Work"), {{"A", PlumetChapterKind::chapter}});
    makeFrame(work.id, f.chapterId(work.id, 0));
    blockingWait(frame->_openPanel(DesktopWorkPanel::characters));
    blockingWait(frame->_openWorkSettings());
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_FALSE(frame->activePanel());
    // The first answer was true and raised the revision to 1. The second one below is false and
    // leaves it there.
    EXPECT_EQ(frame->workRevision(), 1);
    settingsChange = false;
    blockingWait(frame->_openWorkSettings());
    EXPECT_EQ(frame->workRevision(), 1);
    flush.answer = ScriptedFlush::Answer::no;
    blockingWait(frame->_openWorkSettings());
    // Three requests but two openings: the last flush answers no, so the settings are not opened
    // at all.
    EXPECT_EQ(settingsOpened, 2);
}

// The more-actions button asks the chapter page's tools for its menu, at the pointer-down
// position or without an anchor, and needs a chapter.
TEST_F(DesktopWorkFrameTest, MoreActionsOpenTheChapterMenuWithOrWithoutAnchor) {
    const PlumetWork work = f.makeWork(QStringLiteral("Work"), {{"A", PlumetChapterKind::chapter}});
    makeFrame(work.id, f.chapterId(work.id, 0));
    // The object in whose name the chapter tools are registered. It stands in for the chapter
    // page.
    QObject owner;
    QList<std::optional<QRect>> requests;
    DesktopChapterTools tools;
    tools.onMoreActions = [&](std::optional<QRect> anchor) { requests << anchor; };
    modes->registerChapterTools(&owner, tools);

    // Called directly, with no pointer-down before it, so there is no position to pass on and the
    // anchor is empty.
    frame->_openMoreActions();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_FALSE(requests[0]);

    DesktopRailButton *more = frame->rail()->moreActionsButton();
    QTest::mouseClick(more, Qt::LeftButton, {}, QPoint(10, 12));
    ASSERT_EQ(requests.size(), 2);
    ASSERT_TRUE(requests[1]);
    // The position is reported in screen coordinates, so the menu can be placed without knowing
    // the button.
    EXPECT_EQ(requests[1]->topLeft(), more->mapToGlobal(QPoint(10, 12)));
    // The anchor is a rectangle without area: it marks the pressed point and not the button's
    // outline.
    EXPECT_TRUE(requests[1]->isEmpty());
    EXPECT_EQ(flush.calls, 0);
}

// Immersion hides every layer but the canvas, which stays where it was; hidden layers keep
// their state and come back as they were.
TEST_F(DesktopWorkFrameTest, ImmersionLeavesOnlyTheCanvasInPlace) {
    const PlumetWork work = f.makeWork(QStringLiteral("Work"), {{"A", PlumetChapterKind::chapter}});
    makeFrame(work.id, f.chapterId(work.id, 0));
    // All the layers around the canvas that must vanish together and come back together.
    const QStringList chrome = {QStringLiteral("desktop-chapter-column"), QStringLiteral("desktop-outline-resize-handle"),
                                QStringLiteral("desktop-work-right-rail"),     QStringLiteral("desktop-outline-handle"),
                                QStringLiteral("desktop-rail-handle"),         QStringLiteral("desktop-editor-resize-left"),
                                QStringLiteral("desktop-editor-resize-right")};
    QWidget *canvas = layer(QStringLiteral("desktop-centered-editor-canvas"));
    const QRect before = canvas->geometry();
    // The column takes 260 and the rail 52 of 1280, which leaves 968. The canvas of 760 is centred
    // in that: 208 are spare, half of it is 104, so it starts at x = 364.
    EXPECT_EQ(before, QRect(260 + (1280 - 260 - 52 - 760) / 2, 0, 760, 800));
    for (const QString &name : chrome) EXPECT_TRUE(layer(name)->isVisible()) << name.toStdString();

    modes->enterImmersive();
    for (const QString &name : chrome) EXPECT_FALSE(layer(name)->isVisible()) << name.toStdString();
    EXPECT_TRUE(canvas->isVisible());
    // Hiding the column with its handle centres the canvas anew, but immersion must not: the text
    // would jump sideways while the author is writing.
    EXPECT_EQ(canvas->geometry(), before);
    EXPECT_TRUE(pageStack->isVisible());

    modes->exitImmersive();
    for (const QString &name : chrome) EXPECT_TRUE(layer(name)->isVisible()) << name.toStdString();
    EXPECT_EQ(canvas->geometry(), before);
}

// Grips: the right editor grip dragged 10 widens the canvas by 20, the left one narrows it by
// 20; the column grip follows the pointer and a double click resets it to 260. Every drag end
// stores the layout.
TEST_F(DesktopWorkFrameTest, GripDragsResizeAndStoreTheLayout) {
    const PlumetWork work = f.makeWork(QStringLiteral("Work"), {{"A", PlumetChapterKind::chapter}});
    makeFrame(work.id, f.chapterId(work.id, 0));
    // The drags begin only after the start-up work is over. Otherwise a change could still be
    // mixed with the initial reading of the layout.
    ASSERT_TRUE(waitUntil([&] { return frame->layoutRevision() == 1 && !frame->flushing(); }));
    QTest::qWait(20); // the initial read lands
    QWidget *canvas = layer(QStringLiteral("desktop-centered-editor-canvas"));

    // Drags from the middle of a grip with one move over the whole distance. The positions are
    // relative to the grip, and the release leaves the width as the move set it, as the exact
    // widths below show.
    const auto drag = [](QWidget *grip, int dx) {
        const QPoint start(grip->width() / 2, 200);
        QTest::mousePress(grip, Qt::LeftButton, {}, start);
        QTest::mouseMove(grip, start + QPoint(dx, 0));
        QTest::mouseRelease(grip, Qt::LeftButton, {}, start + QPoint(dx, 0));
    };
    drag(layer(QStringLiteral("desktop-editor-resize-right")), 10);
    // The canvas stays centred, so both edges move: 760 plus twice 10 is 780.
    EXPECT_EQ(canvas->width(), 780);
    drag(layer(QStringLiteral("desktop-editor-resize-left")), 10);
    // Dragging the left grip to the right moves it inwards: 780 minus twice 10 is 760. The next
    // drag, 30 outwards, adds 60 and gives 820.
    EXPECT_EQ(canvas->width(), 760);
    drag(layer(QStringLiteral("desktop-editor-resize-left")), -30);
    EXPECT_EQ(canvas->width(), 820);
    drag(layer(QStringLiteral("desktop-outline-resize-handle")), 40);
    // The column has one free edge, so it follows the pointer one to one: 260 plus 40 is 300.
    EXPECT_EQ(frame->outlineWidth(), 300);
    EXPECT_EQ(layer(QStringLiteral("desktop-chapter-column"))->width(), 300);
    EXPECT_EQ(stored(work.id).outlineWidth, 300);
    // The last store came from the column's drag, and it still holds the canvas width of the drags
    // before: the layout is written as a whole.
    EXPECT_EQ(stored(work.id).editorWidth, 820);

    QTest::mouseDClick(layer(QStringLiteral("desktop-outline-resize-handle")), Qt::LeftButton, {}, QPoint(5, 200));
    EXPECT_EQ(frame->outlineWidth(), 260);
    EXPECT_EQ(stored(work.id).outlineWidth, 260);
}

// The stored layout is applied when it is read, unless the author changed the layout while it
// was being read.
TEST_F(DesktopWorkFrameTest, StoredLayoutLoadsButADragDuringTheReadWins) {
    const PlumetWork work = f.makeWork(QStringLiteral("Work"), {{"A", PlumetChapterKind::chapter}});
    DesktopWorkLayoutPreferences layout;
    layout.outlineWidth = 320;
    layout.rightRailCollapsed = true;
    layout.editorWidth = 900;
    blockingWait(DesktopWorkspaceStore(preferences).writeLayout(work.id, layout));

    makeFrame(work.id, f.chapterId(work.id, 0));
    // The frame starts with the default width, so reaching 320 shows that the stored layout has
    // been read.
    ASSERT_TRUE(waitUntil([&] { return frame->outlineWidth() == 320; }));
    EXPECT_FALSE(frame->railVisible());
    EXPECT_FALSE(layer(QStringLiteral("desktop-work-right-rail"))->isVisible());
    EXPECT_EQ(frame->editorWidth(), 900);
    delete frame;

    makeFrame(work.id, f.chapterId(work.id, 0));
    // Before the read answers.
    QWidget *grip = layer(QStringLiteral("desktop-outline-resize-handle"));
    // There is no wait between building the frame and this press, so the drag starts while the
    // read is still open.
    QTest::mousePress(grip, Qt::LeftButton, {}, QPoint(5, 200));
    QTest::mouseMove(grip, QPoint(15, 200));
    // The read answers while the grip is still held down.
    QTest::qWait(50);
    // 10 pixels added to the default 260. The stored 320 would give another number, whether it
    // came before or after the drag.
    EXPECT_EQ(frame->outlineWidth(), 270);
    // The stored layout is dropped as a whole, not only the width the author changed: its
    // collapsed rail is not applied either.
    EXPECT_TRUE(frame->railVisible());
    QTest::mouseRelease(grip, Qt::LeftButton, {}, QPoint(15, 200));
}

// The handles hide and show the column and the rail: the canvas re-centres in the room left,
// the hidden column's width is kept and stored, and the tooltips say what a tap does.
TEST_F(DesktopWorkFrameTest, HandlesToggleColumnAndRail) {
    const PlumetWork work = f.makeWork(QStringLiteral("Work"), {{"A", PlumetChapterKind::chapter}});
    makeFrame(work.id, f.chapterId(work.id, 0));
    // Lets the initial read finish, so that it cannot meet the first click.
    QTest::qWait(20);
    auto *treeHandle = layer<DesktopRailHandle>(QStringLiteral("desktop-outline-handle"));
    auto *railHandle = layer<DesktopRailHandle>(QStringLiteral("desktop-rail-handle"));
    EXPECT_EQ(treeHandle->toolTip(), QStringLiteral("Hide chapter navigation"));
    EXPECT_EQ(railHandle->toolTip(), QStringLiteral("Hide tool rail"));

    QTest::mouseClick(treeHandle, Qt::LeftButton);
    EXPECT_FALSE(frame->outlineVisible());
    EXPECT_FALSE(layer(QStringLiteral("desktop-chapter-column"))->isVisible());
    // Without the column only the rail takes room: 1280 less 52 and 760 leaves 468, so the canvas
    // starts at 234.
    EXPECT_EQ(layer(QStringLiteral("desktop-centered-editor-canvas"))->x(), (1280 - 52 - 760) / 2);
    EXPECT_EQ(treeHandle->toolTip(), QStringLiteral("Show chapter navigation"));
    const DesktopWorkLayoutPreferences saved = stored(work.id);
    EXPECT_TRUE(saved.outlineCollapsed);
    // Collapsed state and width are stored apart from each other. That is what lets the column
    // return at its old width.
    EXPECT_EQ(saved.outlineWidth, 260);

    QTest::mouseClick(railHandle, Qt::LeftButton);
    EXPECT_FALSE(layer(QStringLiteral("desktop-work-right-rail"))->isVisible());
    EXPECT_EQ(railHandle->toolTip(), QStringLiteral("Show tool rail"));
    // With both sides hidden the canvas is centred in the full window and starts at 260.
    EXPECT_EQ(layer(QStringLiteral("desktop-centered-editor-canvas"))->x(), (1280 - 760) / 2);
    EXPECT_TRUE(stored(work.id).rightRailCollapsed);
    QTest::mouseClick(treeHandle, Qt::LeftButton);
    EXPECT_TRUE(frame->outlineVisible());
}

// Saving as the default leaves a work's own stored layout alone; a work opened afterwards
// without one gets the default.
TEST_F(DesktopWorkFrameTest, SaveAsDefaultServesOnlyWorksWithoutALayout) {
    // Three works with one role each: "Own" supplies the default from its current layout, "Other"
    // has a layout that must resist the default, and "Fresh" has none and should receive it.
    const PlumetWork own = f.makeWork(QStringLiteral("Own"), {{"A", PlumetChapterKind::chapter}});
    const PlumetWork fresh = f.makeWork(QStringLiteral("Fresh"), {{"A", PlumetChapterKind::chapter}});
    DesktopWorkLayoutPreferences ownLayout;
    ownLayout.outlineWidth = 200;
    blockingWait(DesktopWorkspaceStore(preferences).writeLayout(own.id, ownLayout));

    const PlumetWork other = f.makeWork(QStringLiteral("Other"), {{"A", PlumetChapterKind::chapter}});
    DesktopWorkLayoutPreferences otherLayout;
    otherLayout.outlineWidth = 350;
    blockingWait(DesktopWorkspaceStore(preferences).writeLayout(other.id, otherLayout));

    makeFrame(own.id, f.chapterId(own.id, 0));
    ASSERT_TRUE(waitUntil([&] { return frame->outlineWidth() == 200; }));
    // Hides the rail, so the layout saved as the default differs from the standard one in a second
    // value besides the width.
    QTest::mouseClick(layer(QStringLiteral("desktop-rail-handle")), Qt::LeftButton);
    // Read after the click has been stored, so the later comparison shows only what saving the
    // default did.
    const DesktopWorkLayoutPreferences ownBefore = stored(own.id);
    blockingWait(frame->_saveLayoutAsDefault());
    EXPECT_EQ(snackText(), QStringLiteral("Current layout saved as the default for new works."));
    EXPECT_EQ(stored(own.id), ownBefore);
    delete frame;

    makeFrame(other.id, f.chapterId(other.id, 0));
    ASSERT_TRUE(waitUntil([&] { return frame->outlineWidth() == 350; }));
    // The work keeps its own visible rail as well as its width. Nothing of the default is mixed
    // into a stored layout.
    EXPECT_TRUE(frame->railVisible());
    delete frame;

    makeFrame(fresh.id, f.chapterId(fresh.id, 0));
    ASSERT_TRUE(waitUntil([&] { return frame->outlineWidth() == 200; }));
    // Both values of the default arrive, the width of 200 and the hidden rail.
    EXPECT_FALSE(frame->railVisible());
}

// The rail: without a chapter the chapter-analysis and more-actions buttons are disabled and
// the latter says why; the open panel's button is selected; a pointer-down on the disabled
// more-actions button is still reported.
TEST_F(DesktopWorkFrameTest, RailButtonsFollowChapterAndPanel) {
    // The rail is tested alone, without a frame. Its state comes only from the setters and its
    // clicks go only to the callbacks set here.
    DesktopWorkRightRail rail;
    QList<QPointF> downs;
    rail.onMorePointerDown = [&](QPointF position) { downs << position; };
    int moreActions = 0;
    rail.onMoreActions = [&] { ++moreActions; };
    rail.resize(52, 700);
    rail.show();
    EXPECT_EQ(rail.objectName(), QStringLiteral("desktop-work-right-rail"));
    EXPECT_EQ(rail.width(), 52);

    rail.setHasChapter(false);
    EXPECT_FALSE(rail.buttonFor(DesktopWorkPanel::chapterAnalysis)->isEnabled());
    EXPECT_FALSE(rail.moreActionsButton()->isEnabled());
    EXPECT_EQ(rail.moreActionsButton()->toolTip(), QStringLiteral("Create a chapter first"));
    // The tools for the whole book do not need a chapter and stay enabled.
    EXPECT_TRUE(rail.buttonFor(DesktopWorkPanel::bookAnalysis)->isEnabled());
    EXPECT_TRUE(rail.buttonFor(DesktopWorkPanel::generalSettings)->isEnabled());
    // A disabled button emits no click, but the press itself must still be noticed, because its
    // position is reported separately from the action.
    QTest::mouseClick(rail.moreActionsButton(), Qt::LeftButton, {}, QPoint(4, 6));
    ASSERT_EQ(downs.size(), 1);
    EXPECT_EQ(downs[0], QPointF(rail.moreActionsButton()->mapToGlobal(QPoint(4, 6))));
    EXPECT_EQ(moreActions, 0);

    rail.setHasChapter(true);
    rail.setActivePanel(DesktopWorkPanel::world);
    EXPECT_TRUE(rail.buttonFor(DesktopWorkPanel::chapterAnalysis)->isEnabled());
    EXPECT_EQ(rail.moreActionsButton()->toolTip(), QStringLiteral("More actions"));
    EXPECT_TRUE(rail.buttonFor(DesktopWorkPanel::world)->selected());
    EXPECT_FALSE(rail.buttonFor(DesktopWorkPanel::outline)->selected());
    // The more-actions and cover buttons are not tied to a panel, so they stay unselected
    // whichever panel is open.
    EXPECT_FALSE(rail.moreActionsButton()->selected());
    EXPECT_FALSE(rail.coverButton()->selected());
    QTest::mouseClick(rail.moreActionsButton(), Qt::LeftButton);
    EXPECT_EQ(moreActions, 1);
    // An enabled button reports the press as well as the action. With the earlier press on the
    // disabled button that makes two presses and one action.
    EXPECT_EQ(downs.size(), 2);
}

// Every control of the frame has an accessible name, in both languages.
TEST_F(DesktopWorkFrameTest, EveryControlHasAnAccessibleName) {
    const PlumetWork work = f.makeWork(QStringLiteral("Work"), {{"A", PlumetChapterKind::chapter}});
    for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh")}) {
        SCOPED_TRACE(language.toStdString());
        // The frame is built after the language has been set and deleted before the next round, so
        // its names are made in the language under test.
        LocaleScope locale(language);
        makeFrame(work.id, f.chapterId(work.id, 0));
        QList<QWidget *> controls;
        for (auto *button : frame->findChildren<QAbstractButton *>()) controls << button;
        for (auto *grip : frame->findChildren<DesktopEditorResizeHandle *>()) controls << grip;
        for (auto *handle : frame->findChildren<DesktopRailHandle *>()) controls << handle;
        for (auto *list : frame->findChildren<QListWidget *>()) controls << list;
        // A lower bound keeps the loop below from passing with nothing to check, for instance if a
        // search by type no longer found its controls.
        EXPECT_GE(controls.size(), 19); // 12 rail buttons, 4 grips, 2 handles, the chapter list
        for (QWidget *control : controls) {
            // The name is trimmed first, so one made of spaces alone counts as missing.
            EXPECT_FALSE(control->accessibleName().trimmed().isEmpty()) << control->objectName().toStdString();
        }
        if (language == QLatin1String("zh")) {
            EXPECT_EQ(frame->rail()->moreActionsButton()->accessibleName(), QStringLiteral("更多"));
            EXPECT_EQ(layer(QStringLiteral("desktop-outline-resize-handle"))->accessibleName(), QStringLiteral("调整章节导航宽度"));
        }
        delete frame;
    }
}

// The rail popup beside the rail: a tap outside, Escape and its close button complete it with
// none; its content completes it with a value.
TEST_F(DesktopWorkFrameTest, RailPopupClosesThreeWaysWithNone) {
    // No frame is built here: the popup needs only the window to lie over.
    host.show();
    QPointer<QPushButton> choose;
    // Makes the popup's content, one button that closes it with 7. The popup is the connection's
    // context, so the handler goes away with the popup it refers to.
    const auto builder = [&](DesktopRailPopup &popup) -> QWidget * {
        auto *button = new QPushButton(QStringLiteral("Choose"));
        QObject::connect(button, &QPushButton::clicked, &popup, [&popup] { popup.close(QVariant(7)); });
        choose = button;
        return button;
    };
    const auto popupOf = [&] { return host.findChild<DesktopRailPopup *>(); };
    // The ways to close without a choice. The click at x = 20 is far left of the surface, which
    // starts at 758, and lands on the popup widget because that also covers the space around its
    // surface. Escape is sent to the content's button and has to travel up from there.
    const QList<std::pair<const char *, std::function<void(DesktopRailPopup *)>>> ways = {
        {"outside", [](DesktopRailPopup *popup) { QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(20, 400)); }},
        {"escape", [&](DesktopRailPopup *) { QTest::keyClick(choose, Qt::Key_Escape); }},
        {"close button",
         [](DesktopRailPopup *popup) { popup->findChild<QPushButton *>(QStringLiteral("desktop-rail-popup-close"))->click(); }},
    };
    for (const auto &[name, close] : ways) {
        SCOPED_TRACE(name);
        // The task ends only when the popup closes, so it is started detached. The popup itself is
        // already there when the call returns.
        auto result = test::startDetached(showRailPopup(&host, QStringLiteral("AI cover"), builder));
        DesktopRailPopup *popup = popupOf();
        ASSERT_TRUE(popup);
        const QRect surface = popup->surface()->geometry();
        EXPECT_EQ(surface.width(), 460);
        // QRect::right() is the last column inside the rectangle, so one is added to get the edge:
        // 1280 less 62 is 1218.
        EXPECT_EQ(surface.right() + 1, 1280 - 62);
        EXPECT_EQ(surface.top(), 12);
        // The height depends on the content but may be at most 86 percent of the window: 688 of
        // 800.
        EXPECT_LE(surface.height(), int(800 * 0.86));
        close(popup);
        ASSERT_TRUE(waitUntil([&] { return result->has_value(); }, 3000));
        // There are two levels: the outer optional says that the task has finished, the inner
        // value is empty because nothing was chosen.
        EXPECT_FALSE(result->value());
        // The popup can outlive its result for a moment. It has to be gone before the next round,
        // or the search would find the old one.
        ASSERT_TRUE(waitUntil([&] { return popupOf() == nullptr; }, 3000));
    }
    auto chosen = test::startDetached(showRailPopup(&host, QStringLiteral("AI cover"), builder));
    choose->click();
    ASSERT_TRUE(waitUntil([&] { return chosen->has_value(); }, 3000));
    EXPECT_EQ(chosen->value(), QVariant(7));
}

// In the running workspace each open work sits in its frame, the chapter column lists the
// work's chapters and a click there opens the chapter.
TEST(DesktopWorkFrameShellTest, TheShellWrapsEachWorkInItsFrame) {
    DesktopWorkspaceFixture f;
    const PlumetWork work = f.makeWork(QStringLiteral("Alpha"), {{"One", PlumetChapterKind::chapter}, {"Two", PlumetChapterKind::chapter}});
    const QString one = f.chapterId(work.id, 0);
    const QString two = f.chapterId(work.id, 1);
    f.runtime->router()->go(workLocation(work.id));
    // At the bare location the frame opens the last regular chapter.
    ASSERT_TRUE(f.waitForLocation(chapterLocation(work.id, two)));
    // The frame is asked for by work id, since the shell keeps one for each open work.
    DesktopWorkWorkspaceFrame *frame = f.shell()->workFrame(work.id);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->objectName(), QStringLiteral("desktop-workspace-frame-") + work.id);
    EXPECT_TRUE(frame->isVisible());
    // The frame learns its chapter a little after the location has changed, so this is polled
    // instead of compared at once.
    EXPECT_TRUE(waitUntil([&] { return frame->chapterId() == two; }));
    EXPECT_TRUE(frame->canvas()->isAncestorOf(f.shell()->workStack(work.id)));

    auto *column = frame->findChild<DesktopChapterTreeColumn *>();
    ASSERT_TRUE(column);
    DesktopTreeRow *firstRow = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The tree has no row for the chapter until the list has been read, so the row is asked
        // for again on every poll.
        firstRow = column->tree()->rowWidget(one);
        return firstRow && firstRow->isVisible();
    }));
    QTest::mouseClick(firstRow, Qt::LeftButton, {}, firstRow->rect().center());
    // Unlike in the tests with a single frame, the router is real here: the click must change the
    // location, and the frame must then take over the new chapter.
    EXPECT_TRUE(f.waitForLocation(chapterLocation(work.id, one)));
    EXPECT_TRUE(waitUntil([&] { return frame->chapterId() == one; }));
}

// A chapter the author opens takes the keyboard: the one the work opens on, then one chosen in
// the column, so typing needs no click in the text first.
TEST(DesktopWorkFrameShellTest, AnOpenedChapterTakesTheKeyboard) {
    DesktopWorkspaceFixture f;
    const PlumetWork work = f.makeWork(QStringLiteral("Alpha"), {{"One", PlumetChapterKind::chapter}, {"Two", PlumetChapterKind::chapter}});
    const QString one = f.chapterId(work.id, 0);
    const QString two = f.chapterId(work.id, 1);
    // The application has a focus widget only while one of its windows is active, so the window is
    // activated before focus is examined.
    QApplication::setActiveWindow(&f.window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window));
    // The focused text of that chapter's page, or none.
    const auto focusedText = [&](const QString &chapterId) -> BlockEditorView * {
        auto *page = currentRoutePageOf<LibraryChapterEditorPage>(*f.runtime);
        // During a change of chapter the current page may be missing or still show the previous
        // one. Both give null, and the caller polls again.
        if (!page || page->arguments().chapterId != chapterId) return nullptr;
        SlateworkEditorShell *shell = page->editorShell();
        BlockEditorView *view = shell ? shell->editorView() : nullptr;
        return view && QApplication::focusWidget() == view ? view : nullptr;
    };

    f.runtime->router()->go(workLocation(work.id));
    ASSERT_TRUE(f.waitForLocation(chapterLocation(work.id, two)));
    EXPECT_TRUE(waitUntil([&] { return focusedText(two) != nullptr; }));

    DesktopWorkWorkspaceFrame *frame = f.shell()->workFrame(work.id);
    ASSERT_TRUE(frame);
    auto *column = frame->findChild<DesktopChapterTreeColumn *>();
    ASSERT_TRUE(column);
    DesktopTreeRow *row = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        row = column->tree()->rowWidget(one);
        return row && row->isVisible();
    }));
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    ASSERT_TRUE(f.waitForLocation(chapterLocation(work.id, one)));
    BlockEditorView *text = nullptr;
    // The assignment keeps the view found by the successful poll, so the text can be read from it
    // below.
    ASSERT_TRUE(waitUntil([&] { return (text = focusedText(one)) != nullptr; }));
    // The keys go to whatever widget has the focus, as from a real keyboard. Sending them to the
    // text view directly would pass without the focus having moved.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Rain"));
    EXPECT_TRUE(waitUntil([&] { return text->toPlainText().contains(QStringLiteral("Rain")); }));
}

// Lets layouts, deferred deletions and repaints run before a picture is taken.
void frameSettle() {
    // Handling one event can post others, for example a deletion that starts a new layout, so
    // several rounds are run. Deferred deletions are sent explicitly because processEvents leaves
    // them alone.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// Settles the window and renders it into an image, which the caller can check pixel by pixel. The
// image is written to a file only when the folder variable is set, so the colour checks also run
// without it.
QImage framePicture(QWidget &window, const QString &name) {
    frameSettle();
    const QImage image = window.grab().toImage();
    const QString folder = qEnvironmentVariable("INKVALE_SCREENSHOT_DIR");
    if (!folder.isEmpty()) image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
    return image;
}

// The frame of an open work in the light and the night theme, in English and Chinese, with
// and without immersion (saved as pictures when INKVALE_SCREENSHOT_DIR is set): the rail paints
// in the theme's low container colour and is gone, with the column, while immersive.
TEST(DesktopWorkFrameScreenshotTest, TheFrameFollowsThemeLanguageAndImmersion) {
    DesktopWorkspaceFixture f;
    const PlumetWork work = f.makeWork(QStringLiteral("The Salt Road"),
                                       {{"Harbour", PlumetChapterKind::chapter}, {"The Tide Tables", PlumetChapterKind::chapter},
                                        {"Lanterns", PlumetChapterKind::chapter}});
    f.runtime->router()->go(workLocation(work.id));
    ASSERT_TRUE(f.waitForLocation(chapterLocation(work.id, f.chapterId(work.id, 2))));
    DesktopWorkWorkspaceFrame *frame = f.shell()->workFrame(work.id);
    ASSERT_TRUE(frame);
    DesktopWritingModeController *modes = f.shell()->writingModes();
    const PlumetWork blank = f.makeWork(QStringLiteral("Blank Pages"));
    // Kept because each round leaves this chapter for the empty work and has to come back to it.
    const QString shown = chapterLocation(work.id, f.chapterId(work.id, 2));

    for (const QString &preset : {QStringLiteral("default"), QStringLiteral("night_voyage")}) {
        // The background is switched off, so that the checked pixels show the plain theme colours
        // and not a picture behind them.
        ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
            {.presetId = preset == QLatin1String("default") ? AppAppearanceState::defaults().presetId : preset,
             .background = AppBackgroundSpec::noBackground()}));
        const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
        for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh")}) {
            // Both the language override and the loaded texts have to change. Waiting for the load
            // makes sure the picture is taken with the new texts.
            AppLanguage::setOverride(QLocale(language));
            blockingWait(LocalizationRuntime::current()->setLocale(language));
            const QString suffix = preset + QLatin1Char('-') + language;
            QWidget *rail = frame->findChild<QWidget *>(QStringLiteral("desktop-work-right-rail"));
            // A point 4 pixels inside the rail's left edge at half its height, where its own
            // background shows. It is mapped to the window before the rail is hidden, so the same
            // pixel can be looked at in both pictures.
            const QPoint railPoint = rail->mapTo(&f.window, QPoint(4, rail->height() / 2));

            QImage image = framePicture(f.window, QStringLiteral("frame-") + suffix);
            EXPECT_EQ(image.pixelColor(railPoint).rgb(), scheme.surfaceContainerLow.rgb()) << suffix.toStdString();

            modes->enterImmersive();
            image = framePicture(f.window, QStringLiteral("frame-immersive-") + suffix);
            // The same pixel must have changed, which shows that the rail is no longer painted
            // there.
            EXPECT_NE(image.pixelColor(railPoint).rgb(), scheme.surfaceContainerLow.rgb()) << suffix.toStdString();
            // Immersion ends before the navigation, so the empty work is pictured with its chrome.
            modes->exitImmersive();

            f.runtime->router()->go(workLocation(blank.id));
            ASSERT_TRUE(f.waitForLocation(workLocation(blank.id)));
            // The empty work shows its own page, never covered by the landing.
            ASSERT_TRUE(waitUntil([&] {
                DesktopWorkWorkspaceFrame *blankFrame = f.shell()->workFrame(blank.id);
                auto *landing = blankFrame->findChild<QWidget *>(QStringLiteral("desktop-work-empty-landing"));
                return blankFrame->showsPage() && !landing->isVisible();
            }));
            framePicture(f.window, QStringLiteral("frame-empty-work-") + suffix);
            // The next round looks for the rail in this work's frame again, so the chapter has to
            // be back in front by then.
            f.runtime->router()->go(shown);
            ASSERT_TRUE(f.waitForLocation(shown));
        }
    }
    // Language and theme belong to the whole process. They are put back so that later tests, and
    // the last picture, start from English and the default look.
    AppLanguage::setOverride(QLocale(QStringLiteral("en")));
    blockingWait(LocalizationRuntime::current()->setLocale(QStringLiteral("en")));
    ThemeService::instance()->apply(AppAppearanceState::defaults());

    // Widened column and canvas, as dragged.
    const auto drag = [](QWidget *grip, int dx) {
        const QPoint start(grip->width() / 2, 300);
        QTest::mousePress(grip, Qt::LeftButton, {}, start);
        QTest::mouseMove(grip, start + QPoint(dx, 0));
        QTest::mouseRelease(grip, Qt::LeftButton, {}, start + QPoint(dx, 0));
    };
    drag(frame->findChild<QWidget *>(QStringLiteral("desktop-outline-resize-handle")), 60);
    drag(frame->findChild<QWidget *>(QStringLiteral("desktop-editor-resize-right")), 40);
    // The column follows the pointer, so 260 plus 60 is 320. The centred canvas grows on both
    // sides, so 760 plus twice 40 is 840.
    EXPECT_EQ(frame->outlineWidth(), 320);
    EXPECT_EQ(frame->canvas()->width(), 840);
    framePicture(f.window, QStringLiteral("frame-dragged-default-en"));
}

} // namespace
