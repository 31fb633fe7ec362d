#pragma once

#include "features/editor/domain/editor_transaction.h"

#include <deque>
#include <optional>

namespace inkvale {

// The undo and redo histories of one editor state. A step holds the operations that take it
// back (their own inverse is what redo applies) and the selections around it. Typing and
// deletion bursts join into one step; the histories are bounded in steps and in the text they
// hold, dropping the oldest steps first.
class UndoManager {
public:
    static constexpr int defaultMaxSteps = 1000;
    // About 16 MB of UTF-16 text.
    static constexpr qsizetype defaultMaxUnits = 8 * 1024 * 1024;
    // A pause this long ends a typing or deletion burst.
    static constexpr qint64 burstGapMs = 1000;

    struct Step {
        std::vector<EditorOperation> operations;
        std::optional<TextSelection> selectionBefore;
        std::optional<TextSelection> selectionAfter;
        EditorTransaction::History kind = EditorTransaction::History::newStep;
        // Where the burst stands: its block, the start and end of its last edit, and when.
        NodePath lastPath;
        int lastStart = 0;
        int lastEnd = 0;
        qint64 lastTime = 0;
        // Nothing joins a sealed step (it came back through undo or redo).
        bool sealed = false;
        qsizetype units = 0;
    };

    void setLimits(int maxSteps, qsizetype maxUnits);
    int maxSteps() const { return _maxSteps; }
    qsizetype maxUnits() const { return _maxUnits; }

    bool canUndo() const { return !_undo.empty(); }
    bool canRedo() const { return !_redo.empty(); }
    int undoCount() const { return static_cast<int>(_undo.size()); }
    int redoCount() const { return static_cast<int>(_redo.size()); }
    qsizetype heldUnits() const { return _units; }

    // Records an applied edit with its inverse operations; clears the redo history.
    void record(const AppliedTransaction &applied, std::vector<EditorOperation> inverse, qint64 now);

    Step takeUndo();
    Step takeRedo();
    void pushUndo(Step step);
    void pushRedo(Step step);
    void clear();

private:
    bool _joins(const Step &top, const AppliedTransaction &applied, qint64 now) const;
    static void _join(Step &top, const AppliedTransaction &applied, std::vector<EditorOperation> inverse, qint64 now);
    static qsizetype _unitsOf(const std::vector<EditorOperation> &operations);
    void _trim();

    std::deque<Step> _undo;
    std::deque<Step> _redo;
    qsizetype _units = 0;
    int _maxSteps = defaultMaxSteps;
    qsizetype _maxUnits = defaultMaxUnits;
};

} // namespace inkvale
