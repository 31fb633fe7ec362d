/*
 * Drives the cover canvas in a real window with mouse and key events and reads the effect from the
 * controller, the undo stack and the named items of the scene. Each host builds preferences,
 * controller, window and canvas afresh, so a test or table row starts from the same page. Page
 * units and viewport pixels differ: the 300 × 400 page is shown at 1.5 times its size, 75 pixels
 * from the left edge, and the expected numbers are converted between the two. Events are delivered
 * synchronously, and waits are used where focus, exposure or closing depends on the event loop.
 */
#include "app/platform/app_preferences.h"
#include "features/cover/presentation/designer/cover_designer_canvas.h"
#include "features/cover/presentation/designer/cover_designer_controller.h"

#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QAccessible>
#include <QApplication>
#include <QGraphicsItem>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

using namespace inkvale;

namespace {

// One text and one shape among the page's own texts, on a 300 × 400 page.
CoverDesignDraft canvasDraft() {
    // Positions are fractions of the page measured from its centre: the rect at (-0.2, -0.25) is
    // centred at (0.3 × 300, 0.25 × 400) = (90, 100), so its 60 × 40 box runs from (60, 80) to
    // (120, 120). Its size is written out, which keeps the geometry tests independent of fonts.
    // The circle is hidden on purpose, since hidden layers must still be reachable.
    return CoverDesignDraft::fromJson(Json::parse(R"({
        "design": {"width": 300, "height": 400},
        "pages": [{
            "background": {"layout": {"show": true}, "style": {"background": {"hex": "#2b4a6f"}}},
            "bgItems": [
                {"layout": {"show": true, "transform": {"x": 0, "y": 0.2, "scale": 1, "rotation": 0}},
                 "style": {"shape": "text", "fontSize": 22, "fill": "#ffffff"}, "text": "Hello"},
                {"layout": {"show": true, "transform": {"x": -0.2, "y": -0.25, "scale": 1, "rotation": 0}},
                 "style": {"shape": "rect", "background": {"hex": "#ff9800"}, "strokeWidth": 2,
                           "extra": {"width": 60, "height": 40}}},
                {"layout": {"show": false, "transform": {"x": 0.3, "y": 0.3, "scale": 1, "rotation": 0}},
                 "style": {"shape": "circle", "extra": {"width": 40, "height": 40}}}
            ],
            "title": {"layout": {"show": true, "transform": {"x": 0, "y": -0.1, "scale": 1, "rotation": 0}},
                      "style": {"fontSize": 30, "fill": "#ffffff"}, "text": "Night Road"}
        }]
    })"));
}

// The canvas alone in a 600 × 600 window, as the work page will hold it.
struct CanvasHost {
    // The order of these members matters. Destruction runs backwards, so the window and the canvas
    // it owns go before the controller that the canvas points to.
    std::shared_ptr<MemoryAppPreferences> preferences = std::make_shared<MemoryAppPreferences>();
    std::unique_ptr<CoverDesignerController> controller;
    QWidget window;
    CoverDesignerCanvas *canvas = nullptr;

    // Initialised before the constructor body runs, so the canvas is built and labelled under the
    // chosen locale.
    test::LocaleScope language;

