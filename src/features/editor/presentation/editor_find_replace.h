#pragma once

#include "features/editor/domain/editor_transaction.h"
#include "features/editor/presentation/editor_config.h"

#include <QColor>
#include <QList>

namespace inkvale {

struct AppTheme;
class EditorFindReplaceBar;

// The highlight colours of find and replace.
struct EditorFindReplaceStyle {
    QColor currentMatchColor;
    QColor otherMatchColor;

    bool operator==(const EditorFindReplaceStyle &) const = default;
};

// The primary colour at 36 % for the current match, the secondary at 22 % for the others.
EditorFindReplaceStyle defaultEditorFindReplaceStyle(const AppTheme &theme);

// Ctrl+F shows the find bar, Ctrl+H the find and replace bar (Command on macOS).
QList<EditorCommandShortcutEvent> buildEditorFindReplaceCommands(EditorFindReplaceBar *bar);

// One occurrence of the searched text in a block's text.
struct EditorFindMatch {
    NodePath path;
    int offset = 0;
    int length = 0;

    TextSelection selection() const { return TextSelection::inBlock(path, offset, offset + length); }
    bool operator==(const EditorFindMatch &) const = default;
};

// Searches the model's text, never the view's: block by block, case-insensitive, matches do
// not overlap.
class EditorFindSearch {
public:
    static QList<EditorFindMatch> find(const EditorDocument &document, const QString &query);
    // The matches in one block's own text.
    static QList<EditorFindMatch> findInBlock(const DocumentNode &node, const NodePath &path, const QString &query);
    // One transaction replacing every match, as one undo step; empty without matches.
    static EditorTransaction replaceAll(const QList<EditorFindMatch> &matches, const QString &replacement);
};

} // namespace inkvale
