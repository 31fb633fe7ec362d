/*
 * Draws a check box as a sliding switch; the checked, enabled and focus states come from
 * QCheckBox, and each paint calls the colour function once, so that function must not be empty.
 */
#include "shared/presentation/shared_panel_switch.h"

#include "app/app_theme_tokens.h"
#include "app/theme_service.h"

#include <QPainter>

namespace inkvale {

SharedPanelSwitch::SharedPanelSwitch(QWidget *parent)
    : SharedPanelSwitch([] { return SharedPanelColors::fromTheme(ThemeService::instance()->theme()); }, parent) {}

SharedPanelSwitch::SharedPanelSwitch(std::function<SharedPanelColors()> colors, QWidget *parent)
    : QCheckBox(parent), _colors(std::move(colors)) {
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

void SharedPanelSwitch::paintEvent(QPaintEvent *) {
    const SharedPanelColors colors = _colors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(2, 3, -2, -3);
    const qreal radius = track.height() / 2;
    QColor fill = isChecked() ? colors.accent : AppColors::atAlpha(colors.mutedText, 0.35);
    if (!isEnabled()) fill = AppColors::atAlpha(fill, 0.4);
    // Keyboard focus shows only as this outline around the track.
    painter.setPen(hasFocus() ? QPen(colors.text, 1.5) : Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, radius, radius);
    const qreal knob = track.height() - 4;
    // At 44 by 26 the track is 40 by 20 starting at x 2, so the knob is 16 wide and sits at x 4
    // when off and 42 - 2 - 16 = 24 when on.
    const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}

} // namespace inkvale
