#pragma once

#include "shared/presentation/shared_panel_colors.h"

#include <QCheckBox>
#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QToolButton;

namespace inkvale {

// The panel colours of the settings pages, from the theme in force.
SharedPanelColors aiSettingsPanelColors();

// The message of a key in the current language.
QString aiSettingsText(const char *key);
// The children, skipping absent ones, one below the other.
QWidget *aiSettingsColumn(const QList<QWidget *> &children, int spacing = 10);

// A titled card of the AI settings page.
QWidget *settingsCard(const QString &title, QWidget *child, const QString &objectName = {});

// An outlined, filled box with soft corners around one row.
QWidget *aiSettingsInsetCard(QWidget *child);

// The summary of an action group: an information icon and the text in small muted type.
QWidget *groupSummaryCard(const QString &summary);

// Small muted text, wrapped.
QLabel *aiSettingsSmallText(const QString &text, bool muted = true);
// A bold heading inside a card.
QLabel *sourceGroupLabel(const QString &text);
QWidget *aiSettingsDivider();

// A minus button, the value and its unit, and a plus button. It holds no value of its own:
// the owner stores what it reports and builds it again. The buttons are named
// `<objectName>-decrease` and `<objectName>-increase` and announced as the row's label
// with "decrease" and "increase".
class AiCountStepper : public QWidget {
    Q_OBJECT
public:
    AiCountStepper(qint64 value, std::function<void(qint64)> onChanged, qint64 min, qint64 max, qint64 step,
                   const QString &unit, const QString &label, const QString &objectName, QWidget *parent = nullptr);

    QToolButton *decreaseButton() const { return _decrease; }
    QToolButton *increaseButton() const { return _increase; }
    QLabel *valueLabel() const { return _value; }

private:
    QToolButton *_decrease = nullptr;
    QToolButton *_increase = nullptr;
    QLabel *_value = nullptr;
};

// The label in bold filling the row, then a stepper with the same values.
QWidget *preferenceStepperRow(const QString &label, qint64 value, qint64 min, qint64 max, qint64 step,
                              const QString &unit, std::function<void(qint64)> onChanged, const QString &objectName);

// A bold title with an optional small subtitle and a switch at the end; the switch is named
// `objectName` and announced by the title.
QWidget *aiSettingsSwitchRow(const QString &title, const QString &subtitle, bool value,
                             std::function<void(bool)> onChanged, const QString &objectName);

// One choice of a chip row or segmented control.
struct AiSettingsChoice {
    QString label;
    QString objectName;
    bool selected = false;
    std::function<void()> onTap;
};

// Chips in a wrapping row; a tap reports also on the chip already chosen.
QWidget *aiSettingsChips(const QList<AiSettingsChoice> &choices, const QString &objectName = {});
// Segments side by side, at most one shown chosen.
QWidget *aiSettingsSegments(const QList<AiSettingsChoice> &choices, const QString &objectName = {});

} // namespace inkvale
