#include "features/cover/application/cover_font_service.h"
#include "shared/data/cover_legacy_catalog.h"
#include "features/cover/domain/cover_legacy_json_adapter.h"
#include "features/cover/presentation/designer/cover_designer_controller.h"
#include "features/cover/presentation/designer/cover_layer_label.h"
#include "shared/data/app_font_catalog.h"
#include "shared/data/runtime_font_loader.h"

#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace inkvale;

namespace {

// No text can be laid out: every size falls back to the character estimate.
class FailingMeasurer final : public CoverTextMeasurer {
public:
    LineMetrics measureLine(const QString &, const CoverTextFont &) const override {
        // NaN is a width that no calculation could use, which forces the estimate and makes the
        // expected sizes independent of installed fonts.
        return {std::numeric_limits<double>::quiet_NaN(), false};
    }
};

const FailingMeasurer failing;

Json layerJson(const char *text) { return Json::parse(text); }

// A page with a background, items of each kind and the usual slots.
CoverDesignDraft fixtureDraft(int items = 2, bool allSlots = false) {
    // Builds one page on a 300 × 400 design. The title is locked to show that the lock does not
    // stop edits to it, and the page sits in the pages list, with no currentCover, until an edit
    // is committed.
    Json page = Json::object();
    page["id"] = "p1";
    page["background"] = layerJson(R"({"layout":{"show":true,"transform":{"x":0,"y":0,"scale":1,"rotation":0}},
                                        "style":{"background":{"hex":"#123456"}}})");
    Json bgItems = Json::array();
    for (int i = 0; i < items; ++i) {
        Json item = layerJson(R"({"layout":{"show":true,"transform":{"x":0,"y":0,"scale":1,"rotation":0}},
                                   "style":{"shape":"circle","background":{"hex":"#5ac8fa"}}})");
        // Items differ just in x, 0, 0.1, 0.2 and so on, so a test can tell which one is at an
        // index after a deletion or a move.
        item["layout"]["transform"]["x"] = 0.1 * i;
        bgItems.push_back(item);
    }
    page["bgItems"] = bgItems;
    page["title"] = layerJson(R"({"layout":{"show":true,"transform":{"x":0,"y":-0.2,"scale":1,"rotation":0}},
                                   "style":{"fontSize":30,"locked":true},"text":"Title"})");
    if (allSlots) {
        for (const char *slot : {"subtitle", "author", "section"}) {
            page[slot] = layerJson(R"({"layout":{"show":true},"style":{},"text":"x"})");
        }
        // An empty image string is still enough to make these image layers rather than nodes.
        for (const char *slot : {"banner", "extraPicture", "logo", "screenshot"}) {
            page[slot] = layerJson(R"({"layout":{"show":true},"style":{},"image":""})");
        }
        for (const char *slot : {"frame", "extraFrame"}) page[slot] = layerJson(R"({"layout":{"show":true},"style":{}})");
    }
    // The description shows up in none of the layer lists below. It is here so that a test can
    // prove that edits leave it in the page.
    page["description"] = layerJson(R"({"layout":{"show":true},"style":{},"text":"kept"})");
    Json root = Json::object();
    root["design"] = {{"width", 300}, {"height", 400}};
    root["pages"] = Json::array({page});
    return CoverDesignDraft::fromJson(root);
}

QStringList ids(const QList<CoverDesignerLayerEntry> &entries) {
    QStringList out;
    for (const CoverDesignerLayerEntry &entry : entries) out << entry.id;
    return out;
}

const CoverLayerModel &bgItem(const CoverDesignerController &c, int i) { return c.page()->bgItems[i]; }

} // namespace

