/*
 * Keeps a QTextDocument showing the text of an EditorDocument and converts positions between the
 * two. A whole projection flattens the block tree into a list of entries, parents before children,
 * writes their text and puts regular tables into real QTextTables. A smaller transaction is
 * replayed operation by operation on the entries and the text together, falling back to the whole
 * projection where tables or overlapping operations are involved. Entry starts are running sums of
 * lengths, so entries, starts and text have to change in step. Formats are applied once the text
 * stands, then the document revision is recorded, and lining up table rows is queued for later.
 */
#include "features/editor/presentation/document_projector.h"

#include "features/editor/domain/editor_keys.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>
#include <numeric>

namespace inkvale {

namespace {

// QTextCursor starts a new block at this character. It separates entries and also replaces line
// breaks inside one, so both take one position and model offsets carry over unchanged.
constexpr QChar projectorBlockBreak = QChar::ParagraphSeparator;

// Entries are ordered by path, a parent before its children: {1}, {1, 0}, {2}. The binary searches
// rely on this order.
bool projectorPathLess(const DocumentProjector::Entry &entry, const NodePath &path) { return entry.path < path; }

// True when `path` lies in one of the `count` sibling subtrees starting at `at`.
bool projectorInsideGroup(const NodePath &path, const NodePath &at, int count) {
    // For `at` {2, 1} and a count of 2 the group holds {2, 1}, {2, 2} and {2, 2, 5}, but neither
    // {2, 3} nor the parent {2}.
    if (path.size() < at.size()) return false;
    for (qsizetype k = 0; k + 1 < at.size(); ++k) {
        if (path[k] != at[k]) return false;
    }
    const int index = path[at.size() - 1];
    return index >= at.last() && index < at.last() + count;
}

bool projectorHasTable(const DocumentNode &node) {
    for (const DocumentNode &child : node.children) {
        if (child.type == BlockTypes::table || projectorHasTable(child)) return true;
    }
    return false;
}

// Equals the number of entries `_collect` adds for the node, which lets the table layout work out
// entry indexes in advance.
int projectorSubtreeSize(const DocumentNode &node) {
    int size = 1;
    for (const DocumentNode &child : node.children) size += projectorSubtreeSize(child);
    return size;
}

// Column positions count from 0, so the highest one plus 1 is the count; a table without cells
// gives 0.
int projectorColumnCount(const DocumentNode &table) {
    int columns = 0;
    for (const DocumentNode &cell : table.children) {
        columns = std::max(columns, cell.attributes.value(BlockAttributes::columnPosition).toInt() + 1);
    }
    return columns;
}

// Where a grid cell's opening block ends: a fixed line height is how far the layout moves on,
// not the box it reports.
qreal projectorHeadBottom(const QTextBlock &head) {
    const QRectF box = head.document()->documentLayout()->blockBoundingRect(head);
    const QTextBlockFormat format = head.blockFormat();
    return format.lineHeightType() == QTextBlockFormat::FixedHeight ? box.top() + format.lineHeight() : box.bottom();
}

QTextTableFormat projectorTableFormat(int columns) {
    QTextTableFormat format;
    format.setBorder(0);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_None);
    format.setCellSpacing(0);
    format.setCellPadding(DocumentProjector::tableCellPadding);
    // setMargin also sets the four sides, so the top and bottom margins have to come after it.
    format.setMargin(0);
    format.setTopMargin(2);
    format.setBottomMargin(6);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    // The columns share the width evenly: four columns get 25 percent each.
    format.setColumnWidthConstraints(QList<QTextLength>(columns, QTextLength(QTextLength::PercentageLength, 100.0 / columns)));
    return format;
}

} // namespace

DocumentProjector::DocumentProjector(QTextDocument *document) : _document(document) {}

// A grid lists its cells column by column, with rows counted from 0, no gaps and equally long
// columns. As (column, row), the cells (0,0), (0,1), (1,0), (1,1) pass; without (1,1) the last
// column ends at 1 row instead of 2 and the table is refused. A table inside a cell also rules it
// out.
bool DocumentProjector::isGridTable(const DocumentNode &table) {
    if (table.type != BlockTypes::table || table.children.empty()) return false;
    int column = 0;
    int row = 0;
    int rows = -1;
    for (const DocumentNode &cell : table.children) {
        if (cell.type != BlockTypes::tableCell || projectorHasTable(cell)) return false;
        const int cellColumn = cell.attributes.value(BlockAttributes::columnPosition).toInt();
        const int cellRow = cell.attributes.value(BlockAttributes::rowPosition).toInt();
        // The first finished column sets the row count, and a later one may end only at that same
        // count. Otherwise the column stays as it was and the next test fails.
        if (cellColumn == column + 1 && row > 0 && (rows < 0 || rows == row)) {
            rows = row;
            column = cellColumn;
            row = 0;
        }
        if (cellColumn != column || cellRow != row) return false;
        ++row;
    }
    // `rows` is still negative for a table of a single column, which has nothing to match.
    return rows < 0 || rows == row;
}

