/*
 * Assembles the controls of the document profile: toolbar items, typed and key shortcuts, slash
 * menu entries and two small menu widgets. The controls are records of an id, a label and
 * closures; building them changes no document. A toolbar closure reads the selection again on each
 * call and edits the state it is handed, while a slash entry only adds operations to the
 * transaction it is given. The menu widgets instead hold a guarded pointer to the state and call
 * the block commands on a click. Labels are looked up when a list is built, so a list made earlier
 * keeps its wording.
 */
#include "features/editor/presentation/document_editor_config.h"

#include "app/theme_service.h"
#include "features/editor/domain/document_block_commands.h"
#include "features/editor/domain/editor_commands.h"
#include "features/editor/domain/editor_keys.h"
#include "features/editor/presentation/block_editor_view.h"
#include "features/editor/presentation/document_block_style.h"
#include "features/editor/presentation/document_markdown_shortcuts.h"
#include "l10n/localization_runtime.h"
#include "shared/presentation/shared_tinted_svg.h"
#include "l10n/message_keys.h"

#include <QGridLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

QString documentText(QLatin1StringView key) { return appText(QString(key)); }

// Returns the selection by value: the block commands get the state to change together with this
// selection, and a copy stays the same while the state's own selection moves.
std::optional<TextSelection> documentSelection(const EditorState &state) { return state.selection(); }

// Judges a whole selection by the block at its start path, so a range over several blocks counts
// as that one block. Without `level` any level matches. A block with no level attribute reads as 0
// and so matches none of the headings 1 to 3. No selection, or a path that leads to no node, gives
// false.
bool documentFirstBlockIs(const EditorState &state, const QString &type, std::optional<int> level = std::nullopt) {
    const auto &selection = state.selection();
    const DocumentNode *node = selection ? state.document().nodeAt(selection->start.path) : nullptr;
    return node && node->type == type &&
           (!level || node->attributes.value(BlockAttributes::level).toInt() == *level);
}

// Makes an item whose active test and action share one type and level. Both closures capture these
// by value because they outlive this call. A press without a selection does nothing.
EditorToolbarItem documentBlockItem(const QString &id, const QString &label, const QString &type,
                                    std::optional<int> level = std::nullopt) {
    EditorToolbarItem item;
    item.id = id;
    item.label = label;
    item.group = QStringLiteral("block");
    item.isActive = [type, level](const EditorState &state) { return documentFirstBlockIs(state, type, level); };
    item.onPressed = [type, level](EditorState &state) {
        if (const auto selection = documentSelection(state)) DocumentBlockCommands::_toggleBlockType(state, *selection, type, level);
    };
    return item;
}

// `key` serves both as the item's id and as the attribute that is tested and toggled, so the two
// cannot drift apart.
EditorToolbarItem documentInlineItem(const QString &key, const QString &label) {
    EditorToolbarItem item;
    item.id = key;
    item.label = label;
    item.group = QStringLiteral("inline");
    item.isActive = [key](const EditorState &state) {
        const auto &selection = state.selection();
        if (!selection) return false;
        // A caret covers no characters to test, so the attribute in effect at the caret decides; a
        // range is asked about its own text instead.
        if (selection->isCollapsed()) return EditorCommands::effectiveAttributeAtCaret(state, key).toBool();
        return EditorCommands::rangeHasAttribute(state.document(), *selection, key);
    };
    item.onPressed = [key](EditorState &state) { EditorCommands::toggleInlineAttribute(state, key); };
    return item;
}

