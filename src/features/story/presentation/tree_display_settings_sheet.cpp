/*
 * Builds the panel of display settings for a tree canvas and keeps its controls in step with
 * settings held elsewhere. The panel stores no settings: one function passed in returns the
 * current ones and another takes the changed ones. A click on a segment or switch edits a fresh
 * copy of the current settings, hands it on, then reads the settings back into the controls.
 * Putting values into the controls raises no change callback, so that last step cannot start
 * another round.
 */
#include "features/story/presentation/tree_display_settings_sheet.h"

#include "app/theme_service.h"
#include "features/story/presentation/node_reader_parts.h"
#include "features/story/presentation/tree_canvas_controls.h"
#include "shared/presentation/shared_column_scroll.h"
#include "shared/presentation/shared_text.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {


// Makes one checkable button per segment and files it under the segment's value, both as its id in
// the group and as its key in _buttons. Values must differ from each other and from -1, which
// QButtonGroup takes as a request to pick an id itself. The colours are read once, here, and
// written into the style sheets.
TreeSegmentedChoice::TreeSegmentedChoice(const QList<Segment> &segments, std::function<void(int)> onChosen,
                                         QWidget *parent)
    : QWidget(parent), _group(new QButtonGroup(this)) {
    const AppColorScheme &colors = ThemeService::instance()->theme().scheme;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _group->setExclusive(true);
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const Segment &segment = segments[i];
        auto *button = new QToolButton(this);
        // "&" would mark a shortcut letter.
        button->setText(QString(segment.label).replace(QLatin1Char('&'), QStringLiteral("&&")));
        button->setAccessibleName(segment.label);
        button->setCheckable(true);
        button->setFocusPolicy(Qt::StrongFocus);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setFont(sharedTextFont(SharedTextRole::labelLarge));
        button->setMinimumHeight(36);
        const bool first = i == 0;
        const bool last = i + 1 == segments.size();
        // Only the outer corners are rounded, 18 being half the minimum height of 36. Each segment
        // but the first drops its left border, so neighbours share one line: of three segments,
        // the middle one has square corners and no left border.
        button->setStyleSheet(
            QStringLiteral("QToolButton { padding: 4px 14px; color: %1; background: transparent; border: 1px solid %2;"
                           " border-top-left-radius: %3px; border-bottom-left-radius: %3px;"
                           " border-top-right-radius: %4px; border-bottom-right-radius: %4px; %5 }"
                           "QToolButton:checked { background: %6; color: %7; }"
                           "QToolButton:focus { border-color: %8; }")
                .arg(colors.onSurface.name(), colors.outline.name(), QString::number(first ? 18 : 0),
                     QString::number(last ? 18 : 0), first ? QString() : QStringLiteral("border-left: none;"),
                     colors.secondaryContainer.name(), colors.onSecondaryContainer.name(), colors.primary.name()));
        _group->addButton(button, segment.value);
        _buttons.insert(segment.value, button);
        row->addWidget(button);
    }
    // idClicked follows a click, not setChecked, so setSelected never reaches onChosen. A click on
    // the segment already chosen is reported too.
    connect(_group, &QButtonGroup::idClicked, this, [onChosen = std::move(onChosen)](int value) {
        if (onChosen) onChosen(value);
    });
}

// A value with no button leaves the choice as it was. The group is exclusive, so checking one
// button unchecks the one before.
void TreeSegmentedChoice::setSelected(int value) {
    if (QAbstractButton *button = _buttons.value(value)) {
        const QSignalBlocker blocker(_group);
        button->setChecked(true);
    }
}

// Gives -1 while no segment is checked.
int TreeSegmentedChoice::selected() const { return _group->checkedId(); }

TreeSwitchRow::TreeSwitchRow(const QString &title, const QString &hint, std::function<void(bool)> onChanged,
                             QWidget *parent)
    : QWidget(parent), _switch(new QCheckBox(this)) {
    const AppColorScheme &colors = ThemeService::instance()->theme().scheme;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(12);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(nodeReaderLabel(title, this, sharedTextFont(SharedTextRole::bodyMedium), colors.onSurface));
    if (!hint.isEmpty()) {
        column->addWidget(nodeReaderLabel(hint, this, sharedTextFont(SharedTextRole::bodySmall), colors.onSurfaceVariant));
    }
    // The stretch gives the labels the spare width and keeps the switch at the far edge.
    row->addLayout(column, 1);
    _switch->setAccessibleName(title);
    if (!hint.isEmpty()) _switch->setAccessibleDescription(hint);
    _switch->setFocusPolicy(Qt::StrongFocus);
    row->addWidget(_switch, 0, Qt::AlignVCenter);
    connect(_switch, &QCheckBox::toggled, this, [onChanged = std::move(onChanged)](bool on) {
        if (onChanged) onChanged(on);
    });
}

