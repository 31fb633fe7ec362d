/*
 * Builds a centred message box from two plain-text labels and a button that starts hidden. The
 * labels hold the texts themselves, so title() and description() read back what the constructor or
 * setTexts() last put there. The button's click is connected once and goes through the stored
 * callback, which setAction() replaces.
 */
#include "features/community/presentation/community_state_panel.h"


#include <QLabel>
#include <QPushButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace inkvale {

CommunityStatePanel::CommunityStatePanel(const QString &title, const QString &description, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("community-state-panel"));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    auto *box = new QWidget(this);
    box->setMaximumWidth(420);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const auto text = [box](const QString &value, const QString &role, const QString &name) {
        auto *label = new QLabel(value, box);
        label->setObjectName(name);
        // Plain text shows markup characters in a caller's string as typed.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignHCenter);
        label->setProperty("appText", role);
        return label;
    };
    _title = text(title, QStringLiteral("titleLarge"), QStringLiteral("community-state-panel-title"));
    _title->setStyleSheet(QStringLiteral("font-weight: 700;"));
    column->addWidget(_title);
    column->addSpacing(12);
    _description = text(description, QStringLiteral("bodySmall"), QStringLiteral("community-state-panel-description"));
    column->addWidget(_description);
    _description->setVisible(!description.isEmpty());
    // Hidden until setAction() gives it a label.
    _action = new QPushButton(box);
    _action->setObjectName(QStringLiteral("community-state-panel-action"));
    _action->setProperty("appButton", QStringLiteral("filled"));
    _action->setCursor(Qt::PointingHandCursor);
    _action->hide();
    connect(_action, &QPushButton::clicked, this, [this] {
        // Without a stored callback a press does nothing.
        if (_onAction) _onAction();
    });
    column->addSpacing(16);
    column->addWidget(_action, 0, Qt::AlignHCenter);
    // The box takes the width first, up to its maximum, and the two stretches share what is left:
    // in a panel 900 wide, 852 lies inside the margins, the box gets 420 and about 216 stays on
    // either side.
    outer->addStretch(0);
    outer->addWidget(box, 1);
    outer->addStretch(0);
}

void CommunityStatePanel::setTexts(const QString &title, const QString &description) {
    _title->setText(title);
    _description->setText(description);
    _description->setVisible(!description.isEmpty());
}

// Each call replaces both label and callback, so repeated calls never make one press run twice.
void CommunityStatePanel::setAction(const QString &label, std::function<void()> onPressed) {
    _onAction = std::move(onPressed);
    _action->setText(label);
    _action->setAccessibleName(label);
    _action->setVisible(!label.isEmpty());
}

QString CommunityStatePanel::title() const { return _title->text(); }
QString CommunityStatePanel::description() const { return _description->text(); }

} // namespace inkvale
