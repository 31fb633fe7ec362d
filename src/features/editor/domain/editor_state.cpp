/*
 * Runs transactions against the document and keeps selection, undo history and toggled style in
 * step with it. An edit goes from apply through _run, which changes the document or restores it;
 * then the selection is settled, the history takes the inverse operations, and _finish raises the
 * revision and emits the signals. undo and redo share _applyStep, which sends a stored step
 * through the same _run and _finish. Document, history and selection are up to date before
 * transactionApplied goes out, because its listeners may apply again.
 */
#include "features/editor/domain/editor_state.h"

#include "app/diagnostics/app_diagnostics.h"

#include <QElapsedTimer>

#include <algorithm>
#include <atomic>

namespace inkvale {

static void editorStateLog(const QString &text) { AppDiagnostics::debugConsole(QStringLiteral("[Editor] ") + text); }

static qint64 editorStateMonotonicMs() {
    // Started by the first call and shared by all states, so values count from that moment and
    // suit differences, not times of day.
    static QElapsedTimer timer = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return timer.elapsed();
}

EditorState::EditorState(EditorDocument document, QObject *parent)
    : QObject(parent), _document(std::move(document)), _clock(editorStateMonotonicMs) {
    static std::atomic<quint64> lastIdentity{0};
    // Pre-increment makes the first identity 1, so 0 is never handed out; the atomic keeps numbers
    // unique when states are built on several threads.
    _identity = ++lastIdentity;
}

EditorState::~EditorState() = default;

void EditorState::updateSelection(const std::optional<TextSelection> &selection, SelectionUpdateReason reason,
                                  const QVariantMap &extras) {
    if (_disposed) return;
    if (selection && !_document.isValidSelection(*selection)) {
        editorStateLog(QStringLiteral("selection ignored: [%1]:%2 - [%3]:%4 does not fit the document")
                           .arg(NodePaths::toText(selection->start.path)).arg(selection->start.offset)
                           .arg(NodePaths::toText(selection->end.path)).arg(selection->end.offset));
        return;
    }
    // An equal selection stops here even if reason or extras differ: the stored ones stay and no
    // signal goes out.
    if (selection == _selection) return;
    // All three fields are set before clearToggledStyle, since that can emit and its listeners may
    // read the selection.
    _selection = selection;
    _selectionReason = reason;
    _selectionExtras = extras;
    clearToggledStyle();
    emit selectionChanged(reason, extras);
}

bool EditorState::_run(std::vector<EditorOperation> operations, std::vector<EditorOperation> &applied,
                       std::vector<EditorOperation> &inverse) {
    applied.reserve(operations.size());
    inverse.reserve(operations.size());
    for (size_t k = 0; k < operations.size(); ++k) {
        EditorOperation done;
        QString error;
        std::optional<EditorOperation> back = std::move(operations[k]).applyTo(_document, done, error);
        if (!back) {
            editorStateLog(QStringLiteral("transaction refused at operation %1 of %2: %3")
                               .arg(k + 1).arg(operations.size()).arg(error));
            // Undo what already ran, so the transaction leaves no trace.
            for (auto it = inverse.rbegin(); it != inverse.rend(); ++it) {
                EditorOperation ignored;
                QString rollbackError;
                std::move(*it).applyTo(_document, ignored, rollbackError);
            }
            applied.clear();
            inverse.clear();
            return false;
        }
        applied.push_back(std::move(done));
        inverse.push_back(std::move(*back));
    }
    // Collected in running order, the inverses must run last-first: A, B gives undo B, undo A. The
    // reversed list can then go through _run as it stands.
    std::reverse(inverse.begin(), inverse.end());
    return true;
}

// Needs _selection to be still the one from before the transaction and _document to be already
// changed, so it must run between _run and _finish. Each end passes through every operation in
// order; deleting 2 units at offset 1 takes a caret from 5 to 3.
std::optional<TextSelection> EditorState::_mappedSelection(const std::vector<EditorOperation> &applied) const {
    if (!_selection) return std::nullopt;
    TextPosition start = _selection->start;
    TextPosition end = _selection->end;
    for (const EditorOperation &op : applied) {
        start = op.mapPosition(start);
        end = op.mapPosition(end);
    }
    // Mapping can end at a deletion point where no caret fits, hence the search for a valid place;
    // if either end finds none, there is no selection.
    const auto settledStart = _document.nearestValidPosition(start);
    const auto settledEnd = _document.nearestValidPosition(end);
    if (!settledStart || !settledEnd) return std::nullopt;
    return TextSelection{*settledStart, *settledEnd};
}

std::optional<TextSelection> EditorState::_settle(const std::optional<TextSelection> &wanted,
                                                  const std::vector<EditorOperation> &applied) const {
    // An explicit "no selection" is honoured; only a selection that does not fit falls back to the
    // carried-over one.
    if (!wanted) return std::nullopt;
    if (_document.isValidSelection(*wanted)) return wanted;
    editorStateLog(QStringLiteral("selection after the transaction does not fit; the current one is carried over"));
    return _mappedSelection(applied);
}

bool EditorState::apply(EditorTransaction transaction) {
    if (_disposed) {
        editorStateLog(QStringLiteral("transaction refused: the editor state is disposed"));
        return false;
    }
    // Tested before _editable, so a read-only state can still have its selection set this way. The
    // result is true even when updateSelection ignores the selection.
    if (transaction.isEmpty()) {
        if (transaction.hasSelectionAfter()) {
            updateSelection(transaction.selectionAfter(), transaction.reason(), transaction.extras());
        }
        return true;
    }
    if (!_editable) {
        editorStateLog(QStringLiteral("transaction refused: the editor is read-only"));
        return false;
    }
    // Read before the history is touched, so that _finish can tell whether availability changed.
    const bool couldUndo = canUndo();
    const bool couldRedo = canRedo();
    AppliedTransaction applied;
    applied.origin = AppliedTransaction::Origin::edit;
    applied.history = transaction.history();
    applied.reason = transaction.reason();
    applied.extras = transaction.extras();
    applied.selectionBefore = _selection;
    std::vector<EditorOperation> inverse;
    if (!_run(transaction.takeOperations(), applied.operations, inverse)) return false;
    applied.selectionAfter = transaction.hasSelectionAfter() ? _settle(transaction.selectionAfter(), applied.operations)
                                                             : _mappedSelection(applied.operations);
    if (applied.history == EditorTransaction::History::none) {
        // A mere attribute or type change leaves paths and offsets as recorded steps expect them,
        // so the history can stay.
        if (applied.changesText() || applied.changesStructure()) {
            // The steps in the history no longer fit the document.
            editorStateLog(QStringLiteral("an unrecorded transaction changed text or blocks; the undo history is cleared"));
            _history.clear();
        }
    } else {
        _history.record(applied, std::move(inverse), _clock());
    }
    _finish(applied, couldUndo, couldRedo);
    return true;
}

bool EditorState::_applyStep(AppliedTransaction::Origin origin) {
    const bool isUndo = origin == AppliedTransaction::Origin::undo;
    if (_disposed || !_editable || !(isUndo ? canUndo() : canRedo())) return false;
    const bool couldUndo = canUndo();
    const bool couldRedo = canRedo();
    UndoManager::Step step = isUndo ? _history.takeUndo() : _history.takeRedo();
    AppliedTransaction applied;
    applied.origin = origin;
    applied.history = step.kind;
    applied.selectionBefore = _selection;
    std::vector<EditorOperation> inverse;
    if (!_run(std::move(step.operations), applied.operations, inverse)) {
        editorStateLog(QStringLiteral("%1 failed; the history is cleared").arg(isUndo ? "undo" : "redo"));
        // The steps below the failed one expect the document it would have produced, and _run has
        // put the old one back.
        _history.clear();
        if (couldUndo || couldRedo) emit historyChanged();
        return false;
    }
    applied.selectionAfter = _settle(isUndo ? step.selectionBefore : step.selectionAfter, applied.operations);
    // The same step travels between the undo and redo sides: its operations are swapped for the
    // inverse of what just ran, while both its selections stay, so undo settles on selectionBefore
    // and redo on selectionAfter.
    step.operations = std::move(inverse);
    if (isUndo) {
        _history.pushRedo(std::move(step));
    } else {
        _history.pushUndo(std::move(step));
    }
    _finish(applied, couldUndo, couldRedo);
    return true;
}

bool EditorState::undo() { return _applyStep(AppliedTransaction::Origin::undo); }

bool EditorState::redo() { return _applyStep(AppliedTransaction::Origin::redo); }

void EditorState::_finish(AppliedTransaction &applied, bool couldUndo, bool couldRedo) {
    applied.revision = ++_revision;
    const bool selectionMoved = applied.selectionAfter != _selection;
    if (selectionMoved) {
        _selection = applied.selectionAfter;
        _selectionReason = applied.reason;
        _selectionExtras = applied.extras;
        clearToggledStyle();
    }
    emit transactionApplied(applied);
    if (selectionMoved) emit selectionChanged(applied.reason, applied.extras);
    if (couldUndo != canUndo() || couldRedo != canRedo()) emit historyChanged();
}

void EditorState::setHistoryLimits(int maxSteps, qsizetype maxUnits) { _history.setLimits(maxSteps, maxUnits); }

void EditorState::clearHistory() {
    const bool had = canUndo() || canRedo();
    _history.clear();
    if (had) emit historyChanged();
}

void EditorState::updateToggledStyle(const QString &key, const QVariant &value) {
    // value() gives an invalid QVariant for a missing key, so contains() is needed to tell that
    // from a stored invalid value.
    if (_toggledStyle.value(key) == value && _toggledStyle.contains(key)) return;
    _toggledStyle.insert(key, value);
    emit toggledStyleChanged();
}

void EditorState::clearToggledStyle() {
    if (_toggledStyle.isEmpty()) return;
    _toggledStyle.clear();
    emit toggledStyleChanged();
}

void EditorState::setEditable(bool editable) {
    if (_editable == editable) return;
    _editable = editable;
    emit editableChanged(editable);
}

void EditorState::dispose() {
    if (_disposed) return;
    // Emitted while _disposed is still false, so listeners can still apply last changes;
    // afterwards apply refuses.
    emit aboutToDispose();
    _disposed = true;
    _history.clear();
    _toggledStyle.clear();
}

// An empty function restores the default clock, as calling an empty std::function in apply would
// throw.
void EditorState::setClock(std::function<qint64()> clock) { _clock = clock ? std::move(clock) : editorStateMonotonicMs; }

} // namespace inkvale
