/*
 * Maps toolbar icons to SVG assets and draws them tinted in two ways: as a widget and as a QIcon
 * engine. Both build their path through one file table and render through sharedTintedSvg, but
 * they find their colour differently. The widget takes its own colour or searches its ancestors
 * for a dynamic property, and keeps its last drawing; the engine calls a function at each paint
 * and keeps no drawing. Changing the property on a container schedules a repaint of the icons
 * inside it.
 */
#include "features/editor/presentation/slatework_toolbar_icon.h"

#include "shared/presentation/shared_tinted_svg.h"

#include <QIconEngine>
#include <QPainter>
#include <QVariant>

#include <cmath>

namespace inkvale {

namespace {

// setIconThemeColor writes this dynamic property and effectiveColor reads it, so both must use the
// same key.
const char *const iconThemeColorProperty = "slateworkIconThemeColor";

struct IconFile {
    SlateworkToolbarIcon icon;
    const char *file;
};

// Row order is the order all() returns. An enumerator needs a row here to have a file; lookup
// stops at the first match.
const IconFile iconFiles[] = {
    {SlateworkToolbarIcon::toolbarAa, "24x_m_toolbar_aa.svg"},
    {SlateworkToolbarIcon::toolbarList, "24x_m_toolbar_bulleted_list.svg"},
    {SlateworkToolbarIcon::toolbarQuote, "24x_m_quote.svg"},
    {SlateworkToolbarIcon::toolbarImage, "24x_m_toolbar_image.svg"},
    {SlateworkToolbarIcon::table, "16x_slash_menu_icon_simple_table.svg"},
    {SlateworkToolbarIcon::toolbarUndo, "24x_m_toolbar_undo.svg"},
    {SlateworkToolbarIcon::toolbarRedo, "24x_m_toolbar_redo.svg"},
    {SlateworkToolbarIcon::bold, "16x_m_aa_bold.svg"},
    {SlateworkToolbarIcon::italic, "16x_m_aa_italic.svg"},
    {SlateworkToolbarIcon::underline, "16x_m_aa_underline.svg"},
    {SlateworkToolbarIcon::strike, "16x_m_aa_strike.svg"},
    {SlateworkToolbarIcon::link, "16x_m_aa_link.svg"},
    {SlateworkToolbarIcon::paragraph, "16x_m_aa_text.svg"},
    {SlateworkToolbarIcon::copy, "16x_copy.svg"},
    {SlateworkToolbarIcon::heading1, "16x_m_aa_h1.svg"},
    {SlateworkToolbarIcon::heading2, "16x_m_aa_h2.svg"},
    {SlateworkToolbarIcon::heading3, "16x_m_aa_h3.svg"},
    {SlateworkToolbarIcon::quote, "16x_m_aa_quote.svg"},
    {SlateworkToolbarIcon::alignLeft, "16x_m_aa_align_left.svg"},
    {SlateworkToolbarIcon::alignCenter, "16x_m_aa_align_center.svg"},
    {SlateworkToolbarIcon::alignRight, "16x_m_aa_align_right.svg"},
    {SlateworkToolbarIcon::bulletedList, "16x_m_aa_bulleted_list.svg"},
    {SlateworkToolbarIcon::numberedList, "16x_m_aa_numbered_list.svg"},
    {SlateworkToolbarIcon::todoList, "16x_m_add_block_checkbox.svg"},
    {SlateworkToolbarIcon::localImage, "16x_m_add_block_image.svg"},
    {SlateworkToolbarIcon::imageUrl, "16x_embed_link.svg"},
    {SlateworkToolbarIcon::image, "16x_image.svg"},
    {SlateworkToolbarIcon::delete_, "16x_delete.svg"},
};

} // namespace

QList<SlateworkToolbarIcon> slateworkToolbarIcons::all() {
    QList<SlateworkToolbarIcon> icons;
    for (const IconFile &entry : iconFiles) icons.append(entry.icon);
    return icons;
}

QString slateworkToolbarIcons::fileName(SlateworkToolbarIcon icon) {
    for (const IconFile &entry : iconFiles) {
        if (entry.icon == icon) return QString::fromLatin1(entry.file);
    }
    // Reached for an icon without a row; assetPath then yields just the folder prefix.
    return {};
}

QString slateworkToolbarIcons::assetPath(SlateworkToolbarIcon icon) {
    return QStringLiteral("assets/slatework/toolbar/") + fileName(icon);
}

SlateworkToolbarSvg::SlateworkToolbarSvg(SlateworkToolbarIcon icon, std::optional<QColor> color, double size,
                                         QWidget *parent)
    : QWidget(parent), _icon(icon), _color(std::move(color)), _size(size) {
    // Fractions round up and negatives become zero: 16.5 gives 17, -3 gives 0. sizeHint applies
    // the same formula, so the two must change together.
    const int side = std::max(0, int(std::ceil(size)));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TranslucentBackground);
}

