#include "features/editor/codec/editor_markdown_codec.h"
#include "features/editor/domain/document_block_commands.h"
#include "features/editor/domain/editor_keys.h"
#include "features/editor/presentation/document_block_decorations.h"
#include "features/editor/presentation/document_block_style.h"
#include "features/editor/presentation/document_editor_config.h"
#include "features/editor/presentation/editor_slash_menu.h"
#include "features/editor/presentation/slatework_editor_shell.h"

#include "shared_kit_test_support.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>
#include <QTextBoundaryFinder>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// A chapter holding every block kind of the document profile, as the decoder reads it.
const char *const everyKindMarkdown =
    "# Title\n\n"
    "Intro with **bold**, _italic_, `code` and a [link](https://example.com).\n\n"
    "## Lists\n\n"
    "- one\n"
    "  - nested\n"
    "    - deeper\n"
    "- two\n\n"
    "1. first\n"
    "2. second\n"
    "3. third\n\n"
    "- [ ] open task\n"
    "- [x] done task\n\n"
    "> quoted\n"
    ">\n"
    "> - inside\n\n"
    "---\n\n"
    "| a | b |\n"
    "| --- | --- |\n"
    "| c | d |\n\n"
    "```\n"
    "- not a list\n"
    "```\n\n"
    "![pic](https://example.com/p.png)\n\n"
    "### End\n";

// A shown shell with the document profile's drawing, shortcuts, commands and slash menu.
struct DocumentShell {
    explicit DocumentShell(const EditorDocument &document, bool editable = true) : state(document) {
        state.setEditable(editable);
        SlateworkEditorShellParameters parameters;
        parameters.editorState = &state;
        parameters.editorStyle.font = QApplication::font();
        parameters.editorStyle.font.setPixelSize(16);
        parameters.editorStyle.lineHeight = 1.4;
        parameters.blockComponentBuilders =
            DocumentBlockStyle::builders(16, [this]() -> const EditorDocument * { return &state.document(); });
        parameters.characterShortcutEvents = DocumentEditorConfig::characterShortcutEvents();
        parameters.characterShortcutEvents << DocumentEditorConfig::slashCommand([this] { return view(); });
        parameters.commandShortcutEvents = DocumentEditorConfig::commandShortcutEvents();
        shell = std::make_unique<SlateworkEditorShell>(parameters);
        view()->setDriftCheckEnabled(true);
        view()->setDriftHandler([this](const BlockEditorView::DriftReport &report) { drifts.append(report); });
        decorations = DocumentBlockDecorations::attach(view());
        shell->resize(640, 900);
        shell->show();
        QApplication::setActiveWindow(shell.get());
        view()->setFocus();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
    }
    BlockEditorView *view() const { return shell ? shell->editorView() : nullptr; }
    void type(const QString &text) {
        for (const QChar ch : text) {
            const QString piece(ch);
            const int key = ch.isLetterOrNumber() ? ch.toUpper().unicode() : 0;
            QTest::sendKeyEvent(QTest::Press, view(), Qt::Key(key), piece, Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, view(), Qt::Key(key), piece, Qt::NoModifier);
        }
    }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(view(), Qt::Key(key), modifiers); }
    void caret(const NodePath &path, int offset) { state.updateSelection(TextSelection::caret(path, offset)); }
    const DocumentNode &node(const NodePath &path) const { return *state.document().nodeAt(path); }
    NodePath find(const QString &type, const QString &text = {}) const {
        NodePath found;
        state.document().walk([&](const DocumentNode &block, const NodePath &path) {
            if (found.isEmpty() && !path.isEmpty() && block.type == type && (text.isNull() || block.plainText() == text)) {
                found = path;
            }
            return found.isEmpty();
        });
        return found;
    }

    EditorState state;
    std::unique_ptr<SlateworkEditorShell> shell;
    DocumentBlockDecorations *decorations = nullptr;
    QList<BlockEditorView::DriftReport> drifts;
};

EditorDocument everyKind() {
    return decodeEditorDocumentFromMarkdown(QString::fromUtf8(everyKindMarkdown), EditorProfile::document);
}

QString typeAndAttributes(const DocumentNode &node) {
    QStringList attributes;
    for (auto it = node.attributes.cbegin(); it != node.attributes.cend(); ++it) {
        attributes << it.key() + QLatin1Char('=') + it.value().toString();
    }
    return node.type + QLatin1Char('{') + attributes.join(QLatin1Char(',')) + QLatin1Char('}');
}

} // namespace

