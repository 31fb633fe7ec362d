/*
 * Drives the text format menu and the picture hover bar through real widgets: it clicks buttons,
 * sends keys and mouse moves, then reads the EditorState to see what changed. Menus, shell and
 * image view work on one state, which is declared first so that it outlives them. The link test
 * needs only the menu, the keyboard test adds an editor shell whose view must not take typing
 * meanwhile, and the picture test waits for a stored file to load before it hovers over it.
 */
#include "app/platform/app_tasks.h"
#include "app/shell/app_clipboard_service.h"
#include "features/editor/domain/editor_keys.h"
#include "features/editor/presentation/block_editor_view.h"
#include "features/editor/presentation/document_aa_menu.h"
#include "features/editor/presentation/document_block_style.h"
#include "features/editor/presentation/document_editor_config.h"
#include "features/editor/presentation/document_image_block_view.h"
#include "features/editor/data/editor_local_cover_image.h"
#include "features/editor/presentation/slatework_editor_shell.h"

#include "loopback_http_server.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

EditorDocument formatMenuDocument() {
    EditorDocument document;
    TextDelta linked(QStringLiteral("Read "));
    linked.append(QStringLiteral("this"), {{"href", "https://old.example"}});
    document.root().children.push_back(DocumentNode::textBlock(BlockTypes::paragraph, linked));
    document.root().children.push_back(DocumentNode::paragraph(QStringLiteral("Second")));
    return document;
}

// "Read " takes offsets 0 to 4 and "this" 5 to 8, so offset 6 lies inside the link. Once the link
// is gone the value is an invalid QVariant, not an empty string.
QVariant formatMenuHref(const EditorState &state) {
    return state.document().root().children.front().delta->attributesAt(6).value("href");
}

// Records copies in order instead of touching the system clipboard, so a test can tell one copy
// from two.
class FormatMenuClipboard final : public AppClipboardService {
public:
    QStringList writes;
    QCoro::Task<> copyText(QString text) override {
        writes << text;
        co_return;
    }
    QCoro::Task<AppClipboardContent> readContent() override { co_return AppClipboardContent{}; }
};

} // namespace

// The link section opens on a linked selection with its address. "Done" with a blank field
// removes the link and keeps the section open; "Cancel" only clears the field and closes it.
TEST(DocumentFormatMenu, LinkDoneAndCancel) {
    const LocaleScope locale(QStringLiteral("en"));
    EditorState state(formatMenuDocument());
    const TextSelection linkWord = TextSelection::inBlock({0}, 5, 9);
    state.updateSelection(linkWord);
    auto *menu = new DocumentAaMenu(&state, linkWord);
    std::unique_ptr<QWidget> surface(_buildMenuSurface(nullptr, menu));
    surface->show();
    ASSERT_TRUE(menu->showsLinkEditor());
    EXPECT_EQ(menu->linkField()->text(), QStringLiteral("https://old.example"));
    EXPECT_TRUE(menu->button("link")->isChecked());

    menu->linkField()->setText(QStringLiteral("https://new.example"));
    menu->button("linkCancel")->click();
    EXPECT_FALSE(menu->showsLinkEditor());
    EXPECT_TRUE(menu->linkField()->text().isEmpty());
    EXPECT_EQ(formatMenuHref(state), QStringLiteral("https://old.example"));

    // Cancel closed the section, so its button opens it again. A filled field is trimmed before it
    // is applied, and Done then closes the section.
    menu->button("link")->click();
    ASSERT_TRUE(menu->showsLinkEditor());
    menu->linkField()->setText(QStringLiteral("  https://new.example "));
    menu->button("linkDone")->click();
    EXPECT_EQ(formatMenuHref(state), QStringLiteral("https://new.example"));
    EXPECT_FALSE(menu->showsLinkEditor());

    // Three spaces trim to nothing and count as blank, so Done takes away the href attribute
    // itself. The section stays open here, unlike after the filled field above.
    menu->button("link")->click();
    menu->linkField()->setText(QStringLiteral("   "));
    menu->button("linkDone")->click();
    EXPECT_FALSE(formatMenuHref(state).isValid());
    EXPECT_TRUE(menu->showsLinkEditor());

    // Across two blocks there is no current link: the section starts closed and empty.
    const TextSelection across{{{0}, 2}, {{1}, 3}};
    // Built without a surface, since only the state it starts in is read.
    DocumentAaMenu spanning(&state, across);
    EXPECT_FALSE(spanning.showsLinkEditor());
    EXPECT_TRUE(spanning.linkField()->text().isEmpty());
}