// Replaces characters that would split a block or stand for an object or frame in the text
// document. Each is swapped for exactly one other, so lengths and offsets stay as in the model.
// Line feeds are left for the callers to handle.
QString DocumentProjector::viewText(const QString &modelText) {
    QString out = modelText;
    for (QChar &ch : out) {
        switch (ch.unicode()) {
        case 0x2029:
        case u'\r':
            ch = QChar::LineSeparator;
            break;
        case 0xFFFC:
        case 0xFDD0: // frame start and end marks of the text document
        case 0xFDD1:
            ch = QChar::ReplacementCharacter;
            break;
        default:
            break;
        }
    }
    return out;
}

QStringList DocumentProjector::viewLines(const DocumentNode &node) {
    // A node without text still takes up one empty block in the view, hence one empty line.
    if (!node.delta) return {QString()};
    return viewText(node.plainText()).split(u'\n');
}

void DocumentProjector::_collect(const DocumentNode &node, const NodePath &path, std::vector<Entry> &out,
                                 bool inTable) const {
    const Role role = node.type == BlockTypes::table       ? Role::table
                      : node.type == BlockTypes::tableCell ? Role::tableCell
                                                           : Role::block;
    // Once set, the flag passes down to everything below, so a paragraph in a cell counts as in a
    // table, and so does the table node itself.
    inTable = inTable || role != Role::block;
    out.push_back({path, static_cast<int>(node.textLength()), node.delta.has_value(), role, inTable});
    for (size_t k = 0; k < node.children.size(); ++k) {
        _collect(node.children[k], NodePaths::child(path, int(k)), out, inTable);
    }
}

// Each start is the previous start plus its length plus one separator, so lengths 3, 0 and 5 start
// at 0, 4 and 5. An entry marked `afterTable` has one more empty block in front of it. Starts
// before `from` must already be right, because the sum goes on from them.
void DocumentProjector::_recomputeStarts(size_t from) {
    _starts.resize(_entries.size());
    for (size_t k = from; k < _entries.size(); ++k) {
        _starts[k] = k == 0 ? 0 : _starts[k - 1] + _entries[k - 1].length + 1 + (_entries[k].afterTable ? 1 : 0);
    }
}

// The lower bound is just the place where the path would be, so the path found there is compared
// before it counts as a match.
std::optional<int> DocumentProjector::entryIndex(const NodePath &path) const {
    const auto it = std::lower_bound(_entries.begin(), _entries.end(), path, projectorPathLess);
    if (it == _entries.end() || it->path != path) return std::nullopt;
    return static_cast<int>(it - _entries.begin());
}

std::pair<int, int> DocumentProjector::locate(int documentPosition) const {
    if (_entries.empty()) return {-1, 0};
    // The entry wanted is the one before the first start beyond the position. With starts 0, 4 and
    // 9, position 6 gives entry 1 at offset 2. A position outside the entry's text is clamped to
    // its nearest end.
    const auto it = std::upper_bound(_starts.begin(), _starts.end(), documentPosition);
    const int index = std::max(0, static_cast<int>(it - _starts.begin()) - 1);
    // The empty view block before a block that follows a table belongs to that block: a caret
    // moving down out of the table goes on to it.
    const size_t next = size_t(index) + 1;
    if (next < _entries.size() && _entries[next].afterTable && documentPosition == _starts[next] - 1) {
        return {int(next), 0};
    }
    const int offset = std::clamp(documentPosition - _starts[size_t(index)], 0, _entries[size_t(index)].length);
    return {index, offset};
}

std::optional<int> DocumentProjector::documentPosition(const TextPosition &position) const {
    const auto index = entryIndex(position.path);
    if (!index) return std::nullopt;
    // An offset past the text is taken as its end; a path without an entry gives no position at
    // all.
    return entryStart(*index) + std::clamp(position.offset, 0, _entries[size_t(*index)].length);
}

void DocumentProjector::_finishWrite() {
    // Must come after the last write, formats included, since a block format change is a change to
    // the document as well.
    _expectedRevision = _document->revision();
    _projecting = false;
}

