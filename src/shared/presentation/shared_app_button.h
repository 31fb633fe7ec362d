#pragma once

#include <QPushButton>
#include <QString>

namespace inkvale {

// A push button in the application's button look `style` ("filled", "outlined", "text", …),
// keyed `objectName`, named by its text to a screen reader, with the pointing hand.
inline QPushButton *sharedAppButton(const QString &text, const QString &objectName, const QString &style,
                                    QWidget *parent = nullptr) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setAccessibleName(text);
    button->setProperty("appButton", style);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace inkvale
