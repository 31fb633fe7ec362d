/*
 * Checks the sheet that edits one event of a bond graph, and the picker that links the event to a
 * beat of a rhythm tree, with a repository on a test database and widgets in a shown window.
 * EventHost builds the work, graph, lane and event in that order, and open() then puts a sheet
 * over the event as it is stored at that moment. A test prepares rows first, opens the sheet,
 * edits, saves, and reads the event back through the repository. The tests with EventHost answer
 * for the picker with a stub, while others run the real picker sheet on hand-made groups and look
 * at its rows, positions and drawn colours.
 */
#include "app/app_theme_tokens.h"
#include "app/shell/app_sheet.h"
#include "app/theme_service.h"
#include "features/story/graph/bond_event_inspector_sheet.h"
#include "data/database/story_blocks_table.h"
#include "features/story/domain/story_character_profile.h"
#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_preferences.h"
#include "l10n/localization_runtime.h"
#include "manual_clock.h"
#include "rhythm_tree_fixture.h"
#include "story_test_support.h"

#include <QComboBox>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace inkvale;
using namespace inkvale::test;

namespace bond_event_inspector_test {

// An event of a real bond graph, with chapters and optionally rhythm trees, edited in a window.
// The real message tables in English for the life of a test.
struct EnglishTexts {
    // Both waits come before the runtime is made current, so widgets built later find the English
    // strings that the tests compare with.
    EnglishTexts() {
        blockingWait(runtime.initialize(QStringLiteral("en")));
        blockingWait(runtime.setLocale(QStringLiteral("en")));
        LocalizationRuntime::setCurrent(&runtime);
    }
    // The destructor body runs before the runtime member is destroyed, so the global pointer is
    // cleared while it still points at a live object and does not dangle into the next test.
    ~EnglishTexts() { LocalizationRuntime::setCurrent(nullptr); }
    LocalizationRuntime runtime{std::make_shared<MemoryAppPreferences>(), AppAssetBundle::shared()};
};

// Members are initialised in declaration order and later ones use earlier ones: repo needs fx and
// clock, the graph needs the work, the lane needs the graph, and the event needs the lane. Moving
// a declaration breaks that chain. The texts come first, so they are set before the rest is built
// and cleared after the rest is destroyed.
struct EventHost {
    EnglishTexts texts;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    StoryFixture fx;
    // Puts a repository that runs on the manual clock into the fixture and keeps the same pointer
    // here, so the fixture and the tests share one instance.
    std::shared_ptr<StoryRepository> repo = [this] {
        fx.repository = std::make_shared<StoryRepository>(fx.database, fx.store, clock);
        return fx.repository;
    }();
    StoryWork work = fx.newWork(QStringLiteral("Lantern"));
    StoryGraph graph = blockingWait(repo->createEmptyBondGraph(work.id));
    // The character has to be saved first, because the column is added for the id that
    // saveCharacter returns.
    StoryGraphNode lane = [this] {
        StoryCharacterDraft draft;
        draft.characterName = QStringLiteral("Su He");
        draft.roleTier = StoryCharacterRoleTier::secondaryLead;
        const QString id = blockingWait(repo->saveCharacter(draft, work.id)).id;
        return blockingWait(repo->addBondCharacterColumn(id, graph.id, work.id));
    }();
    StoryGraphNode event = blockingWait(repo->addBondEventNode(lane.id, graph.id, work.id));
    // Declared after the database and the repository, so the window and the sheets it owns are
    // destroyed while those still exist.
    QWidget window;
    // Turns null when the sheet is deleted, whether by open() or by the window that owns it.
    QPointer<BondEventInspectorSheet> sheet;
    int saved = 0;
    int eventWrites = 0;
    // One entry for each time a sheet called the picker. An empty list shows that the sheet
    // stopped before that.
    QList<QList<RhythmNodePickerGroup>> offered;
    std::optional<QString> pick;

    EventHost() {
        new QVBoxLayout(&window);
        window.resize(900, 800);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Counts notices that name the nodes table, not rows: the break makes a notice with
        // several entries for that table count once. The window is the context object, so the
        // connection ends with it and the lambda cannot run on a destroyed host.
        QObject::connect(fx.database.get(), &AppDatabase::tablesUpdated, &window, [this](const TableUpdates &updates) {
            for (const TableUpdate &update : updates) {
                if (update.table == QLatin1String("story_graph_nodes")) {
                    ++eventWrites;
                    break;
                }
            }
        });
    }

