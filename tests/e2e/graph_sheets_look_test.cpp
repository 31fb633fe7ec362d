/*
 * Walks the real main window through the faction and power graph sheets, checking that their
 * controls are named, their labels are not cut and a refused save leaves them open. One set of
 * characters and graphs is written once; the same walk then runs for two themes times two
 * languages, so each pass has to leave the stored data as it found it. Save failures come from
 * temporary SQLite triggers on the node table, each dropped before its sheet is closed. The
 * helpers look up the topmost sheet frame anew each time, as the frame changes with every sheet
 * opened.
 */
#include "app_delegate.h"
#include "e2e_controls.h"
#include "e2e_window_driver.h"
#include "main_loom_window.h"

#include "app/app_appearance.h"
#include "app/app_loom.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_sheet.h"
#include "app/startup/app_engine.h"
#include "data/database/app_database.h"
#include "features/library/presentation/design_faction_graph_view.h"
#include "features/library/presentation/design_power_graph_view.h"
#include "features/library/presentation/library_graph_detail_body.h"
#include "features/settings/application/app_settings_notifier.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "features/story/domain/story_character_profile.h"
#include "features/story/graph/faction_create_sheet.h"
#include "features/story/graph/faction_inspector_sheet.h"
#include "features/story/graph/power_stage_inspector_sheet.h"
#include "test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// The condition never holds, so the wait runs its full length and the false result is dropped on
// purpose. It serves the moments where there is no state to poll for.
void settle(int ms = 300) { test::waitUntil([] { return false; }, ms); }

// What an author would find wrong in a sheet: a control without a name, a one-line label cut.
void expectReadable(QWidget *sheet) {
    for (QWidget *control : sheet->findChildren<QWidget *>()) {
        // isVisibleTo asks whether the control would show if the sheet did, so parts hidden on
        // purpose are skipped while those merely scrolled out of view are still checked.
        if (!control->isVisibleTo(sheet)) continue;
        // The casts also match subclasses, so push and tool buttons count through QAbstractButton.
        // A custom control derived from none of these classes is not checked for a name.
        const bool interactive = qobject_cast<QAbstractButton *>(control) || qobject_cast<QLineEdit *>(control) ||
                                 qobject_cast<QPlainTextEdit *>(control) || qobject_cast<QComboBox *>(control) ||
                                 qobject_cast<QSlider *>(control);
        if (interactive && control->focusPolicy() != Qt::NoFocus) {
            EXPECT_FALSE(e2e::accessibleName(control).trimmed().isEmpty())
                << control->metaObject()->className() << " " << control->objectName().toStdString();
        }
        auto *label = qobject_cast<QLabel *>(control);
        // Only plain one-line labels can be measured this way: for wrapped, rich or multi-line
        // text the advance of the whole string says nothing about the width it needs.
        if (label && !label->wordWrap() && label->textFormat() != Qt::RichText && !label->text().isEmpty() &&
            !label->text().contains(QLatin1Char('\n'))) {
            // One pixel of slack absorbs rounding: a text 120 wide passes in a content width of
            // 119 and fails in 118.
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width() + 1)
                << "cut: " << label->text().toStdString();
        }
    }
}

// One character from U+4E00 to U+9FFF is enough. Full-width punctuation and an empty text count as
// no Han, so comparing the result with the language flag checks both directions: Chinese needs
// some, English must have none.
bool hasHan(const QString &text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; });
}

bool failureShown(const QString &prefix) {
    for (QWidget *top : QApplication::topLevelWidgets()) {
        for (QLabel *label : top->findChildren<QLabel *>(QStringLiteral("appSnackBar"))) {
            // The text has to be longer than the prefix: "Couldn't save: " with no reason after it
            // does not count as a shown failure.
            if (label->isVisible() && label->text().startsWith(prefix) && label->text().size() > prefix.size()) return true;
        }
    }
    return false;
}

void closeSheet(QWidget *window) {
    // Rejecting leaves the sheet without saving, which keeps the fixture unchanged for the next
    // pass. With no sheet open this does nothing and the wait below succeeds at once.
    if (AppSheetFrame *frame = AppSheetFrame::topmostIn(window)) frame->reject();
    // A failed ASSERT returns from this helper only; the calling test carries on with the failure
    // recorded.
    ASSERT_TRUE(test::waitUntil([&] { return AppSheetFrame::topmostIn(window) == nullptr; }));
    settle(200);
}

