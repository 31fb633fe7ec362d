/*
 * Drives the relationship event list, the relationship editor and the event editor through a real
 * router in a window, and compares what they show with what the database holds afterwards. The
 * fixture builds two works with graphs through the repositories, and its SQL helpers set payloads
 * and sort orders directly. Tests open a page by route name or by a click, wait until it has
 * loaded, act on it and read the stored graph back. Loading and saving run asynchronously, so
 * later states are polled with waitUntil. Where a page must not write, a text dump of the story
 * tables is compared before and after.
 */
#include "library_test_support.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include "app/navigation/app_route_result.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_tasks.h"
#include "app/theme_service.h"
#include "data/database/app_database.h"
#include "features/library/presentation/library_bond_edit_pages.h"
#include "features/library/presentation/library_bond_events_page.h"
#include "features/story/domain/story_graph_bundle.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "features/story/domain/story_character_profile.h"
#include "features/story/graph/bond_event_inspector_sheet.h"
#include "features/story/presentation/record_origin_badge.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_text.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace inkvale;
using ViewState = LibraryBondEventsPage::ViewState;

namespace {

using Params = QHash<QString, QString>;

// A work with a relationship graph (the protagonist, lane A with two events, lane B with
// three), a rhythm tree and a world graph, and a second work with a relationship graph of its
// own, on the library's real database with the router in a window.
class BondPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        runtime = test::bootstrapLibrary();
        test::showRouter(window, *runtime, QSize(1000, 760));
        work = create(QStringLiteral("Lantern"));
        other = create(QStringLiteral("Frost"));
        character(QStringLiteral("林舟"), StoryCharacterRoleTier::lead, work.id);
        graph = blockingWait(story().createEmptyBondGraph(work.id));
        // A lane is the graph node of a character, so the character is saved first. The id of that
        // node, not the character's, is what the routes take as laneId.
        laneA = lane(character(QStringLiteral("苏禾"), StoryCharacterRoleTier::secondaryLead, work.id), graph, work);
        laneB = lane(character(QStringLiteral("陈默"), StoryCharacterRoleTier::secondaryLead, work.id), graph, work);
        // The order of creation matters: while sort orders are untouched, the tests expect the
        // events of a lane listed in this order.
        a1 = event(laneA, work, QStringLiteral("初遇"));
        a2 = event(laneA, work, QStringLiteral("决裂"));
        b1 = event(laneB, work, QStringLiteral("同行"));
        b2 = event(laneB, work, QStringLiteral("误会"));
        b3 = event(laneB, work, QStringLiteral("和解"));
        blockingWait(story().createEmptyRhythmGraph(work.id));
        // Belongs to the right work but is not a relationship graph, which makes it a wrong target
        // for the bond routes.
        world = blockingWait(story().createManualGraph(work.id, QStringLiteral("world"), QStringLiteral("World")));
        otherGraph = blockingWait(story().createEmptyBondGraph(other.id));
        // The second work gets a real lane and event, so that a path mixing them with the first
        // work is refused because of the work and not because rows are missing.
        otherLane = lane(character(QStringLiteral("许青"), StoryCharacterRoleTier::secondaryLead, other.id), otherGraph, other);
        otherEvent = event(otherLane, other, QStringLiteral("远行"));
    }
    void TearDown() override {
        // Closed while the services that its pages use still exist; the runtime is disposed after
        // that.
        window.close();
        blockingWait(runtime->dispose());
    }

    // The reference is good for as long as the runtime's registry holds the repository, so do not
    // keep it past TearDown.
    StoryWorkspaceRepository &works() const { return *runtime->services().get<StoryWorkspaceRepository>(); }
    StoryRepository &story() const { return *works().sharedStoryRepository(); }
    AppRouter &router() const { return *runtime->router(); }

    PlumetWork create(const QString &title) {
        PlumetWorkDraft draft;
        draft.title = title;
        return blockingWait(works().createWork(draft));
    }
    QString character(const QString &name, StoryCharacterRoleTier tier, const QString &workId) {
        StoryCharacterDraft draft;
        draft.characterName = name;
        draft.roleTier = tier;
        return blockingWait(story().saveCharacter(draft, workId)).id;
    }
    StoryGraphNode lane(const QString &characterId, const StoryGraph &in, const PlumetWork &of) {
        return blockingWait(story().addBondCharacterColumn(characterId, in.id, of.id));
    }
    // The graph comes from the lane, so an event cannot be put into a different graph than its
    // lane by mistake.
    StoryGraphNode event(const StoryGraphNode &lane, const PlumetWork &of, const QString &title) {
        return blockingWait(story().addBondEventNode(lane.id, lane.graphId, of.id, QStringLiteral("manual"), title));
    }
    // Replaces the whole payload with the given text, past the repository. A test must therefore
    // include characterGraphNodeId itself, or the event loses its link to the lane. The last
    // argument names the table that changed.
    void setPayload(const StoryGraphNode &node, const QString &payload) {
        blockingWait(works().database().execute(QStringLiteral("UPDATE story_graph_nodes SET payload_json = ? WHERE id = ?"),
                                                {SqlValue(payload), SqlValue(node.id)},
                                                {TableUpdate::any(QStringLiteral("story_graph_nodes"))}));
    }
    // Sets the order directly, so that a test can make the listed order differ from the order of
    // creation.
    void setSortOrder(const StoryGraphNode &node, qint64 order) {
        blockingWait(works().database().execute(QStringLiteral("UPDATE story_graph_nodes SET sort_order = ? WHERE id = ?"),
                                                {SqlValue(order), SqlValue(node.id)},
                                                {TableUpdate::any(QStringLiteral("story_graph_nodes"))}));
    }
    // Looks in the first work's relationship graph alone. An id that is not there gives a default
    // node, whose payload and label hold nothing of the stored ones.
    StoryGraphNode stored(const QString &id) {
        for (const StoryGraphNode &node : blockingWait(story().getGraphBundle(graph.id)).nodes) {
            if (node.id == id) return node;
        }
        return {};
    }
    QStringList eventTitles(const StoryGraphNode &of) {
        QStringList titles;
        for (const StoryGraphNode &node : blockingWait(story().getGraphBundle(of.graphId)).nodes) {
            // An event names its lane inside its payload, so the lane's id is searched for as text
            // in the JSON. The node type is checked as well, which keeps out other nodes that
            // mention the same id.
            if (node.nodeType == QLatin1String("bond_event") && node.payloadJson.contains(of.id)) titles << node.label;
        }
        return titles;
    }
    // Every story row as text, to show that a refused page wrote nothing.
    QString tables() {
        QString dump;
        for (const char *table : {"story_graphs", "story_graph_nodes", "story_graph_edges", "story_blocks"}) {
            // A fixed order makes two dumps of unchanged tables equal. The table name is put into
            // the text because SQL cannot bind a name as a parameter; it comes from the list
            // above.
            const SqlRows rows = blockingWait(
                works().database().select(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(QLatin1String(table))));
            for (int r = 0; r < rows.size(); ++r) {
                // The mark after each cell and the line break after each row keep a value that
                // moves to another column from giving the same text.
                for (int c = 0; c < rows.columnCount(); ++c) dump += rows.at(r, c).toDisplayString() + QLatin1Char('|');
                dump += QLatin1Char('\n');
            }
        }
        return dump;
    }
    QStringList snackBars() const {
        QStringList texts;
        for (QLabel *label : window.findChildren<QLabel *>(QStringLiteral("appSnackBar"))) texts << label->text();
        return texts;
    }

    Params path(const StoryGraphNode &lane) const {
        // The work id is that of the first work whatever lane is passed, while the graph id
        // follows the lane.
        return {{QStringLiteral("workId"), work.id}, {QStringLiteral("graphId"), lane.graphId}, {QStringLiteral("laneId"), lane.id}};
    }
    // Null when the current page has another type, so a test can also use it to wait until a page
    // has gone.
    template <typename Page>
    Page *top() const {
        return test::currentRoutePageOf<Page>(*runtime);
    }
    // Waits for the end of loading, whatever the outcome: list, empty or not found. GoogleTest's
    // ASSERT macros return without a value and cannot be used in a function with a result, so a
    // timeout is recorded by EXPECT and callers assert on the pointer.
    LibraryBondEventsPage *openEvents(const Params &parameters) {
        router().pushNamed(QStringLiteral("library-bond-relationship"), parameters);
        LibraryBondEventsPage *page = nullptr;
        EXPECT_TRUE(test::waitUntil([&] {
            // Looked up again on each poll, as the page may not be there yet right after the push.
            page = top<LibraryBondEventsPage>();
            return page && page->viewState() != ViewState::loading;
        }));
        return page;
    }
    LibraryBondRelationshipEditPage *openRelationship(const Params &parameters) {
        router().pushNamed(QStringLiteral("library-bond-relationship-edit"), parameters);
        LibraryBondRelationshipEditPage *page = nullptr;
        EXPECT_TRUE(test::waitUntil([&] {
            page = top<LibraryBondRelationshipEditPage>();
            return page && !page->loading();
        }));
        return page;
    }
    // Does no navigation of its own, because tests reach this page in several ways: the add
    // button, a click on a card, or the route name.
    LibraryBondEventEditPage *waitForEventPage() {
        LibraryBondEventEditPage *page = nullptr;
        EXPECT_TRUE(test::waitUntil([&] {
            page = top<LibraryBondEventEditPage>();
            return page && !page->loading();
        }));
        return page;
    }
    // The events page shown again, after the reload that follows a flow.
    LibraryBondEventsPage *waitForEventsReload(int cards) {
        LibraryBondEventsPage *page = nullptr;
        // The old list may still be on screen when a flow ends, so the expected number of cards is
        // part of the condition. The count must be above zero, since a lane without events is
        // shown as empty and not as a list.
        EXPECT_TRUE(test::waitUntil([&] {
            page = top<LibraryBondEventsPage>();
            return page && page->viewState() == ViewState::list && page->cards().size() == cards;
        })) << "cards " << cards;
        return page;
    }
    static QStringList cardTitles(const LibraryBondEventsPage *page) {
        QStringList titles;
        for (const LibraryBondEventCard *card : page->cards()) titles << card->titleText()->text();
        return titles;
    }
    QMenu *openMenu(LibraryBondEventCard *card) {
        // Carries the same point in card and in screen coordinates. The event can live on the
        // stack because sendEvent delivers it before returning.
        QContextMenuEvent press(QContextMenuEvent::Mouse, QPoint(10, 10), card->mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(card, &press);
        QMenu *menu = nullptr;
        EXPECT_TRUE(test::waitUntil([&] {
            menu = window.findChild<QMenu *>(QStringLiteral("library-bond-event-menu"));
            return menu && menu->isVisible();
        }));
        return menu;
    }

    // The order of the members sets the order of destruction: the window with its pages goes
    // before the runtime, and the data root goes last.
    test::TempDataRoot root;
    // Optional so that a test can end this scope and begin one in another language halfway
    // through.
    std::optional<test::LocaleScope> locale{std::in_place, QStringLiteral("en")};
    std::shared_ptr<AppRuntime> runtime;
    QWidget window;
    PlumetWork work;
    PlumetWork other;
    StoryGraph graph;
    StoryGraph world;
    StoryGraph otherGraph;
    StoryGraphNode laneA, laneB, a1, a2, b1, b2, b3, otherLane, otherEvent;
};

