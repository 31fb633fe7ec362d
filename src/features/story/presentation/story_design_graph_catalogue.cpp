#include "features/story/presentation/story_design_graph_catalogue.h"

#include "app/platform/platform_profile.h"
#include "l10n/app_localizations.h"

namespace inkvale {

QString storyDesignGraphKindText(StoryDesignGraphKind kind) {
    switch (kind) {
    case StoryDesignGraphKind::rhythm: return QStringLiteral("rhythm_tree");
    case StoryDesignGraphKind::world: return QStringLiteral("world");
    case StoryDesignGraphKind::bond: return QStringLiteral("bond");
    }
    return {};
}

QString StoryDesignGraphDescriptor::localizedTitle(const AppLocalizations &l10n) const {
    switch (kind) {
    case StoryDesignGraphKind::rhythm: return l10n.designGraphRhythmTitle();
    case StoryDesignGraphKind::world: return l10n.designGraphWorldTitle();
    case StoryDesignGraphKind::bond: return l10n.designGraphBondTitle();
    }
    return {};
}

QString StoryDesignGraphDescriptor::localizedSubtitle(const AppLocalizations &l10n) const {
    switch (kind) {
    case StoryDesignGraphKind::rhythm: return l10n.designGraphRhythmSubtitle();
    case StoryDesignGraphKind::world: return l10n.designGraphWorldSubtitle();
    case StoryDesignGraphKind::bond: return l10n.designGraphBondSubtitle();
    }
    return {};
}

const QList<StoryDesignGraphDescriptor> &storyDesignGraphCatalogue() {
    static const QList<StoryDesignGraphDescriptor> catalogue = {
        {StoryDesignGraphKind::rhythm, QStringLiteral("timeline"), 0xFF5A67D8u},
        {StoryDesignGraphKind::world, QStringLiteral("globe"), 0xFF3B82F6u},
        {StoryDesignGraphKind::bond, QStringLiteral("hub"), 0xFFEC4899u},
    };
    return catalogue;
}

const StoryDesignGraphDescriptor *findStoryDesignGraphDescriptor(const QString &graphKind) {
    for (const StoryDesignGraphDescriptor &descriptor : storyDesignGraphCatalogue()) {
        if (storyDesignGraphKindText(descriptor.kind) == graphKind) return &descriptor;
    }
    return nullptr;
}

const StoryDesignGraphDescriptor &storyDesignGraphDescriptorFor(StoryDesignGraphKind kind) {
    for (const StoryDesignGraphDescriptor &descriptor : storyDesignGraphCatalogue()) {
        if (descriptor.kind == kind) return descriptor;
    }
    return storyDesignGraphCatalogue().first();
}

StoryDesignGraphGuideStrings StoryDesignGraphGuideStrings::of(const QWidget *) {
    return forLocale(AppLanguage::current());
}

StoryDesignGraphGuideStrings StoryDesignGraphGuideStrings::forLocale(const QLocale &locale) {
    return {AppLanguage::languageCodeOf(locale.name()) == QLatin1String("zh")};
}

QString StoryDesignGraphGuideStrings::hintForKind(const QString &graphKind) const {
    struct Hint {
        const char *kind;
        const char *chinese;
        const char *english;
    };
    static const Hint hints[] = {
        {"world", "先从规则卡片开始，再切换到力量体系和阵营结构补全世界底座。",
         "Start from world rules, then switch to power and faction tabs to complete the setting base."},
        {"rhythm_tree",
         "先立书节点，再往下拆大节奏与小节奏；选中节点用底部工具条新增或编辑，长按可调整顺序，再次点击打开详情。"
         "还没有节奏时，选中书节点点「+」即可开始。",
         "Start from the book node, then break it into acts and beats. Select a node for the bottom toolbar, "
         "long-press to reorder, and tap it again to open details. With no beats yet, select the book node and tap +."},
        {"bond", "选中主角可添加人物关系；再次点击节点查看角色与事件详情；显示设置可切换展开方式。",
         "Select the protagonist to add a relationship, tap a node again for character and event details, and use "
         "display settings to change expansion."},
        {"power", "按阶段从低到高整理能力跃迁，角色归属和计数会围绕这些节点组织。",
         "Organize power stages from low to high so character assignments and counts stay readable."},
        {"faction", "先立地域，再补势力层级，保持同一层级里的关系清晰可扫读。",
         "Set regions first, then build faction layers so each level stays easy to scan."},
    };
    for (const Hint &hint : hints) {
        if (graphKind == QLatin1String(hint.kind)) {
            return QString::fromUtf8(isChinese ? hint.chinese : hint.english);
        }
    }
    return isChinese ? QStringLiteral("先建立核心节点，再通过顶部菜单与底栏动作补全细节。")
                     : QStringLiteral("Start with the core nodes, then use the top menu and bottom actions to fill in the "
                                      "details.");
}

} // namespace inkvale
