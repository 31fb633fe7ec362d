#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace inkvale {

// The icons of the editor's toolbars and block menus, each an SVG asset of our own.
enum class SlateworkToolbarIcon {
    toolbarAa,
    toolbarList,
    toolbarQuote,
    toolbarImage,
    table,
    toolbarUndo,
    toolbarRedo,
    bold,
    italic,
    underline,
    strike,
    link,
    paragraph,
    copy,
    heading1,
    heading2,
    heading3,
    quote,
    alignLeft,
    alignCenter,
    alignRight,
    bulletedList,
    numberedList,
    todoList,
    localImage,
    imageUrl,
    image,
    delete_,
};

namespace slateworkToolbarIcons {
QList<SlateworkToolbarIcon> all();
QString fileName(SlateworkToolbarIcon icon);
// "assets/slatework/toolbar/" followed by the file name.
QString assetPath(SlateworkToolbarIcon icon);
// The icon as a button icon, tinted with the colour `color` gives each time it is drawn, so
// it follows a theme changed after the button was made.
QIcon buttonIcon(SlateworkToolbarIcon icon, std::function<QColor()> color);
} // namespace slateworkToolbarIcons

// Draws one toolbar icon at a square size. With a colour the artwork takes it wherever it is
// opaque; without one it takes the icon colour of the nearest ancestor that sets one
// (`setIconThemeColor`), and without that it keeps its own colours.
class SlateworkToolbarSvg : public QWidget {
    Q_OBJECT
public:
    SlateworkToolbarSvg(SlateworkToolbarIcon icon, std::optional<QColor> color, double size,
                        QWidget *parent = nullptr);

    SlateworkToolbarIcon icon() const { return _icon; }
    std::optional<QColor> color() const { return _color; }
    double iconSize() const { return _size; }
    // The colour actually drawn with, after the ancestors were asked.
    std::optional<QColor> effectiveColor() const;

    // Sets the icon colour that toolbar icons inside `container` take when given none.
    static void setIconThemeColor(QWidget *container, const std::optional<QColor> &color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SlateworkToolbarIcon _icon;
    std::optional<QColor> _color;
    double _size;
    // The last drawing, so a repaint reads and renders the asset only when size or tint change.
    QImage _drawn;
    QSize _drawnSize;
    std::optional<QColor> _drawnColor;
};

} // namespace inkvale
