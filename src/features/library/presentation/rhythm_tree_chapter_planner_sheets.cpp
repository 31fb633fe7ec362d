/*
 * Builds the dialogs in which the planner asks its questions and runs each of them as an awaited
 * sheet. A show function hands AppSheet a builder that fills the frame, waits until the sheet
 * closes and returns the answer, or an empty optional when there is none. The choice and prose
 * dialogs return their answer as the sheet's own result, while the outline review and the chapter
 * edit leave it in a shared optional. Their two widgets do not know the frame and report through a
 * callback. Nothing is stored here; that is left to the caller.
 */
#include "features/library/presentation/rhythm_tree_chapter_planner_sheets.h"

#include "app/shell/app_sheet.h"
#include "app/shell/app_snack_bar.h"
#include "app/theme_service.h"
#include "l10n/localization_runtime.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_wrap_layout.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextCursor>
#include <QVBoxLayout>

#include <memory>

namespace inkvale {

namespace {

// `name` becomes the object name, by which the button can be found. A primary button is also the
// default one, which Enter presses in a dialog window.
QPushButton *actionButton(const QString &text, QWidget *parent, bool primary, const QString &name) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAccessibleName(text);
    button->setCursor(Qt::PointingHandCursor);
    if (primary) {
        button->setDefault(true);
        button->setProperty("appButton", QStringLiteral("filled"));
    } else {
        button->setFlat(true);
    }
    return button;
}

// With a line spacing of 16, 4 lines give 16 * 4 + 14 = 78. The font is read once, so a later
// change of font does not adjust a height already set.
int linesHeight(const QWidget *widget, int lines) {
    // The frame and document margins come on top of the lines themselves.
    return QFontMetrics(widget->font()).lineSpacing() * lines + 14;
}

AppSheetConfig dialogConfig(const QString &title, int width, const QString &key) {
    AppSheetConfig config;
    config.title = title;
    // `width` is the room for the content and the 48 comes on top for the sheet around it: 400
    // gives 448. A content wider than `width` would not fit.
    config.maxWidth = width + 48;
    config.showDragHandle = false;
    config.dragEnabled = false;
    config.contentKey = key;
    return config;
}

} // namespace

// ---------------------------------------------------------------- limited field

PlannerLimitedTextField::PlannerLimitedTextField(const QString &label, const QString &text, int limit, int minLines,
                                                 int maxLines, QWidget *parent)
    : QWidget(parent), _editor(new QPlainTextEdit(this)), _counter(new QLabel(this)), _limit(limit) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *caption = new QLabel(label, this);
    caption->setTextFormat(Qt::PlainText);
    column->addWidget(caption);
    _editor->setAccessibleName(label);
    // Tab moves to the next control instead of typing a tab into the text.
    _editor->setTabChangesFocus(true);
    _editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The layout may pick a height between these two; text beyond the larger one scrolls.
    _editor->setMinimumHeight(linesHeight(_editor, minLines));
    _editor->setMaximumHeight(linesHeight(_editor, maxLines));
    column->addWidget(_editor);
    _counter->setTextFormat(Qt::PlainText);
    _counter->setAlignment(Qt::AlignRight);
    column->addWidget(_counter);
    connect(_editor, &QPlainTextEdit::textChanged, this, &PlannerLimitedTextField::_clamp);
    // The starting text takes the same path as typed text, so one that is too long is cut at once
    // and the counter is right from the beginning.
    setText(text);
}

QString PlannerLimitedTextField::text() const { return _editor->toPlainText(); }

void PlannerLimitedTextField::setText(const QString &text) {
    _editor->setPlainText(text);
    // Called directly as well, so the counter does not depend on the change signal.
    _clamp();
}

