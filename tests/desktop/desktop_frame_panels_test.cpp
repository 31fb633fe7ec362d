/*
 * Drives the panels beside a work's editor through real widgets: opening and closing them, the
 * focus they take and give back, the graphs, analyses, covers and settings they show, and their
 * theme and language. The fixture builds a frame in a main window on a library database; a test
 * opens a panel through the frame's own coroutines, lets queued events run, and then reads the
 * widgets. A flush of the editors comes before a panel or a cover source opens, and the fixture
 * decides its answer. Writing modes and settings are shared by the frames a test builds, while
 * theme, language and shared preferences belong to the whole process and have to be put back after
 * a change.
 */
#include "app/app_appearance.h"
#include "app/desktop/desktop_cover_actions.h"
#include "app/desktop/desktop_modal_layer.h"
#include "features/cover/presentation/cover_work_page.h"
#include "app/desktop/desktop_key_sound_section.h"
#include "app/desktop/desktop_overlay_panels.h"
#include "app/desktop/desktop_settings_panels.h"
#include "app/desktop/desktop_work_right_rail.h"
#include "app/desktop/desktop_work_workspace_frame.h"
#include "app/desktop/desktop_workspace_shell.h"
#include "app/desktop/desktop_writing_mode_controller_impl.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/theme_service.h"
#include "data/database/app_database.h"
#include "features/settings/application/app_settings_notifier.h"
#include "features/cover/presentation/cover_ai_options_sheet.h"
#include "shared/presentation/cover_display.h"
#include "features/cover/presentation/settings/cover_settings_page.h"
#include "features/cover/presentation/widgets/cover_segmented_choice.h"
#include "data/database/story_graphs_table.h"
#include "features/story/data/analysis_live_holds.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "features/story/presentation/chapter_detail_sheet.h"
#include "features/library/presentation/library_graph_page.h"
#include "features/story/presentation/rhythm_tree_workspace.h"
#include "features/story/presentation/story_graph_view_registry.h"
#include "l10n/localization_runtime.h"
#include "desktop_workspace_test_support.h"
#include "library_test_support.h"
#include "manual_clock.h"
#include "shared/presentation/shared_view_work.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QApplication>
#include <QLineEdit>
#include <QToolButton>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// Runs queued work until it has most likely died down. Deferred deletes are sent explicitly
// because processEvents alone leaves them waiting, and the rounds repeat because one handler may
// queue the next: a closing panel can post a delete, a focus change or the rest of a coroutine.
void panelsSettle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// The texts of the labels under a widget, visible or not.
QStringList panelTexts(const QWidget *root) {
    QStringList texts;
    // The search goes through all levels of children but leaves out the root, so a root that is
    // itself a label does not add its own text.
    for (const QLabel *label : root->findChildren<QLabel *>()) texts << label->text();
    return texts;
}

// Settings in memory: the notifier publishes every update without a repository.
std::shared_ptr<AppSettingsNotifier> memorySettings(AppSettingsState state = {}) {
    auto settings = std::make_shared<AppSettingsNotifier>();
    settings->seed(nullptr, state);
    return settings;
}

// One frame of a work in a main window, on the library's real database.
class DesktopFramePanelsTest : public ::testing::Test {
public:
    // Makes the work and its chapter but no frame. Each test calls makeFrame itself, so it can
    // first set the cover factory or the settings that the frame's config takes over.
    DesktopFramePanelsTest() {
        modes = std::make_shared<DesktopWritingModeControllerImpl>(std::make_shared<MemoryAppPreferences>(), clock);
        window.resize(1280, 800);
        work = f.makeWork(QStringLiteral("Alpha"), {{"One", PlumetChapterKind::chapter}});
        chapter = f.chapterId(work.id, 0);
    }

    // Builds a new frame in a new central widget and points frame and field at it. Calling it
    // again replaces the earlier central widget, which QMainWindow deletes later, so pointers
    // taken from the previous frame must not be used afterwards. An empty chapter id gives a frame
    // without an open chapter.
    DesktopWorkWorkspaceFrame *makeFrame(const QString &chapterId, bool withRegistry = true) {
        DesktopWorkWorkspaceFrameConfig config;
        config.workspaceRepository = f.repository();
        config.workId = work.id;
        // A plain pointer: the frame does not keep the writing modes alive, the fixture does.
        config.writingModes = modes.get();
        // A new store for each frame, so a layout kept by one frame cannot reach the next through
        // it.
        config.layoutPreferences = std::make_shared<MemoryAppPreferences>();
        config.settings = settings;
        // Read here, so a test must set coverFactory before makeFrame. Left empty, the frame still
        // finds actions of its own: the manual source then opens the real designer.
        config.coverActionsFactory = coverFactory;
        if (withRegistry) config.graphViewRegistry = std::make_shared<StoryGraphViewRegistry>();
        // Captures the fixture and not the answer, so a test can change flushAnswer after the
        // frame is built and the next flush follows it. The count shows whether a press got as far
        // as asking.
        config.flushEditors = [this](QWidget *, QString) -> QCoro::Task<bool> {
            ++flushes;
            co_return flushAnswer;
        };
        auto *central = new QWidget;
        auto *column = new QVBoxLayout(central);
        column->setContentsMargins(0, 0, 0, 0);
        field = new QLineEdit(central);
        field->setObjectName(QStringLiteral("earlier-focus"));
        // Out of the tab chain, so that only the frame ever gives it the focus back.
        field->setFocusPolicy(Qt::ClickFocus);
        column->addWidget(field);
        frame = new DesktopWorkWorkspaceFrame(config, new QWidget, central);
        column->addWidget(frame, 1);
        window.setCentralWidget(central);
        frame->setRoute(chapterId, false);
        // Show and activate come before the focus call: a widget reports hasFocus only in the
        // active window, and the focus tests start from this field holding it.
        window.show();
        window.activateWindow();
        field->setFocus();
        panelsSettle();
        return frame;
    }

    // Asked anew at each use, because a panel can be replaced while a test waits. It is null when
    // no panel is open, and it needs a living frame.
    QWidget *panel() const { return frame->panelContent(); }
    // Gives an empty string both when no bar was made and when the bar is hidden, so a message
    // that has already gone does not count as shown.
    QString snackText() const {
        const auto *bar = window.findChild<QLabel *>(QStringLiteral("appSnackBar"));
        return bar && bar->isVisible() ? bar->text() : QString();
    }
    // Acts like a press on the rail: opening the panel that is already open closes it, and opening
    // another one switches to it. The flush and the opening are finished when the wait returns;
    // settling then lets focus changes and deletes happen.
    void open(DesktopWorkPanel which) {
        blockingWait(frame->_openPanel(which));
        panelsSettle();
    }
    StoryRepository &story() const { return f.repository()->storyRepository(); }

    // Declared first and so destroyed last. The order matters: the window, which owns the frame,
    // goes before the writing modes the frame points at, and both go before the library fixture
    // with its database.
    DesktopWorkspaceFixture f;
    // No test moves this clock. The busy cover test makes another one under the same name and
    // advances that.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<DesktopWritingModeControllerImpl> modes;
    std::shared_ptr<AppSettingsNotifier> settings = memorySettings();
    DesktopCoverActionsFactory coverFactory;
    int flushes = 0;
    bool flushAnswer = true;
    QMainWindow window;
    QLineEdit *field = nullptr;
    DesktopWorkWorkspaceFrame *frame = nullptr;
    PlumetWork work;
    QString chapter;
};

