/*
 * Drives the inspector sheet of one relationship lane against a real story repository and reads
 * the outcome back from the stored payload. LaneHost builds the work, the bond graph and the lane
 * in its member initialisers, shows a window and counts the database updates that touch the lane's
 * table. Its open() starts the sheet as a coroutine whose answer lands in result, so the tests
 * press buttons and keys and then wait for that answer. They cover required fields, a save in
 * progress, a lane deleted under the open sheet, and the ways to leave it.
 */
#include "app/shell/app_sheet.h"
#include "app/shell/app_snack_bar.h"
#include "features/story/presentation/bond_relationship_inspector_sheet.h"
#include "l10n/localization_runtime.h"
#include "data/database/story_blocks_table.h"
#include "features/story/domain/story_character_profile.h"
#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_preferences.h"
#include "l10n/localization_runtime.h"
#include "manual_clock.h"
#include "story_test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace bond_relationship_inspector_test {

// A lane of a real bond graph and a window to edit it in.
// The real message tables in English for the life of a test.
struct EnglishTexts {
    EnglishTexts() {
        blockingWait(runtime.initialize(QStringLiteral("en")));
        blockingWait(runtime.setLocale(QStringLiteral("en")));
        LocalizationRuntime::setCurrent(&runtime);
    }
    // Runs before the runtime member is destroyed, so the static pointer is cleared in time.
    ~EnglishTexts() { LocalizationRuntime::setCurrent(nullptr); }
    LocalizationRuntime runtime{std::make_shared<MemoryAppPreferences>(), AppAssetBundle::shared()};
};

// Members are initialised in declaration order and build on the ones above: the clock and the
// fixture before the repository, the work before the graph, the graph before the lane. Moving one
// up would read members that do not exist yet. Destruction runs the other way, so the window and a
// sheet in it go before the repository and the message tables.
struct LaneHost {
    EnglishTexts texts;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    StoryFixture fx;
    std::shared_ptr<StoryRepository> repo = [this] {
        fx.repository = std::make_shared<StoryRepository>(fx.database, fx.store, clock);
        return fx.repository;
    }();
    StoryWork work = fx.newWork(QStringLiteral("Lantern"));
    StoryGraph graph = blockingWait(repo->createEmptyBondGraph(work.id));
    StoryGraphNode lane = [this] {
        StoryCharacterDraft draft;
        draft.characterName = QStringLiteral("Su He");
        draft.roleTier = StoryCharacterRoleTier::secondaryLead;
        const QString id = blockingWait(repo->saveCharacter(draft, work.id)).id;
        return blockingWait(repo->addBondCharacterColumn(id, graph.id, work.id));
    }();
    QWidget window;
    // An empty outer optional means the sheet has not returned yet. The inner one is its answer:
    // true after a save, false after cancel, none when it was dismissed.
    std::optional<std::optional<bool>> result;
    // A QPointer turns null by itself when the sheet is deleted.
    QPointer<BondRelationshipInspectorSheet> sheet;
    int laneWrites = 0;

    LaneHost() {
        window.resize(900, 700);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        QObject::connect(fx.database.get(), &AppDatabase::tablesUpdated, &window, [this](const TableUpdates &updates) {
            for (const TableUpdate &update : updates) {
                // The break counts a batch once however many entries name the table, so laneWrites
                // is a number of notifications and not of rows.
                if (update.table == QLatin1String("story_graph_nodes")) {
                    ++laneWrites;
                    break;
                }
            }
        });
    }

    void open(const QString &type, const QString &state, const QString &summary) {
        auto task = [](LaneHost *host, QString type, QString state, QString summary) -> QCoro::Task<> {
            // The sheet function takes state, summary and type in this order, unlike open(). All
            // of them are strings, so a mix-up would compile.
            host->result = co_await showBondRelationshipInspectorSheet(&host->window, state, summary, type, host->lane.id,
                                                                        host->repo);
        };
        detachTask(task(this, type, state, summary));
        ASSERT_TRUE(waitUntil([this] { return (sheet = window.findChild<BondRelationshipInspectorSheet *>()) != nullptr; }));
    }

    Json payload() {
        // Reads the graph from the repository again, so the result shows what was stored and not
        // what the sheet holds. A lane that is gone gives a null value.
        for (const StoryGraphNode &node : blockingWait(repo->getGraphBundle(graph.id)).nodes) {
            if (node.id == lane.id) return json::parse(node.payloadJson);
        }
        return Json();
    }
};

