/*
 * Shows the cover draft as a page fitted into the viewport and turns pointer and key input into
 * edits on the designer controller. The controller's changed signal runs _rebuild, which hands the
 * draft to the page item, keeps one region item per layer that can be picked, and places an
 * overlay on the selected layer. Items work in fitted-page units, and _reportRect divides by
 * _scale to give the controller page units. Handles don't move themselves: they report a new box
 * or angle, and the next rebuild places them. Each drag lies between beginGesture and endGesture,
 * so the two must stay paired.
 */
#include "features/cover/presentation/designer/cover_designer_canvas.h"

#include "app/platform/app_preferences.h"
#include "features/cover/presentation/cover_page_painter.h"
#include "features/cover/presentation/cover_static_preview.h"
#include "features/cover/presentation/designer/cover_box_geometry.h"
#include "features/cover/presentation/designer/cover_designer_controller.h"
#include "features/cover/presentation/designer/cover_layer_label.h"
#include "l10n/localization_runtime.h"
#include "shared/presentation/canvas_node_item.h"

#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace inkvale {

namespace {

const QColor accent(0xFF, 0x6B, 0x22);

// A layer's region and the overlay's frame share this name; the region drops it while selected, so
// a lookup finds the item that then takes the pointer.
QString regionName(const QString &id) { return QStringLiteral("cover-designer-layer-") + id; }

// A rectangle whose spine-side (left) corners and outer (right) corners round differently.
QPainterPath coverPagePath(QSizeF size, qreal left, qreal right) {
    const qreal w = size.width();
    const qreal h = size.height();
    // Each radius is capped at half the shorter side so that neighbouring arcs can't overlap: on a
    // 300 by 400 page the cap is 150.
    left = std::clamp(left, 0.0, std::min(w, h) / 2);
    right = std::clamp(right, 0.0, std::min(w, h) / 2);
    QPainterPath path;
    path.moveTo(left, 0);
    path.lineTo(w - right, 0);
    // arcTo counts angles counter-clockwise from three o'clock, so starting at 90 and sweeping -90
    // runs clockwise from the top edge to the right edge. With a radius of 0 the rectangle is
    // null, the arc adds nothing, and the corner stays square.
    path.arcTo(w - 2 * right, 0, 2 * right, 2 * right, 90, -90);
    path.lineTo(w, h - right);
    path.arcTo(w - 2 * right, h - 2 * right, 2 * right, 2 * right, 0, -90);
    path.lineTo(left, h);
    path.arcTo(0, h - 2 * left, 2 * left, 2 * left, 270, -90);
    path.lineTo(0, left);
    path.arcTo(0, 0, 2 * left, 2 * left, 180, -90);
    path.closeSubpath();
    return path;
}

} // namespace

namespace detail {

// The page: the renderer's picture of the draft, drawn once per revision and size, clipped to
// the cover's corners, with the spine strip and the guides over it. It takes no pointer.
class CoverCanvasPageItem : public QGraphicsObject {
public:
    // When a picture arrives the cached image must be dropped as well, because update() alone
    // would paint the old one again.
    explicit CoverCanvasPageItem(CoverDesignerCanvas *canvas) : _canvas(canvas), _loads(new CoverPageImageLoads(this)) {
        setAcceptedMouseButtons(Qt::NoButton);
        setObjectName(QStringLiteral("cover-designer-page"));
        connect(_loads, &CoverPageImageLoads::arrived, this, [this] {
            _image = QImage();
            update();
        });
    }

    // prepareGeometryChange has to come before _fitted is written, since boundingRect is read from
    // it. The cached image survives when revision and size are both unchanged, so a draft altered
    // under the same revision would not show.
    void setPage(const CoverDesignDraft &draft, qint64 revision, QSizeF fitted) {
        if (fitted != _fitted) prepareGeometryChange();
        if (revision != _revision || fitted != _fitted) _image = QImage();
        _draft = draft;
        _revision = revision;
        _fitted = fitted;
        update();
    }

