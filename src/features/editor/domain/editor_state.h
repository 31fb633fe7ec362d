#pragma once

#include "features/editor/domain/editor_transaction.h"
#include "features/editor/domain/undo_manager.h"

#include <QObject>

#include <functional>
#include <optional>

namespace inkvale {

// The working copy of one document: the single source of truth that views project and that
// saving, hashing, counting and search read. It changes only through `apply` (and undo/redo,
// which are applied the same way); every applied transaction is reported once by
// `transactionApplied`, every change of the selection once by `selectionChanged`.
// Listeners may apply further transactions from these signals.
class EditorState : public QObject {
    Q_OBJECT

public:
    explicit EditorState(EditorDocument document, QObject *parent = nullptr);
    ~EditorState() override;

    const EditorDocument &document() const { return _document; }
    // Unique among all states this process ever made: a state built where a released one lay
    // has the same address but never the same identity.
    quint64 identity() const { return _identity; }
    // Increases with every applied transaction.
    quint64 revision() const { return _revision; }

    const std::optional<TextSelection> &selection() const { return _selection; }
    SelectionUpdateReason selectionReason() const { return _selectionReason; }
    const QVariantMap &selectionExtras() const { return _selectionExtras; }
    // Sets the selection (nothing clears it). A selection that does not fit the document is
    // logged and ignored. Any change clears the toggled style.
    void updateSelection(const std::optional<TextSelection> &selection,
                         SelectionUpdateReason reason = SelectionUpdateReason::uiEvent, const QVariantMap &extras = {});

    // Applies a transaction at once, all or nothing. Refused (false, logged, nothing changes)
    // when the state is disposed or not editable, or when an operation does not fit the
    // document. A transaction without operations only sets its selection, if it has one.
    bool apply(EditorTransaction transaction);

    bool canUndo() const { return _history.canUndo(); }
    bool canRedo() const { return _history.canRedo(); }
    // One step back or forward; false when there is none or the state is not editable.
    bool undo();
    bool redo();
    const UndoManager &history() const { return _history; }
    void setHistoryLimits(int maxSteps, qsizetype maxUnits);
    void clearHistory();

    // The attributes the next typed text takes at a collapsed selection, beyond those it
    // inherits (a value of false switches an inherited flag off). Cleared when the selection
    // changes.
    const QVariantMap &toggledStyle() const { return _toggledStyle; }
    void updateToggledStyle(const QString &key, const QVariant &value);
    void clearToggledStyle();

    // A read-only state (a model essay) refuses every document change.
    bool isEditable() const { return _editable; }
    void setEditable(bool editable);

    // Ends the state: every later change is refused. The document stays readable.
    void dispose();
    bool isDisposed() const { return _disposed; }

    // The clock that times typing bursts (milliseconds, monotonic).
    void setClock(std::function<qint64()> clock);

signals:
    void transactionApplied(const inkvale::AppliedTransaction &transaction);
    void selectionChanged(inkvale::SelectionUpdateReason reason, const QVariantMap &extras);
    void toggledStyleChanged();
    // The undo or redo history became empty or not empty.
    void historyChanged();
    void editableChanged(bool editable);
    void aboutToDispose();

private:
    bool _run(std::vector<EditorOperation> operations, std::vector<EditorOperation> &applied,
              std::vector<EditorOperation> &inverse);
    std::optional<TextSelection> _mappedSelection(const std::vector<EditorOperation> &applied) const;
    std::optional<TextSelection> _settle(const std::optional<TextSelection> &wanted,
                                         const std::vector<EditorOperation> &applied) const;
    bool _applyStep(AppliedTransaction::Origin origin);
    void _finish(AppliedTransaction &applied, bool couldUndo, bool couldRedo);

    EditorDocument _document;
    quint64 _identity = 0;
    quint64 _revision = 0;
    std::optional<TextSelection> _selection;
    SelectionUpdateReason _selectionReason = SelectionUpdateReason::uiEvent;
    QVariantMap _selectionExtras;
    QVariantMap _toggledStyle;
    UndoManager _history;
    std::function<qint64()> _clock;
    bool _editable = true;
    bool _disposed = false;
};

} // namespace inkvale