TEST_F(BondPagesTest, ListsOnlyTheLanesEventsBySortOrderWithOriginAndDetail) {
    // The title looks like markup. The card must show it letter by letter, tags included.
    const StoryGraphNode b4 = event(laneB, work, QStringLiteral("<b>旧账</b>"));
    // Change and description are trimmed and joined, so this one reads "信任→怀疑 · 雨夜同行".
    setPayload(b1, QStringLiteral(R"({"characterGraphNodeId":"%1","origin":"ai","relationshipChange":"  信任→怀疑 ","description":" 雨夜同行 "})").arg(laneB.id));
    // No origin is stored, but there is a suggestion id, and that is enough for the AI badge.
    setPayload(b2, QStringLiteral(R"({"characterGraphNodeId":"%1","sourceSuggestionId":"s1","description":"码头争执"})").arg(laneB.id));
    // A stored origin outranks the suggestion id, so the badge is not AI. The blank description
    // drops out together with the separator, leaving "和好".
    setPayload(b3, QStringLiteral(R"({"characterGraphNodeId":"%1","origin":"manual","sourceSuggestionId":"s2","relationshipChange":"和好","description":"   "})").arg(laneB.id));
    setPayload(b4, QStringLiteral(R"({"characterGraphNodeId":"%1","origin":"manual"})").arg(laneB.id));
    // Stored order differs from the order of creation.
    setSortOrder(b1, 9999);

    LibraryBondEventsPage *page = openEvents(path(laneB));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->titleLabel()->text(), laneB.label);
    EXPECT_TRUE(page->addButton()->isVisible());
    EXPECT_EQ(page->addButton()->toolTip(), QStringLiteral("Add event"));
    const struct {
        QString title;
        bool ai;
        QString detail;
    } expected[] = {
        {QStringLiteral("误会"), true, QStringLiteral("码头争执")},
        {QStringLiteral("和解"), false, QStringLiteral("和好")},
        {QStringLiteral("<b>旧账</b>"), false, QString()},
        {QStringLiteral("同行"), true, QStringLiteral("信任→怀疑 · 雨夜同行")},
    };
    // Asserted before the loop because the card index is also used on the expected array.
    ASSERT_EQ(page->cards().size(), qsizetype(std::size(expected)));
    for (int i = 0; i < page->cards().size(); ++i) {
        const LibraryBondEventCard *card = page->cards()[i];
        SCOPED_TRACE(expected[i].title.toStdString());
        EXPECT_EQ(card->titleText()->text(), expected[i].title);
        EXPECT_EQ(card->accessibleName(), expected[i].title);
        EXPECT_EQ(card->badge()->isAi(), expected[i].ai);
        EXPECT_EQ(card->detailText()->text(), expected[i].detail);
        // With nothing to say the line is hidden, not merely blank: the third card has neither a
        // change nor a description.
        EXPECT_EQ(card->detailText()->isVisible(), !expected[i].detail.isEmpty());
    }

    // The other lane shows its own two.
    router().pop();
    page = openEvents(path(laneA));
    ASSERT_TRUE(page);
    EXPECT_EQ(cardTitles(page), (QStringList{QStringLiteral("初遇"), QStringLiteral("决裂")}));
}