    QRectF boundingRect() const override { return QRectF(QPointF(0, 0), _fitted); }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *widget) override {
        if (_fitted.isEmpty()) return;
        const qreal ratio = widget ? widget->devicePixelRatioF() : 1.0;
        // The cache also depends on the device pixel ratio, so a window moved to a screen with
        // another ratio gets a fresh, sharp image.
        if (_image.isNull() || _imageRatio != ratio) _render(ratio);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QPainterPath clip = coverPagePath(_fitted, _canvas->leftCornerRadius(), _canvas->rightCornerRadius());
        painter->setClipPath(clip);
        // The image holds device pixels but is drawn into the fitted rectangle, which scales it
        // back to logical size.
        painter->drawImage(boundingRect(), _image);
        const qreal w = _fitted.width();
        const qreal h = _fitted.height();
        // Guides are painted over the image and not into it, so they stay out of the cached
        // picture. The inner frame leaves 2.5% on each side: on a 300 by 400 area it starts at
        // (7.5, 10) and measures 285 by 380.
        if (_canvas->displayPreferences().showGuides) {
            painter->setPen(QPen(QColor(255, 255, 255, 0x33), 1));
            painter->drawLine(QPointF(w / 2, 0), QPointF(w / 2, h));
            painter->drawLine(QPointF(0, h / 2), QPointF(w, h / 2));
            painter->setPen(QPen(QColor(0xFF, 0xE2, 0x7A, 0x66), 1));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(QRectF(0.025 * w, 0.025 * h, 0.95 * w, 0.95 * h));
        }
        // The shade runs from the left edge to fully transparent at the strip's width. It is drawn
        // while the clip is still set, so it follows the rounded corners.
        if (const qreal strip = _canvas->spineStripWidth(); strip > 0) {
            QLinearGradient shade(0, 0, strip, 0);
            shade.setColorAt(0, QColor(0, 0, 0, 0x42));
            shade.setColorAt(0.5, QColor(0, 0, 0, 0x1F));
            shade.setColorAt(1, QColor(0, 0, 0, 0));
            painter->fillRect(QRectF(0, 0, strip, h), shade);
        }
        painter->restore();
    }

private:
    void _render(qreal ratio) {
        // Rounding up keeps a partly covered last pixel: a width of 225.5 at ratio 1 gives 226
        // pixels.
        const QSize pixels(int(std::ceil(_fitted.width() * ratio)), int(std::ceil(_fitted.height() * ratio)));
        _image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        _image.fill(Qt::transparent);
        // The ratio is stored before the early return, so a draft without a current page is cached
        // as a transparent image and isn't rendered again at each paint.
        _imageRatio = ratio;
        if (!coverCurrentPage(_draft)) return;
        QPainter painter(&_image);
        const QSizeF page = coverPageSize(_draft);
        // The two axes are scaled separately because each was rounded up on its own; one shared
        // factor could leave a gap at an edge.
        painter.scale(pixels.width() / page.width(), pixels.height() / page.height());
        CoverPagePainter::paint(painter, _draft);
        // The painter is ended before loading starts, because the arrived handler replaces _image
        // and an image must not be replaced while a painter is open on it.
        painter.end();
        _loads->startMissing(_draft);
    }

    CoverDesignerCanvas *_canvas;
    CoverPageImageLoads *_loads;
    CoverDesignDraft _draft;
    qint64 _revision = -1;
    QSizeF _fitted;
    QImage _image;
    qreal _imageRatio = 1;
};

// One layer's region: what a tap picks, what Tab walks and what a screen reader lists.
class CoverLayerRegionItem : public CanvasNodeItem {
public:
    CoverLayerRegionItem(const QString &id) : CanvasNodeItem(id) {}

    // Called for each kept region on each rebuild, so it compares first: the scene is told of new
    // geometry only when the rectangle differs, and refreshLook runs only when the label, outline
    // or selection differs.
    void set(const QRectF &rect, const QString &label, bool framed, bool selected) {
        if (rect != _rect) {
            prepareGeometryChange();
            _rect = rect;
        }
        if (label != _label || framed != _framed || selected != _selected) {
            _label = label;
            _framed = framed;
            _selected = selected;
            refreshLook();
        }
        // The selected layer is picked and named by its frame above.
        setObjectName(selected ? QString() : regionName(nodeId()));
    }

    // The extra unit leaves room for the outline, half of whose width falls outside the rectangle.
    QRectF boundingRect() const override { return _rect.adjusted(-1, -1, 1, 1); }
    // A selected region refuses hits, because presses there belong to the overlay's frame, which
    // drags the box.
    bool hitsNode(QPointF point) const override { return !_selected && _rect.contains(point); }
    QString accessibleName() const override { return _label; }
    bool isNodeSelected() const override { return _selected; }

protected:
    void paintNode(QPainter &painter, qreal) const override {
        // Only layers with a stroke get this thin outline, and it gives way to the overlay's frame
        // while the layer is selected.
        if (!_framed || _selected) return;
        painter.setPen(QPen(QColor(255, 255, 255, 41), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(_rect);
    }

private:
    QRectF _rect;
    QString _label;
    bool _framed = false;
    bool _selected = false;
};

// The handles call into the overlay and the overlay creates the handles, so the type is declared
// here and the handle bodies that use it follow the overlay's definition.
class CoverActiveLayerOverlay;

// A corner handle: resizes the box from that corner while dragged.
class CoverResizeHandleItem : public QGraphicsObject {
public:
    CoverResizeHandleItem(CoverActiveLayerOverlay *overlay, CoverBoxCorner corner);
    void place(const QRectF &box);
    // The default shape() is this rectangle, so handleHitSize sets the area that takes the
    // pointer, independently of the 18-unit square that is painted.
    QRectF boundingRect() const override {
        const qreal half = CoverDesignerCanvas::handleHitSize / 2;
        return QRectF(_point - QPointF(half, half), QSizeF(2 * half, 2 * half));
    }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(accent, 2));
        painter->setBrush(Qt::white);
        painter->drawRoundedRect(QRectF(_point - QPointF(9, 9), QSizeF(18, 18)), 4, 4);
    }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    CoverActiveLayerOverlay *_overlay;
    CoverBoxCorner _corner;
    QPointF _point;
    // Pointer position and box as they were at the press. Moves are worked out from these and not
    // from the last result, so limits and rounding don't add up over a drag.
    QPointF _pressScene;
    QRectF _startBox;
};

