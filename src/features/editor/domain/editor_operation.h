#pragma once

#include "features/editor/domain/editor_document.h"

#include <optional>
#include <vector>

namespace inkvale {

// One step of a transaction. Paths and offsets refer to the document as it is when the step
// runs (after the steps before it in the same transaction).
struct EditorOperation {
    enum class Kind {
        editText,        // remove `length` units at `offset`, put `delta` there
        formatText,      // merge `attributes` into the runs of [offset, offset + length)
        updateNode,      // merge `attributes` into the block's attributes
        formatNode,      // give the block `type` and exactly `attributes` (and `nodeDelta`), children kept
        insertNodes,     // insert `nodes` at `path`
        deleteNodes,     // delete `length` blocks from `path` on
        replaceDocument, // the root becomes `nodes[0]`
    };

    Kind kind = Kind::editText;
    NodePath path;
    int offset = 0;
    int length = 0;
    TextDelta delta;
    // editText: the inserted text takes the attributes found at the offset (those of the first
    // replaced character, else those typed text gets there).
    bool inheritAttributes = false;
    // An invalid QVariant removes its key (formatText, updateNode).
    QVariantMap attributes;
    QString type;
    bool replacesDelta = false;
    std::optional<TextDelta> nodeDelta;
    std::vector<DocumentNode> nodes;

    static EditorOperation editText(const NodePath &path, int offset, int length, const TextDelta &delta,
                                    bool inheritAttributes = false);
    static EditorOperation formatText(const NodePath &path, int offset, int length, const QVariantMap &attributes);
    static EditorOperation updateNode(const NodePath &path, const QVariantMap &attributes);
    static EditorOperation formatNode(const NodePath &path, const QString &type, const QVariantMap &attributes);
    static EditorOperation formatNode(const NodePath &path, const QString &type, const QVariantMap &attributes,
                                      const std::optional<TextDelta> &delta);
    static EditorOperation insertNodes(const NodePath &path, std::vector<DocumentNode> nodes);
    static EditorOperation deleteNodes(const NodePath &path, int count);
    static EditorOperation replaceDocument(DocumentNode root);

    // Applies the operation. On success the document is changed, `applied` receives the
    // operation as it ran (attributes resolved; inserted blocks are not repeated, they are in
    // the document) and the inverse is returned. When the operation does not fit the document
    // (a path that leads nowhere, an offset out of range or inside a surrogate pair) nothing
    // changes, nothing is returned and `error` says why.
    std::optional<EditorOperation> applyTo(EditorDocument &document, EditorOperation &applied, QString &error) &&;

    // Where `position` lies after this operation ran (for an applied operation). A position
    // inside deleted blocks moves to the deletion point, which may not be a valid position.
    TextPosition mapPosition(const TextPosition &position) const;

    // True for operations that add, remove or move blocks.
    bool changesStructure() const;
    // True for operations that change text (or may: a new delta).
    bool changesText() const;
    // Rough size in UTF-16 units, for the undo history's bound.
    qsizetype memoryUnits() const;

    bool operator==(const EditorOperation &) const = default;
};

} // namespace inkvale
