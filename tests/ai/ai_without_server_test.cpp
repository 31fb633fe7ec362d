/*
 * Drives five AI flows from one host window and checks that each stops at the same configuration
 * error. The fixture empties the backend URL resolver and shows a window whose child widget is the
 * flows' context. The test wraps each flow in a starter that returns a predicate, so one loop can
 * launch a flow, wait for its end and read the snack bar before the next one begins. Requests and
 * story rows are compared once, after the loop, and so cover all five flows together.
 */
#include "ladder_story_fixture.h"
#include "shared_kit_test_support.h"

#include "app/platform/platform_profile.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_snack_bar.h"
#include "features/ai/data/ai_prompt_config_store.h"
#include "features/ai/presentation/rhythm_chapter_generation_flow.h"
#include "features/ai/presentation/rhythm_node_summary_flow.h"
#include "features/ai/presentation/rhythm_outline_generation_flow.h"
#include "features/ai/presentation/whole_book_analysis_flow.h"
#include "features/cover/presentation/cover_action_coordinator.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/localization_runtime.h"

#include <QLabel>

#include <functional>

namespace inkvale::test {
namespace {

// With no AI server set up, signed in all the same, in a host window.
class AiWithoutServerTest : public LadderStoryTest {
protected:
    AiWithoutServerTest() {
        AppLanguage::setOverride(QLocale(QStringLiteral("en")));
        AiPromptConfigStore::installBackendUrlResolver({});
        window.resize(1200, 900);
        context = new QWidget(&window);
        window.show();
    }
    // Lifts the process-wide language override, so later tests in the same process don't inherit
    // English.
    ~AiWithoutServerTest() override { AppLanguage::setOverride(std::nullopt); }

    // Gives an empty string while no snack bar exists, so a flow that shows nothing fails the text
    // comparison instead of crashing.
    QString snack() const {
        auto *label = window.findChild<QLabel *>(QStringLiteral("appSnackBar"));
        return label ? label->text() : QString();
    }
    // The story tables any of these flows could write, one line per row.
    QString storyRows() {
        return story.rows({QStringLiteral("SELECT id, kind, title, summary, payload_json FROM story_blocks ORDER BY id"),
                           QStringLiteral("SELECT id, title, summary FROM story_chapters ORDER BY id"),
                           QStringLiteral("SELECT id, label, payload_json FROM story_graph_nodes ORDER BY id"),
                           QStringLiteral("SELECT id, status FROM ai_analysis_runs ORDER BY id"),
                           QStringLiteral("SELECT id, cover_uri FROM story_works ORDER BY id")});
    }

    LocaleScope locale{QStringLiteral("en")};
    QWidget window;
    // Child of the window, which deletes it.
    QWidget *context = nullptr;
    QString work;
};

// Adapts a flow that returns a value: its optional is filled when the flow ends. The lambda holds
// its own shared pointer, so the result outlives the starter that made it. Flows without a value
// hand back a plain bool and are wrapped by hand below.
template <typename T> std::function<bool()> finishedWhen(std::shared_ptr<std::optional<T>> done) {
    return [done] { return done->has_value(); };
}

// Each entry point ends at once with the one message that names the setting to make: no
// request goes out, no sheet stays open and the story is as it was.
TEST_F(AiWithoutServerTest, EveryEntryPointNamesTheMissingServerSettingAndChangesNothing) {
    work = newWork(6, {2});
    writeTree(work, QStringLiteral("book 1-6 = \"全书\" { stage \"起\" 1-6 = \"开端\" { beat \"甲\" 1-6 = \"小节\" } }"));
    const RhythmTreeOutlineNode stage = outlineNode(work, QStringLiteral("起"));
    const RhythmTreeOutlineNode beat = outlineNode(work, QStringLiteral("甲"));
    auto workspace = std::make_shared<StoryWorkspaceRepository>(story.database, story.repository);
    CoverActionServices coverServices;
    coverServices.repository = workspace;
    coverServices.database = story.database;
    coverServices.ai.access = AiAccess(reader());
    CoverActionCoordinator cover(coverServices, work);

    // Nothing runs while this list is built. Calling an entry starts its flow and returns the
    // predicate that tells when it has ended.
    const QList<std::pair<const char *, std::function<std::function<bool()>()>>> entries = {
        {"book analysis",
         [&] {
             const std::shared_ptr<bool> done = startDetached(showWholeBookAnalysisFlow(AiAccess(reader()), context, workspace, work));
             return std::function<bool()>([done] { return *done; });
         }},
        {"outline children",
         [&] { return finishedWhen(startDetached(showRhythmOutlineGenerationFlow(context, AiAccess(reader()), {}, story.repository, work, stage))); }},
        {"chapter plans of a beat",
         [&] {
             return finishedWhen(
                 startDetached(showRhythmChapterGenerationFlow(context, AiAccess(reader()), {}, story.repository, work, beat, stage)));
         }},
        {"node summary",
         [&] { return finishedWhen(startDetached(showRhythmNodeSummaryFlow(context, AiAccess(reader()), {}, story.repository, work, beat))); }},
        {"cover by AI",
         [&] {
             const std::shared_ptr<bool> done = startDetached(cover.openAi(context, true));
             return std::function<bool()>([done] { return *done; });
         }},
    };
    const QString expected = appText(QStringLiteral("aiErrorBackendNotConfigured"));
    // Proves that the text really names the setting; comparing the snack bar with the same lookup
    // alone would not show that.
    ASSERT_TRUE(expected.contains(QLatin1String("INKVALE_API_BASE_URL")));
    const QString before = storyRows();
    for (const auto &[name, start] : entries) {
        SCOPED_TRACE(name);
        // Replaces the previous entry's message with a placeholder. All entries expect the same
        // text, so a leftover one would let a silent flow pass.
        AppSnackBar::show(context, QStringLiteral("-"));
        const std::function<bool()> finished = start();
        ASSERT_TRUE(waitUntil(finished, 5000)) << "the entry point hangs";
        EXPECT_EQ(snack(), expected);
        EXPECT_TRUE(window.findChildren<AppSheetFrame *>().isEmpty()) << "a sheet was left open";
    }
    EXPECT_TRUE(backEnd.requests().isEmpty());
    EXPECT_EQ(storyRows(), before);
}

} // namespace
} // namespace inkvale::test