// The turn handle above the box: the angle from the box centre to the pointer.
class CoverRotationHandleItem : public QGraphicsObject {
public:
    explicit CoverRotationHandleItem(CoverActiveLayerOverlay *overlay);
    void place(const QRectF &box, qreal rotation) {
        prepareGeometryChange();
        _box = box;
        _rotation = rotation;
        update();
    }
    // The disc is 32 wide and ends 10 above the box: with the box top at 100 it spans 58 to 90. It
    // sits above the unturned box whatever the rotation.
    QRectF boundingRect() const override { return QRectF(_box.center().x() - 16, _box.top() - 42, 32, 32); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override {
        // One unit is taken off each side so that the 2-wide pen stays inside the bounding
        // rectangle.
        const QRectF disc = boundingRect().adjusted(1, 1, -1, -1);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(Qt::white, 2));
        painter->setBrush(accent);
        painter->drawEllipse(disc);
        painter->save();
        painter->translate(disc.center());
        // Only the mark turns with the layer; the disc has been drawn already.
        painter->rotate(_rotation);
        // A rotate-right mark: an open arc with its arrow head.
        painter->setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        // drawArc takes sixteenths of a degree. The arc starts at the top and runs 270 degrees
        // counter-clockwise, leaving the upper right quarter open with the arrow head at the top.
        painter->drawArc(QRectF(-6, -6, 12, 12), 90 * 16, 270 * 16);
        painter->drawPolyline(QPolygonF({QPointF(-3, -9), QPointF(0, -6), QPointF(-3, -3)}));
        painter->restore();
    }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    CoverActiveLayerOverlay *_overlay;
    QRectF _box;
    qreal _rotation = 0;
    // The centre fixed at the press. _box is written again by each rebuild during the drag, while
    // the angle has to be measured about one point.
    QPointF _centre;
};

// The selected layer: its turned frame with the label pill, dragged to move the layer, with
// its corner handles and the turn handle.
class CoverActiveLayerOverlay : public QGraphicsObject {
public:
    // The overlay takes no mouse buttons itself; its frame and handles do. It is built for one
    // layer and one kind, so _rebuild makes a new overlay when another layer is selected.
    CoverActiveLayerOverlay(CoverDesignerCanvas *canvas, const QString &id, CoverDesignerLayerKind kind)
        : _canvas(canvas), _id(id), _box(new QGraphicsRectItem(this)) {
        setObjectName(QStringLiteral("active-") + id);
        setAcceptedMouseButtons(Qt::NoButton);
        setZValue(1000);
        _frame = new Frame(this);
        _frame->setObjectName(regionName(id));
        QList<CoverBoxCorner> corners;
        // A text layer is resized from its bottom right corner alone, while other kinds get all
        // four corners.
        if (kind == CoverDesignerLayerKind::text) {
            corners = {CoverBoxCorner::bottomRight};
        } else {
            corners = {CoverBoxCorner::topLeft, CoverBoxCorner::topRight, CoverBoxCorner::bottomLeft,
                       CoverBoxCorner::bottomRight};
        }
        for (CoverBoxCorner corner : corners) _handles.append(new CoverResizeHandleItem(this, corner));
        _rotationHandle = new CoverRotationHandleItem(this);
        // The box's name for tests and tools; the frame does its work.
        _box->setData(0, QStringLiteral("active-box-") + id);
        _box->setPen(Qt::NoPen);
        _box->setAcceptedMouseButtons(Qt::NoButton);
    }

    const QString &layerId() const { return _id; }
    CoverDesignerCanvas *canvas() const { return _canvas; }
    QRectF box() const { return _rect; }
    QGraphicsItem *boxItem() const { return _box; }
    const QList<CoverResizeHandleItem *> &handles() const { return _handles; }
    CoverRotationHandleItem *rotationHandle() const { return _rotationHandle; }

    // Passes one box in scene units to all parts. Nothing here calls setPos on the overlay or its
    // children, so their own coordinates equal scene coordinates, and the mouse handlers rely on
    // that when they compare boxes with scenePos().
    void place(const QRectF &rect, qreal rotation, const QString &label) {
        _rect = rect;
        _box->setRect(rect);
        _frame->place(rect, rotation, label);
        for (CoverResizeHandleItem *handle : std::as_const(_handles)) handle->place(rect);
        _rotationHandle->place(rect, rotation);
    }

    // The overlay draws nothing itself, so its bounds are empty; its children paint and take the
    // pointer with bounds of their own.
    QRectF boundingRect() const override { return {}; }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}

