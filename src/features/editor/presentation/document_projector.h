#pragma once

#include "features/editor/domain/editor_transaction.h"

#include <QTextBlockFormat>
#include <QTextLayout>

#include <functional>
#include <optional>
#include <vector>

class QTextDocument;
class QTextCursor;

namespace inkvale {

// The only code that changes the text document of an editor view. Every block of the model
// (pre-order, root excluded) owns a run of view blocks: one per line of its text ("\n" in
// the model is a view block break, so a huge block of single lines is laid out line by line
// and model offsets equal view offsets), or one empty view block when it has no text.
// Characters the text document would read as structure are shown as a stand-in (see
// `viewText`); the model keeps the original.
class DocumentProjector {
public:
    enum class Role : quint8 { block, table, tableCell };
    struct Entry {
        NodePath path;
        int length = 0; // UTF-16 units of the block's text; 0 without text
        bool hasText = false;
        Role role = Role::block;
        bool inTable = false; // a table, a cell or anything inside one
        // A block without text right after a grid table: the text document lays the empty
        // block that follows a table out beside it, taking no room, so such a block gets an
        // empty view block of its own before it (and starts one position later).
        bool afterTable = false;
        bool inGrid = false; // a table shown as a grid, a cell of it or anything inside one
    };

    // Tables whose cells come column by column, each column holding its rows in order, are
    // shown as a grid: a one-row text table with a cell per column, each holding that
    // column's cells (an empty block per cell, then its blocks), so view order stays model
    // order and offsets stay as they are. The empty blocks of a row's cells are made as tall
    // as needed to line the rows up (`alignTableRows`); `tableRowGap` is the room between rows.
    static bool isGridTable(const DocumentNode &table);
    // Set on the format a block formatter is handed for a block inside a grid table, so a
    // formatter need not work out the table's shape again for every cell (a table of a
    // thousand rows would cost a million steps).
    static constexpr int inGridProperty = QTextFormat::UserProperty + 0x2b1;
    static bool isInGrid(const QTextBlockFormat &format) { return format.boolProperty(inGridProperty); }
    static constexpr qreal tableRowGap = 13;
    static constexpr qreal tableCellPadding = 6;

    // Display-only formats of one model block; ranges are offsets into its text.
    using BlockFormatter = std::function<void(const DocumentNode &, const NodePath &, QTextBlockFormat &)>;
    using LayoutFormatter =
        std::function<QList<QTextLayout::FormatRange>(const DocumentNode &, const NodePath &)>;

    explicit DocumentProjector(QTextDocument *document);

    // The whole model anew (a new state, a replaced document, a repair).
    void projectAll(const EditorDocument &model);
    // One applied transaction, replayed operation by operation in one edit block. `model` is
    // the document after it.
    void apply(const AppliedTransaction &transaction, const EditorDocument &model);
    // Repair after an outside change that kept the block structure: the given view blocks
    // (by number) get their text back.
    void replaceBlockTexts(const QList<std::pair<int, QString>> &blocks, const EditorDocument &model);

    void setBlockFormatter(BlockFormatter formatter) { _blockFormatter = std::move(formatter); }
    void setLayoutFormatter(LayoutFormatter formatter) { _layoutFormatter = std::move(formatter); }
    // Display formats of every block again, or of the given entries.
    void refreshFormats(const EditorDocument &model);
    void refreshFormats(const EditorDocument &model, const QList<NodePath> &paths);

    const std::vector<Entry> &entries() const { return _entries; }
    std::optional<int> entryIndex(const NodePath &path) const;
    // Document position of the first character of an entry; one past its end is
    // `entryStart(i) + entries()[i].length`.
    int entryStart(int index) const { return _starts[static_cast<size_t>(index)]; }
    // The entry holding a document position and the offset in it.
    std::pair<int, int> locate(int documentPosition) const;
    // Document position of a model position; none when its block is not projected.
    std::optional<int> documentPosition(const TextPosition &position) const;

    // True when a grid table ends the document: the text document then holds one more empty
    // block after it, which belongs to no model block.
    bool hasTrailingBlock() const { return _trailingBlock; }
    // Lines up the rows of every grid table for the current layout; runs by itself after each
    // write and each change of the document's size.
    void alignTableRows();

    // True while the projector writes; the document's revision after its last write.
    bool isProjecting() const { return _projecting; }
    int expectedRevision() const { return _expectedRevision; }

    // How a text is shown: the model's "\n" stays (it becomes a block break); U+2029, "\r"
    // and U+2028 show as U+2028 (a line break inside the view block), the object and frame
    // characters as U+FFFD. Each stays one unit, so offsets do not move.
    static QString viewText(const QString &modelText);
    // The view lines of a model block (one empty line for a block without text).
    static QStringList viewLines(const DocumentNode &node);

private:
    void _editText(QTextCursor &cursor, int entry, int offset, int length, const QString &text);
    void _insertEntries(QTextCursor &cursor, int at, std::vector<Entry> added, const QStringList &texts);
    void _removeEntries(QTextCursor &cursor, int from, int count);
    void _recomputeStarts(size_t from = 0);
    void _collect(const DocumentNode &node, const NodePath &path, std::vector<Entry> &out, bool inTable = false) const;
    void _scheduleTableAlignment();
    // True when an entry in [from, to) is a table, a cell or inside one.
    bool _touchesTable(int from, int to) const;
    void _applyAllFormats(const EditorDocument &model);
    void _applyFormatsTo(const EditorDocument &model, QList<int> entries);
    // Writes one entry's formats; `dirty` grows by the text whose character formats changed.
    void _applyFormats(const EditorDocument &model, int entry, std::optional<std::pair<int, int>> &dirty);
    void _finishWrite();

    QTextDocument *_document;
    std::vector<Entry> _entries;
    std::vector<int> _starts;
    BlockFormatter _blockFormatter;
    LayoutFormatter _layoutFormatter;
    bool _projecting = false;
    int _expectedRevision = 0;
    bool _trailingBlock = false;
    bool _alignmentQueued = false;
    bool _followsLayout = false;
};

} // namespace inkvale
