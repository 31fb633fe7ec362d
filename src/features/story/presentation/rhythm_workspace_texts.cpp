#include "features/story/presentation/rhythm_workspace_texts.h"

#include "l10n/inline_message_text.h"

namespace inkvale {

const QList<RhythmWorkspaceTextEntry> &rhythmWorkspaceTextEntries() {
    static const QList<RhythmWorkspaceTextEntry> entries = {
        {QStringLiteral("rhythmTree.view.display"), QStringLiteral("Map display"), QStringLiteral("导图显示")},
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
        {QStringLiteral("rhythmTree.view.singleExpandStage"), QStringLiteral("Expand one major rhythm at a time"),
         QStringLiteral("一次只展开一个大节奏")},
        {QStringLiteral("rhythmTree.view.singleExpandStageHint"),
         QStringLiteral("Opening another major rhythm collapses the previous one"),
         QStringLiteral("展开新的大节奏时，自动收起其它大节奏")},
        {QStringLiteral("rhythmTree.view.outline"), QStringLiteral("Outline"), QStringLiteral("结构大纲")},
        {QStringLiteral("rhythmTree.view.nodeCount"), QStringLiteral("{count} nodes"), QStringLiteral("{count} 节点")},
        {QStringLiteral("rhythmTree.outline.unassignedChapters"), QStringLiteral("Unassigned chapters"),
         QStringLiteral("未分配章节")},
        {QStringLiteral("rhythmTree.outline.unassignedChaptersTruncated"),
         QStringLiteral("Unassigned chapters (first {shown} of {total})"),
         QStringLiteral("未分配章节（前 {shown} / 共 {total}）")},
        {QStringLiteral("rhythmTree.view.chapterRange"), QStringLiteral("Ch. {range}"), QStringLiteral("第 {range} 章")},
        {QStringLiteral("rhythmTree.view.dropHere"), QStringLiteral("Drop here"), QStringLiteral("可放置")},
        {QStringLiteral("rhythmTree.toolbar.addAct"), QStringLiteral("Add act"), QStringLiteral("新增大节奏")},
        {QStringLiteral("rhythmTree.toolbar.addBeat"), QStringLiteral("Add beat"), QStringLiteral("新增小节奏")},
        {QStringLiteral("rhythmTree.toolbar.analyzeBook"), QStringLiteral("Analyze book"), QStringLiteral("全书分析")},
        {QStringLiteral("rhythmTree.toolbar.editShort"), QStringLiteral("Edit"), QStringLiteral("编辑")},
        {QStringLiteral("rhythmTree.toolbar.editChapters"), QStringLiteral("Edit chapters"), QStringLiteral("编辑章节")},
        {QStringLiteral("rhythmTree.toolbar.deleteBookBlocked"), QStringLiteral("The book node cannot be deleted"),
         QStringLiteral("书节点不能删除")},
        {QStringLiteral("rhythmTree.toolbar.delete"), QStringLiteral("Delete node"), QStringLiteral("删除节点")},
        {QStringLiteral("rhythmTree.toolbar.addChapter"), QStringLiteral("Add chapter"), QStringLiteral("新增章")},
        {QStringLiteral("rhythmTree.toolbar.editChapter"), QStringLiteral("Edit"), QStringLiteral("编辑")},
        {QStringLiteral("rhythmTree.toolbar.deleteChapter"), QStringLiteral("Delete chapter"), QStringLiteral("删除章")},
        {QStringLiteral("rhythmTree.toolbar.deleteChapterTitle"), QStringLiteral("Delete this chapter?"),
         QStringLiteral("删除这一章？")},
        {QStringLiteral("rhythmTree.toolbar.deleteChapterBody"),
         QStringLiteral("The prose and chapter record are removed. Chapter numbers are not reclaimed."),
         QStringLiteral("正文与章条目都会被删除，章号不会回收。")},
        {QStringLiteral("rhythmTree.view.zoomIn"), QStringLiteral("Zoom in"), QStringLiteral("放大")},
        {QStringLiteral("rhythmTree.view.zoomOut"), QStringLiteral("Zoom out"), QStringLiteral("缩小")},
        {QStringLiteral("rhythmTree.view.recenter"), QStringLiteral("Recenter"), QStringLiteral("归位")},
        {QStringLiteral("rhythmTree.view.expandNode"), QStringLiteral("Expand"), QStringLiteral("展开下级")},
        {QStringLiteral("rhythmTree.view.collapseNode"), QStringLiteral("Collapse"), QStringLiteral("收起下级")},
        {QStringLiteral("rhythmTree.view.depth.book"), QStringLiteral("Book"),
         QStringLiteral("全书")},
        {QStringLiteral("rhythmTree.view.depth.stage"), QStringLiteral("Major rhythm"),
         QStringLiteral("大节奏")},
        {QStringLiteral("rhythmTree.view.depth.beat"), QStringLiteral("Minor rhythm"),
         QStringLiteral("小节奏")},
        {QStringLiteral("rhythmTree.view.depth.chapter"), QStringLiteral("Chapter"),
         QStringLiteral("章")},
        {QStringLiteral("rhythmTree.view.depth.ancillary"), QStringLiteral("Preface / appendix"),
         QStringLiteral("序 / 附注")},
        {QStringLiteral("rhythmTree.view.nodeAccessibleName"), QStringLiteral("{level}: {title}, {range}"),
         QStringLiteral("{level}：{title}，{range}")},
        {QStringLiteral("rhythmTree.view.nodeAccessibleNameNoRange"), QStringLiteral("{level}: {title}"),
         QStringLiteral("{level}：{title}")},
        {QStringLiteral("rhythmTree.view.groupAccessibleName"), QStringLiteral("{title}, {range}"),
         QStringLiteral("{title}，{range}")},
        {QStringLiteral("rhythmTree.toolbar.deleteConfirm"), QStringLiteral("Delete this node? Any minor rhythms under it are deleted too. Its chapters stay and pass to the neighbouring node."),
         QStringLiteral("确定删除这个节点吗？其下的小节奏会一并删除，章节会保留并并入相邻节点。")},
        {QStringLiteral("rhythmTree.detail.actionFailed"), QStringLiteral("Action failed. Try again later."),
         QStringLiteral("操作失败，请稍后重试")},
    };
    return entries;
}

QString _rhythmWorkspaceText(const QWidget *context, const QString &key, const QString &english,
                             const QString &chinese, const QHash<QString, QString> &namedArgs) {
    return inlineMessageText(context, key, english, chinese, namedArgs);
}

QString rhythmWorkspaceText(const QWidget *context, const QString &key, const QHash<QString, QString> &namedArgs) {
    static const QHash<QString, const RhythmWorkspaceTextEntry *> byKey = [] {
        QHash<QString, const RhythmWorkspaceTextEntry *> index;
        for (const RhythmWorkspaceTextEntry &entry : rhythmWorkspaceTextEntries()) index.insert(entry.key, &entry);
        return index;
    }();
    const RhythmWorkspaceTextEntry *entry = byKey.value(key);
    if (!entry) return key;
    return _rhythmWorkspaceText(context, entry->key, entry->english, entry->chinese, namedArgs);
}

QString rhythmUnassignedChaptersTitle(const QWidget *context, qsizetype total) {
    if (total <= rhythmUnassignedChapterLimit) {
        return rhythmWorkspaceText(context, QStringLiteral("rhythmTree.outline.unassignedChapters"));
    }
    return rhythmWorkspaceText(context, QStringLiteral("rhythmTree.outline.unassignedChaptersTruncated"),
                               {{QStringLiteral("shown"), QString::number(rhythmUnassignedChapterLimit)},
                                {QStringLiteral("total"), QString::number(total)}});
}

void RhythmOutlineChapters::_applyOutlineChapters(const QList<StoryChapter> &loaded) {
    QList<ChapterNumberingRow> rows;
    rows.reserve(loaded.size());
    QList<StoryChapter> body;
    for (const StoryChapter &chapter : loaded) {
        rows << ChapterNumberingRow{chapter.id, int(chapter.sortOrder), chapter.kind};
        if (chapter.kind == QLatin1String("chapter")) body << chapter;
    }
    numbering = ChapterNumbering::fromRows(rows);
    chapters = loaded;
    bodyChapters = body;
    // Built again from these chapters on the next canvas build.
    chapterNodesByBeat.clear();
}

} // namespace inkvale