    // Writes the column directly and not through the repository, so a test can store keys and
    // stale links of its own. It has to run before open(), which takes its copy of the node at
    // that time.
    void setEventPayload(const QString &json) {
        fx.exec(QStringLiteral("UPDATE story_graph_nodes SET payload_json = ? WHERE id = ?"), {SqlValue(json), SqlValue(event.id)});
    }
    // Reads the graph again, because the event member keeps the state from when the node was
    // created. If the node is not found, the result is a default-constructed one.
    StoryGraphNode storedEvent() {
        for (const StoryGraphNode &node : blockingWait(repo->getGraphBundle(graph.id)).nodes) {
            if (node.id == event.id) return node;
        }
        return {};
    }
    // Stands for closing the sheet and opening it anew: the old sheet is deleted and the new one
    // starts from the stored node. On the first call the pointer is null, and deleting null does
    // nothing. The wait for the chapters lets a test read the chapter box as soon as this returns.
    BondEventInspectorSheet *open() {
        delete sheet;
        sheet = new BondEventInspectorSheet(repo, storedEvent(), [this] { ++saved; }, true, &window);
        window.layout()->addWidget(sheet);
        // Answers at once with whatever the test has put in pick, so no dialog has to be operated.
        // The second argument is not looked at.
        sheet->pickerOpener = [this](QList<RhythmNodePickerGroup> groups,
                                     std::optional<QString>) -> QCoro::Task<std::optional<QString>> {
            offered << groups;
            co_return pick;
        };
        EXPECT_TRUE(waitUntil([this] { return sheet->chaptersLoaded(); }));
        return sheet;
    }
    // Matches a visible label with exactly this text anywhere in the window, so the expected
    // message must not also appear as a label of the sheet itself.
    bool snackShows(const QString &text) const {
        for (QLabel *label : window.findChildren<QLabel *>()) {
            if (label->text() == text && label->isVisible()) return true;
        }
        return false;
    }
    Json savedPayload() { return json::parse(storedEvent().payloadJson); }
};

// The stored payload holds keys that no step of this test edits and a chapter id that belongs to
// neither chapter of the work. A save must carry both through unchanged, next to the fields that
// were edited.
TEST(BondEventInspectorTest, SavingKeepsKeysItDoesNotEditAndAChapterThatLeftTheWork) {
    EventHost host;
    const StoryChapter one = host.fx.putChapter(host.work.id, PlumetChapterKind::chapter, 1);
    host.fx.putChapter(host.work.id, PlumetChapterKind::chapter, 2);
    host.setEventPayload(QStringLiteral(R"({"characterGraphNodeId":"%1","chapterRange":"2-3","templateEventId":"t1",)"
                                        R"("description":" Met ","sourceChapterId":"gone-chapter","origin":"manual"})")
                             .arg(host.lane.id));
    BondEventInspectorSheet *sheet = host.open();
    // The field shows the stored text with its blanks. They go away on saving, where the payload
    // check below expects Met.
    EXPECT_EQ(sheet->descriptionField()->toPlainText(), QStringLiteral(" Met "));
    // Three rows are the No chapter row and the two chapters. The id gone-chapter matches none of
    // them, so the index is -1, which is not the same as 0: saving at -1 keeps the stored id,
    // while saving at 0 clears it.
    EXPECT_EQ(sheet->chapterField()->count(), 3);
    EXPECT_EQ(sheet->chapterField()->itemText(0), QStringLiteral("No chapter"));
    EXPECT_EQ(sheet->chapterField()->currentIndex(), -1);
    EXPECT_EQ(sheet->rhythmField()->text(), QStringLiteral("Link a minor rhythm from the rhythm tree"));

    // A title made of blanks counts as empty, so save() answers false and the error appears.
    sheet->titleField()->setText(QStringLiteral("   "));
    EXPECT_FALSE(blockingWait(sheet->save()));
    EXPECT_TRUE(sheet->titleError()->isVisibleTo(sheet));
    // The typed keys are added after the three blanks already in the field. The error must go away
    // on typing, before another save, and the stored label must come out without the blanks on
    // either side.
    QTest::keyClicks(sheet->titleField(), QStringLiteral(" First meeting "));
    EXPECT_FALSE(sheet->titleError()->isVisibleTo(sheet));
    sheet->changeField()->setText(QStringLiteral(" warmer "));
    // Two presses start one save.
    sheet->saveButton()->click();
    sheet->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return host.saved == 1; }));
    // The wait above ends with the first save. Turning the event loop for 20 ms more gives a
    // second save time to show itself before the counts are read.
    QTest::qWait(20);
    EXPECT_EQ(host.saved, 1);
    // The count runs from the building of the host, so it also shows that the refused save with
    // the blank title wrote nothing to this table.
    EXPECT_EQ(host.eventWrites, 1);
    Json payload = host.savedPayload();
    EXPECT_EQ(host.storedEvent().label, QStringLiteral("First meeting"));
    EXPECT_EQ(payload.value("chapterRange", std::string()), "2-3");
    EXPECT_EQ(payload.value("templateEventId", std::string()), "t1");
    EXPECT_EQ(payload.value("description", std::string()), "Met");
    EXPECT_EQ(payload.value("relationshipChange", std::string()), "warmer");
    EXPECT_EQ(payload.value("sourceChapterId", std::string()), "gone-chapter");
    // Indexing a non-const Json with a key it lacks adds that key as null, so this check accepts a
    // stored null and an absent key alike.
    EXPECT_TRUE(payload["rhythmNodeId"].is_null());

    // Picking a chapter, then "No chapter".
    sheet = host.open();
    // Row 0 is No chapter, so index 1 is the first chapter, whose id the save must store in place
    // of gone-chapter.
    sheet->chapterField()->setCurrentIndex(1);
    ASSERT_TRUE(blockingWait(sheet->save()));
    EXPECT_EQ(host.savedPayload().value("sourceChapterId", std::string()), json::toStd(one.id));
    // Reopening reads the stored id back and has to find the same row again. Choosing row 0 then
    // clears the chapter, which leaving the box at -1 did not do.
    sheet = host.open();
    EXPECT_EQ(sheet->chapterField()->currentIndex(), 1);
    sheet->chapterField()->setCurrentIndex(0);
    ASSERT_TRUE(blockingWait(sheet->save()));
    EXPECT_TRUE(host.savedPayload()["sourceChapterId"].is_null());
}

