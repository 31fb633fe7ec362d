#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <functional>

class QHBoxLayout;

namespace inkvale {

class AppSheetFrame;
class CoverDesignerController;
struct CoverDesignerLayerEntry;

// One background element the add sheet offers.
struct CoverShapeDef {
    QString shape;
    QString labelKey;
    QString icon;
};

// The ten shapes of the add sheet, in grid order.
const QList<CoverShapeDef> &coverToolbarShapes();

// A layer button: icon above a one-line label, tinted while its menu is current. A press held
// for half a second, a right click or the context-menu key is its long press.
class CoverToolbarButton : public QToolButton {
    Q_OBJECT
public:
    static constexpr int longPressMs = 500;

    CoverToolbarButton(const QString &icon, const QString &label, bool selected, std::function<void()> onTap,
                       std::function<void()> onLongPress = {}, QWidget *parent = nullptr);

    void setLayer(const QString &icon, const QString &label, bool selected);
    bool isSelectedLayer() const { return _selected; }
    const QString &label() const { return _label; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void checkStateSet() override;

private:
    void _longPress();

    QString _iconName;
    QString _label;
    bool _selected = false;
    bool _longPressed = false;
    // Set while the button shows the layer's own state, so that is not taken for a toggle.
    bool _showingState = false;
    std::function<void()> _onTap;
    std::function<void()> _onLongPress;
    QTimer _holdTimer;
};

// A tile of the add sheet: a 72 by 72 outlined box with an icon above its label.
class CoverAddItemTile : public QToolButton {
    Q_OBJECT
public:
    CoverAddItemTile(const QString &icon, const QString &label, std::function<void()> onPressed, int iconSize = 28,
                     int labelPoints = 11, QWidget *parent = nullptr);
};

// The designer's layer list: one button per layer in the controller's toolbar order, then
// the add button. It follows the controller.
class CoverBottomToolbar : public QWidget {
    Q_OBJECT
public:
    explicit CoverBottomToolbar(CoverDesignerController &controller, QWidget *sheetContext = nullptr,
                                QWidget *parent = nullptr);

    static QString _menuForLayer(const CoverDesignerController &controller, const CoverDesignerLayerEntry &entry);
    static QString _iconForLayer(const CoverDesignerLayerEntry &entry);

    // The layer buttons in order, and one by layer id.
    QList<CoverToolbarButton *> buttons() const { return _buttons; }
    CoverToolbarButton *button(const QString &layerId) const;
    QAbstractButton *addButton() const { return _add; }

    void _showBgItemSheetForToolbar();
    void _showLayerContextMenu(const QString &layerId, const QString &label);
    void _showRenameDialog(const QString &layerId, const QString &label);

private:
    void _rebuild();
    QWidget *_context();

    QPointer<CoverDesignerController> _controller;
    QPointer<QWidget> _sheetContext;
    QWidget *_strip;
    QHBoxLayout *_row;
    QList<CoverToolbarButton *> _buttons;
    QStringList _ids;
    QToolButton *_add;
};

} // namespace inkvale
