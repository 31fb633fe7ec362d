/*
 * Shows a setting as a row and lets the user choose another value from a sheet. Click, key press
 * and accessible press all end in open(), which starts the _pick coroutine; that awaits
 * showSharedSettingPicker, whose sheet holds a SharedSettingPickerList. A tapped option travels
 * back through the sheet frame's pop() as the awaited result and goes to _onChanged. The tile
 * leaves _value alone on a pick, so the owner must call setValue() to make the row show the new
 * choice.
 */
#include "shared/presentation/shared_setting_select_tile.h"

#include "app/platform/ui_task.h"
#include "app/shell/app_sheet.h"
#include "shared/presentation/shared_ink_box.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_pressable_accessible.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace inkvale {

SharedSettingSelectTile::SharedSettingSelectTile(const QString &label, const std::optional<QVariant> &value,
                                                 const QVariantList &options,
                                                 std::function<QString(const QVariant &)> labelOf,
                                                 std::function<void(const QVariant &)> onChanged, QWidget *parent)
    : QWidget(parent), _label(label), _value(value), _options(options), _labelOf(std::move(labelOf)),
      _onChanged(std::move(onChanged)) {
    setObjectName(QStringLiteral("sharedSettingSelectTile"));
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 14, 14);
    row->setSpacing(0);
    auto *title = new SharedText(label, sharedTextFont(SharedTextRole::bodyMedium), QColor(), 1, this);
    title->setColorSource([] { return SharedSchemeColors::current().onSurface; });
    row->addWidget(title, 1);
    // valueText() reads _value and _labelOf, which the initializer list has already filled.
    _valueText = new SharedText(valueText(), sharedTextFont(SharedTextRole::bodyMedium), QColor(), 1, this);
    _valueText->setObjectName(QStringLiteral("sharedSettingSelectValue"));
    _valueText->setColorSource([] { return SharedSchemeColors::current().onSurfaceVariant; });
    // Maximum keeps the value no wider than its text, so spare width goes to the title, which has
    // the stretch. Both texts can shrink and are then elided.
    _valueText->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    row->addWidget(_valueText);
    row->addSpacing(8);
    auto *chevron = new QLabel(this);
    sharedBindLineIcon(chevron, QStringLiteral("chevronDown"), [] { return SharedSchemeColors::current().onSurfaceVariant; }, 20);
    chevron->setFixedSize(20, 20);
    row->addWidget(chevron);
    setFocusPolicy(Qt::StrongFocus);
    // Assistive technology has no mouse or key event to send here, so its press is wired straight
    // to open().
    sharedExposeAsButton(this, [this] { open(); });
    _describe();
}

// Replaces the shown value without calling _onChanged, so an owner can call this from its own
// change handler without a loop. The accessible description is renewed as well, or a screen reader
// would go on reading the old value.
void SharedSettingSelectTile::setValue(const std::optional<QVariant> &value) {
    _value = value;
    _valueText->setText(valueText());
    _describe();
}

// Returns at once; the rest of the pick runs as a detached task while the sheet is open.
void SharedSettingSelectTile::open() { detachTask(this, _pick(QPointer<SharedSettingSelectTile>(this)), QStringLiteral("platform")); }

void SharedSettingSelectTile::_describe() {
    setAccessibleName(_label);
    setAccessibleDescription(valueText());
}

// Keys other than Return, Enter and Space go to the base class, which ignores them so that a
// parent can handle them.
void SharedSettingSelectTile::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        open();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Needs both a value and a label function. With a value but no function the row shows the dash,
// whereas the picker list falls back to the option's own string.
QString SharedSettingSelectTile::valueText() const {
    return _value && _labelOf ? _labelOf(*_value) : QStringLiteral("—");
}

void SharedSettingSelectTile::paintEvent(QPaintEvent *) {
    const SharedSchemeColors colors = SharedSchemeColors::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colors.outlineVariant, 1));
    painter.setBrush(colors.surfaceContainerLow);
    // A 1 pixel pen is centred on its path, so the half pixel inset keeps the whole outline inside
    // the widget instead of clipping its outer half.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

// Acts on release, and only inside the row, so a press can be called off by dragging away before
// letting go.
void SharedSettingSelectTile::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        open();
    }
    QWidget::mouseReleaseEvent(event);
}

UiTask<> SharedSettingSelectTile::_pick(QPointer<SharedSettingSelectTile> self) {
    const QString title = self->_label;
    const QVariantList options = self->_options;
    const std::optional<QVariant> selected = self->_value;
    const auto labelOf = self->_labelOf;
    const std::optional<QVariant> picked = co_await showSharedSettingPicker(self, title, options, selected, labelOf);
    if (picked && self->_onChanged) {
        self->_onChanged(*picked);
    }
}