// How each way out of a panel treats the focus held before the first panel of a run.
TEST_F(DesktopFramePanelsTest, PanelsCloseWithOrWithoutGivingTheFocusBack) {
    // The leave step gets the fixture as an argument, so the rows can be built once and still act
    // on the frame made for the current row.
    struct Row {
        const char *name;
        bool second; // another panel opened from the first before leaving
        std::function<void(DesktopFramePanelsTest &)> leave;
        bool focusBack;
    };
    // The first five ways out close the panel by the user's own hand and give the focus back.
    // Immersion, a chapter change and a cover source move the user on to something else, so the
    // field must stay without it. In the switching row, book analysis opens, then the workbench,
    // and pressing the workbench again closes it; the focus returns to the field from before both.
    const QList<Row> rows{
        {"second press", false, [](DesktopFramePanelsTest &t) { t.open(DesktopWorkPanel::bookAnalysis); }, true},
        {"second press after switching", true, [](DesktopFramePanelsTest &t) { t.open(DesktopWorkPanel::aiWorkbench); }, true},
        {"close button", true,
         [](DesktopFramePanelsTest &t) { QTest::mouseClick(t.panel()->findChild<QPushButton *>(QStringLiteral("desktop-work-panel-close")), Qt::LeftButton); },
         true},
        {"barrier", false,
         [](DesktopFramePanelsTest &t) {
             auto *barrier = t.frame->findChild<QWidget *>(QStringLiteral("desktop-work-panel-barrier"));
             QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(10, 10));
         },
         true},
        {"escape", false, [](DesktopFramePanelsTest &t) { QTest::keyClick(t.panel(), Qt::Key_Escape); }, true},
        {"immersion", false, [](DesktopFramePanelsTest &t) { t.modes->enterImmersive(); }, false},
        {"chapter change", false, [](DesktopFramePanelsTest &t) { t.frame->setRoute(QString(), false); }, false},
        {"cover source", false, [](DesktopFramePanelsTest &t) { blockingWait(t.frame->_openCoverSource(QStringLiteral("upload"))); }, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A new frame for each row, so no panel or remembered focus is carried over from the row
        // before.
        makeFrame(chapter);
        // Without this the last check would mean nothing: focus can be given back only if the
        // field had it when the panel opened.
        ASSERT_TRUE(field->hasFocus());
        open(DesktopWorkPanel::bookAnalysis);
        // The second panel opens while the first holds the focus. If the frame remembered the
        // focus again at this point, it would later return it to a widget of the closed first
        // panel.
        if (row.second) open(DesktopWorkPanel::aiWorkbench);
        ASSERT_TRUE(frame->activePanel());
        // Opening has to take the focus away, or the rows that expect it back would pass without
        // any return.
        EXPECT_FALSE(field->hasFocus());
        row.leave(*this);
        panelsSettle();
        EXPECT_FALSE(frame->activePanel());
        EXPECT_EQ(field->hasFocus(), row.focusBack);
        // The modes outlive the frame, so the immersion row would otherwise leave the next row's
        // frame immersive from the start.
        modes->exitImmersive();
    }
}

// A press while a flush runs does nothing; a refused flush leaves the panels as they are.
TEST_F(DesktopFramePanelsTest, ARefusedFlushOpensNothing) {
    makeFrame(chapter);
    flushAnswer = false;
    open(DesktopWorkPanel::characters);
    EXPECT_FALSE(frame->activePanel());
    // One flush proves that the press reached the question and was turned away by its answer, and
    // that the frame did not ask a second time.
    EXPECT_EQ(flushes, 1);
}

// The rail reaches every panel in the running shell, each in its card under its key.
TEST(DesktopFramePanelsShellTest, TheRailOpensEachPanel) {
    DesktopWorkspaceFixture f;
    const PlumetWork work = f.makeWork(QStringLiteral("Alpha"), {{"One", PlumetChapterKind::chapter}});
    // Going to the work's own location leads on to its first chapter, so the test waits for the
    // chapter's location and not for the one it asked for.
    f.runtime->router()->go(workLocation(work.id));
    ASSERT_TRUE(f.waitForLocation(chapterLocation(work.id, f.chapterId(work.id, 0))));
    DesktopWorkWorkspaceFrame *frame = f.shell()->workFrame(work.id);
    ASSERT_TRUE(frame);
    // Walks the enum by number from 0 to generalSettings, which relies on its values being
    // contiguous. A panel added after generalSettings would not be visited until this bound moves.
    for (int i = 0; i <= int(DesktopWorkPanel::generalSettings); ++i) {
        const auto which = DesktopWorkPanel(i);
        SCOPED_TRACE(desktopWorkPanelKey(which).toStdString());
        DesktopRailButton *button = frame->rail()->buttonFor(which);
        ASSERT_TRUE(button->isEnabled());
        // From the second round on another panel is still open, so these clicks test switching as
        // well as opening.
        QTest::mouseClick(button, Qt::LeftButton);
        // The click returns before the panel is sure to be open, since opening runs as a coroutine
        // with a flush in front of it.
        ASSERT_TRUE(waitUntil([&] { return frame->activePanel() == which; }));
        panelsSettle();
        QWidget *content = frame->panelContent();
        ASSERT_TRUE(content);
        EXPECT_EQ(content->objectName(), desktopWorkPanelKey(which));
        EXPECT_TRUE(content->isVisible());
        // Buttons that show just an icon have no text for a screen reader, so the accessible name
        // is required of all buttons in the panel. The class, object name and text are printed to
        // find the one that fails.
        for (QAbstractButton *control : content->findChildren<QAbstractButton *>()) {
            EXPECT_FALSE(control->accessibleName().isEmpty())
                << control->metaObject()->className() << " " << control->objectName().toStdString() << " "
                << control->text().toStdString();
        }
    }
    // The loop ended with this panel open, so one more press on its button is the closing press.
    QTest::mouseClick(frame->rail()->buttonFor(DesktopWorkPanel::generalSettings), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !frame->activePanel(); }));
}

// The graph panels on a real database: no registry, no graph, the older of two, a created
// graph, and a creation that fails.
TEST_F(DesktopFramePanelsTest, GraphPanelsShowTheFirstGraphOfTheirKindOrOfferOne) {
    makeFrame(chapter, false);
    open(DesktopWorkPanel::relations);
    EXPECT_TRUE(panelTexts(panel()).contains(QStringLiteral("Graph view is unavailable on this surface.")));
    // Creating is not offered either, since the new graph could not be shown without a registry.
    EXPECT_FALSE(panel()->findChild<QPushButton *>(QStringLiteral("desktop-graph-create")));

    // Two graphs of one kind, made in this order: the panel must settle on the first and keep to
    // it however many follow.
    const StoryGraph older = blockingWait(story().createManualGraph(work.id, QStringLiteral("world"), QStringLiteral("Old world")));
    blockingWait(story().createManualGraph(work.id, QStringLiteral("world"), QStringLiteral("New world")));
    // The registry is handed over when a frame is built, so seeing graphs takes a new frame.
    makeFrame(chapter);
    open(DesktopWorkPanel::world);
    // The graph page replaces a loading state, so the wait looks for a button that belongs to the
    // finished page, and it asks for the panel again in each round.
    ASSERT_TRUE(waitUntil([&] { return panel() && panel()->findChild<QToolButton *>(QStringLiteral("desktop-graph-panel-close")); }));
    EXPECT_EQ(panel()->objectName(), QStringLiteral("desktop-work-panel-world"));
    EXPECT_EQ(panel()->property("graphId").toString(), older.id);
    QTest::mouseClick(panel()->findChild<QToolButton *>(QStringLiteral("desktop-graph-panel-close")), Qt::LeftButton);
    // Checked without settling: the close button has to clear the active panel within the click.
    EXPECT_FALSE(frame->activePanel());

    open(DesktopWorkPanel::relations);
    QPushButton *create = nullptr;
    // The assignment inside the condition keeps the button that ended the wait, so the click below
    // goes to that very widget.
    ASSERT_TRUE(waitUntil([&] { return panel() && (create = panel()->findChild<QPushButton *>(QStringLiteral("desktop-graph-create"))); }));
    EXPECT_TRUE(panelTexts(panel()).contains(QStringLiteral("No relationship graph yet")));
    QTest::mouseClick(create, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return panel() && panel()->findChild<QToolButton *>(QStringLiteral("desktop-graph-panel-close")); }));
    // Maps a graph kind to the id of the graph its panel shows. After the creation it must hold
    // the new "bond" graph and still the older "world" one, which shows that adding one kind does
    // not disturb another.
    const QHash<QString, QString> ids = blockingWait(frame->_ensureGraphIds());
    EXPECT_EQ(ids.value(QStringLiteral("world")), older.id);
    ASSERT_FALSE(ids.value(QStringLiteral("bond")).isEmpty());
    EXPECT_EQ(panel()->property("graphId").toString(), ids.value(QStringLiteral("bond")));

    // The graphs table refuses the insert: a message, no crash, and the ids stay cached.
    blockingWait(f.runtime->services().get<AppDatabase>()->execute(
        QStringLiteral("CREATE TRIGGER refuse_graphs BEFORE INSERT ON story_graphs BEGIN SELECT RAISE(ABORT, 'no room'); END")));
    open(DesktopWorkPanel::outline);
    ASSERT_TRUE(waitUntil([&] { return panel() && panel()->findChild<QPushButton *>(QStringLiteral("desktop-graph-create")); }));
    // Called directly and not through the button, so the wait ends when the failure has been dealt
    // with and the message can be read straight away.
    blockingWait(frame->_createGraph(QStringLiteral("rhythm_tree"), QStringLiteral("Story outline")));
    EXPECT_TRUE(snackText().startsWith(QStringLiteral("Could not create the graph: "))) << snackText().toStdString();
    // The text raised by the trigger has to come through to the user, not just the fixed first
    // part of the message.
    EXPECT_TRUE(snackText().contains(QStringLiteral("no room")));
    // Equal to the map from before the attempt: the failed kind got no entry and the others were
    // not dropped.
    EXPECT_EQ(blockingWait(frame->_ensureGraphIds()), ids);
    // The offer stays in place, so the user can try again.
    EXPECT_TRUE(panel()->findChild<QPushButton *>(QStringLiteral("desktop-graph-create")));
}

