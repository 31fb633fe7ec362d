/*
 * Gives AI flows their common building blocks: localized texts, the access step, the review form
 * and the dialogs. A flow first awaits aiFlowPreamble, which yields a grant or ends the flow, with
 * a message or a sign-in page; the model call then runs under an AiFlowProgressDialog, and its
 * proposals can be edited in rows added to a review sheet. One content builder serves both dialog
 * kinds: a button closes the question dialog with its answer, while in the progress dialog it can
 * report to a handler and leave the dialog open. Code that outlives a wait or a click holds
 * widgets through QPointer, because the author may close them meanwhile. Texts and colours are
 * read from the current language and theme when a piece is built.
 */
#include "features/ai/presentation/ai_generation_flow_support.h"

#include "app/navigation/app_auth_navigation.h"
#include "app/platform/app_tasks.h"
#include "app/platform/platform_profile.h"
#include "app/shell/app_snack_bar.h"
#include "app/theme_service.h"
#include "features/ai/data/ai_error_feedback.h"
#include "features/ai/domain/auto_adopt_outcome.h"
#include "features/ai/presentation/ai_run_notice_text.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace inkvale {

bool aiFlowIsChinese() { return AppLanguage::currentLanguageCode() == QLatin1String("zh"); }

// Arguments are matched to the message by name, so their order does not matter; if a name occurs
// twice, the later value replaces the earlier one.
QString aiFlowMessage(QLatin1StringView key, std::initializer_list<std::pair<const char *, AiFlowArg>> args) {
    QHash<QString, QString> named;
    for (const auto &[name, value] : args) named.insert(QString::fromLatin1(name), value.text);
    return appText(key, named);
}

QString aiFlowFailureText(const QString &what, const QString &error) {
    return aiFlowMessage(MessageKeys::aiFlowFailureLine, {{"what", what}, {"error", error}});
}

QString aiFlowChapterLabel(qint64 number) {
    return aiFlowMessage(MessageKeys::aiFlowChapterLabel, {{"number", number}});
}

QString aiFlowChapterRange(qint64 first, qint64 last) {
    return aiFlowMessage(MessageKeys::aiFlowChapterRange, {{"first", first}, {"last", last}});
}

// Rebuilds only the chapter heading at the start of a stored line in the current language and
// keeps the author's own words. Chinese needs no change because the stored form is already
// Chinese.
QString aiFlowLocalizedChapterLine(const QString &stored) {
    if (aiFlowIsChinese()) return stored;
    static const QRegularExpression range(QStringLiteral("^第(\\d+)-(\\d+)章"));
    const QRegularExpressionMatch spanned = range.match(stored);
    if (spanned.hasMatch()) {
        // The range pattern stops right after 章, so whatever follows, a leading space included, is
        // appended as it was: "第3-5章 Dawn" becomes the range text for 3 and 5 plus " Dawn".
        return aiFlowChapterRange(spanned.captured(1).toLongLong(), spanned.captured(2).toLongLong()) +
               stored.mid(spanned.capturedLength());
    }
    // The optional space belongs to the match, so the title below starts at its first letter and
    // the join can put exactly one space back.
    static const QRegularExpression single(QStringLiteral("^第(\\d+)章 ?"));
    const QRegularExpressionMatch numbered = single.match(stored);
    // A line with neither heading is returned untouched.
    if (!numbered.hasMatch()) return stored;
    const QString label = aiFlowChapterLabel(numbered.captured(1).toLongLong());
    const QString title = stored.mid(numbered.capturedLength());
    // An imported "Chapter 3" title would otherwise read "Chapter 3 Chapter 3".
    const QRegularExpression sameNumber(QStringLiteral("^") + QRegularExpression::escape(label) + QStringLiteral("\\b"),
                                        QRegularExpression::CaseInsensitiveOption);
    // The word boundary keeps longer numbers apart: with the label "Chapter 3", the title "chapter
    // 3: Dawn" is returned alone, but "Chapter 30" still gets the label in front because no
    // boundary lies between 3 and 0.
    if (sameNumber.match(title).hasMatch()) return title;
    // A heading without a title, such as "第7章", gives the bare label with no trailing space.
    return title.isEmpty() ? label : label + QLatin1Char(' ') + title;
}

// The message is dropped when the launcher is gone, so callers may use this after a wait without a
// check of their own.
void aiFlowShowMessage(const QPointer<QWidget> &context, const QString &text) {
    if (context) AppSnackBar::show(context, text);
}