// Keeps the text within the limit and the counter in step after each change. Lengths are QString
// sizes, that is UTF-16 units, so an emoji counts as two or more. With a limit of 1000, a text of
// 1005 loses its last 5 and the counter reads 1000/1000.
void PlannerLimitedTextField::_clamp() {
    const QString current = _editor->toPlainText();
    if (current.size() > _limit) {
        // Typing or pasting past the limit keeps the first `_limit` characters.
        const QSignalBlocker block(_editor);
        // Setting the text would emit textChanged and enter this method again, hence the blocker.
        // It also puts the cursor at the start, so the cursor is moved back to the end for further
        // typing.
        _editor->setPlainText(current.left(_limit));
        _editor->moveCursor(QTextCursor::End);
    }
    // Reads the editor again, since `current` still holds the text from before the cut.
    _counter->setText(QStringLiteral("%1/%2").arg(_editor->toPlainText().size()).arg(_limit));
}

// ---------------------------------------------------------------- choice

QCoro::Task<std::optional<QString>> showPlannerChoiceDialog(QWidget *context, QString title, QString body,
                                                            QList<PlannerDialogAction> actions, QString contentKey) {
    // The texts are captured by value, so the builder does not depend on when the sheet runs it.
    const AppSheet::Builder builder = [body, actions](AppSheetFrame &frame) -> QWidget * {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(16);
        auto *text = new QLabel(body, content);
        text->setObjectName(QStringLiteral("planner-dialog-body"));
        // Plain text keeps characters that look like markup from being read as rich text.
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        column->addWidget(text);
        // Three actions do not fit one row in either language: they wrap rather than cut a text.
        auto *row = new SharedWrapLayout(8, 8);
        // The click handlers run long after the builder has returned, so they hold a pointer to
        // the frame, which must live as long as the content.
        AppSheetFrame *sheet = &frame;
        for (const PlannerDialogAction &action : actions) {
            auto *button = actionButton(action.text, content, action.primary, QStringLiteral("planner-dialog-") + action.id);
            // An action without an icon name shows its text only. The colour is taken from the
            // theme while building and is not updated afterwards.
            if (!action.icon.isEmpty()) {
                const QColor ink = ThemeService::instance()->theme().scheme.primary;
                button->setIcon(sharedLineIcon(action.icon, ink, 18));
            }
            // The handler needs its own copy of the id, which is what the sheet returns when this
            // button closes it.
            const QString id = action.id;
            QObject::connect(button, &QPushButton::clicked, content, [sheet, id] { sheet->pop(id); });
            row->addWidget(button);
        }
        // From here on `actions` is the widget of the button row and no longer the captured list.
        // Setting the layout gives the widget ownership of it and moves the buttons under the
        // widget.
        auto *actions = new QWidget(content);
        actions->setLayout(row);
        column->addWidget(actions);
        return content;
    };
    const std::optional<QVariant> result = co_await AppSheet::show(context, dialogConfig(title, 400, contentKey), builder);
    // Empty when the sheet closed without a button; otherwise the id of the pressed action, such
    // as "yes".
    if (!result) co_return std::nullopt;
    co_return result->toString();
}

// ---------------------------------------------------------------- outline review