// While the menu is open the editor takes no typing; the buttons show the state of the
// menu's selection, the toggled style at a caret included; heading buttons toggle the type.
TEST(DocumentFormatMenu, KeyboardDetachedAndSelectedStates) {
    const LocaleScope locale(QStringLiteral("en"));
    EditorState state(formatMenuDocument());
    SlateworkEditorShellParameters parameters;
    parameters.editorState = &state;
    // The callback holds state by reference and hands out the address of its live document, so
    // state has to outlive the shell. Being declared earlier, it does.
    parameters.blockComponentBuilders = DocumentBlockStyle::builders(16, [&state] { return &state.document(); });
    SlateworkEditorShell shell(parameters);
    shell.resize(500, 400);
    shell.show();
    BlockEditorView *view = shell.editorView();
    // Offset 6 is the end of "Second", where the last step types its letter.
    const TextSelection caret = TextSelection::caret({1}, 6);
    state.updateSelection(caret);
    {
        // The menu gets the view whose typing it holds off. The inner block ends with the surface,
        // and the menu with it, gone before typing is tried again.
        auto *menu = new DocumentAaMenu(&state, caret, view);
        std::unique_ptr<QWidget> surface(_buildMenuSurface(nullptr, menu));
        QTest::keyClicks(view, QStringLiteral("xy"));
        EXPECT_EQ(state.document().root().children[1].plainText(), QStringLiteral("Second"));

        EXPECT_FALSE(menu->button("bold")->isChecked());
        // A caret covers no text to format, so bold changes only the style kept for the next
        // typing. The button shows it while the text stays the same.
        menu->button("bold")->click();
        EXPECT_TRUE(menu->button("bold")->isChecked());
        EXPECT_EQ(state.document().root().children[1].plainText(), QStringLiteral("Second"));
        EXPECT_TRUE(menu->button("paragraph")->isChecked());

        // The first click turns the paragraph into a heading and moves the checked mark. The
        // second finds heading 2 already set and goes back to a paragraph.
        menu->button("heading2")->click();
        EXPECT_EQ(state.document().root().children[1].type, QStringLiteral("heading"));
        EXPECT_TRUE(menu->button("heading2")->isChecked());
        EXPECT_FALSE(menu->button("paragraph")->isChecked());
        menu->button("heading2")->click();
        EXPECT_EQ(state.document().root().children[1].type, QStringLiteral("paragraph"));
    }
    view->setFocus();
    // The menu is gone, so the same view takes keys again, and the letter lands at the end of the
    // text.
    QTest::keyClicks(view, QStringLiteral("z"));
    EXPECT_EQ(state.document().root().children[1].plainText(), QStringLiteral("Secondz"));
}

// Over a picture the action bar sits 10 from its top and right edges: copy puts the address on
// the clipboard, delete removes the block; a blank address copies nothing.
TEST(DocumentImageBlock, HoverBarActions) {
    const LocaleScope locale(QStringLiteral("en"));
    const TempDataRoot root;
    // The size of 160 by 100 and the solid colour come back below as the expected rectangle and
    // centre pixel.
    const QString picture = *blockingWait(saveEditorLocalCoverImagePlatform(solidPng(Qt::darkBlue, 160, 100)));
    EditorDocument document;
    document.root().children.push_back(DocumentNode::paragraph(QStringLiteral("Above")));
    document.root().children.push_back(DocumentNode(BlockTypes::image, {{"url", picture}}));
    document.root().children.push_back(DocumentNode(BlockTypes::image, {{"url", " "}}));
    document.root().children.push_back(DocumentNode::paragraph(QStringLiteral("Below")));
    EditorState state(document);
    SlateworkEditorShellParameters parameters;
    parameters.editorState = &state;
    parameters.blockComponentBuilders = DocumentBlockStyle::builders(16, [&state] { return &state.document(); });
    SlateworkEditorShell shell(parameters);
    auto clipboard = std::make_shared<FormatMenuClipboard>();
    // The test keeps its own shared pointer to the clipboard so it can read the writes later. The
    // null second service is not needed, as the middle button is not clicked.
    DocumentImageBlockView *images = DocumentImageBlockView::attach(shell.editorView(), {clipboard, nullptr, {}});
    shell.resize(600, 900);
    shell.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell));
    // The picture arrives some time after the view is shown, so its rectangle and pixels are
    // checked only once it is there. repaint() then paints at once instead of queuing.
    ASSERT_TRUE(waitUntil([&] { return images->picture(picture).has_value(); }));
    QWidget *viewport = shell.editorView()->viewport();
    viewport->repaint();

    const std::optional<QRect> area = images->pictureRect({1});
    ASSERT_TRUE(area.has_value());
    EXPECT_EQ(area->size(), QSize(160, 100));
    EXPECT_EQ(viewport->grab().toImage().pixelColor(area->center()), QColor(Qt::darkBlue));
    QTest::mouseMove(viewport, area->center());
    DocumentImageActionMenu *bar = images->actionMenu();
    ASSERT_NE(bar, nullptr);
    // QRect's right() is left plus width minus 1 for both rectangles, so the gap is exact: a
    // picture starting at 20 ends at 179, and the bar must end at 169.
    EXPECT_EQ(bar->geometry().topRight(), QPoint(area->right() - 10, area->top() + 10));
    QStringList tips;
    for (QToolButton *button : bar->findChildren<QToolButton *>()) tips << button->toolTip();
    // The order matters as much as the names, because the clicks below pick buttons by index: 0
    // copies, 2 deletes.
    EXPECT_EQ(tips, (QStringList{"Copy", "Choose local image", "Delete"}));

    bar->findChildren<QToolButton *>().at(0)->click();
    // Copying is a coroutine, so the write may arrive after click() has returned.
    ASSERT_TRUE(waitUntil([&] { return !clipboard->writes.isEmpty(); }));
    EXPECT_EQ(clipboard->writes, QStringList{picture});

    // Removing block 1 moves the picture with the blank address from {2} to {1}. The undo puts it
    // back at {2}, where the next step looks for it.
    bar->findChildren<QToolButton *>().at(2)->click();
    ASSERT_EQ(state.document().root().children.size(), 3u);
    EXPECT_EQ(state.document().root().children[1].attributes.value("url"), QStringLiteral(" "));
    ASSERT_TRUE(state.undo());

    // The blank address: the bar shows over its placeholder, copying changes nothing.
    const std::optional<QRect> blank = images->pictureRect({2});
    ASSERT_TRUE(blank.has_value());
    QTest::mouseMove(viewport, blank->center());
    ASSERT_NE(images->actionMenu(), nullptr);
    images->actionMenu()->findChildren<QToolButton *>().at(0)->click();
    // Lets a queued copy run before the count is read. The single write is the one made for the
    // first picture.
    QCoreApplication::processEvents();
    EXPECT_EQ(clipboard->writes.size(), 1);
}
