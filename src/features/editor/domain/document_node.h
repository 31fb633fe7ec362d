#pragma once

#include "features/editor/domain/text_delta.h"

#include <QString>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace inkvale {

// A block of an editor document: its type ("paragraph", "image", ...), its block attributes,
// its rich text (text blocks only; images, dividers and the root have none) and its children.
// A plain value: copying a node copies its subtree.
struct DocumentNode {
    QString type;
    QVariantMap attributes;
    std::optional<TextDelta> delta;
    std::vector<DocumentNode> children;

    DocumentNode() = default;
    explicit DocumentNode(const QString &nodeType, const QVariantMap &nodeAttributes = {})
        : type(nodeType), attributes(nodeAttributes) {}

    // A text block of `type` holding `text` without inline attributes.
    static DocumentNode textBlock(const QString &type, const QString &text = {}, const QVariantMap &attributes = {});
    static DocumentNode textBlock(const QString &type, const TextDelta &delta, const QVariantMap &attributes = {});
    static DocumentNode paragraph(const QString &text = {});

    bool hasText() const { return delta.has_value(); }
    // The concatenated text of the delta; empty for blocks without text.
    QString plainText() const;
    qsizetype textLength() const { return delta ? delta->length() : 0; }

    // UTF-16 units of text held by the subtree (for the undo history's memory bound).
    qsizetype subtreeTextSize() const;

    bool operator==(const DocumentNode &) const = default;
};

} // namespace inkvale