void DocumentProjector::projectAll(const EditorDocument &model) {
    _projecting = true;
    _entries.clear();
    for (size_t k = 0; k < model.root().children.size(); ++k) {
        _collect(model.root().children[k], {int(k)}, _entries);
    }
    _recomputeStarts();
    QTextCursor cursor(_document);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    // Removing the text leaves one block with its old format, which inserted blocks would take
    // over, so both formats are reset before writing.
    cursor.removeSelectedText();
    cursor.setBlockFormat(QTextBlockFormat());
    cursor.setCharFormat(QTextCharFormat());
    // Text is written in runs; a grid table breaks the run: the cursor goes into its cells
    // column by column, then to the block after it.
    struct OpenTable {
        QTextTable *table = nullptr;
        std::vector<int> columnStarts; // entry index of each column's first cell
        int end = 0;                   // one past the table's last entry
    };
    std::optional<OpenTable> open;
    QString run;
    // Has to run before the cursor moves, or the collected text would land in the wrong cell or
    // behind the table.
    const auto flush = [&] {
        if (!run.isEmpty()) cursor.insertText(run, QTextCharFormat());
        run.clear();
    };
    _trailingBlock = false;
    for (size_t k = 0; k < _entries.size(); ++k) {
        Entry &entry = _entries[k];
        bool separated = k > 0;
        // The text still waiting belongs to the table's last cell, so it is written before
        // leaving. The text document has a block right after the table: an entry with text uses it
        // directly, while one without text leaves it empty and opens a block of its own.
        if (open && int(k) == open->end) {
            flush();
            cursor.setPosition(open->table->lastPosition() + 1);
            open.reset();
            entry.afterTable = !entry.hasText;
            separated = entry.afterTable;
        }
        if (open) {
            entry.inGrid = true;
            // A view cell holds a whole column, so the cursor changes cells just at a column's
            // first model cell. That view cell already has an empty block, so no separator is
            // written; further rows follow as more blocks in the same cell.
            const auto column = std::find(open->columnStarts.begin(), open->columnStarts.end(), int(k));
            if (column != open->columnStarts.end()) {
                flush();
                cursor = open->table->cellAt(0, int(column - open->columnStarts.begin())).firstCursorPosition();
                separated = false;
            }
        }
        if (separated) run += projectorBlockBreak;
        const DocumentNode *node = model.nodeAt(entry.path);
        if (node && node->delta) run += viewText(node->plainText()).replace(u'\n', projectorBlockBreak);
        if (open || entry.role != Role::table || !node || !isGridTable(*node)) continue;
        // A table inside another table or cell is written as plain blocks. The check is needed for
        // tables inside one that is not a grid, where no table is open.
        bool nested = false;
        for (NodePath ancestor = NodePaths::parent(entry.path); !ancestor.isEmpty() && !nested;
             ancestor = NodePaths::parent(ancestor)) {
            const DocumentNode *outer = model.nodeAt(ancestor);
            nested = outer && (outer->type == BlockTypes::table || outer->type == BlockTypes::tableCell);
        }
        if (nested) continue;
        // The text before the table, including the break that opens the table's own block, must be
        // in place before the table goes in at the cursor.
        flush();
        const int columns = projectorColumnCount(*node);
        OpenTable table;
        table.table = cursor.insertTable(1, columns, projectorTableFormat(columns));
        // The table's own entry is k, so its cells start at k + 1. For a 2 by 2 table at entry 5
        // with one paragraph in each cell, the cells are entries 6, 8, 10 and 12, the columns
        // start at 6 and 10, and the end is 14.
        int next = int(k) + 1;
        int column = -1;
        for (const DocumentNode &cell : node->children) {
            const int cellColumn = cell.attributes.value(BlockAttributes::columnPosition).toInt();
            if (cellColumn != column) {
                table.columnStarts.push_back(next);
                column = cellColumn;
            }
            next += projectorSubtreeSize(cell);
        }
        table.end = next;
        entry.inGrid = true;
        open = table;
    }
    flush();
    // No entry came after the table to close it, so the block that follows it in the view belongs
    // to no entry.
    _trailingBlock = open.has_value();
    cursor.endEditBlock();
    // `afterTable` was set during the writing and moves the starts, and the formats find their
    // blocks by these starts.
    _recomputeStarts();
    _applyAllFormats(model);
    _finishWrite();
    _scheduleTableAlignment();
}

void DocumentProjector::_scheduleTableAlignment() {
    // Without a frame in the document there are no rows to line up, and a pass already waiting
    // will cover this request too.
    if (_alignmentQueued || _document->rootFrame()->childFrames().isEmpty()) return;
    if (!_followsLayout) {
        // A new width re-wraps the cells: the rows are lined up again.
        _followsLayout = true;
        QObject::connect(_document->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, _document,
                         [this] { _scheduleTableAlignment(); });
    }
    // `alignTableRows` clears the flag, so a direct call made in the meantime turns the queued one
    // into nothing.
    _alignmentQueued = true;
    // The document and its projector go together, so nothing runs after the projector is gone.
    QMetaObject::invokeMethod(_document, [this] { if (_alignmentQueued) alignTableRows(); }, Qt::QueuedConnection);
}

