/*
 * Exercises the cover designer's bottom toolbar through its buttons, long-press menus, rename
 * field and add sheet, and checks the results in the controller. ToolbarHost ties a toolbar to a
 * controller holding a small draft, and finds whatever sheet is on top by object name. Layers are
 * addressed by ids such as bgItem:1, which name a position and not a fixed item. The draft
 * therefore gives its background items tags, by which the tests follow an item through moves and
 * deletions.
 */
#include "app/shell/app_sheet.h"
#include "features/cover/presentation/designer/cover_bottom_toolbar.h"
#include "features/cover/presentation/designer/cover_designer_controller.h"

#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// A background, a locked title, an author and background items; the last item is locked.
CoverDesignDraft toolbarDraft(int items = 2, bool lastLocked = false) {
    // The title is locked from the start, which the context menu test relies on.
    Json page = Json::parse(R"({"id":"p1",
        "background":{"layout":{"show":true},"style":{"image":{"image":"bg.png"}}},
        "title":{"layout":{"show":true},"style":{"locked":true},"text":"Title"},
        "author":{"layout":{"show":true},"style":{},"text":"Author"},
        "banner":{"layout":{"show":true},"style":{},"image":"banner.png"}})");
    page["bgItems"] = Json::array();
    for (int i = 0; i < items; ++i) {
        Json item = Json::parse(R"({"layout":{"show":true},"style":{"shape":"circle"}})");
        // The starting index, kept in the style so that it travels with the item when positions
        // change.
        item["style"]["tag"] = i;
        if (lastLocked && i == items - 1) item["style"]["locked"] = true;
        page["bgItems"].push_back(item);
    }
    Json root = Json::object();
    root["design"] = {{"width", 300}, {"height", 400}};
    root["pages"] = Json::array({page});
    return CoverDesignDraft::fromJson(root);
}

// The toolbar is owned by the window through Qt's parent relation, so the pointer here is not
// deleted by hand.
struct ToolbarHost {
    QWidget window;
    CoverDesignerController controller;
    CoverBottomToolbar *toolbar;

    explicit ToolbarHost(const CoverDesignDraft &draft) : controller(draft) {
        window.resize(1000, 700);
        auto *column = new QVBoxLayout(&window);
        column->addStretch(1);
        toolbar = new CoverBottomToolbar(controller, &window, &window);
        column->addWidget(toolbar);
        window.show();
    }
    ~ToolbarHost() {
        while (AppSheetFrame *frame = AppSheetFrame::topmostIn(&window)) frame->abandon();
        // Runs pending deferred deletions while the controller still exists. The members are
        // destroyed after this body, the controller before the window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    AppSheetFrame *sheet() const { return AppSheetFrame::topmostIn(&window); }
    template <typename T>
    T *inSheet(const QString &name) const {
        // Looks in the topmost sheet alone, and gives null when none is open.
        AppSheetFrame *frame = sheet();
        return frame ? frame->findChild<T *>(name) : nullptr;
    }
    QStringList contextEntries() const {
        QStringList names;
        if (AppSheetFrame *frame = sheet()) {
            for (QPushButton *entry : frame->findChildren<QPushButton *>()) {
                // The prefix "cover-context-" is 14 characters long, so what remains is the bare
                // action, such as "move-up".
                if (entry->objectName().startsWith(QStringLiteral("cover-context-"))) names << entry->objectName().mid(14);
            }
        }
        // Sorted, so expected lists are written alphabetically and say nothing about the order on
        // screen.
        names.sort();
        return names;
    }
    // A press held past the long-press time, as the author's finger or mouse does it.
    void longPress(const QString &layerId) {
        QWidget *target = toolbar->button(layerId);
        ASSERT_NE(target, nullptr) << layerId.toStdString();
        QTest::mousePress(target, Qt::LeftButton, {}, target->rect().center());
        // The button stays down until the sheet is there; letting go sooner would make this an
        // ordinary tap. A failed assertion leaves this helper only, and the test goes on.
        ASSERT_TRUE(test::waitUntil([this] { return sheet() != nullptr; }));
        QTest::mouseRelease(target, Qt::LeftButton, {}, target->rect().center());
    }
    void closeSheet() {
        if (AppSheetFrame *frame = sheet()) frame->reject();
        // Closing may take some turns of the event loop, and a sheet still on top would be
        // mistaken for the next one.
        test::waitUntil([this] { return sheet() == nullptr; });
    }
    QStringList labels() const {
        QStringList out;
        for (CoverToolbarButton *button : toolbar->buttons()) out << button->label();
        return out;
    }
};

int tagOf(const CoverDesignerController &c, int index) { return c.page()->bgItems[index].style["tag"].get<int>(); }

} // namespace

