/*
 * Numbers a chapter list through one ChapterNumbering built from all its rows; the single lookup
 * builds that whole list and picks one entry.
 */
#include "features/library/domain/chapter_display_numbers.h"

#include "features/story/domain/chapter_numbering.h"

namespace inkvale {

// A loop over chapters should call chapterDisplayNumbers once instead, since each call here
// numbers the full list again.
int chapterDisplayNumber(const QList<PlumetChapter> &chapters, int index) {
    if (index < 0 || index >= chapters.size()) return 0;
    return chapterDisplayNumbers(chapters).at(index);
}

QList<int> chapterDisplayNumbers(const QList<PlumetChapter> &chapters) {
    QList<ChapterNumberingRow> rows;
    rows.reserve(chapters.size());
    for (const PlumetChapter &chapter : chapters) {
        rows << ChapterNumberingRow{chapter.id, int(chapter.sortOrder), toStorage(chapter.kind)};
    }
    const ChapterNumbering numbering = ChapterNumbering::fromRows(rows);
    QList<int> numbers;
    numbers.reserve(chapters.size());
    // One entry is written per chapter, 0 included, so positions match the input list.
    for (const PlumetChapter &chapter : chapters) numbers << numbering.displayNumberOfId(chapter.id).value_or(0);
    return numbers;
}

} // namespace inkvale
