/*
 * Builds the small widgets of the AI settings screen: cards, captions, steppers, switches and rows
 * of choice buttons. Steppers and choice buttons are given their value when built and do not
 * change it themselves; a press goes out through a callback, and the owner stores the result and
 * builds the row again. Fonts, label colours and localized button names are read once while
 * building, so a later theme or language change needs a rebuild to show. Larger builders are
 * composed of smaller ones, as the summary card is an inset card around an icon and a small text.
 */
#include "features/ai/presentation/ai_prompt_config_widgets.h"

#include "app/app_theme_tokens.h"
#include "app/theme_service.h"
#include "l10n/localization_runtime.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_panel_switch.h"
#include "shared/presentation/shared_panels.h"
#include "shared/presentation/shared_rounded_box.h"
#include "shared/presentation/shared_text.h"
#include "shared/presentation/shared_wrap_layout.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace inkvale {

// Dereferences the theme service without a check, so it must exist before any of these widgets is
// built.
SharedPanelColors aiSettingsPanelColors() { return SharedPanelColors::fromTheme(ThemeService::instance()->theme()); }

QString aiSettingsText(const char *key) { return appText(QString::fromLatin1(key)); }

// The returned widget has no parent, so the caller must place it in a layout or own it. Adding the
// children to the layout makes the new widget their parent, and they are deleted with it.
QWidget *aiSettingsColumn(const QList<QWidget *> &children, int spacing) {
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *child : children) {
        // Callers can pass null for an optional section; it takes no row and adds no spacing.
        if (child) layout->addWidget(child);
    }
    return body;
}

QWidget *settingsCard(const QString &title, QWidget *child, const QString &objectName) {
    auto *card = new SharedPanelSectionCard(aiSettingsPanelColors(), title, child, nullptr, true);
    if (!objectName.isEmpty()) card->setObjectName(objectName);
    return card;
}

QWidget *aiSettingsInsetCard(QWidget *child) {
    const SharedPanelColors colors = aiSettingsPanelColors();
    auto *box = new SharedRoundedBox;
    box->setLook(AppColors::atAlpha(colors.accent, 0.06), colors.outline, 12);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->addWidget(child);
    return box;
}

QLabel *aiSettingsSmallText(const QString &text, bool muted) {
    const SharedPanelColors colors = aiSettingsPanelColors();
    auto *label = new QLabel(text);
    // QLabel guesses the format by default, so a text that looks like markup would be rendered as
    // rich text instead of shown as written.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(sharedTextFont(SharedTextRole::bodySmall));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, muted ? colors.mutedText : colors.text);
    label->setPalette(palette);
    return label;
}

QLabel *sourceGroupLabel(const QString &text) {
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(sharedTextFont(SharedTextRole::bodyMedium, 600));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, aiSettingsPanelColors().text);
    label->setPalette(palette);
    return label;
}

QWidget *aiSettingsDivider() {
    auto *line = new QFrame;
    line->setFixedHeight(1);
    // A plain QFrame does not paint its background by itself; without this the Window colour set
    // below would not show and the line would be invisible.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, aiSettingsPanelColors().outline);
    line->setPalette(palette);
    return line;
}

QWidget *groupSummaryCard(const QString &summary) {
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *icon = new QLabel;
    icon->setPixmap(sharedLineIcon(QStringLiteral("help"), aiSettingsPanelColors().accent, 18).pixmap(18, 18));
    // Top alignment keeps the icon beside the first line when the summary wraps; the stretch of 1
    // on the text gives it the remaining width.
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(aiSettingsSmallText(summary), 1);
    QWidget *card = aiSettingsInsetCard(row);
    card->setObjectName(QStringLiteral("ai-group-summary-card"));
    return card;
}

// Expects min <= max, which std::clamp requires. The value, limits and step are copied into the
// click handlers, so until the owner builds a new stepper each press reports the same neighbour of
// the original value and the label does not move.
AiCountStepper::AiCountStepper(qint64 value, std::function<void(qint64)> onChanged, qint64 min, qint64 max, qint64 step,
                               const QString &unit, const QString &label, const QString &objectName, QWidget *parent)
    : QWidget(parent) {
    setObjectName(objectName);
    const SharedPanelColors colors = aiSettingsPanelColors();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // Both buttons share this setup. The glyph alone says little to a screen reader, so the
    // accessible name and the tooltip come from a message with the row's label filled in.
    const auto button = [&](const QString &glyph, const QString &key, const QString &suffix) {
        auto *tool = new QToolButton(this);
        tool->setText(glyph);
        tool->setObjectName(objectName + suffix);
        const QString name = appText(key, {{QStringLiteral("label"), label}});
        tool->setAccessibleName(name);
        tool->setToolTip(name);
        tool->setAutoRaise(true);
        tool->setCursor(Qt::PointingHandCursor);
        tool->setFixedSize(28, 28);
        tool->setFont(sharedTextFont(SharedTextRole::titleMedium, 600));
        return tool;
    };
    _decrease = button(QStringLiteral("\u2212"), QStringLiteral("aiPromptStepperDecrease"), QStringLiteral("-decrease"));
    _increase = button(QStringLiteral("+"), QStringLiteral("aiPromptStepperIncrease"), QStringLiteral("-increase"));
    _value = new QLabel(QString::number(value) + unit, this);
    _value->setObjectName(objectName + QStringLiteral("-value"));
    _value->setAlignment(Qt::AlignCenter);
    _value->setFont(sharedTextFont(SharedTextRole::bodyMedium, 600));
    // A floor on the width keeps the plus button from shifting as the number of digits changes; a
    // value with a unit gets more room.
    _value->setMinimumWidth(unit.isEmpty() ? 44 : 64);
    QPalette palette = _value->palette();
    palette.setColor(QPalette::WindowText, colors.text);
    _value->setPalette(palette);
    // A button that could not move the value is disabled. A stored value beyond a limit can still
    // be brought back: with 120 and a maximum of 100, plus is disabled and minus stays enabled.
    _decrease->setEnabled(min < value);
    _increase->setEnabled(value < max);
    connect(_decrease, &QToolButton::clicked, this, [onChanged, value, min, max, step] {
        // Clamping shortens the last step instead of refusing it: 5 with a step of 10 and a
        // minimum of 1 reports 1. With 120, a step of 10 and a maximum of 100, the result 110 is
        // reported as 100.
        if (onChanged) onChanged(std::clamp(value - step, min, max));
    });
    connect(_increase, &QToolButton::clicked, this, [onChanged, value, min, max, step] {
        if (onChanged) onChanged(std::clamp(value + step, min, max));
    });
    row->addWidget(_decrease);
    row->addWidget(_value);
    row->addWidget(_increase);
}