// Sets `key` over the selected range, or removes it when the whole range already has `value`.
EditorToolbarItem documentColorItem(const QString &id, const QString &label, const QString &key, const QColor &value) {
    EditorToolbarItem item;
    item.id = id;
    item.label = label;
    item.group = QStringLiteral("color");
    // The colour is stored as text with alpha first: QColor(0xd0, 0x3f, 0x3f) becomes "#ffd03f3f".
    const QString wire = value.name(QColor::HexArgb);
    // Looks for the attribute itself and not for this item's colour, so text in another colour
    // also shows the control as active. Only the first selected offset is examined, and a bare
    // caret is never active.
    item.isActive = [key](const EditorState &state) {
        const auto &selection = state.selection();
        if (!selection || selection->isCollapsed()) return false;
        const DocumentNode *node = state.document().nodeAt(selection->start.path);
        return node && node->delta && node->delta->attributesAt(selection->normalized().start.offset).contains(key);
    };
    item.onPressed = [key, wire](EditorState &state) {
        const auto &selection = state.selection();
        if (!selection || selection->isCollapsed() || !state.isEditable()) return;
        EditorTransaction transaction = EditorCommands::formatRange(state.document(), *selection, {{key, wire}});
        // An empty transaction is dropped here, so a press that changes nothing does not reach
        // `apply`.
        if (!transaction.isEmpty()) state.apply(std::move(transaction));
    };
    return item;
}

// Without `onPressed` the item carries an empty std::function. Calling one throws
// std::bad_function_call, so whoever runs these items has to test the handler first.
EditorMobileToolbarItem documentMobileItem(const QString &id, const QString &label,
                                           std::function<void(EditorState &)> onPressed = {}) {
    return {id, label, std::move(onPressed)};
}

// The text block at `path` as it is after the slash transaction removed "/" and its filter.
bool documentBlockEmptyAfter(const EditorDocument *document, const EditorTransaction &transaction, const NodePath &path) {
    // `document` must still be the state before the transaction, since the removed lengths are
    // subtracted from the block's present length. A block holding "/div" has length 4 and loses 4,
    // leaving 0, so it counts as empty; "Hi /div" has length 7 and keeps 3, so it does not. A
    // missing document, an unknown path or a block without text gives false, which makes the
    // callers insert after the block and keep it.
    const DocumentNode *node = document ? document->nodeAt(path) : nullptr;
    if (!node || !node->delta) return false;
    int removed = 0;
    for (const EditorOperation &operation : transaction.operations()) {
        // Paths are compared exactly, so edits in other blocks do not count towards this one.
        if (operation.kind == EditorOperation::Kind::editText && operation.path == path) removed += operation.length;
    }
    return node->delta->length() - removed <= 0;
}

EditorSlashMenuItem documentSlashTypeItem(const QString &id, const QString &label, const QStringList &keywords,
                                          const QString &type, const QVariantMap &attributes) {
    EditorSlashMenuItem item;
    item.id = id;
    item.label = label;
    item.keywords = keywords;
    // Changes the type of the block in place and leaves applying to the caller, so the change
    // travels in the same transaction as the removal of the typed command.
    item.build = [type, attributes](EditorTransaction &transaction, const TextPosition &at) {
        transaction.formatNode(at.path, type, attributes);
    };
    return item;
}

} // namespace

// Neither `commandShortcutEvents` nor `slashCommand` is called here; whoever needs them has to ask
// for them separately. The desktop list is the savable one, so the two colour controls are not
// offered.
EditorConfig DocumentEditorConfig::build(bool aiEnabled, const QString &chapterId,
                                         std::shared_ptr<StoryRepository> repository, const QString &workId) {
    EditorConfig config;
    config.profile = EditorProfile::document;
    config.blockComponentBuilders = buildDocumentBlockComponentBuilders();
    config.characterShortcutEvents = characterShortcutEvents();
    config.mobileToolbarItems = mobileToolbarItems(aiEnabled, chapterId, std::move(repository), workId);
    config.desktopToolbarItems = savableDesktopToolbarItems();
    config.isNovelSetup = false;
    return config;
}