std::optional<QColor> SlateworkToolbarSvg::effectiveColor() const {
    if (_color) return _color;
    // The walk starts at the parent, so the property set on the icon itself has no effect. The
    // nearest ancestor holding a valid value wins.
    for (const QWidget *widget = parentWidget(); widget; widget = widget->parentWidget()) {
        const QVariant value = widget->property(iconThemeColorProperty);
        if (value.isValid()) return value.value<QColor>();
    }
    return std::nullopt;
}

void SlateworkToolbarSvg::setIconThemeColor(QWidget *container, const std::optional<QColor> &color) {
    if (!container) return;
    // An invalid QVariant removes the dynamic property, so the icons inside fall through to a
    // container further out.
    container->setProperty(iconThemeColorProperty, color ? QVariant(*color) : QVariant());
    // findChildren is recursive, so nested icons repaint too; one with its own colour just reuses
    // its drawing.
    for (SlateworkToolbarSvg *icon : container->findChildren<SlateworkToolbarSvg *>()) icon->update();
}

QSize SlateworkToolbarSvg::sizeHint() const {
    const int side = std::max(0, int(std::ceil(_size)));
    return {side, side};
}

namespace {

class SlateworkTintedIconEngine final : public QIconEngine {
public:
    SlateworkTintedIconEngine(SlateworkToolbarIcon icon, std::function<QColor()> color)
        : _icon(icon), _color(std::move(color)) {}
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override {
        QColor color = _color ? _color() : QColor(Qt::black);
        // This replaces the alpha rather than scaling it, so a half-transparent colour also ends
        // at 0.38.
        if (mode == QIcon::Disabled) color.setAlphaF(0.38f);
        // Rendering in device pixels keeps the icon sharp: a 16x16 rect at ratio 2 gives a 32x32
        // image, which, once marked with ratio 2, again covers 16x16.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QImage drawn = sharedTintedSvg(slateworkToolbarIcons::assetPath(_icon), rect.size() * ratio, color);
        drawn.setDevicePixelRatio(ratio);
        painter->drawImage(rect.topLeft(), drawn);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        // A new QPixmap has undefined content, so it must be cleared before the icon is painted
        // over it.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }
    QIconEngine *clone() const override { return new SlateworkTintedIconEngine(_icon, _color); }

private:
    SlateworkToolbarIcon _icon;
    std::function<QColor()> _color;
};

} // namespace

// QIcon takes ownership of the engine. Copies may outlive the button, so whatever `color` captures
// must live as long as they do.
QIcon slateworkToolbarIcons::buttonIcon(SlateworkToolbarIcon icon, std::function<QColor()> color) {
    return QIcon(new SlateworkTintedIconEngine(icon, std::move(color)));
}

void SlateworkToolbarSvg::paintEvent(QPaintEvent *) {
    const std::optional<QColor> color = effectiveColor();
    // A null drawing never counts as cached, so a failed render is tried again at the next paint.
    if (_drawn.isNull() || _drawnSize != size() || _drawnColor != color) {
        _drawn = sharedTintedSvg(slateworkToolbarIcons::assetPath(_icon), size(), color);
        _drawnSize = size();
        _drawnColor = color;
    }
    if (_drawn.isNull()) return;
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), _drawn);
}

} // namespace inkvale