// toggled also fires when code changes the check mark; without the blocker, refreshing the row
// would call onChanged as if the author had clicked.
void TreeSwitchRow::setOn(bool on) {
    const QSignalBlocker blocker(_switch);
    _switch->setChecked(on);
}

TreeDisplaySettingsSheet::TreeDisplaySettingsSheet(Texts texts, std::function<TreeViewSettings()> current,
                                                   std::function<void(const TreeViewSettings &)> onChanged,
                                                   QWidget *parent)
    : QWidget(parent), _current(std::move(current)), _onChanged(std::move(onChanged)) {
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The sheet's own surface shows through.
    auto *scroll = sharedColumnScrollArea(new QScrollArea(this));
    outer->addWidget(scroll);
    auto *body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("treeDisplaySettingsBody"));
    // The rule is tied to the object name, as a bare one would cascade to the controls inside.
    body->setStyleSheet(QStringLiteral("#treeDisplaySettingsBody { background: transparent; }"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 0, 16, 24);
    column->setSpacing(0);

    _orientation = new TreeSegmentedChoice(
        {{int(TreeOrientation::topBottom), texts.topBottom},
         {int(TreeOrientation::leftRight), texts.leftRight},
         {int(TreeOrientation::rightDown), texts.rightDown}},
        [this](int value) { _change([value](TreeViewSettings &s) { s.orientation = TreeOrientation(value); }); }, body);
    column->addWidget(new TreeSettingsRow(texts.orientation, _orientation, body));
    column->addSpacing(12);
    _edgeStyle = new TreeSegmentedChoice(
        {{int(TreeEdgeStyle::curve), texts.curve},
         {int(TreeEdgeStyle::orthogonal), texts.orthogonal},
         {int(TreeEdgeStyle::dashed), texts.dashed}},
        [this](int value) { _change([value](TreeViewSettings &s) { s.edgeStyle = TreeEdgeStyle(value); }); }, body);
    column->addWidget(new TreeSettingsRow(texts.edgeStyle, _edgeStyle, body));
    column->addSpacing(6);
    _summary = new TreeSwitchRow(
        texts.summaryToggle, {}, [this](bool on) { _change([on](TreeViewSettings &s) { s.showSummary = on; }); }, body);
    column->addWidget(_summary);
    // A workspace without single expansion gives no text for it and gets no row.
    if (!texts.singleExpand.isEmpty()) {
        _singleExpand = new TreeSwitchRow(texts.singleExpand, texts.singleExpandHint,
                                          [this](bool on) { _change([on](TreeViewSettings &s) { s.singleExpand = on; }); },
                                          body);
        column->addWidget(_singleExpand);
    }
    column->addStretch(1);
    scroll->setWidget(body);
    rebuild();
}

// The segment shown comes from effectiveOrientation(), while a choice writes the orientation
// field. With no _current, the controls show a default TreeViewSettings.
void TreeDisplaySettingsSheet::rebuild() {
    const TreeViewSettings settings = _current ? _current() : TreeViewSettings{};
    _orientation->setSelected(int(settings.effectiveOrientation()));
    _edgeStyle->setSelected(int(settings.edgeStyle));
    _summary->setOn(settings.showSummary);
    if (_singleExpand) _singleExpand->setOn(settings.singleExpand);
}

// Reads the settings anew for each edit, so a change made elsewhere since the last rebuild is
// kept. The closing rebuild shows what _current returns after _onChanged: if the owner stays with
// curve when dashed is picked, the choice goes back to curve. The sheet must outlive the call to
// _onChanged.
void TreeDisplaySettingsSheet::_change(const std::function<void(TreeViewSettings &)> &edit) {
    TreeViewSettings next = _current ? _current() : TreeViewSettings{};
    edit(next);
    if (_onChanged) _onChanged(next);
    rebuild();
}

} // namespace inkvale
