/*
 * Changes and reads text formatting and alignment over a selection. The setters build a
 * transaction and send it through documentFormatApply, except the inline toggle, which leaves that
 * work to EditorCommands. Links are handled as one more inline attribute, so setting and reading
 * them reuses the colour functions with the href key. The query functions take the document or
 * state as const and tell a caller what is currently active.
 */
#include "features/editor/domain/document_format_commands.h"

#include "features/editor/domain/editor_commands.h"
#include "features/editor/domain/editor_keys.h"
#include "shared/domain/text_rules.h"

#include <QColor>

namespace inkvale {

namespace {

// The common last step of the alignment and colour setters. It turns away empty transactions and
// states that are read-only or disposed, so the callers don't test for these themselves.
bool documentFormatApply(EditorState &state, EditorTransaction transaction) {
    if (transaction.isEmpty() || !state.isEditable() || state.isDisposed()) return false;
    transaction.setExtra(SelectionExtras::doNotAttachTextService, true);
    return state.apply(std::move(transaction));
}

} // namespace

QStringList DocumentFormatCommands::textColorSwatches() {
    return {QStringLiteral("#1F2329"), QStringLiteral("#4F5B67"), QStringLiteral("#0B6BCB"), QStringLiteral("#AD1A1A"),
            QStringLiteral("#1E7A46")};
}

QStringList DocumentFormatCommands::backgroundColorSwatches() {
    return {QStringLiteral("#FFF3B0"), QStringLiteral("#D7F0C2"), QStringLiteral("#DCEBFF"), QStringLiteral("#F7D9FF")};
}

QColor DocumentFormatCommands::swatchColor(const QString &swatch) {
    QString hex = swatch;
    hex.replace(QLatin1Char('#'), QString());
    bool ok = false;
    // "FF" in front supplies full opacity in the alpha-first order that fromRgba expects:
    // "#1F2329" is read as FF1F2329. Text that isn't hexadecimal, or that has eight digits of its
    // own and so overflows 32 bits, gives an invalid QColor.
    const uint value = (QStringLiteral("FF") + hex).toUInt(&ok, 16);
    return ok ? QColor::fromRgba(value) : QColor();
}

bool DocumentFormatCommands::_toggleInlineAttribute(EditorState &state, const QString &key) {
    // The flag is passed as an argument here because the transaction is built inside
    // EditorCommands, out of reach of documentFormatApply.
    return EditorCommands::toggleInlineAttribute(state, key,
                                                 {{QString(SelectionExtras::doNotAttachTextService), true}});
}

bool DocumentFormatCommands::_toggleAlignment(EditorState &state, const TextSelection &selection, const QString &align) {
    const QList<NodePath> paths = state.document().pathsInSelection(selection.normalized());
    if (paths.isEmpty()) return false;
    // Alignment is cleared only when all selected blocks already have it. With one block centred
    // and one not, the first "center" centres both and the second sets the value to null on both.
    const bool all = isAlignmentSelected(state.document(), selection, align);
    EditorTransaction transaction;
    for (const NodePath &path : paths) {
        transaction.updateNode(path, {{QString(BlockAttributes::align), all ? QVariant() : QVariant(align)}});
    }
    return documentFormatApply(state, std::move(transaction));
}

bool DocumentFormatCommands::_applyColorAttribute(EditorState &state, const TextSelection &selection,
                                                  const QString &key, const std::optional<QString> &value) {
    if (selection.isCollapsed()) return false;
    // No value becomes a null QVariant under the same key, which is how a colour or link is taken
    // off the range.
    EditorTransaction transaction =
        EditorCommands::formatRange(state.document(), selection, {{key, value ? QVariant(*value) : QVariant()}});
    return documentFormatApply(state, std::move(transaction));
}

bool DocumentFormatCommands::_applyHref(EditorState &state, const TextSelection &selection,
                                        const std::optional<QString> &address) {
    return _applyColorAttribute(state, selection, QString(InlineAttributes::href), address);
}

std::optional<QString> DocumentFormatCommands::currentAttributeValue(const EditorDocument &document,
                                                                     const TextSelection &selection, const QString &key) {
    // An answer is given for one block only; a selection across several blocks has no single
    // current value.
    if (!selection.isSingleBlock()) return std::nullopt;
    const DocumentNode *node = document.nodeAt(selection.start.path);
    if (!node || !node->delta) return std::nullopt;
    const TextSelection ordered = selection.normalized();
    const qsizetype from = ordered.start.offset;
    const qsizetype to = ordered.end.offset;
    qsizetype runStart = 0;
    for (const TextInsert &run : node->delta->inserts()) {
        const qsizetype runEnd = runStart + run.text.size();
        // A caret touches the run it stands in or at the end of.
        const bool overlaps = from == to ? runStart <= from && from <= runEnd : runStart < to && from < runEnd;
        const QVariant value = run.attributes.value(key);
        if (overlaps && value.typeId() == QMetaType::QString) {
            const QString trimmed = TextRules::trim(value.toString());
            // The first touched run with a string value ends the search, even when that string is
            // blank; later runs aren't consulted then.
            return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
        }
        runStart = runEnd;
    }
    return std::nullopt;
}

std::optional<QString> DocumentFormatCommands::_currentHref(const EditorState &state, const TextSelection &selection) {
    return currentAttributeValue(state.document(), selection, QString(InlineAttributes::href));
}

bool DocumentFormatCommands::isInlineSelected(const EditorState &state, const TextSelection &selection,
                                              const QString &key) {
    // A caret covers no text, so the answer comes from the style that is toggled on for the next
    // typing; a key missing there reads as false.
    if (selection.isCollapsed()) return state.toggledStyle().value(key).toBool();
    return EditorCommands::rangeHasAttribute(state.document(), selection, key);
}

bool DocumentFormatCommands::isAlignmentSelected(const EditorDocument &document, const TextSelection &selection,
                                                 const QString &align) {
    const QList<NodePath> paths = document.pathsInSelection(selection.normalized());
    if (paths.isEmpty()) return false;
    for (const NodePath &path : paths) {
        const DocumentNode *node = document.nodeAt(path);
        // A block without the attribute reads as an empty string, so it doesn't count as "left"
        // even though it may look that way. One such block makes the whole answer false.
        if (!node || node->attributes.value(BlockAttributes::align).toString() != align) return false;
    }
    return true;
}

} // namespace inkvale