// Builds 15 items in display order. Their groups run block, inline, list, color, and the three
// changes of group are the separators that bring the places to 18. Items of one group have to stay
// next to each other for that count to hold.
QList<EditorToolbarItem> DocumentEditorConfig::desktopToolbarItems() {
    using namespace MessageKeys;
    QList<EditorToolbarItem> items;
    items << documentBlockItem(QStringLiteral("paragraph"), documentText(documentBlockText), BlockTypes::paragraph);
    items << documentBlockItem(QStringLiteral("heading1"), documentText(documentBlockHeading1), BlockTypes::heading, 1);
    items << documentBlockItem(QStringLiteral("heading2"), documentText(documentBlockHeading2), BlockTypes::heading, 2);
    items << documentBlockItem(QStringLiteral("heading3"), documentText(documentBlockHeading3), BlockTypes::heading, 3);
    items << documentInlineItem(InlineAttributes::underline, documentText(documentFormatUnderline));
    items << documentInlineItem(InlineAttributes::bold, documentText(documentFormatBold));
    items << documentInlineItem(InlineAttributes::italic, documentText(documentFormatItalic));
    items << documentInlineItem(InlineAttributes::strikethrough, documentText(documentFormatStrikethrough));
    items << documentInlineItem(InlineAttributes::code, documentText(documentFormatCode));
    for (const auto &[id, key, type] : {std::tuple{"bulleted_list", documentBlockBulletedList, BlockTypes::bulletedList},
                                        std::tuple{"numbered_list", documentBlockNumberedList, BlockTypes::numberedList}}) {
        EditorToolbarItem item;
        item.id = QString::fromLatin1(id);
        item.label = documentText(key);
        item.group = QStringLiteral("list");
        // The closures below need a string of their own, as `type` belongs to the loop and is gone
        // when a button is pressed.
        const QString listType = type;
        item.isActive = [listType](const EditorState &state) { return documentFirstBlockIs(state, listType); };
        item.onPressed = [listType](EditorState &state) {
            if (const auto selection = documentSelection(state)) DocumentBlockCommands::_toggleListType(state, *selection, listType);
        };
        items << item;
    }
    EditorToolbarItem quote = documentBlockItem(QStringLiteral("quote"), documentText(documentBlockQuote), BlockTypes::quote);
    // The quote toggles like a block type but is shown beside the lists, so the group set by
    // `documentBlockItem` is replaced.
    quote.group = QStringLiteral("list");
    items << quote;
    items << documentColorItem(QStringLiteral("textColor"), documentText(documentFormatTextColor),
                               InlineAttributes::fontColor, QColor(0xd0, 0x3f, 0x3f));
    items << documentColorItem(QStringLiteral("highlightColor"), documentText(documentFormatHighlightColor),
                               InlineAttributes::backgroundColor, QColor(0xf5, 0xd7, 0x6e));
    EditorToolbarItem link;
    link.id = QStringLiteral("link");
    link.label = documentText(documentFormatLink);
    link.group = QStringLiteral("color");
    // A caret inside a link also lights this control, as only the attribute at the start offset is
    // read; a press, however, acts on a range only.
    link.isActive = [](const EditorState &state) {
        const auto &selection = state.selection();
        const DocumentNode *node = selection ? state.document().nodeAt(selection->start.path) : nullptr;
        return node && node->delta &&
               !node->delta->attributesAt(selection->normalized().start.offset).value(InlineAttributes::href).toString().isEmpty();
    };
    // Removes a link from the selected text; a new address is given by typing Markdown.
    link.onPressed = [](EditorState &state) {
        const auto &selection = state.selection();
        if (!selection || selection->isCollapsed() || !state.isEditable()) return;
        // The invalid QVariant is the value that takes `href` off the range; the other attributes
        // are not named and so are not part of the request.
        EditorTransaction transaction =
            EditorCommands::formatRange(state.document(), *selection, {{QString(InlineAttributes::href), QVariant()}});
        if (!transaction.isEmpty()) state.apply(std::move(transaction));
    };
    items << link;
    return items;
}

// Filters by id, so the two ids here must stay equal to those given in `desktopToolbarItems`; a
// renamed colour item would slip through. 15 items become 13, in the same order.
QList<EditorToolbarItem> DocumentEditorConfig::savableDesktopToolbarItems() {
    QList<EditorToolbarItem> items = desktopToolbarItems();
    items.removeIf([](const EditorToolbarItem &item) {
        return item.id == QLatin1String("textColor") || item.id == QLatin1String("highlightColor");
    });
    return items;
}

