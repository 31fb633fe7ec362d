// An author's whole session through the main window against the fake back end and AI gateway:
// signed in, settings changed and changed back, a work outlined, peopled, related, written and
// analysed with AI help (a whole-book run paused, resumed and rolled back), quit and started
// again on the same data root.
#include "app_delegate.h"
#include "context_story_fixture.h"
#include "e2e_window_driver.h"
#include "fake_ai_gateway.h"
#include "fake_back_end.h"
#include "main_loom_window.h"

#include "app/app_loom.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_sheet.h"
#include "app/startup/app_engine.h"
#include "data/database/app_database.h"
#include "features/settings/application/app_settings_notifier.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/localization_runtime.h"
#include "test_support.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;
using inkvale::test::storyRows;

namespace {

const QString continued = QStringLiteral("The wind dropped. Somewhere a bell rang.");

test::LoopbackHttpServer::Reply continuation(int delayMs) {
    return test::fakeai::stream({test::fakeai::chunkLine(QStringLiteral("The wind dropped. ")),
                                 test::fakeai::chunkLine(QStringLiteral("Somewhere a bell rang.")), test::fakeai::doneLine()},
                                delayMs);
}

test::LoopbackHttpServer::Reply polishCandidates() {
    return test::fakeai::stream({test::fakeai::chunkLine(QStringLiteral("【候选 1】\nMara flung the door open by lantern light.\n")),
                                 test::fakeai::chunkLine(QStringLiteral("【候选 2】\nBy lantern light, Mara opened the door.")),
                                 test::fakeai::doneLine()},
                                30);
}

class StorySessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        backEnd.accounts().seedDemo();
        qputenv("INKVALE_API_BASE_URL", backEnd.baseUrl().toUtf8());
        preferencesFile = root.file(QStringLiteral("config/preferences.ini"));
        AppPreferences::setShared(std::make_shared<FileAppPreferences>(preferencesFile));
        AppPreferences::shared()->setValue(QStringLiteral("locale"), QStringLiteral("en"));
    }
    void TearDown() override {
        if (window) blockingWait(window->engine()->shutdown());
        window.reset();
        qunsetenv("INKVALE_API_BASE_URL");
    }

    AppSettingsNotifier &settings() {
        return *window->engine()->rootView()->runtime()->services().get<AppSettingsNotifier>();
    }
    AppDatabase &database() { return *window->engine()->rootView()->runtime()->services().get<AppDatabase>(); }
    QString cell(const QString &sql) {
        const SqlRows rows = blockingWait(database().select(sql, {SqlValue(workId)}));
        return rows.size() > 0 ? rows.at(0, 0).toDisplayString() : QString();
    }

    // The topmost sheet over the window, waiting for it.
    QWidget *sheet() {
        AppSheetFrame *frame = nullptr;
        if (!test::waitUntil([&] { return (frame = AppSheetFrame::topmostIn(window.get())) != nullptr; })) {
            ADD_FAILURE() << "no sheet opened";
            e2e::waitNamed(window.get(), QStringLiteral("(a sheet)"), 0);
        }
        return frame;
    }
    bool sheetGone(QWidget *frame) {
        const QPointer<QWidget> open(frame);
        return test::waitUntil([&] { return !open || !open->isVisible(); });
    }

    // The right rail's panel, pressed unless what it shows is on screen already.
    bool openPanel(const QString &rail, const QString &shows) {
        if (e2e::named(window.get(), shows)) return true;
        // The chapter navigation has a "Story outline" of its own.
        e2e::click(e2e::waitNamed(e2e::waitObject(window.get(), QStringLiteral("desktop-work-right-rail")), rail));
        return e2e::waitNamed(window.get(), shows) != nullptr;
    }

    // Picks the entry of the combo box of that name from the keyboard. On this platform a screen
    // reader hears a combo box's value as its name and its label through the label's relation.
    bool choose(QWidget *root, const QString &name, const QString &entry) {
        QComboBox *box = nullptr;
        test::waitUntil([&] {
            for (QComboBox *each : root->findChildren<QComboBox *>()) {
                if (each->isVisible() && each->accessibleName() == name) box = each;
            }
            return box != nullptr;
        });
        if (!box) {
            ADD_FAILURE() << "no choice " << name.toStdString();
            return false;
        }
        box->setFocus(Qt::TabFocusReason);
        QTest::keyClick(box, Qt::Key_Home);
        for (int i = 0; i < box->count() && box->currentText() != entry; ++i) QTest::keyClick(box, Qt::Key_Down);
        if (box->currentText() == entry) return true;
        ADD_FAILURE() << "no entry " << entry.toStdString() << " in " << name.toStdString();
        return false;
    }

    // Types into the line of that name, in place of what it holds.
    bool typeInto(QWidget *root, const QString &name, const QString &text) {
        QWidget *field = e2e::waitField(root, name);
        if (!field) return false;
        field->setFocus(Qt::TabFocusReason);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
        return true;
    }

    // Selects the outline or relationship node whose name begins so, showing its toolbar. A click
    // on the node already selected would open it instead: another node takes the selection first.
    bool selectNode(const QString &prefix, const QString &toolbar) {
        QAccessibleInterface *node = e2e::waitCanvasNode(window.get(), prefix);
        if (!node) return e2e::clickCanvasNode(window.get(), prefix);
        if (node->state().selected) {
            QGraphicsView *canvas = nullptr;
            e2e::waitCanvasNode(window.get(), prefix, &canvas);
            for (QAccessibleInterface *other : e2e::canvasNodes(canvas)) {
                if (other->state().selected) continue;
                QTest::mouseClick(canvas->viewport(), Qt::LeftButton, {}, canvas->viewport()->mapFromGlobal(other->rect().center()));
                break;
            }
            // Later than a double click would come.
            test::waitUntil([] { return false; }, QApplication::doubleClickInterval() + 100);
        }
        if (!e2e::clickCanvasNode(window.get(), prefix)) return false;
        return e2e::waitObject(window.get(), toolbar) != nullptr;
    }

    // The card of the review whose heading reads so, once its status reads so; null (after a
    // test failure) when it never does.
    QWidget *reviewCard(QWidget *review, const QString &heading, const QString &status = QStringLiteral("Proposed")) {
        QWidget *found = nullptr;
        test::waitUntil([&] {
            for (QWidget *card : review->findChildren<QWidget *>()) {
                if (!card->isVisible() || !card->objectName().startsWith(QLatin1String("review-card-"))) continue;
                auto *title = card->findChild<QLabel *>(QStringLiteral("reviewHeading"));
                auto *chip = card->findChild<QLabel *>(QStringLiteral("reviewStatus"));
                if (title && chip && title->text() == heading && chip->text() == status) found = card;
            }
            return found != nullptr;
        });
        if (!found) ADD_FAILURE() << "no review card " << heading.toStdString() << " reading " << status.toStdString();
        return found;
    }

    // Adds an outline node from the selected node's toolbar, named so.
    bool addOutlineNode(const QString &on, const QString &action, const QString &title, const QString &shownAs) {
        if (!selectNode(on, QStringLiteral("rhythm-node-toolbar"))) return false;
        e2e::click(e2e::waitNamed(window.get(), action));
        QWidget *form = sheet();
        if (!form || !typeInto(form, QStringLiteral("Name"), title)) return false;
        e2e::click(e2e::waitNamed(form, QStringLiteral("Add")));
        if (!sheetGone(form)) return false;
        if (e2e::waitCanvasNode(window.get(), shownAs)) return true;
        ADD_FAILURE() << "the outline does not show " << shownAs.toStdString();
        e2e::dumpCanvases(window.get());
        return false;
    }

    // Long enough for the book analysis to read it, six sentences the fake analysis quotes.
    const QString chapterOne = QStringLiteral(
        "Mara walked the salt road at dawn with her pack and her father's old compass. "
        "Tobin followed with the lamp, counting the mile stones and humming the tune the fishermen sang. "
        "A stranger knocked at the inn door long after the last cart had gone down to the water. "
        "The harbour lay under fog so thick that the masts looked like a forest of bare winter trees. "
        "The gang kept the docks, and nobody crossed them without paying the toll in salt or silver. "
        "Footsteps echoed after them in the narrow lane, slow and patient, never closer and never farther. "
        "They did not speak again until the lights of the inn showed through the grey, and then only of the weather, "
        "the price of bread, and the long road that still lay ahead of them before the first snow of the year.");
    const QString chapterTwoFirst = QStringLiteral(
        "Rain fell on the harbour all night and drummed on the slate roofs of the warehouses by the quay. "
        "The watchmen kept to their huts, the dogs kept to their straw, and the boats knocked together at their ropes. "
        "In the inn the fire burned low while the stranger sat by the window and watched the lane below. "
        "He had asked for nothing but a bowl of soup and a room facing the sea, and he paid for both in old coin. "
        "Nobody in the town had seen such coins for twenty years, not since the great ships stopped coming.");
    const QString chapterTwoSecond = QStringLiteral("Mara opened the door.");
    QString workId;
    test::TempDataRoot root;
    test::FakeBackEnd backEnd;
    QString preferencesFile;
    std::unique_ptr<AppDelegate> delegate = std::make_unique<AppDelegate>();
    std::unique_ptr<MainLoomWindow> window;
};

