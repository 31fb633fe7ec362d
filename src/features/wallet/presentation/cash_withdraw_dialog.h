#pragma once

#include "app/platform/ui_task.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace inkvale {

class AppSheetFrame;
class CashRepository;
class SharedProgressRing;

enum class CashWithdrawDialogResult {
    // Cancelled or dismissed: nothing was sent.
    cancelled,
    submitted,
    // Sent, but no readable answer came back: the request may exist on the server.
    unknown,
};

// Asks for a withdrawal: amount in yuan, payee details and an optional tax note. The amount
// is checked in integers before anything is sent; the request goes out once. A refusal keeps
// the dialog open with the server's reason; while it is sending nothing closes it. The payee
// and the note are cleared when it closes and never written anywhere.
class CashWithdrawDialog : public QWidget {
    Q_OBJECT
public:
    CashWithdrawDialog(AppSheetFrame &frame, std::shared_ptr<CashRepository> repository, QString jwt, QWidget *parent = nullptr);
    ~CashWithdrawDialog() override;

    static QCoro::Task<CashWithdrawDialogResult> show(QWidget *context, std::shared_ptr<CashRepository> repository, QString jwt);

    void submit();
    bool isSubmitting() const { return _submitting; }
    std::optional<QString> errorText() const { return _error; }

private:
    UiTask<> _send(qint64 amountFen, QString payee, std::optional<QString> note);
    void _setError(std::optional<QString> error);
    void _setSubmitting(bool submitting);
    void _clear();

    QPointer<AppSheetFrame> _frame;
    std::shared_ptr<CashRepository> _repository;
    QString _jwt;
    bool _submitting = false;
    std::optional<QString> _error;
    QLineEdit *_amount = nullptr;
    QLineEdit *_payee = nullptr;
    QLineEdit *_note = nullptr;
    QLabel *_errorLabel = nullptr;
    QPushButton *_cancel = nullptr;
    QPushButton *_submit = nullptr;
    SharedProgressRing *_spinner = nullptr;
};

} // namespace inkvale