// Gives eight items with AI and seven without. Only quote, undo and redo carry a handler; the
// others are known by their id alone.
QList<EditorMobileToolbarItem> DocumentEditorConfig::mobileToolbarItems(bool aiEnabled, const QString &,
                                                                        std::shared_ptr<StoryRepository>,
                                                                        const QString &) {
    using namespace MessageKeys;
    QList<EditorMobileToolbarItem> items;
    // The menu items open their menus in the touch toolbar, which this form does not show.
    if (aiEnabled) items << documentMobileItem(QStringLiteral("ai"), documentText(documentToolbarAi));
    items << documentMobileItem(QStringLiteral("aa"), documentText(documentToolbarAa));
    items << documentMobileItem(QStringLiteral("list"), documentText(documentBlockBulletedList));
    items << documentMobileItem(QStringLiteral("quote"), documentText(documentBlockQuote), [](EditorState &state) {
        if (const auto selection = state.selection()) {
            DocumentBlockCommands::_toggleBlockType(state, *selection, QString(BlockTypes::quote));
        }
    });
    items << documentMobileItem(QStringLiteral("image"), documentText(documentToolbarImage));
    items << documentMobileItem(QStringLiteral("table"), documentText(documentToolbarTable));
    items << documentMobileItem(QStringLiteral("undo"), documentText(documentToolbarUndo), [](EditorState &state) {
        // History is checked at the moment of the press, because the item is built long before and
        // its answer would be out of date.
        if (state.canUndo()) state.undo();
    });
    items << documentMobileItem(QStringLiteral("redo"), documentText(documentToolbarRedo), [](EditorState &state) {
        if (state.canRedo()) state.redo();
    });
    return items;
}

QList<EditorCharacterShortcutEvent> DocumentEditorConfig::characterShortcutEvents() {
    QList<EditorCharacterShortcutEvent> events;
    events << EditorCharacterShortcutEvent{QStringLiteral("format line prefix"), QStringLiteral(" "),
                                           DocumentMarkdownShortcuts::linePrefix};
    events << EditorCharacterShortcutEvent{QStringLiteral("insert divider"), QStringLiteral("-"),
                                           DocumentMarkdownShortcuts::divider};
    // One handler serves all four delimiters, so each event binds the character that triggered it
    // and passes it on.
    for (const char *delimiter : {"*", "_", "`", "~"}) {
        const QString typed = QString::fromLatin1(delimiter);
        events << EditorCharacterShortcutEvent{QStringLiteral("format inline ") + typed, typed,
                                               [typed](EditorState &state) {
                                                   return DocumentMarkdownShortcuts::inlineSyntax(state, typed);
                                               }};
    }
    events << EditorCharacterShortcutEvent{QStringLiteral("format greater equal"), QStringLiteral("="),
                                           DocumentMarkdownShortcuts::greaterOrEqual};
    return events;
}

// Tab and Backtab are each listed for list items and again for table cells, with the list entries
// first. Keep that order in mind when adding a key, as the same sequence can stand here more than
// once.
QList<EditorCommandShortcutEvent> DocumentEditorConfig::commandShortcutEvents() {
    QList<EditorCommandShortcutEvent> events;
    // Qt reports the main key as Key_Return and the one on the number pad as Key_Enter, so both
    // are bound.
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        events << EditorCommandShortcutEvent{QStringLiteral("insert new list item"), QKeySequence(key),
                                             DocumentMarkdownShortcuts::enterInListItem};
    }
    events << EditorCommandShortcutEvent{QStringLiteral("backspace at block start"), QKeySequence(Qt::Key_Backspace),
                                         DocumentMarkdownShortcuts::backspaceAtBlockStart};
    events << EditorCommandShortcutEvent{QStringLiteral("indent list item"), QKeySequence(Qt::Key_Tab),
                                         DocumentMarkdownShortcuts::indentListItem};
    // Qt turns Shift+Tab into Key_Backtab, and the Shift modifier may still be set on the event;
    // binding both forms catches either.
    for (const QKeySequence &back : {QKeySequence(Qt::Key_Backtab), QKeySequence(Qt::SHIFT | Qt::Key_Backtab)}) {
        events << EditorCommandShortcutEvent{QStringLiteral("outdent list item"), back,
                                             DocumentMarkdownShortcuts::outdentListItem};
    }
    events << EditorCommandShortcutEvent{QStringLiteral("next table cell"), QKeySequence(Qt::Key_Tab),
                                         [](EditorState &state) { return DocumentMarkdownShortcuts::moveToTableCell(state, 1); }};
    for (const QKeySequence &back : {QKeySequence(Qt::Key_Backtab), QKeySequence(Qt::SHIFT | Qt::Key_Backtab)}) {
        events << EditorCommandShortcutEvent{QStringLiteral("previous table cell"), back, [](EditorState &state) {
                                                 return DocumentMarkdownShortcuts::moveToTableCell(state, -1);
                                             }};
    }
    return events;
}