// Builds the heading and one row per option. The list is fixed once built: the check mark and the
// accessible state are worked out here and do not follow later changes. onPicked is called without
// a test for an empty function, so it must be set.
SharedSettingPickerList::SharedSettingPickerList(const QString &title, const QVariantList &options,
                                                 const std::optional<QVariant> &selected,
                                                 const std::function<QString(const QVariant &)> &labelOf,
                                                 std::function<void(const QVariant &)> onPicked, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("sharedSettingPicker"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(0);
    auto *heading = new SharedText(title, sharedTextFont(SharedTextRole::titleMedium), QColor(), 1, this);
    heading->setColorSource([] { return SharedSchemeColors::current().onSurface; });
    heading->setContentsMargins(16, 0, 16, 0);
    auto *headingRow = new QHBoxLayout;
    headingRow->setContentsMargins(16, 0, 16, 0);
    headingRow->addWidget(heading);
    column->addLayout(headingRow);
    column->addSpacing(12);
    // Has no parent yet; the scroll area takes ownership in setWidget() below.
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (qsizetype i = 0; i < options.size(); ++i) {
        const QVariant option = options.at(i);
        auto *row = new SharedInkBox(list);
        // Numbered by position from 0, so the third option is "sharedSettingOption-2" whatever its
        // value or label.
        row->setObjectName(QStringLiteral("sharedSettingOption-%1").arg(i));
        row->setLook(Qt::transparent, Qt::transparent, 0);
        row->setTappable(true);
        row->setFixedHeight(48);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(16, 0, 16, 0);
        const QString label = labelOf ? labelOf(option) : option.toString();
        auto *text = new SharedText(label, sharedTextFont(SharedTextRole::bodyMedium), QColor(), 1, row);
        text->setColorSource([] { return SharedSchemeColors::current().onSurface; });
        line->addWidget(text, 1);
        // Compares values, not positions: options that compare equal to the selection are all
        // checked, and none is when nothing is selected.
        if (selected && *selected == option) {
            auto *check = new QLabel(row);
            check->setObjectName(QStringLiteral("sharedSettingOptionCheck"));
            check->setPixmap(sharedLineIcon(QStringLiteral("check"), SharedSchemeColors::current().primary, 20).pixmap(20, 20));
            line->addWidget(check);
        }
        connect(row, &SharedInkBox::tapped, this, [onPicked, option] { onPicked(option); });
        // One choice of several: a screen reader hears which is chosen and can pick another.
        const bool chosen = selected && *selected == option;
        row->setFocusPolicy(Qt::StrongFocus);
        row->setAccessibleName(label);
        SharedAccessibleLook look;
        look.role = QAccessible::RadioButton;
        // The flag is copied into the callback, which may run long after this loop step has ended.
        look.state = [chosen](QAccessible::State &state) {
            state.checkable = true;
            state.checked = chosen;
        };
        // An accessible press emits the same signal as a tap, so both reach onPicked by the
        // connection above.
        sharedExposeAs(row, [row] { emit row->tapped(); }, look);
        rows->addWidget(row);
    }
    // Takes up spare height, so a short list stays packed at the top with its rows touching.
    rows->addStretch(1);
    // Only the options scroll; the heading sits outside this area and stays in view. The resizable
    // setting makes the list follow the viewport's width.
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
}

// The parameters are taken by value because a coroutine outlives the call that starts it:
// references to a caller's temporaries could dangle once it suspends.
QCoro::Task<std::optional<QVariant>> showSharedSettingPicker(QWidget *context, QString title, QVariantList options,
                                                             std::optional<QVariant> selected,
                                                             std::function<QString(const QVariant &)> labelOf) {
    AppSheetConfig config;
    // The list draws its own title, so the sheet's header is left out.
    config.showHeader = false;
    config.showDragHandle = true;
    config.maxHeightFraction = 0.56;
    config.contentKey = QStringLiteral("sharedSettingPickerSheet");
    const auto builder = [title, options, selected, labelOf](AppSheetFrame &frame) -> QWidget * {
        // The tap handler lives in the list and could be called when the frame is already gone;
        // the guarded pointer is then null and the tap is dropped.
        QPointer<AppSheetFrame> guarded(&frame);
        return new SharedSettingPickerList(title, options, selected, labelOf, [guarded](const QVariant &value) {
            if (guarded) guarded->pop(value);
        });
    };
    const std::optional<QVariant> result = co_await AppSheet::show(context, config, builder);
    co_return result;
}

} // namespace inkvale
