/*
 * Builds the form for creating or editing a source and turns what was typed into a
 * CallAdminSourceFormResult. The static show puts the form in a sheet and waits; the constructor
 * lays out the fields, filled from the given source or with defaults, and _submit checks and
 * collects them. Data leaves through two callbacks: submitting stores the result and closes the
 * sheet with true, cancelling closes it without a value. show reads the stored result once the
 * sheet has closed, so the store has to come before the close.
 */
#include "features/call_for_works/presentation/call_admin_source_form.h"

#include "app/shell/app_sheet.h"
#include "app/theme_service.h"
#include "features/call_for_works/domain/call_parse_int64.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_app_button.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace inkvale {

namespace {

QLabel *fieldLabel(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    // Plain text keeps a translation that contains markup characters from being read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setProperty("appText", QStringLiteral("labelMedium"));
    return label;
}

// Starts hidden, so a fresh form opens without errors; _submit is what shows the message and hides
// it again.
QLabel *requiredMessage(const QString &name, const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setProperty("appText", QStringLiteral("bodySmall"));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeService::instance()->theme().scheme.error.name()));
    label->hide();
    return label;
}

} // namespace

// With no source the text fields start empty, trust is needs_review and the interval is 360;
// otherwise they start from the stored values. onSubmit is kept as a member because _submit runs
// later, while onCancel is moved into the cancel button's handler and must not be used after that.
CallAdminSourceFormDialog::CallAdminSourceFormDialog(std::optional<CallSourceAdmin> source,
                                                     std::function<void(CallAdminSourceFormResult)> onSubmit,
                                                     std::function<void()> onCancel, QWidget *parent)
    : QWidget(parent), _onSubmit(std::move(onSubmit)),
      _trustLevel(source ? source->trustLevel : QStringLiteral("needs_review")) {
    setObjectName(QStringLiteral("call-admin-source-form"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    const QString nameLabel = appText(MessageKeys::callAdminSourceNameLabel);
    column->addWidget(fieldLabel(nameLabel, body));
    _nameController = new QLineEdit(source ? source->name : QString(), body);
    _nameController->setObjectName(QStringLiteral("call-admin-source-name"));
    _nameController->setAccessibleName(nameLabel);
    column->addWidget(_nameController);
    _nameError = requiredMessage(QStringLiteral("call-admin-source-name-required"),
                                 appText(MessageKeys::callAdminSourceNameRequired), body);
    column->addWidget(_nameError);

    const QString instructionLabel = appText(MessageKeys::callAdminSourceInstructionLabel);
    column->addWidget(fieldLabel(instructionLabel, body));
    _instructionController = new QPlainTextEdit(source ? source->instructionPrompt : QString(), body);
    _instructionController->setObjectName(QStringLiteral("call-admin-source-instruction"));
    _instructionController->setAccessibleName(instructionLabel);
    // Without this, Tab would insert a tab character and the keyboard could not move on to the
    // trust level.
    _instructionController->setTabChangesFocus(true);
    const QFontMetrics metrics(_instructionController->font());
    // Fixes the box at four text lines plus 16 pixels: a line spacing of 18 gives 18 * 4 + 16 =
    // 88. Longer text scrolls inside it.
    _instructionController->setFixedHeight(metrics.lineSpacing() * 4 + 16);
    column->addWidget(_instructionController);
    _instructionError = requiredMessage(QStringLiteral("call-admin-source-instruction-required"),
                                        appText(MessageKeys::callAdminSourceInstructionRequired), body);
    column->addWidget(_instructionError);

    const QString trustLabel = appText(MessageKeys::callAdminSourceTrustLevelLabel);
    column->addWidget(fieldLabel(trustLabel, body));
    _trust = new QComboBox(body);
    _trust->setObjectName(QStringLiteral("call-admin-source-trust"));
    _trust->setAccessibleName(trustLabel);
    _trust->addItem(appText(MessageKeys::callAdminSourceTrustNeedsReview), QStringLiteral("needs_review"));
    _trust->addItem(appText(MessageKeys::callAdminSourceTrustTrusted), QStringLiteral("trusted"));
    // A stored level the form does not offer shows no choice and is kept until one is picked,
    // so editing a name never changes a trust level nobody touched.
    _trust->setCurrentIndex(_trust->findData(_trustLevel));
    // activated fires on a user's choice and not on setCurrentIndex, so the -1 that findData
    // returns for an unknown level cannot overwrite _trustLevel.
    connect(_trust, &QComboBox::activated, this, [this](int index) { _trustLevel = _trust->itemData(index).toString(); });
    column->addWidget(_trust);

    const QString intervalLabel = appText(MessageKeys::callAdminSourcePollIntervalLabel);
    column->addWidget(fieldLabel(intervalLabel, body));
    _pollIntervalController =
        new QLineEdit(QString::number(source ? source->pollIntervalMinutes : qint64(360)), body);
    _pollIntervalController->setObjectName(QStringLiteral("call-admin-source-interval"));
    _pollIntervalController->setAccessibleName(intervalLabel);
    // The hint only suggests a keyboard and does not restrict what can be typed, so _submit still
    // has to parse the text.
    _pollIntervalController->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    column->addWidget(_pollIntervalController);
    column->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton *cancel = sharedAppButton(appText(MessageKeys::cancel), QStringLiteral("call-admin-source-cancel"),
                                          QStringLiteral("text"), this);
    connect(cancel, &QPushButton::clicked, this, [onCancel = std::move(onCancel)] {
        if (onCancel) onCancel();
    });
    QPushButton *confirm = sharedAppButton(appText(MessageKeys::confirm), QStringLiteral("call-admin-source-confirm"),
                                           QStringLiteral("filled"), this);
    confirm->setDefault(true);
    connect(confirm, &QPushButton::clicked, this, [this] { _submit(); });
    // Return submits from the name field; in the instruction box it starts a new line instead.
    connect(_nameController, &QLineEdit::returnPressed, this, [this] { _submit(); });
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    outer->addLayout(buttons);
}

void CallAdminSourceFormDialog::_submit() {
    // Trimming comes before the checks, so a field of nothing but spaces counts as empty.
    const QString name = TextRules::trim(_nameController->text());
    const QString instruction = TextRules::trim(_instructionController->toPlainText());
    // Both messages are set before the early return, so two empty fields are reported together and
    // an old message goes away once its field is filled.
    _nameError->setVisible(name.isEmpty());
    _instructionError->setVisible(instruction.isEmpty());
    // Focus goes to the upper of the empty fields. The cast gives both branches of the conditional
    // one type, since the two editors are different classes.
    if (name.isEmpty() || instruction.isEmpty()) {
        (name.isEmpty() ? static_cast<QWidget *>(_nameController) : _instructionController)->setFocus(Qt::OtherFocusReason);
        return;
    }
    CallAdminSourceFormResult result;
    result.name = name;
    result.instructionPrompt = instruction;
    result.trustLevel = _trustLevel;
    // When callParseInt64 gives no value the interval becomes 360 rather than blocking the submit,
    // so this field has no message of its own.
    result.pollIntervalMinutes = callParseInt64(TextRules::trim(_pollIntervalController->text())).value_or(360);
    if (_onSubmit) _onSubmit(std::move(result));
}

QCoro::Task<std::optional<CallAdminSourceFormResult>> CallAdminSourceFormDialog::show(QWidget *context,
                                                                                     std::optional<CallSourceAdmin> source) {
    // Shared between this coroutine, the builder and the submit callback, which fills it while the
    // coroutine is suspended. The sheet's own return value tells only whether the form was
    // submitted.
    auto result = std::make_shared<std::optional<CallAdminSourceFormResult>>();
    AppSheetConfig config;
    config.title = appText(source ? MessageKeys::callAdminSourceDialogEditTitle : MessageKeys::callAdminSourceDialogCreateTitle);
    config.contentKey = QStringLiteral("call-admin-source-sheet");
    config.maxWidth = 560;
    const AppSheet::Builder builder = [source, result](AppSheetFrame &frame) -> QWidget * {
        // The pointer turns null when the frame is destroyed, so a callback that comes later pops
        // nothing.
        QPointer<AppSheetFrame> closing(&frame);
        return new CallAdminSourceFormDialog(
            source,
            [closing, result](CallAdminSourceFormResult value) {
                *result = std::move(value);
                if (closing) closing->pop(true);
            },
            [closing] {
                if (closing) closing->pop();
            });
    };
    QCoro::Task<std::optional<QVariant>> sheet = AppSheet::show(context, config, builder);
    const std::optional<QVariant> closed = co_await std::move(sheet);
    // A sheet that closed with no value, or with one that is not true, counts as cancelled.
    if (!closed || !closed->toBool()) co_return std::nullopt;
    co_return *result;
}

} // namespace inkvale
