/*
 * Drives the relationship map through real clicks, toolbar buttons and sheets, and checks the
 * result on the map as well as in the database behind it. Page builds the texts, repository, work,
 * graph and window in that order; a test adds its lanes, calls open() to host the map, then clicks
 * or presses. The host answers each request in a coroutine and appends a name to finished(), so
 * tests wait for that count before they look at titles or stored rows. Texts, theme and the
 * animation switch are process-wide state, which is why two pages should not overlap.
 */
#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_preferences.h"
#include "app/platform/platform_profile.h"
#include "app/shell/app_sheet.h"
#include "app/theme_service.h"
#include "app/app_theme_tokens.h"
#include "features/story/graph/bond_event_inspector_sheet.h"
#include "features/story/graph/character_multi_picker_sheet.h"
#include "features/story/presentation/bond_node_reader_sheet.h"
#include "features/story/presentation/bond_outline_panel.h"
#include "features/story/presentation/bond_relationship_inspector_sheet.h"
#include "l10n/localization_runtime.h"
#include "manual_clock.h"
#include "story_test_support.h"

#include "bond_graph_page_host.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace bond_graph_page_host_test {

// The window as drawn, also written to INKVALE_SCREENSHOT_DIR when that is set.
QImage screenshot(QWidget &widget, const QString &name) {
    // The grab takes in the child widgets too, so a sheet open inside the window shows in the
    // picture. Callers can go on with the returned image whether or not a file was written.
    const QImage image = widget.grab().toImage();
    const QString folder = qEnvironmentVariable("INKVALE_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
    return image;
}

// Six rounds rather than one, because handling an event can post further ones, such as a layout or
// repaint that follows a rebuild. It is a fixed pause of a few milliseconds and waits for no
// condition; where a coroutine has to finish, tests use waitFinished() or waitUntil() instead.
void drain() {
    for (int i = 0; i < 6; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(1);
    }
}

// The real message tables in one language for the life of a test.
struct Texts {
    // The runtime is loaded and switched to the locale before it becomes the current one, so
    // nothing can look up a text in a half-loaded table. The language override goes with it to
    // keep both sources of the language on the same locale.
    explicit Texts(const QString &locale) {
        blockingWait(runtime.initialize(locale));
        blockingWait(runtime.setLocale(locale));
        LocalizationRuntime::setCurrent(&runtime);
        AppLanguage::setOverride(QLocale(locale));
    }
    // The body runs before the runtime member is destroyed, so the process-wide pointer is cleared
    // while its target still exists.
    ~Texts() {
        LocalizationRuntime::setCurrent(nullptr);
        AppLanguage::setOverride(std::nullopt);
    }
    // Preferences in memory keep each Texts apart: a locale set in one test cannot be read back in
    // the next.
    LocalizationRuntime runtime{std::make_shared<MemoryAppPreferences>(), AppAssetBundle::shared()};
};

// A work with a lead and the given core characters, its bond graph over a real database, and
// the map hosted as the design-graph page hosts it.
struct Page {
    // Member order matters from here on. Each initializer uses members above it, and destruction
    // runs backwards: the window goes first and takes the host and map with it, then the
    // repository and database, and the texts last, so widgets can still use both while they are
    // torn down.
    Texts texts;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    StoryFixture fx;
    // Gives the fixture a repository over its own database and store but with this page's manual
    // clock. It runs before newWork(), and afterwards repo and fx.repository are the same object.
    std::shared_ptr<StoryRepository> repo = [this] {
        fx.repository = std::make_shared<StoryRepository>(fx.database, fx.store, clock);
        return fx.repository;
    }();
    StoryWork work = fx.newWork(QStringLiteral("Lantern"));
    StoryGraph graph = blockingWait(repo->createEmptyBondGraph(work.id));
    QHash<QString, QString> characters;
    QWidget window;
    BondGraphPageHost *host = nullptr;

    // The lead is saved before any host exists, so the map opens with a protagonist called Lin
    // Zhou. Animations are switched off for the whole process, as card positions must be final
    // when a click is aimed at them. The margins are zero so that the host fills the window, and
    // the window has to be exposed before it can be clicked or grabbed.
    explicit Page(const QString &locale = QStringLiteral("en"), int width = 1100) : texts(locale) {
        CanvasViewController::animationsEnabled = false;
        character(QStringLiteral("Lin Zhou"), StoryCharacterRoleTier::lead);
        new QVBoxLayout(&window);
        window.layout()->setContentsMargins(0, 0, 0, 0);
        window.resize(width, 760);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Returns the id that lanes and pickers use for the character and also files it under the
    // name; a second character of the same name would replace that entry.
    QString character(const QString &name, StoryCharacterRoleTier tier) {
        StoryCharacterDraft draft;
        draft.characterName = name;
        draft.roleTier = tier;
        const QString id = blockingWait(repo->saveCharacter(draft, work.id)).id;
        characters.insert(name, id);
        return id;
    }

    // Writes straight to the repository and not through the host, so tests call it before open().
    // The character is new and a secondary lead. Events are numbered from 1: lane("Su He", 2)
    // stores "Su He event 1" and "Su He event 2", while 0 gives a lane without events.
    StoryGraphNode lane(const QString &name, int events) {
        const QString id = character(name, StoryCharacterRoleTier::secondaryLead);
        const StoryGraphNode made = blockingWait(repo->addBondCharacterColumn(id, graph.id, work.id));
        for (int i = 0; i < events; ++i) {
            blockingWait(repo->addBondEventNode(made.id, graph.id, work.id, QStringLiteral("manual"),
                                                name + QStringLiteral(" event ") + QString::number(i + 1)));
        }
        return made;
    }

    // Needs to run before map(), click() or anything else that reaches through host, which is null
    // until then. The window owns the host. Waiting for the outline state alone would not do,
    // since clicks need cards; a canvas generation above 0 tells that the canvas has been built at
    // least once.
    BondRelationshipWorkspace *open(bool readOnly = false) {
        auto store = std::make_shared<BondRelationshipViewPreferencesStore>(std::make_shared<MemoryAppPreferences>());
        host = new BondGraphPageHost(repo, work, graph.id, store, readOnly, &window);
        window.layout()->addWidget(host);
        BondRelationshipWorkspace *workspace = host->workspace();
        EXPECT_TRUE(waitUntil([=] { return workspace->outlineStateReady() && workspace->canvasGeneration() > 0; }));
        drain();
        return workspace;
    }

    BondRelationshipWorkspace *map() const { return host->workspace(); }
    // A copy, so it stays valid when the map is rebuilt, but it does not follow later changes;
    // read it again after each operation. An unknown id gives an empty node, which lets a wait
    // poll for a title or subtitle without a null check.
    BondOutlineNode outlineNode(const QString &id) const {
        const BondOutlineNode *found = map()->_node(id);
        return found ? *found : BondOutlineNode();
    }
    QStringList laneTitles() const {
        QStringList titles;
        for (const BondOutlineNode &lane : map()->outline().root.children) titles << lane.title;
        return titles;
    }
    // Goes from scene coordinates through the viewport transform, so the click lands on the card
    // at the current zoom and scroll. The card must be on the canvas, which the events of a folded
    // lane are not. Clicking a node that is already selected opens its reader instead of selecting
    // it.
    void click(const QString &id) {
        TreeGraphView *canvas = map()->canvas();
        const QPoint point = canvas->viewportTransform().map(canvas->card(id)->sceneBoundingRect().center()).toPoint();
        QTest::mouseClick(canvas->viewport(), Qt::LeftButton, {}, point);
        drain();
    }
    // Looks the button up by object name on the toolbar, which needs an editable map with a
    // suitable node selected. The assertions leave only this helper: the test itself carries on
    // after a failed press and then fails at its next wait.
    void press(const char *key) {
        ASSERT_NE(map()->nodeToolbar(), nullptr);
        auto *button = map()->nodeToolbar()->findChild<QToolButton *>(QLatin1String(key));
        ASSERT_NE(button, nullptr) << key;
        button->click();
        drain();
    }
    // The sheet of that type on the topmost open layer.
    template <typename Sheet>
    Sheet *waitForSheet() {
        // Filled in by the condition below and still null if the wait runs out, hence the null
        // checks in the tests. Finished frames are passed over because a closed sheet can linger
        // for a moment; otherwise a second picker could be mistaken for the one just confirmed.
        Sheet *sheet = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            AppSheetFrame *frame = AppSheetFrame::topmostIn(&window);
            return frame && !frame->isFinished() && (sheet = frame->findChild<Sheet *>()) != nullptr;
        }));
        return sheet;
    }
    // Counts from the creation of the host, not from the last call. The second edit of a test
    // therefore has to be awaited with times = 2; with 1 the wait would return at once on the
    // strength of the first.
    bool waitFinished(const QString &name, qsizetype times = 1) {
        return waitUntil([&] { return host->finished().count(name) >= times; });
    }
    // Reads the graph afresh from the repository, so it can tell a change that was stored from one
    // that only shows on the map.
    qsizetype storedNodes(const char *type) {
        qsizetype count = 0;
        for (const StoryGraphNode &node : blockingWait(repo->getGraphBundle(graph.id)).nodes) {
            if (node.nodeType == QLatin1String(type)) ++count;
        }
        return count;
    }
};