private:
    // The turned frame; a press drags the whole box.
    class Frame : public QGraphicsObject {
    public:
        explicit Frame(CoverActiveLayerOverlay *overlay) : QGraphicsObject(overlay), _overlay(overlay) {}
        void place(const QRectF &rect, qreal rotation, const QString &label) {
            prepareGeometryChange();
            _rect = rect;
            _rotation = rotation;
            _label = label;
            update();
        }
        // Turns the box about its centre and returns the upright rectangle around it, with 2 units
        // for the pen. A box of 100 by 60 turned by 90 degrees covers 60 by 100, and 64 by 104
        // with the margin.
        QRectF boundingRect() const override {
            QTransform turn;
            turn.translate(_rect.center().x(), _rect.center().y());
            turn.rotate(_rotation);
            turn.translate(-_rect.center().x(), -_rect.center().y());
            return turn.mapRect(_rect).adjusted(-2, -2, 2, 2);
        }
        // The pointer takes the unturned box, as the handles do.
        QPainterPath shape() const override {
            QPainterPath path;
            path.addRect(_rect);
            return path;
        }
        void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            // With the origin moved to the box's centre, rotate() turns the frame and its label
            // pill about that centre.
            painter->translate(_rect.center());
            painter->rotate(_rotation);
            const QRectF local(-_rect.width() / 2, -_rect.height() / 2, _rect.width(), _rect.height());
            painter->setPen(QPen(accent, 2));
            painter->setBrush(QColor(0xFF, 0x6B, 0x22, 0x14));
            painter->drawRoundedRect(local, 6, 6);
            QFont font = painter->font();
            font.setBold(true);
            // The view only translates the scene, so 11 here is 11 logical pixels however much the
            // page was scaled to fit.
            font.setPixelSize(11);
            painter->setFont(font);
            const QFontMetricsF metrics(font);
            const QRectF pill(local.topLeft() + QPointF(4, 4),
                              QSizeF(metrics.horizontalAdvance(_label) + 12, metrics.height() + 4));
            painter->setPen(Qt::NoPen);
            painter->setBrush(accent);
            painter->drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
            painter->setPen(Qt::white);
            painter->drawText(pill, Qt::AlignCenter, _label);
            painter->restore();
        }

    protected:
        // Ignoring other buttons lets the event go on to items below. Accepting a left press makes
        // this item the mouse grabber, so the moves and the release come here even outside the
        // box.
        void mousePressEvent(QGraphicsSceneMouseEvent *event) override {
            if (event->button() != Qt::LeftButton) {
                event->ignore();
                return;
            }
            _pressScene = event->scenePos();
            _startBox = _overlay->box();
            _moved = false;
            if (CoverDesignerController *designer = _overlay->canvas()->designer()) designer->beginGesture();
            event->accept();
        }
        void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override {
            const QPointF delta = event->scenePos() - _pressScene;
            // Travel below 3 screen pixels, across plus down, counts as a click: 1 and 1 does
            // nothing, 2 and 1 starts a drag. Once started, small distances are reported too, so
            // the box can be dragged back to where it began.
            if (!_moved && (event->screenPos() - event->buttonDownScreenPos(Qt::LeftButton)).manhattanLength() < 3) return;
            _moved = true;
            const QSizeF stack = _overlay->canvas()->fittedSize();
            _overlay->canvas()->_reportRect(coverMovedBox(_startBox, delta, QRectF(QPointF(0, 0), stack)));
        }
        void mouseReleaseEvent(QGraphicsSceneMouseEvent *) override {
            CoverDesignerCanvas *canvas = _overlay->canvas();
            // The canvas and the id are fetched before the controller is called, because a change
            // it signals runs _rebuild, which may drop this overlay.
            const QString id = _overlay->layerId();
            if (CoverDesignerController *designer = canvas->designer()) {
                designer->endGesture();
                // A press that never became a drag counts as a click. The gesture is closed first,
                // so the selection falls outside it.
                if (!_moved) designer->selectLayer(id);
            }
        }

    private:
        CoverActiveLayerOverlay *_overlay;
        QRectF _rect;
        qreal _rotation = 0;
        QString _label;
        QPointF _pressScene;
        QRectF _startBox;
        bool _moved = false;
    };

    CoverDesignerCanvas *_canvas;
    QString _id;
    QGraphicsRectItem *_box;
    Frame *_frame = nullptr;
    QList<CoverResizeHandleItem *> _handles;
    CoverRotationHandleItem *_rotationHandle = nullptr;
    QRectF _rect;
};

CoverResizeHandleItem::CoverResizeHandleItem(CoverActiveLayerOverlay *overlay, CoverBoxCorner corner)
    : QGraphicsObject(overlay), _overlay(overlay), _corner(corner) {
    setObjectName(QStringLiteral("cover-designer-handle-") + coverBoxCornerName(corner));
    setToolTip(appText(QStringLiteral("coverDesignerResizeHandle")));
    // Stacked over the frame, so a handle wins the pointer where the two overlap.
    setZValue(2);
}

// The corner comes from the unturned box; the rotation isn't passed on to the resize handles.
void CoverResizeHandleItem::place(const QRectF &box) {
    prepareGeometryChange();
    _point = coverBoxCornerPoint(box, _corner);
}

void CoverResizeHandleItem::mousePressEvent(QGraphicsSceneMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    _pressScene = event->scenePos();
    _startBox = _overlay->box();
    if (CoverDesignerController *designer = _overlay->canvas()->designer()) designer->beginGesture();
    event->accept();
}