// Uses the defaults, a text size of 0 and no document, so headings are only bold and indents
// follow the depth until `DocumentBlockStyle::restyled` makes the builders again with real values.
EditorBlockComponentBuilders DocumentEditorConfig::buildDocumentBlockComponentBuilders() {
    return DocumentBlockStyle::builders();
}

// Columns come first in each pair, so {3, 2} is three columns by two rows and reads "3 x 2". The
// table commands take rows first, so callers have to swap the two.
QList<std::pair<int, int>> DocumentEditorConfig::tablePresets() { return {{2, 2}, {3, 2}, {3, 3}, {4, 3}}; }

QString DocumentEditorConfig::tablePresetLabel(int columns, int rows) {
    return QString::number(columns) + QStringLiteral(" x ") + QString::number(rows);
}

// `document` is called when an entry is built into a transaction, not while this list is made, so
// the entries see the text as it is at that moment. It may be empty or return null; divider and
// table then go after the current block.
QList<EditorSlashMenuItem> DocumentEditorConfig::slashMenuItems(std::function<const EditorDocument *()> document) {
    using namespace MessageKeys;
    QList<EditorSlashMenuItem> items;
    items << documentSlashTypeItem(QStringLiteral("text"), documentText(documentBlockText),
                                   {QStringLiteral("paragraph")}, BlockTypes::paragraph, {});
    // The position in the array is the level minus one, so the order must follow the heading
    // levels.
    const QLatin1StringView headings[] = {documentBlockHeading1, documentBlockHeading2, documentBlockHeading3};
    for (int level = 1; level <= 3; ++level) {
        items << documentSlashTypeItem(QStringLiteral("heading%1").arg(level), documentText(headings[level - 1]),
                                       {QStringLiteral("h%1").arg(level), QStringLiteral("heading")}, BlockTypes::heading,
                                       {{QString(BlockAttributes::level), level}});
    }
    items << documentSlashTypeItem(QStringLiteral("bulleted_list"), documentText(documentBlockBulletedList),
                                   {QStringLiteral("list"), QStringLiteral("bullet")}, BlockTypes::bulletedList, {});
    items << documentSlashTypeItem(QStringLiteral("numbered_list"), documentText(documentBlockNumberedList),
                                   {QStringLiteral("list"), QStringLiteral("number")}, BlockTypes::numberedList, {});
    // The checked attribute is written out as false, so a new to-do item starts unticked.
    items << documentSlashTypeItem(QStringLiteral("todo_list"), documentText(documentBlockCheckbox),
                                   {QStringLiteral("todo"), QStringLiteral("checkbox")}, BlockTypes::todoList,
                                   {{QString(BlockAttributes::checked), false}});
    items << documentSlashTypeItem(QStringLiteral("quote"), documentText(documentBlockQuote), {QStringLiteral("quote")},
                                   BlockTypes::quote, {});
    EditorSlashMenuItem divider;
    divider.id = QStringLiteral("divider");
    divider.label = documentText(documentBlockDivider);
    divider.keywords = {QStringLiteral("hr"), QStringLiteral("line")};
    divider.build = [document](EditorTransaction &transaction, const TextPosition &at) {
        // An emptied line becomes the divider's following paragraph; otherwise the divider
        // and a new paragraph go after it.
        if (documentBlockEmptyAfter(document ? document() : nullptr, transaction, at.path)) {
            // Inserting at the block's own path pushes the emptied block one place down. With the
            // command typed at {2}, the divider takes {2}, the old block moves to {3} and the
            // caret goes there.
            transaction.insertNode(at.path, DocumentNode(BlockTypes::divider));
            transaction.setSelectionAfter(TextSelection::caret(NodePaths::next(at.path), 0));
        } else {
            const NodePath after = NodePaths::next(at.path);
            // For a block at {2} that keeps its text, the divider lands at {3} and the new
            // paragraph at {4}. The paragraph gives the caret a text block to stand in after the
            // divider.
            transaction.insertNodes(after, {DocumentNode(BlockTypes::divider), DocumentNode::paragraph()});
            transaction.setSelectionAfter(TextSelection::caret(NodePaths::next(after), 0));
        }
    };
    items << divider;
    for (const auto &[columns, rows] : tablePresets()) {
        EditorSlashMenuItem table;
        table.id = QStringLiteral("table%1x%2").arg(columns).arg(rows);
        table.label = appText(QString(documentBlockTable), {{QStringLiteral("size"), tablePresetLabel(columns, rows)}});
        table.keywords = {QStringLiteral("table"), tablePresetLabel(columns, rows)};
        table.build = [document, columns, rows](EditorTransaction &transaction, const TextPosition &at) {
            NodePath tablePath = NodePaths::next(at.path);
            if (documentBlockEmptyAfter(document ? document() : nullptr, transaction, at.path)) {
                tablePath = at.path;
                // The table replaces the emptied line: inserted at {2} it pushes that line to {3},
                // which is then deleted. The insertion has to come first, since the path to delete
                // is only right after the shift.
                transaction.insertNode(at.path, DocumentBlockCommands::tableBlock(rows, columns))
                    .deleteNodes(NodePaths::next(at.path));
            } else {
                transaction.insertNode(tablePath, DocumentBlockCommands::tableBlock(rows, columns));
            }
            // The added {0, 0} leads to the first child of the table's first child, the text in
            // its first cell. A table at {2} puts the caret at {2, 0, 0}.
            transaction.setSelectionAfter(TextSelection::caret(tablePath + NodePath{0, 0}, 0));
        };
        items << table;
    }
    return items;
}