// Lin Zhou is the lead, Su He already has a lane and Old Zhou is supporting, which leaves Chen Mo
// and Xu Qing to offer. The lane is stored before its editor opens, so cancelling has to delete it
// again and not merely skip a save.
TEST(BondGraphPageHostTest, AddingALaneOffersCoreCharactersNotInTheGraphAndACancelledEditorTakesItBack) {
    Page page;
    page.lane(QStringLiteral("Su He"), 1);
    const QString chenMo = page.character(QStringLiteral("Chen Mo"), StoryCharacterRoleTier::secondaryLead);
    page.character(QStringLiteral("Old Zhou"), StoryCharacterRoleTier::supporting);
    page.character(QStringLiteral("Xu Qing"), StoryCharacterRoleTier::secondaryLead);
    page.open();
    page.click(page.map()->outline().root.id);
    page.press("bond-toolbar-add-relationship");

    // Neither the protagonist's lead, a lane's character nor a supporting one is offered.
    auto *picker = page.waitForSheet<CharacterMultiPickerSheet>();
    ASSERT_TRUE(waitUntil([&] { return picker->isFullyBuilt(); }));
    // Read only once the picker reports itself built, as its characters are not all there when the
    // sheet appears.
    QStringList offered;
    for (const StoryCharacterProfile &profile : picker->characters()) offered << profile.characterName;
    // Sorted because the order in which the picker lists them is not what is checked.
    offered.sort();
    EXPECT_EQ(offered, (QStringList{"Chen Mo", "Xu Qing"}));
    picker->_toggleSelection(chenMo, true);
    picker->confirm();

    // The new lane is on the map and selected before its editor opens.
    auto *editor = page.waitForSheet<BondRelationshipInspectorSheet>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(page.laneTitles(), (QStringList{"Su He", "Chen Mo"}));
    // A new lane goes to the end, so the last child of the protagonist is the one just added. The
    // id is kept, as the node itself is replaced with each rebuild.
    const QString added = page.map()->outline().root.children.last().id;
    EXPECT_EQ(page.host->selectedNodeId(), added);
    // The spaces around the type are there on purpose: they have to be gone from the subtitle,
    // where type and state are joined as "rival · wary".
    editor->typeField()->setText(QStringLiteral(" rival "));
    editor->stateField()->setText(QStringLiteral("wary"));
    editor->saveButton()->click();
    ASSERT_TRUE(page.waitFinished(QStringLiteral("addRelationship")));
    EXPECT_EQ(page.outlineNode(added).subtitle, QStringLiteral("rival · wary"));

    // A second lane whose editor is cancelled goes again.
    page.map()->_selectNode(page.map()->outline().root.id);
    drain();
    page.press("bond-toolbar-add-relationship");
    picker = page.waitForSheet<CharacterMultiPickerSheet>();
    ASSERT_TRUE(waitUntil([&] { return picker->isFullyBuilt(); }));
    // Only Xu Qing is left, since Chen Mo got a lane in the first round.
    ASSERT_EQ(picker->characters().size(), 1);
    picker->_toggleSelection(picker->characters().first().characterBlockId, true);
    picker->confirm();
    editor = page.waitForSheet<BondRelationshipInspectorSheet>();
    ASSERT_NE(editor, nullptr);
    // Counted while the editor is still open: the third lane already exists and cancelling is what
    // removes it.
    EXPECT_EQ(page.laneTitles().size(), 3);
    editor->cancelButton()->click();
    ASSERT_TRUE(page.waitFinished(QStringLiteral("addRelationship"), 2));
    EXPECT_EQ(page.laneTitles(), (QStringList{"Su He", "Chen Mo"}));
    // The database is asked as well, because the title list above would also be right if the lane
    // had only vanished from the map.
    EXPECT_EQ(page.storedNodes("bond_character"), 2);
}

