#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace inkvale {

enum class ChapterNumberStyle { chapterArabic, chapterCn, huiArabic, huiCn, keArabic, keCn };

QString toStorage(ChapterNumberStyle style);
// Unknown names read as `chapterArabic`.
ChapterNumberStyle chapterNumberStyleFromStorage(const QString &name);
QString enumText(ChapterNumberStyle style);

// One chapter as the numbering sees it: its id, its sort order and its kind's storage name.
struct ChapterNumberingRow {
    QString chapterId;
    int sortOrder = 0;
    QString kind;

    bool operator==(const ChapterNumberingRow &) const = default;
};

struct ChapterDisplayRange {
    int start = 0;
    int end = 0;

    bool operator==(const ChapterDisplayRange &) const = default;
};

// Display numbers count body chapters only, from 1. A storage number is sort order + 1.
class ChapterNumbering {
public:
    // The rows of one work in sort order.
    static ChapterNumbering fromRows(const QList<ChapterNumberingRow> &rows);

    // 0 when that storage number is no body chapter.
    int displayNumberOfStorage(int storageNumber) const;
    // None for a preface or an appendix; 0 for an id not among the rows.
    std::optional<int> displayNumberOfId(const QString &chapterId) const;
    // The smallest and largest display numbers of body chapters in the inclusive range.
    std::optional<ChapterDisplayRange> displayRangeOfStorage(int firstStorageNumber, int lastStorageNumber) const;

private:
    QHash<int, int> _displayByStorage;
    // The same pairs ordered by storage number, so a range is found without a full scan.
    QList<std::pair<int, int>> _storageOrder;
    QHash<QString, std::optional<int>> _displayById;
};

} // namespace inkvale
