#pragma once

#include "features/editor/domain/editor_operation.h"

#include <QVariantMap>

#include <optional>
#include <vector>

namespace inkvale {

// A change of the document: operations applied in order, all or nothing, as one entry of the
// transaction stream. Build it, then hand it to `EditorState::apply`.
class EditorTransaction {
public:
    // How the change enters the undo history.
    enum class History {
        newStep,           // one step of its own (paste, AI insertion, replace-all, block changes)
        typing,            // typed text: joins the step before while the author keeps typing
        deletion,          // a deletion key: joins the step before while the author keeps deleting
        mergeWithPrevious, // joins the last step (a conversion that follows an insertion)
        none,              // not undoable; only for changes that keep every text and block in
                           // place (a type or attribute change); anything else clears the history
    };

    // Inserts `text` at `offset`. Without attributes it takes those of the text before it.
    EditorTransaction &insertText(const NodePath &path, int offset, const QString &text,
                                  const std::optional<QVariantMap> &attributes = std::nullopt);
    EditorTransaction &insertDelta(const NodePath &path, int offset, const TextDelta &delta);
    EditorTransaction &deleteText(const NodePath &path, int offset, int length);
    // Replaces [offset, offset + length) with `text` (line breaks included). Without attributes
    // it takes those of the first replaced character.
    EditorTransaction &replaceText(const NodePath &path, int offset, int length, const QString &text,
                                   const std::optional<QVariantMap> &attributes = std::nullopt);
    EditorTransaction &replaceDelta(const NodePath &path, int offset, int length, const TextDelta &delta);
    // Merges `attributes` into the runs of the range; an invalid QVariant removes the key.
    EditorTransaction &formatText(const NodePath &path, int offset, int length, const QVariantMap &attributes);
    // Merges `attributes` into the block's attributes; an invalid QVariant removes the key.
    EditorTransaction &updateNode(const NodePath &path, const QVariantMap &attributes);
    // Gives the block a new type and exactly `attributes`, keeping its text and children.
    EditorTransaction &formatNode(const NodePath &path, const QString &type, const QVariantMap &attributes);
    // The same with a new rich text (nothing for a block without text).
    EditorTransaction &formatNode(const NodePath &path, const QString &type, const QVariantMap &attributes,
                                  const std::optional<TextDelta> &delta);
    EditorTransaction &insertNodes(const NodePath &path, std::vector<DocumentNode> nodes);
    EditorTransaction &insertNode(const NodePath &path, DocumentNode node);
    EditorTransaction &deleteNodes(const NodePath &path, int count = 1);
    EditorTransaction &replaceDocument(EditorDocument document);
    EditorTransaction &add(EditorOperation operation);

    const std::vector<EditorOperation> &operations() const { return _operations; }
    std::vector<EditorOperation> takeOperations() { return std::move(_operations); }
    bool isEmpty() const { return _operations.empty(); }

    // The selection once applied. Unset, the selection before is carried through the
    // operations (and moved to the nearest caret place when its block went away).
    EditorTransaction &setSelectionAfter(const std::optional<TextSelection> &selection);
    bool hasSelectionAfter() const { return _hasSelectionAfter; }
    const std::optional<TextSelection> &selectionAfter() const { return _selectionAfter; }

    EditorTransaction &setReason(SelectionUpdateReason reason);
    SelectionUpdateReason reason() const { return _reason; }
    // Extras such as "selectionExtraInfoDoNotAttachTextService"; they travel with the
    // applied transaction and its selection change.
    EditorTransaction &setExtras(const QVariantMap &extras);
    EditorTransaction &setExtra(const QString &key, const QVariant &value);
    const QVariantMap &extras() const { return _extras; }

    EditorTransaction &setHistory(History history);
    History history() const { return _history; }

private:
    std::vector<EditorOperation> _operations;
    std::optional<TextSelection> _selectionAfter;
    bool _hasSelectionAfter = false;
    SelectionUpdateReason _reason = SelectionUpdateReason::transaction;
    QVariantMap _extras;
    History _history = History::newStep;
};

// What the transaction stream reports for each applied transaction (edits, undo and redo).
struct AppliedTransaction {
    enum class Origin { edit, undo, redo };

    // The operations as they ran (attributes resolved; inserted blocks are in the document).
    std::vector<EditorOperation> operations;
    Origin origin = Origin::edit;
    EditorTransaction::History history = EditorTransaction::History::newStep;
    SelectionUpdateReason reason = SelectionUpdateReason::transaction;
    QVariantMap extras;
    std::optional<TextSelection> selectionBefore;
    std::optional<TextSelection> selectionAfter;
    // The document revision after the transaction.
    quint64 revision = 0;

    bool changesStructure() const;
    bool changesText() const;
};

} // namespace inkvale