// The same toolbar button opens the relationship editor on a lane and the event inspector on an
// event. Cancelling here must leave the lane alone, unlike cancelling the editor of a lane that
// was only just added.
TEST(BondGraphPageHostTest, EditOpensTheEditorOfTheLevelAndASaveShowsOnTheMap) {
    Page page;
    const StoryGraphNode lane = page.lane(QStringLiteral("Su He"), 2);
    page.open();
    page.click(lane.id);
    page.press("bond-toolbar-edit");
    auto *editor = page.waitForSheet<BondRelationshipInspectorSheet>();
    ASSERT_NE(editor, nullptr);
    // A lane made by the helper has a character but no relationship type yet.
    EXPECT_EQ(editor->typeField()->text(), QString());
    editor->typeField()->setText(QStringLiteral("mentor"));
    editor->stateField()->setText(QStringLiteral("estranged"));
    editor->saveButton()->click();
    ASSERT_TRUE(page.waitFinished(QStringLiteral("edit")));
    ASSERT_TRUE(waitUntil([&] { return page.outlineNode(lane.id).subtitle == QStringLiteral("mentor · estranged"); }));

    // The reopened editor starts from what was stored.
    page.press("bond-toolbar-edit");
    editor = page.waitForSheet<BondRelationshipInspectorSheet>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->typeField()->text(), QStringLiteral("mentor"));
    editor->cancelButton()->click();
    // A cancelled edit is also reported as finished, so this is the second "edit" and the event's
    // save below becomes the third.
    ASSERT_TRUE(page.waitFinished(QStringLiteral("edit"), 2));
    EXPECT_EQ(page.storedNodes("bond_character"), 1);

    // Kept as an id, because the save rebuilds the outline and the canvas and replaces the node
    // and card objects.
    const QString event = page.map()->outline().root.children.first().children.first().id;
    page.click(event);
    page.press("bond-toolbar-edit");
    auto *inspector = page.waitForSheet<BondEventInspectorSheet>();
    ASSERT_NE(inspector, nullptr);
    EXPECT_EQ(inspector->titleField()->text(), QStringLiteral("Su He event 1"));
    inspector->titleField()->setText(QStringLiteral("Harbour quarrel"));
    inspector->saveButton()->click();
    ASSERT_TRUE(page.waitFinished(QStringLiteral("edit"), 3));
    ASSERT_TRUE(waitUntil([&] { return page.map()->_node(event) && page.outlineNode(event).title == "Harbour quarrel"; }));
    // The card carries its own copy of the title, so a correct outline does not yet prove that the
    // canvas was redrawn.
    EXPECT_EQ(page.map()->canvas()->card(event)->content().title, QStringLiteral("Harbour quarrel"));
}