// Goes through the states a work can be in: no tree, a tree without beats, and a tree with two
// beats. In the first two the sheet shows a message and does not call the picker, which is why
// offered stays empty.
TEST(BondEventInspectorTest, PickingResolvesALiveRhythmTreeLinksABeatAndUnlinks) {
    EventHost host;
    // No rhythm tree at all.
    BondEventInspectorSheet *sheet = host.open();
    blockingWait(sheet->_pickRhythmNode());
    EXPECT_TRUE(host.snackShows(QStringLiteral("This work has no rhythm tree yet")));
    EXPECT_TRUE(host.offered.isEmpty());

    // A tree without beats.
    writeRhythmTree(*host.repo, host.work.id, QStringLiteral("book 1-12"));
    sheet = host.open();
    blockingWait(sheet->_pickRhythmNode());
    EXPECT_TRUE(host.snackShows(QStringLiteral("The rhythm tree has no major rhythms or minor rhythms yet")));
    EXPECT_TRUE(host.offered.isEmpty());

    // The stage Rise is the major rhythm here, with the beat Dawn on chapters 3 to 7 and Noon on 8
    // to 12. The ids of the written nodes are looked up by label in nodeIds.
    const RhythmTreeWritten tree = writeRhythmTree(
        *host.repo, host.work.id, QStringLiteral(R"(book 1-12 { stage "Rise" 1-12 { beat "Dawn" 3-7; beat "Noon" 8-12 } })"));
    // A link to a rhythm tree that was deleted gives way to the one the bond graph names.
    host.fx.exec(QStringLiteral("UPDATE story_graphs SET payload_json = json_set(payload_json, '$.rhythmGraphId', ?) "
                                "WHERE id = ?"),
                 {SqlValue(tree.graphId), SqlValue(host.graph.id)});
    // The event points at a graph and a beat that do not exist, but it also carries the name and
    // the chapters of that beat as plain text.
    host.setEventPayload(QStringLiteral(R"({"characterGraphNodeId":"%1","rhythmGraphId":"deleted-graph","rhythmNodeId":"old",)"
                                        R"("rhythmPoint":"Old beat","rhythmChapterLabel":"1-2"})")
                             .arg(host.lane.id));
    sheet = host.open();
    // Joined from the stored rhythmPoint and rhythmChapterLabel, so an old link stays readable
    // even though its node cannot be looked up.
    EXPECT_EQ(sheet->rhythmField()->text(), QStringLiteral("Old beat · 1-2"));
    const std::optional<QString> resolved = blockingWait(sheet->_resolveRhythmGraphId());
    ASSERT_TRUE(resolved);
    EXPECT_EQ(*resolved, tree.graphId);
    host.pick = tree.nodeIds.value("Dawn");
    blockingWait(sheet->_pickRhythmNode());
    // One entry in total: the two attempts that ended in a message added none. It holds a single
    // group because both beats hang under Rise and none is left over.
    ASSERT_EQ(host.offered.size(), 1);
    ASSERT_EQ(host.offered[0].size(), 1);
    EXPECT_EQ(host.offered[0][0].major->label, QStringLiteral("Rise"));
    // Labels are keyed by the id of the beat and are there for beats that were not picked, too.
    EXPECT_EQ(host.offered[0][0].chapterLabels.value(tree.nodeIds.value("Noon")), QStringLiteral("8-12"));
    EXPECT_EQ(sheet->rhythmField()->text(), QStringLiteral("Dawn · 3-7"));
    ASSERT_TRUE(blockingWait(sheet->save()));
    Json payload = host.savedPayload();
    EXPECT_EQ(payload.value("rhythmNodeId", std::string()), json::toStd(tree.nodeIds.value("Dawn")));
    EXPECT_EQ(payload.value("rhythmPoint", std::string()), "Dawn");
    EXPECT_EQ(payload.value("rhythmChapterLabel", std::string()), "3-7");
    // Saving the new link also replaces deleted-graph with the graph that was resolved, so the
    // beat and its graph belong together again.
    EXPECT_EQ(payload.value("rhythmGraphId", std::string()), json::toStd(*resolved));

    // The first row of the picker removes the link.
    sheet = host.open();
    host.pick = BondEventInspectorSheet::unlinkChoice;
    blockingWait(sheet->_pickRhythmNode());
    EXPECT_EQ(sheet->rhythmPoint(), std::nullopt);
    ASSERT_TRUE(blockingWait(sheet->save()));
    payload = host.savedPayload();
    // The three keys describe one link and have to be cleared together, or an old name and its
    // chapters would still be shown for a beat that is no longer linked.
    for (const char *key : {"rhythmNodeId", "rhythmPoint", "rhythmChapterLabel"}) EXPECT_TRUE(payload[key].is_null()) << key;
}