// Unlike a drag of the frame, this has no minimum travel. Modifiers are read at each move, so
// pressing Shift halfway through changes the result from the next move on, still measured from
// _startBox.
void CoverResizeHandleItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    CoverBoxResize rules;
    rules.keepAspect = modifiers & Qt::ShiftModifier;
    // Alt-drag moves windows under many window managers; Ctrl does the same here.
    rules.aboutCentre = (modifiers & Qt::AltModifier) || (modifiers & Qt::ControlModifier);
    // The minimum is in fitted units like the box itself, so the same limit is a smaller size on
    // the page when the page is shown enlarged.
    rules.minimum = QSizeF(CoverDesignerCanvas::minimumBoxWidth, CoverDesignerCanvas::minimumBoxHeight);
    const QSizeF stack = _overlay->canvas()->fittedSize();
    rules.bounds = QRectF(QPointF(0, 0), stack.isEmpty() ? CoverDesignerCanvas::unlaidStackSize : stack);
    _overlay->canvas()->_reportRect(coverResizedBox(_startBox, _corner, event->scenePos() - _pressScene, rules));
}

void CoverResizeHandleItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *) {
    if (CoverDesignerController *designer = _overlay->canvas()->designer()) designer->endGesture();
}

CoverRotationHandleItem::CoverRotationHandleItem(CoverActiveLayerOverlay *overlay)
    : QGraphicsObject(overlay), _overlay(overlay) {
    setObjectName(QStringLiteral("cover-designer-rotate-handle"));
    setToolTip(appText(QStringLiteral("coverDesignerRotateHandle")));
    setZValue(2);
}

void CoverRotationHandleItem::mousePressEvent(QGraphicsSceneMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    _centre = _box.center();
    if (CoverDesignerController *designer = _overlay->canvas()->designer()) designer->beginGesture();
    event->accept();
}

// Reports the pointer's angle about the centre as the new rotation, not as a change to the old
// one. Where the disc was grabbed doesn't matter, and a press without movement turns nothing.
void CoverRotationHandleItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event) {
    const QPointF p = event->scenePos();
    _overlay->canvas()->_reportRotation(coverPointerDegrees(_centre, p));
}

void CoverRotationHandleItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *) {
    if (CoverDesignerController *designer = _overlay->canvas()->designer()) designer->endGesture();
}

} // namespace detail

using detail::CoverActiveLayerOverlay;
using detail::CoverCanvasPageItem;
using detail::CoverLayerRegionItem;

CoverDesignerCanvas::CoverDesignerCanvas(CoverDesignerController *controller,
                                         std::shared_ptr<AppPreferences> preferences, QWidget *parent)
    : CanvasView(ZoomRules{1.0, 1.0, 1.0, 1.0, 1.0}, parent), _designer(controller) {
    setObjectName(QStringLiteral("cover-designer-canvas"));
    setFocusTakesFirstNode(false);
    setBackgroundBrush(Qt::NoBrush);
    setStyleSheet(QStringLiteral("background: transparent"));
    viewport()->setAutoFillBackground(false);
    // The shared store is used when none is passed; with neither, _preferences keeps its default
    // values.
    const std::shared_ptr<AppPreferences> store = preferences ? preferences : AppPreferences::shared();
    if (store) _preferences = CoverDisplayPreferences::read(*store);
    _page = new CoverCanvasPageItem(this);
    scene()->addItem(_page);
    // The drag handlers stay empty because moving and resizing belong to the overlay's items. Here
    // taps only select a layer or clear the selection.
    gestures()->setHandlers({
        .pressed = {},
        .tapped = [this](const QString &nodeId) {
            if (_designer) _designer->selectLayer(nodeId);
        },
        .held = {},
        .draggable = {},
        .dragged = {},
        .ended = {},
        .tappedEmpty = [this](QPoint point) {
            // Only the page clears: around it the canvas is just space.
            if (_designer && pageRectInView().contains(point)) _designer->clearSelection();
        },
    });
    if (_designer) connect(_designer, &CoverDesignerController::changed, this, &CoverDesignerCanvas::_rebuild);
    setAccessibleName(appText(QStringLiteral("coverDesignerCanvasName")));
    // Must come last: it runs _rebuild, which needs both _page and _designer.
    _layout();
}

// Closes a gesture that may still be open, for instance when the canvas goes away while an arrow
// key is held.
CoverDesignerCanvas::~CoverDesignerCanvas() {
    if (_designer) _designer->endGesture();
}

// Takes the smaller of the two ratios so that the whole page fits: 300 by 400 in 600 by 600 gives
// min(2, 1.5) = 1.5, so 450 by 600. Without a usable area, including NaN, the page keeps its own
// size.
QSizeF CoverDesignerCanvas::_fitPageSize(QSizeF available, QSizeF page) {
    if (!(available.width() > 0) || !(available.height() > 0)) return page;
    const qreal scale = std::min(available.width() / page.width(), available.height() / page.height());
    return {page.width() * scale, page.height() * scale};
}

