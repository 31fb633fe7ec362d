// The work overview's three previews on their own, offscreen: the outline's stages and beats,
// the world's categories and rules, the relationship lanes and events.
#include "shared_kit_test_support.h"
#include "test_support.h"

#include "app/shell/app_sheet.h"
#include "features/library/presentation/bond_relationship_preview.h"
#include "features/library/presentation/library_preview_parts.h"
#include "features/library/presentation/rhythm_outline_preview.h"
#include "features/library/presentation/world_outline_preview.h"
#include "features/story/domain/rhythm_tree_outline.h"
#include "shared/presentation/shared_text.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Ids and titles count from zero, and a beat id carries its stage index too, so beat-2-1 is the
// second beat of the third stage. That lets a test tell from an opened id alone which stage was
// selected. With the default of zero beats each stage has an empty beat list.
QList<RhythmOutlinePreviewStage> stagesOf(int count, int beats = 0) {
    QList<RhythmOutlinePreviewStage> stages;
    for (int i = 0; i < count; ++i) {
        RhythmOutlinePreviewStage stage{QStringLiteral("stage-%1").arg(i), QStringLiteral("Stage %1").arg(i), QStringLiteral("Ch. 1"), {}};
        for (int j = 0; j < beats; ++j) {
            stage.beats << RhythmOutlinePreviewBeat{QStringLiteral("beat-%1-%2").arg(i).arg(j), QStringLiteral("Beat %1").arg(j),
                                                    QStringLiteral("Ch. 2")};
        }
        stages << stage;
    }
    return stages;
}

// The payload goes in as raw text and isn't parsed here, so tests can pass broken JSON or an array
// as easily as an object. Every node lands in the same graph "g".
StoryGraphNode node(const QString &id, const QString &type, const QString &label, qint64 sortOrder, const QString &payload) {
    StoryGraphNode node;
    node.id = id;
    node.graphId = QStringLiteral("g");
    node.nodeType = type;
    node.label = label;
    node.sortOrder = sortOrder;
    node.payloadJson = payload;
    return node;
}

// The preview inside a shown window, so sheets have a host.
template <typename Preview>
struct Hosted {
    // The window is a plain member and becomes the Qt parent of the preview, so destroying the
    // host destroys the preview as well. The pointer below is a borrowed handle and must not be
    // deleted.
    QWidget window;
    Preview *preview = nullptr;

    // Arguments go straight to the preview's own constructor, which lets one host serve three
    // previews with different parameter lists.
    template <typename... Args>
    explicit Hosted(Args &&...args) {
        window.resize(760, 600);
        auto *column = new QVBoxLayout(&window);
        preview = new Preview(std::forward<Args>(args)...);
        column->addWidget(preview);
        // The stretch takes the height left over in the 600 pixel window. Without it the layout
        // could pull the preview taller, and the checks on 232 and 268 would measure the window
        // instead.
        column->addStretch(1);
        window.show();
        // A short turn of the event loop lets the show and layout events run, so that height() and
        // y() return laid out values.
        QTest::qWait(1);
    }
    template <typename T = QWidget>
    T *find(const QString &key) const {
        // Widgets dropped with deleteLater() stay in the tree until their deferred delete is
        // delivered, and a direct call from a test doesn't return to the event loop. Flushing here
        // keeps a lookup from finding rows of an earlier build. It also means a pointer taken
        // before a rebuild may be dead after the next lookup, so look the widget up again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window.findChild<T *>(key);
    }
    QStringList shownKeys(const QString &prefix) const {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList keys;
        for (QWidget *w : window.findChildren<QWidget *>()) {
            // Visibility is taken relative to the window, so a widget hidden by itself or by a
            // parent in between is left out even though it exists.
            if (w->objectName().startsWith(prefix) && w->isVisibleTo(&window)) keys << w->objectName();
        }
        // Sorted by name, so the result says which rows are shown but nothing about their order on
        // screen. Tests that care about order compare y() instead.
        keys.sort();
        return keys;
    }
};

class OverviewPreviewsTest : public ::testing::Test {
protected:
    // Built before each test body and torn down after it, so the expected English texts don't
    // depend on the machine's language.
    test::LocaleScope locale{QStringLiteral("en")};
};

