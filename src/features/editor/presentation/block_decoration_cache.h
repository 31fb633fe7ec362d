#pragma once

#include "features/editor/presentation/document_projector.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QTextLayout>

#include <functional>

namespace inkvale {

// Decoration results of blocks, kept across editor views of one chapter: a block whose text
// (with its inline attributes), type and attributes, annotations and text-format style are
// unchanged gets its formats back without running its decorator again. A new view after a
// layout-only style change (margins, width, spacing, alignment) therefore only lays out.
class BlockDecorationCache {
public:
    static constexpr int defaultCapacity = 20000;

    explicit BlockDecorationCache(int capacity = defaultCapacity) : _capacity(capacity) {}

    // `formatSignature` names the style values the decorations depend on; the annotation
    // signature names the annotations drawn in the text.
    // `decorationKey`, when set, names what else a block's formats depend on.
    DocumentProjector::LayoutFormatter wrap(
        DocumentProjector::LayoutFormatter decorator, QString formatSignature, QString annotationSignature,
        std::function<QByteArray(const DocumentNode &, const NodePath &)> decorationKey = {});

    // The key of a block's content: type, attributes and every run with its attributes.
    static QByteArray contentKey(const DocumentNode &node);

    int hits() const { return _hits; }
    int misses() const { return _misses; }
    int size() const { return int(_entries.size()); }
    void clear();

private:
    QHash<QByteArray, QList<QTextLayout::FormatRange>> _entries;
    int _capacity;
    int _hits = 0;
    int _misses = 0;
};

} // namespace inkvale
