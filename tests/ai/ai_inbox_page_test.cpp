/*
 * Drives the AI inbox page with simulated mouse clicks on a real story database, then checks both
 * the widgets and what was stored. A test proposes suggestions through the rig, opens the page,
 * clicks tiles, toggles or dialog buttons, and reads back the labels and the status of the rows.
 * Accepting, reloading and the region dialog run through the event loop, so the tests poll for the
 * end of an action before they look at its result. Tiles are looked up again by suggestion id
 * after a reload, since a pointer taken earlier may belong to a replaced tile. The payload table
 * is the exception: it builds tiles directly, with neither page nor database.
 */
#include "adoption_story_fixture.h"
#include "ai_test_support.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include "app/platform/app_tasks.h"
#include "features/ai/data/analysis_history_service.h"
#include "features/ai/presentation/ai_inbox_page.h"
#include "features/ai/presentation/faction_region_editor_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// The inbox of the fixture's work, embedded or pushed, in a shown window on the real story.
struct InboxRig : AdoptionStory {
    // The base is constructed before the members, so its runs, adopter and story are ready to be
    // handed to the service here.
    explicit InboxRig(bool embedded = true)
        : service(std::make_shared<AnalysisHistoryService>(runs, adopter, story.repository)) {
        // The window is shown before a page exists, because isVisible() is false for the children
        // of a hidden window: the narrow-panel test would then skip every button and check
        // nothing.
        window.resize(900, 800);
        window.show();
        // The parameter hides the member of the same name. Without this-> the member would keep
        // its default of true and InboxRig(false) would still open the embedded form.
        this->embedded = embedded;
    }

    // The window owns the page as its parent. A timeout is recorded with EXPECT, because ASSERT
    // returns void and cannot stand in a function that returns a reference; the test then goes on
    // with a page that is still loading.
    AiInboxPage &open() {
        page = new AiInboxPage(service, work, embedded, &window);
        // The window has no layout, so the page gets its size by hand and just once: a test that
        // wants another width resizes the window before open().
        page->resize(window.size());
        page->show();
        EXPECT_TRUE(waitUntil([this] { return page->bodyState() != AiInboxPage::BodyState::loading; }));
        return *page;
    }
    // Waits for the reload an action starts to end.
    void settle() {
        // Both conditions must hold: an idle page that is still loading is not settled, nor is a
        // loaded one whose action is under way. The page must still exist. On a timeout ASSERT
        // leaves settle() alone, and the calling test carries on.
        ASSERT_TRUE(waitUntil([this] { return !page->busy() && page->bodyState() != AiInboxPage::BodyState::loading; }));
    }
    // Overwrites the stored context hash, which makes a later accept fail with the changed-text
    // message while the row stays proposed. It works on an open page too, without a reload: the
    // region test calls it after loading.
    void stale(const QString &id) {
        story.exec(QStringLiteral("UPDATE story_suggestions SET context_hash = '00000000' WHERE id = ?"), {SqlValue(id)});
    }
    // Returns an empty string while no snack bar exists, so the result serves both as a check that
    // nothing was reported and as a condition to wait on.
    QString snack() const {
        const auto labels = window.findChildren<QLabel *>(QStringLiteral("appSnackBar"));
        return labels.isEmpty() ? QString() : labels.last()->text();
    }
    // Searches inside the region dialog and not in the whole window, so controls of the page
    // cannot match. It returns null while no dialog is open, which lets a test wait on it. The
    // match goes by type alone and takes the first hit.
    template <typename T>
    T *dialogPart() const {
        auto *dialog = window.findChild<FactionRegionEditorDialog *>();
        return dialog ? dialog->findChild<T *>() : nullptr;
    }

    // The tests compare with English literals. Declared first, the scope is in place before the
    // service and the window, and is undone after both are gone.
    LocaleScope locale{QStringLiteral("en")};
    std::shared_ptr<AnalysisHistoryService> service;
    // Declared after the service and therefore destroyed before it, so the page it owns goes while
    // the rig still holds the service.
    QWidget window;
    bool embedded = true;
    // The window owns the page and a test may delete it early; the pointer then becomes null
    // instead of dangling.
    QPointer<AiInboxPage> page;
};

// A foreshadowing payload that names no target. The inbox counts it as a reference item: it can be
// ignored but not accepted.
Json foreshadowing(const char *title) {
    return Json{{"mode", "block_create"}, {"blockKind", "foreshadowing"}, {"title", title}, {"summary", "铜铃"}};
}