// The outline panel: "Create this graph" starts an outline with its book, shown as the map with
// "Add act" on the book; an archived work offers no graph to create.
TEST_F(DesktopFramePanelsTest, TheOutlinePanelCreatesABookAndShowsItsMap) {
    makeFrame(chapter);
    open(DesktopWorkPanel::outline);
    QPushButton *create = nullptr;
    ASSERT_TRUE(waitUntil([&] { return panel() && (create = panel()->findChild<QPushButton *>(QStringLiteral("desktop-graph-create"))); }));
    EXPECT_TRUE(panelTexts(panel()).contains(QStringLiteral("No story outline yet")));
    QTest::mouseClick(create, Qt::LeftButton);
    LibraryGraphPage *page = nullptr;
    // Three things have to be true in turn: a panel is there, it has become a graph page, and that
    // page has loaded its outline workspace. Testing them in one condition keeps the later ones
    // from touching a null pointer.
    ASSERT_TRUE(waitUntil([&] {
        return panel() && (page = qobject_cast<LibraryGraphPage *>(panel())) && page->body()->rhythmWorkspace();
    }));
    RhythmTreeWorkspace *workspace = page->body()->rhythmWorkspace();
    // A placeholder root would mean the graph was created without its book; the next steps need a
    // real node to select.
    EXPECT_FALSE(workspace->outline().root.isPlaceholder());
    EXPECT_FALSE(page->body()->isReadOnly());
    // Embedded: no back button, the panel's title, and its close button last.
    ASSERT_TRUE(waitUntil([&] { return page->startupSettled(); }));
    // Read after the start-up has settled, because the buttons of the bar may still change until
    // then and the check is about which one comes last.
    const QList<QToolButton *> buttons = page->appBarButtons();
    ASSERT_FALSE(buttons.isEmpty());
    EXPECT_EQ(buttons.last()->objectName(), QStringLiteral("desktop-graph-panel-close"));
    EXPECT_FALSE(page->findChild<QToolButton *>(QStringLiteral("graph-page-back")));
    EXPECT_EQ(page->titleLabel()->text(), QStringLiteral("Story outline"));
    // Selecting the root brings up its toolbar, and the book is the node on which an act can be
    // added.
    workspace->_selectNode(workspace->outline().root.id());
    ASSERT_TRUE(waitUntil([&] { return workspace->nodeToolbar() != nullptr; }));
    EXPECT_TRUE(workspace->nodeToolbar()->findChild<QToolButton *>(QStringLiteral("rhythm-toolbar-add-act")));

    // A second work with its status set straight in the database, before any frame has read it.
    const PlumetWork archived = f.makeWork(QStringLiteral("Shelved"), {{"One", PlumetChapterKind::chapter}});
    blockingWait(f.runtime->services().get<AppDatabase>()->execute(
        QStringLiteral("UPDATE story_works SET status = 'archived' WHERE id = '%1'").arg(archived.id)));
    // makeFrame takes the work from this member, so it must be changed before the call. No chapter
    // is passed, since the fixture's chapter belongs to the first work.
    work = archived;
    makeFrame(QString());
    open(DesktopWorkPanel::outline);
    ASSERT_TRUE(waitUntil([&] { return panel() && panelTexts(panel()).contains(QStringLiteral("No story outline yet")); }));
    // The text is already there when this is checked, so the missing button is the final state and
    // not one still loading.
    EXPECT_FALSE(panel()->findChild<QPushButton *>(QStringLiteral("desktop-graph-create")));
}

// The chapter analysis panel: a hint without a chapter, "Chapter not found." for a deleted one,
// and the detail sheet read again after every change it reports.
TEST_F(DesktopFramePanelsTest, ChapterAnalysisShowsTheDetailSheetAndFollowsItsChanges) {
    std::shared_ptr<StoryRepository> repository = f.repository()->sharedStoryRepository();
    // An empty chapter id leaves nothing to look up, so the hint is there as soon as the panel is
    // built and the check does not wait.
    DesktopChapterAnalysisPanel none(repository, work.id, QString());
    EXPECT_TRUE(panelTexts(&none).contains(QStringLiteral("Open a chapter to analyse it.")));

    // An id that no chapter has. Here the panel must ask the database first, so the answer comes
    // later and is waited for.
    DesktopChapterAnalysisPanel missing(repository, work.id, QStringLiteral("gone"));
    EXPECT_TRUE(waitUntil([&] { return panelTexts(&missing).contains(QStringLiteral("Chapter not found.")); }));

    makeFrame(chapter);
    open(DesktopWorkPanel::chapterAnalysis);
    ChapterDetailSheet *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = panel()->findChild<ChapterDetailSheet *>()) != nullptr; }));
    EXPECT_EQ(sheet->chapter().id, chapter);
    // The panel stands beside the open text, so a visible button with "prose" in its name has no
    // place in the sheet. Visibility is asked relative to the sheet, which ignores whether its
    // parents are shown.
    for (QPushButton *button : sheet->findChildren<QPushButton *>()) {
        EXPECT_FALSE(button->isVisibleTo(sheet) && button->objectName().contains(QStringLiteral("prose"), Qt::CaseInsensitive))
            << button->objectName().toStdString();
    }
    // Becomes null when the sheet is destroyed, which is how the test can tell a newly built sheet
    // from the old one with a new text.
    const QPointer<ChapterDetailSheet> first(sheet);
    auto *field = sheet->findChild<QPlainTextEdit *>();
    ASSERT_TRUE(field);
    field->setPlainText(QStringLiteral("The harbour wakes."));
    blockingWait(sheet->saveSummary());
    ASSERT_TRUE(waitUntil([&] {
        // The old sheet may be waiting for a deferred delete, so each round settles before it
        // looks.
        panelsSettle();
        auto *now = panel()->findChild<ChapterDetailSheet *>();
        // The old sheet is gone, a new one stands there, and it carries the saved summary. The
        // summary alone could still be the typed text's own sheet.
        return !first && now && now->chapter().summary == QStringLiteral("The harbour wakes.");
    }));
}

