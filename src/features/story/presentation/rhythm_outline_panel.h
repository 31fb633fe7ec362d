#pragma once

#include "features/story/domain/rhythm_tree_outline.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QScrollArea;
class QToolButton;

namespace inkvale {

class RhythmTreeWorkspace;

// One row of the rhythm outline: the fold arrow when it has rows under it, the title and, for
// stages and beats, the range; a chapter row its number, title and, for a summary that was
// not written by hand, a sparkle. Arrow keys fold and unfold, Enter opens.
class RhythmOutlineRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int leadingWidth = 40;
    static constexpr int leadingHeight = 36;
    static constexpr int chapterInset = 46;
    static constexpr int chapterNumberWidth = 40;

    RhythmOutlineRow(const RhythmTreeOutlineNode &node, QString secondLine, bool hasChildRows, bool expanded,
                     bool selected, QSize size, QWidget *parent);

    const QString &nodeId() const { return _nodeId; }
    RhythmTreeOutlineLevel level() const { return _level; }
    QToolButton *arrow() const { return _arrow; }
    bool isSelected() const { return _selected; }
    void setSelected(bool selected);
    bool isExpanded() const { return _expanded; }
    bool showsSparkle() const { return _sparkle; }
    const QString &secondLine() const { return _secondLine; }

    // The row's height for a level at a text scale.
    static int heightFor(RhythmTreeOutlineLevel level, double textScale);
    // The row's width in a panel of the given width.
    static int widthFor(int available);

    std::function<void()> onPress;
    std::function<void()> onDoubleClick;
    std::function<void()> onOpen;
    std::function<void(bool expand)> onToggle;
    std::function<void(int step)> onMoveFocus;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString _nodeId;
    RhythmTreeOutlineLevel _level;
    QString _title;
    QString _secondLine;
    QString _number;
    bool _hasChildRows;
    bool _expanded;
    bool _selected;
    bool _sparkle = false;
    QToolButton *_arrow = nullptr;
};

// The outline of the rhythm tree as indented rows beside the map or in its drawer: a header
// with the node count, then the book, its stages, prefaces and appendices, the beats of each
// unfolded stage with their chapters after them, and the group of unassigned chapters. It
// shares the folds and the selection with the map.
class RhythmOutlinePanel : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const QString &)> select;
        std::function<void(const QString &)> open;
        std::function<void(const QString &chapterId)> openChapter;
        std::function<void(const QString &, bool expanded)> toggle;
    };

    // `followsMap`: rebuilt whenever the workspace rebuilds its map (for the drawer, which outlives builds).
    RhythmOutlinePanel(RhythmTreeWorkspace *workspace, Actions actions, bool followsMap = false,
                       QWidget *parent = nullptr);

    QLabel *countLabel() const { return _count; }
    QList<RhythmOutlineRow *> rows() const;
    RhythmOutlineRow *row(const QString &nodeId) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _rebuildRows();
    void _followSelection();

    QPointer<RhythmTreeWorkspace> _workspace;
    Actions _actions;
    QLabel *_count;
    QScrollArea *_scroll;
    QWidget *_rowsHost = nullptr;
    int _builtWidth = -1;
    QString _focusedId;
};

} // namespace inkvale
