/*
 * Covers the catalogue of design graphs, the guide hint shown for each graph kind, and the store
 * that remembers which guides were dismissed. Catalogue and hints are table-driven and use the
 * real message tables. The store is run over a preferences file, over a second instance on that
 * file, over preferences that throw, and finally through the application's shared preferences,
 * which are swapped in and put back.
 */
#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_preferences.h"
#include "app/platform/platform_profile.h"
#include "features/story/data/story_graph_guide_store.h"
#include "features/story/presentation/story_design_graph_catalogue.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_runtime.h"
#include "shared/domain/app_exception.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

TEST(StoryDesignGraphCatalogueTest, LookupsAndLocalizedTexts) {
    struct Case {
        const char *graphKind;
        const char *icon; // null: no descriptor
        // Colour with alpha in the top byte: 0xFF is fully opaque.
        quint32 accent;
        const char *title;
    };
    // Kinds match exactly, so "World" and the shortened "rhythm" find nothing. "power" and
    // "faction" have no descriptor either, though the next test expects hints for them.
    const QList<Case> cases = {
        {"rhythm_tree", "timeline", 0xFF5A67D8u, "Rhythm tree"},
        {"world", "globe", 0xFF3B82F6u, "World settings"},
        {"bond", "hub", 0xFFEC4899u, "Relationship graph"},
        {"rhythm", nullptr, 0, nullptr},
        {"World", nullptr, 0, nullptr},
        {"power", nullptr, 0, nullptr},
        {"faction", nullptr, 0, nullptr},
        {"", nullptr, 0, nullptr},
    };
    // Handed straight to AppLocalizations by address and never installed as current, so it has to
    // outlive l10n.
    LocalizationRuntime runtime(std::make_shared<MemoryAppPreferences>(), AppAssetBundle::shared());
    blockingWait(runtime.initialize(QStringLiteral("en")));
    const AppLocalizations l10n(&runtime);
    for (const Case &c : cases) {
        const StoryDesignGraphDescriptor *found = findStoryDesignGraphDescriptor(QString::fromUtf8(c.graphKind));
        // An assertion and not an expectation, because the lines below dereference the pointer.
        ASSERT_EQ(found != nullptr, c.icon != nullptr) << c.graphKind;
        if (!found) continue;
        EXPECT_EQ(storyDesignGraphKindText(found->kind), QString::fromUtf8(c.graphKind));
        // Compares addresses: both lookups must lead to the same catalogue entry, not to equal
        // copies.
        EXPECT_EQ(&storyDesignGraphDescriptorFor(found->kind), found);
        EXPECT_EQ(found->icon, QString::fromUtf8(c.icon));
        EXPECT_EQ(found->accentColor, c.accent);
        EXPECT_EQ(found->localizedTitle(l10n), QString::fromUtf8(c.title));
    }
    const StoryDesignGraphDescriptor &bond = storyDesignGraphDescriptorFor(StoryDesignGraphKind::bond);
    EXPECT_EQ(bond.localizedSubtitle(l10n), l10n.designGraphBondSubtitle());
    // Guards against two kinds sharing one subtitle by mistake.
    EXPECT_NE(storyDesignGraphDescriptorFor(StoryDesignGraphKind::world).localizedSubtitle(l10n),
              bond.localizedSubtitle(l10n));
}

