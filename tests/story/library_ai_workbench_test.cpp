/*
 * Checks the workbench panel and its plot events page by building real widgets over a fixture
 * workspace and reading back what they show. A local runtime object fixes the interface language
 * for the length of a scope, so labels can be compared word for word. The panel tests follow page
 * and service pointers across tab switches and configuration changes to tell what is kept from
 * what is rebuilt. The page tests go through a rig that writes event blocks to the repository,
 * opens the page and waits until it has left its loading state.
 */
#include "story_workspace_test_support.h"

#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_preferences.h"
#include "app/platform/platform_profile.h"
#include "features/library/presentation/library_ai_workbench.h"
#include "features/library/presentation/library_events_page.h"
#include "features/library/presentation/library_graph_health_tab.h"
#include "features/story/domain/story_block_draft.h"
#include "features/story/data/story_repository.h"
#include "l10n/localization_runtime.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace workbench_test {

// Ties the process-wide language to a scope. The runtime has its locale before it becomes current,
// so no widget can look up a text in a half-prepared one. The destructor clears both globals
// instead of restoring earlier values, so two of these must not overlap: the end of the inner one
// would leave the outer one without a runtime.
struct Texts {
    explicit Texts(const QString &locale) {
        blockingWait(runtime.initialize(locale));
        blockingWait(runtime.setLocale(locale));
        LocalizationRuntime::setCurrent(&runtime);
        AppLanguage::setOverride(QLocale(locale));
    }
    ~Texts() {
        LocalizationRuntime::setCurrent(nullptr);
        AppLanguage::setOverride(std::nullopt);
    }
    LocalizationRuntime runtime{std::make_shared<MemoryAppPreferences>(), AppAssetBundle::shared()};
};

// Joins object name and label, as in "library-ai-workbench-tab-inbox=Pending review", so that one
// list comparison covers the number of tabs, their order, their identity and their wording.
QStringList tabTexts(const LibraryAiWorkbenchPanel &panel) {
    QStringList texts;
    for (const QPushButton *tab : panel.tabButtons()) texts << tab->objectName() + QLatin1Char('=') + tab->text();
    return texts;
}

TEST(LibraryAiWorkbenchTest, TabsInBothLanguages) {
    WorkspaceFixture fx;
    const QString workId = fx.createWork(QStringLiteral("Lantern")).id;
    {
        Texts texts(QStringLiteral("zh"));
        LibraryAiWorkbenchPanel panel(fx.workspace, workId);
        EXPECT_EQ(tabTexts(panel), (QStringList{"library-ai-workbench-tab-history=分析历史",
                                                "library-ai-workbench-tab-inbox=待审决议",
                                                "library-ai-workbench-tab-events=剧情事件",
                                                "library-ai-workbench-tab-health=图谱体检"}));
        EXPECT_EQ(panel.currentTab(), LibraryAiWorkbenchPanel::historyTab);
    }
    // Starts after the inner block has closed, because the destructor of the Chinese texts resets
    // the global runtime and would otherwise take the English one away.
    Texts texts(QStringLiteral("en"));
    LibraryAiWorkbenchPanel panel(fx.workspace, workId);
    EXPECT_EQ(tabTexts(panel), (QStringList{"library-ai-workbench-tab-history=Analysis history",
                                            "library-ai-workbench-tab-inbox=Pending review",
                                            "library-ai-workbench-tab-events=Plot events",
                                            "library-ai-workbench-tab-health=Graph health"}));
    panel.showTab(LibraryAiWorkbenchPanel::eventsTab);
    EXPECT_TRUE(qobject_cast<LibraryEventsPage *>(panel.page(LibraryAiWorkbenchPanel::eventsTab)));

    // In the rail's narrow panel every tab keeps its whole label inside the panel.
    panel.resize(360, 600);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    for (const QPushButton *tab : panel.tabButtons()) {
        // The tab's own position is relative to its parent widget, so it is mapped to panel
        // coordinates before it is compared with the panel's rectangle.
        const QRect shown(tab->mapTo(&panel, QPoint(0, 0)), tab->size());
        EXPECT_TRUE(panel.rect().contains(shown)) << tab->text().toStdString();
        // Lying inside the panel is not enough: a tab squeezed below its size hint would pass that
        // check with a cut label.
        EXPECT_GE(tab->width(), tab->sizeHint().width()) << tab->text().toStdString();
    }
}