TEST_F(OverviewPreviewsTest, TheOutlineShowsTenStagesAtATimeAndOnlySelectsOnARowTap) {
    QStringList opened;
    // Twenty-five stages make two full steps of ten and a last step of five, which covers the cut
    // at the end of the list.
    Hosted<RhythmOutlinePreview> host(stagesOf(25, 2), QStringLiteral("No story outline yet"),
                                      [&opened](const QString &id) { opened << id; });
    RhythmOutlinePreview &preview = *host.preview;
    ASSERT_TRUE(host.find(QStringLiteral("rhythm-outline-preview")));
    EXPECT_EQ(host.find(QStringLiteral("rhythm-outline-preview"))->height(), 232);
    // Each pass checks one step and then clicks for the next: 10 rows, click, 20 rows, click, 25
    // rows. On the last pass the button must be gone, which is why the click is guarded.
    for (const int expected : {10, 20, 25}) {
        EXPECT_EQ(preview.visibleStageCount(), expected);
        EXPECT_TRUE(host.find(QStringLiteral("rhythm-preview-stage-%1").arg(expected - 1)));
        // Keys start at zero, so with 10 rows shown the last is stage-9 and stage-10 must be
        // absent.
        EXPECT_FALSE(host.find(QStringLiteral("rhythm-preview-stage-%1").arg(expected)));
        auto *more = host.find<QPushButton>(QStringLiteral("rhythm-preview-load-more"));
        EXPECT_EQ(more != nullptr, expected < 25) << expected;
        if (more) more->click();
    }
    // The number in front is the place in the list.
    auto *third = host.find<QAbstractButton>(QStringLiteral("rhythm-preview-stage-2"));
    ASSERT_TRUE(third);
    EXPECT_TRUE(third->findChild<QLabel *>()->text() == QStringLiteral("3"));
    // A tap on the row moves the selection and leaves the open callback uncalled. Opening takes
    // the separate tool button used below.
    third->click();
    EXPECT_EQ(preview.selectedStageIndex(), 2);
    EXPECT_TRUE(opened.isEmpty());
    // Beat keys hold only the position within the selected stage. With stage 2 still selected from
    // the tap above, rhythm-preview-beat-1 stands for beat-2-1, so this order of clicks matters.
    host.find<QToolButton>(QStringLiteral("rhythm-preview-stage-preview-2"))->click();
    host.find<QAbstractButton>(QStringLiteral("rhythm-preview-beat-1"))->click();
    EXPECT_EQ(opened, (QStringList{QStringLiteral("stage-2"), QStringLiteral("beat-2-1")}));

    // A shorter list: the selection is past what is shown and goes back to the first.
    preview.setStages(stagesOf(2));
    EXPECT_EQ(preview.selectedStageIndex(), 0);
    // Two stages fit in the first ten, so there is nothing left to load.
    EXPECT_FALSE(host.find(QStringLiteral("rhythm-preview-load-more")));
    auto *header = host.find<QLabel>(QStringLiteral("library-preview-header-count"));
    ASSERT_TRUE(header);
    // The header counts the beats of the selected stage, and stagesOf(2) gives its stages none.
    EXPECT_EQ(header->text(), QStringLiteral("0 beats"));
    EXPECT_EQ(host.shownKeys(QStringLiteral("rhythm-preview-beat-")), QStringList());

    // An empty list removes the whole outline body, not just its rows, and shows the text handed
    // to the constructor.
    preview.setStages({});
    EXPECT_FALSE(host.find(QStringLiteral("rhythm-outline-preview")));
    ASSERT_TRUE(host.find<QLabel>(QStringLiteral("library-preview-empty")));
    EXPECT_EQ(host.find<QLabel>(QStringLiteral("library-preview-empty"))->text(), QStringLiteral("No story outline yet"));
}