// An exception_ptr can only be inspected by throwing it again, so the pointer must not be null. An
// AppException is judged by its code; anything else lands in the catch-all and counts as no format
// error.
bool aiFlowIsFormatError(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const AppException &app) {
        return app.code() == QLatin1String("format_error");
    } catch (...) {
    }
    return false;
}

AiFlowPreambleTexts aiRhythmFlowPreambleTexts() {
    AiFlowPreambleTexts texts;
    texts.loadFailed = aiFlowMessage(MessageKeys::aiFlowSettingsLoadFailed);
    texts.disabled = aiFlowMessage(MessageKeys::aiFlowDisabled);
    texts.signIn = [](QWidget *context) {
        // The page opens on its own; the flow has ended either way.
        const auto open = [](QPointer<QWidget> launcher) -> QCoro::Task<> {
            // The launcher comes in as a parameter, which the coroutine keeps for itself. A
            // captured pointer would live in the lambda object, which is gone once signIn returns,
            // while the page may still be open.
            if (launcher) co_await openLoginRequiredPage(launcher);
        };
        detachTask(open(context), QStringLiteral("ai_flows"));
    };
    return texts;
}

// Opens access and turns each outcome into either a grant or a finished flow. The order counts:
// first whether the launcher survived the wait, then a failed open, then the refusals.
QCoro::Task<std::optional<AiAccessGrant>> aiFlowPreamble(QPointer<QWidget> context, AiAccess access,
                                                         AiAccessRequest request, AiFlowPreambleTexts texts) {
    std::optional<AiAccessGrant> grant;
    // A failure is kept as text rather than shown in the handler, since the launcher has to be
    // checked first and a handler cannot await.
    std::optional<QString> failure;
    try {
        grant = co_await access.open(std::move(request));
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    // With the launcher gone nobody receives the grant, so its service is disposed of here. On the
    // normal path that duty passes to the caller; runAiFlow and runAiBatchFlow hold an
    // AiServiceDisposal for it.
    if (!context) {
        if (grant && grant->service) grant->service->dispose();
        co_return std::nullopt;
    }
    if (failure) {
        aiFlowShowMessage(context, aiFlowFailureText(texts.loadFailed, *failure));
        co_return std::nullopt;
    }
    // The grant may be read from here on only because a failed open has already returned above.
    if (grant->refusal == AiAccessRefusal::aiDisabled) {
        aiFlowShowMessage(context, texts.disabled);
        co_return std::nullopt;
    }
    if (grant->refusal == AiAccessRefusal::backendNotConfigured) {
        // Every AI entry point says the same about a missing server, naming its setting but no file.
        aiFlowShowMessage(context, appText(MessageKeys::aiErrorBackendNotConfigured));
        co_return std::nullopt;
    }
    if (grant->refusal == AiAccessRefusal::authRequired) {
        if (texts.signIn) texts.signIn(context);
        co_return std::nullopt;
    }
    co_return grant;
}

// Joins up to three sentences. With 1 rolled back, 2 kept and 0 failed, the result is the singular
// "done" text followed by the "kept" text. Zero rolled back uses the plural message, and nothing
// is put between the parts, so any spacing must come from the messages.
QString aiFlowRollbackText(const RollbackReport &report) {
    const auto count = [](qint64 value) { return QHash<QString, QString>{{QStringLiteral("count"), QString::number(value)}}; };
    QString text =
        appText(report.rolledBack == 1 ? MessageKeys::aiFlowRollbackDoneOne : MessageKeys::aiRunNoticeRollbackDone,
                count(report.rolledBack));
    // Only what the author changed since counts as kept; records with nothing to undo are
    // not the author's.
    if (report.kept > 0) text += appText(MessageKeys::aiRunNoticeRollbackKept, count(report.kept));
    if (report.failed > 0) text += appText(MessageKeys::aiRunNoticeRollbackFailed, count(report.failed));
    return text;
}

QString aiFlowRollbackFailureText(std::exception_ptr error) {
    return aiFlowFailureText(aiFlowMessage(MessageKeys::aiFlowRollbackFailed),
                             aiRunNoticeText(describeAnalysisError(error)));
}

// Rounds halves away from zero before formatting: 0.125 becomes 12.5, then 13, then "0.13". Two
// digits are always written, so 2 gives "2.00".
QString aiFlowTwoDecimals(double value) {
    const double rounded = std::round(value * 100.0) / 100.0;
    return QString::number(rounded, 'f', 2);
}

QLabel *aiFlowLabel(const QString &text, QWidget *parent, const QString &objectName) {
    auto *label = new QLabel(text, parent);
    // Without this, Qt guesses the format, and text containing tags would be rendered as rich text
    // instead of being shown literally.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (!objectName.isEmpty()) label->setObjectName(objectName);
    return label;
}

QLabel *aiFlowErrorLabel(const QString &text, QWidget *parent, const QString &objectName) {
    QLabel *label = aiFlowLabel(text, parent, objectName);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ThemeService::instance()->theme().scheme.error);
    label->setPalette(palette);
    return label;
}