// The event is added with an event selected, not a lane, so the lane has to be worked out from the
// selection. Using the second lane shows that the new event does not simply go to the first one.
TEST(BondGraphPageHostTest, AnEventAddedBesideAnEventJoinsItsLaneAndStaysWhenItsInspectorCloses) {
    Page page;
    page.lane(QStringLiteral("Su He"), 1);
    const StoryGraphNode other = page.lane(QStringLiteral("Chen Mo"), 2);
    page.open();
    // Its events need cards on the canvas before one can be clicked, so the lane is unfolded and
    // the map refreshed first.
    page.map()->_expandNode(other.id);
    page.map()->refresh();
    drain();
    const QString event = page.map()->outline().nodesById.value(other.id).children.last().id;
    page.click(event);
    page.press("bond-toolbar-add-event");
    auto *inspector = page.waitForSheet<BondEventInspectorSheet>();
    ASSERT_NE(inspector, nullptr);
    const QList<BondOutlineNode> events = page.outlineNode(other.id).children;
    // Two events from the setup plus the new one, which is already stored and selected while its
    // inspector is open.
    ASSERT_EQ(events.size(), 3);
    // The new event carries this Chinese title even though the page runs in English.
    EXPECT_EQ(events.last().title, QStringLiteral("新事件"));
    EXPECT_EQ(page.host->selectedNodeId(), events.last().id);
    AppSheetFrame::topmostIn(&page.window)->reject();
    ASSERT_TRUE(page.waitFinished(QStringLiteral("addEvent")));
    EXPECT_EQ(page.outlineNode(other.id).children.size(), 3);
    // One event of Su He and three of Chen Mo. Closing the inspector keeps the event, whereas a
    // cancelled editor takes a new lane away.
    EXPECT_EQ(page.storedNodes("bond_event"), 4);
}