TEST_F(BondPagesTest, ALaneWithoutEventsSaysHowToAddOne) {
    const StoryGraphNode empty = lane(character(QStringLiteral("白露"), StoryCharacterRoleTier::secondaryLead, work.id), graph, work);
    LibraryBondEventsPage *page = openEvents(path(empty));
    ASSERT_TRUE(page);
    // Empty is a state of its own, apart from notFound: the lane exists and simply has no events.
    EXPECT_EQ(page->viewState(), ViewState::empty);
    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("library-bond-events-message"))->text(),
              QStringLiteral("No events yet. Tap + to add one."));
}

TEST_F(BondPagesTest, DeletingAsksFirstInTheInterfaceLanguage) {
    const struct {
        const char *locale;
        // One lane per language, because the flow really deletes an event and the second round
        // needs an untouched list.
        StoryGraphNode lane;
        // The titles that remain after the first event is deleted. The count before that is one
        // more: lane A goes from 2 to 1, lane B from 3 to 2.
        QStringList left;
        const char *edit, *remove, *body, *cancel, *confirm;
    } languages[] = {
        {"en", laneA, {QStringLiteral("决裂")}, "Edit event", "Delete event", "This removes “初遇” and cannot be undone.",
         "Cancel", "Delete"},
        // Any region or script of Chinese is Chinese.
        {"zh_Hant_TW", laneB, {QStringLiteral("误会"), QStringLiteral("和解")}, "编辑事件", "删除事件",
         "将删除「同行」，且无法恢复。", "取消", "删除"},
    };
    for (const auto &language : languages) {
        SCOPED_TRACE(language.locale);
        locale.reset();
        // The language is switched before the page is opened, so its texts, the menu and the
        // dialog are made in the new one.
        locale.emplace(QString::fromLatin1(language.locale));
        LibraryBondEventsPage *page = openEvents(path(language.lane));
        ASSERT_TRUE(page);
        ASSERT_EQ(page->cards().size(), language.left.size() + 1);

        QMenu *menu = openMenu(page->cards()[0]);
        ASSERT_TRUE(menu);
        ASSERT_EQ(menu->actions().size(), 2);
        EXPECT_EQ(menu->actions()[0]->text(), QString::fromUtf8(language.edit));
        EXPECT_EQ(menu->actions()[1]->text(), QString::fromUtf8(language.remove));
        menu->actions()[1]->trigger();
        // Triggering an action from code does not dismiss the popup as a click would, so it is
        // closed by hand.
        menu->close();

        // The first round cancels and asks again, the second confirms. The dialog's texts are
        // checked in both, once after the context menu and once after the long press.
        for (const bool confirm : {false, true}) {
            QPushButton *answer = nullptr;
            ASSERT_TRUE(test::waitUntil([&] {
                answer = window.findChild<QPushButton *>(confirm ? QStringLiteral("library-confirm-delete")
                                                                 : QStringLiteral("library-confirm-cancel"));
                return answer && answer->isVisible();
            }));
            EXPECT_EQ(window.findChild<QLabel *>(QStringLiteral("library-confirm-body"))->text(), QString::fromUtf8(language.body));
            EXPECT_EQ(window.findChild<QPushButton *>(QStringLiteral("library-confirm-cancel"))->text(), QString::fromUtf8(language.cancel));
            EXPECT_EQ(window.findChild<QPushButton *>(QStringLiteral("library-confirm-delete"))->text(), QString::fromUtf8(language.confirm));
            QTest::mouseClick(answer, Qt::LeftButton);
            if (!confirm) {
                // Cancelled: nothing deleted; ask again through a long press.
                ASSERT_TRUE(test::waitUntil([&] { return !window.findChild<QPushButton *>(QStringLiteral("library-confirm-cancel")); }));
                // Reads the database and not the cards, so a deletion that the page had not yet
                // shown would be noticed.
                EXPECT_EQ(eventTitles(language.lane).size(), language.left.size() + 1);
                LibraryBondEventCard *card = page->cards()[0];
                QTest::mousePress(card, Qt::LeftButton, {}, QPoint(10, 10));
                // The button stays down for 650 ms between press and release, which the card has
                // to take as a long press and answer with the same menu.
                QTest::qWait(650);
                QTest::mouseRelease(card, Qt::LeftButton, {}, QPoint(10, 10));
                QMenu *again = nullptr;
                ASSERT_TRUE(test::waitUntil([&] {
                    again = window.findChild<QMenu *>(QStringLiteral("library-bond-event-menu"));
                    return again && again->isVisible();
                }));
                again->actions()[1]->trigger();
                again->close();
            }
        }
        page = waitForEventsReload(int(language.left.size()));
        ASSERT_TRUE(page);
        EXPECT_EQ(cardTitles(page), language.left);
        // The stored events must match the cards, so that a card removed from view alone does not
        // pass.
        EXPECT_EQ(eventTitles(language.lane), language.left);
        // Leaves the pushed page behind before the next language opens one of its own.
        router().go(QStringLiteral("/home"));
    }
}

