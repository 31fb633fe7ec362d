/*
 * Collects the amount, payee and optional note of a withdrawal, sends them once and reports the
 * outcome to whoever awaits the sheet. show() opens the sheet and turns its pop value back into a
 * result; submit() checks the input and starts _send(), which either shows a refusal in the open
 * form or pops the frame. The _submitting flag ties these together: while it is set, a further
 * submit, the cancel button and the frame's canPop and escape hooks all hold back.
 */
#include "features/wallet/presentation/cash_withdraw_dialog.h"

#include "app/platform/ui_task.h"
#include "app/shell/app_sheet.h"
#include "features/wallet/data/cash_repository.h"
#include "features/wallet/presentation/wallet_page_widgets.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

constexpr auto withdrawSource = "CashWithdrawDialog";
// Counted in fen, a hundredth of a yuan: 10000 is the 100 yuan the amount field starts with, and
// since submit() refuses only smaller amounts, that prefilled value passes.
constexpr qint64 minimumWithdrawFen = 10000;

// Adds a caption and its edit to the column and returns the edit for the caller to keep. The label
// text doubles as the accessible name, and the buddy link ties the caption to its edit.
QLineEdit *field(QVBoxLayout *column, const QString &objectName, const QString &label, QWidget *parent) {
    auto *caption = walletLabel(label, "bodySmall", parent);
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setAccessibleName(label);
    caption->setBuddy(edit);
    column->addWidget(caption);
    column->addSpacing(4);
    column->addWidget(edit);
    return edit;
}

// The switch has no default, so a compiler that checks enum coverage can point out a newly added
// error. The unknown case leaves the switch and shares the general failure text below it.
QString refusalText(CashWithdrawSubmitError error) {
    switch (error) {
    case CashWithdrawSubmitError::amountBelowMinimum: return appText(MessageKeys::cashWithdrawErrorBelowMinimum);
    case CashWithdrawSubmitError::insufficientBalance: return appText(MessageKeys::cashWithdrawErrorInsufficientBalance);
    case CashWithdrawSubmitError::alreadyRequestedThisMonth: return appText(MessageKeys::cashWithdrawErrorAlreadyRequested);
    case CashWithdrawSubmitError::unknown: break;
    }
    return appText(MessageKeys::walletLoadFail);
}

} // namespace

