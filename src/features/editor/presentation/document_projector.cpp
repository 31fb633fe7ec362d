#include "features/editor/presentation/document_projector.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace inkvale {

namespace {

constexpr QChar projectorBlockBreak = QChar::ParagraphSeparator;

bool projectorPathLess(const DocumentProjector::Entry &entry, const NodePath &path) { return entry.path < path; }

// True when `path` lies in one of the `count` sibling subtrees starting at `at`.
bool projectorInsideGroup(const NodePath &path, const NodePath &at, int count) {
    if (path.size() < at.size()) return false;
    for (qsizetype k = 0; k + 1 < at.size(); ++k) {
        if (path[k] != at[k]) return false;
    }
    const int index = path[at.size() - 1];
    return index >= at.last() && index < at.last() + count;
}

} // namespace

DocumentProjector::DocumentProjector(QTextDocument *document) : _document(document) {}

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
    if (!node.delta) return {QString()};
    return viewText(node.plainText()).split(u'\n');
}

void DocumentProjector::_collect(const DocumentNode &node, const NodePath &path, std::vector<Entry> &out) const {
    out.push_back({path, static_cast<int>(node.textLength()), node.delta.has_value()});
    for (size_t k = 0; k < node.children.size(); ++k) _collect(node.children[k], NodePaths::child(path, int(k)), out);
}

void DocumentProjector::_recomputeStarts(size_t from) {
    _starts.resize(_entries.size());
    for (size_t k = from; k < _entries.size(); ++k) {
        _starts[k] = k == 0 ? 0 : _starts[k - 1] + _entries[k - 1].length + 1;
    }
}

std::optional<int> DocumentProjector::entryIndex(const NodePath &path) const {
    const auto it = std::lower_bound(_entries.begin(), _entries.end(), path, projectorPathLess);
    if (it == _entries.end() || it->path != path) return std::nullopt;
    return static_cast<int>(it - _entries.begin());
}

std::pair<int, int> DocumentProjector::locate(int documentPosition) const {
    if (_entries.empty()) return {-1, 0};
    const auto it = std::upper_bound(_starts.begin(), _starts.end(), documentPosition);
    const int index = std::max(0, static_cast<int>(it - _starts.begin()) - 1);
    const int offset = std::clamp(documentPosition - _starts[size_t(index)], 0, _entries[size_t(index)].length);
    return {index, offset};
}

std::optional<int> DocumentProjector::documentPosition(const TextPosition &position) const {
    const auto index = entryIndex(position.path);
    if (!index) return std::nullopt;
    return entryStart(*index) + std::clamp(position.offset, 0, _entries[size_t(*index)].length);
}

void DocumentProjector::_finishWrite() {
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
    QString text;
    qsizetype total = 0;
    for (const Entry &entry : _entries) total += entry.length + 1;
    text.reserve(total);
    for (size_t k = 0; k < _entries.size(); ++k) {
        if (k > 0) text += projectorBlockBreak;
        const DocumentNode *node = model.nodeAt(_entries[k].path);
        if (node && node->delta) text += viewText(node->plainText()).replace(u'\n', projectorBlockBreak);
    }
    QTextCursor cursor(_document);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.setBlockFormat(QTextBlockFormat());
    cursor.setCharFormat(QTextCharFormat());
    cursor.insertText(text, QTextCharFormat());
    cursor.endEditBlock();
    for (size_t k = 0; k < _entries.size(); ++k) _applyFormats(model, int(k));
    _finishWrite();
}

void DocumentProjector::_editText(QTextCursor &cursor, int entry, int offset, int length, const QString &text) {
    Entry &target = _entries[size_t(entry)];
    const int position = entryStart(entry) + offset;
    cursor.setPosition(position);
    cursor.setPosition(position + length, QTextCursor::KeepAnchor);
    QString shown = viewText(text);
    shown.replace(u'\n', projectorBlockBreak);
    if (shown.isEmpty()) {
        cursor.removeSelectedText();
    } else {
        cursor.insertText(shown, QTextCharFormat());
    }
    target.length += static_cast<int>(text.size()) - length;
    _recomputeStarts(size_t(entry) + 1);
}