TEST(BondRelationshipInspectorTest, RequiredFieldsAreMarkedTogetherAndClearedByTypingThenTheSaveIsTrimmed) {
    LaneHost host;
    // The state is three blanks and has to count as empty, just like the missing type.
    host.open(QString(), QStringLiteral("   "), QString());
    BondRelationshipInspectorSheet *sheet = host.sheet;
    EXPECT_EQ(sheet->typeField()->objectName(), QStringLiteral("bond-inspector-type"));
    EXPECT_EQ(sheet->typeField()->accessibleName(), QStringLiteral("Relationship type"));
    sheet->saveButton()->click();
    // Leaves time for a wrongly started save to reach the database; laneWrites is still expected
    // to be 0 further down.
    QTest::qWait(20);
    EXPECT_TRUE(sheet->typeError()->isVisibleTo(sheet));
    EXPECT_TRUE(sheet->stateError()->isVisibleTo(sheet));
    EXPECT_EQ(sheet->typeError()->text(), QStringLiteral("Required"));
    // Typing clears the message of the field typed into; the state's message stays until its own
    // field is filled.
    QTest::keyClicks(sheet->typeField(), QStringLiteral("  mentor "));
    EXPECT_FALSE(sheet->typeError()->isVisibleTo(sheet));
    EXPECT_TRUE(sheet->stateError()->isVisibleTo(sheet));
    // A filled field loses its old error on the next save.
    sheet->saveButton()->click();
    QTest::qWait(20);
    EXPECT_FALSE(sheet->typeError()->isVisibleTo(sheet));
    EXPECT_TRUE(sheet->stateError()->isVisibleTo(sheet));
    EXPECT_EQ(host.laneWrites, 0);

    QTest::keyClicks(sheet->stateField(), QStringLiteral(" close "));
    // The summary is not required: blanks are accepted and stored as an empty text.
    sheet->summaryField()->setPlainText(QStringLiteral("  "));
    // Two presses in a row start one save; the sheet cannot be closed while it runs.
    sheet->saveButton()->click();
    // Checked straight after the click, before the event loop runs again, so these lines see the
    // save while it is in progress.
    EXPECT_TRUE(sheet->saving());
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    EXPECT_FALSE(sheet->cancelButton()->isEnabled());
    // The button is already disabled, so the second press is imitated by calling the save itself;
    // laneWrites must end at 1.
    detachTask(sheet, sheet->_save());
    AppSheetFrame *frame = AppSheetFrame::topmostIn(&host.window);
    // A click near the frame's corner, Escape and requestClose() are three ways out, and none of
    // them may produce an answer while the save runs.
    QTest::mouseClick(frame, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::keyClick(frame, Qt::Key_Escape);
    frame->requestClose();
    EXPECT_FALSE(host.result);
    ASSERT_TRUE(waitUntil([&] { return host.result.has_value(); }));
    EXPECT_EQ(*host.result, std::optional<bool>(true));
    EXPECT_EQ(host.laneWrites, 1);
    const Json saved = host.payload();
    EXPECT_EQ(saved.value("relationshipType", std::string()), "mentor");
    EXPECT_EQ(saved.value("currentState", std::string()), "close");
    // The default "x" differs from the expected text, so a missing key fails here instead of
    // passing for an empty summary.
    EXPECT_EQ(saved.value("relationshipSummary", std::string("x")), "");
}

TEST(BondRelationshipInspectorTest, ADeletedLaneKeepsTheSheetOpenAndCancelAnswersFalse) {
    LaneHost host;
    host.open(QStringLiteral("mentor"), QStringLiteral("close"), QStringLiteral("old"));
    // Removed behind the open sheet, so the save is turned down by the repository and not by the
    // field checks.
    blockingWait(host.repo->deleteBondCharacterColumn(host.lane.id));
    host.sheet->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !host.sheet->saving(); }));
    EXPECT_FALSE(host.result);
    EXPECT_TRUE(host.sheet->saveButton()->isEnabled());
    EXPECT_EQ(host.sheet->typeField()->text(), QStringLiteral("mentor"));
    // The message is found by its full text, which joins the sheet's prefix and the reason for the
    // failure.
    const QLabel *snack = nullptr;
    for (QLabel *label : host.window.findChildren<QLabel *>()) {
        if (label->text() == QStringLiteral("Couldn't save: The character’s lane is missing from the relationship graph.")) snack = label;
    }
    EXPECT_NE(snack, nullptr);
    host.sheet->cancelButton()->click();
    ASSERT_TRUE(waitUntil([&] { return host.result.has_value(); }));
    EXPECT_EQ(*host.result, std::optional<bool>(false));

    // Dismissed otherwise: no answer.
    ASSERT_TRUE(waitUntil([&] { return host.window.findChild<BondRelationshipInspectorSheet *>() == nullptr; }));
    // The wait above lets the old sheet disappear, since open() takes the first one it finds in
    // the window. The old answer is cleared because the next wait would otherwise end at once.
    host.result.reset();
    host.open(QStringLiteral("mentor"), QStringLiteral("close"), QString());
    QTest::mouseClick(AppSheetFrame::topmostIn(&host.window), Qt::LeftButton, {}, QPoint(3, 3));
    ASSERT_TRUE(waitUntil([&] { return host.result.has_value(); }));
    // The outer optional holds a value and the inner one is empty, which keeps a dismissal apart
    // from the false of cancel.
    EXPECT_EQ(*host.result, std::nullopt);
}

} // namespace bond_relationship_inspector_test
