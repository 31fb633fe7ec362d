#pragma once

#include <QList>
#include <QString>

namespace inkvale {

struct BookRegionChapter {
    QString chapterId;
    // From 1.
    qint64 chapterNumber = 0;
    QString summary;

    bool operator==(const BookRegionChapter &) const = default;
};

// Consecutive chapters asked about in one region-navigation call; never empty.
struct BookRegionWindow {
    // Ascending chapter numbers, summaries trimmed.
    QList<BookRegionChapter> chapters;

    bool operator==(const BookRegionWindow &) const = default;
};

// Cuts a book's chapter summaries into windows of at most 20 chapters, 5,000 UTF-16 units
// and 4,200 estimated tokens of summary.
class BookRegionWindowPlanner {
public:
    static constexpr qint64 maxChaptersPerWindow = 20;
    static constexpr qint64 maxCharsPerWindow = 5000;
    static constexpr qint64 maxTokensPerWindow = 4200;

    // Windows in chapter order, covering every chapter once. Raises a StateError, never
    // returning part of the windows, when ids repeat, numbers are below 1 or leave a gap,
    // a summary is blank, or one summary alone exceeds a window.
    static QList<BookRegionWindow> plan(const QList<BookRegionChapter> &chapters);
};

} // namespace inkvale
