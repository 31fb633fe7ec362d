#pragma once

#include "shared/presentation/shared_panel_colors.h"
#include "shared/presentation/shared_rounded_box.h"

#include <QIcon>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>

class QButtonGroup;
class QLabel;
class QToolButton;

namespace inkvale {

// A rounded card in the theme's colours: title, optional subtitle, leading icon, trailing
// view and a footer 14 pixels below.
class SharedPanelCard : public SharedRoundedBox {
    Q_OBJECT
public:
    SharedPanelCard(const QString &title, const QString &subtitle = {}, const QIcon &leading = {},
                    QWidget *trailing = nullptr, QWidget *footer = nullptr, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return _title; }
    QLabel *subtitleLabel() const { return _subtitle; }

private:
    void _restyle();

    QLabel *_title;
    QLabel *_subtitle = nullptr;
    QLabel *_icon = nullptr;
    QIcon _leading;
};

// A section of a panel in the given colours, with an optional header row (title and
// trailing view) above its content.
class SharedPanelSectionCard : public SharedRoundedBox {
    Q_OBJECT
public:
    SharedPanelSectionCard(const SharedPanelColors &colors, const QString &title, QWidget *content,
                           QWidget *trailing = nullptr, bool showHeader = true, QWidget *parent = nullptr);
    QLabel *titleLabel() const { return _title; }
    // Repaints the card and its title in other colours (a sheet previewing another theme).
    void setColors(const SharedPanelColors &colors);

private:
    QLabel *_title = nullptr;
};

// Section title text: 13 points, weight 700.
class SharedPanelSectionTitle : public QLabel {
    Q_OBJECT
public:
    SharedPanelSectionTitle(const QString &text, const SharedPanelColors &colors, QWidget *parent = nullptr);
};

// The body of a panel sheet: its children in a column, padding 20 at the sides, 8 at the
// top and the given bottom padding; scrolls when asked to. A spacing below 0 keeps the
// style's own.
class SharedPanelSheetBody : public QWidget {
    Q_OBJECT
public:
    SharedPanelSheetBody(const QList<QWidget *> &children, int bottomPadding = 24, bool scrollable = false,
                         QWidget *parent = nullptr, int spacing = -1);
};

// A rounded box for a labelled slider row.
class SharedPanelSliderCard : public SharedRoundedBox {
    Q_OBJECT
public:
    SharedPanelSliderCard(const SharedPanelColors &colors, QWidget *child, QWidget *parent = nullptr);
    void setColors(const SharedPanelColors &colors);
};

// A leading icon and one icon-only segment per value; picking an unselected segment calls
// back with its value.
class SharedPanelCompactSegmentPicker : public QWidget {
    Q_OBJECT
public:
    SharedPanelCompactSegmentPicker(const QIcon &leading, const SharedPanelColors &colors, const QVariantList &values,
                                    const QVariant &selected, const QList<QIcon> &icons,
                                    std::function<void(const QVariant &)> onChanged, QWidget *parent = nullptr);

    QList<QToolButton *> segments() const { return _segments; }
    QVariant selected() const { return _selected; }
    void setSelected(const QVariant &value);

private:
    void _restyle();

    SharedPanelColors _colors;
    QVariantList _values;
    QVariant _selected;
    QList<QIcon> _icons;
    QList<QToolButton *> _segments;
    std::function<void(const QVariant &)> _onChanged;
};

// A label, a value text and two icon-only buttons that call decrease and increase. It
// neither counts nor limits: it shows the value text it is given.
class SharedPanelQuickStepper : public SharedRoundedBox {
    Q_OBJECT
public:
    SharedPanelQuickStepper(const QString &label, const QString &value, std::function<void()> onDecrease,
                            std::function<void()> onIncrease, const SharedPanelColors &colors,
                            const QIcon &decreaseIcon, const QIcon &increaseIcon, QWidget *parent = nullptr);

    void setValueText(const QString &value);
    QToolButton *decreaseButton() const { return _decrease; }
    QToolButton *increaseButton() const { return _increase; }

private:
    QLabel *_value;
    QToolButton *_decrease;
    QToolButton *_increase;
};

} // namespace inkvale