TEST_F(BondPagesTest, ANewEventStaysOnlyWhenItsPageSavedIt) {
    LibraryBondEventsPage *page = openEvents(path(laneA));
    ASSERT_TRUE(page);

    // Left by the back control: removed again.
    QTest::mouseClick(page->addButton(), Qt::LeftButton);
    LibraryBondEventEditPage *editor = waitForEventPage();
    ASSERT_TRUE(editor && editor->inspector());
    EXPECT_EQ(editor->inspector()->titleField()->text(), QStringLiteral("New event"));
    // The two events of the fixture and the new one: pressing add stores the event before the
    // editor has saved anything. Leaving without saving therefore has to delete it again.
    EXPECT_EQ(eventTitles(laneA).size(), 3);
    QTest::mouseClick(editor->findChild<QToolButton *>(QStringLiteral("library-bond-edit-back")), Qt::LeftButton);
    page = waitForEventsReload(2);
    ASSERT_TRUE(page);
    // Two cards were also what the list showed before the event was added, so the page alone
    // proves little. The database is polled separately until the row is gone.
    EXPECT_TRUE(test::waitUntil([&] { return eventTitles(laneA).size() == 2; }));

    // The events page gone before the event page answered: removed all the same.
    QTest::mouseClick(page->addButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForEventPage());
    EXPECT_EQ(eventTitles(laneA).size(), 3);
    // Takes the events page away together with the editor. The removal must still run to its end
    // when the page that started the flow is no longer there.
    router().go(QStringLiteral("/home"));
    EXPECT_TRUE(test::waitUntil([&] { return eventTitles(laneA).size() == 2; }));
    EXPECT_FALSE(eventTitles(laneA).contains(QStringLiteral("New event")));

    // Saved: kept and listed.
    page = openEvents(path(laneA));
    ASSERT_TRUE(page);
    QTest::mouseClick(page->addButton(), Qt::LeftButton);
    editor = waitForEventPage();
    ASSERT_TRUE(editor && editor->inspector());
    editor->inspector()->titleField()->setText(QStringLiteral("重逢"));
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    // Three cards this time: the saved event stays, and the list has to be loaded again to show it
    // under its edited title.
    page = waitForEventsReload(3);
    ASSERT_TRUE(page);
    EXPECT_TRUE(cardTitles(page).contains(QStringLiteral("重逢")));
    EXPECT_EQ(eventTitles(laneA).size(), 3);
}