// "Start analysis" follows the live-run registry: disabled while a flow of the work is open,
// also in a panel opened again meanwhile, and while a run of the work is driven elsewhere.
TEST_F(DesktopFramePanelsTest, BookAnalysisRunsOncePerWorkAtATime) {
    makeFrame(chapter);
    // Not started yet, so a flow waiting for it stays open for as long as the test needs.
    QTimer gate;
    gate.setSingleShot(true);
    int runs = 0;
    QPointer<QWidget> given;
    // Holds the work for as long as it is open, as the library's flow does.
    const DesktopBookAnalysisPanel::Flow flow = [&](QWidget *context, std::shared_ptr<StoryWorkspaceRepository> repository,
                                                    QString workId) -> QCoro::Task<> {
        // Counts the starts: the number must stay at 1 through the later clicks and panels.
        ++runs;
        given = context;
        // The lease lives in the coroutine, so the work stays held while the flow is suspended and
        // is released when the flow ends, whatever happens to the panel that started it.
        AnalysisLiveRuns::Lease open =
            analysis_live_holds::holdWorkFlow(repository->storyRepository().liveAnalysisRuns(), workId);
        co_await qCoro(&gate, &QTimer::timeout);
    };
    auto *first = new DesktopBookAnalysisPanel(f.repository(), work.id, flow, &window);
    first->runButton()->click();
    // No event loop has run since the click, so the flow must start within it, and the disabled
    // button below must follow just as directly.
    EXPECT_EQ(runs, 1);
    // The flow starts from the panel, under the app's navigator: a sign-in it asks for can be
    // shown. The window itself lies above the navigator.
    EXPECT_EQ(given.data(), static_cast<QWidget *>(first));
    EXPECT_FALSE(first->runButton()->isEnabled());
    // Deleted while its flow is still suspended. The flow goes on, and so does its hold on the
    // work.
    delete first;
    DesktopBookAnalysisPanel second(f.repository(), work.id, flow);
    // A panel built in the middle of a run has missed the start, so it has to read the registry
    // when it is constructed.
    EXPECT_FALSE(second.runButton()->isEnabled());
    DesktopBookAnalysisPanel other(f.repository(), QStringLiteral("another"), flow);
    // The hold is kept per work id, so a different work can still be analysed.
    EXPECT_TRUE(other.runButton()->isEnabled());
    // Fires on the next pass of the event loop; the flow then returns, its lease goes, and the
    // waiting panel hears of it without being opened again.
    gate.start(0);
    EXPECT_TRUE(waitUntil([&] { return second.runButton()->isEnabled(); }));
    EXPECT_EQ(runs, 1);

    {
        // A hold with no flow behind it, as when the run is driven from another place. It ends
        // with this block, and the button must follow both changes at once.
        const AnalysisLiveRuns::Lease driven =
            analysis_live_holds::holdWork(f.repository()->storyRepository().liveAnalysisRuns(), work.id);
        EXPECT_FALSE(second.runButton()->isEnabled());
        // A click on a disabled button does nothing, so the flow is not started again.
        second.runButton()->click();
        EXPECT_EQ(runs, 1);
    }
    EXPECT_TRUE(second.runButton()->isEnabled());
}

// The hosted cover panel's answers: replaced → none, closed → false, its content → true (once),
// the frame gone → none.
TEST_F(DesktopFramePanelsTest, HostedCoverPanelsCompleteOnce) {
    makeFrame(chapter);
    DesktopCoverPanelComplete complete;
    // Keeps the completion the frame passes to the content it builds, so the test can answer in
    // the content's place. Each hosted panel overwrites it.
    const DesktopCoverPanelContent content = [&](DesktopCoverPanelComplete done) -> QWidget * {
        complete = done;
        return new QLabel(QStringLiteral("options"));
    };
    // The result has two layers: the outer one is empty while the coroutine still runs, and the
    // inner one is its answer, which may itself be none. So has_value asks whether it finished,
    // and the double dereference asks with what.
    auto first = test::startDetached(frame->_hostCoverPanel(content, QStringLiteral("desktop-cover-ai-dialog"), QStringLiteral("AI cover")));
    panelsSettle();
    ASSERT_TRUE(frame->coverPanel());
    EXPECT_TRUE(frame->coverPanel()->isVisible());
    auto second = test::startDetached(frame->_hostCoverPanel(content, QStringLiteral("desktop-cover-manual-dialog"), QStringLiteral("Design")));
    panelsSettle();
    ASSERT_TRUE(first->has_value());
    // Replacing a panel is not an answer from the user, so the first caller gets none and not
    // false.
    EXPECT_EQ(**first, std::nullopt);
    EXPECT_EQ(frame->coverPanel()->objectName(), QStringLiteral("desktop-cover-manual-dialog"));

    QPushButton *closeCover = frame->coverPanel()->findChild<QPushButton *>(QStringLiteral("desktop-work-panel-close"));
    ASSERT_TRUE(closeCover);
    QTest::mouseClick(closeCover, Qt::LeftButton);
    panelsSettle();
    ASSERT_TRUE(second->has_value());
    EXPECT_EQ(**second, std::optional<bool>(false));
    EXPECT_FALSE(frame->coverPanel());

    auto third = test::startDetached(frame->_hostCoverPanel(content, QStringLiteral("desktop-cover-ai-dialog"), QStringLiteral("AI cover")));
    // Copied now because hosting the next panel overwrites the shared variable. Reading it without
    // settling relies on the frame building the content before its coroutine first suspends.
    DesktopCoverPanelComplete thirdComplete = complete;
    thirdComplete(true);
    // The second call must be without effect: the caller still gets true, the first answer.
    thirdComplete(false);
    panelsSettle();
    ASSERT_TRUE(third->has_value());
    EXPECT_EQ(**third, std::optional<bool>(true));
    EXPECT_FALSE(frame->coverPanel());

    // Shown only while no overlay panel is open and the window is not immersive; Escape leaves it.
    auto fourth = test::startDetached(frame->_hostCoverPanel(content, QStringLiteral("desktop-cover-ai-dialog"), QStringLiteral("AI cover")));
    panelsSettle();
    open(DesktopWorkPanel::characters);
    // Hidden but not ended: the hosted panel waits underneath and comes back when the overlay
    // panel is closed.
    EXPECT_FALSE(frame->coverPanel()->isVisible());
    QTest::keyClick(panel(), Qt::Key_Escape);
    panelsSettle();
    EXPECT_TRUE(frame->coverPanel()->isVisible());
    modes->enterImmersive();
    // No settling between these steps, so the panel has to follow the writing modes within their
    // change signal.
    EXPECT_FALSE(frame->coverPanel()->isVisible());
    modes->exitImmersive();
    EXPECT_TRUE(frame->coverPanel()->isVisible());
    // Escape leaves an overlay panel but not a hosted cover, which may hold unsaved work: the
    // panel stays and its caller goes on waiting.
    QTest::keyClick(frame->coverPanel(), Qt::Key_Escape);
    EXPECT_TRUE(frame->coverPanel());
    EXPECT_FALSE(fourth->has_value());
    // A content's completion after the frame replaced it changes nothing.
    thirdComplete(false);
    EXPECT_TRUE(frame->coverPanel());

    delete frame;
    // The helpers go through this pointer, so it is cleared together with the object.
    frame = nullptr;
    EXPECT_TRUE(waitUntil([&] { return fourth->has_value(); }));
    // The caller is released and not left suspended for good, and since nobody answered, it gets
    // none.
    EXPECT_EQ(**fourth, std::nullopt);
}

// Every source raises the work revision afterwards, also a failing one; a refused flush drops it.
TEST_F(DesktopFramePanelsTest, CoverSourcesRaiseTheWorkRevision) {
    // Stands in for the real cover actions: one source fails, the other ends at once without doing
    // anything, so just the frame's own handling is left to check.
    struct Failing : DesktopCoverActions {
        QCoro::Task<> openAi(QWidget *, bool) override {
            throw std::runtime_error("no back end");
            // Never reached, but it makes the function a coroutine, so the exception travels in
            // the task and comes out where the frame awaits it, not at the call.
            co_return;
        }
        QCoro::Task<> importImage(QWidget *) override { co_return; }
    };
    coverFactory = [](auto, auto, auto) { return std::make_shared<Failing>(); };
    makeFrame(chapter);
    blockingWait(frame->_openCoverSource(QStringLiteral("upload")));
    EXPECT_EQ(frame->workRevision(), 1);
    // The error passes through to the caller and the revision still rises, so the raise must
    // happen on the way out in both cases. What a failed source had already stored is then read
    // again.
    EXPECT_THROW(blockingWait(frame->_openCoverSource(QStringLiteral("ai"))), std::runtime_error);
    EXPECT_EQ(frame->workRevision(), 2);
    flushAnswer = false;
    blockingWait(frame->_openCoverSource(QStringLiteral("upload")));
    // Still 2: the refused flush stopped the source before it began, so there is nothing new to
    // read.
    EXPECT_EQ(frame->workRevision(), 2);
    flushAnswer = true;
}

