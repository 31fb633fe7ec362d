#pragma once

#include "features/editor/domain/editor_state.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QRectF>

#include <optional>
#include <vector>

class QPainter;

namespace inkvale {

class BlockEditorView;

// What the document profile paints over an editor view: bullets, the numbers the Markdown
// encoder writes, to-do boxes (a click toggles "checked" in one transaction), the bar of a
// quote, divider rules, the backdrop of code blocks, and the lines of tables (pictures
// are drawn by `DocumentImageBlockView`). Display only: it never changes the view's text.
class DocumentBlockDecorations : public QObject {
    Q_OBJECT
public:
    // Paints over `view` until it or this object goes (the view owns it).
    static DocumentBlockDecorations *attach(BlockEditorView *view);
    static DocumentBlockDecorations *of(const BlockEditorView *view);

    // The number a numbered item shows: its place in the run of numbered siblings it ends.
    static int listNumber(const EditorDocument &document, const NodePath &path);

    // Where the marker (bullet, number or box) of the block at `path` is drawn, in viewport
    // coordinates; none when the block is no list item or is not laid out.
    std::optional<QRectF> markerRect(const NodePath &path) const;

    // Flips "checked" of the to-do item at `path` as one undoable step; false when read-only
    // or when the block is no to-do item.
    static bool toggleChecked(EditorState &state, const NodePath &path);

    // The ruled lines of each grid table, in viewport coordinates: x of every column edge and
    // y of every row edge, both outer edges included.
    struct Grid {
        QList<qreal> columns;
        QList<qreal> rows;
    };
    std::vector<Grid> grids() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit DocumentBlockDecorations(BlockEditorView *view);
    void _paint(QPainter &painter, const QRect &exposed) const;
    void _paintGrids(QPainter &painter, const QRect &exposed) const;

    QPointer<BlockEditorView> _view;
};

} // namespace inkvale