// Runs the same deletion refused, accepted and aimed at the protagonist. All three end in a
// finished "delete", so the count only says that the request was dealt with and the stored nodes
// say what became of it.
TEST(BondGraphPageHostTest, DeletingAsksThenTakesALaneWithItsEventsAndNamesIt) {
    Page page;
    const StoryGraphNode lane = page.lane(QStringLiteral("Su He"), 2);
    const StoryGraphNode kept = page.lane(QStringLiteral("Chen Mo"), 1);
    page.open();
    // Has to be set before the button is pressed, as the host asks this function in the course of
    // the deletion.
    page.host->confirmDelete = [](const BondOutlineNode &) { return false; };
    page.click(lane.id);
    page.press("bond-toolbar-delete");
    ASSERT_TRUE(page.waitFinished(QStringLiteral("delete")));
    EXPECT_EQ(page.storedNodes("bond_character"), 2);

    page.host->confirmDelete = [](const BondOutlineNode &) { return true; };
    // Selecting by id works whether or not the lane is still selected; a click on a selected card
    // would open the reader.
    page.map()->_selectNode(lane.id);
    drain();
    page.press("bond-toolbar-delete");
    ASSERT_TRUE(page.waitFinished(QStringLiteral("delete"), 2));
    EXPECT_EQ(page.laneTitles(), QStringList{"Chen Mo"});
    // Both events of Su He went with their lane and the single one of Chen Mo stays.
    EXPECT_EQ(page.storedNodes("bond_event"), 1);
    // The selection is dropped together with the node, so the page is not left pointing at an id
    // that is gone.
    EXPECT_EQ(page.host->selectedNodeId(), std::nullopt);
    EXPECT_EQ(page.map()->canvas()->card(lane.id), nullptr);
    auto *snack = page.window.findChild<QLabel *>(QStringLiteral("appSnackBar"));
    ASSERT_NE(snack, nullptr);
    EXPECT_EQ(snack->text(), QString::fromUtf8("Deleted “Su He”"));

    // The protagonist is never deleted, even if asked.
    page.map()->params().onDeleteNode(page.map()->outline().root);
    // Called through the map's callback, past the toolbar, so it is the page itself that has to
    // refuse.
    ASSERT_TRUE(page.waitFinished(QStringLiteral("delete"), 3));
    EXPECT_EQ(page.storedNodes("bond_protagonist"), 1);
    EXPECT_EQ(page.laneTitles(), QStringList{"Chen Mo"});
    Q_UNUSED(kept);
}