TEST(CoverBottomToolbarTest, ButtonsFollowTheToolbarOrderAndTapsSelect) {
    test::LocaleScope english(QStringLiteral("en"));
    ToolbarHost host(toolbarDraft());
    QStringList names;
    for (CoverToolbarButton *button : host.toolbar->buttons()) names << button->objectName();
    EXPECT_EQ(names, QStringList({"cover-toolbar-background", "cover-toolbar-title", "cover-toolbar-author",
                                  "cover-toolbar-banner", "cover-toolbar-bgItem:0", "cover-toolbar-bgItem:1"}));
    EXPECT_EQ(host.labels(), QStringList({"Background", "Title", "Author", "Banner", "Background element 1",
                                          "Background element 2"}));
    EXPECT_EQ(host.toolbar->addButton()->objectName(), QStringLiteral("cover-toolbar-add"));
    EXPECT_EQ(host.toolbar->addButton()->accessibleName(), QStringLiteral("Add"));
    // Before any tap the background is the selected layer.
    EXPECT_TRUE(host.toolbar->button(QStringLiteral("background"))->isSelectedLayer());

    // A tap makes the layer's menu current; only its button is marked.
    host.toolbar->button(QStringLiteral("bgItem:1"))->click();
    // The controller knows the same layer by two names: the menu name carries shape and index, the
    // layer id just the index.
    EXPECT_EQ(host.controller.currentMenu(), QStringLiteral("bg-circle-1"));
    EXPECT_EQ(host.controller.selectedLayerId(), std::optional<QString>(QStringLiteral("bgItem:1")));
    QStringList selected;
    for (CoverToolbarButton *button : host.toolbar->buttons()) {
        if (button->isSelectedLayer()) selected << button->objectName();
    }
    EXPECT_EQ(selected, QStringList({"cover-toolbar-bgItem:1"}));
}

TEST(CoverBottomToolbarTest, TheContextMenuOffersWhatThePressedLayerAllows) {
    test::LocaleScope english(QStringLiteral("en"));
    struct Case {
        const char *pressed;
        QStringList entries;
    };
    const QList<Case> cases = {
        {"background", {"clear-image"}},
        {"banner", {"clear-image"}},
        {"title", {}}, // locked
        {"bgItem:0", {"delete", "move-down", "move-up", "rename"}},
        {"bgItem:2", {}}, // locked
    };
    // With three items and the last one locked, bgItem:2 stands for a locked item beside the free
    // bgItem:0.
    ToolbarHost host(toolbarDraft(3, true));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pressed);
        // Whatever was selected before, the menu is the pressed layer's.
        host.controller.setCurrentMenu(QStringLiteral("title"));
        host.longPress(QString::fromLatin1(c.pressed));
        // A locked layer still opens its sheet, as longPress() has checked, but the sheet offers
        // no action.
        EXPECT_EQ(host.contextEntries(), c.entries);
        EXPECT_EQ(host.controller.selectedLayerId(), std::optional<QString>(QString::fromLatin1(c.pressed)));
        host.closeSheet();
    }

    // Clearing the background's picture leaves the plain colour.
    host.longPress(QStringLiteral("background"));
    host.inSheet<QPushButton>(QStringLiteral("cover-context-clear-image"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return host.sheet() == nullptr; }));
    const Json &background = host.controller.page()->background->style;
    // Accepts any form of a cleared picture: no image entry, one that is not an object, or an
    // object whose inner image is empty.
    EXPECT_FALSE(background.contains("image") && background["image"].is_object() &&
                 !background["image"].value("image", std::string()).empty())
        << background.dump();
    host.longPress(QStringLiteral("banner"));
    host.inSheet<QPushButton>(QStringLiteral("cover-context-clear-image"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return host.sheet() == nullptr; }));
    EXPECT_EQ(host.controller.page()->banner->imageItem()->image, Json(""));
}

