#include "shared/presentation/shared_feature_page.h"

#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_panels.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace inkvale {

SharedFeaturePageBody::SharedFeaturePageBody(QWidget *child, int maxWidth, QWidget *parent) : QWidget(parent) {
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!child) return;
    child->setMaximumWidth(maxWidth);
    layout->addStretch();
    layout->addWidget(child, 1);
    layout->addStretch();
}

SharedPanelColors SharedFeatureSectionCard::panelColorsOf(const QWidget *widget) {
    const SharedSchemeColors scheme = SharedSchemeColors::of(widget);
    return {scheme.surface, scheme.onSurface, scheme.onSurfaceVariant, scheme.primary, scheme.outlineVariant};
}

SharedFeatureSectionCard::SharedFeatureSectionCard(QString title, QWidget *trailing, const QList<QWidget *> &children,
                                                   QWidget *parent)
    : QWidget(parent) {
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    for (QWidget *child : children) column->addWidget(child);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SharedPanelSectionCard(panelColorsOf(this), title, content, trailing, true));
}

SharedFeatureActionTile::SharedFeatureActionTile(QWidget *leading, QString title, QString subtitle, QWidget *trailing,
                                                 std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), _onTap(std::move(onTap)) {
    setObjectName(QStringLiteral("sharedFeatureActionTile"));
    const SharedSchemeColors colors = SharedSchemeColors::of(this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    if (leading) row->addWidget(leading, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    auto *titleLabel = new QLabel(title, this);
    titleLabel->setTextFormat(Qt::PlainText);
    QFont titleFont = titleLabel->font();
    titleFont.setWeight(QFont::DemiBold);
    titleLabel->setFont(titleFont);
    titleLabel->setWordWrap(true);
    column->addWidget(titleLabel);
    if (!TextRules::isBlank(subtitle)) {
        _subtitle = new QLabel(subtitle, this);
        _subtitle->setTextFormat(Qt::PlainText);
        _subtitle->setWordWrap(true);
        QPalette palette = _subtitle->palette();
        palette.setColor(QPalette::WindowText, colors.onSurfaceVariant);
        _subtitle->setPalette(palette);
        column->addWidget(_subtitle);
    }
    row->addLayout(column, 1);
    if (trailing) row->addWidget(trailing, 0, Qt::AlignTop);
    if (_onTap) setCursor(Qt::PointingHandCursor);
}

void SharedFeatureActionTile::paintEvent(QPaintEvent *) {
    const SharedSchemeColors colors = SharedSchemeColors::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colors.outlineVariant, 1));
    QColor fill = colors.surfaceContainer;
    if (_onTap && _hovered) fill = fill.darker(104);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

void SharedFeatureActionTile::mouseReleaseEvent(QMouseEvent *event) {
    if (_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        _onTap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void SharedFeatureActionTile::enterEvent(QEnterEvent *event) {
    _hovered = true;
    update();
    QWidget::enterEvent(event);
}

void SharedFeatureActionTile::leaveEvent(QEvent *event) {
    _hovered = false;
    update();
    QWidget::leaveEvent(event);
}

} // namespace inkvale