QPushButton *aiFlowPushButton(const QString &text, const QString &objectName, const QString &role, QWidget *parent) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setAccessibleName(text);
    button->setProperty("appButton", role);
    return button;
}

// Takes ownership of the body. The scroll area itself has no parent yet, so the caller must put it
// into a layout.
QWidget *aiFlowScrolled(QWidget *body) {
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(body);
    // setWidget turns filling on: the body would paint the window colour over the sheet's.
    body->setAutoFillBackground(false);
    return scroll;
}

QWidget *aiFlowBlockList(const QStringList &items, const QString &emptyText, bool errorStyle, QWidget *parent,
                         const QString &objectName) {
    const auto &scheme = ThemeService::instance()->theme().scheme;
    // An empty list gives a plain label in place of the card; it carries the same object name but
    // ignores the error style.
    if (items.isEmpty()) {
        QLabel *empty = aiFlowLabel(emptyText, parent, objectName);
        return empty;
    }
    auto *box = new QFrame(parent);
    if (!objectName.isEmpty()) box->setObjectName(objectName);
    QColor fill = scheme.surfaceContainerHighest;
    QColor ink = scheme.onSurface;
    if (errorStyle) {
        fill = scheme.error;
        fill.setAlphaF(0.12);
        ink = scheme.error;
    }
    // The rule names the frame by its id because QLabel is itself a QFrame: a bare QFrame rule
    // would also give every line its own background and corners. HexArgb keeps the alpha, which
    // the 0.12 error tint depends on.
    box->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 12px; }")
                           .arg(objectName.isEmpty() ? QStringLiteral("aiFlowBlockList") : objectName,
                                fill.name(QColor::HexArgb)));
    // Must be the same fallback name as in the style rule above, or the rule would match nothing.
    if (objectName.isEmpty()) box->setObjectName(QStringLiteral("aiFlowBlockList"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(4);
    for (const QString &item : items) {
        QLabel *line = aiFlowLabel(QStringLiteral("• ") + item, box);
        QFont small = line->font();
        small.setPixelSize(12);
        line->setFont(small);
        QPalette palette = line->palette();
        palette.setColor(QPalette::WindowText, ink);
        line->setPalette(palette);
        column->addWidget(line);
    }
    return box;
}

// Builds the fixed frame of a review: the rows scroll while the error line and the buttons stay in
// view below. Cancel is wired here; the apply button is returned unconnected, so the caller
// decides what applying does. Qt parents own all returned widgets.
AiFlowReviewSheet aiFlowReviewSheet(QWidget *content, AppSheetFrame &frame, const QString &prefix) {
    auto *outer = new QVBoxLayout(content);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(12);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *rows = new QVBoxLayout;
    rows->setSpacing(12);
    column->addLayout(rows);
    // The rows have a layout of their own above this stretch, so cards added later still gather at
    // the top.
    column->addStretch(1);
    outer->addWidget(aiFlowScrolled(body), 1);
    QLabel *error = aiFlowErrorLabel(QString(), content, prefix + QStringLiteral("-review-error"));
    // Hidden, it takes no room until the caller sets a text and shows it.
    error->hide();
    outer->addWidget(error);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton *cancel = aiFlowPushButton(aiFlowMessage(MessageKeys::aiFlowCancel),
                                           prefix + QStringLiteral("-review-cancel"), QStringLiteral("text"), content);
    QPushButton *apply = aiFlowPushButton(aiFlowMessage(MessageKeys::aiFlowUseSelected),
                                          prefix + QStringLiteral("-review-apply"), QStringLiteral("filled"), content);
    buttons->addWidget(cancel);
    buttons->addWidget(apply);
    outer->addLayout(buttons);
    QPointer<AppSheetFrame> guarded(&frame);
    QObject::connect(cancel, &QPushButton::clicked, content, [guarded] {
        if (guarded) guarded->reject();
    });
    return AiFlowReviewSheet{rows, body, error, apply};
}

// Adds one proposal as a card, selected from the start, and returns the fields so the caller can
// read the edited texts. The index goes into the object names, so prefix "x" and index 2 give
// "x-title-2"; rows of one sheet need different indexes.
AiFlowReviewRow aiFlowReviewRow(const AiFlowReviewSheet &sheet, const AiFlowReviewRowSpec &spec) {
    auto *card = new QWidget(sheet.body);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    auto *header = new QHBoxLayout;
    auto *check = new QCheckBox(spec.selectText, card);
    check->setObjectName(spec.prefix + QStringLiteral("-select-%1").arg(spec.index));
    check->setAccessibleName(check->text());
    check->setChecked(true);
    header->addWidget(check);
    if (!spec.badge.isEmpty()) header->addWidget(aiFlowLabel(spec.badge, card));
    header->addStretch(1);
    column->addLayout(header);
    column->addWidget(aiFlowLabel(spec.titleLabel, card));
    auto *title = new QPlainTextEdit(spec.title, card);
    title->setObjectName(spec.prefix + QStringLiteral("-title-%1").arg(spec.index));
    title->setAccessibleName(spec.titleLabel);
    // Tab moves on to the next field instead of typing a tab character into the text.
    title->setTabChangesFocus(true);
    title->setFixedHeight(title->fontMetrics().lineSpacing() * 2 + 16);
    title->setEnabled(spec.titleEditable);
    column->addWidget(title);
    if (!spec.titleNote.isEmpty()) column->addWidget(aiFlowLabel(spec.titleNote, card));
    column->addWidget(aiFlowLabel(spec.summaryLabel, card));
    auto *summary = new QPlainTextEdit(spec.summary, card);
    summary->setObjectName(spec.prefix + QStringLiteral("-summary-%1").arg(spec.index));
    summary->setAccessibleName(spec.summaryLabel);
    summary->setTabChangesFocus(true);
    summary->setMinimumHeight(summary->fontMetrics().lineSpacing() * 2 + 16);
    // The summary may grow from two lines to summaryLines: with a line spacing of 18 and
    // summaryLines 6, from 52 to 124 pixels. A summaryLines below 2 would put the maximum under
    // the minimum.
    summary->setMaximumHeight(summary->fontMetrics().lineSpacing() * spec.summaryLines + 16);
    column->addWidget(summary);
    // Unchecking keeps the edited texts; they only stop being editable.
    const bool titleEditable = spec.titleEditable;
    // Checking the row again must not unlock a title that was read-only from the start. The flag
    // is copied because spec is a reference that may be gone by the time of a click.
    QObject::connect(check, &QCheckBox::toggled, card, [title, summary, titleEditable](bool on) {
        title->setEnabled(on && titleEditable);
        summary->setEnabled(on);
    });
    sheet.rows->addWidget(card);
    return AiFlowReviewRow{check, title, summary};
}

namespace {

QPushButton *flowButton(const AiFlowButton &item, QWidget *parent) {
    auto *button = new QPushButton(item.text, parent);
    button->setAccessibleName(item.text);
    if (!item.objectName.isEmpty()) button->setObjectName(item.objectName);
    button->setProperty("appButton", item.emphasised ? QStringLiteral("filled") : QStringLiteral("text"));
    button->setEnabled(item.enabled);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Lays out the optional body over an optional row of buttons. The handler decides what a press
// means: with one, the press is only reported and the dialog stays open; without one, the frame
// closes with the button's answer.
QWidget *dialogContent(AppSheetFrame &frame, QWidget *body, const QList<AiFlowButton> &buttons,
                       const std::function<void(const QVariant &)> &onButton) {
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    if (body) column->addWidget(body, 1);
    if (!buttons.isEmpty()) {
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        for (const AiFlowButton &item : buttons) {
            QPushButton *button = flowButton(item, content);
            if (item.emphasised) button->setDefault(true);
            // Answer, handler and guarded frame are captured by value, since the click comes long
            // after this loop and its list are gone.
            const QVariant answer = item.answer;
            QPointer<AppSheetFrame> guarded(&frame);
            QObject::connect(button, &QPushButton::clicked, content, [guarded, answer, onButton] {
                if (onButton) onButton(answer);
                else if (guarded) guarded->pop(answer);
            });
            row->addWidget(button);
        }
        column->addLayout(row);
    }
    return content;
}

} // namespace

QCoro::Task<std::optional<QVariant>> showAiFlowDialog(QWidget *context, AiFlowDialog dialog) {
    if (!context) co_return std::nullopt;
    AppSheetConfig config;
    config.title = dialog.title;
    config.maxWidth = dialog.width + 40;
    config.contentKey = dialog.contentKey;
    config.dismissible = dialog.dismissible;
    const std::function<QWidget *()> body = dialog.body;
    const QList<AiFlowButton> buttons = dialog.buttons;
    const bool escapeCloses = dialog.escapeCloses;
    auto builder = [body, buttons, escapeCloses](AppSheetFrame &frame) {
        // Only set when asked for; otherwise the frame keeps its own handling of Escape.
        if (escapeCloses) {
            QPointer<AppSheetFrame> guarded(&frame);
            frame.escapeAction = [guarded] {
                if (guarded) guarded->reject();
            };
        }
        // The empty handler makes each button close the dialog with its answer, which is what the
        // caller awaits.
        return dialogContent(frame, body ? body() : nullptr, buttons, {});
    };
    std::optional<QVariant> answer = co_await AppSheet::show(context, config, std::move(builder));
    co_return answer;
}

AppSheetConfig aiFlowSheetConfig(QWidget *context, const QString &title, const QString &contentKey, bool showHeader,
                                 bool dismissible) {
    AppSheetConfig config;
    config.title = title;
    config.maxWidth = 640;
    config.showHeader = showHeader;
    const double fraction = appSheetContentHeightFraction(context);
    // Equal minimum and maximum fix the height, so the sheet does not change size as its content
    // does.
    config.maxHeightFraction = fraction;
    config.minHeightFraction = fraction;
    config.contentKey = contentKey;
    config.dismissible = dismissible;
    config.headerSpacing = 12;
    return config;
}

AiFlowProgressDialog::AiFlowProgressDialog(QWidget *context, const QString &title, const QString &contentKey,
                                           QWidget *body, QList<AiFlowButton> buttons,
                                           std::function<void(const QVariant &)> onButton) {
    AppSheetConfig config;
    config.title = title;
    config.maxWidth = 460;
    config.contentKey = contentKey;
    config.dismissible = false;
    // The builder stores the frame through this address, so the dialog object must stay where it
    // was constructed. runAiFlow emplaces it in an optional and runAiBatchFlow uses make_shared,
    // neither of which moves it.
    QPointer<AppSheetFrame> *slot = &_frame;
    auto builder = [slot, body, buttons, onButton](AppSheetFrame &frame) -> QWidget * {
        *slot = &frame;
        // Neither Escape nor the header's close button ends it.
        frame.escapeAction = [] {};
        frame.canPop = [] { return false; };
        return dialogContent(frame, body, buttons, onButton);
    };
    config.showHeader = true;
    // The task is kept instead of awaited, so the constructor returns while the dialog is open and
    // the flow can go on with its call; close() awaits it later.
    _shown.emplace(AppSheet::show(context, config, std::move(builder)));
    // The header's close would be refused anyway; it stays out of sight.
    if (_frame) {
        if (QWidget *close = _frame->findChild<QWidget *>(QStringLiteral("appSheetClose"))) close->hide();
    }
}

// A destructor cannot wait, so it only asks the frame to close. A flow that must see the dialog
// gone before its next step awaits close() first, as both runners do.
AiFlowProgressDialog::~AiFlowProgressDialog() { dismiss(); }

// May be called repeatedly: a frame that is gone or already finished is left alone. A batch button
// can therefore dismiss the panel before the run ends and close() still works.
void AiFlowProgressDialog::dismiss() {
    if (_frame && !_frame->isFinished()) _frame->pop();
}

QCoro::Task<> AiFlowProgressDialog::close() {
    dismiss();
    if (_shown) {
        // The task moves into this coroutine and the member is cleared before the wait, so a
        // second close() finds nothing to await and returns. Dismissing comes first, as the task
        // would otherwise wait on a dialog still open.
        QCoro::Task<std::optional<QVariant>> shown = std::move(*_shown);
        _shown.reset();
        co_await std::move(shown);
    }
}

} // namespace inkvale
