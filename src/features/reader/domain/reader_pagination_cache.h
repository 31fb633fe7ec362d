#pragma once

#include "features/reader/domain/reader_line_pagination.h"

#include <QHash>
#include <QList>
#include <QString>

#include <cstddef>
#include <optional>
#include <utility>

namespace inkvale {

// What a chapter's pages depend on: chapter, content, size, the style values pagination
// reads and the body text colour.
struct ReaderPaginationCacheKey {
    QString chapterId;
    std::size_t contentHash = 0;
    double maxWidth = 0;
    double maxHeight = 0;
    std::size_t styleSignature = 0;
    quint32 textColor = 0;

    bool operator==(const ReaderPaginationCacheKey &) const = default;
};

// The last eight paginations of one content view, most recently used last.
class ReaderPaginationCache {
public:
    static constexpr int capacity = 8;

    // Moves a hit to the most recent place.
    std::optional<QList<ReaderMeasuredPage>> take(const ReaderPaginationCacheKey &key);
    // Stores as the most recent, dropping the oldest beyond the capacity.
    void put(const ReaderPaginationCacheKey &key, QList<ReaderMeasuredPage> pages);

    int size() const { return int(_entries.size()); }
    bool contains(const ReaderPaginationCacheKey &key) const;

    // Hashing a 100,000-character chapter on every rebuild costs more than the lookup, so the
    // hash of the last text of each chapter is kept.
    std::size_t contentHash(const QString &chapterId, const QString &content);

private:
    struct ReaderHashedText {
        QString content;
        std::size_t hash = 0;
    };

    QList<std::pair<ReaderPaginationCacheKey, QList<ReaderMeasuredPage>>> _entries;
    QHash<QString, ReaderHashedText> _hashes;
};

} // namespace inkvale