// Calls the reorder callback directly, with no dragging involved. The target is a position among
// the lanes, counted from 0: Xu Qing goes from the third place to 0 and the other two move down
// one.
TEST(BondGraphPageHostTest, AMovedLaneTakesItsPlaceAndAnIndexPastTheEndPutsItLast) {
    Page page;
    page.lane(QStringLiteral("Su He"), 1);
    page.lane(QStringLiteral("Chen Mo"), 0);
    const StoryGraphNode third = page.lane(QStringLiteral("Xu Qing"), 2);
    page.open();
    page.map()->params().onReorderRelationship(page.outlineNode(third.id), 0);
    ASSERT_TRUE(page.waitFinished(QStringLiteral("reorder")));
    EXPECT_EQ(page.laneTitles(), (QStringList{"Xu Qing", "Su He", "Chen Mo"}));
    // The lane moves with its two events; only its place among the lanes changes.
    EXPECT_EQ(page.outlineNode(third.id).children.size(), 2);
    // The node is read again because the first move rebuilt the outline. With three lanes, 99 is
    // beyond the last position and means the end, not an error.
    page.map()->params().onReorderRelationship(page.outlineNode(third.id), 99);
    ASSERT_TRUE(page.waitFinished(QStringLiteral("reorder"), 2));
    EXPECT_EQ(page.laneTitles(), (QStringList{"Su He", "Chen Mo", "Xu Qing"}));
}

// Separates what only changes the view, such as selecting, reading and folding, from what would
// write to the database: there is no toolbar and the lane cannot be moved.
TEST(BondGraphPageHostTest, AReadOnlyWorkSelectsReadsAndFoldsButEditsNothing) {
    Page page;
    const StoryGraphNode lane = page.lane(QStringLiteral("Su He"), 2);
    BondRelationshipWorkspace *map = page.open(true);
    page.click(lane.id);
    EXPECT_EQ(page.host->selectedNodeId(), lane.id);
    EXPECT_EQ(map->nodeToolbar(), nullptr);
    // No toolbar below them: the zoom controls keep their low place.
    EXPECT_EQ(map->canvasControls()->geometry().bottom() + 1, map->canvasArea()->height() - 16);
    EXPECT_FALSE(map->_canReorderNode(lane.id));

    // A second click reads the lane in the node reader, which gives the keyboard back on close.
    map->canvas()->setFocus();
    page.click(lane.id);
    auto *reader = page.waitForSheet<BondNodeReaderSheet>();
    ASSERT_NE(reader, nullptr);
    // This part of the reader is looked up to show that it opened for a lane with its character.
    EXPECT_NE(reader->findChild<QWidget *>(QStringLiteral("bond-reader-character")), nullptr);
    QTest::keyClick(AppSheetFrame::topmostIn(&page.window), Qt::Key_Escape);
    // The sheet goes away some time after the key press, and the focus is checked only once no
    // layer is open any more.
    ASSERT_TRUE(waitUntil([&] { return AppSheetFrame::topmostIn(&page.window) == nullptr; }));
    EXPECT_EQ(QApplication::focusWidget(), map->canvas());

    map->_toggleCollapse(lane.id);
    drain();
    // The protagonist and the folded lane; the two events have left the canvas but, as the next
    // check shows, not the database.
    EXPECT_EQ(map->canvas()->graph().nodes().size(), 2);
    EXPECT_EQ(page.storedNodes("bond_event"), 2);
}