TEST(BondEventInspectorTest, ThePickerGroupsMinorsByEdgeOrParentBlockAndListsTheRestLast) {
    // The label repeats the id. The block argument is what parentBlockId in the payload of another
    // node can name.
    const auto node = [](const char *id, const char *type, qint64 order, const char *block, const QString &payload = "{}") {
        StoryGraphNode made;
        made.id = QString::fromUtf8(id);
        made.nodeType = QString::fromUtf8(type);
        made.label = made.id;
        made.sortOrder = order;
        made.blockId = QString::fromUtf8(block);
        made.payloadJson = payload;
        return made;
    };
    StoryGraphBundle bundle;
    // The list order differs from the sort order, so the result shows which one is followed. Beat
    // a belongs to m1 through the edge below, and b through the block bm1. Beat c names a block
    // that no major has, and the payload of d cannot be read, so neither finds a major.
    bundle.nodes = {
        node("m2", "rhythm_major", 2, "bm2"),
        node("m1", "rhythm_major", 1, "bm1"),
        node("a", "rhythm_minor", 3, "ba"),
        node("b", "rhythm_minor", 1, "bb", R"({"parentBlockId":"bm1"})"),
        node("c", "rhythm_minor", 2, "bc", R"({"parentBlockId":"elsewhere"})"),
        node("d", "rhythm_minor", 0, "bd", "not json"),
    };
    StoryGraphEdge edge;
    edge.fromNodeId = "m1";
    edge.toNodeId = "a";
    edge.edgeType = "major_to_minor";
    bundle.edges = {edge};
    QStringList shape;
    for (const RhythmNodePickerGroup &group : BondEventInspectorSheet::_buildRhythmPickerGroups(bundle)) {
        QStringList minors;
        for (const StoryGraphNode &minor : group.minors) minors << minor.id;
        // A dash marks the group without a major.
        shape << (group.major ? group.major->id : QStringLiteral("-")) + ":" + minors.join(',');
    }
    // Majors come by sort order, 1 before 2, and m2 is kept although it has no beats. Under m1, b
    // with order 1 goes before a with order 3, although a is linked by an edge. The leftover beats
    // close the list, d with 0 before c with 2.
    EXPECT_EQ(shape, (QStringList{"m1:b,a", "m2:", "-:d,c"}));

    struct Case {
        const char *payload;
        std::optional<QString> label;
    };
    // A label needs both chapters as numbers: 3 and 7 give 3-7. A missing end, a start given as
    // text, and a payload that is an array give no label, and none of them may fail.
    const Case cases[] = {
        {R"({"startChapter":3,"endChapter":7})", QStringLiteral("3-7")},
        {R"({"startChapter":3})", std::nullopt},
        {R"({"startChapter":"3","endChapter":7})", std::nullopt},
        {"[]", std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(BondEventInspectorSheet::_formatRhythmChapterLabel(BondEventInspectorSheet::_decodePayloadJson(c.payload)),
                  c.label)
            << c.payload;
    }
}

TEST(BondEventInspectorTest, ThePickerSheetOffersUnlinkFirstAndAnswersTheTappedBeat) {
    EnglishTexts texts;
    QWidget window;
    window.resize(900, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    RhythmNodePickerGroup group;
    StoryGraphNode minor;
    minor.id = "n1";
    minor.label = "Dawn";
    minor.nodeType = "rhythm_minor";
    group.minors = {minor};
    group.chapterLabels.insert("n1", "3-7");
    // The outer optional is empty until the sheet has answered, and the inner one is the answer,
    // which may itself be empty. Waiting on the outer one tells an empty answer from no answer
    // yet.
    std::optional<std::optional<QString>> answer;
    // The lambda captures nothing and gets its inputs as parameters, because a coroutine keeps
    // copies of its parameters in its own frame, while captures would stay in the closure. The
    // answer pointer leads to a local of the test, so the test has to outlive the write.
    auto run = [](QWidget *context, RhythmNodePickerGroup group,
                  std::optional<std::optional<QString>> *answer) -> QCoro::Task<> {
        QList<RhythmNodePickerGroup> groups;
        groups.append(group);
        *answer = co_await showRhythmNodePickerSheet(context, groups, QStringLiteral("n1"));
    };
    // Started without waiting: the sheet answers after the tap further down, so waiting here would
    // never reach that tap.
    detachTask(run(&window, group, &answer));
    QPushButton *unlink = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (unlink = window.findChild<QPushButton *>("bond-rhythm-unlink")) != nullptr; }));
    EXPECT_EQ(unlink->accessibleName(), QStringLiteral("No rhythm point"));
    // The group has no major, so its beat is listed under the heading for unlinked ones.
    EXPECT_NE(window.findChild<QLabel *>("bond-rhythm-unlinked-heading"), nullptr);
    auto *tile = window.findChild<QPushButton *>("bond-rhythm-tile-n1");
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->accessibleDescription(), QStringLiteral("Minor rhythm · 3-7"));
    EXPECT_LE(window.findChild<QWidget *>("bond-rhythm-picker")->height(), 520);
    tile->click();
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, std::optional<QString>(QStringLiteral("n1")));
}