// The view transform is a pure translation, so its offset is the page's top left corner in the
// viewport.
QRectF CoverDesignerCanvas::pageRectInView() const {
    const QTransform &value = transformation()->value();
    return QRectF(QPointF(value.dx(), value.dy()), _fitted);
}

// 2% of the fitted width in gradient mode, for example 9 on a page 450 wide. Zero in other modes
// makes the page item skip the strip.
qreal CoverDesignerCanvas::spineStripWidth() const {
    return _preferences.spineMode == CoverSpineMode::gradient ? 0.02 * _fitted.width() : 0.0;
}

QSizeF CoverDesignerCanvas::_stackSize() const { return _fitted.isEmpty() ? unlaidStackSize : _fitted; }

// Sets _fitted, _scale and the centring offset before it rebuilds, because the rebuild checks and
// uses them. A 300 by 400 page in a 600 by 600 viewport gets scale 1.5 and offset (75, 0).
void CoverDesignerCanvas::_layout() {
    const QSizeF page = _designer ? _designer->pageSize() : QSizeF(300, 400);
    const QSizeF available = viewport()->size();
    _fitted = _fitPageSize(available, page);
    _scale = _fitted.width() / page.width();
    const QPointF offset(available.width() > 0 ? (available.width() - _fitted.width()) / 2 : 0,
                         available.height() > 0 ? (available.height() - _fitted.height()) / 2 : 0);
    transformation()->setValue(QTransform::fromTranslate(offset.x(), offset.y()));
    _rebuild();
}

void CoverDesignerCanvas::resizeEvent(QResizeEvent *event) {
    CanvasView::resizeEvent(event);
    _layout();
}

// Returns a pointer into the controller's own list, or null for an unknown id. It must not be kept
// across a call that can change the layers.
const CoverDesignerLayerEntry *CoverDesignerCanvas::_entry(const QString &id) const {
    if (!_designer) return nullptr;
    for (const CoverDesignerLayerEntry &entry : _designer->layers()) {
        if (entry.id == id) return &entry;
    }
    return nullptr;
}

void CoverDesignerCanvas::_rebuild() {
    if (!_designer) return;
    const QSizeF page = _designer->pageSize();
    // Compares the scale the current width implies with the stored one. If the page goes from 300
    // to 600 wide at a fitted width of 450, that is 0.75 against 1.5. _layout stores the matching
    // scale before it calls back, so the second pass gets past this test.
    if (!qFuzzyCompare(_fitted.width() / page.width(), _scale)) {
        // The design's size changed (a template): fit again, which rebuilds.
        _layout();
        return;
    }
    _page->setPage(_designer->draft(), _designer->revision(), _fitted);
    const QList<CoverDesignerLayerEntry> &entries = _designer->layers();
    const std::optional<QString> &selected = _designer->selectedLayerId();
    QHash<QString, CoverLayerRegionItem *> kept;
    QList<CanvasNodeItem *> order;
    // Regions are stacked from 10 upwards in layer order, so later layers lie above earlier ones,
    // with the page below them at 0 and the overlay at 1000.
    qreal z = 10;
    for (const CoverDesignerLayerEntry &entry : entries) {
        if (entry.kind == CoverDesignerLayerKind::background) continue;
        const QRectF rect = coverScaledRect(_designer->rectForLayer(entry), _scale);
        // Rectangles without area get no region; written this way, the test also rejects NaN. A
        // region the layer had before stays in _regions and is removed below.
        if (!(rect.left() < rect.right()) || !(rect.top() < rect.bottom())) continue;
        // take() moves a reused region out of the old map, so what remains there after the loop
        // belongs to layers no longer shown.
        CoverLayerRegionItem *region = _regions.take(entry.id);
        if (!region) {
            region = new CoverLayerRegionItem(entry.id);
            scene()->addItem(region);
        }
        // The style is JSON of unchecked shape, so object, key and number are tested in that order
        // before the read. A missing or non-numeric width counts as 0, which means no outline.
        const double stroke = entry.layer.style.is_object() && entry.layer.style.contains("strokeWidth") &&
                                      entry.layer.style["strokeWidth"].is_number()
                                  ? entry.layer.style["strokeWidth"].get<double>()
                                  : 0.0;
        region->set(rect, coverLayerLabel(entry), stroke > 0, selected && *selected == entry.id);
        region->setZValue(z++);
        kept.insert(entry.id, region);
        order.append(region);
    }
    for (CoverLayerRegionItem *gone : std::as_const(_regions)) {
        scene()->removeItem(gone);
        delete gone;
    }
    _regions = std::move(kept);
    setNodeItems(order);

    const CoverDesignerLayerEntry *active = _designer->selectedLayer();
    // The background can be selected, but it gets no overlay and so can't be dragged, resized or
    // turned.
    if (active && active->kind == CoverDesignerLayerKind::background) active = nullptr;
    // The overlay is kept while its layer stays selected. A drag causes rebuilds itself, and
    // replacing the overlay then would take away the item that holds the mouse.
    if (_overlay && (!active || _overlay->layerId() != active->id)) {
        scene()->removeItem(_overlay);
        // Deletion waits for the event loop, because this can run inside a mouse handler of the
        // overlay's own frame or handles.
        _overlay->deleteLater();
        _overlay = nullptr;
    }
    if (active) {
        if (!_overlay) {
            _overlay = new CoverActiveLayerOverlay(this, active->id, active->kind);
            scene()->addItem(_overlay);
        }
        _overlay->place(coverScaledRect(_designer->rectForLayer(*active), _scale),
                        active->layer.layout.transform.rotation, coverLayerLabel(*active));
        // A selected layer without area has no region, so it is checked that the node exists
        // before it becomes current.
        if (currentNodeId() != active->id && nodeItem(active->id)) setCurrentNode(active->id, false);
    } else if (!currentNodeId().isEmpty()) {
        clearCurrentNode();
    }
    viewport()->update();
}