// Expects the same name and description from a card on the canvas and from its row in the outline.
// Chen Mo has no events and is there to make the protagonist's count 2.
TEST(BondGraphPageHostTest, CardsAndRowsTellTheirLevelAndCountToScreenReaders) {
    Page page;
    const StoryGraphNode lane = page.lane(QStringLiteral("Su He"), 2);
    page.lane(QStringLiteral("Chen Mo"), 0);
    BondRelationshipWorkspace *map = page.open();
    // The event needs a card before its accessible text can be asked for.
    map->_expandNode(lane.id);
    map->refresh();
    drain();
    const QString hero = map->outline().root.id;
    const QString event = map->outline().nodesById.value(lane.id).children.first().id;
    const struct {
        QString id;
        QString name;
        QString description;
    } cases[] = {
        {hero, QStringLiteral("Lin Zhou"), QStringLiteral("Protagonist · 2 relationships")},
        {lane.id, QStringLiteral("Su He"), QStringLiteral("Relationship · 2 events")},
        {event, QStringLiteral("Su He event 1"), QStringLiteral("Event")},
    };
    auto *panel = map->outlineSidePanel()->findChild<BondOutlinePanel *>(QStringLiteral("bond-outline-panel"));
    ASSERT_NE(panel, nullptr);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Cards are asked through the accessibility interface, the way a screen reader gets at
        // them, while the rows are read from the widget properties.
        QAccessibleInterface *card = QAccessible::queryAccessibleInterface(map->canvas()->card(c.id));
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->text(QAccessible::Name), c.name);
        EXPECT_EQ(card->text(QAccessible::Description), c.description);
        ASSERT_NE(panel->row(c.id), nullptr);
        EXPECT_EQ(panel->row(c.id)->accessibleName(), c.name);
        EXPECT_EQ(panel->row(c.id)->accessibleDescription(), c.description);
    }
}