TEST_F(StorySessionTest, AnAuthorsSessionKeepsWhatWasAcceptedAcrossARestart) {
    window = e2e::startMainWindow(*delegate);
    ASSERT_TRUE(window);
    ASSERT_TRUE(e2e::waitNamed(window.get(), QStringLiteral("New work")));

    // Sign in from the top bar's person button.
    ASSERT_TRUE(e2e::signInFromTopBar(window.get(), QStringLiteral("writer@example.org"), QStringLiteral("inkvale-demo")));
    EXPECT_EQ(backEnd.requests(QStringLiteral("POST"), QStringLiteral("/auth/login")).size(), 1);

    // Night, then Chinese and back to English, from the settings page.
    QWidget *dialog = e2e::openSettings(window.get());
    ASSERT_TRUE(dialog);
    e2e::click(e2e::waitObject(dialog, QStringLiteral("settings-appearance-tile")));
    e2e::click(e2e::waitNamed(window.get(), QStringLiteral("Night voyage")));
    ASSERT_TRUE(test::waitUntil([&] { return settings().value().appearance.presetId == QLatin1String("night_voyage"); }));
    ASSERT_TRUE(e2e::closeTopSheet(window.get()));
    e2e::click(e2e::waitObject(dialog, QStringLiteral("settings-locale-tile")));
    // The choice closes the sheet by itself.
    e2e::pressKey(e2e::waitNamed(window.get(), QStringLiteral("简体中文")), Qt::Key_Space);
    ASSERT_TRUE(test::waitUntil([] { return LocalizationRuntime::current()->currentLocale() == QLatin1String("zh"); }));
    // The language tile itself names the chosen language once it has caught up.
    const auto chineseOffered = [&] {
        for (QWidget *w : window->findChildren<QWidget *>()) {
            if (!w->isVisible() || e2e::accessibleName(w) != QStringLiteral("简体中文")) continue;
            bool inTile = false;
            for (QWidget *up = w; up && !inTile; up = up->parentWidget()) inTile = up->objectName() == QLatin1String("settings-locale-tile");
            if (!inTile) return true;
        }
        return false;
    };
    ASSERT_TRUE(test::waitUntil([&] { return !chineseOffered(); }));
    e2e::click(e2e::waitObject(dialog, QStringLiteral("settings-locale-tile")));
    e2e::pressKey(e2e::waitNamed(window.get(), QStringLiteral("English")), Qt::Key_Space);
    ASSERT_TRUE(test::waitUntil([] { return LocalizationRuntime::current()->currentLocale() == QLatin1String("en"); }));
    ASSERT_TRUE(test::waitUntil([&] { return !chineseOffered(); }));
    ASSERT_TRUE(e2e::closeUtilityDialog(window.get()));
    EXPECT_EQ(settings().value().localeSetting, AppLocaleSetting::en);

    // A work with two chapters, typed.
    QWidget *editor = e2e::writeFirstChapterOfNewWork(window.get(), QStringLiteral("The Salt Road"));
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, chapterOne);
    ASSERT_TRUE(e2e::waitNamed(window.get(), QStringLiteral("Saved")));
    workId = e2e::workIdOfTab(window.get(), QStringLiteral("The Salt Road"));
    ASSERT_FALSE(workId.isEmpty());

    // The outline from the right rail: the book alone, then a stage with two beats, the second renamed.
    ASSERT_TRUE(openPanel(QStringLiteral("Story outline"), QStringLiteral("Create this graph")));
    e2e::click(e2e::waitNamed(window.get(), QStringLiteral("Create this graph")));
    ASSERT_TRUE(addOutlineNode(QStringLiteral("Book"), QStringLiteral("Add act"), QStringLiteral("Departure"),
                               QStringLiteral("Major rhythm: Departure")));
    ASSERT_TRUE(addOutlineNode(QStringLiteral("Major rhythm: Departure"), QStringLiteral("Add beat"),
                               QStringLiteral("The salt road"), QStringLiteral("Minor rhythm: The salt road")));
    ASSERT_TRUE(addOutlineNode(QStringLiteral("Minor rhythm: The salt road"), QStringLiteral("Add beat"),
                               QStringLiteral("The inn"), QStringLiteral("Minor rhythm: The inn")));
    ASSERT_TRUE(selectNode(QStringLiteral("Minor rhythm: The inn"), QStringLiteral("rhythm-node-toolbar")));
    e2e::click(e2e::waitNamed(window.get(), QStringLiteral("Edit")));
    QWidget *form = sheet();
    ASSERT_TRUE(form && typeInto(form, QStringLiteral("Name"), QStringLiteral("Night at the inn")));
    e2e::click(e2e::waitNamed(form, QStringLiteral("Save")));
    ASSERT_TRUE(sheetGone(form));
    ASSERT_TRUE(e2e::waitCanvasNode(window.get(), QStringLiteral("Minor rhythm: Night at the inn")));

    // A character from the character library, typed: the lead.
    ASSERT_TRUE(openPanel(QStringLiteral("Character library"), QStringLiteral("Add Character")));
    e2e::click(e2e::waitNamed(window.get(), QStringLiteral("Add Character")));
    ASSERT_TRUE(typeInto(window.get(), QStringLiteral("Name"), QStringLiteral("Mara")));
    ASSERT_TRUE(choose(window.get(), QStringLiteral("Role Tier"), QStringLiteral("Lead")));
    // The page's title reads the same as its button.
    e2e::click(e2e::waitNamedKind(window.get(), QStringLiteral("Create Character"), "QPushButton"));
    ASSERT_TRUE(test::waitUntil([&] { return !e2e::named(window.get(), QStringLiteral("Create Character")); }));
    ASSERT_TRUE(test::waitUntil([&] {
        return cell(QStringLiteral("SELECT COUNT(*) FROM story_blocks WHERE work_id = ? AND kind = 'character'")) == QLatin1String("1");
    }));
    // The second, typed as well: a secondary lead, so that the relationship map offers it.
    e2e::click(e2e::waitNamed(window.get(), QStringLiteral("Add Character")));
    ASSERT_TRUE(typeInto(window.get(), QStringLiteral("Name"), QStringLiteral("Tobin")));
    ASSERT_TRUE(choose(window.get(), QStringLiteral("Role Tier"), QStringLiteral("Secondary Lead")));
    e2e::click(e2e::waitNamedKind(window.get(), QStringLiteral("Create Character"), "QPushButton"));
    ASSERT_TRUE(test::waitUntil([&] { return !e2e::named(window.get(), QStringLiteral("Create Character")); }));
    ASSERT_TRUE(test::waitUntil([&] {
        return cell(QStringLiteral("SELECT COUNT(*) FROM story_blocks WHERE work_id = ? AND kind = 'character'")) == QLatin1String("2");
    }));

    // The relationship map from the rail: the lead at its centre, a lane to Tobin picked from the
    // offered characters, described in its editor, then one event on it.
    ASSERT_TRUE(openPanel(QStringLiteral("Relationships"), QStringLiteral("Create this graph")));
    e2e::click(e2e::waitNamed(window.get(), QStringLiteral("Create this graph")));
    // Until its first lane the centre reads the work title.
    ASSERT_TRUE(selectNode(QStringLiteral("The Salt Road"), QStringLiteral("bond-node-toolbar")));
    e2e::click(e2e::waitNamed(window.get(), QStringLiteral("Add relationship")));
    form = sheet();
    ASSERT_TRUE(form);
    e2e::click(e2e::waitNamedKind(form, QStringLiteral("Tobin"), "QCheckBox"));
    e2e::click(e2e::waitNamed(form, QStringLiteral("Confirm")));
    ASSERT_TRUE(sheetGone(form));
    form = sheet();
    ASSERT_TRUE(form && typeInto(form, QStringLiteral("Relationship type"), QStringLiteral("travelling companion")));
    ASSERT_TRUE(typeInto(form, QStringLiteral("Current state"), QStringLiteral("trusting")));
    e2e::click(e2e::waitNamed(form, QStringLiteral("Save")));
    ASSERT_TRUE(sheetGone(form));
    // The saved lane rebuilds the map, and with it the toolbar: a press on the old one is lost.
    form = nullptr;
    for (int attempt = 0; attempt < 3 && !form; ++attempt) {
        ASSERT_TRUE(selectNode(QStringLiteral("Tobin"), QStringLiteral("bond-node-toolbar")));
        const QPointer<QWidget> addEvent(e2e::waitNamed(window.get(), QStringLiteral("Add event")));
        if (addEvent) e2e::clickAsPointer(addEvent);
        test::waitUntil([&] { return (form = AppSheetFrame::topmostIn(window.get())) != nullptr; }, 3000);
    }
    ASSERT_TRUE(form && typeInto(form, QStringLiteral("Event title"), QStringLiteral("The lamp handed over")));
    e2e::click(e2e::waitNamed(form, QStringLiteral("Save event")));
    ASSERT_TRUE(sheetGone(form));
    ASSERT_TRUE(e2e::waitCanvasNode(window.get(), QStringLiteral("The lamp handed over")));

    // The rail's button closes its panel again, uncovering the chapter.
    e2e::click(e2e::waitNamed(e2e::waitObject(window.get(), QStringLiteral("desktop-work-right-rail")),
                              QStringLiteral("Relationships")));
    ASSERT_TRUE(test::waitUntil([&] { return !e2e::named(window.get(), QStringLiteral("Add relationship")); }));

    // The analysis of chapter 1 from the rail, run in the AI panel, its suggestions reviewed.
    ASSERT_TRUE(openPanel(QStringLiteral("Chapter analysis"), QStringLiteral("Summarize from text")));
    e2e::click(e2e::waitNamed(window.get(), QStringLiteral("Summarize from text")));
    e2e::click(e2e::waitNamed(window.get(), QStringLiteral("Start chapter analysis")));
    // An analysis is taken by the button that says it is used.
    e2e::click(e2e::waitNamed(window.get(), QStringLiteral("Use this analysis")));
    // Mara's proposed summary accepted, then applied; the proposed event turned down.
    QWidget *review = e2e::waitObject(window.get(), QStringLiteral("chapterAnalysisReviewDialog"));
    ASSERT_TRUE(review);
    QWidget *card = reviewCard(review, QStringLiteral("Character: Mara"));
    ASSERT_TRUE(card);
    e2e::click(e2e::waitNamed(card, QStringLiteral("Accept")));
    // Each action rebuilds its card.
    card = reviewCard(review, QStringLiteral("Character: Mara"), QStringLiteral("Accepted"));
    ASSERT_TRUE(card);
    e2e::click(e2e::waitNamed(card, QStringLiteral("Apply")));
    ASSERT_TRUE(reviewCard(review, QStringLiteral("Character: Mara"), QStringLiteral("Applied")));
    card = reviewCard(review, QStringLiteral("Event: 夜半来客"));
    ASSERT_TRUE(card);
    e2e::click(e2e::waitNamed(card, QStringLiteral("Reject")));
    ASSERT_TRUE(reviewCard(review, QStringLiteral("Event: 夜半来客"), QStringLiteral("Rejected")));
    e2e::click(e2e::waitNamed(review, QStringLiteral("Done")));
    ASSERT_TRUE(sheetGone(review));
    EXPECT_EQ(cell(QStringLiteral("SELECT summary FROM story_blocks WHERE work_id = ? AND kind = 'character' AND title = 'Mara'")),
              QStringLiteral("本章出场的主角。"));
    e2e::click(e2e::waitNamed(e2e::waitObject(window.get(), QStringLiteral("desktop-work-right-rail")),
                              QStringLiteral("Chapter analysis")));
    ASSERT_TRUE(test::waitUntil([&] { return !e2e::named(window.get(), QStringLiteral("Summarize from text")); }));
    e2e::click(e2e::waitNamed(window.get(), QStringLiteral("New chapter")));
    QLineEdit *chapterTitle = e2e::waitField(window.get(), QStringLiteral("Chapter title"));
    ASSERT_TRUE(chapterTitle);
    chapterTitle->setFocus();
    QTest::keyClicks(chapterTitle, QStringLiteral("Harbour Rain"));
    QTest::keyClick(chapterTitle, Qt::Key_Return);
    e2e::click(e2e::waitNamed(window.get(), QStringLiteral("Harbour Rain")));
    ASSERT_TRUE(e2e::waitNamed(window.get(), QStringLiteral("Harbour Rain, Click to rename chapter")));
    editor = e2e::waitNamed(window.get(), QStringLiteral("Chapter text"));
    ASSERT_TRUE(editor && test::waitUntil([&] { return editor->hasFocus(); }));
    QTest::keyClicks(editor, chapterTwoFirst);
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, chapterTwoSecond);
    ASSERT_TRUE(e2e::waitNamed(window.get(), QStringLiteral("Saved")));

    const QString typedTwo = e2e::accessibleText(editor);

    // The second paragraph, selected from the keyboard, goes to the AI: "continue" first. Its
    // first reply breaks off mid-way; the second is accepted.
    test::LoopbackHttpServer::Reply cut = continuation(30);
    cut.resetAfterPart = 1;
    backEnd.script(QStringLiteral("POST"), test::fakeai::streamPath, {cut, continuation(30)});
    QTest::keyClick(editor, Qt::Key_Home, Qt::ShiftModifier);
    e2e::click(e2e::waitNamed(window.get(), QStringLiteral("AI writing")));
    e2e::click(e2e::waitNamed(window.get(), QStringLiteral("Continue")));
    e2e::click(e2e::waitNamed(window.get(), QStringLiteral("Start continuation")));
    ASSERT_TRUE(e2e::waitObject(window.get(), QStringLiteral("aiPanelError")));
    EXPECT_EQ(e2e::accessibleText(editor), typedTwo);
    e2e::click(e2e::waitNamed(window.get(), QStringLiteral("Start continuation")));
    e2e::click(e2e::waitNamed(window.get(), QStringLiteral("Insert")));
    ASSERT_TRUE(test::waitUntil([&] { return e2e::accessibleText(editor).contains(continued); }))
        << e2e::accessibleText(editor).toStdString();
    const QString afterContinue = e2e::accessibleText(editor);
    EXPECT_EQ(afterContinue.count(continued), 1);

    // Then "polish": the gateway fails once with a 500, then offers two versions, rejected.
    backEnd.script(QStringLiteral("POST"), test::fakeai::streamPath,
                   {test::FakeBackEnd::error(500, QStringLiteral("internal")), polishCandidates()});
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Home, Qt::ShiftModifier);
    e2e::click(e2e::waitNamed(window.get(), QStringLiteral("AI writing")));
    e2e::click(e2e::waitNamed(window.get(), QStringLiteral("Polish")));
    e2e::click(e2e::waitNamed(window.get(), QStringLiteral("Start polish")));
    ASSERT_TRUE(e2e::waitObject(window.get(), QStringLiteral("aiPanelError")));
    EXPECT_EQ(e2e::accessibleText(editor), afterContinue);
    e2e::click(e2e::waitNamed(window.get(), QStringLiteral("Start polish")));
    // The reply under review (its retry offered), then turned down.
    ASSERT_TRUE(e2e::waitNamed(window.get(), QStringLiteral("Try again")));
    e2e::click(e2e::waitNamed(window.get(), QStringLiteral("Keep original")));
    ASSERT_TRUE(test::waitUntil([&] { return !e2e::named(window.get(), QStringLiteral("Try again")); }));
    test::waitUntil([] { return false; }, 300);
    EXPECT_EQ(e2e::accessibleText(editor), afterContinue);
    EXPECT_FALSE(afterContinue.contains(QStringLiteral("lantern")));
    ASSERT_TRUE(e2e::waitNamed(window.get(), QStringLiteral("Saved")));

    // A whole-book analysis from the rail, paused while its first chapter is analysed: the run
    // stops after that chapter and the rail offers to continue it.
    const QString beforeRun = test::storyRollbackRows(database());
    auto analysed = std::make_shared<int>(0);
    backEnd.ai().beforeJson = [analysed](const test::HttpRequestRecord &request) -> std::optional<test::LoopbackHttpServer::Reply> {
        if (request.json && request.json->value("action", std::string()) == "analyzeChapter") ++*analysed;
        return std::nullopt;
    };
    backEnd.ai().analysisDelayMs = 1500;
    ASSERT_TRUE(openPanel(QStringLiteral("Book analysis"), QStringLiteral("Start analysis")));
    e2e::click(e2e::waitNamed(window.get(), QStringLiteral("Start analysis")));
    e2e::click(e2e::waitNamed(window.get(), QStringLiteral("Start")));
    ASSERT_TRUE(test::waitUntil([&] { return *analysed >= 1; }));
    e2e::click(e2e::waitNamed(window.get(), QStringLiteral("Pause")));
    // Chapter 1 was analysed from the panel already: the run reports it failed, then pauses.
    ASSERT_TRUE(e2e::waitNamed(window.get(), QStringLiteral("Retry failed chapters")));
    EXPECT_EQ(*analysed, 1);
    backEnd.ai().analysisDelayMs = 0;
    form = sheet();
    e2e::click(e2e::waitNamed(form, QStringLiteral("Close")));
    ASSERT_TRUE(sheetGone(form));
    QWidget *startRun = e2e::waitNamed(window.get(), QStringLiteral("Start analysis"));
    ASSERT_TRUE(startRun);
    EXPECT_TRUE(test::waitUntil([&] { return startRun->isEnabled(); })) << "the paused run holds the rail's button";
    e2e::click(startRun);
    e2e::click(e2e::waitNamed(window.get(), QStringLiteral("Continue")));
    // The resumed run ends with its result; the author closes it and rolls the run back from the
    // workbench's history, which leaves the story as before it.
    ASSERT_TRUE(e2e::waitNamed(window.get(), QStringLiteral("Book Analysis Complete")));
    EXPECT_NE(test::storyRollbackRows(database()), beforeRun) << "the run wrote nothing the rollback could undo";
    backEnd.ai().beforeJson = nullptr;
    form = sheet();
    e2e::click(e2e::waitNamed(form, QStringLiteral("Close")));
    ASSERT_TRUE(sheetGone(form));
    ASSERT_TRUE(openPanel(QStringLiteral("AI workbench"), QStringLiteral("Analysis history")));
    e2e::click(e2e::waitObject(window.get(), QStringLiteral("analysis-history-selection-toggle")));
    // The run is listed beside the outline summaries the chapter analysis started.
    QWidget *runCheck = nullptr;
    test::waitUntil([&] {
        for (QWidget *check : window->findChildren<QWidget *>(QStringLiteral("analysis-run-check"))) {
            if (check->isVisible() && e2e::accessibleName(check).startsWith(QStringLiteral("Whole-book analysis · Completed")))
                runCheck = check;
        }
        return runCheck != nullptr;
    });
    ASSERT_TRUE(runCheck) << (e2e::waitNamed(window.get(), QStringLiteral("(the run)"), 0), "the history lists no completed run");
    e2e::click(runCheck);
    e2e::click(e2e::waitNamed(window.get(), QStringLiteral("Roll back selected")));
    form = sheet();
    e2e::click(e2e::waitNamed(form, QStringLiteral("Roll back")));
    ASSERT_TRUE(sheetGone(form));
    form = sheet();
    ASSERT_TRUE(e2e::waitObject(form, QStringLiteral("analysis-history-rollback-text"), 30000));
    EXPECT_TRUE(e2e::named(form, QStringLiteral("Rollback finished")) ||
                e2e::waitNamed(form, QStringLiteral("Rollback finished"), 2000));
    EXPECT_EQ(test::storyRollbackRows(database()), beforeRun);
    e2e::click(e2e::waitObject(form, QStringLiteral("analysis-history-rollback-ok")));
    ASSERT_TRUE(sheetGone(form));

    // Quit, and start again on the same data root and preferences.
    auto works = window->engine()->rootView()->runtime()->services().get<StoryWorkspaceRepository>();
    const QList<PlumetChapter> chaptersBefore = blockingWait(works->listChapters(workId));
    ASSERT_EQ(chaptersBefore.size(), 2);
    ASSERT_TRUE(e2e::quitThroughTheHost(*delegate, *window));
    window.reset();

    // One file per chapter, holding exactly what was typed and accepted.
    QStringList withOne, withTwo;
    QDirIterator it(root.path(), {QStringLiteral("*.md")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString body = QString::fromUtf8(test::readFile(it.next()));
        if (body.contains(QStringLiteral("salt road"))) withOne << body;
        if (body.contains(chapterTwoFirst)) withTwo << body;
    }
    ASSERT_EQ(withOne.size(), 1);
    EXPECT_EQ(withOne.first().trimmed(), chapterOne);
    ASSERT_EQ(withTwo.size(), 1);
    EXPECT_EQ(withTwo.first().count(continued), 1) << withTwo.first().toStdString();
    EXPECT_FALSE(withTwo.first().contains(QStringLiteral("lantern")));

    AppPreferences::setShared(std::make_shared<FileAppPreferences>(preferencesFile));
    delegate = std::make_unique<AppDelegate>();
    window = e2e::startMainWindow(*delegate);
    ASSERT_TRUE(window);
    EXPECT_EQ(settings().value().appearance.presetId, QStringLiteral("night_voyage"));
    works = window->engine()->rootView()->runtime()->services().get<StoryWorkspaceRepository>();
    const QList<PlumetChapter> chaptersAfter = blockingWait(works->listChapters(workId));
    ASSERT_EQ(chaptersAfter.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(chaptersAfter.at(i).id, chaptersBefore.at(i).id);
        EXPECT_EQ(chaptersAfter.at(i).title, chaptersBefore.at(i).title);
    }
    // The outline and the character as the author left them, the old beat title gone.
    EXPECT_EQ(storyRows(database(), {QStringLiteral("SELECT kind, title FROM story_blocks WHERE kind IN "
                                                    "('rhythm_major', 'rhythm_minor', 'character') ORDER BY kind, title")}),
              QStringLiteral("character|Mara\ncharacter|Tobin\nrhythm_major|Departure\nrhythm_minor|Night at the inn\n"
                             "rhythm_minor|The salt road\n"));
    // The relationship: Mara at the centre, the lane to Tobin's character as described, its one
    // event on that lane.
    EXPECT_EQ(storyRows(database(),
                        {QStringLiteral("SELECT n.node_type, n.label, COALESCE(json_extract(n.payload_json, '$.relationshipType'), ''), "
                                        "COALESCE(json_extract(n.payload_json, '$.currentState'), ''), COALESCE((SELECT lane.label "
                                        "FROM story_graph_nodes lane WHERE lane.id = json_extract(n.payload_json, "
                                        "'$.characterGraphNodeId')), ''), COALESCE((SELECT b.title FROM story_blocks b WHERE b.id = "
                                        "json_extract(n.payload_json, '$.characterBlockId')), '') FROM story_graph_nodes n JOIN "
                                        "story_graphs g ON g.id = n.graph_id WHERE g.kind = 'bond' ORDER BY n.node_type")}),
              QStringLiteral("bond_character|Tobin|travelling companion|trusting||Tobin\n"
                             "bond_event|The lamp handed over|||Tobin|Tobin\n"
                             "bond_protagonist|Mara||||Mara\n"));
    // Of the chapter analysis, Mara's summary as accepted and applied; the event turned down
    // never entered the story.
    EXPECT_EQ(storyRows(database(), {QStringLiteral("SELECT title, COALESCE(summary, '') FROM story_blocks WHERE kind = "
                                                    "'character' ORDER BY title")}),
              QStringLiteral("Mara|本章出场的主角。\nTobin|\n"));
    EXPECT_EQ(cell(QStringLiteral("SELECT COUNT(*) FROM story_blocks WHERE work_id = ? AND title = '夜半来客'")), QStringLiteral("0"));
    // The continuation is applied as well; the polish turned down left no row. The book run's
    // own suggestions, rolled back, are left out.
    EXPECT_EQ(storyRows(database(), {QStringLiteral("SELECT kind, target_type, status FROM story_suggestions WHERE status != "
                                                    "'proposed' AND prompt_json NOT LIKE '%MVP_ANALYZER%' ORDER BY status, kind")}),
              QStringLiteral("ai_continueWriting|chapter|applied\ncharacter_extract|character|applied\n"
                             "ai_analyzeChapter|block|rejected\n"));
    // The work comes back on the chapter last written, showing the accepted text only.
    ASSERT_TRUE(e2e::waitNamed(window.get(), QStringLiteral("Chapter text")));
    ASSERT_TRUE(e2e::waitNamed(window.get(), QStringLiteral("Harbour Rain, Click to rename chapter")));
    // Looked up on each look: the restored workspace may build the chapter's editor again.
    QString shownText;
    EXPECT_TRUE(test::waitUntil([&] {
        QWidget *shown = e2e::named(window.get(), QStringLiteral("Chapter text"));
        shownText = shown ? e2e::accessibleText(shown) : QStringLiteral("(no chapter editor shown)");
        return shownText == afterContinue;
    })) << shownText.toStdString();
}

} // namespace