// Matches either the name in data slot 0, as the box item has, or the object name. The scene lists
// items from the top down, so the uppermost match is returned, and null when there is none.
QGraphicsItem *CoverDesignerCanvas::itemNamed(const QString &name) const {
    for (QGraphicsItem *item : scene()->items()) {
        if (item->data(0).toString() == name) return item;
        if (QGraphicsObject *object = item->toGraphicsObject(); object && object->objectName() == name) return item;
    }
    return nullptr;
}

QPoint CoverDesignerCanvas::viewPointOf(const QGraphicsItem *item) const {
    if (!item) return {};
    QRectF box = item->sceneBoundingRect();
    // For a rectangle item the bare rectangle is used, without any pen margin. It is read as scene
    // coordinates, which holds for the overlay's box because it is never moved from the origin.
    if (auto *rect = dynamic_cast<const QGraphicsRectItem *>(item)) box = rect->rect();
    return mapFromScene(box.center());
}

void CoverDesignerCanvas::_reportRect(const QRectF &canvasRect) {
    // The scale is a divisor below, so zero or NaN must stop here. At scale 1.5 a box at x = 150
    // is reported as x = 100.
    if (!_designer || !(_scale > 0)) return;
    _designer->updateSelectedRect(coverScaledRect(canvasRect, 1.0 / _scale));
}

void CoverDesignerCanvas::_reportRotation(qreal degrees) {
    if (!_designer || _fitted.isEmpty()) return;
    _designer->updateSelectedRotation(degrees);
}

// ---- texts ----

bool CoverDesignerCanvas::_offersTextDialog(const CoverDesignerLayerEntry &entry) const {
    // The page's own texts follow the work (its title and author); only free texts are retyped.
    return entry.layer.textItem() && entry.bgIndex.has_value();
}

void CoverDesignerCanvas::_showTextEditDialog(const QString &layerId) {
    const CoverDesignerLayerEntry *entry = _entry(layerId);
    // Allows one dialog at a time, and only for a layer that still exists and holds text.
    if (!entry || !entry->layer.textItem() || _textDialog) return;
    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("cover-designer-text-dialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(appText(QStringLiteral("coverDesignerEditTextTitle")));
    auto *layout = new QVBoxLayout(dialog);
    auto *field = new QPlainTextEdit(entry->layer.textItem()->text, dialog);
    field->setObjectName(QStringLiteral("cover-designer-text-field"));
    field->setAccessibleName(appText(QStringLiteral("coverDesignerEditTextTitle")));
    // Tab then leads on to the buttons instead of typing a tab character.
    field->setTabChangesFocus(true);
    const QFontMetricsF metrics(field->font());
    // Room for three lines plus the frame and the document margin above and below: with line
    // spacing 17, frame 1 and margin 4 that is 51 + 2 + 8 = 61.
    field->setFixedHeight(int(std::ceil(metrics.lineSpacing() * 3 + 2 * field->frameWidth() +
                                        2 * field->document()->documentMargin())));
    layout->addWidget(field);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *close = new QPushButton(appText(QStringLiteral("close")), dialog);
    close->setObjectName(QStringLiteral("cover-designer-text-close"));
    auto *confirm = new QPushButton(appText(QStringLiteral("coverActionConfirm")), dialog);
    confirm->setObjectName(QStringLiteral("cover-designer-text-confirm"));
    confirm->setDefault(true);
    buttons->addWidget(close);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);
    connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, dialog, [this, dialog, field, layerId] {
        // updateTextContent takes no id, so the text is handed over only while the layer the
        // dialog was opened for is still the selected one.
        if (_designer && _designer->selectedLayerId() == layerId) _designer->updateTextContent(field->toPlainText());
        dialog->accept();
    });
    // finished follows both accept and reject, so the keyboard returns to the canvas either way.
    connect(dialog, &QDialog::finished, this, [this] { setFocus(Qt::OtherFocusReason); });
    _textDialog = dialog;
    // open() returns at once, so the outcome is handled in the connections above.
    dialog->open();
    field->setFocus(Qt::OtherFocusReason);
}

