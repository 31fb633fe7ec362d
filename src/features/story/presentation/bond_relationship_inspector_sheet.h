#pragma once

#include "app/platform/ui_task.h"
#include "features/story/graph/story_graph_sheet_body.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace inkvale {

class AppSheetFrame;
class StoryRepository;

// The editor of one relationship lane: its type, current state and summary. The two first are
// required; a save writes all three to the lane and closes with true.
class BondRelationshipInspectorSheet : public StoryGraphSheetBody {
    Q_OBJECT
public:
    BondRelationshipInspectorSheet(std::shared_ptr<StoryRepository> repository, QString laneNodeId,
                                   const QString &relationshipType, const QString &currentState,
                                   const QString &relationshipSummary, AppSheetFrame *frame, QWidget *parent = nullptr);

    QLineEdit *typeField() const { return _type; }
    QLineEdit *stateField() const { return _state; }
    QPlainTextEdit *summaryField() const { return _summary; }
    QPushButton *saveButton() const { return _saveButton; }
    QPushButton *cancelButton() const { return _cancelButton; }
    QLabel *typeError() const { return _typeError; }
    QLabel *stateError() const { return _stateError; }

    UiTask<> _save();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void _redraw() override;

private:
    std::shared_ptr<StoryRepository> _repository;
    QString _laneNodeId;
    QPointer<AppSheetFrame> _frame;
    QLineEdit *_type;
    QLineEdit *_state;
    QPlainTextEdit *_summary;
    QLabel *_typeError;
    QLabel *_stateError;
    QPushButton *_cancelButton = nullptr;
    QPushButton *_saveButton = nullptr;
    bool _typeMissing = false;
    bool _stateMissing = false;
};

// Opens the lane's editor: true after a save, false after Cancel, nothing when dismissed. It
// cannot be dismissed while its save runs (the host deletes a new lane closed unsaved).
QCoro::Task<std::optional<bool>> showBondRelationshipInspectorSheet(QWidget *context, QString currentState,
                                                                    QString relationshipSummary,
                                                                    QString relationshipType, QString laneNodeId,
                                                                    std::shared_ptr<StoryRepository> repository);

} // namespace inkvale