// The manual source hosts the cover designer: its settings open in a bounded dialog, a save
// stores the cover, and going back closes the panel (with false) and raises the work revision.
TEST_F(DesktopFramePanelsTest, TheManualSourceHostsTheCoverDesigner) {
    makeFrame(chapter);
    // Where the keyboard was before: it comes back there after the settings, a save and going back.
    auto *before = new QLineEdit(frame);
    before->setObjectName(QStringLiteral("typing-before-cover"));
    before->show();
    before->setFocus(Qt::OtherFocusReason);
    // Focus moves when the window system agrees to it, so it is waited for; the frame remembers
    // this field when the cover panel opens.
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == before; }));
    // Started without waiting, since the task ends when the designer is left, and that happens
    // near the end of the test.
    auto manual = test::startDetached(frame->_openCoverSource(QStringLiteral("manual")));
    panelsSettle();
    ASSERT_TRUE(frame->coverPanel());
    EXPECT_EQ(frame->coverPanel()->objectName(), QStringLiteral("desktop-cover-manual-dialog"));
    EXPECT_EQ(frame->coverPanel()->accessibleName(), appText(QStringLiteral("i18nCoverSourceManual")));
    auto *page = frame->coverPanel()->findChild<CoverWorkPage *>();
    ASSERT_TRUE(page);
    // The designer loads the work first; its work, canvas and menu are used once it reports ready.
    ASSERT_TRUE(waitUntil([&] { return page->phase() == CoverWorkPage::Phase::ready; }));
    EXPECT_EQ(page->work()->title, QStringLiteral("Alpha"));
    // The author works in the designer: the keyboard is inside the panel from here on.
    auto *backButton = page->findChild<QToolButton *>(QStringLiteral("cover-back-btn"));
    ASSERT_TRUE(backButton);
    backButton->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == backButton; }));

    const std::shared_ptr<AppPreferences> outerPreferences = AppPreferences::shared();
    const auto coverPreferences = std::make_shared<MemoryAppPreferences>();
    // The cover settings write to the shared preferences of the process, so a store in memory
    // takes their place for a while and the earlier one is put back below.
    AppPreferences::setShared(coverPreferences);
    // Runs until the settings dialog is closed, so it is started here and its end is checked after
    // the dialog was rejected.
    auto settingsRun = test::startDetached(page->topMenuAction(QStringLiteral("settings")));
    QWidget *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = window.findChild<QWidget *>(QStringLiteral("desktop-cover-settings-dialog"))) != nullptr; }));
    panelsSettle();
    EXPECT_EQ(dialog->size(), desktopCoverSettingsBox(window.size()));
    // The cover settings page under one header: the dialog's title and close, no bar of its own.
    auto *settings = dialog->findChild<CoverSettingsPage *>();
    ASSERT_TRUE(settings);
    EXPECT_FALSE(settings->showsAppBar());
    int titles = 0;
    for (QLabel *label : dialog->findChildren<QLabel *>()) {
        if (label->isVisible() && label->text() == appText(QStringLiteral("coverRouteSettingsTitle"))) ++titles;
    }
    EXPECT_EQ(titles, 1);
    // A spine chosen there shows on the next cover that appears.
    QTest::mouseClick(settings->spineChoice()->segment(QStringLiteral("solid")), Qt::LeftButton);
    // Stored as soon as it is clicked, with no save step, which is why the next cover drawn can
    // already show it.
    EXPECT_EQ(coverPreferences->getString(CoverDisplayPreferences::spineModeKey), QStringLiteral("solid"));
    {
        // Plain white, so any darker pixel in the picture must come from the spine drawn over it.
        auto *paper = new QWidget;
        paper->setAutoFillBackground(true);
        QPalette palette = paper->palette();
        palette.setColor(QPalette::Window, Qt::white);
        paper->setPalette(palette);
        CoverDisplay cover(paper);
        cover.resize(150, 200);
        // Drawn without a window of its own on screen: a shown top-level would take the
        // activation from the main window and, once gone, leave the keyboard nowhere.
        cover.setAttribute(Qt::WA_DontShowOnScreen);
        cover.show();
        const QImage shot = cover.grab().toImage();
        // A grab has device pixels, but the points are meant in logical ones: on a screen with
        // ratio 2, the point (1, 100) is the pixel (2, 200).
        const double ratio = shot.devicePixelRatio();
        // One pixel from the left edge the solid spine darkens the white to below 190; at 20 the
        // cover is past the spine and stays white.
        EXPECT_LT(shot.pixelColor(int(1 * ratio), int(100 * ratio)).red(), 190);
        EXPECT_GT(shot.pixelColor(int(20 * ratio), int(100 * ratio)).red(), 250);
    }
    AppPreferences::setShared(outerPreferences);
    // The box is the window less 32 each way, kept between 320 x 360 and 640 x 640. 1280 x 800 is
    // cut to the maximum, 300 x 300 gives 268 x 268 and is raised to the minimum, and 500 x 450
    // gives 468 x 418 in between.
    for (const auto &[given, box] : std::vector<std::pair<QSize, QSize>>{
             {{1280, 800}, {640, 640}}, {{300, 300}, {320, 360}}, {{500, 450}, {468, 418}}}) {
        EXPECT_EQ(desktopCoverSettingsBox(given), box);
    }
    window.findChild<DesktopModalLayer *>()->reject();
    ASSERT_TRUE(waitUntil([&] { return *settingsRun; }));
    // Coming back from the settings redraws the canvas once, so that a changed setting shows in
    // the design.
    EXPECT_EQ(page->canvasRevision(), 1);
    EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == backButton; })) << "back in the designer";

    blockingWait(page->save());
    // Read from the repository and not from the page, to show that the save reached the database.
    EXPECT_TRUE(blockingWait(f.repository()->getWorkCoverIndex(work.id)));
    backButton->click();
    ASSERT_TRUE(waitUntil([&] { return *manual; }));
    panelsSettle();
    EXPECT_FALSE(frame->coverPanel());
    // One for the whole visit: the save inside the designer does not raise it separately, leaving
    // the source does.
    EXPECT_EQ(frame->workRevision(), 1);
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == before; })) << "the keyboard came back";
    // Typed into whatever holds the focus, as a user would, to show that the field really takes
    // keys again.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("on"));
    EXPECT_EQ(before->text(), QStringLiteral("on"));

    // Going back finishes the panel with false.
    const std::shared_ptr<DesktopCoverActions> actions =
        desktopCoverActionsFactory(CoverActionServices())(f.repository(), work.id, DesktopCoverPanelHost());
    // Hosted directly this time, because opening a source gives no answer to its caller; here the
    // false can be read.
    auto hosted = test::startDetached(frame->_hostCoverPanel(
        [actions](DesktopCoverPanelComplete complete) { return actions->designerPage(std::move(complete)); },
        QStringLiteral("desktop-cover-manual-dialog"), QStringLiteral("designer")));
    panelsSettle();
    auto *again = frame->coverPanel()->findChild<CoverWorkPage *>();
    ASSERT_TRUE(again);
    again->goBack();
    ASSERT_TRUE(waitUntil([&] { return hosted->has_value(); }));
    EXPECT_EQ(**hosted, std::optional<bool>(false));
}

