#include "features/library/presentation/world_workspace_texts.h"

#include "app/theme_service.h"
#include "features/library/presentation/library_labels.h"

#include <QHash>

namespace inkvale {

namespace {

struct WorldText {
    QString english;
    QString chinese;
};

const QHash<QString, WorldText> &worldTexts() {
    static const QHash<QString, WorldText> texts = {
        {QStringLiteral("creativeWorld"), {QStringLiteral("World settings"), QStringLiteral("世界设定")}},
        {QStringLiteral("workWorldCategoryRule"), {QStringLiteral("Rules"), QStringLiteral("基础规则")}},
        {QStringLiteral("workWorldCategoryRegion"), {QStringLiteral("Regions"), QStringLiteral("地域")}},
        {QStringLiteral("workWorldCategoryItem"), {QStringLiteral("Items"), QStringLiteral("物品")}},
        {QStringLiteral("workWorldCategoryTechnique"), {QStringLiteral("Techniques"), QStringLiteral("功法")}},
        {QStringLiteral("workWorldCategoryGrowth"), {QStringLiteral("Progression"), QStringLiteral("成长体系")}},
        {QStringLiteral("workWorldCategoryFaction"), {QStringLiteral("Organizations"), QStringLiteral("组织与门派")}},
        {QStringLiteral("worldWorkspaceUnassignedRegion"), {QStringLiteral("Unassigned"), QStringLiteral("未归属")}},
        {QStringLiteral("worldWorkspaceEmptyHint"),
         {QStringLiteral("No entries yet. Select a category node to add one."), QStringLiteral("还没有世界设定，选中分类节点即可新增")}},
        {QStringLiteral("worldWorkspaceLevelRoot"), {QStringLiteral("World"), QStringLiteral("世界")}},
        {QStringLiteral("worldWorkspaceLevelCategory"), {QStringLiteral("Category"), QStringLiteral("分类")}},
        {QStringLiteral("worldWorkspaceLevelEntry"), {QStringLiteral("Entry"), QStringLiteral("设定条目")}},
        {QStringLiteral("worldWorkspaceEntryCount"), {QStringLiteral("{count} entries"), QStringLiteral("{count} 条设定")}},
        {QStringLiteral("worldWorkspaceEntryBadge"), {QStringLiteral("{count} entries"), QStringLiteral("{count} 条")}},
        {QStringLiteral("worldWorkspaceSummary"),
         {QStringLiteral("{categories} categories · {count} entries"), QStringLiteral("{categories} 个分类 · {count} 条设定")}},
        {QStringLiteral("worldWorkspaceRootSummary"),
         {QStringLiteral("{categories} categories, {count} entries."), QStringLiteral("共 {categories} 个分类、{count} 条设定。")}},
        {QStringLiteral("worldWorkspaceOutlineTitle"), {QStringLiteral("Outline"), QStringLiteral("结构大纲")}},
        {QStringLiteral("worldWorkspaceReaderClose"), {QStringLiteral("Close"), QStringLiteral("关闭")}},
        {QStringLiteral("worldWorkspaceEmptyEntry"),
         {QStringLiteral("This entry has no content yet. Tap Edit to add it."), QStringLiteral("这条设定还没有内容，点「编辑」补充。")}},
        {QStringLiteral("worldWorkspaceUnassignedRegionHint"),
         {QStringLiteral("These organizations have no region yet. Edit one to assign a region."),
          QStringLiteral("这些组织与门派还没有归属地域。选中后编辑，即可指定所属地域。")}},
        {QStringLiteral("worldWorkspaceNoEntries"), {QStringLiteral("No entries yet"), QStringLiteral("暂无条目")}},
        {QStringLiteral("worldWorkspaceZoomIn"), {QStringLiteral("Zoom in"), QStringLiteral("放大")}},
        {QStringLiteral("worldWorkspaceZoomOut"), {QStringLiteral("Zoom out"), QStringLiteral("缩小")}},
        {QStringLiteral("worldWorkspaceResetView"), {QStringLiteral("Reset view"), QStringLiteral("归位")}},
        {QStringLiteral("worldWorkspaceAddCategory"), {QStringLiteral("Add {category}"), QStringLiteral("新增{category}")}},
        {QStringLiteral("worldWorkspaceAddFaction"), {QStringLiteral("Add organization"), QStringLiteral("新增组织与门派")}},
        {QStringLiteral("worldWorkspaceAddSiblingFaction"),
         {QStringLiteral("Add sibling organization"), QStringLiteral("新增同级组织与门派")}},
        {QStringLiteral("worldWorkspaceEditEntry"), {QStringLiteral("Edit"), QStringLiteral("编辑")}},
        {QStringLiteral("worldWorkspaceDeleteEntry"), {QStringLiteral("Delete"), QStringLiteral("删除")}},
        {QStringLiteral("worldWorkspaceFactionBadge"), {QStringLiteral("{count} organizations"), QStringLiteral("含 {count} 个组织与门派")}},
        {QStringLiteral("rhythmTree.view.expandNode"), {QStringLiteral("Expand"), QStringLiteral("展开下级")}},
        {QStringLiteral("rhythmTree.view.collapseNode"), {QStringLiteral("Collapse"), QStringLiteral("收起下级")}},
        {QStringLiteral("rhythmTree.view.dropHere"), {QStringLiteral("Drop here"), QStringLiteral("可放置")}},
        {QStringLiteral("worldWorkspaceDisplaySettings"), {QStringLiteral("Display settings"), QStringLiteral("显示设置")}},
        {QStringLiteral("rhythmTree.view.orientation"), {QStringLiteral("Direction"), QStringLiteral("生长方向")}},
        {QStringLiteral("rhythmTree.view.orientation.topBottom"), {QStringLiteral("Top→down"), QStringLiteral("上→下")}},
        {QStringLiteral("rhythmTree.view.orientation.leftRight"), {QStringLiteral("Left→right"), QStringLiteral("左→右")}},
        {QStringLiteral("rhythmTree.view.orientation.rightDown"), {QStringLiteral("Right & down"), QStringLiteral("右上→下")}},
        {QStringLiteral("rhythmTree.view.edgeStyle"), {QStringLiteral("Lines"), QStringLiteral("连线")}},
        {QStringLiteral("rhythmTree.view.edgeStyle.curve"), {QStringLiteral("Curve"), QStringLiteral("曲线")}},
        {QStringLiteral("rhythmTree.view.edgeStyle.orthogonal"), {QStringLiteral("Elbow"), QStringLiteral("折线")}},
        {QStringLiteral("rhythmTree.view.edgeStyle.dashed"), {QStringLiteral("Dashed"), QStringLiteral("虚线")}},
        {QStringLiteral("worldWorkspaceShowSummary"), {QStringLiteral("Show entry summaries"), QStringLiteral("节点显示内容摘要")}},
    };
    return texts;
}

QString count(qsizetype value) { return QString::number(value); }

} // namespace

QString worldWorkspaceText(const QString &key, const QList<std::pair<QString, QString>> &namedArgs) {
    const WorldText text = worldTexts().value(key, WorldText{key, key});
    return libraryLocalizedText(key, text.english, text.chinese, namedArgs);
}

bool worldIsZhLocale() { return libraryIsChinese(); }

QString worldEntryUnit(qsizetype value) {
    return count(value) + (value == 1 ? QStringLiteral(" entry") : QStringLiteral(" entries"));
}

QString worldCategoryUnit(qsizetype value) {
    return count(value) + (value == 1 ? QStringLiteral(" category") : QStringLiteral(" categories"));
}

QString worldEntryCountLabel(qsizetype value) {
    if (!worldIsZhLocale()) return worldEntryUnit(value);
    return worldWorkspaceText(QStringLiteral("worldWorkspaceEntryCount"), {{QStringLiteral("count"), count(value)}});
}

QString worldEntryBadgeLabel(qsizetype value) {
    if (!worldIsZhLocale()) return worldEntryUnit(value);
    return worldWorkspaceText(QStringLiteral("worldWorkspaceEntryBadge"), {{QStringLiteral("count"), count(value)}});
}

QString worldSummaryInline(qsizetype categories, qsizetype entries) {
    if (!worldIsZhLocale()) return worldCategoryUnit(categories) + QStringLiteral(" · ") + worldEntryUnit(entries);
    return worldWorkspaceText(QStringLiteral("worldWorkspaceSummary"),
                              {{QStringLiteral("categories"), count(categories)}, {QStringLiteral("count"), count(entries)}});
}

QString worldSummarySentence(qsizetype categories, qsizetype entries) {
    if (!worldIsZhLocale()) {
        return worldCategoryUnit(categories) + QStringLiteral(", ") + worldEntryUnit(entries) + QLatin1Char('.');
    }
    return worldWorkspaceText(QStringLiteral("worldWorkspaceRootSummary"),
                              {{QStringLiteral("categories"), count(categories)}, {QStringLiteral("count"), count(entries)}});
}

QString worldCategoryLabel(WorldEntryCategory category) {
    switch (category) {
    case WorldEntryCategory::rule: return worldWorkspaceText(QStringLiteral("workWorldCategoryRule"));
    case WorldEntryCategory::region: return worldWorkspaceText(QStringLiteral("workWorldCategoryRegion"));
    case WorldEntryCategory::item: return worldWorkspaceText(QStringLiteral("workWorldCategoryItem"));
    case WorldEntryCategory::technique: return worldWorkspaceText(QStringLiteral("workWorldCategoryTechnique"));
    case WorldEntryCategory::growth: return worldWorkspaceText(QStringLiteral("workWorldCategoryGrowth"));
    case WorldEntryCategory::faction: return worldWorkspaceText(QStringLiteral("workWorldCategoryFaction"));
    }
    return {};
}

QString worldLevelLabel(WorldNodeLevel level) {
    switch (level) {
    case WorldNodeLevel::root: return worldWorkspaceText(QStringLiteral("worldWorkspaceLevelRoot"));
    case WorldNodeLevel::category: return worldWorkspaceText(QStringLiteral("worldWorkspaceLevelCategory"));
    case WorldNodeLevel::entry: return worldWorkspaceText(QStringLiteral("worldWorkspaceLevelEntry"));
    }
    return {};
}

QColor worldCategoryColor(std::optional<WorldEntryCategory> category) {
    const AppColorScheme &colors = ThemeService::instance()->theme().scheme;
    if (!category) return colors.secondary;
    switch (*category) {
    case WorldEntryCategory::rule:
    case WorldEntryCategory::region: return colors.primary;
    case WorldEntryCategory::item:
    case WorldEntryCategory::faction: return colors.secondary;
    case WorldEntryCategory::technique:
    case WorldEntryCategory::growth: return colors.tertiary.isValid() ? colors.tertiary : colors.secondary;
    }
    return colors.secondary;
}

} // namespace inkvale