// Returns the sheet of the given type inside the topmost frame, or null when the wait runs out. It
// uses EXPECT because ASSERT cannot return from a function with a result, so callers must assert
// the pointer before using it.
template <typename Sheet> Sheet *waitSheet(QWidget *window) {
    Sheet *sheet = nullptr;
    EXPECT_TRUE(test::waitUntil([&] {
        AppSheetFrame *frame = AppSheetFrame::topmostIn(window);
        return frame && (sheet = frame->findChild<Sheet *>()) != nullptr;
    }));
    settle(350);
    // Every sheet says what it is and can be closed by pointer, not only by Escape.
    if (AppSheetFrame *frame = AppSheetFrame::topmostIn(window)) {
        auto *title = frame->findChild<QLabel *>(QStringLiteral("appSheetTitle"));
        EXPECT_TRUE(title && title->isVisibleTo(frame) && !title->text().isEmpty()) << Sheet::staticMetaObject.className();
        auto *close = frame->findChild<QWidget *>(QStringLiteral("appSheetClose"));
        EXPECT_TRUE(close && close->isVisibleTo(frame) && !e2e::accessibleName(close).isEmpty())
            << Sheet::staticMetaObject.className();
    }
    return sheet;
}

// Matches by kind and not by graph id, which is enough while the fixture makes a single graph of
// each kind. Requiring a bundle keeps a page that is still loading from being returned.
LibraryGraphDetailBody *visibleBody(QWidget *window, const QString &kind) {
    for (auto *body : window->findChildren<LibraryGraphDetailBody *>()) {
        if (body->isVisible() && body->graphKind() == kind && body->bundle()) return body;
    }
    return nullptr;
}