// While an AI cover is drawn, the panel's close button does not close it and the author is told
// why; once the pictures came it closes again.
TEST_F(DesktopFramePanelsTest, ABusyAiCoverPanelRefusesToCloseUntilItIsDone) {
    // Puts the real AI sheet into the frame's host, with a generator that takes as long as the
    // test's clock says. The panel, its close button and the sheet's refusal are therefore the
    // real ones.
    struct Hosting : DesktopCoverActions {
        DesktopCoverPanelHost host;
        std::shared_ptr<test::ManualClock> clock;
        // Static, with the clock as a parameter: a coroutine keeps its parameters but not the
        // captures of the lambda that called it, and this one is still suspended after that call
        // has returned.
        static QCoro::Task<CoverAiGeneration> slowly(std::shared_ptr<test::ManualClock> clock) {
            co_await AppClock::sleep(clock, 60000);
            CoverImageCandidate picture;
            picture.candidateId = QStringLiteral("v1-a");
            picture.assetUri = QStringLiteral("https://images.example/a.png");
            co_return CoverAiGeneration{{picture}, {}};
        }
        QCoro::Task<> openAi(QWidget *, bool) override {
            CoverAiOperations operations;
            const std::shared_ptr<test::ManualClock> shared = clock;
            operations.generate = [shared](CoverAiGenerateRequest) { return slowly(shared); };
            DesktopCoverPanelContent content = [operations, shared](DesktopCoverPanelComplete complete) -> QWidget * {
                auto *sheet = new CoverAiOptionsSheet(operations, shared);
                // The sheet answers through the completion of its own panel, which is how closing
                // it ends the host's wait in openAi.
                sheet->onFinished = [complete](bool done) { complete(done); };
                return sheet;
            };
            const QString key = QStringLiteral("desktop-cover-ai-dialog");
            const QString title = QStringLiteral("AI cover");
            co_await host(std::move(content), key, title);
        }
        QCoro::Task<> importImage(QWidget *) override { co_return; }
    };
    auto clock = std::make_shared<test::ManualClock>();
    // The host is given by the frame when it asks for actions, so it has to be stored here for
    // openAi to use later.
    coverFactory = [clock](auto, auto, DesktopCoverPanelHost host) {
        auto actions = std::make_shared<Hosting>();
        actions->host = std::move(host);
        actions->clock = clock;
        return actions;
    };
    makeFrame(chapter);
    // Where the keyboard was before: it comes back there when the panel closes.
    QWidget *before = QApplication::focusWidget();
    // makeFrame normally leaves the focus in its own field. If the platform gave it to no widget
    // of this window, a field is made, so there is a known place to return to.
    if (!before || before->window() != frame->window()) {
        before = new QLineEdit(frame);
        before->show();
    }
    before->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == before; }));
    auto opened = test::startDetached(frame->_openCoverSource(QStringLiteral("ai")));
    panelsSettle();
    ASSERT_TRUE(frame->coverPanel());
    auto *sheet = frame->coverPanel()->findChild<CoverAiOptionsSheet *>();
    ASSERT_TRUE(sheet);
    // Moves the keyboard into the panel, so that its return at the end is a real move.
    sheet->findChild<QPlainTextEdit *>(QStringLiteral("cover-ai-notes"))->setFocus(Qt::OtherFocusReason);
    sheet->findChild<QPushButton *>(QStringLiteral("cover-ai-generate"))->click();
    // The sheet is generating as soon as the click returns; the pictures cannot arrive before the
    // clock is advanced.
    ASSERT_TRUE(sheet->isGenerating());
    auto *shell = qobject_cast<DesktopPanelShell *>(frame->coverPanel());
    ASSERT_TRUE(shell);
    shell->closeButton()->click();
    panelsSettle();
    EXPECT_TRUE(frame->coverPanel()) << "refused while the pictures are drawn";
    // Nor does another cover panel replace it.
    auto manual = test::startDetached(frame->_hostCoverPanel(
        [](DesktopCoverPanelComplete) -> QWidget * { return new QLabel(QStringLiteral("designer")); },
        QStringLiteral("desktop-cover-manual-dialog"), QStringLiteral("Design")));
    panelsSettle();
    ASSERT_TRUE(manual->has_value());
    // The newcomer is turned away with none at once. Without a running generation it would be the
    // other way round: the old panel would get none and make room.
    EXPECT_EQ(**manual, std::nullopt);
    EXPECT_EQ(frame->coverPanel()->objectName(), QStringLiteral("desktop-cover-ai-dialog"));
    // The source that opened the busy panel is still waiting, so the refused click did not
    // complete it in secret.
    EXPECT_FALSE(*opened);
    bool told = false;
    // Looks at all the bars in the window, since an earlier message may still have one, and does
    // not require the right one to be visible any more.
    for (QLabel *label : window.findChildren<QLabel *>(QStringLiteral("appSnackBar")))
        told = told || label->text() == appText(QStringLiteral("coverAiWaitingBlocked"));
    EXPECT_TRUE(told);
    // Exactly the length of the generator's sleep, so the pictures arrive now without real time
    // passing.
    clock->advance(60000);
    panelsSettle();
    EXPECT_FALSE(sheet->isGenerating());
    // The same button that was refused before: what changed is that nothing is running any more.
    shell->closeButton()->click();
    EXPECT_TRUE(waitUntil([&] { return *opened; }));
    EXPECT_FALSE(frame->coverPanel());
    EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == before; })) << "the keyboard came back";
}

// The menu opens leftwards of its anchor, or of (W - 52, H - 60) without one; its three items
// are 48 high and choosing one opens that source.
TEST_F(DesktopFramePanelsTest, CoverMenuOpensBesideTheRail) {
    // Without an anchor the menu starts from 1280 - 52 = 1228 and 800 - 60 = 740. Its right edge
    // keeps 26 away, so with a width of 200 its left is 1228 - 26 - 200 = 1002.
    EXPECT_EQ(desktopCoverMenuPosition({1280, 800}, std::nullopt, {200, 150}), QPoint(1280 - 52 - 26 - 200, 740));
    EXPECT_EQ(desktopCoverMenuPosition({1280, 800}, QPointF(1250, 300), {220, 150}), QPoint(1250 - 26 - 220, 300));

    makeFrame(chapter);
    // The task lasts as long as the menu is open and the chosen source runs, so waiting for it
    // here would block the test.
    auto shown = test::startDetached(frame->_showCoverSourceMenu(std::nullopt));
    QMenu *menu = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (menu = window.findChild<QMenu *>(QStringLiteral("desktop-cover-source-menu"))) && menu->isVisible(); }));
    EXPECT_GE(menu->width(), 200);
    QStringList keys;
    for (QAction *action : menu->actions()) {
        keys << action->objectName();
        EXPECT_EQ(menu->actionGeometry(action).height(), 48);
        EXPECT_FALSE(action->text().isEmpty());
    }
    EXPECT_EQ(keys, QStringList({QStringLiteral("desktop-cover-source-ai"), QStringLiteral("desktop-cover-source-manual"),
                                 QStringLiteral("desktop-cover-source-upload")}));
    // Triggering an action from code does not close the menu as a click would, so it is hidden by
    // hand and the task can end.
    menu->actions().at(2)->trigger();
    menu->hide();
    EXPECT_TRUE(waitUntil([&] { return *shown; }));
    // The upload source ran to its end, as its raised revision shows.
    EXPECT_EQ(frame->workRevision(), 1);

    // Pressed from the keyboard (or by a screen reader) it opens beside the rail's button,
    // not at a corner of the window.
    QWidget *button = frame->rail()->coverButton();
    // A key press brings no pointer position, so the menu has to be placed by the button itself.
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, Qt::Key_Space);
    // The first menu may still exist under the same name, so being found is not enough: it must
    // also be visible.
    ASSERT_TRUE(waitUntil([&] { return (menu = window.findChild<QMenu *>(QStringLiteral("desktop-cover-source-menu"))) && menu->isVisible(); }));
    // Level with the button, on its left (the screen may push it further left, never down to a
    // corner).
    const QRect at(button->mapToGlobal(QPoint(0, 0)), button->size());
    // Compared in screen coordinates, since the menu is a window of its own. A few pixels are
    // allowed for its frame and for rounding.
    EXPECT_LE(std::abs(menu->geometry().top() - at.top()), 8) << menu->geometry().top() << " vs " << at.top();
    EXPECT_LE(menu->geometry().right(), at.left());
    menu->hide();
}

