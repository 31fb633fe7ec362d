/*
 * Drives a LibraryGraphPage inside a visible window and checks its title, menu, toolbar, guide
 * card and drawer width. Host owns the fixture, the preferences and the window; its open() wires
 * the page's hooks to recorders and waits until loading has ended. The tests then call the page's
 * handlers directly, block on the returned task and read the outcome from the snack bar, the
 * repository, the preferences or the list of opened pages. The flags in Host are read when a hook
 * runs, so a test sets them before the step that asks for them.
 */
#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/platform/platform_profile.h"
#include "app/shell/app_share_service.h"
#include "features/library/presentation/library_graph_page.h"
#include "features/story/data/story_graph_guide_store.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "features/story/presentation/tree_graph_view.h"
#include "l10n/localization_runtime.h"
#include "story_workspace_test_support.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <qcoro/qcorotimer.h>

#include <chrono>

using namespace inkvale;
using namespace inkvale::test;

namespace library_graph_page_test {

// One pass is not enough because a handled event may post further ones. qWait also delivers
// deferred deletions, which a bare processEvents outside an event loop leaves pending. This is a
// fixed budget of rounds, so wait for a condition with waitUntil instead.
void drain() {
    for (int i = 0; i < 6; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(1);
    }
}

// Installs its runtime as the process-wide current one for as long as it lives. The destructor
// clears the pointer and does not restore an earlier runtime, so two instances must follow one
// another and not nest.
struct Texts {
    explicit Texts(const QString &locale) {
        blockingWait(runtime.initialize(locale));
        blockingWait(runtime.setLocale(locale));
        LocalizationRuntime::setCurrent(&runtime);
        AppLanguage::setOverride(QLocale(locale));
    }
    // This body runs before the members are destroyed, so the global pointer is cleared while the
    // runtime still exists.
    ~Texts() {
        LocalizationRuntime::setCurrent(nullptr);
        AppLanguage::setOverride(std::nullopt);
    }
    LocalizationRuntime runtime{std::make_shared<MemoryAppPreferences>(), AppAssetBundle::shared()};
};

// Answers success at once and ignores the payload, so the page has a share service without any
// platform dialog.
class FileShare final : public AppShareService {
public:
    QCoro::Task<ShareResult> share(SharePayload) override { co_return ShareResult::success; }
};

// Member order matters: members are destroyed in reverse, so the window deletes its child page
// while the preferences, the fixture and the texts are still alive.
struct Host {
    Texts texts{QStringLiteral("en")};
    WorkspaceFixture fx;
    std::shared_ptr<MemoryAppPreferences> preferences = std::make_shared<MemoryAppPreferences>();
    QString workId = fx.createWork(QStringLiteral("Lantern")).id;
    QWidget window;
    // Becomes null when the page is deleted, whether by a test or by the window.
    QPointer<LibraryGraphPage> page;
    bool ai = true;
    // One entry per page request, in call order, as a prefix and the work id, such as "inbox:" and
    // the id.
    QStringList opened;
    // While set, opening the guide store waits.
    std::shared_ptr<bool> storeHeld = std::make_shared<bool>(false);