// The mode decides how the inbox treats the payload; with rhythm_assessment it becomes a reference
// item whose accept button reads "Mark as read".
Json note(const char *mode) { return Json{{"mode", mode}, {"note", "节奏偏慢"}}; }

// This row never reaches the database. The fixed id is enough because these tiles are built on
// their own, outside a page.
StorySuggestion tileRow(const QString &payloadJson, const QString &kind = QStringLiteral("ai_analyzeChapter")) {
    StorySuggestion row;
    row.id = QStringLiteral("s1");
    row.kind = kind;
    row.status = QStringLiteral("proposed");
    row.payloadJson = payloadJson;
    return row;
}

// Each block has a rig of its own, so suggestions from one state cannot leak into the next.
TEST(AiInboxPageTest, ShowsTheEmptyTheOnlyReferenceAndTheMixedList) {
    {
        InboxRig rig;
        AiInboxPage &page = rig.open();
        EXPECT_EQ(page.bodyState(), AiInboxPage::BodyState::empty);
        EXPECT_TRUE(page.bodyTexts().contains(QStringLiteral("Nothing to review")));
    }
    {
        InboxRig rig;
        // Neither item can be accepted, so the page starts in onlyReference and not in list. The
        // same 2 must turn up in the body text, on the button and, after the click, in the section
        // heading.
        rig.propose(foreshadowing("沉船铜铃"));
        rig.propose(note("rhythm_assessment"));
        AiInboxPage &page = rig.open();
        EXPECT_EQ(page.bodyState(), AiInboxPage::BodyState::onlyReference);
        EXPECT_TRUE(page.bodyTexts().contains(QStringLiteral("2 items are for reference only.")));
        ASSERT_TRUE(page.viewReferenceButton());
        EXPECT_EQ(page.viewReferenceButton()->text(), QStringLiteral("Show reference items (2)"));
        QTest::mouseClick(page.viewReferenceButton(), Qt::LeftButton);
        EXPECT_EQ(page.bodyState(), AiInboxPage::BodyState::list);
        EXPECT_TRUE(page.bodyTexts().contains(QStringLiteral("Reference only (2)")));
        EXPECT_EQ(page.tiles().size(), 2);
    }
    {
        InboxRig rig;
        rig.propose(rig.eventCreate(QStringLiteral("拔剑")));
        rig.propose(rig.eventCreate(QStringLiteral("落水")));
        const QString clue = rig.propose(foreshadowing("沉船铜铃"));
        AiInboxPage &page = rig.open();
        EXPECT_EQ(page.bodyState(), AiInboxPage::BodyState::list);
        // Two events and one foreshadowing: the heading counts the 2 that can be accepted, and the
        // third stays behind the toggle. The tile count therefore goes from 2 to 3 on the click,
        // with the reference item at the end.
        EXPECT_TRUE(page.bodyTexts().contains(QStringLiteral("Ready to accept (2)")));
        ASSERT_TRUE(page.referenceToggle());
        EXPECT_TRUE(page.referenceToggle()->text().startsWith(QStringLiteral("Reference items (1)")));
        EXPECT_EQ(page.tiles().size(), 2);
        EXPECT_FALSE(page.tileFor(clue));
        QTest::mouseClick(page.referenceToggle(), Qt::LeftButton);
        EXPECT_EQ(page.tiles().size(), 3);
        EXPECT_EQ(page.tiles().last()->suggestion().id, clue);
        // The flag outlives a reload.
        blockingWait(page.refresh());
        EXPECT_TRUE(page.showReference());
        EXPECT_TRUE(page.tileFor(clue));
    }
}