TEST(CoverDesignerControllerTest, LayerListsFollowTheSlotsAndAreCachedPerRevision) {
    CoverDesignerController plain(fixtureDraft(2));
    // This list has the background items between background and title. The toolbar's list has
    // another order, with them after the banner, so an index is not interchangeable between the
    // two.
    EXPECT_EQ(ids(plain.layers()), QStringList({"background", "bgItem:0", "bgItem:1", "title"}));
    // The entry itself holds the Chinese default label, numbered from 1; translation happens
    // later, in coverLayerLabel.
    EXPECT_EQ(plain.layers()[1].label, QStringLiteral("背景元素 1"));
    EXPECT_FALSE(plain.canUndo());
    EXPECT_FALSE(plain.canRedo());
    EXPECT_EQ(plain.currentMenu(), QStringLiteral("background"));

    CoverDesignerController full(fixtureDraft(2, true));
    EXPECT_EQ(ids(full.toolbarLayers()),
              QStringList({"background", "title", "author", "subtitle", "section", "banner", "bgItem:0", "bgItem:1",
                           "extraPicture", "logo", "frame", "extraFrame", "screenshot"}));
    // A slot's kind follows the slot: the frame is a node, the logo an image, whatever they hold.
    for (const CoverDesignerLayerEntry &entry : full.layers()) {
        if (entry.id == QLatin1String("logo")) {
            EXPECT_EQ(entry.kind, CoverDesignerLayerKind::image);
        } else if (entry.id == QLatin1String("frame")) {
            EXPECT_EQ(entry.kind, CoverDesignerLayerKind::node);
        } else if (entry.id == QLatin1String("title")) {
            EXPECT_EQ(entry.kind, CoverDesignerLayerKind::text);
        }
    }
    EXPECT_EQ(toString(CoverDesignerLayerKind::image), QStringLiteral("CoverDesignerLayerKind.image"));

    // The same list object between revisions; a rename rebuilds it and tells the listeners.
    const auto *first = &full.layers();
    // A copy, not a reference, so the old label can still be checked after the rename has rebuilt
    // the list.
    const QString before = full.layers()[1].label;
    EXPECT_EQ(&full.layers(), first);
    QSignalSpy spy(&full, &CoverDesignerController::changed);
    full.renameLayerEntry(QStringLiteral("bgItem:1"), QStringLiteral("Moon"));
    EXPECT_EQ(spy.size(), 1);
    EXPECT_EQ(full.layers()[2].label, QStringLiteral("Moon"));
    // The toolbar has six entries before bgItem:0, so bgItem:1 is at 7, although it is at 2 in
    // layers().
    EXPECT_EQ(full.toolbarLayers()[7].label, QStringLiteral("Moon"));
    // A rename tells the listeners but changes no design data, so there is nothing to undo.
    EXPECT_FALSE(full.canUndo());
    EXPECT_EQ(before, QStringLiteral("背景元素 1"));
    // The label stays with the index when the item there is removed.
    CoverDesignerController three(fixtureDraft(3));
    three.renameLayerEntry(QStringLiteral("bgItem:1"), QStringLiteral("Moon"));
    // Kept to prove that the former third item moved up to index 1 and now goes by the name given
    // to the item deleted there.
    const Json third = three.page()->bgItems[2].toJson();
    three.selectLayer(QStringLiteral("bgItem:1"));
    three.deleteSelectedBgItem();
    EXPECT_EQ(three.layers()[2].label, QStringLiteral("Moon"));
    EXPECT_EQ(three.layers()[2].layer.toJson(), third);

    // A draft without a page has nothing to edit and the default page size.
    CoverDesignerController empty(CoverDesignDraft::fromJson(Json::object()));
    EXPECT_TRUE(empty.layers().isEmpty());
    // No page also means no size to read, so the default of 300 × 400 applies. The calls below
    // must neither crash nor raise the revision.
    EXPECT_EQ(empty.pageSize(), QSizeF(300, 400));
    empty.addText();
    empty.addBgItem(QStringLiteral("star"));
    empty.setCurrentMenu(QStringLiteral("title"));
    empty.updateFontSize(20);
    empty.updateSelectedRotation(45);
    EXPECT_FALSE(empty.canUndo());
    EXPECT_EQ(empty.revision(), 0);
}

TEST(CoverDesignerControllerTest, ANewTextStartsInTheInterfaceLanguage) {
    const test::LocaleScope english(QStringLiteral("en"));
    CoverDesignerController c(fixtureDraft(2));
    c.addText();
    // The number is the count of items plus one, 2 + 1 = 3, and the new text is put at index 0, in
    // front of the others.
    EXPECT_EQ(bgItem(c, 0).textItem()->text, QStringLiteral("Text 3"));
}

TEST(CoverDesignerControllerTest, LabelsShowInTheInterfaceLanguage) {
    const test::LocaleScope english(QStringLiteral("en"));
    CoverDesignerController c(fixtureDraft(2, true));
    c.renameLayerEntry(QStringLiteral("bgItem:1"), QStringLiteral("Moon"));
    QStringList labels;
    // Default labels are translated when shown, while a name given by the user, "Moon", passes
    // through as it is.
    for (const CoverDesignerLayerEntry &entry : c.toolbarLayers()) labels << coverLayerLabel(entry);
    EXPECT_EQ(labels, QStringList({"Background", "Title", "Author", "Subtitle", "Section label", "Banner", "Background element 1", "Moon",
                                   "Extra picture", "Logo", "Frame", "Extra frame", "Screenshot"}))
        << labels.join(QLatin1Char('|')).toStdString();
}