TEST(CoverBottomToolbarTest, ALongPressActsOnThePressedItemNotTheSelectedOne) {
    ToolbarHost host(toolbarDraft(3));
    // Selecting item 0 first makes the selected and the pressed layer differ, so an action on the
    // wrong one would show in the tags.
    host.toolbar->button(QStringLiteral("bgItem:0"))->click();
    ASSERT_EQ(host.controller.currentMenu(), QStringLiteral("bg-circle-0"));
    // Long press on item 1 while item 0 is selected, then delete: item 1 goes.
    host.longPress(QStringLiteral("bgItem:1"));
    host.inSheet<QPushButton>(QStringLiteral("cover-context-delete"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return host.sheet() == nullptr; }));
    ASSERT_EQ(host.controller.page()->bgItems.size(), 2);
    // The tags were 0, 1, 2; with the middle item gone they read 0, 2, and the item tagged 2 now
    // answers to bgItem:1.
    EXPECT_EQ(tagOf(host.controller, 0), 0);
    EXPECT_EQ(tagOf(host.controller, 1), 2);

    // Moves act on the pressed item too: item 1 (tag 2) goes up while item 0 is selected.
    host.toolbar->button(QStringLiteral("bgItem:0"))->click();
    host.longPress(QStringLiteral("bgItem:1"));
    host.inSheet<QPushButton>(QStringLiteral("cover-context-move-up"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return host.sheet() == nullptr; }));
    // Moving up swaps the pressed item with the one before it: 0, 2 becomes 2, 0.
    EXPECT_EQ(tagOf(host.controller, 0), 2);
    EXPECT_EQ(tagOf(host.controller, 1), 0);
    // Moving the first item up moves nothing.
    host.longPress(QStringLiteral("bgItem:0"));
    host.inSheet<QPushButton>(QStringLiteral("cover-context-move-up"))->click();
    // Read without waiting for the sheet to close; the host's destructor abandons one that is
    // still open.
    EXPECT_EQ(tagOf(host.controller, 0), 2);
    EXPECT_EQ(tagOf(host.controller, 1), 0);
}

