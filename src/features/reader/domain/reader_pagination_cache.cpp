/*
 * Keeps recent paginations in a list ordered by use, and beside it the last text and hash of each
 * chapter. The key holds a content hash, so contentHash is called before a lookup or a store.
 */
#include "features/reader/domain/reader_pagination_cache.h"

#include <QHashFunctions>

namespace inkvale {

std::optional<QList<ReaderMeasuredPage>> ReaderPaginationCache::take(const ReaderPaginationCacheKey &key) {
    for (qsizetype i = 0; i < _entries.size(); ++i) {
        if (_entries.at(i).first != key) continue;
        // The pages are copied out before the entry is moved to the end, and returning at once
        // means the changed indexes are not walked.
        auto entry = _entries.takeAt(i);
        QList<ReaderMeasuredPage> pages = entry.second;
        _entries << std::move(entry);
        return pages;
    }
    return std::nullopt;
}

void ReaderPaginationCache::put(const ReaderPaginationCacheKey &key, QList<ReaderMeasuredPage> pages) {
    // Removing an equal key first keeps one entry per key.
    for (qsizetype i = 0; i < _entries.size(); ++i) {
        if (_entries.at(i).first == key) {
            _entries.removeAt(i);
            break;
        }
    }
    _entries.append({key, std::move(pages)});
    while (_entries.size() > capacity) _entries.removeFirst();
}

// Unlike take, leaves the order of use alone.
bool ReaderPaginationCache::contains(const ReaderPaginationCacheKey &key) const {
    for (const auto &entry : _entries) {
        if (entry.first == key) return true;
    }
    return false;
}

std::size_t ReaderPaginationCache::contentHash(const QString &chapterId, const QString &content) {
    // The stored string keeps its buffer alive, so an equal address cannot belong to a newer text.
    auto it = _hashes.find(chapterId);
    if (it != _hashes.end()) {
        // The text of a shown chapter is shared, not copied, so its data is the same.
        const bool same = it->content.constData() == content.constData() ? it->content.size() == content.size()
                                                                         : it->content == content;
        if (same) return it->hash;
    }
    // Hashes of chapters no cached pagination uses are not worth keeping.
    if (_hashes.size() > capacity * 2) _hashes.clear();
    const std::size_t hash = qHash(content);
    // Replaces the chapter's earlier text.
    _hashes.insert(chapterId, {content, hash});
    return hash;
}

} // namespace inkvale
