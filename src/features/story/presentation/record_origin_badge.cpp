/*
 * Paints a short origin label on a tinted pill whose size follows the text. A language change
 * replaces the text and asks for a new layout, while a theme change only repaints, because colours
 * are looked up on each paint.
 */
#include "features/story/presentation/record_origin_badge.h"

#include "app/theme_service.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"

#include <QFontMetrics>
#include <QPainter>

namespace inkvale {

namespace {

constexpr int badgePaddingX = 6;
constexpr int badgePaddingY = 2;
constexpr qreal badgeRadius = 6;

} // namespace

RecordOriginBadge::RecordOriginBadge(bool isAi, QWidget *parent) : QWidget(parent), _isAi(isAi) {
    // Layouts keep the badge at exactly its sizeHint.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connectRetranslate(this, [this] { _retranslate(); });
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] { update(); });
}

void RecordOriginBadge::_retranslate() {
    _text = appText(_isAi ? MessageKeys::bondMvp_originAi : MessageKeys::bondMvp_originManual);
    setAccessibleName(_text);
    // The size depends on the text, so the layout must ask again before the repaint.
    updateGeometry();
    update();
}

QColor RecordOriginBadge::color() const {
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
    if (_isAi) return scheme.primary;
    return scheme.onSurfaceVariant.isValid() ? scheme.onSurfaceVariant : scheme.onSurface;
}

QFont RecordOriginBadge::_labelFont() const {
    // Family comes from the widget; size and weight are fixed here, and measuring and painting
    // share this font so the text fits.
    QFont labelFont = font();
    labelFont.setPixelSize(10);
    labelFont.setWeight(QFont::DemiBold);
    return labelFont;
}

QSize RecordOriginBadge::sizeHint() const {
    const QFontMetrics metrics(_labelFont());
    return {metrics.horizontalAdvance(_text) + 2 * badgePaddingX, metrics.height() + 2 * badgePaddingY};
}

void RecordOriginBadge::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = color();
    QColor fill = ink;
    // The fill is the ink at 12 percent opacity, so both change together.
    fill.setAlphaF(0.12f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), badgeRadius, badgeRadius);
    painter.setPen(ink);
    painter.setFont(_labelFont());
    painter.drawText(rect(), Qt::AlignCenter, _text);
}

} // namespace inkvale