// Rows of one table lie in separate view cells, one for each column, so nothing in the layout
// keeps them level. The pass measures each model cell and sets the height of the empty block that
// opens the next one, so that a row starts equally far down in each column.
void DocumentProjector::alignTableRows() {
    _alignmentQueued = false;
    QAbstractTextDocumentLayout *layout = _document->documentLayout();
    // The pass may run inside another write; the old value is put back at the end, and just the
    // outermost write records the revision.
    const bool was = _projecting;
    _projecting = true;
    bool wrote = false;
    // One edit for every table, laid out once: laid out again for each row (or each table),
    // a long table costs the square of its size. A row's heights come from its own table's
    // cells only, so the layout left behind by the tables before it does not change them.
    QTextCursor cursor(_document);
    cursor.beginEditBlock();
    for (QTextFrame *frame : _document->rootFrame()->childFrames()) {
        auto *table = qobject_cast<QTextTable *>(frame);
        if (!table) continue;
        // The empty block opening each model cell, by column, and each column's last block.
        std::vector<std::vector<QTextBlock>> heads(size_t(table->columns()));
        std::vector<QTextBlock> lasts(heads.size());
        for (int column = 0; column < table->columns(); ++column) {
            const QTextTableCell cell = table->cellAt(0, column);
            for (QTextBlock block = _document->findBlock(cell.firstPosition());
                 block.isValid() && block.position() <= cell.lastPosition(); block = block.next()) {
                // A head is a block that starts exactly where a cell's entry starts. The
                // comparison of the start rules out positions that `locate` merely assigns to that
                // entry.
                const auto [index, offset] = locate(block.position());
                if (index >= 0 && offset == 0 && _entries[size_t(index)].role == Role::tableCell &&
                    entryStart(index) == block.position()) {
                    heads[size_t(column)].push_back(block);
                }
                // Overwritten on each round, so the column's last block remains.
                lasts[size_t(column)] = block;
            }
        }
        size_t rows = heads.empty() ? 0 : heads.front().size();
        // The shortest column sets the number of rows, which keeps the indexing below within each
        // column.
        for (const auto &column : heads) rows = std::min(rows, column.size());
        if (rows == 0) continue;
        // What each cell's text takes, down to the bottom of its last line, and the room the
        // layout leaves under that line (a proportional line height adds it to every line),
        // which the next row's opening block takes back so that rows fit their text.
        std::vector<std::vector<qreal>> used(heads.size(), std::vector<qreal>(rows));
        std::vector<std::vector<qreal>> spare(heads.size(), std::vector<qreal>(rows, 0));
        std::vector<qreal> tallest(rows, 0);
        for (size_t column = 0; column < heads.size(); ++column) {
            for (size_t row = 0; row < rows; ++row) {
                const QTextBlock head = heads[column][row];
                const qreal top = projectorHeadBottom(head);
                // A cell's text ends at the block before the next head, or at the column's last
                // block for the last row. When the head is the cell's sole block, the height used
                // is 0.
                const QTextBlock last = row + 1 < rows ? heads[column][row + 1].previous() : lasts[column];
                const qreal bottom = last == head ? top : layout->blockBoundingRect(last).bottom();
                used[column][row] = bottom - top;
                if (row + 1 < rows) {
                    spare[column][row] =
                        std::max<qreal>(0, layout->blockBoundingRect(heads[column][row + 1]).top() - bottom);
                }
                tallest[row] = std::max(tallest[row], used[column][row]);
            }
        }
        // Where the next row starts, below a row's opening block: the gap under its tallest
        // text, or lower where an opening block could not shrink further.
        std::vector<qreal> reach(rows, 0);
        for (size_t row = 0; row < rows; ++row) {
            // With used heights of 20 and 50 and no spare room, the reach is 50 plus the gap,
            // provided the gap is at least 1. The next head is then 30 plus the gap high in the
            // first column and as high as the gap in the second.
            reach[row] = tableRowGap + tallest[row];
            for (size_t column = 0; column < heads.size(); ++column) {
                // The extra 1 keeps the height computed below from dropping under 1 for a cell
                // with much room under its last line.
                reach[row] = std::max(reach[row], used[column][row] + spare[column][row] + 1);
            }
        }
        for (size_t column = 0; column < heads.size(); ++column) {
            for (size_t row = 0; row < rows; ++row) {
                // The first row has nothing above it to level out, so its heads get the least
                // height.
                const qreal height =
                    row == 0 ? 1 : std::round(reach[row - 1] - used[column][row - 1] - spare[column][row - 1]);
                QTextBlockFormat format = heads[column][row].blockFormat();
                // Skipping heights that already fit matters beyond speed: a write can change the
                // document size, which queues another pass, and a pass that writes nothing lets
                // that chain end.
                if (format.lineHeightType() == QTextBlockFormat::FixedHeight && format.lineHeight() == height) continue;
                format.setLineHeight(height, QTextBlockFormat::FixedHeight);
                cursor.setPosition(heads[column][row].position());
                cursor.setBlockFormat(format);
                wrote = true;
            }
        }
        // The grid sits where the table's own (empty) block does.
        const qreal indent = _document->findBlock(table->firstPosition() - 1).blockFormat().leftMargin();
        QTextTableFormat format = table->format();
        if (format.leftMargin() != indent) {
            format.setLeftMargin(indent);
            table->setFormat(format);
            wrote = true;
        }
    }
    cursor.endEditBlock();
    _projecting = was;
    // A pass without changes leaves the recorded revision alone.
    if (!was && wrote) _finishWrite();
}