TEST(CoverDesignerControllerTest, MenusAndLayerIdsMapBothWays) {
    CoverDesignerController c(fixtureDraft(2));
    struct Row {
        const char *menu;
        std::optional<QString> layer;
    };
    const Row rows[] = {
        {"bg-icon-3", QStringLiteral("bgItem:3")},
        {"bg-my-shape-3", QStringLiteral("bgItem:3")},
        {"bg-rect", std::nullopt},
        {"logo", std::nullopt},
        {"frame", std::nullopt},
        {"title", QStringLiteral("title")},
        {"background", QStringLiteral("background")},
    };
    // The index is what follows the last "-", so "bg-my-shape-3" addresses item 3 whatever the
    // shape is called. "bg-rect" has no number and gives no layer. The mapping does not check that
    // item 3 exists; this draft has two.
    for (const Row &row : rows) {
        EXPECT_EQ(CoverDesignerController::_menuToLayerId(QString::fromLatin1(row.menu)), row.layer) << row.menu;
    }
    // In this direction the item is looked up, because its shape goes into the menu's name. Index
    // 9 therefore has no menu, as no item is there to supply the shape.
    EXPECT_EQ(c._layerIdToMenu(QStringLiteral("bgItem:0")), QStringLiteral("bg-circle-0"));
    EXPECT_EQ(c._layerIdToMenu(QStringLiteral("bgItem:9")), std::nullopt);
    EXPECT_EQ(c._layerIdToMenu(QStringLiteral("logo")), QStringLiteral("logo"));

    // A document's shape may hold a "-": its menu still addresses its item.
    c.setCurrentMenu(QStringLiteral("bg-my-shape-1"));
    EXPECT_EQ(c.selectedLayerId(), QStringLiteral("bgItem:1"));

    QSignalSpy spy(&c, &CoverDesignerController::changed);
    c.selectLayer(QStringLiteral("title"));
    c.selectLayer(QStringLiteral("title"));
    // Selecting the layer that is already selected sends no second signal.
    EXPECT_EQ(spy.size(), 1);
    EXPECT_EQ(c.currentMenu(), QStringLiteral("title"));
    c.clearSelection();
    EXPECT_EQ(c.currentMenu(), QStringLiteral("background"));
    spy.clear();
    // A menu that also selects notifies twice.
    c.setCurrentMenu(QStringLiteral("bg-circle-0"));
    EXPECT_EQ(spy.size(), 2);
    // The circle has no font size, and the result is an empty optional rather than a default, so a
    // caller can tell "not set" from a value.
    EXPECT_EQ(c.getTextStyleValue(QStringLiteral("fontSize")), std::nullopt);
    c.setCurrentMenu(QStringLiteral("title"));
    EXPECT_EQ(c.getTextStyleValue(QStringLiteral("fontSize")), Json(30));
}

TEST(CoverDesignerControllerTest, HistoryKeepsFortyStepsAndDropsVanishedSelections) {
    CoverDesignerController c(fixtureDraft(0));
    // 41 commits give the titles t0 to t40. The stack holds 40 snapshots, so the oldest, the draft
    // without a title, has been pushed out, and 40 undos end at t0. The revision is not capped and
    // counts 41.
    for (int i = 0; i < 41; ++i) {
        CoverDesignDraft next = c.draft();
        next.title = QStringLiteral("t%1").arg(i);
        c._commitDraft(next);
    }
    EXPECT_EQ(c.undoStack().size(), 40);
    EXPECT_EQ(c.revision(), 41);
    // The draft given at construction (no title) is out of reach.
    for (int i = 0; i < 40; ++i) c.undo();
    EXPECT_FALSE(c.canUndo());
    EXPECT_EQ(c.draft().title, QStringLiteral("t0"));
    EXPECT_EQ(c.redoStack().size(), 40);
    c.redo();
    // Committing the same draft again still counts as a commit: it discards the redo steps that
    // were left.
    c._commitDraft(c.draft());
    EXPECT_FALSE(c.canRedo());

    CoverDesignerController added(fixtureDraft(0));
    added.setCurrentMenu(QStringLiteral("title"));
    added.addText();
    EXPECT_EQ(added.selectedLayerId(), QStringLiteral("bgItem:0"));
    // A menu that belongs to no layer is set, so the undo below can show that it drops the
    // selection of the vanished item but leaves the menu alone.
    added.setCurrentMenu(QStringLiteral("custom-menu"));
    QSignalSpy spy(&added, &CoverDesignerController::changed);
    added.undo();
    EXPECT_EQ(added.selectedLayerId(), std::nullopt);
    EXPECT_EQ(added.currentMenu(), QStringLiteral("custom-menu"));
    EXPECT_EQ(spy.size(), 1);
    spy.clear();
    added.undo();
    // With nothing left to undo the call is silent, so views are not refreshed for nothing.
    EXPECT_EQ(spy.size(), 0);
}