TEST_F(OverviewPreviewsTest, StagesComeFromTheBooksChildrenWithTheirChapterRanges) {
    RhythmTreeOutline outline;
    outline.root.node.id = QStringLiteral("book");
    outline.root.level = RhythmTreeOutlineLevel::book;
    RhythmTreeOutlineNode stage;
    stage.node.id = QStringLiteral("s1");
    stage.level = RhythmTreeOutlineLevel::stage;
    stage.title = QStringLiteral("Flight");
    stage.startChapter = 3;
    stage.endChapter = 5;
    RhythmTreeOutlineNode beat;
    beat.node.id = QStringLiteral("b1");
    // This beat has both ids, and the synthetic one must win: the result below is synthetic-b1,
    // not b1.
    beat.syntheticId = QStringLiteral("synthetic-b1");
    beat.title = QStringLiteral("Harbour");
    beat.startChapter = 4;
    beat.endChapter = 4;
    RhythmTreeOutlineNode opening = beat;
    // The copy brings the synthetic id along, so it has to be cleared or the opening beat would
    // share its id with the middle one. The closing beat is copied after this and needs no reset.
    opening.syntheticId.reset();
    opening.node.id = QStringLiteral("b0");
    opening.startChapter = 3;
    opening.endChapter = 3;
    RhythmTreeOutlineNode closing = opening;
    closing.node.id = QStringLiteral("b2");
    closing.startChapter = 5;
    closing.endChapter = 5;
    // Children are appended as copies, so the stage must be complete before it is added to the
    // root. Later edits to the local variables wouldn't reach the outline.
    stage.children << opening << beat << closing;
    outline.root.children << stage;
    const QList<RhythmOutlinePreviewStage> english = RhythmOutlinePreviewStage::fromOutline(outline);
    ASSERT_EQ(english.size(), 1);
    EXPECT_EQ(english.first().nodeId, QStringLiteral("s1"));
    // Different start and end chapters give a range, 3 and 5 becoming "Ch. 3-5", while equal ones
    // collapse to a single number, as in "Ch. 4" below.
    EXPECT_EQ(english.first().subtitle, QStringLiteral("Ch. 3-5"));
    ASSERT_EQ(english.first().beats.size(), 3);
    EXPECT_EQ(english.first().beats.at(1).nodeId, QStringLiteral("synthetic-b1"));
    EXPECT_EQ(english.first().beats.at(1).subtitle, QStringLiteral("Ch. 4"));
    test::LocaleScope chinese(QStringLiteral("zh"));
    // The subtitle is worded when fromOutline runs, so the outline is converted again under the
    // new locale. The list built earlier keeps its English text.
    EXPECT_EQ(RhythmOutlinePreviewStage::fromOutline(outline).first().subtitle, QStringLiteral("第 3-5 章"));
}