TEST(StoryDesignGraphCatalogueTest, GuideHintsByKindAndLanguage) {
    struct Case {
        const char *kind;
        const char *chinese;
        const char *english;
    };
    // The general hint, used for a kind that has none of its own, including the empty one and
    // "Bond" with its capital.
    const char *generalZh = "先建立核心节点，再通过顶部菜单与底栏动作补全细节。";
    const char *generalEn = "Start with the core nodes, then use the top menu and bottom actions to fill in the details.";
    const QList<Case> cases = {
        {"world", "先从规则卡片开始，再切换到力量体系和阵营结构补全世界底座。",
         "Start from world rules, then switch to power and faction tabs to complete the setting base."},
        {"rhythm_tree",
         "先立书节点，再往下拆大节奏与小节奏；选中节点用底部工具条新增或编辑，长按可调整顺序，再次点击打开详情。还没有节奏时，选"
         "中书节点点「+」即可开始。",
         "Start from the book node, then break it into major rhythms and minor rhythms. Select a node for the bottom "
         "toolbar, long-press to reorder, and tap it again to open details. With no rhythms yet, select the book node "
         "and tap +."},
        {"bond", "选中主角可添加人物关系；再次点击节点查看角色与事件详情；显示设置可切换展开方式。",
         "Select the protagonist to add a relationship, tap a node again for character and event details, and use "
         "display settings to change expansion."},
        {"power", "按境界从低到高整理能力跃迁，角色归属和计数会围绕这些节点组织。",
         "Organize power stages from low to high so character assignments and counts stay readable."},
        {"faction", "先立地域，再补势力层级，保持同一层级里的关系清晰可扫读。",
         "Set regions first, then build faction layers so each level stays easy to scan."},
        {"", generalZh, generalEn},
        {"bond_timeline", generalZh, generalEn},
        {"Bond", generalZh, generalEn},
    };
    for (const char *locale : {"zh", "en"}) {
        // Installed before the strings are fetched and kept until all hints of this language have
        // been compared.
        const test::LocaleScope tables(QString::fromLatin1(locale));
        const StoryDesignGraphGuideStrings strings = StoryDesignGraphGuideStrings::of(nullptr);
        // QByteArray compares the characters; comparing the two const char pointers would compare
        // addresses.
        const bool chinese = QByteArray(locale) == "zh";
        for (const Case &c : cases) {
            EXPECT_EQ(strings.hintForKind(QString::fromUtf8(c.kind)), QString::fromUtf8(chinese ? c.chinese : c.english))
                << locale << " " << c.kind;
        }
    }
}

// A store whose reads and writes all fail.
class BrokenPreferences final : public AppPreferences {
public:
    // Reads and writes throw different exception types, so the store has to cope with more than
    // one.
    std::optional<QVariant> value(const QString &) const override { throw std::runtime_error("disk gone"); }
    void setValue(const QString &, const QVariant &) override { throw StateError(QStringLiteral("read-only")); }
    void remove(const QString &) override { throw std::runtime_error("disk gone"); }
    QStringList keys() const override { return {}; }
};

TEST(StoryGraphGuideStoreTest, FlagsPerKindAndAStoreThatFails) {
    // Declared first so that the directory outlives the preferences and stores using it.
    TempDataRoot root;
    auto preferences = std::make_shared<FileAppPreferences>(root.file(QStringLiteral("preferences.ini")));
    StoryGraphGuideStore store(preferences);
    // The key is a fixed prefix followed by the graph kind, so each kind has a flag of its own.
    // Changing the prefix would make guides already dismissed appear again.
    EXPECT_EQ(StoryGraphGuideStore::_storageKey(QStringLiteral("rhythm_tree")),
              QStringLiteral("story_graph_guide_dismissed_v1_rhythm_tree"));
    EXPECT_FALSE(store.isDismissed(QStringLiteral("world")));
    blockingWait(store.markDismissed(QStringLiteral("world")));
    EXPECT_TRUE(store.isDismissed(QStringLiteral("world")));
    EXPECT_FALSE(store.isDismissed(QStringLiteral("power")));
    // Asking about "power" left no key behind; only a dismissal writes one.
    EXPECT_EQ(preferences->keys(), QStringList{"story_graph_guide_dismissed_v1_world"});
    // Kept across a new store over the same file.
    StoryGraphGuideStore reopened(std::make_shared<FileAppPreferences>(root.file(QStringLiteral("preferences.ini"))));
    EXPECT_TRUE(reopened.isDismissed(QStringLiteral("world")));

    StoryGraphGuideStore broken(std::make_shared<BrokenPreferences>());
    // A failed read counts as not dismissed, so the guide is shown again and the error does not
    // reach the caller.
    EXPECT_FALSE(broken.isDismissed(QStringLiteral("world")));
    // The wait is part of the check: a failure inside the asynchronous write would surface here.
    EXPECT_NO_THROW(blockingWait(broken.markDismissed(QStringLiteral("world"))));

    // The application's store is the shared one.
    const std::shared_ptr<AppPreferences> saved = AppPreferences::shared();
    // Swapped before create(), which takes no store and must find this one. The "world" flag set
    // earlier proves that it did.
    AppPreferences::setShared(preferences);
    const std::shared_ptr<StoryGraphGuideStore> created = blockingWait(StoryGraphGuideStore::create());
    EXPECT_TRUE(created->isDismissed(QStringLiteral("world")));
    // The shared pointer belongs to the whole process, so the earlier value is put back for other
    // tests.
    AppPreferences::setShared(saved);
}

} // namespace
