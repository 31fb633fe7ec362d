/*
 * Maps between three ways to point at a chapter: its id, its storage number and the number shown
 * to readers. The tables are built once from the rows, where only rows of kind "chapter" advance
 * the shown number, and the lookups then just read them. The style functions beside it turn a
 * numbering style into its stored text and back.
 */
#include "features/story/domain/chapter_numbering.h"

#include <algorithm>

namespace inkvale {

namespace {
// Reading a stored style searches this list; a style missing here would come back as the default.
constexpr ChapterNumberStyle chapterNumberStyles[] = {
    ChapterNumberStyle::chapterArabic, ChapterNumberStyle::chapterCn, ChapterNumberStyle::huiArabic,
    ChapterNumberStyle::huiCn,         ChapterNumberStyle::keArabic,  ChapterNumberStyle::keCn,
};
} // namespace

QString toStorage(ChapterNumberStyle style) {
    switch (style) {
    case ChapterNumberStyle::chapterArabic: return QStringLiteral("chapter-arabic");
    case ChapterNumberStyle::chapterCn: return QStringLiteral("chapter-cn");
    case ChapterNumberStyle::huiArabic: return QStringLiteral("hui-arabic");
    case ChapterNumberStyle::huiCn: return QStringLiteral("hui-cn");
    case ChapterNumberStyle::keArabic: return QStringLiteral("ke-arabic");
    case ChapterNumberStyle::keCn: return QStringLiteral("ke-cn");
    }
    return QStringLiteral("chapter-arabic");
}

// An unknown or empty name gives chapterArabic, so the caller cannot tell a fallback from a stored
// "chapter-arabic".
ChapterNumberStyle chapterNumberStyleFromStorage(const QString &name) {
    for (const auto style : chapterNumberStyles) {
        if (toStorage(style) == name) return style;
    }
    return ChapterNumberStyle::chapterArabic;
}

QString enumText(ChapterNumberStyle style) {
    switch (style) {
    case ChapterNumberStyle::chapterArabic: return QStringLiteral("ChapterNumberStyle.chapterArabic");
    case ChapterNumberStyle::chapterCn: return QStringLiteral("ChapterNumberStyle.chapterCn");
    case ChapterNumberStyle::huiArabic: return QStringLiteral("ChapterNumberStyle.huiArabic");
    case ChapterNumberStyle::huiCn: return QStringLiteral("ChapterNumberStyle.huiCn");
    case ChapterNumberStyle::keArabic: return QStringLiteral("ChapterNumberStyle.keArabic");
    case ChapterNumberStyle::keCn: return QStringLiteral("ChapterNumberStyle.keCn");
    }
    return {};
}

// The shown number follows the order of the list, not sortOrder, so the rows must arrive in
// reading order. Take a chapter at sortOrder 0, another kind of row at 1 and a chapter at 2:
// storage number 1 shows as 1, storage number 3 shows as 2, and the row between gets no number.
ChapterNumbering ChapterNumbering::fromRows(const QList<ChapterNumberingRow> &rows) {
    ChapterNumbering numbering;
    int counter = 0;
    for (const auto &row : rows) {
        if (row.kind == QLatin1String("chapter")) {
            ++counter;
            numbering._displayByStorage.insert(row.sortOrder + 1, counter);
            numbering._displayById.insert(row.chapterId, counter);
        } else {
            numbering._displayById.insert(row.chapterId, std::nullopt);
        }
    }
    numbering._storageOrder.reserve(numbering._displayByStorage.size());
    for (auto it = numbering._displayByStorage.constBegin(); it != numbering._displayByStorage.constEnd(); ++it) {
        numbering._storageOrder.append({it.key(), it.value()});
    }
    // The range lookup runs a binary search on the storage number and depends on this sorting.
    std::sort(numbering._storageOrder.begin(), numbering._storageOrder.end());
    return numbering;
}

// Shown numbers start at 1, so 0 means that no chapter has this storage number.
int ChapterNumbering::displayNumberOfStorage(int storageNumber) const {
    return _displayByStorage.value(storageNumber, 0);
}

std::optional<int> ChapterNumbering::displayNumberOfId(const QString &chapterId) const {
    const auto it = _displayById.constFind(chapterId);
    // An unknown id gives 0, while a known row that is not a chapter gives nothing; callers must
    // keep the two apart.
    if (it == _displayById.constEnd()) return 0;
    return *it;
}

std::optional<ChapterDisplayRange> ChapterNumbering::displayRangeOfStorage(int firstStorageNumber,
                                                                           int lastStorageNumber) const {
    std::optional<ChapterDisplayRange> range;
    const auto byStorage = [](const std::pair<int, int> &entry, int storage) { return entry.first < storage; };
    // Starts at the first chapter at or after the lower bound, so the bounds need not be chapters
    // themselves: in the example above, storage 2 to 3 gives 2 to 2. A range without chapters, or
    // with its bounds swapped, gives nothing.
    auto it = std::lower_bound(_storageOrder.cbegin(), _storageOrder.cend(), firstStorageNumber, byStorage);
    for (; it != _storageOrder.cend() && it->first <= lastStorageNumber; ++it) {
        if (!range) {
            range = ChapterDisplayRange{it->second, it->second};
        } else {
            // Shown numbers need not rise with storage numbers, since they follow the row order,
            // so both ends are tracked by minimum and maximum.
            range->start = std::min(range->start, it->second);
            range->end = std::max(range->end, it->second);
        }
    }
    return range;
}

} // namespace inkvale