TEST_F(OverviewPreviewsTest, WorldRulesAreCountedByCategoryInSortOrder) {
    // Listed out of sort order on purpose for the order check below. The payloads cover a known
    // category, an unknown one, none at all, broken JSON and an array.
    const QList<StoryGraphNode> nodes = {
        node(QStringLiteral("f2"), QStringLiteral("world_rule"), QStringLiteral("Guild"), 5, QStringLiteral(R"({"category":"faction","content":"c"})")),
        node(QStringLiteral("f1"), QStringLiteral("world_rule"), QStringLiteral("Order"), 1, QStringLiteral(R"({"category":"faction"})")),
        node(QStringLiteral("r1"), QStringLiteral("world_rule"), QStringLiteral("Tide"), 3, QStringLiteral(R"({"category":"sea","content":"  ","summary":"salt"})")),
        node(QStringLiteral("r2"), QStringLiteral("world_rule"), QStringLiteral("Bells"), 2, QStringLiteral(R"({"summary":"ring twice"})")),
        node(QStringLiteral("r3"), QStringLiteral("world_rule"), QStringLiteral("Broken"), 4, QStringLiteral("not json")),
        node(QStringLiteral("r4"), QStringLiteral("world_rule"), QStringLiteral("List"), 6, QStringLiteral("[1]")),
        node(QStringLiteral("x"), QStringLiteral("world_region"), QStringLiteral("Coast"), 0, QStringLiteral(R"({"category":"region"})")),
    };
    Hosted<WorldOutlinePreview> host(nodes, QStringLiteral("No world rules yet"));
    WorldOutlinePreview &preview = *host.preview;
    ASSERT_TRUE(host.find(QStringLiteral("world-outline-preview")));
    EXPECT_EQ(host.find(QStringLiteral("world-outline-preview"))->height(), 268);
    // "rule" also collects what has no usable category: "sea", the missing one, the broken text
    // and the array make 4. The region count stays 0 because that node is a world_region, not a
    // world_rule, whatever category its payload names.
    const struct {
        const char *category;
        const char *count;
    } counts[] = {{"rule", "4"}, {"region", "0"}, {"item", "0"}, {"technique", "0"}, {"growth", "0"}, {"faction", "2"}};
    for (const auto &c : counts) {
        auto *row = host.find(QStringLiteral("world-preview-category-") + QLatin1String(c.category));
        ASSERT_TRUE(row) << c.category;
        EXPECT_EQ(row->findChild<QLabel *>(QStringLiteral("world-preview-category-count"))->text(), QLatin1String(c.count)) << c.category;
    }
    // Rules in sort order; "content" wins even blank; no content gives the summary.
    EXPECT_EQ(host.shownKeys(QStringLiteral("world-preview-rule-")),
              (QStringList{QStringLiteral("world-preview-rule-r1"), QStringLiteral("world-preview-rule-r2"),
                           QStringLiteral("world-preview-rule-r3"), QStringLiteral("world-preview-rule-r4")}));
    const auto second = [&](const char *id) {
        return host.find<LibraryPreviewDotRow>(QStringLiteral("world-preview-rule-") + QLatin1String(id))->subtitle();
    };
    EXPECT_EQ(second("r1"), QStringLiteral("No content yet"));
    EXPECT_EQ(second("r2"), QStringLiteral("ring twice"));
    EXPECT_EQ(second("r3"), QStringLiteral("No content yet"));
    QList<QWidget *> rows;
    // Sort orders 2, 3, 4 and 6 give r2, r1, r3, r4 from top to bottom, which differs from both
    // the id order and the order in the node list.
    for (const char *id : {"r2", "r1", "r3", "r4"}) rows << host.find(QStringLiteral("world-preview-rule-") + QLatin1String(id));
    for (int i = 1; i < rows.size(); ++i) EXPECT_LT(rows.at(i - 1)->y(), rows.at(i)->y());

    host.find<QAbstractButton>(QStringLiteral("world-preview-category-item"))->click();
    EXPECT_EQ(host.find<QLabel>(QStringLiteral("library-preview-header-count"))->text(), QStringLiteral("Rules: 0"));
    // A new list keeps the selection, even on an empty category.
    preview.setNodes(nodes.mid(0, 2));
    EXPECT_EQ(preview.selectedCategory(), WorldEntryCategory::item);
    EXPECT_TRUE(host.find(QStringLiteral("world-preview-category-item")));

    // The rule's sheet shows its text, in plain text.
    host.find<QAbstractButton>(QStringLiteral("world-preview-category-faction"))->click();
    host.find<QAbstractButton>(QStringLiteral("world-preview-rule-f2"))->click();
    AppSheetFrame *frame = nullptr;
    // The sheet is waited for in two steps, because the second condition reads the frame that the
    // first one stores.
    ASSERT_TRUE(test::waitUntil([&] { return (frame = AppSheetFrame::topmostIn(&host.window)); }));
    ASSERT_TRUE(test::waitUntil([&] { return frame->findChild<QWidget *>(QStringLiteral("world-preview-rule-sheet")); }));
    // The sheet shows the category's display name, "Organizations", rather than the stored key
    // "faction".
    EXPECT_EQ(frame->findChild<QLabel *>(QStringLiteral("world-preview-rule-category"))->text(), QStringLiteral("Organizations"));
    EXPECT_EQ(frame->findChild<QLabel *>(QStringLiteral("world-preview-rule-content"))->textFormat(), Qt::PlainText);
    frame->reject();

    // Only the world_region node is left. Without a single world_rule the preview falls back to
    // its empty text, unlike an empty category in a list that has rules.
    preview.setNodes({nodes.last()});
    EXPECT_EQ(host.find<QLabel>(QStringLiteral("library-preview-empty"))->text(), QStringLiteral("No world rules yet"));
}