    Host() {
        // The switch is static, so it also holds for later tests in the same process.
        CanvasViewController::animationsEnabled = false;
        new QVBoxLayout(&window);
        window.layout()->setContentsMargins(0, 0, 0, 0);
        window.resize(1200, 800);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QString graph(const QString &kind, const QString &title = QStringLiteral("Map")) {
        return blockingWait(fx.ws().storyRepository().createManualGraph(workId, kind, title)).id;
    }

    // Returns a page whose startup is over. An empty work means the host's own work; another id
    // opens the page on a work that need not exist. Without hooks, just the three page openers
    // stay unset; the AI answer, the guide store and the share service are still supplied.
    LibraryGraphPage *open(const QString &graphId, bool withHooks = true, const QString &work = {}) {
        LibraryGraphPageHooks hooks;
        hooks.aiEnabled = [this]() -> QCoro::Task<bool> {
            // Read at call time through the host, so changing the flag between two calls changes
            // the answer.
            const bool answer = ai;
            co_return answer;
        };
        // The store hook captures shared pointers and not the host, because its coroutine can
        // still be suspended after the page is gone.
        const auto prefs = preferences;
        hooks.guideStore = [prefs, held = storeHeld]() -> QCoro::Task<std::shared_ptr<StoryGraphGuideStore>> {
            // Captures live in the lambda object, not in the coroutine frame. These copies move
            // them into the frame, so a coroutine that resumes after the page and its hooks were
            // destroyed still reads valid pointers.
            const std::shared_ptr<AppPreferences> stored = prefs;
            const std::shared_ptr<bool> waiting = held;
            while (*waiting) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            co_return std::make_shared<StoryGraphGuideStore>(stored);
        };
        hooks.shareService = std::make_shared<FileShare>();
        if (withHooks) {
            hooks.showAnalysisHistoryPage = [this](QWidget *, std::shared_ptr<StoryWorkspaceRepository>, QString id) {
                opened << QStringLiteral("history:") + id;
            };
            hooks.showAiInboxPage = [this](QWidget *, std::shared_ptr<StoryWorkspaceRepository>, QString id) {
                opened << QStringLiteral("inbox:") + id;
            };
            hooks.showWholeBookAnalysis = [this](QWidget *, std::shared_ptr<StoryWorkspaceRepository>, QString id) {
                opened << QStringLiteral("analysis:") + id;
            };
        }
        // The window is the parent, so a page that a test does not delete goes away with the host.
        page = new LibraryGraphPage(fx.workspace, std::make_shared<StoryGraphViewRegistry>(), work.isEmpty() ? workId : work,
                                    graphId, false, std::nullopt, {}, std::move(hooks), &window);
        window.layout()->addWidget(page);
        // Both conditions are needed: the menu and toolbar depend on the finished startup, and the
        // body has to have left its loading state.
        EXPECT_TRUE(waitUntil([&] {
            return page->startupSettled() && page->body()->shown() != LibraryGraphDetailBody::Shown::loading;
        }));
        drain();
        return page;
    }

    // A row without an id, such as the lock row, appears as "-", so comparing the lists also
    // checks its place.
    QStringList menuIds() const {
        QStringList ids;
        for (const GraphPageMenuItem &item : page->_buildAppBarMenuItems()) ids << (item.id.isEmpty() ? "-" : item.id);
        return ids;
    }
    // Looks among the window's direct children and gives an empty string when no message is up.
    // The label belongs to the window and not to the page.
    QString snack() {
        auto *label = window.findChild<QLabel *>(QStringLiteral("appSnackBar"), Qt::FindDirectChildrenOnly);
        return label ? label->text() : QString();
    }
};

// A kind with a name of its own wins over the stored title: "bond" with "Ties" reads
// "Relationships". A custom graph keeps its title and falls back to "Design Maps" when that is
// empty.
TEST(LibraryGraphPageTest, TitlesAndDrawerWidths) {
    {
        Texts texts(QStringLiteral("en"));
        const struct {
            const char *kind;
            const char *title;
            const char *expected;
        } cases[] = {
            {"bond", "Ties", "Relationships"},      {"rhythm_tree", "Plan", "Story outline"},
            {"custom", "My map", "My map"},         {"custom", "", "Design Maps"},
            {"", "", "Design Maps"},                {"world", "", "Worldview"},
        };
        for (const auto &c : cases) {
            EXPECT_EQ(resolveGraphPageTitle(QString::fromUtf8(c.kind), QString::fromUtf8(c.title)), QString::fromUtf8(c.expected))
                << c.kind;
        }
    }
    {
        Texts texts(QStringLiteral("zh"));
        EXPECT_EQ(resolveGraphPageTitle(QStringLiteral("custom"), QString()), QStringLiteral("设计图谱"));
        EXPECT_EQ(resolveGraphPageTitle(QStringLiteral("rhythm_tree"), QString()), QStringLiteral("故事大纲"));
    }
    // The pairs sit on both sides of the two limits. Below 520 the drawer takes the whole area,
    // from 520 it takes 88% (520 * 0.88 = 457.6), and from 900 it stays at 372.
    const std::pair<double, double> widths[] = {{519, 519}, {520, 457.6}, {899, 791.12}, {900, 372}, {1400, 372}};
    for (const auto &[area, drawer] : widths) EXPECT_DOUBLE_EQ(graphPlannerDrawerWidth(area), drawer) << area;
}

TEST(LibraryGraphPageTest, TheMenuFollowsKindWorkAndAiSwitch) {
    Host host;
    const QString rhythm = host.graph(QStringLiteral("rhythm_tree"));
    const QString bond = host.graph(QStringLiteral("bond"));
    const QString world = host.graph(QStringLiteral("world"));
    const QString power = host.graph(QStringLiteral("power"));
    const QString custom = host.graph(QStringLiteral("custom"));
    // Order counts, since the ids are compared as lists. The analysis entry stands first so that
    // mid(1) can drop it for the case with AI off.
    const QStringList ai{"analyze_book", "analysis_history", "ai_inbox", "inspect_graph_health"};
    const struct {
        QString graphId;
        bool aiOn;
        bool hooks;
        QStringList ids;
        bool toolbar;
    } cases[] = {
        {rhythm, true, true, {"export_png", "display_settings"}, false},
        {bond, true, true, {"export_png", "display_settings"}, false},
        {world, true, true, {"export_png", "display_settings"}, false},
        {power, true, true, QStringList{"add", "export_png", "share"} + ai, false},
        {custom, true, true, QStringList{"add", "export_png", "share"} + ai, true},
        {custom, false, true, QStringList{"add", "export_png", "share"} + ai.mid(1), true},
        // The history and inbox pages come with their own work; without them there is no entry.
        {custom, false, false, {"add", "export_png", "share", "inspect_graph_health"}, true},
        {QString(), true, true, QStringList{"add", "export_png", "share"} + ai, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.graphId.toStdString());
        // Set before open(), because the page may ask for the answer during its startup.
        host.ai = c.aiOn;
        LibraryGraphPage *page = host.open(c.graphId, c.hooks);
        EXPECT_EQ(host.menuIds(), c.ids);
        EXPECT_EQ(page->bottomToolbar() != nullptr, c.toolbar);
        delete page;
    }
    // Without a graph id there is neither kind nor title, so the general name is used.
    EXPECT_EQ(host.open(QString())->title(), QStringLiteral("Design Maps"));

    // Sample and archived works: the lock row, export and share, whatever the kind; no toolbar.
    for (const QString &sql : {QStringLiteral("UPDATE story_works SET source_type = 'model_essay' WHERE id = ?"),
                               QStringLiteral("UPDATE story_works SET status = 'archived' WHERE id = ?")}) {
        // The first update stays in force, so the second pass runs on a work that is both a sample
        // and archived.
        host.fx.exec(sql, {SqlValue(host.workId)});
        for (const QString &id : {rhythm, custom}) {
            LibraryGraphPage *page = host.open(id);
            EXPECT_EQ(host.menuIds(), (QStringList{"-", "export_png", "share"}));
            // The row without an id comes first and cannot be triggered; it states the lock and
            // starts nothing.
            EXPECT_FALSE(page->_buildAppBarMenuItems().first().enabled);
            EXPECT_EQ(page->bottomToolbar(), nullptr);
            EXPECT_TRUE(page->body()->isReadOnly());
            delete page;
        }
    }
}

TEST(LibraryGraphPageTest, MenuEntriesRunTheirFlowsAndAiOffSaysSo) {
    Host host;
    const QString custom = host.graph(QStringLiteral("custom"));
    host.ai = false;
    LibraryGraphPage *page = host.open(custom);
    // Replaces the title prompt, so "add" runs to its end without anyone typing.
    page->body()->askNewNodeTitle = [](QWidget *) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("Pier"); };
    blockingWait(page->_handleMenuAction(QStringLiteral("add")));
    // The graph started out empty, so a single node shows that the entry wrote to the repository.
    EXPECT_EQ(blockingWait(host.fx.ws().storyRepository().getGraphBundle(custom)).nodes.size(), 1);
    // The menu leaves this entry out while AI is off, but the handler checks again and answers
    // with a message.
    blockingWait(page->_handleMenuAction(QStringLiteral("analyze_book")));
    EXPECT_EQ(host.snack(), QStringLiteral("AI is turned off. Turn it on in Settings first."));
    blockingWait(page->_handleMenuAction(QStringLiteral("analysis_history")));
    blockingWait(page->_handleMenuAction(QStringLiteral("ai_inbox")));
    // The exact list also proves that the refused analysis opened nothing, while history and inbox
    // work with AI off.
    EXPECT_EQ(host.opened, (QStringList{"history:" + host.workId, "inbox:" + host.workId}));
    delete page;

