/*
 * Finds text in the model and turns the matches into one replacing transaction.
 * EditorFindSearch::find gathers the matches block by block in walk order, and replaceAll relies
 * on that order. The shortcuts only open the find bar, which runs the searches and holds their
 * results.
 */
#include "features/editor/presentation/editor_find_replace.h"

#include "app/app_theme.h"
#include "app/app_theme_tokens.h"
#include "features/editor/domain/editor_document.h"
#include "features/editor/presentation/editor_find_replace_bar.h"

#include <QPointer>

namespace inkvale {

EditorFindReplaceStyle defaultEditorFindReplaceStyle(const AppTheme &theme) {
    return {AppColors::atAlpha(theme.scheme.primary, 0.36), AppColors::atAlpha(theme.scheme.secondary, 0.22)};
}

QList<EditorCommandShortcutEvent> buildEditorFindReplaceCommands(EditorFindReplaceBar *bar) {
    // The commands may outlive the bar; their handlers then return false, which leaves the key
    // unconsumed.
    QPointer<EditorFindReplaceBar> target(bar);
    return {
        {QStringLiteral("showFindDialog"), QKeySequence(Qt::CTRL | Qt::Key_F),
         [target](EditorState &) {
             if (!target) return false;
             target->showFind();
             return true;
         }},
        {QStringLiteral("showFindAndReplaceDialog"), QKeySequence(Qt::CTRL | Qt::Key_H),
         [target](EditorState &) {
             if (!target) return false;
             target->showFindAndReplace();
             return true;
         }},
    };
}

QList<EditorFindMatch> EditorFindSearch::find(const EditorDocument &document, const QString &query) {
    QList<EditorFindMatch> matches;
    if (query.isEmpty()) return matches;
    document.walk([&](const DocumentNode &node, const NodePath &path) {
        matches.append(findInBlock(node, path, query));
        return true;
    });
    return matches;
}

// The search resumes after the end of each match: "aa" in "aaaa" is found at 0 and 2, not at 1. A
// node without a delta has no text and yields nothing.
QList<EditorFindMatch> EditorFindSearch::findInBlock(const DocumentNode &node, const NodePath &path,
                                                     const QString &query) {
    QList<EditorFindMatch> matches;
    if (query.isEmpty() || !node.delta) return matches;
    const QString text = node.plainText();
    // Case folding per code unit keeps the match as long as the query.
    for (qsizetype at = text.indexOf(query, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(query, at + query.size(), Qt::CaseInsensitive)) {
        matches.append({path, int(at), int(query.size())});
    }
    return matches;
}

// The matches must be in document order and belong to the current text. Replacing "ab" with "xyz"
// in "ab ab" edits offset 3 and then 0; going forward, the second match would already have moved
// to 4.
EditorTransaction EditorFindSearch::replaceAll(const QList<EditorFindMatch> &matches, const QString &replacement) {
    EditorTransaction transaction;
    // From the last match back, so no earlier offset moves.
    for (auto it = matches.crbegin(); it != matches.crend(); ++it) {
        transaction.replaceText(it->path, it->offset, it->length, replacement);
    }
    transaction.setHistory(EditorTransaction::History::newStep).setReason(SelectionUpdateReason::uiEvent);
    return transaction;
}

} // namespace inkvale