QWidget *preferenceStepperRow(const QString &label, qint64 value, qint64 min, qint64 max, qint64 step,
                              const QString &unit, std::function<void(qint64)> onChanged, const QString &objectName) {
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sourceGroupLabel(label), 1);
    layout->addWidget(new AiCountStepper(value, std::move(onChanged), min, max, step, unit, label, objectName, row));
    return row;
}

// Unlike the stepper, the switch shows its new state at once and then reports it, so it needs no
// rebuild to look right.
QWidget *aiSettingsSwitchRow(const QString &title, const QString &subtitle, bool value,
                             std::function<void(bool)> onChanged, const QString &objectName) {
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(sourceGroupLabel(title));
    if (!subtitle.isEmpty()) texts->addWidget(aiSettingsSmallText(subtitle));
    layout->addLayout(texts, 1);
    auto *toggle = new SharedPanelSwitch(row);
    toggle->setObjectName(objectName);
    toggle->setAccessibleName(title);
    // Set before the signal is connected, so building the row does not report the initial value as
    // a change by the user.
    toggle->setChecked(value);
    QObject::connect(toggle, &QCheckBox::toggled, row, [onChanged = std::move(onChanged)](bool checked) {
        if (onChanged) onChanged(checked);
    });
    layout->addWidget(toggle, 0, Qt::AlignVCenter);
    return row;
}

namespace {

// Makes one button of a chip row or segment row. The button is checkable for its look and its
// accessible state, but its checked state is put back after each press, so only a rebuild with
// another `selected` changes what is shown.
QPushButton *choiceButton(const AiSettingsChoice &choice, QWidget *parent) {
    auto *button = new QPushButton(choice.label, parent);
    button->setObjectName(choice.objectName);
    button->setAccessibleName(choice.label);
    button->setProperty("appButton", QStringLiteral("outlined"));
    button->setCheckable(true);
    // Done before the connection below, as otherwise an initially chosen button would call onTap
    // while the row is being built.
    button->setChecked(choice.selected);
    button->setStyleSheet(QStringLiteral("QPushButton { min-height: 0px; padding: 5px 14px; border-radius: 15px; }"));
    button->setCursor(Qt::PointingHandCursor);
    // Copied because `choice` is a reference into the caller's list, which may be gone by the time
    // the button is pressed.
    const bool selected = choice.selected;
    const std::function<void()> onTap = choice.onTap;
    // Every way of choosing it toggles it: a click, Space, and a screen reader's press or
    // toggle action (which toggles without a click).
    QObject::connect(button, &QPushButton::toggled, button, [button, selected, onTap] {
        // The owner decides what is chosen and builds the row again (later: the button is
        // still in its own signal).
        {
            // Without the blocker, putting the state back would emit toggled again and onTap would
            // run twice for one press. The inner scope ends the blocking before the owner is
            // called.
            const QSignalBlocker quiet(button);
            button->setChecked(selected);
        }
        // Runs for the chosen button too: a press unchecks it, the line above checks it again, and
        // the owner still hears of the tap.
        if (onTap) onTap();
    });
    return button;
}

} // namespace

QWidget *aiSettingsChips(const QList<AiSettingsChoice> &choices, const QString &objectName) {
    auto *row = new QWidget;
    if (!objectName.isEmpty()) row->setObjectName(objectName);
    auto *layout = new SharedWrapLayout(8, 8, row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const AiSettingsChoice &choice : choices) layout->addWidget(choiceButton(choice, row));
    return row;
}

// Differs from the chips only in its tighter gaps. Nothing here makes the choices exclusive; the
// caller must mark at most one as selected.
QWidget *aiSettingsSegments(const QList<AiSettingsChoice> &choices, const QString &objectName) {
    auto *row = new QWidget;
    if (!objectName.isEmpty()) row->setObjectName(objectName);
    auto *layout = new SharedWrapLayout(6, 6, row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const AiSettingsChoice &choice : choices) layout->addWidget(choiceButton(choice, row));
    return row;
}

} // namespace inkvale