TEST(CoverDesignerControllerTest, SizesAndRectanglesInPageUnits) {
    CoverDesignerController c(fixtureDraft(0), failing);
    const QSizeF page(300, 400);
    struct Row {
        const char *layer;
        const char *slot;
        CoverDesignerLayerKind kind;
        QSizeF size;
    };
    const Row rows[] = {
        {R"({"style":{},"text":"abcde"})", "bgItem", CoverDesignerLayerKind::text, {105.6, 36.8}},
        {R"({"style":{},"text":""})", "bgItem", CoverDesignerLayerKind::text, {21.12, 36.8}},
        // A text slot that holds no text counts the characters of its slot name.
        {R"({"style":{}})", "title", CoverDesignerLayerKind::text, {105.6, 36.8}},
        {R"({"style":{"fontSize":10,"lineHeight":2},"text":"ab","layout":{"transform":{"scale":2,"scaleX":1}}})",
         "bgItem", CoverDesignerLayerKind::text, {17.6, 56}},
        {R"({"style":{"shape":"circle"}})", "bgItem", CoverDesignerLayerKind::node, {112, 112}},
        {R"({"style":{"shape":"rect"}})", "bgItem", CoverDesignerLayerKind::node, {123.2, 67.2}},
        {R"({"style":{"extra":{"width":50,"height":20}},"layout":{"transform":{"scale":2}}})", "bgItem",
         CoverDesignerLayerKind::node, {100, 40}},
        {R"({"style":{},"image":""})", "bgItem", CoverDesignerLayerKind::image, {198, 104}},
        {R"({"style":{}})", "background", CoverDesignerLayerKind::background, {300, 400}},
    };
    // The estimate is characters × font size × 0.88: "abcde" at the default 24 gives 5 × 24 × 0.88
    // = 105.6. Empty text counts as one character, 21.12, so the box never has zero width. In the
    // fourth row scaleX 1 replaces scale 2 for the width, 2 × 10 × 0.88 = 17.6, while the height,
    // lacking a scaleY, still doubles to 56. A size given in extra is multiplied by the scale: 50
    // × 20 becomes 100 × 40.
    for (const Row &row : rows) {
        const CoverLayerModel layer = CoverLayerModel::fromJson(Json::parse(row.layer), QString::fromLatin1(row.slot));
        const QSizeF size = c._sizeForLayer(layer, page, row.kind);
        EXPECT_NEAR(size.width(), row.size.width(), 1e-9) << row.layer;
        EXPECT_NEAR(size.height(), row.size.height(), 1e-9) << row.layer;
    }
    CoverDesignerLayerEntry entry;
    entry.kind = CoverDesignerLayerKind::node;
    entry.layer = CoverLayerModel::fromJson(Json::parse(R"({"style":{"extra":{"width":40,"height":20}}})"), "bgItem");
    // Position 0 is the page's centre, (150, 200), so a 40 × 20 box begins at (130, 190). At x =
    // 0.5 the centre reaches the right edge, 300, and the box may hang over it.
    EXPECT_EQ(c.rectForLayer(entry), QRectF(130, 190, 40, 20));
    entry.layer.layout.transform.x = 0.5;
    EXPECT_EQ(c.rectForLayer(entry).center(), QPointF(300, 200));

    // A real layout measures the text: wider for more characters, and never the estimate.
    CoverDesignerController measured(fixtureDraft(0));
    const CoverLayerModel shortText = CoverLayerModel::fromJson(Json::parse(R"({"style":{},"text":"ab"})"), "bgItem");
    const CoverLayerModel longText = CoverLayerModel::fromJson(Json::parse(R"({"style":{},"text":"abcdef"})"), "bgItem");
    // Real widths depend on the fonts present, so just the relation is checked, and that the
    // result is not the estimate of 2 × 24 × 0.88 = 42.24.
    EXPECT_GT(measured._naturalTextSize(longText).width(), measured._naturalTextSize(shortText).width());
    EXPECT_NE(measured._naturalTextSize(shortText).width(), 2 * 24 * 0.88);
}