TEST(LibraryAiWorkbenchTest, OneHealthCheckPerTabStateAndConfigurationChanges) {
    Texts texts(QStringLiteral("en"));
    WorkspaceFixture fx;
    const QString first = fx.createWork(QStringLiteral("Lantern")).id;
    const QString second = fx.createWork(QStringLiteral("Harbour")).id;
    LibraryAiWorkbenchPanel panel(fx.workspace, first);
    panel.showTab(LibraryAiWorkbenchPanel::healthTab);
    auto *health = qobject_cast<LibraryGraphHealthTab *>(panel.page(LibraryAiWorkbenchPanel::healthTab));
    ASSERT_TRUE(health);
    // The first check has to end here. Otherwise the later look at running() could not tell a
    // check that is still going from one started by coming back to the tab.
    ASSERT_TRUE(waitUntil([&] { return !health->running(); }));
    panel.showTab(LibraryAiWorkbenchPanel::inboxTab);
    panel.showTab(LibraryAiWorkbenchPanel::healthTab);
    EXPECT_EQ(panel.page(LibraryAiWorkbenchPanel::healthTab), health);
    EXPECT_FALSE(health->running());

    // The same repository again keeps everything.
    const AiReviewServices *services = panel.services();
    panel.setConfiguration(fx.workspace, first);
    EXPECT_EQ(panel.services(), services);
    EXPECT_EQ(panel.page(LibraryAiWorkbenchPanel::healthTab), health);

    // Another work makes the pages anew, so its check runs for that work; services stay.
    panel.setConfiguration(fx.workspace, second);
    EXPECT_EQ(panel.services(), services);
    auto *next = qobject_cast<LibraryGraphHealthTab *>(panel.page(LibraryAiWorkbenchPanel::healthTab));
    ASSERT_TRUE(next);
    EXPECT_NE(next, health);
    EXPECT_EQ(panel.currentTab(), LibraryAiWorkbenchPanel::healthTab);
    // The inbox page existed, since its tab was shown earlier. Null here means the change of work
    // dropped it and rebuilt just the tab that is open.
    EXPECT_FALSE(panel.page(LibraryAiWorkbenchPanel::inboxTab));

    // Another repository instance makes the services anew.
    WorkspaceFixture other;
    const QString otherWork = other.createWork(QStringLiteral("Elsewhere")).id;
    panel.setConfiguration(other.workspace, otherWork);
    EXPECT_NE(panel.services(), services);
    // The page is looked up again on each poll, so the wait does not hang on to a pointer from
    // before the change.
    ASSERT_TRUE(waitUntil([&] {
        auto *tab = qobject_cast<LibraryGraphHealthTab *>(panel.page(LibraryAiWorkbenchPanel::healthTab));
        return tab && !tab->running();
    }));
}

// ---------------------------------------------------------------- plot events

struct EventsRig {
    // Members are built in this order and destroyed in reverse: the texts are there before the
    // first fixture call and outlive the fixture, and workId needs a finished fx.
    Texts texts{QStringLiteral("en")};
    WorkspaceFixture fx;
    QString workId = fx.createWork(QStringLiteral("Lantern")).id;