// The colour a widget's glyphs are drawn in, as the window shows it: the pixel farthest from
// the ground under the widget's top-left corner.
QColor inkOf(QWidget &window, QWidget *widget) {
    // Grabs from the window and not from the widget, so the ground behind a transparent label is
    // in the picture. On a scaled screen the image has more pixels than the widget's size says, so
    // the loops go by the size of the image.
    const QImage shot = window.grab(QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size())).toImage();
    // Relies on the corner pixel being free of glyphs.
    const QColor ground = shot.pixelColor(0, 0);
    const auto distance = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    // Smoothed glyph edges are blends of ink and ground, so the farthest pixel is the nearest to
    // the pure ink. A widget that draws nothing gives back the ground colour.
    QColor ink = ground;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QColor pixel = shot.pixelColor(x, y);
            if (distance(pixel, ground) > distance(ink, ground)) ink = pixel;
        }
    }
    return ink;
}

TEST(BondEventInspectorTest, ThePickerHangsMinorsUnderALineAndMutesTheKindInTheNightTheme) {
    ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith({.presetId = QStringLiteral("night_voyage")}));
    // The theme is shared by the whole process, so it has to be reset even when an ASSERT leaves
    // the test early. Being declared before the window, the reset runs after the window is gone.
    struct ThemeReset {
        ~ThemeReset() { ThemeService::instance()->apply(AppAppearanceState::defaults()); }
    } reset;
    const AppColorScheme colors = ThemeService::instance()->theme().scheme;
    QWidget window;
    window.resize(900, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto beat = [](const char *id, const char *label, const char *type) {
        StoryGraphNode node;
        node.id = QString::fromLatin1(id);
        node.label = QString::fromLatin1(label);
        node.nodeType = QString::fromLatin1(type);
        return node;
    };
    // Rising holds Dawn and Dusk, and the second group holds Stray without a major. The sheet is
    // told that a is linked, so a shows the linked look and b the plain one.
    QList<RhythmNodePickerGroup> groups(2);
    groups[0].major = beat("m", "Rising", "rhythm_major");
    groups[0].minors = {beat("a", "Dawn", "rhythm_minor"), beat("b", "Dusk", "rhythm_minor")};
    groups[0].chapterLabels.insert("a", "3-7");
    groups[1].minors = {beat("c", "Stray", "rhythm_minor")};
    auto run = [](QWidget *context, QList<RhythmNodePickerGroup> groups) -> QCoro::Task<> {
        co_await showRhythmNodePickerSheet(context, groups, QStringLiteral("a"));
    };
    detachTask(run(&window, groups));
    QWidget *major = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (major = window.findChild<QPushButton *>("bond-rhythm-tile-m")) != nullptr; }));
    QTest::qWait(50);
    auto *first = window.findChild<QPushButton *>("bond-rhythm-tile-a");
    auto *second = window.findChild<QPushButton *>("bond-rhythm-tile-b");
    ASSERT_TRUE(first && second);
    // Positions are mapped into the coordinates of the card that holds the major's row, so that
    // boxes with different parents can be compared.
    QWidget *card = major->parentWidget();
    const QRect majorBox(major->mapTo(card, QPoint(0, 0)), major->size());
    const QRect firstBox(first->mapTo(card, QPoint(0, 0)), first->size());
    const QRect secondBox(second->mapTo(card, QPoint(0, 0)), second->size());
    EXPECT_GE(firstBox.left() - majorBox.left(), 12);
    EXPECT_EQ(secondBox.left(), firstBox.left());
    // QRect::bottom() is top plus height minus one. A major at 0 with height 40 ends at 39, and a
    // beat that starts right below it at 40 passes.
    EXPECT_GE(firstBox.top(), majorBox.bottom());

    const QList<QFrame *> lines = card->findChildren<QFrame *>("bond-rhythm-minor-line");
    // One line serves the whole group. It runs between the left edges of the major and the beats,
    // and reaches from the first beat to the last.
    ASSERT_EQ(lines.size(), 1);
    const QRect line = lines.first()->geometry();
    EXPECT_GT(line.left(), majorBox.left());
    EXPECT_LT(line.right(), firstBox.left());
    EXPECT_LE(line.top(), firstBox.top());
    EXPECT_GE(line.bottom(), secondBox.bottom());
    const QList<QFrame *> dividers = card->findChildren<QFrame *>("bond-rhythm-minor-divider");
    // Two beats need one divider between them, with none above the first or below the last.
    ASSERT_EQ(dividers.size(), 1);
    EXPECT_GE(dividers.first()->geometry().top(), firstBox.bottom());
    EXPECT_LE(dividers.first()->geometry().bottom(), secondBox.top());
    // A tap on a label lands on its row.
    EXPECT_EQ(window.childAt(first->findChild<QLabel *>("bond-rhythm-tile-title")->mapTo(&window, QPoint(4, 4))), first);

    const auto part = [](QWidget *tile, const char *name) { return tile->findChild<QLabel *>(QString::fromLatin1(name)); };
    struct Ink {
        const char *what;
        QWidget *widget;
        QColor expected;
    };
    // Linking a row turns its title and mark to the primary colour but leaves its kind line as
    // muted as that of a plain row.
    const QList<Ink> inks = {
        {"kind line", part(second, "bond-rhythm-tile-kind"), colors.onSurfaceVariant},
        {"linked kind line", part(first, "bond-rhythm-tile-kind"), colors.onSurfaceVariant},
        {"unlinked heading", window.findChild<QLabel *>("bond-rhythm-unlinked-heading"), colors.onSurfaceVariant},
        {"title", part(second, "bond-rhythm-tile-title"), colors.onSurface},
        {"linked title", part(first, "bond-rhythm-tile-title"), colors.primary},
        {"mark", part(second, "bond-rhythm-tile-mark"), colors.outline},
        {"linked mark", part(first, "bond-rhythm-tile-mark"), colors.primary},
    };
    // Adds up the differences of the three channels and allows 30, since smoothed text may not
    // reach its pure colour. A colour that is off by 10 in each channel passes, and one off by 11
    // in each does not.
    const auto near = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <= 30;
    };
    // The two text colours must lie farther apart than the tolerance, or a kind line drawn like a
    // title would pass.
    ASSERT_FALSE(near(colors.onSurfaceVariant, colors.onSurface));
    for (const Ink &ink : inks) {
        SCOPED_TRACE(ink.what);
        ASSERT_NE(ink.widget, nullptr);
        const QColor drawn = inkOf(window, ink.widget);
        EXPECT_TRUE(near(drawn, ink.expected)) << drawn.name().toStdString() << " vs " << ink.expected.name().toStdString();
    }
    // The list sits on the sheet's own surface.
    QWidget *list = window.findChild<QWidget *>("bond-rhythm-picker");
    const QImage shot = window.grab().toImage();
    // Compares a point inside the list with one 6 pixels to the left of it. They differ if the
    // list paints a background of its own.
    EXPECT_EQ(shot.pixelColor(list->mapTo(&window, QPoint(4, 4))), shot.pixelColor(list->mapTo(&window, QPoint(-6, 4))));
    // Closes the sheet while the window still exists, because the detached coroutine is waiting
    // for its answer.
    AppSheetFrame::topmostIn(&window)->reject();
}

} // namespace bond_event_inspector_test

namespace bond_event_inspector_test {

// Changes the graph id in a copy of the node, so loading the chapters fails while the stored event
// stays as it is.
TEST(BondEventInspectorTest, AChapterListThatFailsToLoadSaysSoAndLeavesTheSheetUsable) {
    EventHost host;
    StoryGraphNode orphan = host.storedEvent();
    orphan.graphId = QStringLiteral("no-such-graph");
    // Built here and not with open(), which would take the stored node with its valid graph id.
    // The window owns the sheet.
    auto *sheet = new BondEventInspectorSheet(host.repo, orphan, {}, true, &host.window);
    host.window.layout()->addWidget(sheet);
    // The flag has to turn true after a failed load as well, or the sheet would look as if it were
    // still loading.
    ASSERT_TRUE(waitUntil([&] { return sheet->chaptersLoaded(); }));
    EXPECT_TRUE(host.snackShows(QStringLiteral("Something went wrong. Please retry.")));
    EXPECT_EQ(sheet->chapterField()->count(), 1);
    EXPECT_TRUE(sheet->saveButton()->isEnabled());
    EXPECT_TRUE(sheet->titleField()->isEnabled());
}

} // namespace bond_event_inspector_test
