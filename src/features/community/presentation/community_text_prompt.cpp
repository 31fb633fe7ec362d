/*
 * Shows a sheet around one text input and hands its text back to an awaiting caller. The coroutine
 * at the bottom builds the sheet's configuration and waits; the body widget answers by popping a
 * QVariant from the frame. An invalid variant stands for cancel and a valid one for the confirmed
 * text, even when that is empty. The last function reads an invite code from the clipboard, with
 * the same return type as the prompt's fill action.
 */
#include "features/community/presentation/community_text_prompt.h"

#include "app/shell/app_clipboard_service.h"
#include "features/community/domain/community_invite_code.h"

#include "app/app_theme_tokens.h"
#include "app/platform/ui_task.h"
#include "app/shell/app_sheet.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/presentation/shared_app_button.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QPointer>
#include <QPushButton>
#include <QValidator>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// Rewrites the input in place and accepts it whatever it holds. QLineEdit holds back returnPressed
// while its validator finds the text unacceptable, so Enter keeps working with this one.
class CommunityUpperCaseValidator final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override {
        input = input.toUpper();
        return Acceptable;
    }
};

// Content of the sheet. It holds either a one-line field or a text area, and the private helpers
// hide that difference from the buttons.
class CommunityTextPromptBody final : public QWidget {
public:
    CommunityTextPromptBody(AppSheetFrame &frame, CommunityTextPrompt prompt)
        : _frame(&frame), _prompt(std::move(prompt)) {
        setObjectName(_prompt.objectPrefix);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(20, 4, 20, 20);
        column->setSpacing(0);
        if (_prompt.body) {
            auto *body = new QLabel(*_prompt.body, this);
            body->setObjectName(_prompt.objectPrefix + QStringLiteral("-body"));
            // Plain text, so markup characters in the caller's string are shown and not
            // interpreted.
            body->setTextFormat(Qt::PlainText);
            body->setWordWrap(true);
            column->addWidget(body);
            column->addSpacing(12);
        }
        QWidget *input = nullptr;
        if (_prompt.lines > 1) {
            _area = new QPlainTextEdit(this);
            _area->setObjectName(_prompt.objectPrefix + QStringLiteral("-field"));
            _area->setPlaceholderText(_prompt.hint);
            _area->setAccessibleName(_prompt.label.value_or(_prompt.hint));
            _area->setPlainText(_prompt.initialText);
            // Tab moves on to the buttons and is not typed into the text.
            _area->setTabChangesFocus(true);
            const QFontMetrics metrics(_area->font());
            // Room for the wanted lines, the document margin above and below, and 6 pixels more.
            // With a line spacing of 16, 4 lines and a margin of 4 this is 64 + 8 + 6 = 78.
            _area->setFixedHeight(metrics.lineSpacing() * _prompt.lines + 2 * int(_area->document()->documentMargin()) + 6);
            input = _area;
        } else {
            _field = new QLineEdit(this);
            _field->setObjectName(_prompt.objectPrefix + QStringLiteral("-field"));
            if (_prompt.upperCase) _field->setValidator(new CommunityUpperCaseValidator(_field));
            _field->setPlaceholderText(_prompt.hint);
            _field->setAccessibleName(_prompt.label.value_or(_prompt.hint));
            _field->setText(_prompt.upperCase ? _prompt.initialText.toUpper() : _prompt.initialText);
            input = _field;
        }
        if (_prompt.label) {
            auto *label = new QLabel(*_prompt.label, this);
            label->setTextFormat(Qt::PlainText);
            label->setBuddy(input);
            column->addWidget(label);
            column->addSpacing(4);
        }
        column->addWidget(input);
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 18, 0, 0);
        if (_prompt.extra) {
            _extra = sharedAppButton(_prompt.extraText, _prompt.objectPrefix + QStringLiteral("-extra"), QStringLiteral("text"), this);
            connect(_extra, &QPushButton::clicked, this, [this] {
                detachTask(this, _fill(), QStringLiteral("community"));
            });
            row->addWidget(_extra);
        }
        row->addStretch(1);
        auto *cancel =
            sharedAppButton(appText(MessageKeys::cancel), _prompt.objectPrefix + QStringLiteral("-cancel"), QStringLiteral("text"), this);
        connect(cancel, &QPushButton::clicked, this, [this] {
            // An invalid variant, which the waiting coroutine turns into no value.
            if (_frame) _frame->pop(QVariant());
        });
        _confirm = sharedAppButton(_prompt.confirmText, _prompt.objectPrefix + QStringLiteral("-confirm"), QStringLiteral("filled"), this);
        connect(_confirm, &QPushButton::clicked, this, &CommunityTextPromptBody::_submit);
        // Connected after the initial text is set and _confirm exists, because _refresh
        // dereferences that button.
        if (_field) {
            connect(_field, &QLineEdit::returnPressed, this, &CommunityTextPromptBody::_submit);
            connect(_field, &QLineEdit::textChanged, this, &CommunityTextPromptBody::_refresh);
        } else {
            connect(_area, &QPlainTextEdit::textChanged, this, &CommunityTextPromptBody::_refresh);
        }
        row->addWidget(cancel);
        row->addWidget(_confirm);
        column->addLayout(row);
        // The initial text was set before textChanged was connected, so the button's first state
        // is worked out here.
        _refresh();
    }

