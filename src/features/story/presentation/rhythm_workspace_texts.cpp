/*
 * Looks up the rhythm workspace's texts and derives, from one loaded chapter list, the numbering
 * and body subset that the outline reads.
 */
#include "features/story/presentation/rhythm_workspace_texts.h"

#include "l10n/localization_runtime.h"

namespace inkvale {

QString rhythmWorkspaceText(const QWidget *, const QString &key, const QHash<QString, QString> &namedArgs) {
    return appText(key, namedArgs);
}

QString rhythmUnassignedChaptersTitle(const QWidget *context, qsizetype total) {
    // The limit itself still gets the plain title: 50 chapters show no cut, while 51 give shown =
    // 50 and total = 51.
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
        // Rows take chapters of every kind, so the numbering also receives those that the body
        // list leaves out.
        rows << ChapterNumberingRow{chapter.id, int(chapter.sortOrder), chapter.kind};
        if (chapter.kind == QLatin1String("chapter")) body << chapter;
    }
    // An empty list clears all three fields; unassignedExpanded is not touched, so a reload keeps
    // the group open or closed.
    numbering = ChapterNumbering::fromRows(rows);
    chapters = loaded;
    bodyChapters = body;
    // Built again from these chapters on the next canvas build.
    chapterNodesByBeat.clear();
}

} // namespace inkvale