// The editor settings panel follows the writing modes both ways; the immersion button closes
// the panel, with the focus back, before the chrome goes.
TEST_F(DesktopFramePanelsTest, EditorSettingsSwitchesAndImmersion) {
    makeFrame(chapter);
    open(DesktopWorkPanel::editorSettings);
    auto *focus = panel()->findChild<DesktopSwitchRow *>(QStringLiteral("desktop-writing-focus-mode"));
    auto *autoImmersive = panel()->findChild<DesktopSwitchRow *>(QStringLiteral("desktop-writing-auto-immersive"));
    ASSERT_TRUE(focus && autoImmersive);
    // The switch must start from the state of the modes, not from a default of its own.
    EXPECT_EQ(focus->isChecked(), modes->focusMode());
    QTest::mouseClick(focus, Qt::LeftButton);
    EXPECT_TRUE(modes->focusMode());
    // Changed from outside the panel this time, and the open switch has to follow without sending
    // the change back.
    modes->setFocusMode(false);
    EXPECT_FALSE(focus->isChecked());
    EXPECT_TRUE(autoImmersive->isChecked());
    QTest::mouseClick(autoImmersive, Qt::LeftButton);
    EXPECT_FALSE(modes->autoImmersive());

    bool closedFirst = false;
    QObject::connect(modes.get(), &DesktopWritingModeController::changed, frame, [&] {
        // Noted inside the signal, at the moment immersion begins. Looking afterwards could not
        // tell which came first, since both have happened by then.
        if (modes->isImmersive()) closedFirst = !frame->activePanel();
    });
    QTest::mouseClick(panel()->findChild<QPushButton *>(QStringLiteral("desktop-enter-immersive")), Qt::LeftButton);
    EXPECT_TRUE(modes->isImmersive());
    EXPECT_TRUE(closedFirst);
    panelsSettle();
    // The button gives the focus back, although immersion entered from elsewhere does not: here
    // the panel is closed as a step of its own before the mode changes.
    EXPECT_TRUE(field->hasFocus());
}

// Bookmarks and notes: the hint without a chapter, empty before a page registered, the
// registered panel after.
TEST_F(DesktopFramePanelsTest, BookmarksPanelShowsTheRegisteredInfoPanel) {
    makeFrame(QString());
    open(DesktopWorkPanel::generalSettings);
    // Exactly once: a second label with the hint would mean that the panel and its content both
    // show it.
    EXPECT_EQ(panelTexts(panel()).filter(QStringLiteral("Open a chapter to view bookmarks")).size(), 1);

    makeFrame(chapter);
    open(DesktopWorkPanel::generalSettings);
    const QWidget *general = panel()->findChild<QWidget *>(QStringLiteral("desktop-general-settings-panel"));
    ASSERT_TRUE(general);
    // The panel is there but empty, because no page has registered a builder for its content yet.
    EXPECT_TRUE(general->findChildren<QWidget *>().isEmpty());
    // This press closes the panel. Without it, the open after the registration would be the
    // closing press, and the builder would not be used.
    open(DesktopWorkPanel::generalSettings);

    QObject owner;
    DesktopChapterTools tools;
    // Called when the panel is built, with the widget that is to hold the result. Setting the
    // parent in the builder gives the label an owner.
    tools.infoPanelBuilder = [](QWidget *parent) {
        auto *info = new QLabel(QStringLiteral("3 bookmarks"), parent);
        info->setObjectName(QStringLiteral("chapter-info"));
        return info;
    };
    // Registered under an owner object, so the tools belong to a page and not to the writing
    // modes.
    modes->registerChapterTools(&owner, tools);
    open(DesktopWorkPanel::generalSettings);
    EXPECT_TRUE(panel()->findChild<QLabel *>(QStringLiteral("chapter-info")));
}

// The key sound section: the switch alone while off; styles and volume while on; the slider
// shows a stored volume outside its range without writing it back.
TEST(DesktopKeySoundSectionTest, ShowsAndChangesTheKeySoundSettings) {
    LocaleScope locale{QStringLiteral("en")};
    auto settings = memorySettings();
    DesktopKeySoundSection section(settings);
    // Needed for the checks below: isVisible is false for children of a section that was never
    // shown, whatever their own state is.
    section.show();
    auto *slider = section.findChild<QSlider *>(QStringLiteral("desktop-key-sound-volume"));
    auto *percent = section.findChild<QLabel *>(QStringLiteral("desktop-key-sound-volume-percent"));
    auto *toggle = section.findChild<DesktopSwitchRow *>(QStringLiteral("desktop-editor-key-sound"));
    ASSERT_TRUE(slider && percent && toggle);
    EXPECT_FALSE(slider->isVisible());
    EXPECT_FALSE(section.findChild<QPushButton *>(QStringLiteral("desktop-key-sound-wood"))->isVisible());
    // The volume is filled in while the sound is still off, so turning it on shows the right value
    // at once.
    EXPECT_EQ(percent->text(), QStringLiteral("35%"));

    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(settings->value().editorKeySoundEnabled);
    EXPECT_TRUE(slider->isVisible());
    EXPECT_EQ(slider->minimum(), 1);
    EXPECT_EQ(slider->maximum(), 16);
    EXPECT_EQ(slider->value(), 7);
    QStringList chips;
    // Collects the style buttons in the order they were made; the switch is of another class and
    // does not turn up here. Joining name and label checks order, key and text in one comparison.
    for (QPushButton *chip : section.findChildren<QPushButton *>()) {
        chips << chip->objectName() + QLatin1Char('=') + chip->accessibleName();
    }
    EXPECT_EQ(chips, QStringList({QStringLiteral("desktop-key-sound-typewriter=Typewriter"),
                                  QStringLiteral("desktop-key-sound-mechanical=Mechanical"),
                                  QStringLiteral("desktop-key-sound-soft=Soft"), QStringLiteral("desktop-key-sound-wood=Wood"),
                                  QStringLiteral("desktop-key-sound-retro=Retro")}));
    QTest::mouseClick(section.findChild<QPushButton *>(QStringLiteral("desktop-key-sound-wood")), Qt::LeftButton);
    EXPECT_EQ(settings->value().editorKeySoundStyle, EditorKeySoundStyle::wood);

    // One slider step is 5 percent, held between 1 and 16. 0.9 would be step 18 and shows as 16,
    // 0.0 shows as 1, and 0.42 / 0.05 = 8.4 shows as 8, while the percent label keeps the stored
    // value.
    for (const auto &[stored, shown, step] : std::vector<std::tuple<double, QString, int>>{
             {0.9, QStringLiteral("90%"), 16}, {0.0, QStringLiteral("0%"), 1}, {0.42, QStringLiteral("42%"), 8}}) {
        AppSettingsState state = settings->value();
        state.editorKeySoundVolume = stored;
        settings->seed(nullptr, state);
        // Still the stored number: moving the slider to its nearest step must not count as a
        // change by the user, or opening the settings would alter them.
        EXPECT_EQ(settings->value().editorKeySoundVolume, stored);
        EXPECT_EQ(percent->text(), shown);
        EXPECT_EQ(slider->value(), step);
    }
    // A move of the slider itself is written: 3 * 0.05 = 0.15.
    slider->setValue(3);
    EXPECT_DOUBLE_EQ(settings->value().editorKeySoundVolume, 0.15);
    EXPECT_EQ(percent->text(), QStringLiteral("15%"));

    // The section reads its texts when it is built, so a second one is made after the language has
    // changed.
    const LocaleScope chineseLocale{QStringLiteral("zh")};
    DesktopKeySoundSection chinese(settings);
    EXPECT_EQ(chinese.findChild<QPushButton *>(QStringLiteral("desktop-key-sound-mechanical"))->text(), QStringLiteral("机械键盘"));
}

} // namespace