TEST(CoverBottomToolbarTest, RenamesAreKeptAsTypedAndStayWithTheIndex) {
    test::LocaleScope english(QStringLiteral("en"));
    ToolbarHost host(toolbarDraft(2));
    // Goes the whole way from long press to confirmed name, and on the way checks that the field
    // starts with the present label and takes the focus. The assertions inside leave only this
    // lambda.
    const auto rename = [&](const QString &id, const QString &typed) {
        host.longPress(id);
        host.inSheet<QPushButton>(QStringLiteral("cover-context-rename"))->click();
        ASSERT_TRUE(test::waitUntil([&] { return host.inSheet<QLineEdit>(QStringLiteral("cover-rename-field")) != nullptr; }));
        auto *field = host.inSheet<QLineEdit>(QStringLiteral("cover-rename-field"));
        EXPECT_EQ(field->text(), host.toolbar->button(id)->label());
        EXPECT_TRUE(test::waitUntil([&] { return field->hasFocus(); }));
        field->setText(typed);
        host.inSheet<QPushButton>(QStringLiteral("cover-rename-confirm"))->click();
        ASSERT_TRUE(test::waitUntil([&] { return host.sheet() == nullptr; }));
    };
    // The spaces around the word are part of the check: the label must come back untrimmed.
    rename(QStringLiteral("bgItem:0"), QStringLiteral("  Moon "));
    EXPECT_EQ(host.toolbar->button(QStringLiteral("bgItem:0"))->label(), QStringLiteral("  Moon "));
    // The name belongs to the index: after a move down it labels the item now first.
    host.longPress(QStringLiteral("bgItem:0"));
    host.inSheet<QPushButton>(QStringLiteral("cover-context-move-down"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return host.sheet() == nullptr; }));
    // The item tagged 0 has moved to the second place, while its former name stayed behind at the
    // first.
    EXPECT_EQ(tagOf(host.controller, 1), 0);
    EXPECT_EQ(host.toolbar->button(QStringLiteral("bgItem:0"))->label(), QStringLiteral("  Moon "));
    rename(QStringLiteral("bgItem:1"), QString());
    EXPECT_EQ(host.toolbar->button(QStringLiteral("bgItem:1"))->label(), QString());
    // An empty label is kept as such, but assistive technology still needs a name, so the default
    // built from the position is used: index 1 gives "Background element 2".
    EXPECT_EQ(host.toolbar->button(QStringLiteral("bgItem:1"))->accessibleName(), QStringLiteral("Background element 2"));

    // Cancel keeps the name.
    host.longPress(QStringLiteral("bgItem:0"));
    host.inSheet<QPushButton>(QStringLiteral("cover-context-rename"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return host.inSheet<QPushButton>(QStringLiteral("cover-rename-cancel")) != nullptr; }));
    // Typed but never confirmed, so the label must stay as it was.
    host.inSheet<QLineEdit>(QStringLiteral("cover-rename-field"))->setText(QStringLiteral("Sun"));
    host.inSheet<QPushButton>(QStringLiteral("cover-rename-cancel"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return host.sheet() == nullptr; }));
    EXPECT_EQ(host.toolbar->button(QStringLiteral("bgItem:0"))->label(), QStringLiteral("  Moon "));
}

TEST(CoverBottomToolbarTest, TheAddSheetAddsTextsImagesAndTenShapes) {
    test::LocaleScope english(QStringLiteral("en"));
    ToolbarHost host(toolbarDraft(3));
    host.toolbar->addButton()->click();
    // Checked without waiting: the sheet is expected to be open by the time click() returns,
    // unlike one opened by a long press.
    ASSERT_NE(host.sheet(), nullptr);
    QStringList shapes;
    // Goes by the toolbar's own shape list, so a shape without a tile fails here, and a changed
    // list or order fails in the comparison below.
    for (const CoverShapeDef &shape : coverToolbarShapes()) {
        auto *tile = host.inSheet<QAbstractButton>(QStringLiteral("cover-add-shape-") + shape.shape);
        ASSERT_NE(tile, nullptr) << shape.shape.toStdString();
        EXPECT_FALSE(tile->accessibleName().isEmpty());
        shapes << shape.shape;
    }
    EXPECT_EQ(shapes, QStringList({"icon", "circle", "rect", "ellipse", "ring", "arc", "wedge", "star", "line",
                                   "regularPolygon"}));
    host.inSheet<QAbstractButton>(QStringLiteral("cover-add-shape-star"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return host.sheet() == nullptr; }));
    EXPECT_EQ(host.controller.page()->bgItems.size(), 4);
    // The star is added behind the three existing items, at index 3, and becomes the current
    // layer.
    EXPECT_EQ(host.controller.currentMenu(), QStringLiteral("bg-star-3"));
    EXPECT_TRUE(host.toolbar->button(QStringLiteral("bgItem:3"))->isSelectedLayer());

    host.toolbar->addButton()->click();
    host.inSheet<QAbstractButton>(QStringLiteral("cover-add-text"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return host.sheet() == nullptr; }));
    // A text goes to the front instead: it takes index 0, where a circle was before, and is
    // selected there.
    EXPECT_EQ(host.controller.currentMenu(), QStringLiteral("bg-text-0"));
    EXPECT_TRUE(host.controller.page()->bgItems[0].textItem() != nullptr);
}