    host.ai = true;
    page = host.open(custom);
    blockingWait(page->_handleMenuAction(QStringLiteral("analyze_book")));
    EXPECT_EQ(host.opened.last(), "analysis:" + host.workId);
    delete page;

    // A health check that cannot run says so.
    page = host.open(custom, true, QStringLiteral("no-such-work"));
    // The work id matches no work, so the check fails; the handler turns that into a message and
    // the task still ends normally.
    blockingWait(page->_openGraphHealthReport());
    EXPECT_EQ(host.snack(), QStringLiteral("Graph health check failed"));
}

TEST(LibraryGraphPageTest, TheGuideShowsOnceItsKindIsKnownAndStaysDismissed) {
    Host host;
    const QString bond = host.graph(QStringLiteral("bond"));
    LibraryGraphPage *page = host.open(bond);
    // The card may come later than the end of startup, so its arrival is awaited and not assumed.
    ASSERT_TRUE(waitUntil([&] { return page->guideCard() != nullptr; }));
    EXPECT_EQ(page->_effectiveGuideKind(), QStringLiteral("bond"));
    blockingWait(page->_dismissGuideCard());
    drain();
    EXPECT_EQ(page->guideCard(), nullptr);
    // The key ends in the graph's kind, so dismissing the bond guide says nothing about the guides
    // of other kinds.
    EXPECT_EQ(host.preferences->getBool(QStringLiteral("story_graph_guide_dismissed_v1_bond")), true);
    delete page;
    // The second page shares the host's preferences, which is how it learns of the dismissal.
    page = host.open(bond);
    drain();
    EXPECT_EQ(page->guideCard(), nullptr);
    // A page without a graph shows no guide and its dismissal does nothing.
    delete page;
    page = host.open(QStringLiteral("missing"));
    EXPECT_EQ(page->guideCard(), nullptr);
    blockingWait(page->_dismissGuideCard());
    // With no kind, a write would have landed under the bare prefix; an empty optional shows that
    // nothing was stored there.
    EXPECT_EQ(host.preferences->getBool(QStringLiteral("story_graph_guide_dismissed_v1_")), std::nullopt);
}

// The page closes while its dismissal waits for the store: the guide stays dismissed.
TEST(LibraryGraphPageTest, ADismissalIsStoredWhenThePageClosesMeanwhile) {
    Host host;
    // The store is not held yet, so the card can appear; holding it from the start would keep the
    // guide waiting.
    LibraryGraphPage *page = host.open(host.graph(QStringLiteral("bond")));
    ASSERT_TRUE(waitUntil([&] { return page->guideCard() != nullptr; }));
    *host.storeHeld = true;
    // Detached on purpose: blocking here would not return, since the hold is lifted further down
    // in this same thread.
    detachTask(page, page->_dismissGuideCard(), QStringLiteral("test"));
    // Gives the dismissal time to start and reach its wait before the page is deleted.
    drain();
    delete page;
    *host.storeHeld = false;
    const QString key = QStringLiteral("story_graph_guide_dismissed_v1_bond");
    // The store hook polls every 5 ms, so the write comes a little after the release. An unset key
    // yields an empty optional, which does not equal true.
    EXPECT_TRUE(waitUntil([&] { return host.preferences->getBool(key) == true; }));
}

} // namespace library_graph_page_test
