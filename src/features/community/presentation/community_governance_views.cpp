#include "features/community/presentation/community_governance_views.h"

#include "app/app_theme_tokens.h"
#include "features/community/presentation/community_state_panel.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

QFont communityPillFont(const QWidget *widget) {
    QFont font = widget->font();
    font.setPointSizeF(std::max(7.0, font.pointSizeF() * 0.85));
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

CommunityGovernancePill::CommunityGovernancePill(const QString &text, std::function<QColor()> color, double tintOpacity,
                                                 QWidget *parent)
    : QWidget(parent), _text(text), _color(std::move(color)), _tintOpacity(tintOpacity) {
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize CommunityGovernancePill::sizeHint() const {
    const QFontMetrics metrics(communityPillFont(this));
    return QSize(metrics.horizontalAdvance(_text) + 20, metrics.height() + 6);
}

void CommunityGovernancePill::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = _color();
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::atAlpha(colour, _tintOpacity));
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.setPen(colour);
    painter.setFont(communityPillFont(this));
    painter.drawText(rect(), Qt::AlignCenter, _text);
}

QFrame *communityGovernanceCard(QWidget *parent, QVBoxLayout **column, int padding) {
    auto *card = new QFrame(parent);
    card->setProperty("appCard", true);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(8);
    if (column) *column = layout;
    return card;
}

QWidget *communityGovernanceLoadingView(QWidget *parent) {
    auto *view = new QWidget(parent);
    view->setObjectName(QStringLiteral("community-governance-loading"));
    view->setMinimumHeight(240);
    auto *column = new QVBoxLayout(view);
    column->addStretch(1);
    column->addWidget(new SharedProgressRing(28, SharedSchemeColors::current().primary, view), 0, Qt::AlignHCenter);
    column->addStretch(1);
    return view;
}

QWidget *communityGovernanceCentredText(const QString &text, const QString &objectName, QWidget *parent) {
    auto *view = new QWidget(parent);
    view->setMinimumHeight(240);
    auto *column = new QVBoxLayout(view);
    column->addStretch(1);
    QLabel *label = communityGovernanceLabel(text, QStringLiteral("bodyMedium"), view);
    label->setObjectName(objectName);
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
    column->addStretch(1);
    return view;
}

CommunityStatePanel *communityGovernanceErrorView(const QString &text, const QString &retryLabel, std::function<void()> retry,
                                                  QWidget *parent) {
    auto *panel = new CommunityStatePanel(text, QString(), parent);
    panel->setObjectName(QStringLiteral("community-governance-error"));
    panel->setAction(retryLabel, std::move(retry));
    panel->actionButton()->setAccessibleName(retryLabel);
    return panel;
}

QLabel *communityGovernanceLabel(const QString &text, const QString &role, QWidget *parent, int weight) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setProperty("appText", role);
    if (weight > 0) label->setStyleSheet(QStringLiteral("font-weight: %1;").arg(weight));
    return label;
}

} // namespace inkvale