// Pins how a payload becomes a headline of the form "mode label · title", a snippet, a region line
// and a row of buttons. Malformed or partial payloads must still give a usable tile.
TEST(AiInboxPageTest, TilesReadTheirPayloadAndOfferTheActionsOfTheirKind) {
    LocaleScope locale{QStringLiteral("en")};
    struct Case {
        const char *name;
        QString payload;
        QString headline;
        QString snippet;    // empty: none
        QString region;     // empty: no region line
        QStringList buttons;
        // Expected for the foreshadowing that can only be ignored. The read-only note has no such
        // label, as it offers "Mark as read".
        bool referenceLabel = false;
    };
    // The lists are compared in order, so Ignore has to come before Accept.
    const QStringList adopt{QStringLiteral("Ignore"), QStringLiteral("Accept")};
    // Values are trimmed, and blank or wrongly typed ones are passed over. In the "wrong types"
    // row the title 5 and the blank name are skipped, so the headline takes targetTitle 潮汐, and
    // the array in summary gives way to the evidence 码头. A region of two spaces counts as none,
    // which withholds Accept and offers "Add region".
    const Case cases[] = {
        {"known mode",
         R"({"mode":"character_block_create","title":"  沈雁 ","summary":" 旧友 "})",
         QStringLiteral("New character · 沈雁"),
         QStringLiteral("旧友"),
         {},
         adopt},
        {"a story arc reads its stored range in the interface's language",
         R"({"mode":"arc_segment_create","title":"第25-36章"})",
         QStringLiteral("Story arc · Chapters 25–36"),
         {},
         {},
         adopt},
        {"the outline draft reads in the interface's language",
         R"({"mode":"rhythm_bootstrap_create","title":"首次全书大纲","summary":"根据全书章节剧情信号生成的完整结构建议"})",
         QStringLiteral("Rhythm tree draft · First outline of the whole book"),
         QStringLiteral("A complete structure proposed from the plot signals of every chapter"), {}, adopt},
        {"a mode this version does not know is named without its id",
         R"({"mode":"brand_new_mode","name":"第一幕"})",
         QStringLiteral("Suggestion · 第一幕"),
         {},
         {},
         adopt},
        {"wrong types count as absent",
         R"({"mode":"block_update","title":5,"name":" ","targetTitle":"潮汐","summary":[1],"evidence":"码头"})",
         QStringLiteral("Setting update · 潮汐"),
         QStringLiteral("码头"),
         {},
         adopt},
        {"a block kind alone is no title",
         R"({"mode":"block_create","blockKind":" event"})",
         QStringLiteral("New setting · Untitled"),
         {},
         {},
         adopt},
        {"untitled",
         R"({"mode":"work_meta","blockKind":""})",
         QStringLiteral("Work details · Untitled"),
         {},
         {},
         adopt},
        {"invalid payload", QStringLiteral("{not json"), QStringLiteral("Suggestion · Untitled"), {}, {}, adopt},
        {"array payload", QStringLiteral("[1,2]"), QStringLiteral("Suggestion · Untitled"), {}, {}, adopt},
        {"faction without region",
         R"({"mode":"faction_create","title":"黑潮会","regionName":"  "})",
         QStringLiteral("Faction · 黑潮会"),
         {},
         QStringLiteral("No region yet"),
         {QStringLiteral("Ignore"), QStringLiteral("Add region")}},
        {"faction with region",
         R"({"mode":"faction_create","title":"黑潮会","regionName":" 暗礁 "})",
         QStringLiteral("Faction · 黑潮会"),
         {},
         QStringLiteral("Region: 暗礁"),
         {QStringLiteral("Ignore"), QStringLiteral("Change region"), QStringLiteral("Accept")}},
        {"read-only note",
         R"({"mode":"rhythm_assessment","reason":"节奏偏慢"})",
         QStringLiteral("Rhythm assessment · Untitled"),
         QStringLiteral("节奏偏慢"),
         {},
         {QStringLiteral("Ignore"), QStringLiteral("Mark as read")}},
        {"orphan foreshadowing",
         R"({"mode":"block_create","blockKind":"foreshadowing","title":"铜铃"})",
         QStringLiteral("New setting · 铜铃"),
         {},
         {},
         {QStringLiteral("Ignore")},
         true},
        {"markup stays text",
         R"({"mode":"block_create","title":"<img src='file:///x.png'>","summary":"<b>粗</b>"})",
         QStringLiteral("New setting · <img src='file:///x.png'>"),
         QStringLiteral("<b>粗</b>"),
         {},
         adopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The callbacks do nothing but must be set: without them a tile drops its region button,
        // as the idle tile below shows, and the faction rows would not match their button lists.
        AiInboxTile::Callbacks callbacks{[] {}, [] {}, [] {}, [] {}};
        AiInboxTile tile(tileRow(c.payload), std::nullopt, false, false, std::nullopt, callbacks);
        EXPECT_EQ(tile.headline(), c.headline);
        if (c.snippet.isEmpty()) {
            EXPECT_FALSE(tile.snippetLabel());
        } else {
            ASSERT_TRUE(tile.snippetLabel());
            // The comparison uses the accessible name, so it does not depend on how the label lays
            // out the visible text.
            EXPECT_EQ(tile.snippetLabel()->accessibleName(), c.snippet);
            EXPECT_EQ(tile.snippetLabel()->textFormat(), Qt::PlainText);
        }
        EXPECT_EQ(tile.regionLabel() ? tile.regionLabel()->text() : QString(), c.region);
        QStringList buttons;
        for (QPushButton *button : tile.findChildren<QPushButton *>()) buttons << button->text();
        EXPECT_EQ(buttons, c.buttons);
        EXPECT_EQ(bool(tile.referenceLabel()), c.referenceLabel);
        // A QLabel guesses its format by default and would render text such as <b>粗</b> as markup.
        // Payload text comes from outside the interface, so each label of the tile has to be set
        // to plain text.
        for (QLabel *label : tile.findChildren<QLabel *>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }

    // Selection mode: a check box named by the headline and no actions; no callbacks, no buttons enabled.
    AiInboxTile selecting(tileRow(R"({"mode":"block_create","title":"拔剑"})"), std::nullopt, true, true,
                          QStringLiteral("<i>失败</i>"), {});
    // In selection mode the check box takes the place of the buttons. Its accessible name repeats
    // the headline, so that a screen reader can tell one box from another.
    ASSERT_TRUE(selecting.checkBox());
    EXPECT_TRUE(selecting.checkBox()->isChecked());
    EXPECT_EQ(selecting.checkBox()->accessibleName(), QStringLiteral("New setting · 拔剑"));
    EXPECT_TRUE(selecting.findChildren<QPushButton *>().isEmpty());
    EXPECT_EQ(selecting.errorLabel()->text(), QStringLiteral("<i>失败</i>"));
    AiInboxTile idle(tileRow(R"({"mode":"faction_create","title":"黑潮会","regionName":"暗礁"})"), std::nullopt, false,
                     false, std::nullopt, {});
    // The region button is left out when its callback is missing, whereas Accept and Ignore stay
    // visible but disabled. The payload needs a region here, because a faction without one has no
    // Accept button to check.
    EXPECT_FALSE(idle.regionButton());
    EXPECT_FALSE(idle.acceptButton()->isEnabled());
    EXPECT_FALSE(idle.ignoreButton()->isEnabled());
}

// In a narrow panel the list scrolls only downwards: every tile's actions stay inside it.
TEST(AiInboxPageTest, ANarrowPanelKeepsEveryActionInView) {
    InboxRig rig;
    // Must come after the rig's constructor, which sets 900 by 800, and before open(), which
    // copies the window's size to the page.
    rig.window.resize(300, 800);
    // The three items bring different button rows: the faction with a region has three buttons,
    // the event two, and the note the longer "Mark as read".
    rig.propose(rig.factionCreate(QStringLiteral("把持码头与盐路的黑潮会"), QStringLiteral("雾港")), "faction");
    rig.propose(rig.eventCreate(QStringLiteral("拔剑")));
    rig.propose(note("rhythm_assessment"));
    AiInboxPage &page = rig.open();
    ASSERT_EQ(page.bodyState(), AiInboxPage::BodyState::list);
    ASSERT_TRUE(page.referenceToggle());
    QTest::mouseClick(page.referenceToggle(), Qt::LeftButton);
    ASSERT_EQ(page.tiles().size(), 3);
    // The list the tiles stand in now (the click rebuilt it).
    QScrollArea *list = nullptr;
    // Climbs from a tile through its parents until one is a scroll area. If there is none the
    // climb ends at the top with list still null, which the assertion below reports.
    for (QWidget *up = page.tiles().front(); up && !list; up = up->parentWidget()) list = qobject_cast<QScrollArea *>(up);
    ASSERT_TRUE(list);
    // The viewport leaves out the frame and the vertical scroll bar, so this is the width a user
    // can really see.
    const int width = list->viewport()->width();
    // Laid out once the event loop has run.
    ASSERT_TRUE(waitUntil([&] { return list->widget()->width() <= width; })) << list->widget()->width() << " > " << width;
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
    for (AiInboxTile *tile : page.tiles()) {
        for (QPushButton *button : tile->findChildren<QPushButton *>()) {
            // Hidden buttons take up no visible room, so they are not measured.
            if (!button->isVisible()) continue;
            // The button's corner is mapped into viewport coordinates, so 0 and width are the
            // visible edges however deeply the button is nested. QRect::right() is left plus width
            // minus one: a button at 200 that is 80 wide ends at 279.
            const QRect shown(button->mapTo(list->viewport(), QPoint()), button->size());
            EXPECT_LE(shown.right(), width) << button->text().toStdString();
            EXPECT_GE(shown.left(), 0) << button->text().toStdString();
        }
    }
}

// The failed row keeps its proposed status, so the database alone does not tell that an accept was
// tried. The page has to carry the error across the reload and show it on the tile with the same
// id.
TEST(AiInboxPageTest, AFailedSingleAcceptKeepsItsErrorOnTheTileAfterTheReload) {
    InboxRig rig;
    const QString good = rig.propose(rig.eventCreate(QStringLiteral("拔剑")));
    const QString stale = rig.propose(rig.eventCreate(QStringLiteral("落水")));
    rig.stale(stale);
    const QString read = rig.propose(note("rhythm_assessment"));
    AiInboxPage &page = rig.open();

    // A reference tile keeps its buttons in selection mode; its refresh keeps the selection.
    QTest::mouseClick(page.referenceToggle(), Qt::LeftButton);
    QTest::mouseClick(page.selectionToggle(), Qt::LeftButton);
    QTest::mouseClick(page.tileFor(good)->checkBox(), Qt::LeftButton);
    // The note cannot join a batch, so it gets no check box, but its button still acts at once.
    // Marking it as read stores the status applied, the same as an adoption.
    EXPECT_FALSE(page.tileFor(read)->checkBox());
    QTest::mouseClick(page.tileFor(read)->acceptButton(), Qt::LeftButton);
    rig.settle();
    EXPECT_EQ(rig.status(read), QStringLiteral("applied"));
    EXPECT_TRUE(page.selectionMode());
    EXPECT_EQ(page.selection(), QStringList{good});
    // Leaves selection mode, because a tile that can be accepted has no Accept button there and
    // the next click needs one.
    QTest::mouseClick(page.selectionToggle(), Qt::LeftButton);

    QTest::mouseClick(page.tileFor(stale)->acceptButton(), Qt::LeftButton);
    // Checked straight after the click, before the event loop runs again. The page must be busy by
    // then and every tile disabled, not just the clicked one, so that no second action can start
    // beside the first.
    EXPECT_TRUE(page.busy());
    for (AiInboxTile *tile : page.tiles()) {
        EXPECT_FALSE(tile->acceptButton()->isEnabled());
        EXPECT_FALSE(tile->ignoreButton()->isEnabled());
    }
    rig.settle();
    ASSERT_TRUE(page.tileFor(stale));
    ASSERT_TRUE(page.tileFor(stale)->errorLabel());
    EXPECT_EQ(page.tileFor(stale)->errorLabel()->text(), QStringLiteral("The text behind this suggestion has changed; generate it again."));
    EXPECT_EQ(rig.status(stale), QStringLiteral("proposed"));
    // A single failure is told on its tile alone; the snack bar carries the counts of a batch.
    EXPECT_TRUE(rig.snack().isEmpty());

    QTest::mouseClick(page.tileFor(good)->acceptButton(), Qt::LeftButton);
    rig.settle();
    EXPECT_EQ(rig.status(good), QStringLiteral("applied"));
    EXPECT_FALSE(page.tileFor(good));
    // Another suggestion's action leaves this error alone.
    EXPECT_TRUE(page.tileFor(stale)->errorLabel());
}

// A failing item must not stop the rest. With the faction the batch holds four: two events
// succeed, while the stale one and the faction fail, giving "2 succeeded, 2 failed". The event
// clicked last is still applied.
TEST(AiInboxPageTest, ABatchReportsItsCountsAndNeverAdoptsAFactionWithoutRegion) {
    struct Case {
        const char *name;
        bool withFaction;
        QString snack;
    };
    const Case cases[] = {
        {"one stale of three", false, QStringLiteral("Accept: 2 succeeded, 1 failed")},
        {"a faction without region", true, QStringLiteral("Accept: 2 succeeded, 2 failed")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        InboxRig rig;
        const QString first = rig.propose(rig.eventCreate(QStringLiteral("拔剑")));
        const QString stale = rig.propose(rig.eventCreate(QStringLiteral("落水")));
        const QString third = rig.propose(rig.eventCreate(QStringLiteral("远航")));
        rig.stale(stale);
        // Stays empty in the first case and is used only under withFaction.
        QString faction;
        if (c.withFaction) faction = rig.propose(rig.factionCreate(QStringLiteral("黑潮会"), {}), "faction");
        AiInboxPage &page = rig.open();
        QTest::mouseClick(page.selectionToggle(), Qt::LeftButton);
        // Deliberately unlike the order of proposing, so that the comparison shows the selection
        // keeping the order of the clicks. With the faction it is third, faction, stale, first.
        QStringList order{third, stale, first};
        if (c.withFaction) order.insert(1, faction);
        for (const QString &id : order) QTest::mouseClick(page.tileFor(id)->checkBox(), Qt::LeftButton);
        EXPECT_EQ(page.selection(), order);
        ASSERT_TRUE(page.acceptSelectedButton());
        QTest::mouseClick(page.acceptSelectedButton(), Qt::LeftButton);
        // The snack bar marks the end of the batch here. Each case has a fresh rig, so a message
        // from an earlier case cannot end the wait too soon.
        ASSERT_TRUE(waitUntil([&] { return !rig.snack().isEmpty(); }));
        EXPECT_EQ(rig.snack(), c.snack);
        EXPECT_FALSE(page.selectionMode());
        EXPECT_TRUE(page.selection().isEmpty());
        EXPECT_EQ(rig.status(first), QStringLiteral("applied"));
        EXPECT_EQ(rig.status(third), QStringLiteral("applied"));
        ASSERT_TRUE(page.tileFor(stale) && page.tileFor(stale)->errorLabel());
        if (c.withFaction) {
            EXPECT_EQ(rig.status(faction), QStringLiteral("proposed"));
            // The status alone would not reveal a half-done adoption, so the test also makes sure
            // that no block was written for the faction.
            EXPECT_EQ(rig.story.count(QStringLiteral("SELECT COUNT(*) FROM story_blocks WHERE title = '黑潮会'")), 0);
            ASSERT_TRUE(page.tileFor(faction) && page.tileFor(faction)->errorLabel());
            EXPECT_EQ(page.tileFor(faction)->errorLabel()->text(), QStringLiteral("Enter the faction's region first"));
        }
    }
}

TEST(AiInboxPageTest, TheRegionFlowOpensWithThePayloadsValuesAndAdoptsThroughTheService) {
    InboxRig rig;
    Json zero = rig.factionCreate(QStringLiteral("黑潮会"), {});
    // Zero is a real value and must not be mistaken for a missing one: the slider opens at 0 for
    // this payload and at 50 for the one without the key.
    zero["influence"] = 0;
    const QString atZero = rig.propose(zero, "faction");
    // With a blank name and neither influence nor alignment, the dialog has to fall back to
    // "Faction", 50 and "Unknown".
    Json bare = rig.factionCreate(QStringLiteral(" "), {});
    bare.erase("influence");
    bare.erase("alignment");
    const QString missing = rig.propose(bare, "faction");
    AiInboxPage &page = rig.open();
    // Taken before a dialog opens, to prove later that cancelling writes nothing back to the
    // suggestion.
    const QString payloadBefore = blockingWait(rig.story.repository->getSuggestionOrThrow(atZero)).payloadJson;

    QTest::mouseClick(page.tileFor(missing)->regionButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return rig.dialogPart<QSlider>(); }));
    EXPECT_EQ(rig.dialogPart<QSlider>()->value(), 50);
    auto *dialog = rig.window.findChild<FactionRegionEditorDialog *>();
    EXPECT_EQ(dialog->alignmentField()->currentText(), QStringLiteral("Unknown"));
    // The faction's name falls back to the mode's label in the title.
    const auto titles = rig.window.findChildren<QLabel *>();
    EXPECT_TRUE(std::any_of(titles.begin(), titles.end(),
                            [](QLabel *l) { return l->text() == QStringLiteral("Region of Faction"); }));
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    // Waits until the dialog is destroyed. If it were merely hidden, the next search could find
    // this old one and read its slider at 50 instead of 0.
    ASSERT_TRUE(waitUntil([&] { return !rig.window.findChild<FactionRegionEditorDialog *>(); }));
    EXPECT_FALSE(page.busy());

    QTest::mouseClick(page.tileFor(atZero)->regionButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return rig.dialogPart<QSlider>(); }));
    EXPECT_EQ(rig.dialogPart<QSlider>()->value(), 0);
    QTest::mouseClick(rig.window.findChild<FactionRegionEditorDialog *>()->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !rig.window.findChild<FactionRegionEditorDialog *>(); }));
    EXPECT_EQ(blockingWait(rig.story.repository->getSuggestionOrThrow(atZero)).payloadJson, payloadBefore);

    // A region whose apply fails stays with the suggestion, which then offers its accept.
    rig.stale(atZero);
    QTest::mouseClick(page.tileFor(atZero)->regionButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return rig.dialogPart<QLineEdit>(); }));
    // The blanks around the name are dropped on the way to storage, so the tile later reads
    // "Region: 暗礁".
    rig.dialogPart<QLineEdit>()->setText(QStringLiteral("  暗礁 "));
    QTest::mouseClick(rig.window.findChild<FactionRegionEditorDialog *>()->applyButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page.tileFor(atZero) && page.tileFor(atZero)->errorLabel(); }));
    // The tile pointer below is taken only after the page has settled, because a reload still
    // under way could replace the tile.
    rig.settle();
    AiInboxTile *failed = page.tileFor(atZero);
    EXPECT_EQ(failed->errorLabel()->text(), QStringLiteral("The text behind this suggestion has changed; generate it again."));
    EXPECT_EQ(failed->regionLabel()->text(), QStringLiteral("Region: 暗礁"));
    EXPECT_EQ(failed->regionButton()->text(), QStringLiteral("Change region"));
    // Accept is offered only once a region is stored, so its presence shows that the region
    // outlived the failed adoption and need not be typed again.
    EXPECT_TRUE(failed->acceptButton());
    EXPECT_EQ(rig.status(atZero), QStringLiteral("proposed"));
}