TEST_F(OverviewPreviewsTest, RelationshipLanesShowFiveAndTheirEventsInOrder) {
    QList<StoryGraphNode> lanes;
    // Six lanes, one more than is shown, with ids 11 to 16. Lane 12 gets an array as payload, the
    // others a blank state and a number as summary.
    for (int i = 1; i <= 6; ++i) {
        lanes << node(QString::number(10 + i), QStringLiteral("bond_character"), QStringLiteral("Lane %1").arg(i), i,
                      i == 2 ? QStringLiteral("[]") : QStringLiteral(R"({"relationshipType":"friend","currentState":" ","relationshipSummary":7})"));
    }
    // Three events belong to lane 11, once by number and twice by string. One belongs to the
    // hidden lane 16, and one has no readable payload and so no lane.
    const QList<StoryGraphNode> events = {
        node(QStringLiteral("e3"), QStringLiteral("bond_event"), QStringLiteral("Third"), 3, QStringLiteral(R"({"characterGraphNodeId":11})")),
        node(QStringLiteral("e1"), QStringLiteral("bond_event"), QStringLiteral(" "), 1,
             QStringLiteral(R"({"characterGraphNodeId":"11","description":"met at the gate"})")),
        node(QStringLiteral("e2"), QStringLiteral("bond_event"), QStringLiteral("Second"), 2, QStringLiteral(R"({"characterGraphNodeId":"11"})")),
        node(QStringLiteral("e6"), QStringLiteral("bond_event"), QStringLiteral("Sixth"), 1, QStringLiteral(R"({"characterGraphNodeId":"16"})")),
        node(QStringLiteral("ex"), QStringLiteral("bond_event"), QStringLiteral("Nowhere"), 1, QStringLiteral("not json")),
    };
    const auto profileOf = [](const StoryGraphNode &lane) {
        StoryCharacterProfile profile;
        profile.characterBlockId = lane.id;
        profile.characterName = lane.label;
        return profile;
    };
    Hosted<BondRelationshipPreview> host(lanes, events, profileOf, QStringLiteral("none"));
    BondRelationshipPreview &preview = *host.preview;
    ASSERT_TRUE(host.find(QStringLiteral("bond-relationship-preview")));
    EXPECT_EQ(host.find(QStringLiteral("bond-relationship-preview"))->height(), 232);
    // The prefix ends in 1 to match the lane ids, which run from 11 to 16, without also counting
    // other widgets such as lane-summary.
    EXPECT_EQ(host.shownKeys(QStringLiteral("bond-preview-lane-1")).size(), 5);
    EXPECT_FALSE(host.find(QStringLiteral("bond-preview-lane-16")));
    EXPECT_EQ(preview.selectedLaneId(), QStringLiteral("11"));
    // A number stored for the lane still matches; order by sort order.
    QList<QWidget *> rows;
    for (const char *id : {"e1", "e2", "e3"}) rows << host.find(QStringLiteral("bond-preview-event-") + QLatin1String(id));
    // Stops the test on a missing row before the position checks and casts below use the pointers.
    ASSERT_TRUE(rows.at(0) && rows.at(1) && rows.at(2));
    EXPECT_LT(rows.at(0)->y(), rows.at(1)->y());
    EXPECT_LT(rows.at(1)->y(), rows.at(2)->y());
    // The label of e1 is a single space, which counts as no title.
    EXPECT_EQ(static_cast<LibraryPreviewDotRow *>(rows.at(0))->title(), QStringLiteral("Untitled event"));
    EXPECT_EQ(static_cast<LibraryPreviewDotRow *>(rows.at(0))->subtitle(), QStringLiteral("met at the gate"));
    // Without a description the title is repeated as the second line.
    EXPECT_EQ(static_cast<LibraryPreviewDotRow *>(rows.at(1))->subtitle(), QStringLiteral("Second"));
    EXPECT_FALSE(host.find(QStringLiteral("bond-preview-event-ex")));
    // Only texts that are not blank make the second line; a payload that is no object shows none.
    EXPECT_EQ(BondRelationshipPreview::_relationshipPreview(lanes.at(0)), QStringLiteral("friend"));
    EXPECT_FALSE(host.find(QStringLiteral("bond-preview-lane-12"))->findChild<SharedText *>(QStringLiteral("bond-preview-lane-summary")));

    // A selection that moved past the first five falls back to the first lane.
    host.find<QAbstractButton>(QStringLiteral("bond-preview-lane-15"))->click();
    EXPECT_EQ(preview.selectedLaneId(), QStringLiteral("15"));
    QList<StoryGraphNode> moved = lanes;
    // Lane 15 goes from index 4 to index 5 and lane 16 takes its place. The sort orders are
    // unchanged, so this also shows that the first five are taken in list order.
    moved.move(4, 5);
    preview.setData(moved, events);
    EXPECT_EQ(preview.selectedLaneId(), QStringLiteral("11"));
    // Lane 16 is now among the shown lanes but isn't selected, so its event must stay out.
    EXPECT_FALSE(host.find(QStringLiteral("bond-preview-event-e6")));

    // Events without lanes have nowhere to go, so an empty lane list gives the empty text even
    // though events are passed.
    preview.setData({}, events);
    EXPECT_EQ(host.find<QLabel>(QStringLiteral("library-preview-empty"))->text(), QStringLiteral("none"));
}

