#pragma once

#include "shared/domain/cover_display_preferences.h"
#include "shared/presentation/canvas_view.h"

#include <QHash>
#include <QPointer>
#include <QSizeF>

#include <memory>

#include <QDialog>

namespace inkvale {

class AppPreferences;
class CoverDesignerController;
struct CoverDesignerLayerEntry;

namespace detail {
class CoverCanvasPageItem;
class CoverLayerRegionItem;
class CoverActiveLayerOverlay;
} // namespace detail

// The designer's surface: the controller's page fitted into the view with the cover's
// corners, spine shading and guides; one region per layer to pick it; for the selected layer
// a frame with corner handles to move and resize it and a handle to turn it. Every drag is
// one gesture of the controller, so it becomes one undo step. The keyboard walks the layers
// with Tab, moves the selection with the arrows and clears it with Escape.
class CoverDesignerCanvas : public CanvasView {
    Q_OBJECT
public:
    static constexpr QSizeF unlaidStackSize{400, 640};
    static constexpr qreal minimumBoxWidth = 44;
    static constexpr qreal minimumBoxHeight = 32;
    static constexpr qreal handleHitSize = 24;

    explicit CoverDesignerCanvas(CoverDesignerController *controller,
                                 std::shared_ptr<AppPreferences> preferences = nullptr, QWidget *parent = nullptr);
    ~CoverDesignerCanvas() override;

    CoverDesignerController *designer() const { return _designer; }
    const CoverDisplayPreferences &displayPreferences() const { return _preferences; }

    // The page's size in canvas pixels and the canvas pixels per page unit.
    QSizeF fittedSize() const { return _fitted; }
    qreal displayScale() const { return _scale; }
    // The fitted page inside the viewport.
    QRectF pageRectInView() const;
    static QSizeF _fitPageSize(QSizeF available, QSizeF page);

    // The corner radii the page is clipped with (left: spine side).
    qreal leftCornerRadius() const { return _fitted.width() * _preferences.leftCornerRatio; }
    qreal rightCornerRadius() const { return _fitted.width() * _preferences.rightCornerRatio; }
    // The spine strip's width; 0 when the spine mode draws none on the canvas.
    qreal spineStripWidth() const;

    // The items by their names ("cover-designer-layer-<id>", "active-<id>",
    // "active-box-<id>", "cover-designer-handle-<corner>", "cover-designer-rotate-handle").
    QGraphicsItem *itemNamed(const QString &name) const;
    // Where an item's centre is in the viewport.
    QPoint viewPointOf(const QGraphicsItem *item) const;
    // The text dialog while it is open.
    QDialog *textDialog() const { return _textDialog; }

    QAccessible::Role canvasRole() const override { return QAccessible::List; }

    // What the box handles report, in canvas pixels (the controller gets page units).
    void _reportRect(const QRectF &canvasRect);
    void _reportRotation(qreal degrees);
    void _showTextEditDialog(const QString &layerId);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void keyboardMovedTo(const QString &nodeId) override;
    void openNode(const QString &nodeId) override;
    QTransform clampPan(const QTransform &) const override { return transformation()->value(); }
    void showHome() override {}

private:
    void _rebuild();
    void _layout();
    QSizeF _stackSize() const;
    bool _offersTextDialog(const CoverDesignerLayerEntry &entry) const;
    const CoverDesignerLayerEntry *_entry(const QString &id) const;

    QPointer<CoverDesignerController> _designer;
    CoverDisplayPreferences _preferences;
    QSizeF _fitted;
    qreal _scale = 1;
    detail::CoverCanvasPageItem *_page = nullptr;
    detail::CoverActiveLayerOverlay *_overlay = nullptr;
    QHash<QString, detail::CoverLayerRegionItem *> _regions;
    QPointer<QDialog> _textDialog;
    // An arrow key held down: one gesture from its first press to its release.
    int _heldArrow = 0;
};

} // namespace inkvale