// The entries are made afresh whenever the menu asks for them, with the view found at that time.
// Their closures can outlive that view, so they hold it through a QPointer; once it is destroyed
// the document reads as null and no dangling pointer is followed.
EditorCharacterShortcutEvent DocumentEditorConfig::slashCommand(std::function<BlockEditorView *()> view) {
    const auto items = [view] {
        BlockEditorView *target = view ? view() : nullptr;
        const QPointer<BlockEditorView> guarded(target);
        return slashMenuItems([guarded]() -> const EditorDocument * {
            return guarded && guarded->editorState() ? &guarded->editorState()->document() : nullptr;
        });
    };
    return EditorSlashMenu::command(view, items);
}

// Adding `content` to the layout makes it a child of the surface, which from then on owns it; a
// null `content` leaves an empty surface. The colour is read from the theme once, so a later theme
// change does not reach a surface already built.
QWidget *_buildMenuSurface(QWidget *parent, QWidget *content) {
    auto *surface = new QWidget(parent);
    surface->setObjectName(QStringLiteral("document-menu-surface"));
    // A plain child widget does not paint its Window colour by itself; without this the palette
    // set below would not show.
    surface->setAutoFillBackground(true);
    QPalette palette = surface->palette();
    palette.setColor(QPalette::Window, ThemeService::instance()->theme().scheme.surfaceContainer);
    surface->setPalette(palette);
    surface->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *layout = new QVBoxLayout(surface);
    layout->setContentsMargins(12, 8, 12, 8);
    if (content) layout->addWidget(content);
    return surface;
}