private:
    QString _text() const { return _field ? _field->text() : _area->toPlainText(); }
    bool _allowed() const { return !_prompt.canConfirm || _prompt.canConfirm(_text()); }
    void _refresh() { _confirm->setEnabled(_allowed()); }
    // Enter reaches this without going through the confirm button, so a disabled button is not
    // enough and the condition is tested again.
    void _submit() {
        if (_frame && _allowed()) _frame->pop(QVariant(_text()));
    }
    // Runs the caller's extra action and puts its text in the input. Without a text the input and
    // the focus stay as they are; with one, textChanged brings the confirm button up to date.
    UiTask<> _fill() {
        const std::optional<QString> text = co_await _prompt.extra();
        if (!text) co_return;
        if (!_field) {
            _area->setPlainText(*text);
            _area->setFocus();
            co_return;
        }
        _field->setText(*text);
        _field->setCursorPosition(int(_field->text().size()));
        _field->setFocus();
    }

    // Becomes null when the frame is destroyed, so a late click or Enter does nothing.
    QPointer<AppSheetFrame> _frame;
    // The body's own copy, since canConfirm and extra are called long after the constructor
    // returns.
    CommunityTextPrompt _prompt;
    // Exactly one of _field and _area is set, chosen by the number of lines; a null _field means
    // the area is in use.
    QLineEdit *_field = nullptr;
    QPlainTextEdit *_area = nullptr;
    QPushButton *_confirm = nullptr;
    QPushButton *_extra = nullptr;
};

} // namespace

QCoro::Task<std::optional<QString>> showCommunityTextPrompt(QWidget *context, CommunityTextPrompt prompt) {
    AppSheetConfig config;
    config.title = prompt.title;
    config.maxWidth = 420;
    config.showDragHandle = false;
    config.dragEnabled = false;
    config.contentKey = prompt.objectPrefix + QStringLiteral("-sheet");
    // The builder is a local: a temporary with captures inside a co_await is not safe here.
    const AppSheet::Builder builder = [prompt](AppSheetFrame &frame) -> QWidget * {
        return new CommunityTextPromptBody(frame, prompt);
    };
    const std::optional<QVariant> result = co_await AppSheet::show(context, config, builder);
    // Two ways to end without text: the sheet gave no result, or cancel popped an invalid variant.
    // A confirmed empty text is a valid variant and comes back as an empty string.
    if (!result || !result->isValid()) co_return std::nullopt;
    co_return result->toString();
}

// The service is taken by value, so the coroutine shares its ownership while it waits for the
// clipboard.
QCoro::Task<std::optional<QString>> communityClipboardInviteCode(std::shared_ptr<AppClipboardService> clipboard) {
    if (!clipboard) co_return std::nullopt;
    const std::optional<QString> text = co_await clipboard->readText();
    const QString code = normalizeCommunityInviteCodeInput(text.value_or(QString()));
    if (code.isEmpty()) co_return std::nullopt;
    co_return code;
}

} // namespace inkvale
