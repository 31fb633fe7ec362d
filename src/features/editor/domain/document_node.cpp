/*
 * Builds text blocks and measures their text; the string overload wraps its text in a TextDelta
 * and passes it to the delta overload.
 */
#include "features/editor/domain/document_node.h"

#include "features/editor/domain/editor_keys.h"

namespace inkvale {

DocumentNode DocumentNode::textBlock(const QString &type, const QString &text, const QVariantMap &attributes) {
    return textBlock(type, TextDelta(text), attributes);
}

DocumentNode DocumentNode::textBlock(const QString &type, const TextDelta &delta, const QVariantMap &attributes) {
    DocumentNode node(type, attributes);
    node.delta = delta;
    return node;
}

DocumentNode DocumentNode::paragraph(const QString &text) { return textBlock(BlockTypes::paragraph, text); }

QString DocumentNode::plainText() const { return delta ? delta->toPlainText() : QString(); }

// Recurses through the children: a block of 5 units with children of 3 and 2 gives 10.
qsizetype DocumentNode::subtreeTextSize() const {
    qsizetype size = textLength();
    for (const DocumentNode &child : children) size += child.subtreeTextSize();
    return size;
}

} // namespace inkvale