    explicit CanvasHost(QVariantMap stored = {}, CoverDesignDraft draft = canvasDraft(), const char *locale = "en")
        : language(QString::fromLatin1(locale)) {
        // Preferences are stored before the canvas is created, so it finds them from the start.
        for (auto it = stored.cbegin(); it != stored.cend(); ++it) preferences->setValue(it.key(), it.value());
        controller = std::make_unique<CoverDesignerController>(draft);
        auto *layout = new QVBoxLayout(&window);
        // Without margins the canvas gets the full 600 × 600 window, which the expected sizes rely
        // on.
        layout->setContentsMargins(0, 0, 0, 0);
        canvas = new CoverDesignerCanvas(controller.get(), preferences);
        layout->addWidget(canvas);
        window.resize(600, 600);
        window.show();
        // Geometry and grabbed pixels count once the window is exposed. EXPECT is used because
        // ASSERT needs a function returning void and cannot stand in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QWidget *viewport() const { return canvas->viewport(); }
    QPoint at(const QString &name) const { return canvas->viewPointOf(canvas->itemNamed(name)); }
    // A page point in viewport pixels.
    QPoint page(QPointF pagePoint) const {
        // Scales first, then shifts by the page's corner: page point (90, 100) becomes (75 + 135,
        // 150) = (210, 150) in the 600 × 600 window.
        return (canvas->pageRectInView().topLeft() + pagePoint * canvas->displayScale()).toPoint();
    }
    void click(QPoint point) { QTest::mouseClick(viewport(), Qt::LeftButton, {}, point); }
    // Sends one press, several moves and one release. The moves are evenly spaced, and the last
    // one, with i equal to steps, lands exactly on the target, so rounding in between does not
    // shift the end of the drag.
    void drag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {}, int steps = 6) {
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, modifiers);
        for (int i = 1; i <= steps; ++i) {
            const QPoint point = from + (to - from) * i / steps;
            // Follows Qt's convention for a drag: a move has no button of its own but reports the
            // left one as held, while the release names the button and no longer lists it as held.
            send(QEvent::MouseMove, point, Qt::NoButton, Qt::LeftButton, modifiers);
        }
        send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, modifiers);
    }
    void send(QEvent::Type type, QPoint point, Qt::MouseButton button, Qt::MouseButtons buttons,
              Qt::KeyboardModifiers modifiers) {
        QMouseEvent event(type, point, viewport()->mapToGlobal(point), button, buttons, modifiers);
        QApplication::sendEvent(viewport(), &event);
    }
    const CoverLayerModel &item(int i) const { return controller->page()->bgItems[i]; }
};

} // namespace

TEST(CoverDesignerCanvasTest, ThePageIsFittedAndFramedByThePreferences) {
    CanvasHost host;
    // The smaller of 600 / 300 and 600 / 400 decides, so the scale is 1.5. The page becomes 450 ×
    // 600, and the 150 spare pixels are split into 75 on each side.
    EXPECT_EQ(host.canvas->fittedSize(), QSizeF(450, 600));
    EXPECT_DOUBLE_EQ(host.canvas->displayScale(), 1.5);
    EXPECT_EQ(host.canvas->pageRectInView(), QRectF(75, 0, 450, 600));
    // A width of zero gives no usable ratio, so the second size comes back unchanged.
    EXPECT_EQ(CoverDesignerCanvas::_fitPageSize(QSizeF(0, 500), QSizeF(300, 400)), QSizeF(300, 400));

    struct Row {
        const char *name;
        QVariantMap stored;
        qreal left;
        qreal right;
        qreal strip;
    };
    const Row rows[] = {
        {"defaults", {}, 9, 18, 9},
        {"half corner off", {{"cover_halfCorner", false}}, 18, 18, 9},
        {"left ratio wins", {{"cover_halfCorner", false}, {"cover_leftCornerRatio", 0.01}}, 4.5, 18, 9},
        {"solid spine", {{"cover_spineMode", "solid"}}, 9, 18, 0},
        {"perspective spine", {{"cover_spineMode", "perspective"}}, 9, 18, 0},
    };
    // The radii follow the displayed width of 450: a left ratio of 0.01 gives 4.5 and replaces the
    // 18 of the row before it. With the default half corner the left radius is half the right one,
    // 9 against 18. The strip is there in the default spine mode and gone in the solid and
    // perspective modes. A new host is needed per row because preferences are stored during
    // construction.
    for (const Row &row : rows) {
        CanvasHost framed(row.stored);
        EXPECT_DOUBLE_EQ(framed.canvas->leftCornerRadius(), row.left) << row.name;
        EXPECT_DOUBLE_EQ(framed.canvas->rightCornerRadius(), row.right) << row.name;
        EXPECT_DOUBLE_EQ(framed.canvas->spineStripWidth(), row.strip) << row.name;
    }

    // Pixels: the strip darkens the spine edge, the right corner is cut, the guides show.
    CanvasHost guided({{"cover_showGuides", true}});
    const QImage shot = guided.canvas->grab().toImage();
    // The page covers x from 75 to 525. The samples are a plain spot, a point one pixel in from
    // the spine edge, the last column of the top row, which the rounded corner leaves out, and x =
    // 300, the middle of the page, where a guide runs.
    const QColor page = shot.pixelColor(75 + 200, 100);
    const QColor spine = shot.pixelColor(75 + 1, 300);
    EXPECT_LT(spine.value(), page.value());
    EXPECT_NE(shot.pixelColor(75 + 449, 0), page);
    const QColor guide = shot.pixelColor(300, 150);
    EXPECT_GT(guide.value(), page.value());
    test::windowWithSheets(guided.window, QStringLiteral("cover-designer-canvas-guides"));
}

