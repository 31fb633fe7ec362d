/*
 * Builds the labels and icons of the hand-off displays and swaps a body's whole display for an
 * empty one. The caller fills the column it gets back, so a redraw never edits old widgets.
 */
#include "features/cloud_backup/presentation/writing_handoff_parts.h"

#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QLabel>
#include <QVBoxLayout>

namespace inkvale {

QLabel *writingHandoffLabel(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

QLabel *writingHandoffIcon(const QString &name, QWidget *parent) {
    auto *icon = new QLabel(parent);
    icon->setTextFormat(Qt::PlainText);
    icon->setAlignment(Qt::AlignHCenter);
    // The colour is a function rather than a value, and it reads the scheme from the icon itself.
    sharedBindLineIcon(icon, name, [icon] { return SharedSchemeColors::of(icon).onSurfaceVariant; }, 40);
    return icon;
}

QWidget *writingHandoffReplaceDisplay(QWidget *body, QVBoxLayout *&column) {
    QLayout *layout = body->layout();
    // The body must already have a layout. takeAt hands over the item, and deleting an item does
    // not delete its widget, hence the separate deleteLater.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    auto *display = new QWidget(body);
    column = new QVBoxLayout(display);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    layout->addWidget(display);
    return display;
}

} // namespace inkvale