TEST_F(BondPagesTest, APathOutsideTheWorksRelationshipGraphFindsNothingAndWritesNothing) {
    // Has the node type of a real lane but sits in the world graph, so the kind of graph is the
    // one thing wrong with it.
    const StoryGraphNode worldLane = blockingWait(story().createGraphNode(
        StoryGraphNodeDraft{world.id, std::nullopt, QStringLiteral("bond_character"), QStringLiteral("Stray"), Json::object(), 1}));
    const struct {
        const char *name;
        QString graphId, laneId, eventId;
        // Says whether graph and lane fit the work. The two rows with true have a valid lane and a
        // wrong event, so the events page and the relationship page open normally and just the
        // event page refuses.
        bool laneFound;
    } rows[] = {
        {"graph of another work", otherGraph.id, otherLane.id, otherEvent.id, false},
        {"world graph", world.id, worldLane.id, worldLane.id, false},
        {"event given as lane", graph.id, a1.id, a1.id, false},
        {"another lane's event", graph.id, laneA.id, b1.id, true},
        {"missing graph", QStringLiteral("no-such-graph"), laneA.id, a1.id, false},
        {"missing lane", graph.id, QStringLiteral("no-such-lane"), a1.id, false},
        {"missing event", graph.id, laneA.id, QStringLiteral("no-such-event"), true},
    };
    // Taken after the stray node was created, since its row would otherwise count as a change.
    const QString before = tables();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // One set of values serves the three routes, although the event id matters to the event
        // page alone.
        const Params parameters = {{QStringLiteral("workId"), work.id},
                                   {QStringLiteral("graphId"), row.graphId},
                                   {QStringLiteral("laneId"), row.laneId},
                                   {QStringLiteral("eventId"), row.eventId}};
        LibraryBondEventsPage *events = openEvents(parameters);
        ASSERT_TRUE(events);
        EXPECT_EQ(events->viewState() == ViewState::notFound, !row.laneFound);
        EXPECT_EQ(events->addButton()->isVisible(), row.laneFound);
        if (!row.laneFound) {
            EXPECT_EQ(events->titleLabel()->text(), QStringLiteral("Relationship events"));
            EXPECT_EQ(events->findChild<QLabel *>(QStringLiteral("library-bond-events-message"))->text(),
                      QStringLiteral("Relationship not found"));
            // Called directly because the add button is hidden in this state. The refusal has to
            // be in the method itself and not just in the missing button.
            blockingWait(events->_addEvent());
        }

        LibraryBondRelationshipEditPage *relationship = openRelationship(parameters);
        ASSERT_TRUE(relationship);
        EXPECT_EQ(relationship->laneFound(), row.laneFound);
        if (!row.laneFound) {
            EXPECT_TRUE(relationship->notFoundLabel()->isVisible());
            EXPECT_FALSE(relationship->saveButton()->isEnabled());
            // Both required fields are filled before _save() is called past the disabled button.
            // If nothing is written, it is because of the missing lane and not because of the
            // check for empty fields.
            relationship->typeField()->setText(QStringLiteral("宿敌"));
            relationship->stateField()->setText(QStringLiteral("敌对"));
            blockingWait(relationship->_save());
        }

        router().pushNamed(QStringLiteral("library-bond-event-edit"), parameters);
        LibraryBondEventEditPage *editor = waitForEventPage();
        ASSERT_TRUE(editor);
        EXPECT_FALSE(editor->event());
        EXPECT_FALSE(editor->inspector());
        EXPECT_TRUE(editor->notFoundLabel()->isVisible());
        EXPECT_EQ(editor->notFoundLabel()->text(), QStringLiteral("This event no longer exists"));
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        // Gives queued work a chance to run, so that a page about to close or to save would have
        // done so before the checks.
        QCoreApplication::processEvents();
        EXPECT_EQ(top<LibraryBondEventEditPage>(), editor);
        router().go(QStringLiteral("/home"));
    }
    // A single comparison after the seven rows covers the forced add and save calls of the three
    // pages.
    EXPECT_EQ(tables(), before);
}

