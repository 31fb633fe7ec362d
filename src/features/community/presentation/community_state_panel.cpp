#include "features/community/presentation/community_state_panel.h"

#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace inkvale {

CommunityStatePanel::CommunityStatePanel(const QString &title, const QString &description, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("community-state-panel"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    auto *box = new QWidget(this);
    box->setMaximumWidth(420);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _title = new SharedText(title, sharedTextFont(SharedTextRole::titleLarge, 700), QColor(), 4, box);
    _title->setObjectName(QStringLiteral("community-state-panel-title"));
    _title->setColorSource([] { return SharedSchemeColors::current().onSurface; });
    _title->setAlignment(Qt::AlignHCenter);
    column->addWidget(_title);
    column->addSpacing(12);
    _description = new SharedText(description, sharedTextFont(SharedTextRole::bodySmall), QColor(), 8, box);
    _description->setObjectName(QStringLiteral("community-state-panel-description"));
    _description->setColorSource([] { return SharedSchemeColors::current().onSurfaceVariant; });
    _description->setAlignment(Qt::AlignHCenter);
    column->addWidget(_description);
    _action = new QPushButton(box);
    _action->setObjectName(QStringLiteral("community-state-panel-action"));
    _action->setProperty("appButton", QStringLiteral("filled"));
    _action->setCursor(Qt::PointingHandCursor);
    _action->hide();
    connect(_action, &QPushButton::clicked, this, [this] {
        if (_onAction) _onAction();
    });
    column->addSpacing(16);
    column->addWidget(_action, 0, Qt::AlignHCenter);
    outer->addWidget(box, 0, Qt::AlignHCenter);
}

void CommunityStatePanel::setTexts(const QString &title, const QString &description) {
    _title->setText(title);
    _description->setText(description);
}

void CommunityStatePanel::setAction(const QString &label, std::function<void()> onPressed) {
    _onAction = std::move(onPressed);
    _action->setText(label);
    _action->setAccessibleName(label);
    _action->setVisible(!label.isEmpty());
}

QString CommunityStatePanel::title() const { return _title->text(); }
QString CommunityStatePanel::description() const { return _description->text(); }

} // namespace inkvale
