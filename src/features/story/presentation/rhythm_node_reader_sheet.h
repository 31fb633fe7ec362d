#pragma once

#include "app/platform/ui_task.h"
#include "features/story/domain/rhythm_node_detail_status.h"
#include "features/story/domain/rhythm_tree_outline.h"
#include "features/story/presentation/rhythm_node_detail_actions.h"
#include "features/story/presentation/rhythm_node_edit_sheet.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

class QPushButton;
class QVBoxLayout;

namespace inkvale {

class RhythmBeatRangeEditor;

// What the reader is opened with. The read-only preview gives `canEdit` false, no callbacks
// and no actions: the body alone.
struct RhythmNodeReaderInputs {
    RhythmTreeOutlineNode node;
    RhythmTreeOutlineNode parent;
    // Root down to the node; empty when the outline lacks it.
    QList<RhythmTreeOutlineNode> path;
    bool canEdit = false;
    // True once saved.
    std::function<QCoro::Task<bool>(QString title, QString summary, QString content)> onSaveEdit;
    // An error text, or none once the range is stored.
    std::function<QCoro::Task<std::optional<QString>>(qint64 start, qint64 end)> onSubmitRange;
    std::optional<RhythmNodeDetailActions> actions;
    // The actions for the node as it stands after an edit or a summary in the sheet, so what
    // they offer and what they send follow the new summary; without it the actions stay.
    std::function<RhythmNodeDetailActions(const RhythmTreeOutlineNode &, RhythmNodeDetailStatusView)> actionsFor;
};

// The level chip's text.
QString _levelLabel(const QWidget *context, const RhythmTreeOutlineNode &node);
// The status chip's text.
QString rhythmDetailStatusLabel(const QWidget *context, RhythmNodeDetailStatus status);

// A notice's text for a failure: the error's own message.
QString rhythmReaderFailureText(std::exception_ptr error);
// The code logged with it: an application error's code, else the exception's type.
QString rhythmReaderFailureCode(std::exception_ptr error);

// The scrolling body: breadcrumb, title, chips, the extra sections, then the summary (the
// overview for the book) or the empty hint.
QWidget *buildRhythmNodeReaderBody(QWidget *context, const QList<QWidget *> &extraSections,
                                   const RhythmTreeOutlineNode &node, const QList<RhythmTreeOutlineNode> &path);

// The detail view of one rhythm node: status, body, range editor for a beat, and the
// Generate, Edit and Summarize actions. It never writes: every change goes through its inputs.
class RhythmNodeReaderSheet : public QWidget {
    Q_OBJECT
public:
    explicit RhythmNodeReaderSheet(RhythmNodeReaderInputs inputs, QWidget *parent = nullptr);

    // A rebuild with new inputs: the status follows them unless an AI action runs; the working
    // node, the path and the edited range stay.
    void setInputs(RhythmNodeReaderInputs inputs);

    const RhythmNodeReaderInputs &inputs() const { return _inputs; }
    const RhythmTreeOutlineNode &workingNode() const { return _node; }
    const QList<RhythmTreeOutlineNode> &path() const { return _path; }
    RhythmNodeDetailStatusView status() const { return _status; }
    bool isAiRunning() const { return _aiRunning; }
    bool isEditSaving() const { return _editSaving; }
    RhythmBeatRangeEditor *rangeEditor() const { return _rangeEditor; }

    // Closes the sheet around the reader (after a stored range).
    std::function<void()> closeSheet;
    // Opens the edit sheet; replaceable so tests can answer it.
    std::function<QCoro::Task<std::optional<RhythmNodeEditDraft>>(QWidget *, RhythmTreeOutlineNode)> editSheetOpener;

    void _showNotice(const QString &text);
    void _syncPathNode();
    // Rebuilds the actions for the working node, when the inputs say how.
    void _refreshActions();
    void _pressGenerate();
    void _pressSummarize();
    UiTask<> _handleGenerate(std::function<QCoro::Task<>()> action);
    UiTask<> _handleGenerateChapters(std::function<QCoro::Task<bool>()> action);
    UiTask<> _handleSummarize(std::function<QCoro::Task<std::optional<QString>>()> action);
    UiTask<> _openEditSheet();

signals:
    // An AI action or an edit save ended (also after a failure).
    void actionFinished();

private:
    void _rebuildBody();
    void _rebuildStatus();
    void _buildActionBar();
    void _updateButtons();
    void _setAiRunning(bool running);
    void _failed(const char *what, std::exception_ptr error);

    RhythmNodeReaderInputs _inputs;
    RhythmTreeOutlineNode _node;
    QList<RhythmTreeOutlineNode> _path;
    RhythmNodeDetailStatusView _status;
    bool _aiRunning = false;
    bool _editSaving = false;
    QVBoxLayout *_column = nullptr;
    QPointer<QWidget> _statusStrip;
    QPointer<QWidget> _body;
    QPointer<RhythmBeatRangeEditor> _rangeEditor;
    QPointer<QWidget> _actionBar;
    QPointer<QPushButton> _generate;
    QPointer<QPushButton> _edit;
    QPointer<QPushButton> _summarize;
};

// Opens the reader over the context's window as "rhythm-node-reader-surface"; completes when
// it closes.
QCoro::Task<> showRhythmNodeReaderSheet(QWidget *context, RhythmNodeReaderInputs inputs);

} // namespace inkvale