TEST_F(BondPagesTest, RelationshipRequiresTypeAndStateAndTypingClearsTheMark) {
    LibraryBondRelationshipEditPage *page = openRelationship(path(laneA));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->titleLabel()->text(), QStringLiteral("Edit relationship"));
    EXPECT_EQ(page->saveButton()->toolTip(), QStringLiteral("Save"));
    EXPECT_TRUE(page->typeField()->hasFocus());
    const QString before = tables();
    const struct {
        // Text made of spaces counts as missing, and so does the ideographic space U+3000 in the
        // last row. In the first row just the type is marked, in the second both are.
        const char *type, *state;
        bool typeMarked, stateMarked;
    } cases[] = {
        {"   ", "亲近", true, false},
        {"", "", true, true},
        {"师徒", "\u3000", false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type + std::string("|") + c.state);
        page->typeField()->setText(QString::fromUtf8(c.type));
        page->stateField()->setText(QString::fromUtf8(c.state));
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        ASSERT_TRUE(test::waitUntil([&] { return page->typeError()->isVisible() || page->stateError()->isVisible(); }));
        EXPECT_EQ(page->typeError()->isVisible(), c.typeMarked);
        EXPECT_EQ(page->stateError()->isVisible(), c.stateMarked);
        EXPECT_EQ(page->typeError()->text(), QStringLiteral("Required"));
    }
    // Each mark goes with typing into its own field.
    page->typeField()->clear();
    page->stateField()->clear();
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return page->typeError()->isVisible() && page->stateError()->isVisible(); }));
    // Sends real key presses, as a user's typing would, instead of setting the text from code.
    QTest::keyClicks(page->typeField(), QStringLiteral("x"));
    EXPECT_FALSE(page->typeError()->isVisible());
    EXPECT_TRUE(page->stateError()->isVisible());
    QTest::keyClicks(page->stateField(), QStringLiteral("y"));
    EXPECT_FALSE(page->stateError()->isVisible());
    // The refused attempts and the typing after them must not have changed a row.
    EXPECT_EQ(tables(), before);
    EXPECT_EQ(top<LibraryBondRelationshipEditPage>(), page);
}