// The map and its sheets in both theme families and both languages, saved to
// INKVALE_SCREENSHOT_DIR when it is set; the canvas takes the theme's surface.
TEST(BondGraphPageHostLookTest, TheMapAndItsSheetsInThemesAndLanguages) {
    // Two presets by two languages make four rounds, each with an empty map and a filled one. The
    // tag, for example "warm_paper-en", keeps the picture files apart. The theme is applied before
    // a page is built, so its widgets start out in it.
    for (const char *preset : {"warm_paper", "night_voyage"}) {
        ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith({.presetId = QString::fromLatin1(preset)}));
        for (const char *language : {"en", "zh"}) {
            const QString tag = QString::fromLatin1(preset) + u'-' + QString::fromLatin1(language);
            SCOPED_TRACE(tag.toStdString());
            {
                // The inner scope ends this page before the next one is built. Texts clears the
                // current runtime on destruction, so a page that died later would take the texts
                // away from its successor.
                Page empty(QString::fromLatin1(language));
                BondRelationshipWorkspace *map = empty.open();
                EXPECT_EQ(map->emptyHint()->text(), QString::fromLatin1(language) == QLatin1String("zh")
                                                         ? QStringLiteral("还没有人物关系，点击主角节点添加")
                                                         : QStringLiteral("No relationships yet. Tap the protagonist node to add one."));
                const QImage shot = screenshot(empty.window, QStringLiteral("bond-empty-") + tag);
                // The picture covers the whole window, so a point of the canvas area is mapped to
                // window coordinates first. The map is empty here, which leaves that spot to the
                // background.
                const QColor canvas = shot.pixelColor(map->canvasArea()->mapTo(&empty.window, QPoint(40, 300)));
                EXPECT_EQ(AppThemeContrast::isDark(canvas), QString::fromLatin1(preset) == QLatin1String("night_voyage"));
            }
            Page page(QString::fromLatin1(language));
            // Puts a rhythm graph into the same work before the map opens, ahead of the rhythm
            // picker that is photographed further down.
            blockingWait(page.repo->createRhythmGraphSeed(QStringLiteral("territory-xianxia"), page.work.id));
            const bool zh = QString::fromLatin1(language) == QLatin1String("zh");
            const StoryGraphNode lane = page.lane(zh ? QStringLiteral("苏禾") : QStringLiteral("Su He"), 2);
            page.lane(zh ? QStringLiteral("陈默") : QStringLiteral("Chen Mo"), 3);
            BondRelationshipWorkspace *map = page.open();
            page.click(lane.id);
            screenshot(page.window, QStringLiteral("bond-lanes-") + tag);

            page.press("bond-toolbar-edit");
            ASSERT_NE(page.waitForSheet<BondRelationshipInspectorSheet>(), nullptr);
            screenshot(page.window, QStringLiteral("bond-relationship-inspector-") + tag);
            AppSheetFrame::topmostIn(&page.window)->reject();
            ASSERT_TRUE(page.waitFinished(QStringLiteral("edit")));

            const QString event = map->outline().nodesById.value(lane.id).children.first().id;
            page.click(event);
            page.press("bond-toolbar-edit");
            auto *inspector = page.waitForSheet<BondEventInspectorSheet>();
            ASSERT_NE(inspector, nullptr);
            // Without this the picture could be taken before the chapters are in the inspector.
            ASSERT_TRUE(waitUntil([&] { return inspector->chaptersLoaded(); }));
            screenshot(page.window, QStringLiteral("bond-event-inspector-") + tag);
            inspector->rhythmField()->click();
            // The picker opens as a layer above the inspector. The top frame not containing the
            // inspector is the sign that it is there, as the inspector stays open beneath.
            ASSERT_TRUE(waitUntil([&] {
                AppSheetFrame *top = AppSheetFrame::topmostIn(&page.window);
                return top && !top->isAncestorOf(inspector);
            }));
            drain();
            screenshot(page.window, QStringLiteral("bond-rhythm-picker-") + tag);
            // Two layers are closed one after the other, picker first. Events are processed in
            // between so that the next topmost frame is the inspector, whose closing finishes the
            // edit.
            AppSheetFrame::topmostIn(&page.window)->reject();
            drain();
            AppSheetFrame::topmostIn(&page.window)->reject();
            ASSERT_TRUE(page.waitFinished(QStringLiteral("edit"), 2));

            // The event is still selected after its edit, so a single click is enough to open the
            // reader.
            page.click(event);
            ASSERT_NE(page.waitForSheet<BondNodeReaderSheet>(), nullptr);
            drain();
            screenshot(page.window, QStringLiteral("bond-reader-event-") + tag);
            AppSheetFrame::topmostIn(&page.window)->reject();
            ASSERT_TRUE(waitUntil([&] { return AppSheetFrame::topmostIn(&page.window) == nullptr; }));
            // Selected by id first, because a click on an unselected lane would only select it;
            // the click after that opens the reader.
            page.map()->_selectNode(lane.id);
            page.click(lane.id);
            ASSERT_NE(page.waitForSheet<BondNodeReaderSheet>(), nullptr);
            drain();
            screenshot(page.window, QStringLiteral("bond-reader-lane-") + tag);
            AppSheetFrame::topmostIn(&page.window)->reject();
            ASSERT_TRUE(waitUntil([&] { return AppSheetFrame::topmostIn(&page.window) == nullptr; }));

            // A narrow window keeps the outline in a drawer.
            page.window.resize(700, 760);
            drain();
            page.host->controller()->showOutline();
            ASSERT_TRUE(waitUntil([&] { return AppSheetFrame::topmostIn(&page.window) != nullptr; }));
            // Gives the drawer time to settle into place before it is photographed.
            QTest::qWait(300);
            screenshot(page.window, QStringLiteral("bond-drawer-") + tag);
            AppSheetFrame::topmostIn(&page.window)->reject();
            drain();
        }
    }
    // The theme belongs to the process, so the defaults are put back for whatever test runs next.
    ThemeService::instance()->apply(AppAppearanceState::defaults());
}

} // namespace bond_graph_page_host_test
