#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/platform/platform_profile.h"
#include "features/story/presentation/rhythm_workspace_texts.h"
#include "l10n/inline_message_text.h"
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
    ~InstalledCatalogue() {
        LocalizationRuntime::setCurrent(nullptr);
        AppLanguage::setOverride(std::nullopt);
    }
    LocalizationRuntime runtime;
};

TEST(RhythmWorkspaceTextsTest, TheInlineTextsAreTheMessageTablesTexts) {
    const QList<RhythmWorkspaceTextEntry> &entries = rhythmWorkspaceTextEntries();
    ASSERT_EQ(entries.size(), 45);
    for (const QString locale : {QStringLiteral("en"), QStringLiteral("zh")}) {
        InstalledCatalogue catalogue(AppAssetBundle::shared(), locale);
        for (const RhythmWorkspaceTextEntry &entry : entries) {
            SCOPED_TRACE((locale + u' ' + entry.key).toStdString());
            EXPECT_EQ(catalogue.runtime.lookup(entry.key), locale == QLatin1String("zh") ? entry.chinese : entry.english);
        }
    }
}

TEST(RhythmWorkspaceTextsTest, FallsBackToTheInlineTextOfTheLanguage) {
    auto bundle = std::make_shared<test::MapAssetBundle>();
    bundle->put(QStringLiteral("assets/l10n/en.json"), R"({
        "rhythmTree.view.zoomIn": "Bigger",
        "rhythmTree.view.recenter": "rhythmTree.view.recenter"
    })");
    InstalledCatalogue catalogue(bundle, QStringLiteral("en"));
    const LocalizationRuntime *runtime = &catalogue.runtime;
    struct Case {
        QString locale;
        const LocalizationRuntime *runtime;
        QString key;
        QHash<QString, QString> args;
        QString expected;
    };
    const QString nodeCount = QStringLiteral("rhythmTree.view.nodeCount");
    const QString truncated = QStringLiteral("rhythmTree.outline.unassignedChaptersTruncated");
    const Case cases[] = {
        {QStringLiteral("zh_CN"), runtime, QStringLiteral("rhythmTree.view.zoomIn"), {}, QStringLiteral("Bigger")},
        // A key the catalogue lacks: the inline text of the language, filled.
        {QStringLiteral("en_US"), runtime, nodeCount, {{"count", "7"}}, QStringLiteral("7 nodes")},
        {QStringLiteral("zh_TW"), runtime, nodeCount, {{"count", "7"}}, QStringLiteral("7 节点")},
        {QStringLiteral("zh-Hant-HK"), runtime, nodeCount, {{"count", "7"}}, QStringLiteral("7 节点")},
        {QStringLiteral("ja_JP"), nullptr, nodeCount, {{"count", "7"}}, QStringLiteral("7 nodes")},
        // A translation that is the key itself counts as none.
        {QStringLiteral("en"), runtime, QStringLiteral("rhythmTree.view.recenter"), {}, QStringLiteral("Recenter")},
        // Values are inserted once: a value that looks like a placeholder stays.
        {QStringLiteral("en"), runtime, nodeCount, {{"count", "{count}"}}, QStringLiteral("{count} nodes")},
        {QStringLiteral("en"), nullptr, truncated, {{"shown", "{total}"}, {"total", "{shown}"}},
         QStringLiteral("Unassigned chapters (first {total} of {shown})")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.locale + u' ' + c.key).toStdString());
        const RhythmWorkspaceTextEntry *entry = nullptr;
        for (const RhythmWorkspaceTextEntry &candidate : rhythmWorkspaceTextEntries()) {
            if (candidate.key == c.key) entry = &candidate;
        }
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(inlineMessageText(c.locale, c.runtime, c.key, entry->english, entry->chinese, c.args), c.expected);
    }

    // Through the workspace's own lookup: the interface language decides.
    AppLanguage::setOverride(QLocale(QStringLiteral("zh_TW")));
    EXPECT_EQ(rhythmWorkspaceText(nullptr, QStringLiteral("rhythmTree.view.zoomOut")), QStringLiteral("缩小"));
    EXPECT_EQ(_rhythmWorkspaceText(nullptr, QStringLiteral("rhythmTree.view.zoomIn"), QStringLiteral("Zoom in"),
                                   QStringLiteral("放大")),
              QStringLiteral("Bigger"));
    AppLanguage::setOverride(QLocale(QStringLiteral("en_GB")));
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
    outline.chapterNodesByBeat.insert(QStringLiteral("beat"), {RhythmTreeOutlineNode{}});
    outline._applyOutlineChapters({chapter("p", "preface", 0), chapter("a", "chapter", 1), chapter("b", "chapter", 2),
                                   chapter("z", "appendix", 3)});
    EXPECT_EQ(outline.chapters.size(), 4);
    ASSERT_EQ(outline.bodyChapters.size(), 2);
    EXPECT_EQ(outline.bodyChapters[1].id, QStringLiteral("b"));
    EXPECT_EQ(outline.numbering.displayNumberOfStorage(3), 2);
    EXPECT_EQ(outline.numbering.displayNumberOfStorage(1), 0);
    EXPECT_TRUE(outline.chapterNodesByBeat.isEmpty());

    outline.toggleUnassignedChapters();
    EXPECT_TRUE(outline.unassignedExpanded);
    outline.toggleUnassignedChapters();
    EXPECT_FALSE(outline.unassignedExpanded);
}

} // namespace
