/*
 * Caches the format ranges a decorator produces for a block, keyed by hashes of the block's
 * content and of the signatures it is drawn under. wrap() returns a formatter that looks there
 * before calling the decorator, so a changed signature leads to new keys instead of stale formats.
 */
#include "features/editor/presentation/block_decoration_cache.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QIODevice>

#include <memory>

namespace inkvale {

QByteArray BlockDecorationCache::contentKey(const DocumentNode &node) {
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << node.type << node.attributes;
    if (node.delta) {
        for (const TextInsert &insert : node.delta->inserts()) stream << insert.text << insert.attributes;
    }
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
}

DocumentProjector::LayoutFormatter BlockDecorationCache::wrap(DocumentProjector::LayoutFormatter decorator,
                                                              QString formatSignature, QString annotationSignature,
                                                              std::function<QByteArray(const DocumentNode &, const NodePath &)> decorationKey) {
    if (!decorator) return {};
    // The separator keeps "ab" + "c" distinct from "a" + "bc".
    const QByteArray context = QCryptographicHash::hash(
        (formatSignature + QChar(0x1f) + annotationSignature).toUtf8(), QCryptographicHash::Sha1);
    // The formatter captures `this`, so the cache must outlive it.
    return [this, decorator = std::move(decorator), context, decorationKey = std::move(decorationKey)](
               const DocumentNode &node, const NodePath &path) {
        // The path is not part of the key: decorators draw from the block's own content and
        // name anything else in their decoration key.
        QByteArray key = context + contentKey(node);
        // Each part is a 20-byte hash, so joined parts cannot run into one another.
        if (decorationKey) key += QCryptographicHash::hash(decorationKey(node, path), QCryptographicHash::Sha1);
        const auto found = _entries.constFind(key);
        if (found != _entries.cend()) {
            ++_hits;
            return *found;
        }
        ++_misses;
        QList<QTextLayout::FormatRange> formats = decorator(node, path);
        // At capacity the whole cache is dropped, which bounds it without tracking use.
        if (_entries.size() >= _capacity) _entries.clear();
        _entries.insert(key, formats);
        return formats;
    };
}

void BlockDecorationCache::clear() {
    _entries.clear();
    _hits = 0;
    _misses = 0;
}

} // namespace inkvale