// The faction and power sheets opened from their views on the design-graph page of the real
// window, each empty, filled and failing, in both themes and languages.
TEST(GraphSheetsLookTest, FactionAndPowerSheetsFromTheDesignGraphPage) {
    // Declared first so that it is destroyed last, after the window and the delegate that use the
    // data folder.
    test::TempDataRoot root;
    AppPreferences::shared()->setValue(QStringLiteral("locale"), QStringLiteral("en"));
    AppDelegate delegate;
    std::unique_ptr<MainLoomWindow> window = e2e::startMainWindow(delegate);
    ASSERT_TRUE(window);
    window->resize(1440, 900);
    auto &services = window->engine()->rootView()->runtime()->services();
    auto notifier = services.get<AppSettingsNotifier>();
    ASSERT_TRUE(e2e::writeFirstChapterOfNewWork(window.get(), QStringLiteral("Frost Chronicle")));
    const QString workId = e2e::workIdOfTab(window.get(), QStringLiteral("Frost Chronicle"));
    ASSERT_FALSE(workId.isEmpty());
    StoryRepository &story = services.get<StoryWorkspaceRepository>()->storyRepository();

    // The fixture: a faction graph with a region, a bare faction and one with five members; a
    // power graph with one stage holding two of them.
    const StoryGraph factionGraph = blockingWait(story.createManualGraph(workId, QStringLiteral("faction"), QStringLiteral("Factions")));
    const StoryGraphNode region = blockingWait(story.addFactionRegion(factionGraph.id, QStringLiteral("The Northern Marches"), {}, workId));
    QStringList ids;
    for (const char *name : {"沈知夏", "Annelise Marchbank", "Ben", "Cai", "Dov"}) {
        StoryCharacterDraft draft;
        draft.characterName = QString::fromUtf8(name);
        // The list is still empty for the first name only, so 沈知夏 becomes the lead and the other
        // four are supporting.
        draft.roleTier = ids.isEmpty() ? StoryCharacterRoleTier::lead : StoryCharacterRoleTier::supporting;
        ids << blockingWait(story.saveCharacter(draft, workId)).id;
    }
    // This faction gets no characterIds, which makes it the subject of the empty inspector; the
    // region is passed so that both factions hang under it.
    const StoryGraphNode bare = blockingWait(story.addFactionFaction(QStringLiteral("neutral"), factionGraph.id, 50,
                                                                     QStringLiteral("Grey Wardens"), region.id, {}, workId));
    StoryGraphNode full = blockingWait(story.addFactionFaction(
        QStringLiteral("righteous"), factionGraph.id, 72, QStringLiteral("寒鸦会 Crow Circle"), region.id,
        QStringLiteral("An old circle that keeps watch over the northern passes and the frozen fords."), workId));
    // The stored payload is parsed and only characterIds is replaced, so whatever else the faction
    // was created with survives the update.
    Json payload = json::parse(full.payloadJson);
    Json members = Json::array();
    for (const QString &id : ids) members.push_back(json::string(id));
    payload["characterIds"] = members;
    // The result is assigned back because this very object is later handed to the inspector; the
    // earlier copy knows nothing of the five members.
    full = blockingWait(story.updateGraphNode(full.id, std::nullopt, payload));
    const StoryGraph powerGraph = blockingWait(story.createManualGraph(workId, QStringLiteral("power"), QStringLiteral("Power")));
    StoryGraphNodeDraft stageDraft{powerGraph.id, std::nullopt, QStringLiteral("power_stage"),
                                   QStringLiteral("Foundation 筑基"), Json{{"powerValue", 35}}};
    const StoryGraphNode stage = blockingWait(story.createGraphNode(stageDraft));
    // mid(0, 2) takes 沈知夏 and Annelise Marchbank. The stage copy was made before this and is not
    // refreshed, so the two characters counted later have to come from what the sheet loads.
    blockingWait(story.assignCharactersToPowerStage(stage.label, stage.id, ids.mid(0, 2), workId));

    const auto exec = [&](const QString &sql) { blockingWait(story.database().execute(sql)); };
    const auto openGraph = [&](const StoryGraph &graph) -> LibraryGraphDetailBody * {
        // Pushed on top of the current page, so every call needs a matching leave() to pop it. The
        // body returned must not be used after that.
        window->engine()->rootView()->router()->pushNamed(
            QStringLiteral("library-graph"), {{QStringLiteral("workId"), workId}, {QStringLiteral("graphId"), graph.id}});
        LibraryGraphDetailBody *body = nullptr;
        EXPECT_TRUE(test::waitUntil([&] { return (body = visibleBody(window.get(), graph.kind)) != nullptr; }));
        settle(400);
        return body;
    };
    const auto leave = [&] {
        window->engine()->rootView()->router()->pop();
        settle(400);
    };

    for (const char *preset : {"warm_paper", "night_voyage"}) {
        for (const AppLocaleSetting language : {AppLocaleSetting::en, AppLocaleSetting::zh}) {
            const bool chinese = language == AppLocaleSetting::zh;
            // Gives warm_paper_en, warm_paper_zh, night_voyage_en and night_voyage_zh, which keeps
            // the picture names and failure traces of the four passes apart.
            const QString tag = QStringLiteral("%1_%2").arg(QLatin1String(preset), chinese ? QStringLiteral("zh") : QStringLiteral("en"));
            SCOPED_TRACE(tag.toStdString());
            e2e::applyLook(*notifier, preset, chinese);
            const QString failurePrefix = chinese ? QStringLiteral("保存失败：") : QStringLiteral("Couldn't save: ");

            // Faction graph: create from the region's add button, inspect from the list item.
            LibraryGraphDetailBody *body = openGraph(factionGraph);
            ASSERT_TRUE(body && body->factionView());
            e2e::windowPicture(*window, QStringLiteral("faction-page-") + tag);
            const auto clickAdd = [&] {
                // Looked up at the time of the click. If the button is missing, the ASSERT leaves
                // the lambda only, and the wait for the sheet then fails as well.
                auto *add = body->factionView()->findChild<QToolButton *>(QStringLiteral("design-faction-add"));
                ASSERT_TRUE(add);
                e2e::click(add);
            };
            clickAdd();
            FactionCreateSheet *create = waitSheet<FactionCreateSheet>(window.get());
            ASSERT_TRUE(create);
            expectReadable(create);
            e2e::windowPicture(*window, QStringLiteral("faction-create-empty-") + tag);
            create->nameField()->setText(chinese ? QStringLiteral("青云宗外门执事堂") : QStringLiteral("Azure Cloud Sect"));
            create->descriptionField()->setPlainText(chinese ? QStringLiteral("山门之下的二十四峰，弟子三千。")
                                                             : QStringLiteral("Twenty-four peaks below the gate, three thousand disciples."));
            create->setInfluence(64);
            settle(150);
            // Checked again because longer texts and a changed influence value can cut a label
            // that fitted in the empty sheet.
            expectReadable(create);
            e2e::windowPicture(*window, QStringLiteral("faction-create-filled-") + tag);
            // RAISE(ABORT) undoes the insert and hands "disk full" back as the error, so the
            // failure travels the same path as a real refused write. It hits every insert into
            // this table while it exists.
            exec(QStringLiteral("CREATE TRIGGER look_refuse_insert BEFORE INSERT ON story_graph_nodes "
                                "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
            e2e::click(create->submitButton());
            EXPECT_TRUE(test::waitUntil([&] { return failureShown(failurePrefix); }));
            // The sheet must survive the failure, or the text typed into it would be lost.
            EXPECT_TRUE(AppSheetFrame::topmostIn(window.get())) << "the create sheet closed on a failure";
            settle(150);
            e2e::windowPicture(*window, QStringLiteral("faction-create-failing-") + tag);
            // Without the drop, the next pass could not create a trigger of the same name, and no
            // node could be inserted.
            exec(QStringLiteral("DROP TRIGGER look_refuse_insert"));
            closeSheet(window.get());

            // Calls the view's edit callback directly instead of clicking the item, so the test
            // does not depend on where the item is laid out.
            body->factionView()->params().onEditNode(bare);
            FactionInspectorSheet *inspector = waitSheet<FactionInspectorSheet>(window.get());
            ASSERT_TRUE(inspector);
            // The characters arrive after the sheet is shown; checking sooner would look at a list
            // not yet filled.
            ASSERT_TRUE(test::waitUntil([&] { return inspector->charactersLoaded(); }));
            settle(150);
            expectReadable(inspector);
            const QString descriptionName = e2e::accessibleName(inspector->descriptionField());
            EXPECT_EQ(hasHan(descriptionName), chinese) << descriptionName.toStdString();
            e2e::windowPicture(*window, QStringLiteral("faction-inspector-empty-") + tag);
            closeSheet(window.get());
            body->factionView()->params().onEditNode(full);
            inspector = waitSheet<FactionInspectorSheet>(window.get());
            ASSERT_TRUE(inspector);
            ASSERT_TRUE(test::waitUntil([&] { return inspector->charactersLoaded(); }));
            settle(150);
            expectReadable(inspector);
            // The five ids written into characterIds by the fixture, each resolved to a character.
            EXPECT_EQ(inspector->characters().size(), 5);
            e2e::windowPicture(*window, QStringLiteral("faction-inspector-filled-") + tag);
            // Saving an existing node is an update, which the insert trigger used above would not
            // catch.
            exec(QStringLiteral("CREATE TRIGGER look_refuse_update BEFORE UPDATE ON story_graph_nodes "
                                "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
            // Nothing was edited, so this also relies on the sheet writing the node when its
            // values are unchanged; otherwise no failure would appear.
            e2e::click(inspector->saveButton());
            EXPECT_TRUE(test::waitUntil([&] { return failureShown(failurePrefix); }));
            EXPECT_TRUE(AppSheetFrame::topmostIn(window.get())) << "the inspector closed on a failure";
            settle(150);
            e2e::windowPicture(*window, QStringLiteral("faction-inspector-failing-") + tag);
            exec(QStringLiteral("DROP TRIGGER look_refuse_update"));
            closeSheet(window.get());
            leave();

            // Power graph: a new stage from the page's add, the fixture's stage from its item.
            body = openGraph(powerGraph);
            ASSERT_TRUE(body && body->powerView());
            e2e::windowPicture(*window, QStringLiteral("power-page-") + tag);
            // The task is started and not waited for, since the sheet it opens has to be driven by
            // the steps that follow.
            detachTask(body, body->addNode());
            PowerStageInspectorSheet *power = waitSheet<PowerStageInspectorSheet>(window.get());
            ASSERT_TRUE(power);
            ASSERT_TRUE(test::waitUntil([&] { return power->charactersLoaded(); }));
            settle(150);
            expectReadable(power);
            // The power field's label follows the language like every other label of the sheet.
            const QString powerName = e2e::accessibleName(power->powerField());
            EXPECT_EQ(hasHan(powerName), chinese) << powerName.toStdString();
            e2e::windowPicture(*window, QStringLiteral("power-stage-empty-") + tag);
            closeSheet(window.get());
            body->powerView()->params().onEditNode(stage);
            power = waitSheet<PowerStageInspectorSheet>(window.get());
            ASSERT_TRUE(power);
            ASSERT_TRUE(test::waitUntil([&] { return power->charactersLoaded(); }));
            settle(150);
            expectReadable(power);
            EXPECT_EQ(power->characters().size(), 2);
            e2e::windowPicture(*window, QStringLiteral("power-stage-filled-") + tag);
            // Reuses the trigger name from the faction half, which works only because that one has
            // been dropped.
            exec(QStringLiteral("CREATE TRIGGER look_refuse_update BEFORE UPDATE ON story_graph_nodes "
                                "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
            e2e::click(power->saveButton());
            EXPECT_TRUE(test::waitUntil([&] { return failureShown(failurePrefix); }));
            EXPECT_TRUE(AppSheetFrame::topmostIn(window.get())) << "the stage sheet closed on a failure";
            settle(150);
            e2e::windowPicture(*window, QStringLiteral("power-stage-failing-") + tag);
            exec(QStringLiteral("DROP TRIGGER look_refuse_update"));
            closeSheet(window.get());
            leave();
        }
    }
    // Waits for the engine to finish while the window and the temporary data folder still exist;
    // the locals are destroyed only after this.
    blockingWait(window->engine()->shutdown());
}

} // namespace
