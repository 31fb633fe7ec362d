#pragma once

#include "features/editor/presentation/editor_config.h"
#include "features/editor/presentation/editor_slash_menu.h"
#include "features/editor/presentation/slatework_toolbar_icon.h"

#include <QWidget>

#include <memory>

namespace inkvale {

class StoryRepository;

// The editor set-up of works written as documents (ebooks, articles): the standard blocks and
// their drawing, the standard Markdown-style shortcuts, the format toolbar items and the
// items of the touch toolbar.
class DocumentEditorConfig {
public:
    // The whole set-up as the chapter page fills it.
    static EditorConfig build(bool aiEnabled, const QString &chapterId, std::shared_ptr<StoryRepository> repository,
                              const QString &workId);

    // The 18 format toolbar places in order: paragraph, headings 1 to 3 | underline, bold,
    // italic, strikethrough, code | bulleted list, numbered list, quote | text colour,
    // highlight colour, link. Groups stand for the three separators.
    static QList<EditorToolbarItem> desktopToolbarItems();
    // The same without the controls whose effect a save drops (text and highlight colour).
    static QList<EditorToolbarItem> savableDesktopToolbarItems();
    // The touch toolbar: AI (only when enabled), Aa, list, quote, image, table, undo, redo.
    static QList<EditorMobileToolbarItem> mobileToolbarItems(bool aiEnabled, const QString &chapterId,
                                                             std::shared_ptr<StoryRepository> repository,
                                                             const QString &workId);
    // Line prefixes, inline Markdown, the greater-or-equal ligature. The slash command needs
    // the view and is added where the view is known (`slashCommand`).
    static QList<EditorCharacterShortcutEvent> characterShortcutEvents();
    // Enter in list items, Backspace at a block's start, Tab and Shift+Tab between table cells.
    static QList<EditorCommandShortcutEvent> commandShortcutEvents();
    static EditorBlockComponentBuilders buildDocumentBlockComponentBuilders();

    // Text, Heading 1 to 3, the three lists, Quote, Divider and Table in four sizes.
    static QList<EditorSlashMenuItem> slashMenuItems(std::function<const EditorDocument *()> document);
    static EditorCharacterShortcutEvent slashCommand(std::function<BlockEditorView *()> view);

    // (columns, rows) of the table menu's presets and their label «C x R».
    static QList<std::pair<int, int>> tablePresets();
    static QString tablePresetLabel(int columns, int rows);
};

// The surface every document menu is drawn on: full width, in the toolbar's background.
QWidget *_buildMenuSurface(QWidget *parent, QWidget *content);

// The list menu of the touch toolbar: three buttons that toggle the selection's blocks
// between paragraphs and one list type; the block at the menu's selection start marks its
// own type as selected. Rebuilt after each tap.
class DocumentListMenu : public QWidget {
    Q_OBJECT
public:
    DocumentListMenu(EditorState *state, const TextSelection &selection, QWidget *parent = nullptr);
    QString selectedType() const;

private:
    void _rebuild();
    QPointer<EditorState> _state;
    TextSelection _selection;
};

// The table menu of the touch toolbar: the four presets; a tap inserts that table at the
// editor's current caret.
class DocumentTableMenu : public QWidget {
    Q_OBJECT
public:
    explicit DocumentTableMenu(EditorState *state, QWidget *parent = nullptr);

private:
    QPointer<EditorState> _state;
};

} // namespace inkvale