TEST_F(OverviewPreviewsTest, AnEventsSheetShowsItsChipsAndSections) {
    const StoryGraphNode lane = node(QStringLiteral("L"), QStringLiteral("bond_character"), QStringLiteral("Mara"), 0,
                                     QStringLiteral(R"({"relationshipType":"rival"})"));
    // Case one: origin "manual" suppresses the AI chip despite the suggestion id, and the
    // description fills the sheet. Case two: the same id without an origin gives the chip. Case
    // three: " 4 " is trimmed to "Chapter: 4", and the point comes before the chapter although the
    // payload lists it second. Without a description the last two show the empty note.
    const struct {
        const char *payload;
        QStringList chips;
        bool empty;
    } cases[] = {
        {R"({"characterGraphNodeId":"L","origin":"manual","sourceSuggestionId":"s1","description":"<b>x</b>"})", {}, false},
        {R"({"characterGraphNodeId":"L","sourceSuggestionId":"s1"})", {QStringLiteral("AI generated")}, true},
        {R"({"characterGraphNodeId":"L","rhythmChapterLabel":" 4 ","rhythmPoint":"Arrival"})",
         {QStringLiteral("Arrival"), QStringLiteral("Chapter: 4")}, true},
    };
    for (const auto &c : cases) {
        const StoryGraphNode event = node(QStringLiteral("E"), QStringLiteral("bond_event"), QStringLiteral("Meeting"), 0,
                                          QString::fromUtf8(c.payload));
        // A new host for each case, so no sheet or selection carries over. The only lane is
        // selected from the start, which puts the event row on screen without a tap.
        Hosted<BondRelationshipPreview> host(QList<StoryGraphNode>{lane}, QList<StoryGraphNode>{event},
                                             [](const StoryGraphNode &) { return StoryCharacterProfile{}; }, QString());
        host.find<QAbstractButton>(QStringLiteral("bond-preview-event-E"))->click();
        AppSheetFrame *frame = nullptr;
        // The frame is fetched again on each poll, and the null check keeps findChild from running
        // before the sheet exists.
        ASSERT_TRUE(test::waitUntil([&] {
            frame = AppSheetFrame::topmostIn(&host.window);
            return frame && frame->findChild<QWidget *>(QStringLiteral("bond-preview-event-detail"));
        })) << c.payload;
        QStringList chips;
        // Chips are compared as an ordered list, so their order counts as well as their text.
        for (QLabel *chip : frame->findChildren<QLabel *>(QStringLiteral("bond-preview-event-chip"))) chips << chip->text();
        EXPECT_EQ(chips, c.chips) << c.payload;
        EXPECT_EQ(frame->findChild<QLabel *>(QStringLiteral("bond-preview-event-empty")) != nullptr, c.empty) << c.payload;
        for (QLabel *label : frame->findChild<QWidget *>(QStringLiteral("bond-preview-event-detail"))->findChildren<QLabel *>()) {
            // Plain text on each label means the "<b>x</b>" of the first case appears as typed
            // instead of being rendered as bold.
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << c.payload;
        }
        frame->reject();
        // Gives the sheet time to close before the host window, which it lives in, is destroyed at
        // the end of the pass.
        test::waitUntil([&] { return !AppSheetFrame::topmostIn(&host.window); });
    }
}

} // namespace
