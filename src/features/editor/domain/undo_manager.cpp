/*
 * Keeps undo and redo steps made of inverse operations. record() empties the redo history, then
 * either joins the edit to the newest undo step, when _joins allows it, or pushes a new one. Steps
 * leave through the take methods and come back, sealed, through the push methods. Each path keeps
 * _units equal to the sum of the held steps' units, which _trim compares with the limit.
 */
#include "features/editor/domain/undo_manager.h"

#include <algorithm>

namespace inkvale {

using History = EditorTransaction::History;

void UndoManager::setLimits(int maxSteps, qsizetype maxUnits) {
    _maxSteps = std::max(1, maxSteps);
    _maxUnits = std::max<qsizetype>(1, maxUnits);
    _trim();
}

qsizetype UndoManager::_unitsOf(const std::vector<EditorOperation> &operations) {
    qsizetype units = 0;
    for (const EditorOperation &op : operations) units += op.memoryUnits();
    return units;
}

bool UndoManager::_joins(const Step &top, const AppliedTransaction &applied, qint64 now) const {
    // Tested first, so such a transaction joins even a sealed step.
    if (applied.history == History::mergeWithPrevious) return true;
    if (top.sealed || top.kind != applied.history) return false;
    if (applied.history != History::typing && applied.history != History::deletion) return false;
    // A clock that went backwards ends the burst, as does a gap of exactly burstGapMs.
    if (now < top.lastTime || now - top.lastTime >= burstGapMs) return false;
    // A caret moved between two edits starts a new step.
    if (applied.selectionBefore != top.selectionAfter) return false;
    if (applied.operations.size() != 1) return false;
    const EditorOperation &op = applied.operations.front();
    if (op.kind != EditorOperation::Kind::editText || op.path != top.lastPath) return false;
    // After "a" is typed at 5, lastEnd is 6 and the next insertion must begin there. After a
    // deletion at 5, Backspace removes [4, 5) and ends at lastStart, while Delete removes [5, 6)
    // and begins at it.
    if (applied.history == History::typing) return !op.delta.isEmpty() && op.offset == top.lastEnd;
    return op.delta.isEmpty() && op.length > 0 &&
           (op.offset + op.length == top.lastStart || op.offset == top.lastStart);
}

static void undoManagerNoteBurst(UndoManager::Step &step, const AppliedTransaction &applied) {
    if (applied.operations.size() != 1 || applied.operations.front().kind != EditorOperation::Kind::editText) {
        // Without a single text edit there is no position to continue from, so a typing or
        // deletion step is closed at once.
        step.sealed = step.kind == History::typing || step.kind == History::deletion;
        return;
    }
    const EditorOperation &op = applied.operations.front();
    step.lastPath = op.path;
    step.lastStart = op.offset;
    step.lastEnd = op.offset + static_cast<int>(op.delta.length());
}

void UndoManager::_join(Step &top, const AppliedTransaction &applied, std::vector<EditorOperation> inverse,
                        qint64 now) {
    bool composed = false;
    if (inverse.size() == 1 && !top.operations.empty() && applied.history != History::mergeWithPrevious) {
        // The front operation is the inverse of the latest edit, because newer inverses are put
        // before older ones.
        EditorOperation &first = top.operations.front();
        EditorOperation &next = inverse.front();
        if (first.kind == EditorOperation::Kind::editText && next.kind == EditorOperation::Kind::editText &&
            first.path == next.path) {
            // Inverses removing [5, 6) and then [6, 7) become one removing [5, 7). Only the newer
            // delta must be empty, so text replaced by the first keystroke stays in first.delta.
            if (applied.history == History::typing && next.delta.isEmpty() &&
                next.offset == first.offset + first.length) {
                // Take back the new characters together with the earlier ones.
                first.length += next.length;
                composed = true;
            } else if (applied.history == History::deletion && next.length == 0 && first.length == 0) {
                // Backspacing "c" then "b" from "abc" gives inverses "c" at 2 and "b" at 1; as 1 +
                // 1 == 2, they become "bc" at 1, the newer text in front.
                if (next.offset + next.delta.length() == first.offset) { // Backspace
                    TextDelta joined = next.delta;
                    joined.append(first.delta);
                    first.delta = joined;
                    first.offset = next.offset;
                    composed = true;
                } else if (next.offset == first.offset) { // Delete
                    first.delta.append(next.delta);
                    composed = true;
                }
            }
        }
    }
    if (!composed) {
        // Later edits must be taken back first, since their offsets refer to the text the earlier
        // ones left.
        top.operations.insert(top.operations.begin(), std::make_move_iterator(inverse.begin()),
                              std::make_move_iterator(inverse.end()));
    }
    top.selectionAfter = applied.selectionAfter;
    // A merged transaction moves selectionAfter but leaves the burst's position and time as they
    // were.
    if (applied.history != History::mergeWithPrevious) {
        undoManagerNoteBurst(top, applied);
        top.lastTime = now;
    }
}

void UndoManager::record(const AppliedTransaction &applied, std::vector<EditorOperation> inverse, qint64 now) {
    for (const Step &step : _redo) _units -= step.units;
    _redo.clear();
    if (!_undo.empty() && _joins(_undo.back(), applied, now)) {
        Step &top = _undo.back();
        _units -= top.units;
        _join(top, applied, std::move(inverse), now);
        top.units = _unitsOf(top.operations);
        _units += top.units;
    } else {
        Step step;
        step.operations = std::move(inverse);
        step.selectionBefore = applied.selectionBefore;
        step.selectionAfter = applied.selectionAfter;
        // With no step to merge into, it becomes an ordinary step that later typing or deletion
        // will not join.
        step.kind = applied.history == History::mergeWithPrevious ? History::newStep : applied.history;
        step.lastTime = now;
        undoManagerNoteBurst(step, applied);
        step.units = _unitsOf(step.operations);
        _units += step.units;
        _undo.push_back(std::move(step));
    }
    _trim();
}

// Needs a non-empty history, so canUndo() must be checked first; takeRedo() likewise needs
// canRedo().
UndoManager::Step UndoManager::takeUndo() {
    Step step = std::move(_undo.back());
    _undo.pop_back();
    _units -= step.units;
    return step;
}

UndoManager::Step UndoManager::takeRedo() {
    Step step = std::move(_redo.back());
    _redo.pop_back();
    _units -= step.units;
    return step;
}

void UndoManager::pushUndo(Step step) {
    step.sealed = true;
    // Counted again because the operations may differ from those the step was taken with.
    step.units = _unitsOf(step.operations);
    _units += step.units;
    _undo.push_back(std::move(step));
    _trim();
}

void UndoManager::pushRedo(Step step) {
    step.sealed = true;
    step.units = _unitsOf(step.operations);
    _units += step.units;
    _redo.push_back(std::move(step));
    _trim();
}

void UndoManager::clear() {
    _undo.clear();
    _redo.clear();
    _units = 0;
}

void UndoManager::_trim() {
    while (static_cast<qsizetype>(_undo.size() + _redo.size()) > _maxSteps || _units > _maxUnits) {
        // Oldest undo steps go first, then oldest redo steps. The newest of each stays even when
        // over a limit, and the break ends the loop then.
        if (_undo.size() > 1) {
            _units -= _undo.front().units;
            _undo.pop_front();
        } else if (_redo.size() > 1) {
            _units -= _redo.front().units;
            _redo.pop_front();
        } else {
            break;
        }
    }
}

} // namespace inkvale