TEST(CoverDesignerCanvasTest, TapsPickLayersAndThePageClearsThem) {
    CanvasHost host;
    ASSERT_TRUE(host.canvas->itemNamed(QStringLiteral("cover-designer-layer-bgItem:0")));
    // The background has no region, and an empty rectangle none either.
    EXPECT_FALSE(host.canvas->itemNamed(QStringLiteral("cover-designer-layer-background")));

    host.click(host.at(QStringLiteral("cover-designer-layer-bgItem:1")));
    EXPECT_EQ(host.controller->selectedLayerId(), QStringLiteral("bgItem:1"));
    EXPECT_TRUE(host.canvas->itemNamed(QStringLiteral("active-bgItem:1")));
    EXPECT_TRUE(host.canvas->itemNamed(QStringLiteral("active-box-bgItem:1")));
    // Image and shape layers: four corners and the turn handle.
    for (const char *corner : {"topLeft", "topRight", "bottomLeft", "bottomRight"}) {
        EXPECT_TRUE(host.canvas->itemNamed(QStringLiteral("cover-designer-handle-") + QLatin1String(corner))) << corner;
    }
    EXPECT_TRUE(host.canvas->itemNamed(QStringLiteral("cover-designer-rotate-handle")));
    // The tooltip is translated text, so this holds under the host's default English locale.
    EXPECT_EQ(host.canvas->itemNamed(QStringLiteral("cover-designer-rotate-handle"))->toolTip(), QStringLiteral("Rotate"));

    // A hidden layer still has its region and is picked where it lies.
    host.click(host.at(QStringLiteral("cover-designer-layer-bgItem:2")));
    EXPECT_EQ(host.controller->selectedLayerId(), QStringLiteral("bgItem:2"));

    // A text layer: only the bottom-right corner.
    host.click(host.at(QStringLiteral("cover-designer-layer-bgItem:0")));
    EXPECT_EQ(host.controller->selectedLayerId(), QStringLiteral("bgItem:0"));
    EXPECT_TRUE(host.canvas->itemNamed(QStringLiteral("cover-designer-handle-bottomRight")));
    EXPECT_FALSE(host.canvas->itemNamed(QStringLiteral("cover-designer-handle-topLeft")));
    EXPECT_FALSE(host.canvas->itemNamed(QStringLiteral("active-bgItem:1")));

    // Outside the page nothing happens; on the empty page the selection clears.
    host.click(QPoint(30, 300));
    // x = 30 is left of the page, which begins at 75. The next click, at page point (280, 390), is
    // on the page but clear of the layers; the hidden circle ends at (260, 300).
    EXPECT_EQ(host.controller->selectedLayerId(), QStringLiteral("bgItem:0"));
    host.click(host.page(QPointF(280, 390)));
    EXPECT_EQ(host.controller->selectedLayerId(), std::nullopt);
    EXPECT_FALSE(host.canvas->itemNamed(QStringLiteral("active-bgItem:0")));

    // The background selected elsewhere shows no overlay.
    host.controller->selectLayer(QStringLiteral("background"));
    EXPECT_FALSE(host.canvas->itemNamed(QStringLiteral("active-background")));
    EXPECT_FALSE(host.canvas->itemNamed(QStringLiteral("cover-designer-rotate-handle")));
    // Picking and clearing layers went on throughout this test, and none of it entered the
    // history.
    EXPECT_FALSE(host.controller->canUndo());
}