TEST(CoverDesignerControllerTest, EditsStoreWhatTheirTablesSay) {
    // Rotations: reduced into [0, 360), then snapped to the first right angle within 3°.
    const std::pair<double, double> rotations[] = {{725, 5}, {-1, 360}, {178, 180}, {183, 183}, {2.99, 0},
                                                   {3, 3},   {358.5, 360}, {93, 93}, {-45, 315}};
    // The limit of 3° is exclusive: 2.99 snaps to 0, but 3, 93 and 183 stay. -1 becomes 359 and
    // then snaps to 360, which is stored as 360 and not turned back into 0. 725 loses two full
    // turns and gives 5.
    for (const auto &[given, stored] : rotations) {
        CoverDesignerController c(fixtureDraft(1));
        c.selectLayer(QStringLiteral("bgItem:0"));
        c.updateSelectedRotation(given);
        EXPECT_DOUBLE_EQ(bgItem(c, 0).layout.transform.rotation, stored) << given;
    }

    // One edit, the style key it must write and the value expected there after rounding.
    struct Setter {
        const char *name;
        std::function<void(CoverDesignerController &)> call;
        const char *key;
        Json stored;
    };
    const Setter setters[] = {
        {"font size", [](auto &c) { c.updateFontSize(31.5); }, "fontSize", Json(32)},
        {"letter spacing", [](auto &c) { c.updateLetterSpacing(-2.5); }, "letterSpacing", Json(-3)},
        {"line height", [](auto &c) { c.updateLineHeight(1.26); }, "lineHeight", Json(1.3)},
        {"style value", [](auto &c) { c.updateTextStyleValue(QStringLiteral("strength"), 0.456); }, "strength", Json(0.46)},
        {"opacity", [](auto &c) { c.updateOpacity(0.5); }, "opacity", Json(0.5)},
        {"layer colour", [](auto &c) { c.updateLayerColor(QStringLiteral("#00ff00")); }, "background",
         Json::parse(R"({"hex":"#00ff00"})")},
        {"text colour", [](auto &c) { c.updateTextColor(QStringLiteral("#abcdef")); }, "fill", Json("#abcdef")},
        {"bold", [](auto &c) { c.updateBold(true); }, "bold", Json(true)},
        {"align", [](auto &c) { c.updateTextAlign(QStringLiteral("left")); }, "textAlign", Json("left")},
    };
    // Halves are rounded away from zero, 31.5 to 32 and -2.5 to -3. Line height keeps one decimal,
    // 1.26 to 1.3, and a general style value two, 0.456 to 0.46. The layer colour is stored as an
    // object with hex, the text colour as a plain string.
    for (const Setter &setter : setters) {
        // The title changes although its style is locked: the lock guards background items only.
        CoverDesignerController c(fixtureDraft(1));
        c.setCurrentMenu(QStringLiteral("title"));
        setter.call(c);
        EXPECT_EQ(c.page()->title->style[setter.key], setter.stored) << setter.name;
        // Each edit raises the page's change count by one and adds one step, and it must leave the
        // description and the number of pages alone.
        EXPECT_EQ(c.page()->changeCount, 1) << setter.name;
        EXPECT_EQ(c.undoStack().size(), 1) << setter.name;
        EXPECT_TRUE(c.page()->description) << setter.name;
        EXPECT_EQ(c.draft().pages.size(), 1) << setter.name;
        // A menu that addresses no layer does nothing.
        CoverDesignerController logo(fixtureDraft(1));
        logo.setCurrentMenu(QStringLiteral("logo"));
        setter.call(logo);
        EXPECT_FALSE(logo.canUndo()) << setter.name;
    }
}

TEST(CoverDesignerControllerTest, ResizesLocksAndTexts) {
    // A circle resized to 80 × 60 at scale 1; a rect to 110 × 60.
    CoverDesignerController c(fixtureDraft(2));
    c.selectLayer(QStringLiteral("bgItem:0"));
    c.updateSelectedRect(QRectF(110, 170, 80, 60));
    const Json &extra = bgItem(c, 0).style["extra"];
    EXPECT_EQ(extra["width"], 80.0);
    EXPECT_EQ(extra["height"], 60.0);
    EXPECT_EQ(extra["outerRadius"], 30.0);
    // The rectangle's centre is (150, 200), the middle of the page, so the position stays 0. For
    // the circle the outer radius is half the shorter side, 60 / 2 = 30.
    EXPECT_DOUBLE_EQ(bgItem(c, 0).layout.transform.x, 0);
    EXPECT_DOUBLE_EQ(bgItem(c, 0).layout.transform.y, 0);

    CoverDesignerController rect(CoverDesignDraft::fromJson(Json::parse(
        R"({"pages":[{"bgItems":[{"style":{"shape":"rect"},"layout":{"transform":{"scale":1}}}]}]})")));
    rect.selectLayer(QStringLiteral("bgItem:0"));
    rect.updateSelectedRect(QRectF(0, 0, 110, 60));
    // This box has the same shorter side as the circle's above, yet its radius is 50 and not 30:
    // the radius depends on the shape.
    EXPECT_NEAR(bgItem(rect, 0).style["extra"]["outerRadius"].get<double>(), 50.0, 1e-9);

    // A text's natural width of 100 (fixed by a measurer) resized to 150 wide scales by 1.5.
    class Hundred final : public CoverTextMeasurer {
    public:
        // The width is given in multiples of the font size, so 100 / 24 at the default size of 24
        // comes to 100.
        LineMetrics measureLine(const QString &, const CoverTextFont &) const override { return {100.0 / 24.0, false}; }
    };
    const Hundred hundred;
    CoverDesignerController text(
        CoverDesignDraft::fromJson(Json::parse(R"({"pages":[{"bgItems":[{"style":{},"text":"T"}]}]})")), hundred);
    text.selectLayer(QStringLiteral("bgItem:0"));
    text.updateSelectedRect(QRectF(0, 0, 150, 10));
    // The width alone decides: 150 / 100 = 1.5 is used for both axes, although the rectangle is
    // just 10 high, so the letters are not distorted. The common scale keeps its 1.0.
    EXPECT_DOUBLE_EQ(*bgItem(text, 0).layout.transform.scaleX, 1.5);
    EXPECT_DOUBLE_EQ(*bgItem(text, 0).layout.transform.scaleY, 1.5);
    EXPECT_DOUBLE_EQ(bgItem(text, 0).layout.transform.scale, 1.0);
    // Non-finite rectangles never enter the document.
    text.updateSelectedRect(QRectF(std::nan(""), 0, std::numeric_limits<double>::infinity(), 10));
    EXPECT_TRUE(std::isfinite(bgItem(text, 0).layout.transform.x));
    EXPECT_TRUE(std::isfinite(*bgItem(text, 0).layout.transform.scaleX));
    text.updateTextContent(QStringLiteral("new"));
    EXPECT_EQ(bgItem(text, 0).textItem()->text, QStringLiteral("new"));

    // A locked item: edits commit but change nothing except the change count.
    Json locked = Json::parse(R"({"pages":[{"bgItems":[{"style":{"locked":true},"text":"L"}]}]})");
    CoverDesignerController guard(CoverDesignDraft::fromJson(locked));
    guard.selectLayer(QStringLiteral("bgItem:0"));
    guard.updateSelectedRotation(45);
    EXPECT_TRUE(guard.canUndo());
    EXPECT_DOUBLE_EQ(bgItem(guard, 0).layout.transform.rotation, 0);
    EXPECT_EQ(guard.page()->changeCount, 1);
    guard.updateTextContent(QStringLiteral("no"));
    // Retyping a locked text does not even commit, unlike the rotation above, so the stack still
    // holds one step.
    EXPECT_EQ(guard.undoStack().size(), 1);
    guard.deleteSelectedBgItem();
    // The lock protects the content of an item, not its presence: it can still be deleted.
    EXPECT_TRUE(guard.page()->bgItems.isEmpty());

    // The title's text is the work's: it is never retyped here.
    CoverDesignerController title(fixtureDraft(0));
    title.selectLayer(QStringLiteral("title"));
    title.updateTextContent(QStringLiteral("Other"));
    EXPECT_FALSE(title.canUndo());
}

TEST(CoverDesignerControllerTest, AdditionsMovesDeletionsAndTheBanner) {
    CoverDesignerController c(fixtureDraft(2));
    {
        const test::LocaleScope chinese(QStringLiteral("zh"));
        c.addText();
    }
    // Two items were there, so this is number 3. Texts and images go in at index 0, while shapes
    // are appended at the end; that is why the star below gets index 3 and the icon 4.
    EXPECT_EQ(bgItem(c, 0).textItem()->text, QStringLiteral("文本 3"));
    EXPECT_EQ(c.selectedLayerId(), QStringLiteral("bgItem:0"));
    EXPECT_EQ(c.currentMenu(), QStringLiteral("bg-text-0"));
    EXPECT_EQ(bgItem(c, 0).style["fontSize"], 22);
    // Adding an item is undoable but leaves the page's change count unset, unlike the edits of an
    // existing layer.
    EXPECT_EQ(c.page()->changeCount, std::nullopt);

    c.addBgItem(QStringLiteral("star"));
    EXPECT_NEAR(bgItem(c, 3).layout.transform.x, 0.04, 1e-12);
    EXPECT_EQ(c.currentMenu(), QStringLiteral("bg-star-3"));
    EXPECT_EQ(c.selectedLayerId(), QStringLiteral("bgItem:3"));
    EXPECT_TRUE(bgItem(c, 3).isNode());
    c.addBgItem(QStringLiteral("icon"));
    EXPECT_EQ(bgItem(c, 4).style["extra"]["icon"], "star_fill");

    c.addImage();
    EXPECT_TRUE(bgItem(c, 0).imageItem());
    EXPECT_EQ(c.currentMenu(), QStringLiteral("bg-image-0"));
    EXPECT_EQ(c.undoStack().size(), 4);

    // Moving down: the selection follows the moved item, so handles and menus agree.
    const Json moved = bgItem(c, 0).toJson();
    // The item is compared by its JSON because its index, and with it its layer id and menu name,
    // changes with the move.
    QSignalSpy spy(&c, &CoverDesignerController::changed);
    c.moveSelectedBgItemDown();
    EXPECT_EQ(bgItem(c, 1).toJson(), moved);
    EXPECT_EQ(c.selectedLayerId(), QStringLiteral("bgItem:1"));
    EXPECT_EQ(c.currentMenu(), QStringLiteral("bg-image-1"));
    // A move sends two signals, so a listener must cope with being called again for one action.
    EXPECT_EQ(spy.size(), 2);
    c.moveSelectedBgItemUp();
    EXPECT_EQ(bgItem(c, 0).toJson(), moved);
    EXPECT_EQ(c.selectedLayerId(), QStringLiteral("bgItem:0"));
    // Remembered because moving up from index 0 must not commit; the count is used again further
    // down.
    const qsizetype steps = c.undoStack().size();
    c.moveSelectedBgItemUp();
    EXPECT_EQ(c.undoStack().size(), steps);

    c.deleteSelectedBgItem();
    // Two fixture items, a text, a star, an icon and an image made six, less the deleted one.
    EXPECT_EQ(c.page()->bgItems.size(), 5);
    EXPECT_EQ(c.selectedLayerId(), std::nullopt);
    EXPECT_EQ(c.currentMenu(), QStringLiteral("background"));

    // An index past the end still commits, unchanged.
    c.selectLayer(QStringLiteral("bgItem:40"));
    c.deleteSelectedBgItem();
    EXPECT_EQ(c.page()->bgItems.size(), 5);
    // Two more than remembered: the real deletion and the one that found no item.
    EXPECT_EQ(c.undoStack().size(), steps + 2);

    spy.clear();
    c.ensureBanner();
    ASSERT_TRUE(c.page()->banner);
    EXPECT_EQ(c.page()->banner->style["extra"]["width"], 260);
    EXPECT_EQ(spy.size(), 2);
    const qsizetype withBanner = c.undoStack().size();
    // The second call finds the banner in place and commits nothing, so it may be called before
    // every use without filling the history.
    c.ensureBanner();
    EXPECT_EQ(c.undoStack().size(), withBanner);

    // The delegating background edits touch neither selection nor menu.
    c.setCurrentMenu(QStringLiteral("title"));
    c.applySolidColor(QStringLiteral("#112233"));
    EXPECT_EQ(c.currentMenu(), QStringLiteral("title"));
    EXPECT_EQ(c.page()->background->style["color"]["hex"], "#112233");
    c.selectLayer(QStringLiteral("background"));
    c.toggleSelectedVisibility();
    EXPECT_TRUE(c.backgroundHidden());
}

TEST(CoverDesignerControllerTest, AGestureIsOneUndoStep) {
    CoverDesignerController c(fixtureDraft(2));
    c.setCurrentMenu(QStringLiteral("title"));
    c.updateFontSize(40);
    c.selectLayer(QStringLiteral("bgItem:1"));
    // This copy must match the draft exactly after one undo, which shows that the gesture restores
    // its starting point and not the state before its last move.
    const CoverDesignDraft before = c.draft();
    const qint64 revision = c.revision();
    QSignalSpy spy(&c, &CoverDesignerController::changed);
    c.beginGesture();
    for (int i = 0; i < 60; ++i) c.updateSelectedRect(QRectF(10 + i, 20, 40, 40));
    // While the gesture is open the 60 updates reach the draft, the revision and the listeners,
    // but not the undo stack, which still holds the font size edit alone. The step is added when
    // the gesture ends; without this a single drag would push older steps past the limit of 40.
    EXPECT_EQ(c.undoStack().size(), 1);
    EXPECT_EQ(c.revision(), revision + 60);
    EXPECT_EQ(spy.size(), 60);
    c.endGesture();
    EXPECT_EQ(c.undoStack().size(), 2);
    // One change count for the whole drag, and the earlier edit is still one undo away.
    EXPECT_EQ(c.page()->changeCount, before.currentCover->changeCount.value_or(0) + 1);
    // The last rectangle starts at 10 + 59 = 69 and is 40 wide, so its centre is 89. Divided by
    // 300, less 0.5, that is the stored x.
    EXPECT_NEAR(bgItem(c, 1).layout.transform.x, (69.0 + 20) / 300 - 0.5, 1e-12);
    c.undo();
    EXPECT_EQ(c.draft(), before);
    c.undo();
    EXPECT_EQ(c.page()->title->style["fontSize"], 30);

    // A press that moved nothing leaves no step; a call outside a gesture stays one commit.
    CoverDesignerController still(fixtureDraft(1));
    still.selectLayer(QStringLiteral("bgItem:0"));
    still.beginGesture();
    still.endGesture();
    // Opening and closing a gesture without an update leaves nothing to undo.
    EXPECT_FALSE(still.canUndo());
    still.updateSelectedRotation(10);
    still.updateSelectedRotation(20);
    EXPECT_EQ(still.undoStack().size(), 2);
    // A commit of its own during a gesture closes the gesture first.
    still.beginGesture();
    still.updateSelectedRotation(30);
    still.addText();
    // Two rotations, the interrupted gesture and the added text make four. If the gesture stayed
    // open, the addition would melt into it and could not be undone separately.
    EXPECT_EQ(still.undoStack().size(), 4);
    EXPECT_FALSE(still.inGesture());
}

namespace {

// The shipped Caladea file behind a catalogue of our own.
struct DesignerFonts {
    // The loader and the service are given raw pointers to the members above them. Since members
    // are destroyed in reverse order, the fixture lets go of the service first and the catalogues
    // later.
    std::shared_ptr<test::MapAssetBundle> bundle = std::make_shared<test::MapAssetBundle>();
    std::unique_ptr<AppFontCatalog> catalog;
    std::unique_ptr<AppFontCatalog> loaderCatalog;
    std::unique_ptr<RuntimeFontLoader> loader;
    std::shared_ptr<CoverFontService> service;

    DesignerFonts() {
        bundle->put(AppFontCatalog::assetPath, QByteArray(R"([
            {"id": "system-default", "name": "系统字体", "englishName": "System font", "family": "none", "isSystem": true},
            {"id": "caladea", "name": "卡拉迪亚", "family": "caladea", "asset": "fonts/caladea.ttf"}
        ])"));
        const ResourceAssetBundle shipped;
        // The font's bytes are copied under the name used in the catalogue above, so the load runs
        // on a real font file while the list stays limited to two entries.
        bundle->put(QStringLiteral("fonts/caladea.ttf"), shipped.load(QStringLiteral("assets/cover/legacy/ttf/Caladea-Regular.ttf")));
        catalog = std::make_unique<AppFontCatalog>(bundle);
        loaderCatalog = std::make_unique<AppFontCatalog>(bundle);
        loader = std::make_unique<RuntimeFontLoader>(loaderCatalog.get(), bundle);
        service = std::make_shared<CoverFontService>(catalog.get(), loader.get());
        // The service is passed as an argument and not captured. The lambda is a temporary, and
        // its captures would be gone once the coroutine resumes, whereas parameters are copied
        // into the coroutine's frame.
        test::startDetached([](CoverFontService *s) -> QCoro::Task<bool> {
            co_await s->initialize();
            co_return true;
        }(service.get()));
        // The constructor returns after the fonts have appeared or the wait has run out; the test
        // asserts on the list itself before using it.
        test::waitUntil([this] { return !service->fonts().isEmpty(); });
    }
};

// The first item and the title have a family and the second item has none, so both a replaced and
// a wrongly added family can be seen.
Json textItems() {
    return Json::parse(R"({"pages":[{"bgItems":[{"style":{"fontFamily":"old"},"text":"a"},{"style":{},"text":"b"}],
                                    "title":{"style":{"fontFamily":"old"},"text":"T"}}]})");
}

} // namespace