// Keeps a copy of the selection for the life of the menu. Each later click works on that same
// range, even if the caret in the editor has moved since.
DocumentListMenu::DocumentListMenu(EditorState *state, const TextSelection &selection, QWidget *parent)
    : QWidget(parent), _state(state), _selection(selection) {
    // Installs the grid as this widget's layout. It has to exist before `_rebuild`, which fetches
    // it back through `layout()` and casts it unchecked.
    new QGridLayout(this);
    _rebuild();
}

// An empty string means that the state is gone or the stored path no longer leads to a block; no
// button is then checked.
QString DocumentListMenu::selectedType() const {
    const DocumentNode *node = _state ? _state->document().nodeAt(_selection.start.path) : nullptr;
    return node ? node->type : QString();
}

void DocumentListMenu::_rebuild() {
    auto *grid = static_cast<QGridLayout *>(layout());
    // `takeAt` hands over the layout item but not its widget's lifetime, so both are deleted here.
    // Without deleting the widget, old buttons would stay visible as children of the menu.
    while (QLayoutItem *item = grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    using namespace MessageKeys;
    const std::tuple<QLatin1StringView, QLatin1String, SlateworkToolbarIcon> buttons[] = {
        {documentBlockBulletedList, BlockTypes::bulletedList, SlateworkToolbarIcon::bulletedList},
        {documentBlockNumberedList, BlockTypes::numberedList, SlateworkToolbarIcon::numberedList},
        {documentBlockCheckbox, BlockTypes::todoList, SlateworkToolbarIcon::todoList},
    };
    const QString selected = selectedType();
    int index = 0;
    for (const auto &[key, type, icon] : buttons) {
        auto *button = new QToolButton(this);
        button->setText(documentText(key));
        button->setAccessibleName(button->text());
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setCheckable(true);
        button->setChecked(selected == type);
        const QString listType = type;
        connect(button, &QToolButton::clicked, this, [this, listType] {
            if (_state) DocumentBlockCommands::_toggleListType(*_state, _selection, listType);
            // Rebuilding deletes the very button whose `clicked` is being delivered, so the call
            // is queued and runs after the signal has returned. It also corrects the check marks,
            // since a checkable button flips its own mark on a click whatever the command did.
            QMetaObject::invokeMethod(this, &DocumentListMenu::_rebuild, Qt::QueuedConnection);
        });
        const QColor tint = ThemeService::instance()->theme().scheme.onSurface;
        button->setIcon(QIcon(QPixmap::fromImage(
            sharedTintedSvg(slateworkToolbarIcons::assetPath(icon), QSize(18, 18), tint))));
        // Fills two columns row by row: indexes 0 and 1 share the first row, and index 2 starts
        // the second.
        grid->addWidget(button, index / 2, index % 2);
        ++index;
    }
}

// Holds no selection, unlike the list menu, and its buttons show no state, so they are made once
// and never rebuilt. The four presets fill a grid of two by two.
DocumentTableMenu::DocumentTableMenu(EditorState *state, QWidget *parent) : QWidget(parent), _state(state) {
    auto *grid = new QGridLayout(this);
    int index = 0;
    for (const auto &[columns, rows] : DocumentEditorConfig::tablePresets()) {
        auto *button = new QToolButton(this);
        button->setText(DocumentEditorConfig::tablePresetLabel(columns, rows));
        button->setAccessibleName(button->text());
        QFont font = button->font();
        font.setWeight(QFont::DemiBold);
        button->setFont(font);
        connect(button, &QToolButton::clicked, this, [this, columns = columns, rows = rows] {
            // Rows go first here although the preset names columns first: the button "4 x 3" asks
            // for 3 rows and 4 columns. A click after the state has been destroyed does nothing.
            if (_state) DocumentBlockCommands::_insertTableBlock(*_state, rows, columns);
        });
        grid->addWidget(button, index / 2, index % 2);
        ++index;
    }
}

} // namespace inkvale