TEST(CoverDesignerCanvasTest, HandlesReportPageRectanglesAsOneStepPerDrag) {
    CanvasHost host;
    host.controller->selectLayer(QStringLiteral("bgItem:1"));
    // The shape: 60 × 40 centred at (90, 100) in page units; (135, 150) on the canvas.
    const QPoint corner = host.at(QStringLiteral("cover-designer-handle-bottomRight"));
    // The handle's centre sits exactly on the corner of the box, so the pointer's travel equals
    // the change in size: 30 × 15 pixels are 20 × 10 page units, and 60 × 40 grows to 80 × 50.
    EXPECT_EQ(corner, host.page(QPointF(120, 120)));
    host.drag(corner, corner + QPoint(30, 15));
    const Json extra = host.item(1).style["extra"];
    EXPECT_NEAR(extra["width"].get<double>(), 60 + 30 / 1.5, 1e-9);
    EXPECT_NEAR(extra["height"].get<double>(), 40 + 15 / 1.5, 1e-9);
    // The drag sent six moves, yet undo goes back over it in one step.
    EXPECT_EQ(host.controller->undoStack().size(), 1);

    struct Row {
        const char *name;
        const char *corner;
        QPoint travel;
        Qt::KeyboardModifiers modifiers;
        // Size and fixed corner are counted from the page's own corner, without the 75 pixel
        // margin of the viewport.
        QSizeF size;          // canvas pixels
        QPointF fixedCorner;  // canvas pixels of the corner that stays, or the centre
    };
    // Each row starts from the 60 × 40 shape at (60, 80)–(120, 120) page units: 90 × 60 on the canvas.
    const Row rows[] = {
        {"free", "topLeft", {-30, -12}, {}, {120, 72}, {180, 180}},
        {"minimum", "bottomRight", {-200, -200}, {}, {44, 32}, {90, 120}},
        {"clamped", "topLeft", {-400, -400}, {}, {180, 180}, {180, 180}},
        {"aspect", "bottomRight", {45, 0}, Qt::ShiftModifier, {135, 90}, {90, 120}},
        {"about the centre", "bottomRight", {15, 9}, Qt::ControlModifier, {120, 78}, {135, 150}},
        {"alt too", "bottomRight", {15, 9}, Qt::AltModifier, {120, 78}, {135, 150}},
    };
    // From 90 × 60 on the canvas: "free" adds the travel to give 120 × 72, and "minimum" stops at
    // 44 × 32. "Clamped" grows up and left until it meets the page's corner, so it ends at 180 ×
    // 180. With Shift the height follows the width, 60 × 135 / 90 = 90. With Ctrl or Alt both
    // sides move, so 15 and 9 count twice: 120 × 78 around the unmoved centre.
    for (const Row &row : rows) {
        CanvasHost each;
        each.controller->selectLayer(QStringLiteral("bgItem:1"));
        const QPoint from = each.at(QStringLiteral("cover-designer-handle-") + QLatin1String(row.corner));
        each.drag(from, from + row.travel, row.modifiers);
        const CoverDesignerLayerEntry *entry = each.controller->selectedLayer();
        ASSERT_TRUE(entry) << row.name;
        const QRectF box = each.controller->rectForLayer(*entry);
        EXPECT_NEAR(box.width() * 1.5, row.size.width(), 0.01) << row.name;
        EXPECT_NEAR(box.height() * 1.5, row.size.height(), 0.01) << row.name;
        const QString corner = QLatin1String(row.corner);
        // Picks the point that must not have moved: the centre with Ctrl or Alt, otherwise the
        // corner opposite the dragged handle.
        const QPointF stays = row.modifiers & (Qt::ControlModifier | Qt::AltModifier) ? box.center() * 1.5
                              : corner == QLatin1String("topLeft")                   ? box.bottomRight() * 1.5
                                                                                       : box.topLeft() * 1.5;
        EXPECT_NEAR(stays.x(), row.fixedCorner.x(), 0.01) << row.name;
        EXPECT_NEAR(stays.y(), row.fixedCorner.y(), 0.01) << row.name;
        // The small negative tolerance allows for rounding in a box clamped to the page's edge.
        EXPECT_GE(box.left(), -1e-9) << row.name;
        EXPECT_GE(box.top(), -1e-9) << row.name;
        EXPECT_EQ(each.controller->undoStack().size(), 1) << row.name;
    }

    // Dragging the box moves it, kept on the page; a press that stays put changes nothing.
    CanvasHost moving;
    moving.controller->selectLayer(QStringLiteral("bgItem:1"));
    const QPoint middle = moving.page(QPointF(90, 100));
    // A press, one move to the same point and a release: the gesture opens and closes without an
    // edit, so no undo step may remain.
    moving.drag(middle, middle, {}, 1);
    EXPECT_FALSE(moving.controller->canUndo());
    // The box starts 90 pixels from the page's left edge and is pulled 600 to the left. x stops at
    // 0 while y goes on following the pointer, 30 / 1.5 = 20 units down from 80, so the axes are
    // limited independently.
    moving.drag(middle, middle + QPoint(-600, 30), {}, 30);
    EXPECT_EQ(moving.controller->undoStack().size(), 1);
    const QRectF moved = moving.controller->rectForLayer(*moving.controller->selectedLayer());
    EXPECT_NEAR(moved.left(), 0, 1e-9);
    EXPECT_NEAR(moved.top(), 80 + 30 / 1.5, 1e-9);
}