void DocumentProjector::_editText(QTextCursor &cursor, int entry, int offset, int length, const QString &text) {
    Entry &target = _entries[size_t(entry)];
    // For an entry starting at 10, offset 2 and length 3 select positions 12 to 15. Putting in two
    // characters makes the entry one shorter and moves the later starts back by one.
    const int position = entryStart(entry) + offset;
    cursor.setPosition(position);
    cursor.setPosition(position + length, QTextCursor::KeepAnchor);
    QString shown = viewText(text);
    shown.replace(u'\n', projectorBlockBreak);
    if (shown.isEmpty()) {
        cursor.removeSelectedText();
    } else {
        // The empty character format keeps the new text from taking over the format of its
        // surroundings.
        cursor.insertText(shown, QTextCharFormat());
    }
    target.length += static_cast<int>(text.size()) - length;
    // The entry's own start does not depend on its length, so the sum goes on from the next one.
    _recomputeStarts(size_t(entry) + 1);
}

// `texts` runs parallel to `added`, and the paths in `added` must already fit at `at` so that the
// entries stay sorted. The text and the list change together here, and the starts follow from `at`
// on.
void DocumentProjector::_insertEntries(QTextCursor &cursor, int at, std::vector<Entry> added, const QStringList &texts) {
    if (added.empty()) return;
    QString text;
    for (size_t k = 0; k < added.size(); ++k) {
        if (k > 0) text += projectorBlockBreak;
        text += viewText(texts.value(qsizetype(k))).replace(u'\n', projectorBlockBreak);
    }
    // Even with no entries the text document has one empty block, so the new text replaces that
    // instead of adding a separator.
    if (_entries.empty()) {
        cursor.select(QTextCursor::Document);
    } else if (size_t(at) < _entries.size()) {
        // Before an existing entry the separator goes last and pushes that entry down; at the end
        // of the document it goes first and closes the entry before.
        cursor.setPosition(entryStart(at));
        text += projectorBlockBreak;
    } else {
        cursor.setPosition(entryStart(at - 1) + _entries[size_t(at - 1)].length);
        text.prepend(projectorBlockBreak);
    }
    cursor.insertText(text, QTextCharFormat());
    _entries.insert(_entries.begin() + at, std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    _recomputeStarts(size_t(at));
}

// Exactly one separator has to go with each removed entry. In the middle it is the one behind the
// entry, as the selection runs up to the next start; at the end it is the one before, as the
// selection begins at the end of the entry that stays.
void DocumentProjector::_removeEntries(QTextCursor &cursor, int from, int count) {
    if (count <= 0) return;
    const size_t end = size_t(from + count);
    if (from == 0 && end == _entries.size()) {
        cursor.select(QTextCursor::Document);
    } else if (end < _entries.size()) {
        cursor.setPosition(entryStart(from));
        cursor.setPosition(entryStart(int(end)), QTextCursor::KeepAnchor);
    } else {
        cursor.setPosition(entryStart(from - 1) + _entries[size_t(from - 1)].length);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    }
    cursor.removeSelectedText();
    // The entries are erased further down, so equal counts mean that nothing is left. The
    // remaining block would keep the format of the removed one.
    if (_entries.size() == size_t(count)) cursor.setBlockFormat(QTextBlockFormat());
    _entries.erase(_entries.begin() + from, _entries.begin() + from + count);
    _recomputeStarts(size_t(from));
}

void DocumentProjector::apply(const AppliedTransaction &transaction, const EditorDocument &model) {
    const auto &operations = transaction.operations;
    // Inserted blocks are read from the final document: find where each group ended up, and
    // project anew when a later operation changed the inside of a group.
    std::vector<std::optional<NodePath>> finalPaths(operations.size());
    bool whole = false;
    for (size_t k = 0; k < operations.size() && !whole; ++k) {
        const EditorOperation &op = operations[k];
        if (op.kind == EditorOperation::Kind::replaceDocument) whole = true;
        if (op.kind != EditorOperation::Kind::insertNodes) continue;
        // Follows the group through the later operations: blocks inserted at {2}, with one more
        // inserted at {0} afterwards, are found at {3} in the final document.
        NodePath at = op.path;
        for (size_t j = k + 1; j < operations.size() && !whole; ++j) {
            const EditorOperation &later = operations[j];
            // A later change inside the group means the final document no longer shows what was
            // inserted at this step, so replaying would apply that change twice.
            if (later.kind == EditorOperation::Kind::replaceDocument || projectorInsideGroup(later.path, at, op.length)) {
                whole = true;
            } else if (later.kind == EditorOperation::Kind::insertNodes) {
                at = NodePaths::afterInsert(at, later.path, later.length);
            } else if (later.kind == EditorOperation::Kind::deleteNodes) {
                // A group deleted again later cannot be read from the final document at all.
                if (projectorInsideGroup(at, later.path, later.length)) {
                    whole = true;
                } else if (const auto moved = NodePaths::afterDelete(at, later.path, later.length)) {
                    at = *moved;
                }
            }
        }
        finalPaths[k] = at;
    }
    if (whole) {
        projectAll(model);
        return;
    }
    _projecting = true;
    // Indexes of entries whose formats have to be written again. Later inserts and deletes shift
    // them, and duplicates do no harm, as `_applyFormatsTo` removes them.
    QList<int> touched;
    QTextCursor cursor(_document);
    cursor.beginEditBlock();
    for (size_t k = 0; k < operations.size() && !whole; ++k) {
        const EditorOperation &op = operations[k];
        switch (op.kind) {
        case EditorOperation::Kind::editText: {
            if (const auto index = entryIndex(op.path)) {
                _editText(cursor, *index, op.offset, op.length, op.delta.toPlainText());
                touched.append(*index);
            }
            break;
        }
        case EditorOperation::Kind::formatText:
        case EditorOperation::Kind::updateNode:
            if (const auto index = entryIndex(op.path)) touched.append(*index);
            break;
        case EditorOperation::Kind::formatNode: {
            const auto index = entryIndex(op.path);
            if (!index) break;
            // The node's whole text is replaced. Without a new delta the text becomes empty and
            // the entry is marked as having none.
            if (op.replacesDelta) {
                _editText(cursor, *index, 0, _entries[size_t(*index)].length,
                          op.nodeDelta ? op.nodeDelta->toPlainText() : QString());
                _entries[size_t(*index)].hasText = op.nodeDelta.has_value();
            }
            touched.append(*index);
            break;
        }
        case EditorOperation::Kind::insertNodes: {
            const int at = int(std::lower_bound(_entries.begin(), _entries.end(), op.path, projectorPathLess) - _entries.begin());
            // Covers the entries on both sides of the insertion point, at - 1 and at, because the
            // end of the range is exclusive.
            if (_touchesTable(at - 1, at + 1)) {
                whole = true;
                break;
            }
            // The old entries make room first, so the list is still sorted by path once the new
            // ones are in. Entries before `at` sort ahead of the insertion and keep their paths.
            for (auto it = _entries.begin() + at; it != _entries.end(); ++it) {
                it->path = NodePaths::afterInsert(it->path, op.path, op.length);
            }
            // Read at their final paths, kept with the paths they have at this step.
            const NodePath &finalAt = *finalPaths[k];
            const int depth = int(op.path.size());
            std::vector<Entry> added;
            QStringList texts;
            for (int n = 0; n < op.length; ++n) {
                const NodePath finalPath = NodePaths::child(NodePaths::parent(finalAt), finalAt.last() + n);
                const DocumentNode *node = model.nodeAt(finalPath);
                if (!node) continue;
                const size_t first = added.size();
                _collect(*node, finalPath, added);
                for (size_t e = first; e < added.size(); ++e) {
                    const DocumentNode *inner = model.nodeAt(added[e].path);
                    texts.append(inner && inner->delta ? inner->plainText() : QString());
                    NodePath &path = added[e].path;
                    // With a step path {2}, a final path {3} and n = 1, the node is read at {4}
                    // and its first child at {4, 0}; the entries are stored as {3} and {3, 0}. The
                    // operations still to come count in the paths of this step.
                    for (int d = 0; d + 1 < depth; ++d) path[d] = op.path[d];
                    path[depth - 1] = op.path.last() + n;
                }
            }
            const int count = int(added.size());
            // A table among the new blocks needs the grid decision and cells that just
            // `projectAll` makes.
            if (std::any_of(added.begin(), added.end(), [](const Entry &entry) { return entry.inTable; })) {
                whole = true;
                break;
            }
            _insertEntries(cursor, at, std::move(added), texts);
            for (int &index : touched) {
                if (index >= at) index += count;
            }
            for (int n = 0; n < count; ++n) touched.append(at + n);
            // The entry pushed down had its view block split by the insertion, so its block format
            // is written again.
            if (at + count < int(_entries.size())) touched.append(at + count);
            break;
        }
        case EditorOperation::Kind::deleteNodes: {
            const int at = int(std::lower_bound(_entries.begin(), _entries.end(), op.path, projectorPathLess) - _entries.begin());
            auto end = _entries.begin() + at;
            while (end != _entries.end() && projectorInsideGroup(end->path, op.path, op.length)) ++end;
            const int count = int(end - (_entries.begin() + at));
            // Checks the removed entries and the neighbour on each side of them.
            if (_touchesTable(at - 1, at + count + 1)) {
                whole = true;
                break;
            }
            // The text goes while the starts still match it; the paths of the entries behind are
            // moved up afterwards.
            _removeEntries(cursor, at, count);
            for (auto it = _entries.begin() + at; it != _entries.end(); ++it) {
                if (const auto moved = NodePaths::afterDelete(it->path, op.path, op.length)) it->path = *moved;
            }
            QList<int> kept;
            // Indexes before the gap stay, those behind it move down by the count, and those of
            // removed entries are dropped.
            for (const int index : touched) {
                if (index < at) kept.append(index);
                if (index >= at + count) kept.append(index - count);
            }
            touched = kept;
            // Removing text across blocks joins them, which can leave the entry now at `at` with a
            // format that is not its own.
            if (at < int(_entries.size())) touched.append(at);
            break;
        }
        case EditorOperation::Kind::replaceDocument:
            break;
        }
    }
    cursor.endEditBlock();
    // The edits made so far may be incomplete, which does not matter: the whole projection clears
    // the text and the entries and starts over from the final document.
    if (whole) {
        // The grid's structure is built only by a whole projection.
        projectAll(model);
        return;
    }
    touched.removeIf([this](int index) { return index < 0 || size_t(index) >= _entries.size(); });
    _applyFormatsTo(model, touched);
    _finishWrite();
    _scheduleTableAlignment();
}

// The range runs from `from` up to but not including `to`, and is cut to the existing entries, so
// callers can pass at - 1 for the first one.
bool DocumentProjector::_touchesTable(int from, int to) const {
    for (int k = std::max(0, from); k < std::min(to, int(_entries.size())); ++k) {
        if (_entries[size_t(k)].inTable) return true;
    }
    return false;
}

// Works on view blocks by number and leaves the entries and starts untouched, so the new texts
// must bring each entry to the length already recorded for it. The formats applied afterwards are
// placed by those starts.
void DocumentProjector::replaceBlockTexts(const QList<std::pair<int, QString>> &blocks, const EditorDocument &model) {
    _projecting = true;
    QTextCursor cursor(_document);
    cursor.beginEditBlock();
    for (const auto &[number, text] : blocks) {
        const QTextBlock block = _document->findBlockByNumber(number);
        if (!block.isValid()) continue;
        cursor.setPosition(block.position());
        // A block's length counts its separator, so the selection stops one short of it and the
        // block stays apart from the next.
        cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
        if (text.isEmpty()) {
            cursor.removeSelectedText();
        } else {
            cursor.insertText(text, QTextCharFormat());
        }
    }
    cursor.endEditBlock();
    _applyAllFormats(model);
    _finishWrite();
    _scheduleTableAlignment();
}

void DocumentProjector::refreshFormats(const EditorDocument &model) {
    // When called during another write, the flag stays set and recording the revision is left to
    // that write.
    const bool was = _projecting;
    _projecting = true;
    _applyAllFormats(model);
    _projecting = was;
    if (!was) _finishWrite();
    _scheduleTableAlignment();
}

void DocumentProjector::refreshFormats(const EditorDocument &model, const QList<NodePath> &paths) {
    const bool was = _projecting;
    _projecting = true;
    QList<int> indices;
    indices.reserve(paths.size());
    for (const NodePath &path : paths) {
        // Paths without an entry are passed over.
        if (const auto index = entryIndex(path)) indices.append(*index);
    }
    _applyFormatsTo(model, indices);
    _projecting = was;
    if (!was) _finishWrite();
    _scheduleTableAlignment();
}

void DocumentProjector::_applyAllFormats(const EditorDocument &model) {
    QList<int> all(qsizetype(_entries.size()));
    std::iota(all.begin(), all.end(), 0);
    _applyFormatsTo(model, all);
}

void DocumentProjector::_applyFormatsTo(const EditorDocument &model, QList<int> entries) {
    if ((!_blockFormatter && !_layoutFormatter) || entries.isEmpty()) return;
    // Sorted and free of duplicates, neighbouring entries stand side by side, which the search for
    // runs below needs. Entries 2, 3, 4 and 9 make two runs, 2 to 4 and 9 alone.
    std::sort(entries.begin(), entries.end());
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    // Each run of neighbouring entries is written in one edit block and laid out once. Laid out
    // block by block, every change moves all the blocks after it again, and a change to a
    // thousand blocks costs a million moves. Runs apart stay apart, so that two far blocks do
    // not lay out everything between them.
    for (qsizetype first = 0; first < entries.size();) {
        qsizetype last = first;
        while (last + 1 < entries.size() && entries[last + 1] == entries[last] + 1) ++last;
        QTextCursor batch(_document);
        batch.beginEditBlock();
        // Span of document positions in this run whose layout formats changed, the end exclusive;
        // it stays empty when none did.
        std::optional<std::pair<int, int>> dirty;
        for (qsizetype k = first; k <= last; ++k) _applyFormats(model, entries[k], dirty);
        // Inside the edit block, so the new formats and the block formats are laid out together.
        if (dirty) _document->markContentsDirty(dirty->first, dirty->second - dirty->first);
        batch.endEditBlock();
        first = last + 1;
    }
}

void DocumentProjector::_applyFormats(const EditorDocument &model, int entry, std::optional<std::pair<int, int>> &dirty) {
    const Entry &target = _entries[size_t(entry)];
    const DocumentNode *node = model.nodeAt(target.path);
    if (!node) return;
    QTextBlockFormat wanted;
    // Set before the formatter is called, so the formatter receives a format that already tells
    // whether the block is in a grid.
    if (target.inGrid) wanted.setProperty(inGridProperty, true);
    if (_blockFormatter) _blockFormatter(*node, target.path, wanted);
    const QList<QTextLayout::FormatRange> ranges =
        _layoutFormatter ? _layoutFormatter(*node, target.path) : QList<QTextLayout::FormatRange>();
    const int start = entryStart(entry);
    const int end = start + target.length;
    QTextBlock block = _document->findBlock(start);
    // True when the entry's text has no line break and so fits in one view block.
    const bool single = block.position() + block.length() - 1 >= end;
    while (block.isValid() && block.position() <= end) {
        const int lineStart = block.position() - start;
        const int lineEnd = lineStart + block.length() - 1;
        const bool firstLine = lineStart == 0;
        const bool lastLine = block.position() + block.length() - 1 >= end;
        if (_blockFormatter) {
            // Continuation lines sit flush under the line before: no spacing, no indent.
            QTextBlockFormat format = wanted;
            // A grid cell's opening block keeps the height that lines its row up.
            const QTextBlockFormat current = block.blockFormat();
            // `alignTableRows` set this height. Writing the plain format over it would pull the
            // rows out of line until the next pass.
            if (target.role == Role::tableCell && current.lineHeightType() == QTextBlockFormat::FixedHeight &&
                QTextCursor(block).currentTable()) {
                format.setLineHeight(current.lineHeight(), QTextBlockFormat::FixedHeight);
            }
            if (!single) {
                if (!firstLine) {
                    format.setTopMargin(0);
                    format.setTextIndent(0);
                }
                if (!lastLine) format.setBottomMargin(0);
            }
            // An equal format is not written again, as that would lay the block out for nothing.
            if (current != format) {
                QTextCursor cursor(block);
                cursor.setBlockFormat(format);
            }
        }
        if (_layoutFormatter) {
            QList<QTextLayout::FormatRange> local;
            // Cuts each range to the line and counts it from the line's start. In "ab\ncd" a range
            // at 1 of length 3 becomes 1 character at 1 in the first line and 1 character at 0 in
            // the second.
            for (const QTextLayout::FormatRange &range : ranges) {
                const int from = std::max(range.start, lineStart);
                const int to = std::min(range.start + range.length, lineEnd);
                if (to > from) local.append({from - lineStart, to - from, range.format});
            }
            // Formats set on a block's layout are not part of the document's content, so the
            // document does not notice them. The block is added to the dirty span, which the
            // caller reports in one go.
            if (block.layout()->formats() != local) {
                block.layout()->setFormats(local);
                const int from = block.position();
                const int to = from + block.length();
                dirty = dirty ? std::pair{std::min(dirty->first, from), std::max(dirty->second, to)} : std::pair{from, to};
            }
        }
        if (lastLine) break;
        block = block.next();
    }
}

} // namespace inkvale
