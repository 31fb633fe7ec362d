/*
 * Builds a settings row as a custom-painted button whose icon, texts and optional trailing widget
 * are child widgets in one horizontal layout. The constructor settles the structure from the
 * compact flag, the subtitle and the tap callback; afterwards only the subtitle text, the trailing
 * width and the painted state change. Clicks reach the callback through the button's own signal,
 * and the same callback decides whether the row takes focus and shows a hover fill. Painting
 * covers just the card behind the children, which draw themselves on top.
 */
#include "features/settings/presentation/app_settings_tile.h"

#include "app/app_theme_tokens.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace inkvale {

AppSettingsTile::AppSettingsTile(QString icon, QString title, QString subtitle, QWidget *trailing, bool compact,
                                 std::function<void()> onTap, QWidget *parent)
    : QAbstractButton(parent), _title(std::move(title)), _subtitle(std::move(subtitle)), _compact(compact),
      _onTap(std::move(onTap)), _trailing(trailing) {
    setObjectName(QStringLiteral("app-settings-tile"));
    setAccessibleName(_title);
    setText(_title);
    // A row without a callback only displays information, so it stays out of the tab order.
    setFocusPolicy(_onTap ? Qt::StrongFocus : Qt::NoFocus);
    setEnabled(true);
    if (_onTap) {
        setCursor(Qt::PointingHandCursor);
        connect(this, &QAbstractButton::clicked, this, [this] {
            if (_onTap) _onTap();
        });
    } else {
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, _compact ? 10 : 12, 12, _compact ? 10 : 12);
    row->setSpacing(12);
    auto *leading = new QLabel(this);
    leading->setObjectName(QStringLiteral("app-settings-tile-icon"));
    sharedBindLineIcon(leading, icon, [this] { return SharedSchemeColors::of(this).primary; }, 22);
    row->addWidget(leading, 0, _compact ? Qt::AlignVCenter : Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    auto *titleLabel = new QLabel(_title, this);
    titleLabel->setObjectName(QStringLiteral("app-settings-tile-title"));
    // Plain text keeps markup characters in a title literal instead of letting the label detect
    // rich text.
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setFont(sharedTextFont(SharedTextRole::titleSmall, 600));
    titleLabel->setWordWrap(!_compact);
    column->addWidget(titleLabel);
    // The subtitle label is created only here, so a compact row or one with a blank subtitle has
    // none, and other methods must test the pointer before using it.
    if (!_compact && !TextRules::isBlank(_subtitle)) {
        _subtitleLabel = new QLabel(_subtitle, this);
        _subtitleLabel->setObjectName(QStringLiteral("app-settings-tile-subtitle"));
        _subtitleLabel->setTextFormat(Qt::PlainText);
        _subtitleLabel->setWordWrap(true);
        _subtitleLabel->setFont(sharedTextFont(SharedTextRole::bodySmall));
        QPalette palette = _subtitleLabel->palette();
        palette.setColor(QPalette::WindowText, SharedSchemeColors::of(this).onSurfaceVariant);
        _subtitleLabel->setPalette(palette);
        // Two lines at most.
        _subtitleLabel->setMaximumHeight(_subtitleLabel->fontMetrics().lineSpacing() * 2 + 2);
        column->addWidget(_subtitleLabel);
    }
    row->addLayout(column, 1);
    if (_trailing) {
        // Reparenting hands ownership to the tile, which deletes the trailing widget along with
        // its other children.
        _trailing->setParent(this);
        row->addWidget(_trailing, 0, Qt::AlignVCenter);
    }
}

void AppSettingsTile::setSubtitle(const QString &subtitle) {
    if (_subtitle == subtitle) return;
    _subtitle = subtitle;
    if (_subtitleLabel) _subtitleLabel->setText(subtitle);
    setAccessibleDescription(subtitle);
}

QWidget *AppSettingsTile::chevron(QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("app-settings-tile-chevron"));
    sharedBindLineIcon(label, QStringLiteral("chevronRight"),
                       [label] { return SharedSchemeColors::of(label).onSurfaceVariant; }, 18);
    return label;
}

void AppSettingsTile::_limitTrailing() {
    if (!_trailing) return;
    // Caps the trailing widget so the title keeps room, with a floor of 48. At width 400 a compact
    // row allows 400 * 3 / 4 - 48 = 252 and a regular one 200; at width 80 both fall back to 48.
    const int limit = _compact ? std::max(48, width() * 3 / 4 - 48) : std::max(48, width() / 2);
    _trailing->setMaximumWidth(limit);
}

void AppSettingsTile::resizeEvent(QResizeEvent *event) {
    // The widget already has its new size when this event arrives, so width() is current here.
    _limitTrailing();
    QAbstractButton::resizeEvent(event);
}

void AppSettingsTile::paintEvent(QPaintEvent *) {
    const SharedSchemeColors colors = SharedSchemeColors::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = colors.surfaceContainerLow.isValid() ? colors.surfaceContainerLow : colors.surface;
    // Hover and press tint replace the base fill only on rows that can be tapped.
    if (_onTap && (underMouse() || isDown())) fill = AppColors::atAlpha(colors.primary, 0.08);
    painter.setPen(QPen(hasFocus() ? colors.primary : colors.outlineVariant, hasFocus() ? 1.5 : 1));
    painter.setBrush(fill);
    // The half-pixel inset centres the 1-wide outline inside the widget: at width 100 the path
    // runs from 0.5 to 99.5 and the stroke covers 0 to 100, so no edge is clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

} // namespace inkvale
