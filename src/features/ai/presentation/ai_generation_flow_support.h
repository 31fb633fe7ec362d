#pragma once

#include "app/shell/app_sheet.h"
#include "features/ai/data/ai_access.h"
#include "features/ai/data/backend_ai_service.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace inkvale {

// What the outline, node summary, chapter plan and whole-book flows share: the language
// choice, the bar they report through, the AI preamble, their dialogs and their progress
// dialog. Each flow checks its launcher's QPointer after every await and ends quietly when
// the launcher is gone.

// The language code of the current locale is "zh".
bool aiFlowIsChinese();
// One placeholder value: a text, or a whole number written as plain digits.
struct AiFlowArg {
    template <typename Number>
        requires std::is_integral_v<Number>
    AiFlowArg(Number value) : text(QString::number(static_cast<qint64>(value))) {}
    AiFlowArg(QString value) : text(std::move(value)) {}
    QString text;
};
// The catalogue text of `key` with its named placeholders filled from `args`. What the author
// reads comes from the catalogue; the flows' prompts, the stored formats and their parsers stay
// in code, since they follow the chapter's language and the model's answers are read against them.
QString aiFlowMessage(QLatin1StringView key, std::initializer_list<std::pair<const char *, AiFlowArg>> args = {});
// "<what>: <error>" in the interface's language.
QString aiFlowFailureText(const QString &what, const QString &error);
// "第<n>章" / "Chapter <n>".
QString aiFlowChapterLabel(qint64 number);
// "第<first>-<last>章" / "Chapters <first>–<last>".
QString aiFlowChapterRange(qint64 first, qint64 last);
// A stored "第<n>章 <title>" or "第<a>-<b>章" line in the interface's language; other text
// as it is. English drops the number when the title already starts with "Chapter <n>".
QString aiFlowLocalizedChapterLine(const QString &stored);
// Replaces the bar at the bottom of the launcher's window; nothing once the launcher is gone.
void aiFlowShowMessage(const QPointer<QWidget> &context, const QString &text);
// A failure the model's answer caused by not keeping to the asked format (code "format_error").
bool aiFlowIsFormatError(std::exception_ptr error);

// The texts and the sign-in route of one flow's preamble.
struct AiFlowPreambleTexts {
    QString loadFailed;
    QString disabled;
    // Opens the sign-in page for an empty token.
    std::function<void(QWidget *context)> signIn;
};

// The rhythm flows' preamble texts, with `openLoginRequiredPage`.
AiFlowPreambleTexts aiRhythmFlowPreambleTexts();

// Opens the flow's AI access: the switch, then the address, then the sign-in. Nothing when
// the flow must end: a message was shown, the sign-in page opened or the launcher went away.
// The flow disposes of the granted service when it ends.
QCoro::Task<std::optional<AiAccessGrant>> aiFlowPreamble(QPointer<QWidget> context, AiAccess access,
                                                         AiAccessRequest request, AiFlowPreambleTexts texts);

struct RollbackReport;

// What an undone run reports: "已撤销 <n> 项", then the items kept because they changed since
// (skipped and failed together) when there are any.
QString aiFlowRollbackText(const RollbackReport &report);
// "撤销失败：<text>" / "Rollback failed: <text>".
QString aiFlowRollbackFailureText(std::exception_ptr error);

// Two decimals; an exact tie goes to the larger value (0.125 reads "0.13").
QString aiFlowTwoDecimals(double value);

// A wrapped plain-text label: AI, story and error texts pass through these.
QLabel *aiFlowLabel(const QString &text, QWidget *parent = nullptr, const QString &objectName = {});
// The same label in the theme's error colour.
QLabel *aiFlowErrorLabel(const QString &text, QWidget *parent, const QString &objectName);
// A sheet button named by its text; `role` is the app button style ("text", "filled", ...).
QPushButton *aiFlowPushButton(const QString &text, const QString &objectName, const QString &role, QWidget *parent);
// `body` in a frameless scroll area that lets the sheet's surface show through.
QWidget *aiFlowScrolled(QWidget *body);
// "• <item>" lines in a rounded box; `emptyText` alone when there are none.
QWidget *aiFlowBlockList(const QStringList &items, const QString &emptyText, bool errorStyle,
                         QWidget *parent = nullptr, const QString &objectName = {});

// The outline and chapter review sheets: their rows in a scroll area, the error line
// "<prefix>-review-error", and Cancel ("<prefix>-review-cancel", rejects the frame) beside
// "Use selected" ("<prefix>-review-apply", the sheet connects it).
struct AiFlowReviewSheet {
    QVBoxLayout *rows = nullptr;
    QWidget *body = nullptr;
    QLabel *error = nullptr;
    QPushButton *apply = nullptr;
};
AiFlowReviewSheet aiFlowReviewSheet(QWidget *content, AppSheetFrame &frame, const QString &prefix);

// One proposal of a review sheet: a box that keeps it ("<prefix>-select-<i>", named by its
// text), an optional badge, and the title and summary fields "<prefix>-title-<i>" and
// "<prefix>-summary-<i>" named by their labels.
struct AiFlowReviewRowSpec {
    QString prefix;
    qsizetype index = 0;
    QString selectText;
    QString badge;
    QString titleLabel;
    QString title;
    bool titleEditable = true;
    // Shown under a locked title.
    QString titleNote;
    QString summaryLabel;
    QString summary;
    int summaryLines = 5;
};
struct AiFlowReviewRow {
    QCheckBox *selected = nullptr;
    QPlainTextEdit *title = nullptr;
    QPlainTextEdit *summary = nullptr;
};
AiFlowReviewRow aiFlowReviewRow(const AiFlowReviewSheet &sheet, const AiFlowReviewRowSpec &spec);

struct AiFlowButton {
    QString text;
    QVariant answer;
    QString objectName;
    bool emphasised = false;
    bool enabled = true;
};

struct AiFlowDialog {
    QString title;
    QString contentKey;
    // Built into the dialog; owned by it.
    std::function<QWidget *()> body;
    QList<AiFlowButton> buttons;
    // Escape and the barrier close it without an answer.
    bool dismissible = true;
    // Escape alone closes it without an answer, also when the barrier does not.
    bool escapeCloses = false;
    int width = 420;
};

// The pressed button's answer; nothing when closed another way or the launcher is gone.
QCoro::Task<std::optional<QVariant>> showAiFlowDialog(QWidget *context, AiFlowDialog dialog);

// The sheet options of the flows' sheets: 640 wide, the content height fraction.
AppSheetConfig aiFlowSheetConfig(QWidget *context, const QString &title, const QString &contentKey,
                                 bool showHeader = true, bool dismissible = true);

// A dialog no click and no Escape closes, opened without waiting; the flow closes it once.
class AiFlowProgressDialog {
public:
    AiFlowProgressDialog(QWidget *context, const QString &title, const QString &contentKey, QWidget *body = nullptr,
                         QList<AiFlowButton> buttons = {}, std::function<void(const QVariant &)> onButton = {});
    ~AiFlowProgressDialog();
    AiFlowProgressDialog(const AiFlowProgressDialog &) = delete;
    AiFlowProgressDialog &operator=(const AiFlowProgressDialog &) = delete;

    bool isOpen() const { return _frame && !_frame->isFinished(); }
    AppSheetFrame *frame() const { return _frame; }
    // Closes it now, without waiting.
    void dismiss();
    // Closes it when still open and waits until it has gone.
    QCoro::Task<> close();

private:
    QPointer<AppSheetFrame> _frame;
    std::optional<QCoro::Task<std::optional<QVariant>>> _shown;
};

} // namespace inkvale