TEST(CoverDesignerCanvasTest, TheTurnHandleGivesTheAngleAboutTheBoxCentre) {
    struct Row {
        const char *name;
        QPointF offset;  // from the box centre, canvas pixels
        double stored;
    };
    const Row rows[] = {
        {"left", {-80, 0}, 270},
        {"up and left", {-60, -60}, 315},
        {"right", {80, 0}, 90},
        {"below", {0, 80}, 180},
    };
    // Angles run clockwise from straight up, where the handle rests: right is 90, below 180, left
    // 270. For (-60, -60) the result is 315, not -45. Just the direction counts, not how far the
    // pointer is from the centre.
    for (const Row &row : rows) {
        CanvasHost host;
        host.controller->selectLayer(QStringLiteral("bgItem:1"));
        const QPoint handle = host.at(QStringLiteral("cover-designer-rotate-handle"));
        // Centred 10 pixels above the box: its centre at the box top − 26.
        EXPECT_EQ(handle, host.page(QPointF(90, 80)) + QPoint(0, -26)) << row.name;
        // The centre is (210, 150) in the viewport; the handle starts above it at (210, 94), from
        // 80 × 1.5 - 26.
        const QPoint centre = host.page(QPointF(90, 100));
        host.drag(handle, centre + row.offset.toPoint(), {}, 12);
        EXPECT_DOUBLE_EQ(host.item(1).layout.transform.rotation, row.stored) << row.name;
        EXPECT_EQ(host.controller->undoStack().size(), 1) << row.name;
    }
}

TEST(CoverDesignerCanvasTest, ADoubleClickRetypesFreeTextsOnly) {
    CanvasHost host;
    const QPoint text = host.at(QStringLiteral("cover-designer-layer-bgItem:0"));
    QTest::mouseDClick(host.viewport(), Qt::LeftButton, {}, text);
    EXPECT_EQ(host.controller->selectedLayerId(), QStringLiteral("bgItem:0"));
    // The double-click both selects the layer and opens the dialog, which must exist before its
    // field can be looked up.
    ASSERT_TRUE(host.canvas->textDialog());
    auto *field = host.canvas->textDialog()->findChild<QPlainTextEdit *>();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->toPlainText(), QStringLiteral("Hello"));
    // Focus arrives through the event loop, hence the wait instead of a direct check.
    EXPECT_TRUE(test::waitUntil([&] { return field->hasFocus(); }));
    test::windowWithSheets(host.window, QStringLiteral("cover-designer-text-dialog"));
    field->setPlainText(QStringLiteral("Goodbye"));
    host.canvas->textDialog()->findChild<QPushButton *>(QStringLiteral("cover-designer-text-confirm"))->click();
    EXPECT_EQ(host.item(0).textItem()->text, QStringLiteral("Goodbye"));
    // The new text is in the document as soon as the button is clicked, but the dialog may take
    // some turns of the event loop to go.
    EXPECT_TRUE(test::waitUntil([&] { return !host.canvas->textDialog(); }));

    // The title follows the work: a double-click only selects it.
    const QPoint title = host.at(QStringLiteral("cover-designer-layer-title"));
    QTest::mouseDClick(host.viewport(), Qt::LeftButton, {}, title);
    EXPECT_EQ(host.controller->selectedLayerId(), QStringLiteral("title"));
    EXPECT_FALSE(host.canvas->textDialog());

    // Close changes nothing.
    host.controller->selectLayer(QStringLiteral("bgItem:0"));
    host.canvas->setFocus();
    // Return on the selected free text opens the same dialog, giving keyboard users the path a
    // double-click offers.
    QTest::keyClick(host.canvas, Qt::Key_Return);
    ASSERT_TRUE(host.canvas->textDialog());
    host.canvas->textDialog()->findChild<QPushButton *>(QStringLiteral("cover-designer-text-close"))->click();
    EXPECT_EQ(host.item(0).textItem()->text, QStringLiteral("Goodbye"));
    // The one step is the confirmed "Goodbye"; opening the dialog again and closing it added none.
    EXPECT_EQ(host.controller->undoStack().size(), 1);
}

