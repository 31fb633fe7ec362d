#pragma once

#include "features/story/domain/rhythm_tree_outline.h"
#include "features/story/presentation/tree_outline_rows.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace inkvale {

class RhythmTreeKind;

// One row of the rhythm outline: the fold arrow when it has rows under it, the title and, for
// stages and beats, the range; a chapter row its number, title and, for a summary that was
// not written by hand, a sparkle. Arrow keys fold and unfold; Enter, a double click or a click
// on the row already selected opens.
class RhythmOutlineRow : public TreeOutlineRow {
    Q_OBJECT
public:
    static constexpr int chapterInset = 46;
    static constexpr int chapterNumberWidth = 40;

    RhythmOutlineRow(const RhythmTreeOutlineNode &node, QString secondLine, bool hasChildRows, bool expanded,
                     bool selected, QSize size, const ArrowStyle &arrowStyle, QWidget *parent);

    // The same node after a rebuild: only what changed is redone.
    void setContent(const RhythmTreeOutlineNode &node, QString secondLine, bool hasChildRows, bool expanded,
                    bool selected, QSize size, const ArrowStyle &arrowStyle);

    RhythmTreeOutlineLevel level() const { return _level; }
    bool showsSparkle() const { return _sparkle; }

    // The row's height for a level at a text scale.
    static int heightFor(RhythmTreeOutlineLevel level, double textScale);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void _arrowClicked() override;

private:
    RhythmTreeOutlineLevel _level;
    QString _title;
    QString _number;
    bool _sparkle = false;
    QElapsedTimer _openedOnPress;
};

// The outline of the rhythm tree as indented rows beside the map or in its drawer: a header
// with the node count, then the book, its stages, prefaces and appendices, the beats of each
// unfolded stage with their chapters after them, and the group of unassigned chapters. It
// shares the folds and the selection with the map.
class RhythmOutlinePanel : public TreeOutlinePanel {
    Q_OBJECT
public:
    using Actions = TreeOutlineActions;

    // `followsMap`: rebuilt whenever the workspace rebuilds its map (for the drawer, which outlives builds).
    RhythmOutlinePanel(RhythmTreeKind *workspace, Actions actions, bool followsMap = false,
                       QWidget *parent = nullptr);

    QList<RhythmOutlineRow *> rows() const { return typedRows<RhythmOutlineRow>(); }
    RhythmOutlineRow *row(const QString &nodeId) const {
        return static_cast<RhythmOutlineRow *>(rowsHost()->row(nodeId));
    }

protected:
    void _fillRows(int width) override;
    int _rowWidth() const override;
    void _rowsPlaced() override;

private:
    void _bindRow(RhythmOutlineRow *row, const RhythmTreeOutlineNode &node);

    QPointer<RhythmTreeKind> _workspace;
    Actions _actions;
    QString _focusedId;
    // Whether the keyboard was in the rows when they were rebuilt.
    bool _rowsHadFocus = false;
};

} // namespace inkvale
