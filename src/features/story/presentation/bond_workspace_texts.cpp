#include "features/story/presentation/bond_workspace_texts.h"

#include "l10n/inline_message_text.h"

namespace inkvale {

const QList<BondWorkspaceTextEntry> &bondWorkspaceTextEntries() {
    static const QList<BondWorkspaceTextEntry> entries = {
        {QStringLiteral("bondWorkspace.outline"), QStringLiteral("Outline"), QStringLiteral("结构大纲")},
        {QStringLiteral("rhythmTree.view.expandNode"), QStringLiteral("Expand"), QStringLiteral("展开下级")},
        {QStringLiteral("rhythmTree.view.collapseNode"), QStringLiteral("Collapse"), QStringLiteral("收起下级")},
        {QStringLiteral("rhythmTree.view.dropHere"), QStringLiteral("Drop here"), QStringLiteral("可放置")},
        {QStringLiteral("rhythmTree.view.zoomIn"), QStringLiteral("Zoom in"), QStringLiteral("放大")},
        {QStringLiteral("rhythmTree.view.zoomOut"), QStringLiteral("Zoom out"), QStringLiteral("缩小")},
        {QStringLiteral("rhythmTree.view.recenter"), QStringLiteral("Recenter"), QStringLiteral("归位")},
        {QStringLiteral("bondWorkspace.display"), QStringLiteral("Map display"), QStringLiteral("导图显示")},
        {QStringLiteral("rhythmTree.view.orientation"), QStringLiteral("Direction"), QStringLiteral("生长方向")},
        {QStringLiteral("rhythmTree.view.orientation.topBottom"), QStringLiteral("Top→down"), QStringLiteral("上→下")},
        {QStringLiteral("rhythmTree.view.orientation.leftRight"), QStringLiteral("Left→right"), QStringLiteral("左→右")},
        {QStringLiteral("rhythmTree.view.orientation.rightDown"), QStringLiteral("Right & down"),
         QStringLiteral("右上→下")},
        {QStringLiteral("rhythmTree.view.edgeStyle"), QStringLiteral("Lines"), QStringLiteral("连线")},
        {QStringLiteral("rhythmTree.view.edgeStyle.curve"), QStringLiteral("Curve"), QStringLiteral("曲线")},
        {QStringLiteral("rhythmTree.view.edgeStyle.orthogonal"), QStringLiteral("Elbow"), QStringLiteral("折线")},
        {QStringLiteral("rhythmTree.view.edgeStyle.dashed"), QStringLiteral("Dashed"), QStringLiteral("虚线")},
        {QStringLiteral("rhythmTree.view.summaryToggle"), QStringLiteral("Show node summaries"),
         QStringLiteral("节点显示摘要")},
        {QStringLiteral("bondWorkspace.singleExpandCharacterEvents"),
         QStringLiteral("Expand one character's events at a time"), QStringLiteral("一次只展开一个人物的事件")},
        {QStringLiteral("bondWorkspace.singleExpandCharacterEventsHint"),
         QStringLiteral("Opening another character's events collapses the previous one"),
         QStringLiteral("展开新的人物事件时，自动收起其它人物的事件")},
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

} // namespace inkvale
