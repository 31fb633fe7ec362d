/*
 * Turns the planted and paid-off passages of foreshadowing entries into underline annotations for
 * one chapter. The ranges already annotated in that chapter are collected first; then each entry
 * offers its plant and its payoff, and a range that is already taken is passed over. The id
 * prefixes put on the marks are the ones isForeshadowingMarkId tests, so both sides must change
 * together.
 */
#include "features/library/presentation/foreshadowing_marks.h"

#include <QSet>

namespace inkvale {

namespace {

constexpr QLatin1StringView foreshadowingPlantPrefix{"foreshadowing:plant:"};
constexpr QLatin1StringView foreshadowingPayoffPrefix{"foreshadowing:payoff:"};

QString foreshadowingRangeKey(qint64 paragraphIndex, qint64 start, qint64 end) {
    return QStringLiteral("%1:%2:%3").arg(paragraphIndex).arg(start).arg(end);
}

} // namespace

QList<ReaderAnnotationSnapshot> buildForeshadowingMarks(const QString &chapterId, const QString &chapterTitle,
                                                        const QList<ForeshadowingEntry> &entries,
                                                        const QList<ReaderAnnotationSnapshot> &existingAnnotations,
                                                        const QString &workId) {
    // Grows with each mark added, so when two entries share one exact range the earlier entry in
    // the list gets the mark. Paragraph 3 with offsets 10 to 14 gives the key "3:10:14".
    QSet<QString> taken;
    for (const ReaderAnnotationSnapshot &annotation : existingAnnotations) {
        if (annotation.anchor.chapterId != chapterId) continue;
        taken.insert(foreshadowingRangeKey(annotation.anchor.paragraphIndex, annotation.anchor.selectionStart,
                                           annotation.anchor.selectionEnd));
    }

    QList<ReaderAnnotationSnapshot> marks;
    const auto add = [&](const ForeshadowingEntry &entry, const ForeshadowingAnchor &anchor, bool plant) {
        // The optionals are tested before they are dereferenced here and below. An empty or
        // reversed range, such as 5 to 5, gives no mark.
        if (anchor.chapterId != chapterId || !anchor.paragraphIndex || !anchor.startOffset || !anchor.endOffset ||
            *anchor.startOffset >= *anchor.endOffset) {
            return;
        }
        const QString key = foreshadowingRangeKey(*anchor.paragraphIndex, *anchor.startOffset, *anchor.endOffset);
        if (taken.contains(key)) return;
        taken.insert(key);
        ReaderAnnotationSnapshot mark;
        // The prefix keeps the two ids apart when an entry has both its plant and its payoff in
        // this chapter.
        mark.id = (plant ? foreshadowingPlantPrefix : foreshadowingPayoffPrefix) + entry.id;
        mark.workId = workId;
        mark.chapterId = chapterId;
        mark.chapterTitle = chapterTitle;
        mark.anchor.chapterId = chapterId;
        mark.anchor.paragraphIndex = *anchor.paragraphIndex;
        mark.anchor.selectionStart = *anchor.startOffset;
        mark.anchor.selectionEnd = *anchor.endOffset;
        mark.anchor.textOffset = 0;
        mark.selectedText = anchor.excerpt;
        // Fixed labels in every interface language, with the full-width colon.
        mark.body = (plant ? QStringLiteral("伏笔") : QStringLiteral("回收")) + QChar(0xFF1A) + entry.title;
        mark.type = ReaderAnnotationType::underline;
        mark.highlightColor = plant ? QStringLiteral("#B07A2A") : QStringLiteral("#2E9E7A");
        marks.append(mark);
    };
    for (const ForeshadowingEntry &entry : entries) {
        // The plant goes first, so it wins when both anchors of an entry cover the same range.
        if (entry.plant) add(entry, *entry.plant, true);
        if (entry.payoff) add(entry, *entry.payoff, false);
    }
    return marks;
}

bool isForeshadowingMarkId(const QString &id) {
    return id.startsWith(foreshadowingPlantPrefix) || id.startsWith(foreshadowingPayoffPrefix);
}

} // namespace inkvale
