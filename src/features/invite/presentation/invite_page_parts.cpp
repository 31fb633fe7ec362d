/*
 * Makes the labels, buttons, icons and rows of the invitation pages as widgets without a parent,
 * so the caller has to place them in a layout or parent that takes ownership. Icon colours are
 * passed as functions that read the scheme of the theme service when called, not as fixed values.
 */
#include "features/invite/presentation/invite_page_parts.h"

#include "app/theme_service.h"
#include "shared/presentation/shared_line_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace inkvale {

namespace {

const AppColorScheme &partsScheme() { return ThemeService::instance()->theme().scheme; }

} // namespace

QLabel *invitePlainLabel(const QString &text, const char *role, const QString &objectName) {
    // The theme role goes in as the "appText" property; a null role or empty object name leaves
    // that property unset.
    auto *label = new QLabel(text);
    if (!objectName.isEmpty()) label->setObjectName(objectName);
    if (role) label->setProperty("appText", QLatin1String(role));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QPushButton *inviteButton(const QString &text, const QString &style, const QString &objectName, const QString &icon) {
    auto *button = new QPushButton(text);
    button->setObjectName(objectName);
    button->setProperty("appButton", style);
    button->setAccessibleName(text);
    button->setCursor(Qt::PointingHandCursor);
    if (!icon.isEmpty()) {
        // Filled buttons take the onPrimary colour so the icon stands out from their background;
        // other styles take primary.
        const bool filled = style == QLatin1String("filled");
        sharedBindLineIcon(button, icon, [filled] { return filled ? partsScheme().onPrimary : partsScheme().primary; }, 18);
    }
    return button;
}

QLabel *inviteLineIcon(const QString &name, int size) {
    auto *icon = new QLabel;
    icon->setFixedSize(size, size);
    sharedBindLineIcon(icon, name, [] { return partsScheme().primary; }, size);
    return icon;
}

QWidget *inviteLeading(QWidget *widget) {
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(widget);
    // The stretch takes the spare width and keeps the widget at the leading edge.
    line->addStretch(1);
    return row;
}

} // namespace inkvale
