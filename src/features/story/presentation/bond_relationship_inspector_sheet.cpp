#include "features/story/presentation/bond_relationship_inspector_sheet.h"

#include "app/platform/app_tasks.h"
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

namespace {

QLabel *bondFieldLabel(const QString &text, QWidget *buddy, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setBuddy(buddy);
    buddy->setAccessibleName(text);
    return label;
}

QLabel *bondErrorLabel(QWidget *parent) {
    auto *label = new QLabel(appText(QStringLiteral("bondMvp.requiredField")), parent);
    label->setTextFormat(Qt::PlainText);
    label->setProperty("appText", QStringLiteral("error"));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ThemeService::instance()->theme().scheme.error);
    label->setPalette(palette);
    label->hide();
    return label;
}

} // namespace

BondRelationshipInspectorSheet::BondRelationshipInspectorSheet(std::shared_ptr<StoryRepository> repository,
                                                               QString laneNodeId, const QString &relationshipType,
                                                               const QString &currentState,
                                                               const QString &relationshipSummary, AppSheetFrame *frame,
                                                               QWidget *parent)
    : QWidget(parent), _repository(std::move(repository)), _laneNodeId(std::move(laneNodeId)), _frame(frame),
      _type(new QLineEdit(relationshipType, this)), _state(new QLineEdit(currentState, this)),
      _summary(new QPlainTextEdit(this)), _typeError(bondErrorLabel(this)), _stateError(bondErrorLabel(this)),
      _cancelButton(new QPushButton(bondWorkspaceText(this, QStringLiteral("bondWorkspace.cancel")), this)),
      _saveButton(new QPushButton(appText(QStringLiteral("bondMvp.save")), this)) {
    setObjectName(QStringLiteral("bond-inspector-sheet"));
    _type->setObjectName(QStringLiteral("bond-inspector-type"));
    _state->setObjectName(QStringLiteral("bond-inspector-state"));
    _summary->setObjectName(QStringLiteral("bond-inspector-summary"));
    _saveButton->setObjectName(QStringLiteral("bond-inspector-save"));
    _summary->setPlainText(relationshipSummary);
    _summary->setTabChangesFocus(true);
    const int line = _summary->fontMetrics().lineSpacing();
    _summary->setMinimumHeight(line * 3 + 16);
    _summary->setMaximumHeight(line * 6 + 16);
    _cancelButton->setAccessibleName(_cancelButton->text());
    _saveButton->setAccessibleName(_saveButton->text());
    _saveButton->setDefault(true);

    auto *column = new QVBoxLayout(this);
    column->setSpacing(6);
    column->addWidget(bondFieldLabel(appText(QStringLiteral("bondMvp.relationshipType")), _type, this));
    column->addWidget(_type);
    column->addWidget(_typeError);
    column->addWidget(bondFieldLabel(appText(QStringLiteral("bondMvp.currentState")), _state, this));
    column->addWidget(_state);
    column->addWidget(_stateError);
    column->addWidget(bondFieldLabel(appText(QStringLiteral("bondMvp.relationshipSummary")), _summary, this));
    column->addWidget(_summary);
    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(_cancelButton);
    buttons->addWidget(_saveButton);
    column->addLayout(buttons);

    // The return key moves on to the next field.
    connect(_type, &QLineEdit::returnPressed, _state, qOverload<>(&QWidget::setFocus));
    connect(_state, &QLineEdit::returnPressed, _summary, qOverload<>(&QWidget::setFocus));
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
    connect(_cancelButton, &QPushButton::clicked, this, [this] {
        if (_frame && !_saving) _frame->pop(false);
    });
    connect(_saveButton, &QPushButton::clicked, this, [this] { detachTask(_save(), QStringLiteral("bond-inspector")); });

    if (_frame) {
        // A lane whose save is running stays open: its host deletes a new lane closed unsaved.
        const QPointer<BondRelationshipInspectorSheet> self(this);
        _frame->canPop = [self] { return !self || !self->_saving; };
        _frame->escapeAction = [self] {
            if (self && !self->_saving && self->_frame) self->_frame->requestClose();
        };
        _frame->installEventFilter(this);
    }
    _redraw();
}

bool BondRelationshipInspectorSheet::eventFilter(QObject *watched, QEvent *event) {
    // The barrier does nothing while saving.
    if (watched == _frame && _saving && event->type() == QEvent::MouseButtonPress) return true;
    return QWidget::eventFilter(watched, event);
}

void BondRelationshipInspectorSheet::_redraw() {
    _type->setEnabled(!_saving);
    _state->setEnabled(!_saving);
    _summary->setEnabled(!_saving);
    _cancelButton->setEnabled(!_saving);
    _saveButton->setEnabled(!_saving);
    _saveButton->setText(_saving ? QStringLiteral("…") : appText(QStringLiteral("bondMvp.save")));
    _typeError->setVisible(_typeMissing);
    _stateError->setVisible(_stateMissing);
    _type->setAccessibleDescription(_typeMissing ? _typeError->text() : QString());
    _state->setAccessibleDescription(_stateMissing ? _stateError->text() : QString());
}

QCoro::Task<> BondRelationshipInspectorSheet::_save() {
    if (_saving) co_return;
    const QString type = TextRules::trim(_type->text());
    const QString state = TextRules::trim(_state->text());
    if (type.isEmpty() || state.isEmpty()) {
        _typeMissing = type.isEmpty();
        _stateMissing = state.isEmpty();
        _redraw();
        co_return;
    }
    _saving = true;
    _redraw();
    const QPointer<BondRelationshipInspectorSheet> self(this);
    const std::shared_ptr<StoryRepository> repository = _repository;
    std::exception_ptr failure;
    try {
        co_await repository->updateBondCharacter(state, _laneNodeId, TextRules::trim(_summary->toPlainText()), type);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (!failure) {
        self->_saving = false;
        if (self->_frame) self->_frame->pop(true);
        co_return;
    }
    AppSnackBar::show(self, appText(QStringLiteral("bondMvp.saveFailed"), {{QStringLiteral("error"), describeException(failure)}}));
    self->_saving = false;
    self->_redraw();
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
    if (!result || !result->isValid()) co_return std::nullopt;
    co_return result->toBool();
}

} // namespace inkvale