ChapterOutlineReviewSheet::ChapterOutlineReviewSheet(QList<RhythmChapterOutlineCandidate> candidates, Done done,
                                                     QWidget *parent)
    : QWidget(parent), _candidates(std::move(candidates)), _done(std::move(done)) {
    setObjectName(QStringLiteral("rhythm-ai-chapter-review"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget(scroll);
    // Within the dialog's room (its width less the sheet's padding), or the fields' right
    // edges are cut off.
    scroll->setMinimumWidth(contentWidth);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // Index i stands for the same chapter in _candidates, _selected, _checks and _fields, so each
    // round must add exactly one entry to each of the last three.
    for (qsizetype i = 0; i < _candidates.size(); ++i) {
        const RhythmChapterOutlineCandidate &candidate = _candidates[i];
        const QString number = QString::number(candidate.chapterNumber);
        const QString label = appText(QStringLiteral("rhythmTree.drawer.aiOutlineChapterLabel"), {{QStringLiteral("number"), number}});
        auto *check = new QCheckBox(label, list);
        check->setObjectName(QStringLiteral("rhythm-ai-chapter-check-") + number);
        check->setAccessibleName(label);
        check->setChecked(true);
        check->setContentsMargins(0, 0, 0, 0);
        rows->addWidget(check);
        // The field cuts a proposed summary longer than summaryLimit as soon as it is created.
        auto *field = new PlannerLimitedTextField(appText(QStringLiteral("rhythmTree.drawer.chapterSummary")),
                                                  candidate.summary, summaryLimit, 2, 4, list);
        field->setObjectName(QStringLiteral("rhythm-ai-chapter-summary-") + number);
        rows->addWidget(field);
        if (i + 1 < _candidates.size()) rows->addSpacing(8);
        _selected << true;
        _checks << check;
        _fields << field;
        // Connected only after entry i exists in _selected, and after the box was ticked, so the
        // handler cannot meet a list that is too short. Nothing here removes entries, so the
        // captured index stays valid.
        connect(check, &QCheckBox::toggled, this, [this, i](bool on) {
            _selected[i] = on;
            _syncEnabled();
        });
    }
    // Takes up the spare height, so a few rows stay together at the top.
    rows->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    auto *actions = new QHBoxLayout();
    actions->addStretch(1);
    _cancel = actionButton(appText(QStringLiteral("rhythmTree.drawer.expansionCancel")), this, false,
                           QStringLiteral("rhythm-ai-chapter-cancel"));
    _apply = actionButton(appText(QStringLiteral("rhythmTree.drawer.aiOutlineApply")), this, true,
                          QStringLiteral("rhythm-ai-chapter-apply"));
    actions->addWidget(_cancel);
    actions->addWidget(_apply);
    column->addLayout(actions);
    connect(_cancel, &QPushButton::clicked, this, [this] {
        // Cancelling reports an empty optional, which differs from a list without entries. Closing
        // is left to the callback.
        if (_done) _done(std::nullopt);
    });
    connect(_apply, &QPushButton::clicked, this, &ChapterOutlineReviewSheet::_accept);
    // Must come after _apply is created, because it sets that button. Without candidates the
    // button starts disabled.
    _syncEnabled();
}

// A chapter that is not ticked has its field disabled but keeps the text, so ticking it again
// brings the author's edits back. Applying needs at least one tick.
void ChapterOutlineReviewSheet::_syncEnabled() {
    bool any = false;
    for (qsizetype i = 0; i < _fields.size(); ++i) {
        _fields[i]->setEnabled(_selected[i]);
        any = any || _selected[i];
    }
    _apply->setEnabled(any);
}

// All or nothing: the first ticked chapter with an invalid text shows a message and leaves the
// sheet open, and nothing is reported.
void ChapterOutlineReviewSheet::_accept() {
    QList<RhythmChapterOutlineCandidate> result;
    for (qsizetype i = 0; i < _candidates.size(); ++i) {
        // Skipped before its text is looked at, so an empty field of an unticked chapter does not
        // block the others. Of 4, 5 and 6 with 5 unticked, 4 and 6 are reported.
        if (!_selected[i]) continue;
        const QString text = TextRules::trim(_fields[i]->text());
        if (text.isEmpty() || text.size() > summaryLimit) {
            AppSnackBar::show(this, appText(QStringLiteral("rhythmTree.drawer.aiOutlineInvalid")));
            return;
        }
        // The number comes from the candidate and the text from the field, so the author's edits
        // are what is returned.
        result << RhythmChapterOutlineCandidate{_candidates[i].chapterNumber, text};
    }
    if (_done) _done(result);
}

// ---------------------------------------------------------------- chapter edit

ChapterEditSheet::ChapterEditSheet(qint64 number, const QString &title, const QString &summary, Done done,
                                   QWidget *parent)
    : QWidget(parent), _done(std::move(done)), _title(new QLineEdit(title, this)), _titleError(new QLabel(this)),
      _summary(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("rhythm-chapter-edit-") + QString::number(number));
    setFixedWidth(contentWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QString titleLabel = appText(QStringLiteral("rhythmTree.drawer.chapterTitle"));
    auto *titleCaption = new QLabel(titleLabel, this);
    titleCaption->setTextFormat(Qt::PlainText);
    column->addWidget(titleCaption);
    _title->setObjectName(QStringLiteral("rhythm-chapter-edit-title"));
    _title->setAccessibleName(titleLabel);
    column->addWidget(_title);
    _titleError->setObjectName(QStringLiteral("rhythm-chapter-edit-title-error"));
    _titleError->setTextFormat(Qt::PlainText);
    // The palette is copied, changed and set again, so the other colours of the label stay as they
    // were.
    QPalette palette = _titleError->palette();
    palette.setColor(QPalette::WindowText, ThemeService::instance()->theme().scheme.error);
    _titleError->setPalette(palette);
    // Takes no room in the layout until _submit finds the title blank.
    _titleError->hide();
    column->addWidget(_titleError);
    column->addSpacing(12);
    const QString summaryLabel = appText(QStringLiteral("rhythmTree.drawer.chapterSummary"));
    auto *summaryCaption = new QLabel(summaryLabel, this);
    summaryCaption->setTextFormat(Qt::PlainText);
    column->addWidget(summaryCaption);
    _summary->setObjectName(QStringLiteral("rhythm-chapter-edit-summary"));
    _summary->setAccessibleName(summaryLabel);
    _summary->setTabChangesFocus(true);
    _summary->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _summary->setPlainText(summary);
    _summary->setMinimumHeight(linesHeight(_summary, 4));
    _summary->setMaximumHeight(linesHeight(_summary, 6));
    column->addWidget(_summary);
    column->addSpacing(16);
    auto *actions = new QHBoxLayout();
    actions->addStretch(1);
    _cancel = actionButton(appText(QStringLiteral("cancel")), this, false, QStringLiteral("rhythm-chapter-edit-cancel"));
    _save = actionButton(appText(QStringLiteral("save")), this, true, QStringLiteral("rhythm-chapter-edit-save"));
    actions->addWidget(_cancel);
    actions->addWidget(_save);
    column->addLayout(actions);
    connect(_cancel, &QPushButton::clicked, this, [this] {
        if (_done) _done(std::nullopt);
    });
    connect(_save, &QPushButton::clicked, this, &ChapterEditSheet::_submit);
    connect(_title, &QLineEdit::returnPressed, this, &ChapterEditSheet::_submit);
    // Giving the sheet the focus puts the cursor into the title field.
    setFocusProxy(_title);
}

// Only the title is required; an empty summary is accepted. A title of blanks alone trims to
// nothing, shows the error and returns the focus to the field while the sheet stays open.
void ChapterEditSheet::_submit() {
    const QString title = TextRules::trim(_title->text());
    if (title.isEmpty()) {
        _titleError->setText(appText(QStringLiteral("rhythmTree.drawer.titleRequired")));
        _titleError->show();
        _title->setFocus();
        return;
    }
    // Clears the error left by an earlier attempt.
    _titleError->hide();
    if (_done) _done(ChapterEditResult{title, TextRules::trim(_summary->toPlainText())});
}

// ---------------------------------------------------------------- as sheets

QCoro::Task<std::optional<QList<RhythmChapterOutlineCandidate>>>
showChapterOutlineReviewDialog(QWidget *context, QList<RhythmChapterOutlineCandidate> candidates) {
    // Shared between this coroutine and the callback in the sheet. It starts empty, so a sheet
    // closed in another way than by its buttons gives no answer.
    const auto answer = std::make_shared<std::optional<QList<RhythmChapterOutlineCandidate>>>();
    const AppSheet::Builder builder = [candidates, answer](AppSheetFrame &frame) -> QWidget * {
        AppSheetFrame *sheet = &frame;
        // The answer is stored before the sheet is closed, because closing lets the waiting
        // coroutine go on and read it.
        const ChapterOutlineReviewSheet::Done done = [answer, sheet](auto result) {
            *answer = result;
            if (result) sheet->pop(true);
            else sheet->reject();
        };
        return new ChapterOutlineReviewSheet(candidates, done);
    };
    const AppSheetConfig config = dialogConfig(appText(QStringLiteral("rhythmTree.drawer.aiOutlineReviewTitle")),
                                               ChapterOutlineReviewSheet::contentWidth,
                                               QStringLiteral("rhythm-ai-chapter-review-sheet"));
    // The sheet's own result is not used: the `true` it is closed with only marks acceptance, and
    // the list itself is in `answer`.
    co_await AppSheet::show(context, config, builder);
    co_return *answer;
}

QCoro::Task<std::optional<ChapterEditResult>> showChapterEditDialog(QWidget *context, qint64 number, QString title,
                                                                      QString summary) {
    // The same arrangement as in the outline review: empty until the form reports a result, read
    // once the sheet has closed.
    const auto answer = std::make_shared<std::optional<ChapterEditResult>>();
    const AppSheet::Builder builder = [number, title, summary, answer](AppSheetFrame &frame) -> QWidget * {
        AppSheetFrame *sheet = &frame;
        // Store first, then close, as the code after the await reads the value. An empty result
        // rejects the sheet instead of popping it.
        const ChapterEditSheet::Done done = [answer, sheet](std::optional<ChapterEditResult> result) {
            *answer = result;
            if (result) sheet->pop(true);
            else sheet->reject();
        };
        return new ChapterEditSheet(number, title, summary, done);
    };
    const QString dialogTitle =
        appText(QStringLiteral("rhythmTree.drawer.editDialogTitle"), {{QStringLiteral("number"), QString::number(number)}});
    const AppSheetConfig config =
        dialogConfig(dialogTitle, ChapterEditSheet::contentWidth, QStringLiteral("rhythm-chapter-edit-sheet"));
    co_await AppSheet::show(context, config, builder);
    co_return *answer;
}

QCoro::Task<std::optional<QString>> showProseSummaryCandidateDialog(QWidget *context, QString candidate) {
    const AppSheet::Builder builder = [candidate](AppSheetFrame &frame) -> QWidget * {
        auto *content = new QWidget;
        content->setObjectName(QStringLiteral("rhythm-prose-candidate"));
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        // The candidate can be edited before it is accepted. It is held to 1000 characters, so a
        // longer reply is cut when the dialog opens, and shows 4 to 10 lines.
        auto *field = new PlannerLimitedTextField(appText(QStringLiteral("rhythmTree.drawer.proseCandidate")), candidate,
                                                  1000, 4, 10, content);
        field->setObjectName(QStringLiteral("rhythm-prose-candidate-field"));
        column->addWidget(field);
        auto *actions = new QHBoxLayout();
        actions->addStretch(1);
        auto *reject = actionButton(appText(QStringLiteral("rhythmTree.drawer.proseReject")), content, false,
                                    QStringLiteral("rhythm-prose-reject"));
        auto *accept = actionButton(appText(QStringLiteral("rhythmTree.drawer.proseAccept")), content, true,
                                    QStringLiteral("rhythm-prose-accept"));
        actions->addWidget(reject);
        actions->addWidget(accept);
        column->addLayout(actions);
        AppSheetFrame *sheet = &frame;
        QObject::connect(reject, &QPushButton::clicked, content, [sheet] { sheet->reject(); });
        // The text is read on the click, so edits are included. It is passed on untrimmed and may
        // be empty, which the caller has to check.
        QObject::connect(accept, &QPushButton::clicked, content, [sheet, field] { sheet->pop(field->text()); });
        return content;
    };
    const AppSheetConfig config = dialogConfig(appText(QStringLiteral("rhythmTree.drawer.proseReview")), 460,
                                               QStringLiteral("rhythm-prose-candidate-sheet"));
    const std::optional<QVariant> result = co_await AppSheet::show(context, config, builder);
    // Rejecting and dismissing both arrive here without a value, so the caller cannot tell them
    // apart.
    if (!result) co_return std::nullopt;
    co_return result->toString();
}

} // namespace inkvale