CashWithdrawDialog::CashWithdrawDialog(AppSheetFrame &frame, std::shared_ptr<CashRepository> repository, QString jwt, QWidget *parent)
    : QWidget(parent), _frame(&frame), _repository(std::move(repository)), _jwt(std::move(jwt)) {
    setObjectName(QStringLiteral("cash-withdraw-dialog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _amount = field(column, QStringLiteral("cash-withdraw-amount"), appText(MessageKeys::cashWithdrawAmountLabel), this);
    _amount->setText(QStringLiteral("100"));
    _amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    column->addSpacing(12);
    _payee = field(column, QStringLiteral("cash-withdraw-payee"), appText(MessageKeys::cashWithdrawPayeeInfoLabel), this);
    // These hints ask the input method not to store the text or offer predictions from it; the
    // note gets the same ones.
    _payee->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    column->addSpacing(12);
    _note = field(column, QStringLiteral("cash-withdraw-note"), appText(MessageKeys::cashWithdrawNoteLabel), this);
    _note->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    _errorLabel = walletLabel({}, "bodySmall", this);
    _errorLabel->setObjectName(QStringLiteral("cash-withdraw-error"));
    walletTint(_errorLabel, walletErrorColor());
    _errorLabel->hide();
    column->addSpacing(8);
    column->addWidget(_errorLabel);

    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(0, 18, 0, 0);
    actions->addStretch(1);
    _cancel = new QPushButton(appText(MessageKeys::cancel), this);
    _cancel->setObjectName(QStringLiteral("cash-withdraw-cancel"));
    _cancel->setAccessibleName(_cancel->text());
    _cancel->setProperty("appButton", QStringLiteral("text"));
    _submit = new QPushButton(appText(MessageKeys::cashWithdrawSubmit), this);
    _submit->setObjectName(QStringLiteral("cash-withdraw-submit"));
    _submit->setAccessibleName(_submit->text());
    _submit->setProperty("appButton", QStringLiteral("filled"));
    _submit->setDefault(true);
    // The 16-pixel ring stands in the button's place of its text while sending.
    auto *inside = new QHBoxLayout(_submit);
    inside->setContentsMargins(0, 0, 0, 0);
    _spinner = new SharedProgressRing(16, SharedSchemeColors::of(this).onPrimary, _submit);
    _spinner->setObjectName(QStringLiteral("cash-withdraw-spinner"));
    _spinner->hide();
    inside->addWidget(_spinner, 0, Qt::AlignCenter);
    actions->addWidget(_cancel);
    actions->addWidget(_submit);
    column->addLayout(actions);

    connect(_cancel, &QPushButton::clicked, this, [this] {
        if (_frame && !_submitting) _frame->pop(int(CashWithdrawDialogResult::cancelled));
    });
    connect(_submit, &QPushButton::clicked, this, &CashWithdrawDialog::submit);
    // Enter in any of the three fields takes the same path as the button, so the checks and the
    // _submitting guard in submit() apply to both.
    for (QLineEdit *edit : {_amount, _payee, _note}) connect(edit, &QLineEdit::returnPressed, this, &CashWithdrawDialog::submit);
    frame.canPop = [this] { return !_submitting; };
    frame.escapeAction = [this] {
        if (_frame && !_submitting) _frame->reject();
    };
    // The typed details are wiped as soon as the sheet finishes, which may be before this widget
    // is destroyed; the destructor covers an end without that signal.
    connect(&frame, &AppSheetFrame::finished, this, [this] { _clear(); });
}

// The edits are still alive here, because QWidget deletes its children only after this body has
// run.
CashWithdrawDialog::~CashWithdrawDialog() { _clear(); }

QCoro::Task<CashWithdrawDialogResult> CashWithdrawDialog::show(QWidget *context, std::shared_ptr<CashRepository> repository,
                                                               QString jwt) {
    AppSheetConfig config;
    config.title = appText(MessageKeys::cashWithdrawAction);
    config.maxWidth = 480;
    // The builder is a local: a temporary with captures inside a co_await is not safe here.
    const AppSheet::Builder builder = [repository, jwt](AppSheetFrame &frame) { return new CashWithdrawDialog(frame, repository, jwt); };
    const std::optional<QVariant> result = co_await AppSheet::show(context, config, builder);
    // A sheet closed without a value, or with one that is not an int, counts as cancelled.
    // Otherwise the int is the enum value given to pop(), for example 1 for submitted.
    if (!result || !result->canConvert<int>()) co_return CashWithdrawDialogResult::cancelled;
    co_return CashWithdrawDialogResult(result->toInt());
}

// Checks run from amount to payee and stop at the first failure, leaving the form editable.
// Nothing is sent until both pass.
void CashWithdrawDialog::submit() {
    if (_submitting) return;
    const std::optional<qint64> fen = parseYuanAmountFen(_amount->text());
    // The dialog's own floor; the server still checks the plan's minimum.
    if (!fen || *fen < minimumWithdrawFen) {
        _setError(appText(MessageKeys::cashWithdrawErrorBelowMinimum));
        return;
    }
    const QString payee = TextRules::trim(_payee->text());
    if (payee.isEmpty()) {
        _setError(appText(MessageKeys::cashWithdrawPayeeInfoLabel));
        return;
    }
    const QString note = TextRules::trim(_note->text());
    // An error left from an earlier try is removed before the new request starts.
    _setError(std::nullopt);
    // Set before the task starts, so a second click or Enter finds the flag and returns instead of
    // sending another request.
    _setSubmitting(true);
    // A note that is empty after trimming is passed on as no value rather than as an empty string.
    detachTask(this, _send(*fen, payee, note.isEmpty() ? std::nullopt : std::optional<QString>(note)), withdrawSource);
}

// The arguments are taken by value because a coroutine outlives the call that started it;
// references to submit()'s locals would dangle after the first suspension.
UiTask<> CashWithdrawDialog::_send(qint64 amountFen, QString payee, std::optional<QString> note) {
    // This local copy keeps the repository alive for the whole request, whatever happens to the
    // member meanwhile.
    const std::shared_ptr<CashRepository> repository = _repository;
    const QString jwt = _jwt;
    std::optional<QString> refusal;
    bool sent = false;
    // Three outcomes leave this block: sent is true, refusal holds a text, or neither. The last
    // one, such as a connection lost midway, must not look like a refusal, since a retry could
    // then create a second request.
    try {
        co_await repository->submitWithdraw(jwt, amountFen, payee, note);
        sent = true;
    } catch (const CashWithdrawSubmitException &error) {
        refusal = refusalText(error.error());
    } catch (const AppException &error) {
        // Not sent at all: nothing can exist on the server.
        if (error.code() == QLatin1String("backend_not_configured")) refusal = appText(MessageKeys::walletLoadFail);
    } catch (...) {
    }
    // The QPointer is null once the frame has been destroyed, and then there is nothing left to
    // update or pop.
    if (!_frame) co_return;
    if (refusal) {
        _setSubmitting(false);
        _setError(refusal);
        co_return;
    }
    // Lowered before pop(), because canPop answers false for as long as the flag is set.
    _setSubmitting(false);
    _frame->pop(int(sent ? CashWithdrawDialogResult::submitted : CashWithdrawDialogResult::unknown));
}

// Keeps the stored error and the label in step: a text shows the label, and nullopt empties and
// hides it.
void CashWithdrawDialog::_setError(std::optional<QString> error) {
    _error = std::move(error);
    _errorLabel->setText(_error.value_or(QString()));
    _errorLabel->setVisible(_error.has_value());
}

void CashWithdrawDialog::_setSubmitting(bool submitting) {
    _submitting = submitting;
    _cancel->setEnabled(!submitting);
    _submit->setEnabled(!submitting);
    // The text gives way to the ring inside the button. The accessible name was set separately in
    // the constructor, so the button stays identifiable while it is blank.
    _submit->setText(submitting ? QString() : appText(MessageKeys::cashWithdrawSubmit));
    _spinner->setVisible(submitting);
}

void CashWithdrawDialog::_clear() {
    _payee->clear();
    _note->clear();
}

} // namespace inkvale