void DocumentProjector::_insertEntries(QTextCursor &cursor, int at, std::vector<Entry> added, const QStringList &texts) {
    if (added.empty()) return;
    QString text;
    for (size_t k = 0; k < added.size(); ++k) {
        if (k > 0) text += projectorBlockBreak;
        text += viewText(texts.value(qsizetype(k))).replace(u'\n', projectorBlockBreak);
    }
    if (_entries.empty()) {
        cursor.select(QTextCursor::Document);
    } else if (size_t(at) < _entries.size()) {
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
        NodePath at = op.path;
        for (size_t j = k + 1; j < operations.size() && !whole; ++j) {
            const EditorOperation &later = operations[j];
            if (later.kind == EditorOperation::Kind::replaceDocument || projectorInsideGroup(later.path, at, op.length)) {
                whole = true;
            } else if (later.kind == EditorOperation::Kind::insertNodes) {
                at = NodePaths::afterInsert(at, later.path, later.length);
            } else if (later.kind == EditorOperation::Kind::deleteNodes) {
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
    QList<int> touched;
    QTextCursor cursor(_document);
    cursor.beginEditBlock();
    for (size_t k = 0; k < operations.size(); ++k) {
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
                    for (int d = 0; d + 1 < depth; ++d) path[d] = op.path[d];
                    path[depth - 1] = op.path.last() + n;
                }
            }
            const int count = int(added.size());
            _insertEntries(cursor, at, std::move(added), texts);
            for (int &index : touched) {
                if (index >= at) index += count;
            }
            for (int n = 0; n < count; ++n) touched.append(at + n);
            if (at + count < int(_entries.size())) touched.append(at + count);
            break;
        }
        case EditorOperation::Kind::deleteNodes: {
            const int at = int(std::lower_bound(_entries.begin(), _entries.end(), op.path, projectorPathLess) - _entries.begin());
            auto end = _entries.begin() + at;
            while (end != _entries.end() && projectorInsideGroup(end->path, op.path, op.length)) ++end;
            const int count = int(end - (_entries.begin() + at));
            _removeEntries(cursor, at, count);
            for (auto it = _entries.begin() + at; it != _entries.end(); ++it) {
                if (const auto moved = NodePaths::afterDelete(it->path, op.path, op.length)) it->path = *moved;
            }
            QList<int> kept;
            for (const int index : touched) {
                if (index < at) kept.append(index);
                if (index >= at + count) kept.append(index - count);
            }
            touched = kept;
            if (at < int(_entries.size())) touched.append(at);
            break;
        }
        case EditorOperation::Kind::replaceDocument:
            break;
        }
    }
    cursor.endEditBlock();
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    for (const int index : touched) {
        if (index >= 0 && size_t(index) < _entries.size()) _applyFormats(model, index);
    }
    _finishWrite();
}

void DocumentProjector::replaceBlockTexts(const QList<std::pair<int, QString>> &blocks, const EditorDocument &model) {
    _projecting = true;
    QTextCursor cursor(_document);
    cursor.beginEditBlock();
    for (const auto &[number, text] : blocks) {
        const QTextBlock block = _document->findBlockByNumber(number);
        if (!block.isValid()) continue;
        cursor.setPosition(block.position());
        cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
        if (text.isEmpty()) {
            cursor.removeSelectedText();
        } else {
            cursor.insertText(text, QTextCharFormat());
        }
    }
    cursor.endEditBlock();
    for (size_t k = 0; k < _entries.size(); ++k) _applyFormats(model, int(k));
    _finishWrite();
}

void DocumentProjector::refreshFormats(const EditorDocument &model) {
    const bool was = _projecting;
    _projecting = true;
    for (size_t k = 0; k < _entries.size(); ++k) _applyFormats(model, int(k));
    _projecting = was;
    if (!was) _finishWrite();
}

void DocumentProjector::refreshFormats(const EditorDocument &model, const QList<NodePath> &paths) {
    const bool was = _projecting;
    _projecting = true;
    for (const NodePath &path : paths) {
        if (const auto index = entryIndex(path)) _applyFormats(model, *index);
    }
    _projecting = was;
    if (!was) _finishWrite();
}

void DocumentProjector::_applyFormats(const EditorDocument &model, int entry) {
    if (!_blockFormatter && !_layoutFormatter) return;
    const Entry &target = _entries[size_t(entry)];
    const DocumentNode *node = model.nodeAt(target.path);
    if (!node) return;
    QTextBlockFormat wanted;
    if (_blockFormatter) _blockFormatter(*node, target.path, wanted);
    const QList<QTextLayout::FormatRange> ranges =
        _layoutFormatter ? _layoutFormatter(*node, target.path) : QList<QTextLayout::FormatRange>();
    const int start = entryStart(entry);
    const int end = start + target.length;
    QTextBlock block = _document->findBlock(start);
    const bool single = block.position() + block.length() - 1 >= end;
    while (block.isValid() && block.position() <= end) {
        const int lineStart = block.position() - start;
        const int lineEnd = lineStart + block.length() - 1;
        const bool firstLine = lineStart == 0;
        const bool lastLine = block.position() + block.length() - 1 >= end;
        if (_blockFormatter) {
            // Continuation lines sit flush under the line before: no spacing, no indent.
            QTextBlockFormat format = wanted;
            if (!single) {
                if (!firstLine) {
                    format.setTopMargin(0);
                    format.setTextIndent(0);
                }
                if (!lastLine) format.setBottomMargin(0);
            }
            if (block.blockFormat() != format) {
                QTextCursor cursor(block);
                cursor.setBlockFormat(format);
            }
        }
        if (_layoutFormatter) {
            QList<QTextLayout::FormatRange> local;
            for (const QTextLayout::FormatRange &range : ranges) {
                const int from = std::max(range.start, lineStart);
                const int to = std::min(range.start + range.length, lineEnd);
                if (to > from) local.append({from - lineStart, to - from, range.format});
            }
            if (block.layout()->formats() != local) {
                block.layout()->setFormats(local);
                _document->markContentsDirty(block.position(), block.length());
            }
        }
        if (lastLine) break;
        block = block.next();
    }
}

} // namespace inkvale
