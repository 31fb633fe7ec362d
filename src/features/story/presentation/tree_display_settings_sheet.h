#pragma once

#include "features/story/presentation/tree_view_preferences.h"

#include <QHash>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;

namespace inkvale {

// A single choice among a few labelled segments, side by side.
class TreeSegmentedChoice : public QWidget {
    Q_OBJECT
public:
    struct Segment {
        int value;
        QString label;
    };

    TreeSegmentedChoice(const QList<Segment> &segments, std::function<void(int)> onChosen, QWidget *parent = nullptr);

    void setSelected(int value);
    int selected() const;
    QAbstractButton *segment(int value) const { return _buttons.value(value); }

private:
    QButtonGroup *_group;
    QHash<int, QAbstractButton *> _buttons;
};

// A title, an optional hint under it, and a switch at the far end.
class TreeSwitchRow : public QWidget {
    Q_OBJECT
public:
    TreeSwitchRow(const QString &title, const QString &hint, std::function<void(bool)> onChanged,
                  QWidget *parent = nullptr);

    void setOn(bool on);
    QCheckBox *toggle() const { return _switch; }

private:
    QCheckBox *_switch;
};

// The "Map display" content: direction, lines, summaries on cards and single expansion. It
// keeps nothing of its own: every rebuild reads the workspace's current settings, and every
// change hands the workspace the settings with that one field replaced.
class TreeDisplaySettingsSheet : public QWidget {
    Q_OBJECT
public:
    struct Texts {
        QString orientation, topBottom, leftRight, rightDown;
        QString edgeStyle, curve, orthogonal, dashed;
        QString summaryToggle, singleExpand, singleExpandHint;
    };

    TreeDisplaySettingsSheet(Texts texts, std::function<TreeViewSettings()> current,
                             std::function<void(const TreeViewSettings &)> onChanged, QWidget *parent = nullptr);

    // Shows the current settings again.
    void rebuild();

    TreeSegmentedChoice *orientationChoice() const { return _orientation; }
    TreeSegmentedChoice *edgeStyleChoice() const { return _edgeStyle; }
    TreeSwitchRow *summaryRow() const { return _summary; }
    // Null when the workspace has no single expansion.
    TreeSwitchRow *singleExpandRow() const { return _singleExpand; }

private:
    void _change(const std::function<void(TreeViewSettings &)> &edit);

    std::function<TreeViewSettings()> _current;
    std::function<void(const TreeViewSettings &)> _onChanged;
    TreeSegmentedChoice *_orientation;
    TreeSegmentedChoice *_edgeStyle;
    TreeSwitchRow *_summary;
    TreeSwitchRow *_singleExpand = nullptr;
};

} // namespace inkvale
