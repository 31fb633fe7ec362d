/*
 * Works out from the model which blocks the view should hold and lists each difference, without
 * changing either side. The steps depend on each other: the projector's index is checked first,
 * because the expected blank blocks and the selection positions are derived from it. Block texts
 * are compared only when the block counts agree.
 */
#include "features/editor/presentation/editor_drift_checker.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace inkvale {

EditorDriftChecker::Result EditorDriftChecker::compare(const EditorDocument &model,
                                                       const std::optional<TextSelection> &selection,
                                                       const DocumentProjector &projector, const QTextDocument &view,
                                                       const QTextCursor &viewCursor) {
    Result result;
    std::vector<DocumentProjector::Entry> entries;
    QList<QStringList> lines;
    model.walk([&](const DocumentNode &node, const NodePath &path) {
        // The root has an empty path and no view block of its own, so only its descendants are
        // collected.
        if (path.isEmpty()) return true;
        entries.push_back({path, static_cast<int>(node.textLength()), node.delta.has_value()});
        lines.append(DocumentProjector::viewLines(node));
        return true;
    });

    const auto &indexed = projector.entries();
    // Equal sizes are established first, so the loop can index both lists with the same k.
    bool indexMatches = indexed.size() == entries.size();
    for (size_t k = 0; indexMatches && k < entries.size(); ++k) {
        indexMatches = indexed[k].path == entries[k].path && indexed[k].length == entries[k].length &&
                       indexed[k].hasText == entries[k].hasText;
    }
    if (!indexMatches) result.problems.append(QStringLiteral("the projector's block index differs from the model"));

    QStringList expected;
    // lines and entries were filled in the same walk and share their index. Reading indexed[k]
    // relies on indexMatches, which implies equal sizes.
    for (qsizetype k = 0; k < lines.size(); ++k) {
        // The empty view block the projector puts before a block that follows a table.
        if (indexMatches && indexed[size_t(k)].afterTable) expected.append(QString());
        expected.append(lines[k]);
    }
    // A QTextDocument has at least one block, so an empty model is expected to show one empty
    // block.
    const bool emptyModel = expected.isEmpty();
    if (emptyModel || projector.hasTrailingBlock()) expected.append(QString());

    if (view.blockCount() != expected.size()) {
        result.problems.append(QStringLiteral("%1 view blocks for %2 model lines").arg(view.blockCount()).arg(expected.size()));
        // With differing counts the block numbers no longer line up, so no text repairs are
        // offered.
        result.structureMatches = false;
    } else {
        int number = 0;
        for (QTextBlock block = view.begin(); block.isValid(); block = block.next(), ++number) {
            // QTextBlock::text keeps U+00A0; toPlainText would turn it into a space.
            const QString text = block.text();
            if (text != expected[number]) {
                result.problems.append(QStringLiteral("view block %1 differs from the model").arg(number));
                result.blockRepairs.append({number, expected[number]});
            }
        }
    }
    result.structureMatches = result.structureMatches && indexMatches;

    if (selection && indexMatches) {
        const auto anchor = projector.documentPosition(selection->start);
        const auto position = projector.documentPosition(selection->end);
        // Start is compared with the anchor and end with the caret, so a selection over the same
        // text in the opposite direction counts as different.
        if (!anchor || !position || *anchor != viewCursor.anchor() || *position != viewCursor.position()) {
            result.selectionMatches = false;
            result.problems.append(QStringLiteral("view selection %1-%2 differs from the model's")
                                       .arg(viewCursor.anchor()).arg(viewCursor.position()));
        }
    }
    return result;
}

} // namespace inkvale