    QString chapter(const QString &title) { return fx.addChapter(workId, title).id; }
    QString event(const QString &title, std::optional<QString> chapterId, Json payload,
                  const QString &source = QStringLiteral("ai_analysis"), const QString &summary = {}) {
        // Moves the fixture's clock on by one second per event, so that events made in a row have
        // distinct times and their order on the page does not rest on a tie.
        fx.setNowMs(fx.nowMs() + 1000);
        StoryBlockDraft draft;
        draft.workId = workId;
        draft.chapterId = chapterId;
        draft.kind = QStringLiteral("event");
        draft.title = title;
        draft.summary = summary;
        draft.payload = payload;
        draft.sourceType = source;
        return blockingWait(fx.ws().storyRepository().createBlock(draft)).id;
    }
    std::unique_ptr<LibraryEventsPage> open() {
        auto page = std::make_unique<LibraryEventsPage>(fx.workspace, workId);
        EXPECT_TRUE(waitUntil([&] { return page->shown() != LibraryEventsPage::Shown::loading; }));
        return page;
    }
};

TEST(LibraryEventsPageTest, OrderLabelsParticipantsAndOrigin) {
    EventsRig rig;
    const QString one = rig.chapter(QStringLiteral("Gate"));
    const QString two = rig.chapter(QStringLiteral("Teahouse"));
    // Names a chapter that was never added. The event is still listed, under "Unlinked chapter"
    // and after the linked ones, although it was created first.
    rig.event(QStringLiteral("Fire"), QStringLiteral("gone-chapter"), Json::object());
    rig.event(QStringLiteral("Alliance"), two, Json{{"consequence", "  They split the map.  "}},
              QStringLiteral("manual"), QStringLiteral("Su Wan joins."));
    // The blank and the null entry are dropped, so four array elements give two participants.
    rig.event(QStringLiteral("Arrival"), one,
              Json{{"participantNames", Json::array({"林舟", "  ", nullptr, "苏晚"})}});
    const QString newer = rig.event(QString(), one, Json::object());
    // A payload that is no JSON reads as empty.
    rig.fx.exec(QStringLiteral("UPDATE story_blocks SET payload_json = 'not json {' WHERE id = '%1'").arg(newer));

    const auto page = rig.open();
    ASSERT_EQ(page->shown(), LibraryEventsPage::Shown::list);
    QList<QStringList> lines;
    // The order expected below is by chapter, Gate before Teahouse, and within Gate the newer
    // event comes before "Arrival". The event with source "manual" has no source line.
    for (const EventTile *tile : page->tiles()) lines << tile->lines();
    // Participants are joined with the interface language's list separator.
    EXPECT_EQ(lines, (QList<QStringList>{
                         {"Untitled event", "Gate", "Source: AI analysis"},
                         {"Arrival", "Gate", "Participants: 林舟, 苏晚", "Source: AI analysis"},
                         {"Alliance", "Teahouse", "Su Wan joins.", "Consequence: They split the map."},
                         {"Fire", "Unlinked chapter", "Source: AI analysis"},
                     }));
    // Titles and summaries are stored text, and a label left on automatic format could render
    // markup found in them.
    for (const QLabel *label : page->findChildren<QLabel *>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

TEST(LibraryEventsPageTest, EmptyAndFailedStates) {
    EventsRig rig;
    auto page = rig.open();
    EXPECT_EQ(page->shown(), LibraryEventsPage::Shown::empty);
    EXPECT_TRUE(page->findChild<QLabel *>(QStringLiteral("library-events-empty-title")));

    // With its table renamed the page's query has to fail, which must show as a failure with a
    // text and not as an empty list. The name is put back afterwards for whatever still uses the
    // database.
    rig.fx.exec(QStringLiteral("ALTER TABLE story_blocks RENAME TO story_blocks_away"));
    page = rig.open();
    EXPECT_EQ(page->shown(), LibraryEventsPage::Shown::failed);
    EXPECT_FALSE(page->failureText().isEmpty());
    rig.fx.exec(QStringLiteral("ALTER TABLE story_blocks_away RENAME TO story_blocks"));

    // A payload that parses but is an array, not an object, also reads as empty.
    EXPECT_TRUE(libraryEventPayload(QStringLiteral("[1, 2]")).empty());
    EXPECT_TRUE(libraryEventPayload(QString(300 * 1024, QLatin1Char(' ')) + QStringLiteral("{}")).empty());
}

} // namespace workbench_test