namespace {

// Settles before the grab, so late layout and deletes are in the picture, and returns the image
// for pixel checks whether or not it was also saved.
QImage panelsPicture(QWidget &window, const QString &name) {
    panelsSettle();
    const QImage image = window.grab().toImage();
    const QString folder = qEnvironmentVariable("INKVALE_SCREENSHOT_DIR");
    if (!folder.isEmpty()) image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
    return image;
}

// The panels, the cover menu and a hosted cover panel in the light and the night theme, in
// English and Chinese (saved as pictures when INKVALE_SCREENSHOT_DIR is set); each card paints
// in the theme's lowest container colour.
// A panel left open while the settings change theme or language is built again in them.
// A panel left open while the settings change theme or language takes them: the book analysis
// panel in place (a flow started from it has it as its context), any other by being built
// again, but only once the work it has running has ended.
TEST_F(DesktopFramePanelsTest, AnOpenPanelTakesANewThemeAndLanguageWithoutCuttingItsWorkShort) {
    // Changes both at once and waits for the new texts to load before settling, so the panels have
    // had their chance to react when it returns. No background is set, which lets the sampled
    // pixels be compared with plain colours of the scheme.
    const auto switchTo = [](const QString &preset, const QString &language) {
        ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
            {.presetId = preset, .background = AppBackgroundSpec::noBackground()}));
        AppLanguage::setOverride(QLocale(language));
        blockingWait(LocalizationRuntime::current()->setLocale(language));
        panelsSettle();
    };
    switchTo(AppAppearanceState::defaults().presetId, QStringLiteral("en"));
    makeFrame(chapter);
    open(DesktopWorkPanel::bookAnalysis);
    // Turns null if the panel is destroyed, so a rebuilt panel makes the comparison below fail and
    // not pass by chance on a reused address.
    const QPointer<QWidget> analysis = panel();
    ASSERT_TRUE(analysis);
    const auto *hint = analysis->findChild<QLabel *>(QStringLiteral("desktop-book-analysis-hint"));
    const auto *title = analysis->findChild<QLabel *>(QStringLiteral("desktop-work-panel-title"));
    const auto *run = analysis->findChild<QPushButton *>(QStringLiteral("desktop-book-analysis-run"));
    ASSERT_TRUE(hint && title && run);
    const QString englishHint = hint->text();
    // Sampled in the middle, 12 above the lower edge, where the card is bare of content. The point
    // is mapped into the window because the whole window is grabbed.
    const QColor lightCard = window.grab().toImage().pixelColor(analysis->mapTo(&window, QPoint(analysis->width() / 2, analysis->height() - 12)));

    switchTo(QStringLiteral("night_voyage"), QStringLiteral("zh"));
    // The same object, and the labels fetched before the switch are still used below: their texts
    // and colours must have been changed in place.
    ASSERT_EQ(panel(), analysis.data()) << "the panel was built again";
    const AppColorScheme &night = ThemeService::instance()->theme().scheme;
    EXPECT_EQ(run->text(), QStringLiteral("开始分析"));
    EXPECT_EQ(run->accessibleName(), QStringLiteral("开始分析"));
    EXPECT_NE(hint->text(), englishHint);
    EXPECT_EQ(title->accessibleName(), DesktopWorkPanelInfo::of(DesktopWorkPanel::bookAnalysis).label());
    EXPECT_EQ(hint->palette().color(QPalette::WindowText), night.onSurfaceVariant);
    const QColor nightCard = window.grab().toImage().pixelColor(analysis->mapTo(&window, QPoint(analysis->width() / 2, analysis->height() - 12)));
    EXPECT_EQ(nightCard.rgb(), night.surfaceContainerLowest.rgb());
    EXPECT_NE(nightCard.rgb(), lightCard.rgb());

    // The settings panel is built again, but not while something in it waits for an answer.
    open(DesktopWorkPanel::editorSettings);
    const QPointer<QWidget> settingsPanel = panel();
    ASSERT_TRUE(settingsPanel && panelTexts(settingsPanel).contains(QStringLiteral("写作视图")));
    // Marks work as running on a button inside the panel, just as a real request would, until it
    // is reset.
    auto waiting = std::make_unique<SharedViewWork>(settingsPanel->findChild<QPushButton *>(QStringLiteral("desktop-layout-save-default")));
    switchTo(AppAppearanceState::defaults().presetId, QStringLiteral("en"));
    EXPECT_EQ(panel(), settingsPanel.data());
    // Still the Chinese text after the switch to English: the rebuilding is put off as a whole,
    // not done in part.
    EXPECT_TRUE(panelTexts(settingsPanel).contains(QStringLiteral("写作视图")));
    // Ending the work is what sets off the postponed rebuilding; no further change of theme or
    // language is needed.
    waiting.reset();
    panelsSettle();
    ASSERT_TRUE(panel());
    EXPECT_NE(panel(), settingsPanel.data());
    EXPECT_TRUE(panelTexts(panel()).contains(QStringLiteral("Writing view"))) << panelTexts(panel()).join('|').toStdString();
    // Rebuilding must not look like closing: the same panel stays the active one.
    EXPECT_TRUE(frame->activePanel() == DesktopWorkPanel::editorSettings);
    // The theme is shared by the process and is put back here; the language is already English
    // again after the last switch.
    ThemeService::instance()->apply(AppAppearanceState::defaults());
}

TEST_F(DesktopFramePanelsTest, PanelsFollowThemeAndLanguage) {
    AppSettingsState state;
    state.editorKeySoundEnabled = true;
    settings->seed(nullptr, state);
    // Gives the world panel a graph to show, while the relations panel has none and is pictured
    // with its offer to create one.
    blockingWait(story().createManualGraph(work.id, QStringLiteral("world"), QStringLiteral("The Salt Coast")));
    for (const QString &preset : {QStringLiteral("default"), QStringLiteral("night_voyage")}) {
        ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
            {.presetId = preset == QLatin1String("default") ? AppAppearanceState::defaults().presetId : preset,
             .background = AppBackgroundSpec::noBackground()}));
        const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
        for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh")}) {
            AppLanguage::setOverride(QLocale(language));
            blockingWait(LocalizationRuntime::current()->setLocale(language));
            const QString suffix = preset + QLatin1Char('-') + language;
            // Built after theme and language are set, so this test looks at panels made in them
            // and not at ones that were switched.
            makeFrame(chapter);
            for (const auto which : {DesktopWorkPanel::chapterAnalysis, DesktopWorkPanel::bookAnalysis,
                                     DesktopWorkPanel::characters, DesktopWorkPanel::relations, DesktopWorkPanel::world,
                                     DesktopWorkPanel::editorSettings, DesktopWorkPanel::generalSettings}) {
                // The panels in the list all differ from the one before, so this switches each
                // time and never closes the open one.
                open(which);
                // Gives loading up to three seconds. The result is not checked: the picture is
                // taken either way and the colour check decides.
                waitUntil([&] { return panel() && !panel()->findChild<QWidget *>(QStringLiteral("desktop-chapter-analysis-loading")); }, 3000);
                // Cuts off the common start of the key, so "desktop-work-panel-world" gives a file
                // name with "world".
                const QString name = desktopWorkPanelKey(which).mid(QStringLiteral("desktop-work-panel-").size());
                const QImage image = panelsPicture(window, QStringLiteral("panel-") + name + QLatin1Char('-') + suffix);
                const QPoint inside = panel()->mapTo(&window, QPoint(panel()->width() / 2, panel()->height() - 12));
                // The world panel holds this work's graph: its map paints the canvas down there.
                if (which != DesktopWorkPanel::world) {
                    EXPECT_EQ(image.pixelColor(inside).rgb(), scheme.surfaceContainerLowest.rgb())
                        << name.toStdString() << suffix.toStdString();
                }
            }
            // A hosted cover is hidden while an overlay panel is open, so the last panel has to go
            // before the cover is pictured.
            frame->_closePanel();
            auto hosted = test::startDetached(frame->_openCoverSource(QStringLiteral("manual")));
            panelsPicture(window, QStringLiteral("cover-panel-") + suffix);
            // Closes the cover from the frame's side with the answer false, which lets the
            // source's task end before the next step.
            frame->_closeCoverPanel(false);
            ASSERT_TRUE(waitUntil([&] { return *hosted; }));

            auto menuShown = test::startDetached(frame->_showCoverSourceMenu(std::nullopt));
            QMenu *menu = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (menu = window.findChild<QMenu *>(QStringLiteral("desktop-cover-source-menu"))) && menu->isVisible(); }));
            // The menu is a window of its own: drawn into the frame's picture where it stands.
            QImage picture = window.grab().toImage();
            QPainter painter(&picture);
            // The menu's position is in screen coordinates and is brought into those of the
            // window, so it lands where the user would see it.
            painter.drawImage(window.mapFromGlobal(menu->pos()), menu->grab().toImage());
            painter.end();
            const QString folder = qEnvironmentVariable("INKVALE_SCREENSHOT_DIR");
            if (!folder.isEmpty()) picture.save(QDir(folder).filePath(QStringLiteral("cover-menu-") + suffix + QStringLiteral(".png")));
            // The menu's task waits for it to close; ending it here keeps it from reaching into
            // the next round, where the frame is replaced.
            menu->hide();
            ASSERT_TRUE(waitUntil([&] { return *menuShown; }));
        }
    }
    // Language and theme are shared by the whole process, so both go back to what the tests that
    // follow expect.
    AppLanguage::setOverride(QLocale(QStringLiteral("en")));
    blockingWait(LocalizationRuntime::current()->setLocale(QStringLiteral("en")));
    ThemeService::instance()->apply(AppAppearanceState::defaults());
}

} // namespace