TEST(CoverDesignerCanvasTest, TheKeyboardWalksMovesAndLeavesTheLayers) {
    CanvasHost host;
    auto *before = new QPushButton(QStringLiteral("before"));
    auto *after = new QPushButton(QStringLiteral("after"));
    // The two buttons share the layout with the canvas and take height from it, so the scale is no
    // longer taken to be 1.5 below but read from the canvas.
    host.window.layout()->addWidget(before);
    host.window.layout()->addWidget(after);
    QWidget::setTabOrder(before, host.canvas);
    QWidget::setTabOrder(host.canvas, after);
    before->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return before->hasFocus(); }));

    QStringList walked;
    // The first Tab enters the canvas and selects its first layer, and each further one moves on
    // by one layer, the hidden circle included. The background is not part of the walk. The loop
    // stops early if focus leaves, so a failure shows as a short list.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (!host.canvas->hasFocus()) break;
        walked << host.controller->selectedLayerId().value_or(QString());
    }
    EXPECT_EQ(walked, QStringList({"bgItem:0", "bgItem:1", "bgItem:2", "title"}));
    // Past the last layer Tab is passed on to the next widget, so the canvas does not trap the
    // focus.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(after->hasFocus());
    QTest::keyClick(after, Qt::Key_Backtab);
    EXPECT_TRUE(host.canvas->hasFocus());

    // Arrows move by one canvas pixel, Shift by ten; a held key is one step.
    host.controller->selectLayer(QStringLiteral("bgItem:1"));
    const double x = host.item(1).layout.transform.x;
    const double scale = host.canvas->displayScale();
    QTest::keyClick(host.canvas, Qt::Key_Right);
    // One canvas pixel is 1 / scale page units, and positions are stored as fractions of the page,
    // hence the division by 300 for x and by 400 for y.
    EXPECT_NEAR(host.item(1).layout.transform.x, x + 1 / scale / 300, 1e-12);
    QTest::keyClick(host.canvas, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_NEAR(host.item(1).layout.transform.y, -0.25 + 10 / scale / 400, 1e-12);
    EXPECT_EQ(host.controller->undoStack().size(), 2);
    // A held key is a press, five auto-repeated presses and one release. That is six pixels left
    // after one right, so x ends five pixels left of its start, and the hold adds one step to the
    // two already there.
    QTest::sendKeyEvent(QTest::Press, host.canvas, Qt::Key_Left, QString(), {});
    for (int i = 0; i < 5; ++i) {
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Left, {}, QString(), true);
        QApplication::sendEvent(host.canvas, &repeat);
    }
    QTest::sendKeyEvent(QTest::Release, host.canvas, Qt::Key_Left, QString(), {});
    EXPECT_EQ(host.controller->undoStack().size(), 3);
    EXPECT_NEAR(host.item(1).layout.transform.x, x - 5 / scale / 300, 1e-12);

    QTest::keyClick(host.canvas, Qt::Key_Escape);
    EXPECT_EQ(host.controller->selectedLayerId(), std::nullopt);

    // Screen readers hear one child per layer, by its label, and which is selected.
    host.controller->selectLayer(QStringLiteral("title"));
    QAccessibleInterface *canvas = QAccessible::queryAccessibleInterface(host.canvas);
    ASSERT_TRUE(canvas);
    EXPECT_EQ(canvas->text(QAccessible::Name), QStringLiteral("Cover layers"));
    QStringList names;
    int selected = -1;
    // The children come in the same order as the Tab walk, so the title is child 3. Labels count
    // background elements from 1, while layer ids count from 0.
    for (int i = 0; i < canvas->childCount(); ++i) {
        names << canvas->child(i)->text(QAccessible::Name);
        if (canvas->child(i)->state().selected) selected = i;
    }
    EXPECT_EQ(names, QStringList({"Background element 1", "Background element 2", "Background element 3", "Title"}));
    EXPECT_EQ(selected, 3);
}
