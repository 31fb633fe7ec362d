/*
 * Edits the type, state and summary of one relationship lane in a sheet and writes them through
 * the repository. The opener at the end builds the form inside the sheet, waits for it to close
 * and turns its result into true, false or nothing. While open, the form is idle, short of a
 * required value or saving; the two missing flags and saving() hold that state, and _redraw
 * carries it to the widgets. A running save locks the fields, the buttons, Escape, the barrier and
 * the frame's own closing.
 */
#include "features/story/presentation/bond_relationship_inspector_sheet.h"

#include "app/platform/ui_task.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_snack_bar.h"
#include "app/theme_service.h"
#include "features/story/data/story_repository.h"
#include "features/story/presentation/bond_workspace_texts.h"
#include "l10n/localization_runtime.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace inkvale {

BondRelationshipInspectorSheet::BondRelationshipInspectorSheet(std::shared_ptr<StoryRepository> repository,
                                                               QString laneNodeId, const QString &relationshipType,
                                                               const QString &currentState,
                                                               const QString &relationshipSummary, AppSheetFrame *frame,
                                                               QWidget *parent)
    : StoryGraphSheetBody(QStringLiteral("bond-inspector-sheet"), std::nullopt, false, parent),
      _repository(std::move(repository)), _laneNodeId(std::move(laneNodeId)), _frame(frame) {
    _type = addLineField(QStringLiteral("bond-inspector-type"), appText(QStringLiteral("bondMvp.relationshipType")),
                         relationshipType);
    _typeError = addRequiredNote(_type);
    _state = addLineField(QStringLiteral("bond-inspector-state"), appText(QStringLiteral("bondMvp.currentState")),
                          currentState);
    _stateError = addRequiredNote(_state);
    _summary = addTextField(QStringLiteral("bond-inspector-summary"), appText(QStringLiteral("bondMvp.relationshipSummary")),
                            relationshipSummary, 0, QString(), 3, 6);
    buttonRow()->addStretch(1);
    _cancelButton = addButton(QStringLiteral("bond-inspector-cancel"), bondWorkspaceText(this, QStringLiteral("bondWorkspace.cancel")),
                              [this] {
                                  // The false popped here reaches the opener as a valid value,
                                  // which is what sets Cancel apart from a dismissal.
                                  if (_frame && !saving()) _frame->pop(false);
                              });
    _saveButton = addSaveButton(QStringLiteral("bond-inspector-save"), appText(QStringLiteral("bondMvp.save")),
                                [this] { return _save(); });

    // The return key moves on to the next field.
    chainReturn(_type, _state);
    chainReturn(_state, _summary);
    // Qt emits textEdited for the user's typing and not for setText. The note goes away at the
    // first edit, even if the text is still blank; the next _save checks it again.
    connect(_type, &QLineEdit::textEdited, this, [this] {
        if (!_typeMissing) return;
        _typeMissing = false;
        _redraw();
    });
    connect(_state, &QLineEdit::textEdited, this, [this] {
        if (!_stateMissing) return;
        _stateMissing = false;
        _redraw();
    });

    if (_frame) {
        // A lane whose save is running stays open: its host deletes a new lane closed unsaved.
        const QPointer<BondRelationshipInspectorSheet> self(this);
        // The frame keeps these hooks and may call them after the form is gone, so they hold a
        // QPointer instead of this. A form that no longer exists does not hold the sheet open.
        _frame->canPop = [self] { return !self || !self->saving(); };
        _frame->escapeAction = [self] {
            if (self && !self->saving() && self->_frame) self->_frame->requestClose();
        };
        _frame->installEventFilter(this);
    }
    _redraw();
}

// Only presses that land on the frame itself are swallowed. A press on a child widget has another
// watched object and passes, as do all events while no save is running.
bool BondRelationshipInspectorSheet::eventFilter(QObject *watched, QEvent *event) {
    // The barrier does nothing while saving.
    if (watched == _frame && saving() && event->type() == QEvent::MouseButtonPress) return true;
    return QWidget::eventFilter(watched, event);
}

void BondRelationshipInspectorSheet::_redraw() {
    // The field pointers have no initial value, while _saveButton starts as null and is the last
    // widget created. Testing it keeps a redraw during construction away from unset pointers.
    if (!_saveButton) return;
    const bool busy = saving();
    _type->setEnabled(!busy);
    _state->setEnabled(!busy);
    _summary->setEnabled(!busy);
    _cancelButton->setEnabled(!busy);
    _saveButton->setEnabled(!busy);
    _saveButton->setText(busy ? QStringLiteral("…") : appText(QStringLiteral("bondMvp.save")));
    showRequiredNote(_typeError, _type, _typeMissing);
    showRequiredNote(_stateError, _state, _stateMissing);
}

UiTask<> BondRelationshipInspectorSheet::_save() {
    if (saving()) co_return;
    const QString type = TextRules::trim(_type->text());
    const QString state = TextRules::trim(_state->text());
    if (type.isEmpty() || state.isEmpty()) {
        // Both flags are set in one pass, so both notes can show at once and a stale one is
        // cleared. A type of two spaces with the state "close" gives true and false.
        _typeMissing = type.isEmpty();
        _stateMissing = state.isEmpty();
        _redraw();
        co_return;
    }
    // The save closure gets its own copies, so what it writes does not depend on the widgets or
    // members once it has started. The summary may be empty; it is not a required field.
    const std::shared_ptr<StoryRepository> repository = _repository;
    const QString laneNodeId = _laneNodeId;
    const QString summary = TextRules::trim(_summary->toPlainText());
    // Named, not a temporary of the awaited call: GCC destroys such arguments twice.
    UiTask<bool> saved = runSave([repository, laneNodeId, summary, type,
                      state] { return repository->updateBondCharacter(state, laneNodeId, summary, type); },
                     {}, {});
    co_await std::move(saved);
}

QCoro::Task<std::optional<bool>> showBondRelationshipInspectorSheet(QWidget *context, QString currentState,
                                                                    QString relationshipSummary,
                                                                    QString relationshipType, QString laneNodeId,
                                                                    std::shared_ptr<StoryRepository> repository) {
    AppSheetConfig config;
    config.title = appText(QStringLiteral("bondMvp.editRelationship"));
    config.maxWidth = 640;
    config.showDragHandle = true;
    config.showHeader = true;
    const double fraction = appSheetContentHeightFraction(context);
    // Equal lower and upper limits keep the sheet at one height, however long the summary grows.
    config.minHeightFraction = fraction;
    config.maxHeightFraction = fraction;
    config.contentKey = QStringLiteral("bond-inspector-sheet");
    config.dismissible = true;
    config.dragEnabled = true;
    config.headerSpacing = 12;
    AppSheet::Builder builder = [=](AppSheetFrame &frame) -> QWidget * {
        return new BondRelationshipInspectorSheet(repository, laneNodeId, relationshipType, currentState,
                                                  relationshipSummary, &frame);
    };
    QCoro::Task<std::optional<QVariant>> shown = AppSheet::show(context, std::move(config), std::move(builder));
    const std::optional<QVariant> result = co_await std::move(shown);
    // A dismissed sheet yields no result or an invalid QVariant, and both become nullopt. Without
    // this test toBool() would turn an invalid value into false, the answer for Cancel.
    if (!result || !result->isValid()) co_return std::nullopt;
    co_return result->toBool();
}

} // namespace inkvale
