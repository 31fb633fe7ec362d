/*
 * Checks the rhythm workspace's texts against the installed translations, and how its outline
 * takes in a list of chapters. The text lookups get a null first argument and so rest on the
 * current LocalizationRuntime, process-wide state that each installed catalogue sets and clears
 * again. The chapter test needs no catalogue and works on a plain RhythmOutlineChapters value.
 */
#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/platform/platform_profile.h"
#include "features/story/presentation/rhythm_workspace_texts.h"
#include "l10n/localization_runtime.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// A catalogue installed as the current one for the life of the object.
struct InstalledCatalogue {
    InstalledCatalogue(std::shared_ptr<AppAssetBundle> bundle, const QString &locale)
        : runtime(std::make_shared<MemoryAppPreferences>(), std::move(bundle)) {
        blockingWait(runtime.initialize(locale));
        blockingWait(runtime.setLocale(locale));
        LocalizationRuntime::setCurrent(&runtime);
    }
    // The destructor's body runs before the members go, so the global pointer is cleared while
    // runtime still exists. The language override is dropped as well, or the next test would
    // inherit it.
    ~InstalledCatalogue() {
        LocalizationRuntime::setCurrent(nullptr);
        AppLanguage::setOverride(std::nullopt);
    }
    // Its address is handed to setCurrent, so the object must stay where it is while installed.
    LocalizationRuntime runtime;
};

TEST(RhythmWorkspaceTextsTest, ReadsTheInstalledCatalogueOfTheInterfaceLanguage) {
    const struct {
        const char *locale;
        const char *key;
        QHash<QString, QString> args;
        const char *expected;
    } cases[] = {
        {"en", "rhythmTree.view.zoomOut", {}, "Zoom out"},
        {"zh", "rhythmTree.view.zoomOut", {}, "缩小"},
        {"en", "rhythmTree.detail.status.derivedStale", {}, "Children changed"},
        {"zh", "rhythmTree.depth.preface", {}, "序"},
        // Values are put in once: a value that looks like a placeholder stays.
        {"en", "rhythmTree.view.nodeCount", {{"count", "{count}"}}, "{count} nodes"},
        {"zh", "rhythmTree.view.chapterRange", {{"range", "3-5"}}, "第 3-5 章"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.key);
        InstalledCatalogue catalogue(AppAssetBundle::shared(), QString::fromLatin1(c.locale));
        EXPECT_EQ(rhythmWorkspaceText(nullptr, QString::fromLatin1(c.key), c.args), QString::fromUtf8(c.expected));
    }

    InstalledCatalogue english(AppAssetBundle::shared(), QStringLiteral("en"));
    // The suffix appears only above the limit of 50: 120 chapters get it, exactly 50 do not.
    EXPECT_EQ(rhythmUnassignedChaptersTitle(nullptr, 120), QStringLiteral("Unassigned chapters (first 50 of 120)"));
    EXPECT_EQ(rhythmUnassignedChaptersTitle(nullptr, 50), QStringLiteral("Unassigned chapters"));
}

TEST(RhythmWorkspaceTextsTest, TakingInChaptersNumbersThemAndDropsTheBeatCache) {
    const auto chapter = [](const char *id, const char *kind, qint64 sortOrder) {
        StoryChapter row;
        row.id = QString::fromLatin1(id);
        row.kind = QString::fromLatin1(kind);
        row.sortOrder = sortOrder;
        return row;
    };
    RhythmOutlineChapters outline;
    // A cached entry goes in first, so that finding the cache empty later proves it was dropped.
    outline.chapterNodesByBeat.insert(QStringLiteral("beat"), {RhythmTreeOutlineNode{}});
    outline._applyOutlineChapters({chapter("p", "preface", 0), chapter("a", "chapter", 1), chapter("b", "chapter", 2),
                                   chapter("z", "appendix", 3)});
    EXPECT_EQ(outline.chapters.size(), 4);
    ASSERT_EQ(outline.bodyChapters.size(), 2);
    EXPECT_EQ(outline.bodyChapters[1].id, QStringLiteral("b"));
    // Storage numbers are one-based and count every row, display numbers count body chapters only.
    // Chapter b has sortOrder 2, so it is storage 3 and shows as 2; the preface, storage 1, gives
    // 0.
    EXPECT_EQ(outline.numbering.displayNumberOfStorage(3), 2);
    EXPECT_EQ(outline.numbering.displayNumberOfStorage(1), 0);
    EXPECT_TRUE(outline.chapterNodesByBeat.isEmpty());

    outline.toggleUnassignedChapters();
    EXPECT_TRUE(outline.unassignedExpanded);
    outline.toggleUnassignedChapters();
    EXPECT_FALSE(outline.unassignedExpanded);
}

} // namespace