TEST(CoverDesignerControllerTest, AFontLandsOnTheLayerItWasChosenFor) {
    DesignerFonts fonts;
    ASSERT_FALSE(fonts.service->fonts().isEmpty());

    // The menu moves on during the load: the font still lands on the first layer.
    CoverDesignerController c(CoverDesignDraft::fromJson(textItems()), CoverTextMeasurer::qt(), fonts.service);
    c.setCurrentMenu(QStringLiteral("bg-text-0"));
    auto done = test::startDetached([](CoverDesignerController *c) -> QCoro::Task<bool> {
        co_await c->updateFontFamily(QStringLiteral("caladea"));
        co_return true;
    }(&c));
    // Runs while the load is pending. The layer must be fixed at the time of the call: reading the
    // menu again afterwards would put the font on the second text.
    c.setCurrentMenu(QStringLiteral("bg-text-1"));
    ASSERT_TRUE(test::waitUntil([&] { return done->has_value(); }));
    ASSERT_TRUE(bgItem(c, 0).style["fontFamily"].is_string());
    // The family name comes out of loading the font, so the test asks for some other string than
    // "old" and does not name it.
    EXPECT_NE(bgItem(c, 0).style["fontFamily"], "old");
    EXPECT_FALSE(bgItem(c, 1).style.contains("fontFamily"));
    EXPECT_EQ(c.undoStack().size(), 1);

    // The system font removes the family at once.
    c.setCurrentMenu(QStringLiteral("title"));
    auto system = test::startDetached([](CoverDesignerController *c) -> QCoro::Task<bool> {
        co_await c->updateFontFamily(QStringLiteral("system-default"));
        co_return true;
    }(&c));
    // No wait here: removing the family needs no load, so the coroutine has finished by the time
    // startDetached returns.
    EXPECT_TRUE(system->has_value());
    EXPECT_FALSE(c.page()->title->style.contains("fontFamily"));

    // The layer is deleted meanwhile: nothing lands anywhere. (A fresh service loads anew.)
    DesignerFonts again;
    CoverDesignerController d(CoverDesignDraft::fromJson(textItems()), CoverTextMeasurer::qt(), again.service);
    d.setCurrentMenu(QStringLiteral("bg-text-1"));
    auto deleted = test::startDetached([](CoverDesignerController *c) -> QCoro::Task<bool> {
        co_await c->updateFontFamily(QStringLiteral("caladea"));
        co_return true;
    }(&d));
    // Deletes the item the pending load was meant for. When the load ends it must find its target
    // gone and neither write to the remaining item nor commit, so the deletion is the one step in
    // the history.
    d.deleteSelectedBgItem();
    ASSERT_TRUE(test::waitUntil([&] { return deleted->has_value(); }));
    EXPECT_EQ(d.page()->bgItems.size(), 1);
    EXPECT_EQ(bgItem(d, 0).style["fontFamily"], "old");
    EXPECT_EQ(d.undoStack().size(), 1);

    // The controller goes away during the load: the load ends without touching it.
    DesignerFonts third;
    auto *gone = new CoverDesignerController(CoverDesignDraft::fromJson(textItems()), CoverTextMeasurer::qt(), third.service);
    gone->setCurrentMenu(QStringLiteral("bg-text-0"));
    auto orphan = test::startDetached([](CoverDesignerController *c) -> QCoro::Task<bool> {
        co_await c->updateFontFamily(QStringLiteral("caladea"));
        co_return true;
    }(gone));
    // The controller is on the heap so that it can be destroyed while its coroutine is suspended.
    // After resuming, the coroutine must see that its owner is gone before using any member, and
    // it must still finish, or the wait below would run out.
    delete gone;
    ASSERT_TRUE(test::waitUntil([&] { return orphan->has_value(); }));

    // An unknown font commits nothing.
    CoverDesignerController unknown(CoverDesignDraft::fromJson(textItems()), CoverTextMeasurer::qt(), fonts.service);
    unknown.setCurrentMenu(QStringLiteral("title"));
    auto none = test::startDetached([](CoverDesignerController *c) -> QCoro::Task<bool> {
        co_await c->updateFontFamily(QStringLiteral("nope"));
        co_return true;
    }(&unknown));
    // The call ends normally for an id the catalogue does not have: it raises nothing and leaves
    // the title's family and the history as they were.
    ASSERT_TRUE(test::waitUntil([&] { return none->has_value(); }));
    EXPECT_FALSE(unknown.canUndo());
}