// Every kind is laid out and painted without a character of its own: the view's text is the
// model's, markers sit left of their text, nesting indents, numbers follow the encoder.
TEST(DocumentView, EveryBlockKindIsDrawnAndTheViewKeepsTheModelText) {
    DocumentShell shown(everyKind());
    shown.view()->grab();
    EXPECT_TRUE(shown.view()->checkDrift());
    EXPECT_TRUE(shown.drifts.isEmpty());

    const NodePath one = shown.find(QString(BlockTypes::bulletedList), QStringLiteral("one"));
    const NodePath nested = shown.find(QString(BlockTypes::bulletedList), QStringLiteral("nested"));
    const NodePath deeper = shown.find(QString(BlockTypes::bulletedList), QStringLiteral("deeper"));
    const NodePath box = shown.find(QString(BlockTypes::todoList), QStringLiteral("open task"));
    for (const NodePath &path : {one, nested, deeper, box}) ASSERT_TRUE(shown.decorations->markerRect(path)) << path.size();
    EXPECT_LT(shown.decorations->markerRect(one)->left() + 20, shown.decorations->markerRect(nested)->left());
    EXPECT_LT(shown.decorations->markerRect(nested)->left() + 20, shown.decorations->markerRect(deeper)->left());
    EXPECT_FALSE(shown.decorations->markerRect(shown.find(QString(BlockTypes::paragraph))));

    // The numbers drawn are the numbers written.
    const QString saved = encodeEditorDocumentToMarkdown(shown.state.document(), EditorProfile::document);
    for (const QString &text : {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")}) {
        const int number = DocumentBlockDecorations::listNumber(
            shown.state.document(), shown.find(QString(BlockTypes::numberedList), text));
        EXPECT_TRUE(saved.contains(QString::number(number) + QStringLiteral(". ") + text)) << text.toStdString();
    }

    // Headings grow by level; code is monospace; runs carry their inline formats.
    const auto sizeOf = [&](const QString &text) {
        const auto formats = DocumentBlockStyle::textFormats(shown.node(shown.find(QString(BlockTypes::heading), text)), 16);
        return formats.isEmpty() ? 0 : formats.first().format.property(QTextFormat::FontPixelSize).toInt();
    };
    EXPECT_GT(sizeOf(QStringLiteral("Title")), sizeOf(QStringLiteral("Lists")));
    EXPECT_GT(sizeOf(QStringLiteral("Lists")), sizeOf(QStringLiteral("End")));
    const auto code = DocumentBlockStyle::textFormats(shown.node(shown.find(QString(BlockTypes::code))), 16);
    ASSERT_FALSE(code.isEmpty());
    EXPECT_TRUE(code.first().format.fontFixedPitch());
    bool bold = false;
    for (const auto &range : DocumentBlockStyle::textFormats(shown.node({1}), 16)) {
        bold = bold || range.format.fontWeight() == QFont::Bold;
    }
    EXPECT_TRUE(bold);
}

// Scripts over the document fixture: typing in items, Enter in and on empty items, Tab
// through cells, box clicks. The view never drifts and each step is one undo step.
TEST(DocumentView, EditingScriptsKeepTheViewInStep) {
    DocumentShell shown(everyKind());
    const NodePath two = shown.find(QString(BlockTypes::bulletedList), QStringLiteral("two"));
    shown.caret(two, 3);
    shown.type(QStringLiteral(" more"));
    EXPECT_EQ(shown.node(two).plainText(), QStringLiteral("two more"));

    // Enter splits the item into a second one of its type; Enter on the empty one ends the list.
    shown.caret(two, 3);
    shown.key(Qt::Key_Return);
    const NodePath added = NodePaths::next(two);
    EXPECT_EQ(shown.node(two).plainText(), QStringLiteral("two"));
    EXPECT_EQ(typeAndAttributes(shown.node(added)), QStringLiteral("bulleted_list{}"));
    EXPECT_EQ(shown.node(added).plainText(), QStringLiteral(" more"));
    shown.caret(added, 5);
    shown.key(Qt::Key_Return);
    const NodePath third = NodePaths::next(added);
    EXPECT_EQ(shown.node(third).type, QString(BlockTypes::bulletedList));
    shown.key(Qt::Key_Return);
    EXPECT_EQ(shown.node(third).type, QString(BlockTypes::paragraph));
    shown.state.undo();
    EXPECT_EQ(shown.node(third).type, QString(BlockTypes::bulletedList));

    // A new to-do item starts unchecked even after a checked one.
    const NodePath done = shown.find(QString(BlockTypes::todoList), QStringLiteral("done task"));
    shown.caret(done, 9);
    shown.key(Qt::Key_Return);
    EXPECT_EQ(typeAndAttributes(shown.node(NodePaths::next(done))), QStringLiteral("todo_list{checked=false}"));

    // Tab walks the cells in order and stays in the last; Shift+Tab walks back.
    const NodePath table = shown.find(QString(BlockTypes::table));
    shown.caret(table + NodePath{0, 0}, 0);
    QStringList visited;
    for (int k = 0; k < 4; ++k) {
        visited << shown.node(shown.state.selection()->start.path).plainText();
        shown.key(Qt::Key_Tab);
    }
    visited << shown.node(shown.state.selection()->start.path).plainText();
    EXPECT_EQ(visited.join(QLatin1Char(',')), QStringLiteral("a,b,c,d,d"));
    shown.key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(shown.node(shown.state.selection()->start.path).plainText(), QStringLiteral("c"));
    shown.type(QStringLiteral("!"));
    EXPECT_EQ(shown.node(shown.state.selection()->start.path).plainText(), QStringLiteral("!c"));

    // A click on a box toggles it in one step; a click beside the box only places the caret.
    const NodePath open = shown.find(QString(BlockTypes::todoList), QStringLiteral("open task"));
    shown.view()->grab();
    const auto box = shown.decorations->markerRect(open);
    ASSERT_TRUE(box);
    QTest::mouseClick(shown.view()->viewport(), Qt::LeftButton, {}, box->center().toPoint());
    EXPECT_TRUE(shown.node(open).attributes.value(BlockAttributes::checked).toBool());
    EXPECT_EQ(shown.node(open).plainText(), QStringLiteral("open task"));
    shown.state.undo();
    EXPECT_FALSE(shown.node(open).attributes.value(BlockAttributes::checked).toBool());
    QTest::mouseClick(shown.view()->viewport(), Qt::LeftButton, {}, box->center().toPoint() + QPoint(60, 0));
    EXPECT_FALSE(shown.node(open).attributes.value(BlockAttributes::checked).toBool());

    EXPECT_TRUE(shown.view()->checkDrift());
    EXPECT_TRUE(shown.drifts.isEmpty()) << shown.drifts.first().problems.join(QLatin1Char(';')).toStdString();
    // What the scripts left still saves and reads back as it is.
    const QString saved = encodeEditorDocumentToMarkdown(shown.state.document(), EditorProfile::document);
    EXPECT_EQ(decodeEditorDocumentFromMarkdown(saved, EditorProfile::document), shown.state.document());
}

namespace {

// The blocks as text, each followed by its children in brackets: "a(b),c".
QString documentOutline(const std::vector<DocumentNode> &nodes) {
    QStringList parts;
    for (const DocumentNode &node : nodes) {
        QString part = node.type == BlockTypes::paragraph ? QStringLiteral("p:") + node.plainText() : node.plainText();
        if (!node.children.empty()) part += QLatin1Char('(') + documentOutline(node.children) + QLatin1Char(')');
        parts << part;
    }
    return parts.join(QLatin1Char(','));
}

} // namespace

// Tab and Shift+Tab move an item (and what hangs below it) one level in or out; Enter on an
// empty nested item lifts it one level, on an empty top-level item ends the list. Each key is
// one undo step, the caret stays in its text, and the result saves as it shows.
TEST(DocumentView, TabShiftTabAndEnterMoveListItemsBetweenLevels) {
    DocumentShell shown(decodeEditorDocumentFromMarkdown(QStringLiteral("- a\n- b\n- c\n- d\n"), EditorProfile::document));
    const auto outline = [&] { return documentOutline(shown.state.document().root().children); };
    const auto press = [&](const QString &text, int offset, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        shown.caret(shown.find(QString(BlockTypes::bulletedList), text), offset);
        shown.key(key, modifiers);
    };
    const struct {
        const char *item;
        int key;
        Qt::KeyboardModifiers modifiers;
        const char *after;
    } steps[] = {
        {"a", Qt::Key_Tab, Qt::NoModifier, "a,b,c,d"}, // the first item has nothing to go under
        {"b", Qt::Key_Tab, Qt::NoModifier, "a(b),c,d"},
        {"c", Qt::Key_Tab, Qt::NoModifier, "a(b,c),d"},
        {"c", Qt::Key_Tab, Qt::NoModifier, "a(b(c)),d"},
        {"c", Qt::Key_Backtab, Qt::ShiftModifier, "a(b,c),d"},
        {"b", Qt::Key_Backtab, Qt::ShiftModifier, "a,b(c),d"}, // c stays below b
        {"a", Qt::Key_Backtab, Qt::ShiftModifier, "a,b(c),d"}, // already at the top
    };
    QString before = outline();
    for (const auto &step : steps) {
        press(QString::fromLatin1(step.item), 1, step.key, step.modifiers);
        EXPECT_EQ(outline(), QString::fromLatin1(step.after)) << step.item;
        const TextSelection caret = *shown.state.selection();
        EXPECT_EQ(shown.node(caret.start.path).plainText(), QString::fromLatin1(step.item));
        EXPECT_EQ(caret.start.offset, 1);
        if (outline() != before) {
            shown.state.undo();
            EXPECT_EQ(outline(), before) << step.item;
            shown.state.redo();
        }
        before = outline();
    }

    // Enter at the end of "c" opens an empty nested item; Enter there lifts it out of "b",
    // once more ends the list.
    press(QStringLiteral("c"), 1, Qt::Key_Return);
    EXPECT_EQ(outline(), QStringLiteral("a,b(c,),d"));
    shown.key(Qt::Key_Return);
    EXPECT_EQ(outline(), QStringLiteral("a,b(c),,d"));
    EXPECT_EQ(shown.node(shown.state.selection()->start.path).type, QString(BlockTypes::bulletedList));
    EXPECT_EQ(shown.state.selection()->start.path, NodePath{2});
    shown.state.undo();
    EXPECT_EQ(outline(), QStringLiteral("a,b(c,),d"));
    shown.state.redo();
    shown.key(Qt::Key_Return);
    EXPECT_EQ(outline(), QStringLiteral("a,b(c),p:,d"));

    EXPECT_TRUE(shown.view()->checkDrift());
    EXPECT_TRUE(shown.drifts.isEmpty()) << shown.drifts.first().problems.join(QLatin1Char(';')).toStdString();
    const QString saved = encodeEditorDocumentToMarkdown(shown.state.document(), EditorProfile::document);
    EXPECT_EQ(decodeEditorDocumentFromMarkdown(saved, EditorProfile::document), shown.state.document());
}

// A table is a grid: cells of a row side by side and level with each other however much
// text each holds, rows under each other, ruled; edits in cells and a new width keep the rows
// level and the view in step; the file's text comes back unchanged.
TEST(DocumentView, TablesAreGridsWhoseRowsStayLevel) {
    const QString markdown = QStringLiteral(
        "Before\n\n"
        "| a cell holding enough words to wrap over several lines of its narrow column | b |\n"
        "| --- | --- |\n"
        "| c | d |\n"
        "| e | f |\n");
    DocumentShell shown(decodeEditorDocumentFromMarkdown(markdown, EditorProfile::document));
    BlockEditorView *view = shown.view();
    const auto settle = [&] {
        QApplication::processEvents();
        view->grab();
        QApplication::processEvents();
    };
    // The box of a cell's text block, in viewport coordinates.
    const auto box = [&](const QString &start) {
        NodePath found;
        shown.state.document().walk([&](const DocumentNode &block, const NodePath &path) {
            if (found.isEmpty() && block.delta && block.plainText().startsWith(start)) found = path;
            return found.isEmpty();
        });
        const int position = *view->projector().documentPosition({found, 0});
        const QRectF rect = view->document()->documentLayout()->blockBoundingRect(view->document()->findBlock(position));
        return rect.translated(0, -view->verticalScrollBar()->value());
    };
    const auto expectGrid = [&](const char *when) {
        SCOPED_TRACE(when);
        settle();
        const QRectF a = box(QStringLiteral("a ")), b = box(QStringLiteral("b")), c = box(QStringLiteral("c")),
                     d = box(QStringLiteral("d")), e = box(QStringLiteral("e")), f = box(QStringLiteral("f"));
        EXPECT_GT(a.height(), 1.5 * b.height()); // the long cell wraps
        EXPECT_GT(b.left(), a.right() - 1);
        EXPECT_NEAR(b.top(), a.top(), 1);
        EXPECT_NEAR(c.left(), a.left(), 1);
        EXPECT_NEAR(d.left(), b.left(), 1);
        EXPECT_GT(c.top(), a.bottom());
        EXPECT_NEAR(d.top(), c.top(), 1);
        EXPECT_NEAR(f.top(), e.top(), 1);
        // The rules: three column edges, four row edges, each row rule between two rows.
        const auto grids = shown.decorations->grids();
        ASSERT_EQ(grids.size(), 1u);
        EXPECT_EQ(grids[0].columns.size(), 3);
        ASSERT_EQ(grids[0].rows.size(), 4);
        EXPECT_GT(grids[0].rows[1], a.bottom());
        EXPECT_LT(grids[0].rows[1], c.top());
        // Rows fit their text: the room under the tallest text is the same in every row.
        const qreal underLast = grids[0].rows[3] - std::max(e.bottom(), f.bottom());
        EXPECT_NEAR(grids[0].rows[1] - a.bottom(), underLast, 2);
        EXPECT_GT(grids[0].columns[1], a.right() - 1);
        EXPECT_LT(grids[0].columns[1], b.left());
        EXPECT_TRUE(view->checkDrift());
    };
    expectGrid("shown");

    // Typing in a cell, a second paragraph in the left cell of the middle row, Tab to the
    // next cell and typing there.
    const NodePath c = shown.find(QString(BlockTypes::paragraph), QStringLiteral("c"));
    shown.caret(c, 1);
    shown.type(QStringLiteral(" more"));
    shown.key(Qt::Key_Return);
    shown.type(QStringLiteral("second line"));
    ASSERT_EQ(shown.node(NodePaths::parent(c)).children.size(), 2u);
    shown.key(Qt::Key_Tab);
    shown.type(QStringLiteral("dd"));
    EXPECT_EQ(shown.node(shown.state.selection()->start.path).plainText(), QStringLiteral("ddd"));
    expectGrid("edited");
    EXPECT_GT(box(QStringLiteral("e")).top(), box(QStringLiteral("second line")).bottom());

    shown.shell->resize(420, 900);
    expectGrid("narrower");

    while (shown.state.undo()) {
    }
    expectGrid("undone");
    EXPECT_TRUE(shown.drifts.isEmpty()) << shown.drifts.first().problems.join(QLatin1Char(';')).toStdString();
    EXPECT_EQ(encodeEditorDocumentToMarkdown(shown.state.document(), EditorProfile::document), markdown);
}

TEST(DocumentView, AReadOnlyBoxDoesNotToggle) {
    DocumentShell shown(everyKind(), false);
    shown.view()->grab();
    const NodePath open = shown.find(QString(BlockTypes::todoList), QStringLiteral("open task"));
    const auto box = shown.decorations->markerRect(open);
    ASSERT_TRUE(box);
    QTest::mouseClick(shown.view()->viewport(), Qt::LeftButton, {}, box->center().toPoint());
    EXPECT_FALSE(shown.node(open).attributes.value(BlockAttributes::checked).toBool());
    EXPECT_FALSE(DocumentBlockDecorations::toggleChecked(shown.state, open));
}

// What typing a Markdown-style prefix or delimiter at the start of an empty paragraph leaves.
TEST(DocumentView, TypedMarkdownBecomesBlocksAndFormats) {
    const struct {
        const char *typed;
        const char *block;
        const char *text;
        const char *format; // an inline attribute the whole text carries, if any
    } cases[] = {
        {"- x", "bulleted_list{}", "x", nullptr},
        {"* x", "bulleted_list{}", "x", nullptr},
        {"7. x", "numbered_list{}", "x", nullptr},
        {"[] x", "todo_list{checked=false}", "x", nullptr},
        {"[x] x", "todo_list{checked=true}", "x", nullptr},
        {"> x", "quote{}", "x", nullptr},
        {"### x", "heading{level=3}", "x", nullptr},
        {"####### x", "paragraph{}", "####### x", nullptr},
        {"a- x", "paragraph{}", "a- x", nullptr},
        {"**b**", "paragraph{}", "b", "bold"},
        {"*i*", "paragraph{}", "i", "italic"},
        {"_i_", "paragraph{}", "i", "italic"},
        {"`c`", "paragraph{}", "c", "code"},
        {"~~s~~", "paragraph{}", "s", "strikethrough"},
        {"** b**", "paragraph{}", "** b**", nullptr},
        {"snake_case_", "paragraph{}", "snake_case_", nullptr},
        {"a>=b", "paragraph{}", "a\u2265b", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        EditorDocument document;
        document.root().children.push_back(DocumentNode::paragraph());
        DocumentShell shown(document);
        shown.caret({0}, 0);
        shown.type(QString::fromUtf8(c.typed));
        EXPECT_EQ(typeAndAttributes(shown.node({0})), QString::fromLatin1(c.block));
        EXPECT_EQ(shown.node({0}).plainText(), QString::fromUtf8(c.text));
        if (c.format) {
            EXPECT_TRUE(shown.node({0}).delta->allRunsHave(0, shown.node({0}).textLength(), QString::fromLatin1(c.format)));
        }
        EXPECT_TRUE(shown.drifts.isEmpty());
    }

    // "---" leaves a divider with the caret in a paragraph after it; a prefix in a code block
    // is code text.
    EditorDocument document;
    document.root().children.push_back(DocumentNode::paragraph());
    document.root().children.push_back(DocumentNode::textBlock(QString(BlockTypes::code), QString()));
    DocumentShell shown(document);
    shown.caret({0}, 0);
    shown.type(QStringLiteral("---"));
    EXPECT_EQ(shown.node({0}).type, QString(BlockTypes::divider));
    EXPECT_EQ(typeAndAttributes(shown.node({1})), QStringLiteral("paragraph{}"));
    EXPECT_EQ(shown.state.selection()->start, (TextPosition{{1}, 0}));
    shown.caret({2}, 0);
    shown.type(QStringLiteral("- **x**"));
    EXPECT_EQ(shown.node({2}).type, QString(BlockTypes::code));
    EXPECT_EQ(shown.node({2}).plainText(), QStringLiteral("- **x**"));
    EXPECT_TRUE(shown.drifts.isEmpty());
}

// "/" in a document chapter offers the block items; an item re-types the line and a table
// preset replaces an emptied line, caret in its first cell.
TEST(DocumentView, TheSlashMenuOffersTheDocumentBlocks) {
    const test::LocaleScope locale(QStringLiteral("en"));
    EditorDocument document;
    document.root().children.push_back(DocumentNode::paragraph(QStringLiteral("Title")));
    document.root().children.push_back(DocumentNode::paragraph());
    DocumentShell shown(document);
    shown.caret({0}, 5);
    shown.type(QStringLiteral("/"));
    EditorSlashMenu *menu = EditorSlashMenu::openOn(shown.view());
    ASSERT_TRUE(menu);
    QStringList labels;
    for (const EditorSlashMenuItem &item : menu->visibleItems()) labels << item.label;
    EXPECT_EQ(labels.join(QLatin1Char('|')),
              QStringLiteral("Text|Heading 1|Heading 2|Heading 3|Bulleted List|Numbered List|Checkbox|Quote|Divider|"
                             "Table 2 x 2|Table 3 x 2|Table 3 x 3|Table 4 x 3"));
    shown.type(QStringLiteral("heading 2"));
    ASSERT_EQ(menu->visibleItems().size(), 1);
    shown.key(Qt::Key_Return);
    EXPECT_EQ(typeAndAttributes(shown.node({0})), QStringLiteral("heading{level=2}"));
    EXPECT_EQ(shown.node({0}).plainText(), QStringLiteral("Title"));

    shown.caret({1}, 0);
    shown.type(QStringLiteral("/3 x 2"));
    menu = EditorSlashMenu::openOn(shown.view());
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->visibleItems().size(), 1);
    shown.key(Qt::Key_Return);
    const DocumentNode &table = shown.node({1});
    EXPECT_EQ(typeAndAttributes(table), QStringLiteral("table{colsLen=3,rowsLen=2}"));
    EXPECT_EQ(shown.state.document().root().children.size(), 2u);
    EXPECT_EQ(shown.state.selection()->start, (TextPosition{{1, 0, 0}, 0}));
    shown.state.undo();
    EXPECT_EQ(typeAndAttributes(shown.node({1})), QStringLiteral("paragraph{}"));
    EXPECT_TRUE(shown.drifts.isEmpty());

    const test::LocaleScope chinese(QStringLiteral("zh"));
    QStringList zh;
    for (const EditorSlashMenuItem &item : DocumentEditorConfig::slashMenuItems({})) zh << item.label;
    EXPECT_EQ(zh.mid(4, 3).join(QLatin1Char('|')), QStringLiteral("无序列表|有序列表|待办清单"));
}

// The set-up as the page fills it: the format toolbar's 18 places, the touch toolbar with and
// without AI, and no colour control, whose effect a save would drop.
TEST(DocumentView, TheConfigurationListsItsItemsInOrder) {
    const test::LocaleScope locale(QStringLiteral("en"));
    QStringList places;
    QString group;
    for (const EditorToolbarItem &item : DocumentEditorConfig::desktopToolbarItems()) {
        if (!group.isEmpty() && item.group != group) places << QStringLiteral("|");
        group = item.group;
        places << item.id;
    }
    EXPECT_EQ(places.size(), 18);
    EXPECT_EQ(places.join(QLatin1Char(' ')),
              QStringLiteral("paragraph heading1 heading2 heading3 | underline bold italic strikethrough code | "
                             "bulleted_list numbered_list quote | textColor highlightColor link"));

    const EditorConfig config = DocumentEditorConfig::build(false, QStringLiteral("c"), nullptr, QStringLiteral("w"));
    EXPECT_EQ(config.profile, EditorProfile::document);
    EXPECT_FALSE(config.isNovelSetup);
    QStringList shown;
    for (const EditorToolbarItem &item : config.desktopToolbarItems) shown << item.id;
    EXPECT_FALSE(shown.contains(QStringLiteral("textColor")));
    EXPECT_FALSE(shown.contains(QStringLiteral("highlightColor")));
    const QStringList standard = {"page",  "paragraph", "todo_list", "bulleted_list", "numbered_list", "quote",
                                  "heading", "image",   "divider",   "table",         "table/cell"};
    for (const QString &type : standard) EXPECT_TRUE(config.blockComponentBuilders.contains(type)) << type.toStdString();
    EXPECT_TRUE(config.blockComponentBuilders.contains(QStringLiteral("code")));

    const auto ids = [](const QList<EditorMobileToolbarItem> &items) {
        QStringList out;
        for (const EditorMobileToolbarItem &item : items) out << item.id;
        return out.join(QLatin1Char(' '));
    };
    EXPECT_EQ(ids(config.mobileToolbarItems), QStringLiteral("aa list quote image table undo redo"));
    EXPECT_EQ(ids(DocumentEditorConfig::mobileToolbarItems(true, {}, nullptr, {})),
              QStringLiteral("ai aa list quote image table undo redo"));

    // The quote, undo and redo actions work headless; the colour commands stay available.
    EditorState state(EditorDocument::blank());
    state.updateSelection(TextSelection::caret({0}, 0));
    const QList<EditorMobileToolbarItem> mobile = config.mobileToolbarItems;
    mobile.at(2).onPressed(state);
    EXPECT_EQ(state.document().root().children.front().type, QString(BlockTypes::quote));
    mobile.at(5).onPressed(state);
    EXPECT_EQ(state.document().root().children.front().type, QString(BlockTypes::paragraph));
    mobile.at(6).onPressed(state);
    EXPECT_EQ(state.document().root().children.front().type, QString(BlockTypes::quote));

    EditorState colored(EditorDocument(DocumentNode(QString(BlockTypes::page))));
    colored.apply(std::move(EditorTransaction().insertNode({0}, DocumentNode::paragraph(QStringLiteral("red")))));
    colored.updateSelection(TextSelection{{{0}, 0}, {{0}, 3}});
    for (const EditorToolbarItem &item : DocumentEditorConfig::desktopToolbarItems()) {
        if (item.id == QLatin1String("textColor")) item.onPressed(colored);
    }
    EXPECT_TRUE(colored.document().root().children.front().delta->attributesAt(0).contains(InlineAttributes::fontColor));
}

// The touch toolbar's list and table menus run the same commands: the list menu marks the
// type of the block at its selection and rebuilds after a tap; a preset inserts its table.
TEST(DocumentView, TheListAndTableMenusRunTheirCommands) {
    const test::LocaleScope locale(QStringLiteral("en"));
    EditorDocument document;
    document.root().children.push_back(DocumentNode::textBlock(QString(BlockTypes::bulletedList), QStringLiteral("a")));
    EditorState state(document);
    state.updateSelection(TextSelection::caret({0}, 1));
    DocumentListMenu menu(&state, *state.selection());
    const auto checkedLabels = [&] {
        QStringList out;
        for (QToolButton *button : menu.findChildren<QToolButton *>()) {
            if (button->isChecked()) out << button->text();
        }
        return out;
    };
    EXPECT_EQ(menu.findChildren<QToolButton *>().size(), 3);
    EXPECT_EQ(checkedLabels(), QStringList{QStringLiteral("Bulleted List")});
    for (QToolButton *button : menu.findChildren<QToolButton *>()) {
        if (button->text() == QLatin1String("Checkbox")) button->click();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(typeAndAttributes(state.document().root().children.front()), QStringLiteral("todo_list{checked=false}"));
    EXPECT_EQ(checkedLabels(), QStringList{QStringLiteral("Checkbox")});

    DocumentTableMenu tables(&state);
    QStringList presets;
    for (QToolButton *button : tables.findChildren<QToolButton *>()) presets << button->text();
    EXPECT_EQ(presets.join(QLatin1Char('|')), QStringLiteral("2 x 2|3 x 2|3 x 3|4 x 3"));
    tables.findChildren<QToolButton *>().at(1)->click();
    ASSERT_EQ(state.document().root().children.size(), 2u);
    EXPECT_EQ(typeAndAttributes(state.document().root().children[1]), QStringLiteral("table{colsLen=3,rowsLen=2}"));

    QWidget *surface = _buildMenuSurface(nullptr, new QWidget);
    EXPECT_TRUE(surface->autoFillBackground());
    EXPECT_EQ(surface->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    delete surface;
}

// Backspace at a block's start takes away its block kind first; after a table it removes the
// whole table in one step, which undo brings back.
TEST(DocumentView, BackspaceAtABlockStartUndoesTheKindOrRemovesATable) {
    EditorDocument document;
    document.root().children.push_back(DocumentNode::textBlock(QString(BlockTypes::quote), QStringLiteral("q")));
    document.root().children.push_back(DocumentBlockCommands::tableBlock(2, 2));
    document.root().children.push_back(DocumentNode::paragraph(QStringLiteral("after")));
    DocumentShell shown(document);
    shown.caret({0}, 0);
    shown.key(Qt::Key_Backspace);
    EXPECT_EQ(typeAndAttributes(shown.node({0})), QStringLiteral("paragraph{}"));
    EXPECT_EQ(shown.node({0}).plainText(), QStringLiteral("q"));
    shown.caret({2}, 0);
    shown.key(Qt::Key_Backspace);
    ASSERT_EQ(shown.state.document().root().children.size(), 2u);
    EXPECT_EQ(shown.node({1}).plainText(), QStringLiteral("after"));
    shown.state.undo();
    EXPECT_EQ(shown.node({1}).type, QString(BlockTypes::table));
    EXPECT_TRUE(shown.view()->checkDrift());
    EXPECT_TRUE(shown.drifts.isEmpty());
}

// A picture or a rule right after a table stands under it at the text's edge and takes its
// room, also after an edit elsewhere; the caret goes down out of the table past it, and the
// view stays in step with the model.
TEST(DocumentView, ABlockWithoutTextAfterATableIsLaidOutUnderIt) {
    for (const QString &after : {QStringLiteral("![crest](https://example.org/crest.png)"), QStringLiteral("---")}) {
        SCOPED_TRACE(after.toStdString());
        const QString markdown = QStringLiteral("Notes.\n\n| Berth | Crest |\n| --- | --- |\n| North | South |\n\n") +
                                 after + QStringLiteral("\n\nLow tide.");
        DocumentShell shown(decodeEditorDocumentFromMarkdown(markdown, EditorProfile::document));
        BlockEditorView *view = shown.view();
        const auto rectOf = [&](const NodePath &path) {
            QApplication::processEvents();
            const int position = *view->projector().documentPosition({path, 0});
            return view->document()->documentLayout()->blockBoundingRect(view->document()->findBlock(position));
        };
        const auto expectUnderTheTable = [&](const char *when) {
            SCOPED_TRACE(when);
            const QRectF table = rectOf(shown.find(QString(BlockTypes::paragraph), QStringLiteral("North")));
            const QRectF block = rectOf({2});
            const QRectF next = rectOf({3});
            EXPECT_GE(block.top(), table.bottom());
            EXPECT_NEAR(block.left(), rectOf({0}).left(), 1);
            EXPECT_GE(next.top(), block.bottom());
        };
        expectUnderTheTable("shown");
        shown.caret({0}, 6);
        shown.type(QStringLiteral(" More"));
        expectUnderTheTable("after typing above");
        EXPECT_EQ(shown.node({0}).plainText(), QStringLiteral("Notes. More"));

        shown.caret(shown.find(QString(BlockTypes::paragraph), QStringLiteral("South")), 5);
        shown.key(Qt::Key_Down);
        ASSERT_TRUE(shown.state.selection());
        EXPECT_EQ(shown.state.selection()->start.path, NodePath{3});
        shown.type(QStringLiteral("x"));
        EXPECT_EQ(shown.node({3}).plainText(), QStringLiteral("xLow tide."));
        EXPECT_TRUE(shown.drifts.isEmpty()) << shown.drifts.first().problems.join(QLatin1Char(';')).toStdString();
    }
}
