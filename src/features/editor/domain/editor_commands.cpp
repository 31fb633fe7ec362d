#include "features/editor/domain/editor_commands.h"

namespace inkvale {

static bool editorCommandsIsTrue(const QVariant &value) {
    return value.metaType().id() == QMetaType::Bool && value.toBool();
}

// The part of block `path` that `ordered` covers: [start, end) in its text.
static std::pair<int, int> editorCommandsBlockRange(const DocumentNode &node, const NodePath &path,
                                                    const TextSelection &ordered) {
    const int length = static_cast<int>(node.textLength());
    const int start = path == ordered.start.path ? std::clamp(ordered.start.offset, 0, length) : 0;
    const int end = path == ordered.end.path ? std::clamp(ordered.end.offset, 0, length) : length;
    return {start, std::max(start, end)};
}

bool EditorCommands::typeText(EditorState &state, const QString &text) {
    const auto &selection = state.selection();
    if (!selection || !selection->isSingleBlock() || text.isEmpty()) return false;
    const TextSelection ordered = selection->normalized();
    const DocumentNode *node = state.document().nodeAt(ordered.start.path);
    if (!node || !node->delta) return false;
    const int start = ordered.start.offset;
    const int length = ordered.end.offset - start;
    QVariantMap attributes = length > 0 ? node->delta->attributesAt(start) : node->delta->attributesForInsertionAt(start);
    const QVariantMap &toggled = state.toggledStyle();
    for (auto it = toggled.cbegin(); it != toggled.cend(); ++it) {
        if (it.value().isValid() && !(it.value().metaType().id() == QMetaType::Bool && !it.value().toBool())) {
            attributes.insert(it.key(), it.value());
        } else {
            attributes.remove(it.key());
        }
    }
    EditorTransaction transaction;
    transaction.replaceText(ordered.start.path, start, length, text, attributes)
        .setHistory(EditorTransaction::History::typing)
        .setReason(SelectionUpdateReason::uiEvent)
        .setSelectionAfter(TextSelection::caret(ordered.start.path, start + static_cast<int>(text.size())));
    return state.apply(std::move(transaction));
}

QVariant EditorCommands::effectiveAttributeAtCaret(const EditorState &state, const QString &key) {
    if (state.toggledStyle().contains(key)) return state.toggledStyle().value(key);
    const auto &selection = state.selection();
    if (!selection) return {};
    const DocumentNode *node = state.document().nodeAt(selection->end.path);
    if (!node || !node->delta) return {};
    return node->delta->attributesForInsertionAt(selection->end.offset).value(key);
}

bool EditorCommands::toggleInlineAttribute(EditorState &state, const QString &key, const QVariantMap &extras) {
    const auto &selection = state.selection();
    if (!selection || state.isDisposed() || !state.isEditable()) return false;
    if (selection->isCollapsed()) {
        state.updateToggledStyle(key, !editorCommandsIsTrue(effectiveAttributeAtCaret(state, key)));
        return true;
    }
    const bool value = !rangeHasAttribute(state.document(), *selection, key);
    EditorTransaction transaction = formatRange(state.document(), *selection, {{key, value}});
    if (transaction.isEmpty()) return false;
    transaction.setExtras(extras);
    return state.apply(std::move(transaction));
}

EditorTransaction EditorCommands::formatRange(const EditorDocument &document, const TextSelection &selection,
                                              const QVariantMap &attributes) {
    EditorTransaction transaction;
    if (selection.isCollapsed()) return transaction;
    const TextSelection ordered = selection.normalized();
    for (const NodePath &path : document.pathsInSelection(ordered)) {
        const DocumentNode *node = document.nodeAt(path);
        if (!node || !node->delta) continue;
        const auto [start, end] = editorCommandsBlockRange(*node, path, ordered);
        if (end > start) transaction.formatText(path, start, end - start, attributes);
    }
    return transaction;
}

bool EditorCommands::rangeHasAttribute(const EditorDocument &document, const TextSelection &selection,
                                       const QString &key) {
    if (selection.isCollapsed()) return false;
    const TextSelection ordered = selection.normalized();
    bool sawText = false;
    for (const NodePath &path : document.pathsInSelection(ordered)) {
        const DocumentNode *node = document.nodeAt(path);
        if (!node || !node->delta) continue;
        const auto [start, end] = editorCommandsBlockRange(*node, path, ordered);
        if (end <= start) continue;
        if (!node->delta->allRunsHave(start, end, key)) return false;
        sawText = true;
    }
    return sawText;
}

} // namespace inkvale