TEST(AiInboxPageTest, APageClosedDuringACallOrALoadChangesNothingAfterwards) {
    InboxRig rig;
    const QString id = rig.propose(rig.eventCreate(QStringLiteral("拔剑")));
    AiInboxPage &page = rig.open();
    QTest::mouseClick(page.tileFor(id)->acceptButton(), Qt::LeftButton);
    // Deletes the page while its accept may still be running; the adoption has to finish without
    // it. From here on the page reference must not be used, while rig.page has become null.
    delete rig.page;
    ASSERT_TRUE(waitUntil([&] { return rig.status(id) == QStringLiteral("applied"); }));
    // Gives late continuations time in the event loop, so that one still reaching for the deleted
    // page would show up here.
    QTest::qWait(50);

    // Deleted before the event loop gets a turn, so the first load cannot have been shown;
    // whatever it still has pending must end quietly.
    auto *loading = new AiInboxPage(rig.service, rig.work, false, &rig.window);
    delete loading;
    QTest::qWait(50);
    EXPECT_TRUE(rig.snack().isEmpty());
}

TEST(AiInboxPageTest, ThePushedFormTitlesTheSelectionAndNamesItsIconButtons) {
    // False asks for the pushed form, whose title follows the selection.
    InboxRig rig(false);
    rig.propose(rig.eventCreate(QStringLiteral("拔剑")));
    AiInboxPage &page = rig.open();
    EXPECT_EQ(page.title(), QStringLiteral("AI Inbox"));
    EXPECT_EQ(page.selectionToggle()->accessibleName(), QStringLiteral("Select"));
    auto *help = page.findChild<QToolButton *>(QStringLiteral("appHelpIconButton"));
    ASSERT_TRUE(help);
    EXPECT_EQ(help->accessibleName(), QStringLiteral("Open help"));
    QTest::mouseClick(page.selectionToggle(), Qt::LeftButton);
    EXPECT_EQ(page.title(), QStringLiteral("0 selected"));
    EXPECT_EQ(page.selectionToggle()->accessibleName(), QStringLiteral("Cancel selection"));
    // With nothing selected the batch button does not exist at all, instead of being disabled; it
    // appears with the first checked tile.
    EXPECT_FALSE(page.acceptSelectedButton());
    QTest::mouseClick(page.tiles().front()->checkBox(), Qt::LeftButton);
    EXPECT_EQ(page.title(), QStringLiteral("1 selected"));
    ASSERT_TRUE(page.acceptSelectedButton());
    // The same toggle cancels: it must drop the one selected item and bring back the plain title.
    QTest::mouseClick(page.selectionToggle(), Qt::LeftButton);
    EXPECT_TRUE(page.selection().isEmpty());
    EXPECT_EQ(page.title(), QStringLiteral("AI Inbox"));
}

} // namespace