TEST_F(BondPagesTest, RelationshipSavesTrimmedOnceAndAnswersTrue) {
    // Fills the lane beforehand, a source chapter included, so the test can see old values loaded
    // into the fields and the chapter dropped by the save.
    blockingWait(story().updateBondCharacter(QStringLiteral("旧状态"), laneA.id, QStringLiteral("旧概要"),
                                             QStringLiteral("旧类型"), QStringLiteral("chapter-1")));
    // The outer optional tells whether the route has answered at all, the inner one whether the
    // answer held a value. A page left without a result would set the outer one and leave the
    // inner one empty.
    auto answer = std::make_shared<std::optional<std::optional<QVariant>>>();
    // Captures nothing and takes its data as parameters by value, since these are kept in the
    // coroutine frame. The task is detached and goes on after the statement that started it, when
    // the lambda object is of no more use to it.
    const auto push = [](AppRouter *router, Params parameters,
                         std::shared_ptr<std::optional<std::optional<QVariant>>> into) -> QCoro::Task<> {
        const QString route = QStringLiteral("library-bond-relationship-edit");
        QCoro::Task<std::optional<QVariant>> pushed = AppRouteResult::pushNamed(router, route, parameters);
        *into = co_await std::move(pushed);
    };
    detachTask(push(&router(), path(laneA), answer));
    LibraryBondRelationshipEditPage *page = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        page = top<LibraryBondRelationshipEditPage>();
        return page && !page->loading();
    }));
    EXPECT_EQ(page->typeField()->text(), QStringLiteral("旧类型"));
    EXPECT_EQ(page->stateField()->text(), QStringLiteral("旧状态"));
    EXPECT_EQ(page->summaryField()->toPlainText(), QStringLiteral("旧概要"));

    page->typeField()->setText(QStringLiteral("  师徒 "));
    page->stateField()->setText(QStringLiteral(" 信任\u3000"));
    // A summary of nothing but spaces and a line break is allowed. It is stored as an empty
    // string, as checked at the end.
    page->summaryField()->setPlainText(QStringLiteral("  \n "));
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    // Saving: the button is busy and a second press changes nothing.
    EXPECT_TRUE(page->saving());
    EXPECT_FALSE(page->saveButton()->isEnabled());
    EXPECT_TRUE(page->saveProgress()->isVisible());
    EXPECT_EQ(page->saveProgress()->width(), 18);
    // A valid but different type, followed by a second save. The stored type must still be "师徒",
    // so the first save keeps the values it started with and the second one is ignored.
    page->typeField()->setText(QStringLiteral("宿敌"));
    blockingWait(page->_save());

    ASSERT_TRUE(test::waitUntil([&] { return answer->has_value(); }));
    ASSERT_TRUE(answer->value().has_value());
    EXPECT_EQ(answer->value()->toBool(), true);
    const Json payload = json::parse(stored(laneA.id).payloadJson);
    EXPECT_EQ(json::readString(payload, "relationshipType"), QStringLiteral("师徒"));
    EXPECT_EQ(json::readString(payload, "currentState"), QStringLiteral("信任"));
    ASSERT_TRUE(payload.contains("relationshipSummary"));
    // The fallback "absent" would come back if the key could not be read, which separates a stored
    // empty string from a missing one.
    EXPECT_EQ(json::readString(payload, "relationshipSummary", QStringLiteral("absent")), QString());
    // The lane had a source chapter before; a state typed in by hand no longer comes from it.
    EXPECT_FALSE(payload.contains("stateSourceChapterId"));
}

TEST_F(BondPagesTest, AFailedRelationshipSaveKeepsThePage) {
    LibraryBondRelationshipEditPage *page = openRelationship(path(laneB));
    ASSERT_TRUE(page);
    // The lane is deleted on the map while its page is open.
    blockingWait(story().deleteBondCharacterColumn(laneB.id));
    page->typeField()->setText(QStringLiteral("师徒"));
    page->stateField()->setText(QStringLiteral("信任"));
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !page->saving(); }));
    EXPECT_TRUE(test::waitUntil([&] {
        return snackBars().contains(QStringLiteral("Couldn't save: The character’s lane is missing from the relationship graph."));
    })) << snackBars().join('\n').toStdString();
    EXPECT_EQ(top<LibraryBondRelationshipEditPage>(), page);
    // The page is usable again after the failure, with the button enabled and the progress ring
    // gone, so that saving can be tried once more.
    EXPECT_TRUE(page->saveButton()->isEnabled());
    EXPECT_FALSE(page->saveProgress()->isVisible());
}

