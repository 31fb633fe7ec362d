#pragma once

#include "features/editor/domain/editor_profile.h"
#include "features/editor/domain/editor_state.h"
#include "features/editor/presentation/document_projector.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QKeySequence>
#include <QMargins>
#include <QMap>

#include <functional>

class QMenu;

namespace inkvale {

// How the view draws the blocks of one type: display-only formats (never text).
struct EditorBlockComponentBuilder {
    DocumentProjector::BlockFormatter blockFormat;
    DocumentProjector::LayoutFormatter layoutFormats;
    // What the layout formats depend on besides the block's own content (whether it is being
    // edited, where annotations fall in it); cached formats are kept per key.
    std::function<QByteArray(const DocumentNode &, const NodePath &)> decorationKey;
};
using EditorBlockComponentBuilders = QMap<QString, EditorBlockComponentBuilder>;

// A typed character that runs a handler first; the handler answers true when it consumed
// the character.
struct EditorCharacterShortcutEvent {
    QString key;
    QString character;
    std::function<bool(EditorState &)> handler;
};

// A key combination bound to a command of the editor.
struct EditorCommandShortcutEvent {
    QString key;
    QKeySequence shortcut;
    std::function<bool(EditorState &)> handler;
};

// An item of the format toolbar shown over a selection.
struct EditorToolbarItem {
    QString id;
    QString label;
    // Items of one group stand together; a separator stands between groups.
    QString group;
    // Drawn in place of the label when set.
    QIcon icon;
    std::function<bool(const EditorState &)> isActive;
    std::function<void(EditorState &)> onPressed;
    // Shown in place of the label as the tooltip when set.
    QString toolTip;
    // Drawn dimmed (an action that cannot run now; pressing it says why).
    bool dimmed = false;
};

// An item of the touch toolbar; the desktop form does not show them.
struct EditorMobileToolbarItem {
    QString id;
    QString label;
    std::function<void(EditorState &)> onPressed;
};

// The look of the editor's text area.
struct EditorStyle {
    QFont font;
    QColor textColor;
    QColor backgroundColor;
    QColor selectionColor;
    QColor cursorColor;
    // Left and right padding of the text column, in logical pixels.
    int horizontalPadding = 0;
    // Room around the text inside the column (scrolls with it), in logical pixels.
    QMargins padding;
    // The widest text column, centred; 0 leaves the width unlimited.
    int maxTextWidth = 0;
    // Line height factor of every block; 0 keeps the font's own.
    double lineHeight = 0;
};

// The editor set-up of one profile.
struct EditorConfig {
    EditorProfile profile = EditorProfile::novel;
    EditorBlockComponentBuilders blockComponentBuilders;
    QList<EditorCharacterShortcutEvent> characterShortcutEvents;
    QList<EditorMobileToolbarItem> mobileToolbarItems;
    QList<EditorToolbarItem> desktopToolbarItems;
    bool isNovelSetup = true;
};

} // namespace inkvale
