/*
 * Walks the AI inbox and then the analysis history through their visible states, once for each
 * pairing of two themes and two languages, with a picture at each stop. Every round builds its own
 * story, service and window; the history page then reads runs recorded through the same story the
 * inbox used. Clicks and direct database edits drive the pages, and the waits in between hold the
 * test until a page has reached the state that the next step needs.
 */
#include "adoption_story_fixture.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include "app/app_appearance.h"
#include "app/theme_service.h"
#include "features/ai/data/analysis_history_service.h"
#include "features/ai/presentation/ai_inbox_page.h"
#include "features/ai/presentation/analysis_history_page.h"
#include "features/ai/presentation/faction_region_editor_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// The inbox and the history in both themes and languages. Pictures are saved when
// INKVALE_SCREENSHOT_DIR names a folder; error texts must take each theme's error colour.
TEST(AiReviewPicturesTest, InboxAndHistoryInBothThemesAndLanguages) {
    ThemeService *theme = ThemeService::instance();
    for (const char *preset : {"warm_paper", "night_voyage"}) {
        for (const char *language : {"en", "zh"}) {
            // Ends each picture's name, as in inbox-empty-warm_paper-en, so the four rounds keep
            // separate pictures, and names the round in a failure message.
            const QString tag = QStringLiteral("%1-%2").arg(QString::fromLatin1(preset), QString::fromLatin1(language));
            SCOPED_TRACE(tag.toStdString());
            theme->apply(AppAppearanceState::defaults().copyWith({.presetId = QString::fromLatin1(preset)}));
            LocaleScope locale{QString::fromLatin1(language)};
            // Story and service are declared before the window and so outlive it. If an ASSERT
            // leaves the test early, the window still deletes its child page while both exist.
            AdoptionStory story;
            auto service = std::make_shared<AnalysisHistoryService>(story.runs, story.adopter, story.story.repository);
            QWidget window;
            window.resize(960, 720);
            window.setAutoFillBackground(true);
            window.show();
            // A rebuilt body shows once the event loop has laid it out.
            const auto shot = [&window](const QString &name) {
                QTest::qWait(100);
                screenshot(window, name);
            };

            auto *inbox = new AiInboxPage(service, story.work, false, &window);
            inbox->resize(window.size());
            inbox->show();
            ASSERT_TRUE(waitUntil([&] { return inbox->bodyState() == AiInboxPage::BodyState::empty; }));
            shot(QStringLiteral("inbox-empty-") + tag);

            story.propose(story.eventCreate(QStringLiteral("拔剑")));
            const QString stale = story.propose(story.characterCreate(QStringLiteral("沈雁")));
            // Overwrites the stored context hash so that it no longer matches, which is what makes
            // accepting this proposal end in an error label on its tile.
            story.story.exec(QStringLiteral("UPDATE story_suggestions SET context_hash = '0' WHERE id = ?"), {SqlValue(stale)});
            story.propose(story.factionCreate(QStringLiteral("黑潮会"), {}), "faction");
            story.propose(Json{{"mode", "rhythm_assessment"}, {"note", "第三章节奏偏慢，冲突推迟。"}});
            story.propose(Json{{"mode", "block_create"}, {"blockKind", "foreshadowing"}, {"title", "沉船铜铃"}});
            blockingWait(inbox->refresh());
            QTest::mouseClick(inbox->tileFor(stale)->acceptButton(), Qt::LeftButton);
            // The tile is looked up again at every poll and tested for null, as a pointer taken
            // before the click may not outlast a rebuilt list.
            ASSERT_TRUE(waitUntil([&] { return inbox->tileFor(stale) && inbox->tileFor(stale)->errorLabel(); }));
            EXPECT_EQ(inbox->tileFor(stale)->errorLabel()->palette().color(QPalette::WindowText), theme->theme().scheme.error);
            QTest::mouseClick(inbox->referenceToggle(), Qt::LeftButton);
            shot(QStringLiteral("inbox-list-") + tag);
            // Selection is on for one picture only, with the first tile ticked, and is switched
            // off again before the region buttons are used.
            QTest::mouseClick(inbox->selectionToggle(), Qt::LeftButton);
            QTest::mouseClick(inbox->tiles().front()->checkBox(), Qt::LeftButton);
            shot(QStringLiteral("inbox-selection-") + tag);
            QTest::mouseClick(inbox->selectionToggle(), Qt::LeftButton);
            // Not every tile has a region button, so each is asked for one before the click.
            for (AiInboxTile *tile : inbox->tiles()) {
                if (tile->regionButton()) QTest::mouseClick(tile->regionButton(), Qt::LeftButton);
            }
            ASSERT_TRUE(waitUntil([&] { return window.findChild<FactionRegionEditorDialog *>(); }));
            shot(QStringLiteral("inbox-region-") + tag);
            QTest::mouseClick(window.findChild<FactionRegionEditorDialog *>()->cancelButton(), Qt::LeftButton);
            // The page is deleted next, so the dialog it opened has to be gone first.
            ASSERT_TRUE(waitUntil([&] { return !window.findChild<FactionRegionEditorDialog *>(); }));
            // The history page goes into the same window. A child deleted by hand leaves its
            // parent's list, so the window does not delete it a second time.
            delete inbox;

            WholeBookAnalysisMetrics metrics;
            metrics.analyzedChapters = 12;
            metrics.charactersCreated = 4;
            metrics.eventsCreated = 9;
            metrics.beatSummariesWritten = 3;
            metrics.cost = AiNumber(1.25);
            // 754 seconds are 12 minutes 34 seconds.
            metrics.elapsed = std::chrono::seconds(754);
            // One adopted proposal gives the rollback further down something to undo.
            story.adopt({story.propose(story.eventCreate(QStringLiteral("远航")))});
            blockingWait(story.runs->addItem(story.runId, QStringLiteral("world"), story.chapter, QStringLiteral("skip"),
                                             Json{{"reason", "chapter_quota"}, {"title", "潮汐之律"}}));
            blockingWait(story.runs->markStatus(story.runId, WholeBookAnalysisRunStatus::completed, std::nullopt, metrics));
            story.clock->advance(60'000);
            // A second run that fails stands beside the completed one, so the list picture holds
            // both outcomes.
            const QString node = blockingWait(story.runs->createNodeRun(QStringLiteral("stage"), QStringLiteral("n"),
                                                                        Json::object(), Json::object(), story.work))
                                     .id;
            blockingWait(story.runs->markStatus(node, WholeBookAnalysisRunStatus::failed, QStringLiteral("upstream_error")));
            auto *history = new AnalysisHistoryPage(service, story.runs, story.work, false, &window);
            history->resize(window.size());
            history->show();
            ASSERT_TRUE(waitUntil([&] { return history->bodyState() == AnalysisHistoryPage::BodyState::list; }));
            shot(QStringLiteral("history-list-") + tag);
            history->tileFor(story.runId)->tap();
            AnalysisRunDetails *details = nullptr;
            // The lambda assigns details before reading it, and the wait ends only when the panel
            // exists and has finished loading; a picture taken sooner could show it half filled.
            ASSERT_TRUE(waitUntil([&] { return (details = window.findChild<AnalysisRunDetails *>()) && !details->loading(); }));
            shot(QStringLiteral("history-details-") + tag);
            QTest::mouseClick(details->findChild<QPushButton *>(QStringLiteral("analysis-run-details-close")), Qt::LeftButton);
            ASSERT_TRUE(waitUntil([&] { return !window.findChild<AnalysisRunDetails *>(); }));
            QTest::mouseClick(history->selectionToggle(), Qt::LeftButton);
            // With selection switched on, the same tap that opened the details above now picks the
            // run for rollback.
            history->tileFor(story.runId)->tap();
            QTest::mouseClick(history->rollbackButton(), Qt::LeftButton);
            QPushButton *yes = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (yes = window.findChild<QPushButton *>(QStringLiteral("analysis-history-confirm-accept"))); }));
            QTest::mouseClick(yes, Qt::LeftButton);
            ASSERT_TRUE(waitUntil([&] { return window.findChild<QLabel *>(QStringLiteral("analysis-history-rollback-text")); }));
            shot(QStringLiteral("history-rollback-") + tag);
            QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("analysis-history-rollback-ok")), Qt::LeftButton);
            // The rows are removed directly in the database, so the page is refreshed by hand
            // before its empty state is checked.
            story.story.exec(QStringLiteral("DELETE FROM ai_analysis_runs"));
            blockingWait(history->refresh());
            EXPECT_EQ(history->bodyState(), AnalysisHistoryPage::BodyState::empty);
            shot(QStringLiteral("history-empty-") + tag);
            delete history;
        }
    }
    // The theme service is one shared instance: without this reset, later tests in the process
    // would start in night_voyage, the last preset applied.
    theme->apply(AppAppearanceState::defaults());
}

} // namespace
