/*
 * Builds a row of checkable buttons, one for each label, and puts it into a strip that scrolls
 * sideways. A tap goes to the owner's callback with the index of the chip; the widget keeps no
 * selection of its own beyond the checked state of its buttons.
 */
#include "features/community/presentation/community_filter_chips.h"

#include "shared/presentation/shared_horizontal_scroll.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QToolButton>

namespace inkvale {

CommunityFilterChips::CommunityFilterChips(const QStringList &labels, int selected, const QString &namePrefix,
                                           std::function<void(int index)> onTap, QWidget *parent)
    : QWidget(parent) {
    const SharedSchemeColors colors = SharedSchemeColors::current();
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    // The 8 pixels above and below count in the size hint from which the fixed height is taken at
    // the end, after the chips have been added.
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(8);
    for (int index = 0; index < labels.size(); ++index) {
        auto *chip = new QToolButton(content);
        chip->setObjectName(namePrefix + QString::number(index));
        chip->setText(labels.at(index));
        chip->setAccessibleName(labels.at(index));
        chip->setCheckable(true);
        // An index outside the labels, such as -1, leaves all chips unchecked.
        chip->setChecked(index == selected);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setFocusPolicy(Qt::StrongFocus);
        chip->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 15px; padding: 6px 14px; background: %1; color: %2; }"
                                           "QToolButton:checked { background: %3; color: %4; font-weight: 700; border: 1px solid %5; }")
                                .arg(colors.surfaceContainerHighest.name(), colors.onSurfaceVariant.name(), colors.surface.name(),
                                     colors.onSurface.name(), colors.outlineVariant.name()));
        // The index and the callback are captured by value, because the loop variable and the
        // constructor's argument are gone by the time of a tap.
        connect(chip, &QToolButton::clicked, this, [chip, index, onTap] {
            // A chip stays selected when tapped again; the owner's rebuild decides.
            chip->setChecked(true);
            if (onTap) onTap(index);
        });
        row->addWidget(chip);
        _chips << chip;
    }
    // Takes up spare width, so a few chips stay together at the start.
    row->addStretch(1);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new SharedHorizontalScroll([content](QWidget *context) {
        return sharedStripScrollArea(context, content, true);
    }, this));
    // As tall as the chips: the strip scrolls sideways only.
    setFixedHeight(content->sizeHint().height());
}

} // namespace inkvale