void CoverDesignerCanvas::mouseDoubleClickEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !_designer) {
        QGraphicsView::mouseDoubleClickEvent(event);
        return;
    }
    QString id;
    const QPoint point = event->position().toPoint();
    // The overlay is asked first because the selected region refuses hits, so nodeAt would miss it
    // or find a layer beneath.
    if (_overlay && _overlay->box().contains(mapToScene(point))) {
        id = _overlay->layerId();
    } else if (CanvasNodeItem *node = nodeAt(point)) {
        id = node->nodeId();
    }
    const CoverDesignerLayerEntry *entry = id.isEmpty() ? nullptr : _entry(id);
    // A double click on empty space or on a layer without text is consumed and leaves the
    // selection alone.
    if (!entry || !entry->layer.textItem()) {
        event->accept();
        return;
    }
    _designer->selectLayer(id);
    // The entry is looked up again because selecting may change the controller's list and leave
    // the earlier pointer stale.
    if (const CoverDesignerLayerEntry *now = _entry(id); now && _offersTextDialog(*now)) _showTextEditDialog(id);
    event->accept();
}

// ---- the keyboard ----

void CoverDesignerCanvas::keyboardMovedTo(const QString &nodeId) {
    // The current node is set before the layer is selected, so the rebuild that a selection
    // triggers finds it already in place.
    setCurrentNode(nodeId, false);
    if (_designer) _designer->selectLayer(nodeId);
}

void CoverDesignerCanvas::openNode(const QString &nodeId) {
    const CoverDesignerLayerEntry *entry = _entry(nodeId);
    if (entry && _offersTextDialog(*entry)) _showTextEditDialog(nodeId);
}

void CoverDesignerCanvas::focusInEvent(QFocusEvent *event) {
    CanvasView::focusInEvent(event);
    // Tab into the canvas picks its first layer, Shift+Tab its last.
    if (!_designer || _designer->selectedLayer() || nodeItems().isEmpty()) return;
    // Only Tab and Shift+Tab pick a layer; focus gained by a click or by code leaves the selection
    // empty.
    if (event->reason() == Qt::TabFocusReason) keyboardMovedTo(nodeItems().first()->nodeId());
    else if (event->reason() == Qt::BacktabFocusReason) keyboardMovedTo(nodeItems().last()->nodeId());
}

void CoverDesignerCanvas::keyPressEvent(QKeyEvent *event) {
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        // Escape is consumed only when there is a selection to clear. Otherwise it is ignored and
        // goes on to the parent widget.
        if (_designer && _designer->selectedLayerId()) {
            _designer->clearSelection();
            event->accept();
            return;
        }
        event->ignore();
        return;
    }
    if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down) {
        const CoverDesignerLayerEntry *entry = _designer ? _designer->selectedLayer() : nullptr;
        if (!entry || entry->kind == CoverDesignerLayerKind::background || !(_scale > 0)) {
            event->ignore();
            return;
        }
        // The first real press opens one gesture for the whole hold. Auto-repeats and a second
        // arrow pressed meanwhile add their steps to it without opening another.
        if (!event->isAutoRepeat() && _heldArrow == 0) {
            _heldArrow = key;
            _designer->beginGesture();
        }
        // Steps are in fitted units: at scale 1.5 a plain step moves the layer by about 0.67 page
        // units, and a Shift step by about 6.67.
        const qreal step = (event->modifiers() & Qt::ShiftModifier) ? 10 : 1;
        QPointF delta;
        if (key == Qt::Key_Left) delta.rx() = -step;
        if (key == Qt::Key_Right) delta.rx() = step;
        if (key == Qt::Key_Up) delta.ry() = -step;
        if (key == Qt::Key_Down) delta.ry() = step;
        // The box is read afresh from the controller for each key event, so steps build on one
        // another, unlike a drag, which starts from the box at the press.
        const QRectF box = coverScaledRect(_designer->rectForLayer(*entry), _scale);
        _reportRect(coverMovedBox(box, delta, QRectF(QPointF(0, 0), _stackSize())));
        event->accept();
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (_designer && _designer->selectedLayerId()) openNode(*_designer->selectedLayerId());
        event->accept();
        return;
    }
    // No zoom keys: the page is always fitted.
    if (key == Qt::Key_Plus || key == Qt::Key_Minus || key == Qt::Key_Equal || key == Qt::Key_0) {
        event->ignore();
        return;
    }
    // Goes straight to QGraphicsView, so key handling in CanvasView is passed over.
    QGraphicsView::keyPressEvent(event);
}

void CoverDesignerCanvas::keyReleaseEvent(QKeyEvent *event) {
    // Held keys also send auto-repeat releases, which must not end the gesture. Only the arrow
    // that opened it closes it: with Left held first and then Up, releasing Up leaves it open and
    // releasing Left ends it.
    if (!event->isAutoRepeat() && event->key() == _heldArrow) {
        _heldArrow = 0;
        if (_designer) _designer->endGesture();
        event->accept();
        return;
    }
    CanvasView::keyReleaseEvent(event);
}

void CoverDesignerCanvas::wheelEvent(QWheelEvent *event) {
    // The page never pans or zooms; the wheel belongs to whatever scrolls around the canvas.
    event->ignore();
}

} // namespace inkvale