// Each page in both themes and both languages: the texts follow the language and the bottom
// bar the theme. INKVALE_SCREENSHOT_DIR keeps the pictures.
TEST_F(BondPagesTest, PagesInBothThemesAndLanguages) {
    setPayload(a1, QStringLiteral(R"({"characterGraphNodeId":"%1","origin":"ai","relationshipChange":"陌生→信任","description":"雨夜渡口，两人第一次并肩。"})").arg(laneA.id));
    const StoryGraphNode empty = lane(character(QStringLiteral("白露"), StoryCharacterRoleTier::secondaryLead, work.id), graph, work);
    // Two themes and two languages give four passes over the same data, so a pass must leave lane
    // A and the empty lane as it found them.
    for (const char *preset : {"warm_paper", "night_voyage"}) {
        ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
            {.presetId = QString::fromLatin1(preset), .background = AppBackgroundSpec::noBackground()}));
        for (const char *language : {"en", "zh"}) {
            SCOPED_TRACE(std::string(preset) + " " + language);
            const bool zh = QLatin1String(language) == QLatin1String("zh");
            locale.reset();
            locale.emplace(QString::fromLatin1(language));
            const QString suffix = QString::fromLatin1(preset) + QLatin1Char('-') + QString::fromLatin1(language);
            const auto shot = [&](const QString &name) {
                // Lets pending layout and painting take place before the picture is taken.
                QCoreApplication::processEvents();
                test::screenshot(window, QStringLiteral("bond-%1-%2").arg(name, suffix));
            };

            LibraryBondEventsPage *events = openEvents(path(laneA));
            ASSERT_TRUE(events);
            shot(QStringLiteral("events-full"));
            QMenu *menu = openMenu(events->cards()[0]);
            ASSERT_TRUE(menu);
            // An open menu is a window of its own and would be missing from a picture of the main
            // window.
            test::screenshot(*menu, QStringLiteral("bond-events-menu-") + suffix);
            menu->actions()[1]->trigger();
            menu->close();
            QPushButton *cancel = nullptr;
            ASSERT_TRUE(test::waitUntil([&] {
                cancel = window.findChild<QPushButton *>(QStringLiteral("library-confirm-cancel"));
                return cancel && cancel->isVisible();
            }));
            shot(QStringLiteral("delete-dialog"));
            // Cancelled on purpose: the event is needed for the click below and for the passes
            // that follow.
            QTest::mouseClick(cancel, Qt::LeftButton);
            ASSERT_TRUE(test::waitUntil([&] { return !window.findChild<QPushButton *>(QStringLiteral("library-confirm-cancel")); }));

            QTest::mouseClick(events->cards()[0], Qt::LeftButton);
            LibraryBondEventEditPage *editor = waitForEventPage();
            ASSERT_TRUE(editor && editor->inspector());
            EXPECT_EQ(editor->titleLabel()->text(), zh ? QStringLiteral("编辑事件") : QStringLiteral("Edit event"));
            // Taken from the theme in force in this pass, so the bottom bar is compared with a
            // different theme's colour when the preset changes.
            const QColor surface = ThemeService::instance()->theme().scheme.surface;
            EXPECT_EQ(editor->findChild<QWidget *>(QStringLiteral("library-bond-edit-bottom-bar"))->palette().color(QPalette::Window), surface);
            shot(QStringLiteral("event-page"));
            router().go(QStringLiteral("/home"));

            events = openEvents(path(empty));
            ASSERT_TRUE(events);
            EXPECT_EQ(events->findChild<QLabel *>(QStringLiteral("library-bond-events-message"))->text(),
                      zh ? QStringLiteral("暂无关系事件，点击右上角 + 添加") : QStringLiteral("No events yet. Tap + to add one."));
            shot(QStringLiteral("events-empty"));
            router().go(QStringLiteral("/home"));

            // A new character for each pass, because the save below fills in type and state and a
            // used lane would no longer show the marks for empty fields. The suffix, such as
            // "night_voyage-zh", keeps the names apart.
            const StoryGraphNode fresh = lane(character(QStringLiteral("新角色") + suffix, StoryCharacterRoleTier::secondaryLead, work.id), graph, work);
            LibraryBondRelationshipEditPage *relationship = openRelationship(path(fresh));
            ASSERT_TRUE(relationship);
            QTest::mouseClick(relationship->saveButton(), Qt::LeftButton);
            ASSERT_TRUE(test::waitUntil([&] { return relationship->typeError()->isVisible(); }));
            EXPECT_EQ(relationship->typeError()->text(), zh ? QStringLiteral("必填") : QStringLiteral("Required"));
            shot(QStringLiteral("relationship-flags"));
            relationship->typeField()->setText(QStringLiteral("师徒"));
            relationship->stateField()->setText(QStringLiteral("信任"));
            QTest::mouseClick(relationship->saveButton(), Qt::LeftButton);
            // Checked directly after the click, while the save is still under way, so that the
            // next picture is asked for in the saving state.
            ASSERT_TRUE(relationship->saving());
            shot(QStringLiteral("relationship-saving"));
            // A successful save closes the page, and its disappearance is the sign that the write
            // is done.
            ASSERT_TRUE(test::waitUntil([&] { return !top<LibraryBondRelationshipEditPage>(); }));
            router().go(QStringLiteral("/home"));

            Params missing = path(laneA);
            // The lane is a real one, but paired with the world graph, which is enough for both
            // pages to report that nothing was found.
            missing[QStringLiteral("graphId")] = world.id;
            events = openEvents(missing);
            ASSERT_TRUE(events);
            EXPECT_EQ(events->findChild<QLabel *>(QStringLiteral("library-bond-events-message"))->text(),
                      zh ? QStringLiteral("找不到这条人物关系") : QStringLiteral("Relationship not found"));
            shot(QStringLiteral("events-not-found"));
            relationship = openRelationship(missing);
            ASSERT_TRUE(relationship);
            shot(QStringLiteral("relationship-not-found"));
            router().go(QStringLiteral("/home"));
        }
    }
    // The theme service is one instance for the whole process, so the defaults are put back for
    // the tests that run later.
    ThemeService::instance()->apply(AppAppearanceState::defaults());
}

} // namespace
