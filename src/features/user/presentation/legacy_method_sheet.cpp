/*
 * Offers three ways to reach a legacy account and returns the chosen one as text. The show call
 * opens a sheet around the content widget, which has a custom-painted tile for each method. A
 * click pops the frame with that method's name, and this value travels back as the awaited result.
 * Cancelling yields nothing.
 */
#include "features/user/presentation/legacy_method_sheet.h"

#include "app/app_theme.h"
#include "app/app_theme_tokens.h"
#include "app/shell/app_sheet.h"
#include "shared/presentation/user_theme.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {
constexpr int legacyTileHeight = 56;
} // namespace

// The button's text is drawn by paintEvent, so it is also set as the accessible name. Strong focus
// lets both Tab and a click focus the tile, and a theme change only needs a repaint because the
// colours are read while painting.
LegacyMethodTile::LegacyMethodTile(QString iconName, QString label, QWidget *parent)
    : QAbstractButton(parent), _iconName(std::move(iconName)) {
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    followUserTheme(this, [this] { update(); });
}

// The height is binding under the fixed vertical policy, while the width of 360 is just a
// preference the layout may stretch.
QSize LegacyMethodTile::sizeHint() const { return {360, legacyTileHeight}; }

// Hover is tracked by hand because the tile paints itself; each change needs an update to become
// visible.
void LegacyMethodTile::enterEvent(QEnterEvent *event) {
    _hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void LegacyMethodTile::leaveEvent(QEvent *event) {
    _hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void LegacyMethodTile::paintEvent(QPaintEvent *) {
    const SharedSchemeColors colors = SharedSchemeColors::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Insetting by half a pixel puts a pen of width 1 fully inside the widget, so the outline is
    // neither cut off nor smeared over two pixel rows.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 14, 14);
    painter.fillPath(shape, _hovered || isDown() ? AppColors::atAlpha(colors.primary, 0.08) : colors.surfaceContainerLow);
    // Keyboard focus shows only through this outline, which becomes stronger in colour and wider.
    painter.setPen(
        QPen(hasFocus() ? colors.primary : AppColors::atAlpha(colors.outlineVariant, 0.6), hasFocus() ? 1.5 : 1));
    painter.drawPath(shape);

    const int iconSize = 22;
    const int middle = height() / 2;
    painter.drawPixmap(16, middle - iconSize / 2,
                       sharedLineIcon(_iconName, colors.primary, iconSize).pixmap(iconSize, iconSize));
    // The chevron is 18 wide with a margin of 16: on a tile 360 wide it starts at 326. At height
    // 56 its top is at 28 - 9 = 19.
    painter.drawPixmap(width() - 16 - 18, middle - 9,
                       sharedLineIcon(QStringLiteral("chevronRight"), colors.onSurfaceVariant, 18).pixmap(18, 18));
    QFont labelFont = appScaledFont(font(), 1.05);
    labelFont.setWeight(QFont::Medium);
    painter.setFont(labelFont);
    painter.setPen(colors.onSurface);
    // The text starts at 16 + 22 + 14 = 52 and stops 8 short of the chevron. On a tile 360 wide
    // that leaves 360 - 52 - 42 = 266, and a longer label is elided to fit.
    const QRect textBox(16 + iconSize + 14, 0, width() - (16 + iconSize + 14) - 16 - 18 - 8, height());
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(labelFont).elidedText(text(), Qt::ElideRight, textBox.width()));
}

LegacyMethodSheetContent::LegacyMethodSheetContent(AppSheetFrame &frame, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("legacy-method-sheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // The first text of each row is the result callers receive and also the end of the tile's
    // object name, so changing it affects both.
    const struct {
        const char *method;
        const char *icon;
        QLatin1StringView labelKey;
    } methods[] = {
        {"email", "password", MessageKeys::migrationLegacyMethodPassword},
        {"wechat", "chatBubble", MessageKeys::migrationLegacyMethodWechat},
        {"qq", "forum", MessageKeys::migrationLegacyMethodQq},
    };
    for (const auto &entry : methods) {
        const QString method = QString::fromLatin1(entry.method);
        auto *tile = new LegacyMethodTile(QString::fromLatin1(entry.icon), appText(QString(entry.labelKey)), this);
        tile->setObjectName(QStringLiteral("legacy-method-") + method);
        // The method is captured by value because it is local to the loop. Using the frame as
        // context ends the connection when the frame is destroyed, so the captured reference is
        // not used after that.
        connect(tile, &QAbstractButton::clicked, &frame, [&frame, method] { frame.pop(method); });
        column->addWidget(tile);
    }
    auto *cancel = new QPushButton(appText(QString(MessageKeys::cancel)), this);
    cancel->setObjectName(QStringLiteral("legacy-method-cancel"));
    cancel->setFlat(true);
    cancel->setCursor(Qt::PointingHandCursor);
    connect(cancel, &QPushButton::clicked, &frame, &AppSheetFrame::requestClose);
    column->addSpacing(2);
    column->addWidget(cancel, 0, Qt::AlignHCenter);
}

QCoro::Task<std::optional<QString>> LegacyMethodSheet::show(QWidget *context) {
    AppSheetConfig config;
    config.title = appText(QString(MessageKeys::migrationLegacyMethodSheetTitle));
    config.maxWidth = 480;
    config.showDragHandle = true;
    config.showHeader = true;
    config.dismissible = true;
    config.dragEnabled = true;
    config.headerSpacing = 12;
    const AppSheet::Builder builder = [](AppSheetFrame &frame) { return new LegacyMethodSheetContent(frame); };
    const std::optional<QVariant> result = co_await AppSheet::show(context, config, builder);
    // An invalid QVariant would turn into empty text, so it is reported as no choice instead.
    if (!result || !result->isValid()) co_return std::nullopt;
    co_return result->toString();
}

} // namespace inkvale
