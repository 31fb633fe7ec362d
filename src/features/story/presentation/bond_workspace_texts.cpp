#include "features/story/presentation/bond_workspace_texts.h"

#include "features/story/domain/bond_relationship_outline.h"
#include "l10n/inline_message_text.h"

namespace inkvale {

const QList<BondWorkspaceTextEntry> &bondWorkspaceTextEntries() {
    static const QList<BondWorkspaceTextEntry> entries = {
        {QStringLiteral("bondWorkspace.outline"), QStringLiteral("Outline"), QStringLiteral("结构大纲")},
        {QStringLiteral("bondWorkspace.relationshipCount"), QStringLiteral("{count} relationships"), QStringLiteral("{count} 条关系")},
        {QStringLiteral("bondMvp.eventCount"), QStringLiteral("{count} events"), QStringLiteral("{count} 事件")},
        {QStringLiteral("bondPreviewNoEvents"), QStringLiteral("No events yet"), QStringLiteral("该关系还没有事件")},
        {QStringLiteral("bondWorkspace.emptyRelationships"), QStringLiteral("No relationships yet. Tap the protagonist node to add one."), QStringLiteral("还没有人物关系，点击主角节点添加")},
        {QStringLiteral("bondWorkspace.reader.chapterLabel"), QStringLiteral("Ch. {range}"), QStringLiteral("第 {range} 章")},
        {QStringLiteral("bondMvp.originAi"), QStringLiteral("AI generated"), QStringLiteral("AI 生成")},
        {QStringLiteral("rhythmTree.view.expandNode"), QStringLiteral("Expand"), QStringLiteral("展开下级")},
        {QStringLiteral("rhythmTree.view.collapseNode"), QStringLiteral("Collapse"), QStringLiteral("收起下级")},
        {QStringLiteral("rhythmTree.view.dropHere"), QStringLiteral("Drop here"), QStringLiteral("可放置")},
        {QStringLiteral("bondMvp.addRelationship"), QStringLiteral("Add relationship"), QStringLiteral("添加人物关系")},
        {QStringLiteral("bondWorkspace.addSiblingRelationship"), QStringLiteral("Add relationship"), QStringLiteral("添加同级人物关系")},
        {QStringLiteral("bondCrudAddEvent"), QStringLiteral("Add event"), QStringLiteral("新增事件")},
        {QStringLiteral("rhythmTree.toolbar.editShort"), QStringLiteral("Edit"), QStringLiteral("编辑")},
        {QStringLiteral("rhythmTree.toolbar.delete"), QStringLiteral("Delete node"), QStringLiteral("删除节点")},
        {QStringLiteral("rhythmTree.view.zoomIn"), QStringLiteral("Zoom in"), QStringLiteral("放大")},
        {QStringLiteral("rhythmTree.view.zoomOut"), QStringLiteral("Zoom out"), QStringLiteral("缩小")},
        {QStringLiteral("rhythmTree.view.recenter"), QStringLiteral("Recenter"), QStringLiteral("归位")},
        {QStringLiteral("bondWorkspace.display"), QStringLiteral("Map display"), QStringLiteral("导图显示")},
        {QStringLiteral("rhythmTree.view.orientation"), QStringLiteral("Direction"), QStringLiteral("生长方向")},
        {QStringLiteral("rhythmTree.view.orientation.topBottom"), QStringLiteral("Top→down"), QStringLiteral("上→下")},
        {QStringLiteral("rhythmTree.view.orientation.leftRight"), QStringLiteral("Left→right"), QStringLiteral("左→右")},
        {QStringLiteral("rhythmTree.view.orientation.rightDown"), QStringLiteral("Right & down"), QStringLiteral("右上→下")},
        {QStringLiteral("rhythmTree.view.edgeStyle"), QStringLiteral("Lines"), QStringLiteral("连线")},
        {QStringLiteral("rhythmTree.view.edgeStyle.curve"), QStringLiteral("Curve"), QStringLiteral("曲线")},
        {QStringLiteral("rhythmTree.view.edgeStyle.orthogonal"), QStringLiteral("Elbow"), QStringLiteral("折线")},
        {QStringLiteral("rhythmTree.view.edgeStyle.dashed"), QStringLiteral("Dashed"), QStringLiteral("虚线")},
        {QStringLiteral("rhythmTree.view.summaryToggle"), QStringLiteral("Show node summaries"), QStringLiteral("节点显示摘要")},
        {QStringLiteral("bondWorkspace.singleExpandCharacterEvents"), QStringLiteral("Expand one character's events at a time"), QStringLiteral("一次只展开一个人物的事件")},
        {QStringLiteral("bondWorkspace.singleExpandCharacterEventsHint"), QStringLiteral("Opening another character's events collapses the previous one"), QStringLiteral("展开新的人物事件时，自动收起其它人物的事件")},
        {QStringLiteral("bondWorkspace.cancel"), QStringLiteral("Cancel"), QStringLiteral("取消")},
        {QStringLiteral("bondWorkspace.reader.empty"), QStringLiteral("This node has no content yet."), QStringLiteral("这个节点还没有填写内容。")},
        {QStringLiteral("bondWorkspace.reader.levelProtagonist"), QStringLiteral("Protagonist"), QStringLiteral("主角")},
        {QStringLiteral("bondWorkspace.reader.levelRelationship"), QStringLiteral("Relationship"), QStringLiteral("人物关系")},
        {QStringLiteral("bondWorkspace.reader.levelEvent"), QStringLiteral("Event"), QStringLiteral("关系事件")},
        {QStringLiteral("bondWorkspace.reader.protagonistSummary"), QStringLiteral("Summary"), QStringLiteral("主角概要")},
        {QStringLiteral("bondWorkspace.reader.overview"), QStringLiteral("Overview"), QStringLiteral("作品概述")},
        {QStringLiteral("bondMvp.relationshipType"), QStringLiteral("Relationship type"), QStringLiteral("关系类型")},
        {QStringLiteral("bondMvp.currentState"), QStringLiteral("Current state"), QStringLiteral("当前状态")},
        {QStringLiteral("bondMvp.relationshipSummary"), QStringLiteral("Relationship summary"), QStringLiteral("关系概要")},
        {QStringLiteral("bondMvp.relationshipChange"), QStringLiteral("Relationship change"), QStringLiteral("关系变化")},
        {QStringLiteral("bondInspectorLabelDescription"), QStringLiteral("Event description"), QStringLiteral("事件描述")},
        {QStringLiteral("bondInspectorLabelLocation"), QStringLiteral("Location"), QStringLiteral("地点")},
        {QStringLiteral("bondInspectorLabelRhythmPoint"), QStringLiteral("Rhythm point"), QStringLiteral("节奏点")},
    };
    return entries;
}

QString bondWorkspaceText(const QWidget *context, const QString &key, const QString &english, const QString &chinese,
                          const QHash<QString, QString> &namedArgs) {
    return inlineMessageText(context, key, english, chinese, namedArgs);
}

QString bondWorkspaceText(const QWidget *context, const QString &key, const QHash<QString, QString> &namedArgs) {
    static const QHash<QString, const BondWorkspaceTextEntry *> byKey = [] {
        QHash<QString, const BondWorkspaceTextEntry *> index;
        for (const BondWorkspaceTextEntry &entry : bondWorkspaceTextEntries()) index.insert(entry.key, &entry);
        return index;
    }();
    const BondWorkspaceTextEntry *entry = byKey.value(key);
    if (!entry) return key;
    return bondWorkspaceText(context, entry->key, entry->english, entry->chinese, namedArgs);
}

QString bondNodeAccessibleDescription(const QWidget *context, const BondOutlineNode &node) {
    const QString separator = QStringLiteral(" · ");
    switch (node.level) {
    case BondOutlineLevel::protagonist:
        return bondWorkspaceText(context, QStringLiteral("bondWorkspace.reader.levelProtagonist")) + separator +
               bondWorkspaceText(context, QStringLiteral("bondWorkspace.relationshipCount"),
                                 {{QStringLiteral("count"), QString::number(node.children.size())}});
    case BondOutlineLevel::relationship:
        return bondWorkspaceText(context, QStringLiteral("bondWorkspace.reader.levelRelationship")) + separator +
               bondWorkspaceText(context, QStringLiteral("bondMvp.eventCount"),
                                 {{QStringLiteral("count"), QString::number(node.eventCount)}});
    case BondOutlineLevel::event: break;
    }
    QString text = bondWorkspaceText(context, QStringLiteral("bondWorkspace.reader.levelEvent"));
    if (!node.chapterLabel.isEmpty()) {
        text += separator + bondWorkspaceText(context, QStringLiteral("bondWorkspace.reader.chapterLabel"),
                                              {{QStringLiteral("range"), node.chapterLabel}});
    }
    return text;
}

} // namespace inkvale
