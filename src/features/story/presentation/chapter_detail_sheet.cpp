/*
 * Builds the chapter sheet, where a summary switches between a read-only card and an edit field,
 * and runs the actions leading to prose, drafting and summarising. Leaving the field or starting
 * one of those actions goes through saveSummary, which allows one running write and lets other
 * callers join it. A successful write reloads the chapter and refreshes heading and card. Work
 * resumed after an await checks _closed before touching the widgets, so closing has to set that
 * flag first.
 */
#include "features/story/presentation/chapter_detail_sheet.h"

#include "app/app_theme.h"
#include "app/platform/ui_task.h"
#include "app/shell/app_sheet.h"
#include "features/story/domain/chapter_title_formatter.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_text.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// The text cut to at most two lines of `width`, the second ending in an ellipsis when
// the text is longer.
QString chapterDetailElideTwoLines(const QString &text, const QFont &font, int width) {
    // Before the first layout the label may have no width; the full text is returned then, and
    // resizeEvent cuts it again once a width is known.
    if (width <= 0 || text.isEmpty()) return text;
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    if (!first.isValid()) {
        layout.endLayout();
        return text;
    }
    first.setLineWidth(width);
    QTextLine second = layout.createLine();
    if (second.isValid()) second.setLineWidth(width);
    // QTextLayout gives an invalid line once the text is used up, so a valid third line proves
    // that two are not enough.
    const bool overflows = second.isValid() && layout.createLine().isValid();
    layout.endLayout();
    if (!overflows) return text;
    // The first line keeps its natural word break and only the remainder is shortened. If 20 of 70
    // characters fit on line one, the other 50 are elided to one more line of the same width.
    const QString head = text.left(first.textLength());
    const QString rest = text.mid(first.textLength());
    return head + QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
}

QString chapterDetailLanguageCode(const QWidget *context) {
    if (const auto l10n = AppLocalizations::of(context)) return l10n->localeName();
    return LocalizationRuntime::fallbackLocale;
}

} // namespace

// _options is declared before _chapter and _lastSavedSummary, so it is already filled when they
// copy from it. Keep that member order, because the parameter itself has been moved from.
ChapterDetailSheet::ChapterDetailSheet(ChapterDetailSheetOptions options, AppSheetFrame *frame, QWidget *parent)
    : QWidget(parent), _options(std::move(options)), _frame(frame), _chapter(_options.chapter),
      _lastSavedSummary(_options.chapter.summary) {
    setObjectName(QStringLiteral("chapter-detail-content"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 8, 20, 20);
    column->setSpacing(12);

    auto *headingRow = new QHBoxLayout;
    _title = new QLabel(this);
    _title->setObjectName(QStringLiteral("chapter-detail-title"));
    // The chapter's own title and summary, and error texts: shown as written.
    _title->setTextFormat(Qt::PlainText);
    _title->setWordWrap(true);
    QFont titleFont = appScaledFont(_title->font(), 1.3);
    titleFont.setBold(true);
    _title->setFont(titleFont);
    headingRow->addWidget(_title, 1);
    if (_options.onGenerateTitle) {
        _generateTitleButton = new QToolButton(this);
        _generateTitleButton->setObjectName(QStringLiteral("chapter-detail-generate-title"));
        _generateTitleButton->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
        _generateTitleButton->setAutoRaise(true);
        connect(_generateTitleButton, &QToolButton::clicked, this, [this] { _generateTitle(); });
        headingRow->addWidget(_generateTitleButton, 0, Qt::AlignTop);
    }
    column->addLayout(headingRow);

    if (_options.showEditProseAction) {
        _openProseButton = new QPushButton(this);
        _openProseButton->setObjectName(QStringLiteral("chapter-detail-open-prose"));
        _openProseButton->setFlat(true);
        _openProseButton->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
        connect(_openProseButton, &QPushButton::clicked, this,
                [this] { detachTask(this, _openProse(), QStringLiteral("chapter-detail")); });
        column->addWidget(_openProseButton, 0, Qt::AlignLeft);
    }

    _summaryCard = new QLabel(this);
    _summaryCard->setObjectName(QStringLiteral("chapter-detail-summary-card"));
    _summaryCard->setTextFormat(Qt::PlainText);
    _summaryCard->setWordWrap(true);
    _summaryCard->setFrameShape(QFrame::StyledPanel);
    _summaryCard->setMargin(12);
    _summaryCard->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A QLabel takes no keyboard focus by default. This lets the card be reached with Tab, so that
    // Return or Space can open the editor through the event filter.
    _summaryCard->setFocusPolicy(Qt::StrongFocus);
    _summaryCard->setCursor(Qt::IBeamCursor);
    _summaryCard->installEventFilter(this);
    column->addWidget(_summaryCard);

    _summaryField = new QPlainTextEdit(this);
    _summaryField->setObjectName(QStringLiteral("chapter-detail-summary"));
    _summaryField->setPlainText(_chapter.summary);
    // Room for four text lines plus 16 pixels: with a line spacing of 18 the field is at least 88
    // pixels high.
    _summaryField->setMinimumHeight(_summaryField->fontMetrics().lineSpacing() * 4 + 16);
    _summaryField->installEventFilter(this);
    _summaryField->hide();
    column->addWidget(_summaryField);

    _progress = new QProgressBar(this);
    _progress->setObjectName(QStringLiteral("chapter-detail-progress"));
    // An equal minimum and maximum of zero makes Qt show a busy indicator instead of a percentage,
    // as a save has no measurable progress.
    _progress->setRange(0, 0);
    _progress->setTextVisible(false);
    _progress->setFixedHeight(3);
    _progress->hide();
    column->addWidget(_progress);

    _errorLabel = new QLabel(this);
    _errorLabel->setObjectName(QStringLiteral("chapter-detail-error"));
    _errorLabel->setTextFormat(Qt::PlainText);
    _errorLabel->setWordWrap(true);
    QPalette errorPalette = _errorLabel->palette();
    errorPalette.setColor(QPalette::WindowText, QColor(0xB3, 0x26, 0x1E));
    _errorLabel->setPalette(errorPalette);
    _errorLabel->hide();
    column->addWidget(_errorLabel);

    column->addStretch(1);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    _draftButton = new QPushButton(this);
    _draftButton->setObjectName(QStringLiteral("chapter-detail-draft"));
    connect(_draftButton, &QPushButton::clicked, this,
            [this] { detachTask(this, _draftFromSummary(), QStringLiteral("chapter-detail")); });
    _summarizeButton = new QPushButton(this);
    _summarizeButton->setObjectName(QStringLiteral("chapter-detail-summarize"));
    _summarizeButton->setDefault(true);
    connect(_summarizeButton, &QPushButton::clicked, this,
            [this] { detachTask(this, _summarizeFromProse(), QStringLiteral("chapter-detail")); });
    actions->addWidget(_draftButton);
    actions->addWidget(_summarizeButton);
    column->addLayout(actions);

    if (_frame) {
        connect(_frame, &AppSheetFrame::finished, this, [this] {
            // Marking the sheet closed before saving makes the save skip the busy bar, the error
            // label and the refresh after reload. The actions that flush first have already ended
            // editing, so they do not start a second save here.
            const bool wasEditing = _editing;
            _closed = true;
            // A summary typed into the field is kept when the sheet is dismissed.
            if (wasEditing) detachTask(this, saveSummary(), QStringLiteral("chapter-detail"));
        });
    }
    connectRetranslate(this, [this] { _retranslate(); });
    detachTask(this, _loadNumbering(), QStringLiteral("chapter-detail"));
}

ChapterDetailSheet::~ChapterDetailSheet() = default;

// A label is added only for a kind of chapter, with automatic numbering on and a number above
// zero. With the label "Chapter 12", the title " Dawn " gives "Chapter 12 · Dawn" and a blank
// title gives "Chapter 12".
QString ChapterDetailSheet::composeHeading(const QString &title, bool autoNumbering, PlumetChapterKind kind,
                                           int displayNumber, const QString &languageCode, ChapterNumberStyle style) {
    const QString trimmed = TextRules::trim(title);
    if (!autoNumbering || kind != PlumetChapterKind::chapter || displayNumber <= 0) return trimmed;
    const QString label = chapterNumberLabel(displayNumber, languageCode, style);
    if (label.isEmpty()) return trimmed;
    return trimmed.isEmpty() ? label : label + QStringLiteral(" · ") + trimmed;
}

void ChapterDetailSheet::_retranslate() {
    if (_generateTitleButton) {
        _generateTitleButton->setToolTip(appText(MessageKeys::aiChapterTitleAction));
        _generateTitleButton->setAccessibleName(_generateTitleButton->toolTip());
    }
    if (_openProseButton) {
        _openProseButton->setText(appText(MessageKeys::chapterDetail_editProse));
        _openProseButton->setAccessibleName(_openProseButton->text());
    }
    _summaryField->setPlaceholderText(appText(MessageKeys::chapterDetail_emptySummary));
    _draftButton->setText(appText(MessageKeys::chapterDetail_draftFromSummary));
    _draftButton->setAccessibleName(_draftButton->text());
    _summarizeButton->setText(appText(MessageKeys::chapterDetail_summarizeFromProse));
    _summarizeButton->setAccessibleName(_summarizeButton->text());
    _updateHeading();
    _updateSummaryCard();
}

void ChapterDetailSheet::_updateHeading() {
    // The lookup receives sortOrder plus one, so a sort order of 0 asks for position 1. The number
    // shown is whatever the numbering returns for that position, which need not be the same.
    const int displayNumber = _numbering.displayNumberOfStorage(int(_chapter.sortOrder) + 1);
    _heading = composeHeading(_chapter.title, _numberingChoice.autoNumbering, plumetChapterKindFromStorage(_chapter.kind),
                              displayNumber, chapterDetailLanguageCode(this), _numberingChoice.style);
    // The tooltip is made from the whole heading, so words cut from the two-line label can still
    // be read.
    _title->setToolTip(sharedPlainToolTip(_heading));
    _title->setText(chapterDetailElideTwoLines(_heading, _title->font(), _title->width()));
}

void ChapterDetailSheet::_updateSummaryCard() {
    const QString summary = TextRules::trim(_chapter.summary);
    if (summary.isEmpty()) {
        _summaryCard->setText(appText(MessageKeys::chapterDetail_emptySummary));
        _summaryCard->setForegroundRole(QPalette::PlaceholderText);
    } else {
        _summaryCard->setText(summary);
        _summaryCard->setForegroundRole(QPalette::WindowText);
    }
}

void ChapterDetailSheet::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Cuts from the stored heading rather than from the label's current text; otherwise words
    // dropped at a narrow width would not return when the sheet widens.
    _title->setText(chapterDetailElideTwoLines(_heading, _title->font(), _title->width()));
}

bool ChapterDetailSheet::eventFilter(QObject *watched, QEvent *event) {
    if (watched == _summaryCard) {
        const bool tapped = event->type() == QEvent::MouseButtonRelease;
        const bool keyed = event->type() == QEvent::KeyPress
                           && (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return
                               || static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space);
        if ((tapped || keyed) && _isOpen()) {
            _startEditing();
            // Consumes the event that opened the editor, so the card does not handle it as well.
            return true;
        }
    } else if (watched == _summaryField && event->type() == QEvent::FocusOut) {
        // Switching windows or opening the field's context menu is not leaving the field.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (_editing && _isOpen() && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            detachTask(this, _finishEditing(), QStringLiteral("chapter-detail"));
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ChapterDetailSheet::_startEditing() {
    _setEditing(true);
    QPointer<QPlainTextEdit> field(_summaryField);
    // Focus is requested on the next pass of the event loop, after the click or key press being
    // filtered has finished. The pointer guards against the field being gone by then.
    QTimer::singleShot(0, this, [field] {
        if (field) field->setFocus(Qt::OtherFocusReason);
    });
}

void ChapterDetailSheet::_setEditing(bool editing) {
    // Repeated calls do nothing, which matters because _finishEditing and flushSummary may both
    // end the same edit.
    if (_editing == editing) return;
    // The flag changes before the field is hidden. Hiding a focused field sends FocusOut, and the
    // event filter would start another _finishEditing if _editing were still true.
    _editing = editing;
    _summaryField->setVisible(editing);
    _summaryCard->setVisible(!editing);
    if (!editing) _updateSummaryCard();
}

void ChapterDetailSheet::_setBusy(bool busy) {
    _busy = busy;
    _progress->setVisible(busy);
}

void ChapterDetailSheet::_setError(const QString &error) {
    _error = error;
    _errorLabel->setText(error);
    _errorLabel->setVisible(!error.isEmpty());
}

// The flag is set before the frame is popped, so code triggered by the pop already sees a closed
// sheet, and a second call returns at once.
void ChapterDetailSheet::_close() {
    if (_closed) return;
    _closed = true;
    if (_frame) _frame->pop();
}

// Fetches the settings and the chapter rows, then applies both together with one heading update.
// If the settings fail, the heading stays as it was. If only the listing fails, the settings still
// apply, with an empty numbering.
UiTask<> ChapterDetailSheet::_loadNumbering() {
    const auto repository = _options.repository;
    const QString workId = _options.workId;
    if (!repository) co_return;
    ChapterNumberingChoice choice;
    ChapterNumbering numbering;
    try {
        choice = co_await repository->getChapterNumberingSettings(workId);
    } catch (...) {
        co_return;
    }
    try {
        const QList<StoryChapter> chapters = co_await repository->listChapters(workId);
        QList<ChapterNumberingRow> rows;
        rows.reserve(chapters.size());
        for (const StoryChapter &row : chapters) rows.append(ChapterNumberingRow{row.id, int(row.sortOrder), row.kind});
        numbering = ChapterNumbering::fromRows(rows);
    } catch (...) {
        numbering = ChapterNumbering();
    }
    if (!_isOpen()) co_return;
    _numberingChoice = choice;
    _numbering = numbering;
    _updateHeading();
}

UiTask<> ChapterDetailSheet::saveSummary() {
    // The local pointer keeps the run object alive after the saving call resets _runningSave. The
    // done flag is checked first because the finished signal is emitted once, and waiting after it
    // would not end.
    if (_runningSave) {
        const auto run = _runningSave;
        if (!run->done) co_await qCoro(run.get(), &ChapterDetailSaveRun::finished);
        co_return;
    }
    const QString text = TextRules::trim(_summaryField->toPlainText());
    // Both sides are trimmed, so changing "Storm" to " Storm " causes no write.
    if (text == TextRules::trim(_lastSavedSummary)) co_return;
    const auto run = std::make_shared<ChapterDetailSaveRun>();
    _runningSave = run;
    if (_isOpen()) {
        _setBusy(true);
        _setError({});
    }
    const auto repository = _options.repository;
    const QString chapterId = _chapter.id;
    // The outline update takes title and summary together, so the title last loaded is sent back
    // along with the new text.
    const QString title = _chapter.title;
    try {
        co_await repository->updateChapterOutline(chapterId, text, title);
        // Recorded before the reload: if the reload then throws, its message is shown, but the
        // next call does not write the same text again.
        _lastSavedSummary = text;
        co_await _reload();
    } catch (...) {
        const QString message = describeException(std::current_exception());
        if (_isOpen()) _setError(message);
    }
    if (_isOpen()) _setBusy(false);
    // The order matters for joined callers. Clearing the member first lets a resumed caller start
    // a new save, and setting done before the signal stops a later check from waiting for a signal
    // already sent.
    if (_runningSave == run) _runningSave.reset();
    run->done = true;
    emit run->finished();
}

UiTask<> ChapterDetailSheet::_reload() {
    const auto repository = _options.repository;
    const QString chapterId = _chapter.id;
    const StoryChapter row = co_await repository->getChapterOrThrow(chapterId);
    if (!_isOpen()) co_return;
    _chapter = row;
    // While the field is being edited, its text and the last saved summary are left alone, so a
    // reload cannot overwrite typing. Otherwise both take the stored summary, so the next edit
    // starts from it and counts as unchanged.
    if (!_editing) {
        _summaryField->setPlainText(row.summary);
        _lastSavedSummary = row.summary;
    }
    _updateHeading();
    _updateSummaryCard();
    if (_options.onChanged) {
        // Called through a local copy, so the function object stays alive even if the callback
        // destroys the sheet and its options.
        const auto onChanged = _options.onChanged;
        onChanged();
    }
}

// Saving comes before the switch back to the card, which then shows the reloaded summary instead
// of briefly showing the old one.
UiTask<> ChapterDetailSheet::_finishEditing() {
    co_await saveSummary();
    if (_isOpen()) _setEditing(false);
}

UiTask<> ChapterDetailSheet::flushSummary() {
    // Clearing focus can itself trigger _finishEditing through the event filter. The save below
    // then joins that run, or finds nothing left to write if it has already finished.
    if (_summaryField->hasFocus()) _summaryField->clearFocus();
    co_await saveSummary();
    if (_isOpen()) _setEditing(false);
}

void ChapterDetailSheet::_generateTitle() {
    // Copied before closing, since closing may lead to the sheet and its options being destroyed.
    // An edit still open is not flushed here; it is left to the frame's finished handler.
    const auto onGenerateTitle = _options.onGenerateTitle;
    _close();
    if (onGenerateTitle) onGenerateTitle();
}

UiTask<> ChapterDetailSheet::_openProse() {
    co_await flushSummary();
    // The sheet may have been dismissed while the save ran, in which case the prose is not opened.
    if (!_isOpen()) co_return;
    const auto onOpenProse = _options.onOpenProse;
    const QString chapterId = _chapter.id;
    _close();
    if (onOpenProse) onOpenProse(chapterId);
}

UiTask<> ChapterDetailSheet::_draftFromSummary() {
    co_await flushSummary();
    if (!_isOpen()) co_return;
    const auto onOpenProseGeneration = _options.onOpenProseGeneration;
    // Checked after the flush, so the typed summary is handled even where drafting is unavailable.
    // The sheet then stays open to show the message.
    if (!onOpenProseGeneration) {
        _setError(appText(MessageKeys::chapterDetail_draftEntryMissing));
        co_return;
    }
    const QString chapterId = _chapter.id;
    _close();
    onOpenProseGeneration(chapterId);
}

UiTask<> ChapterDetailSheet::_summarizeFromProse() {
    // Flushing first lets the analysis panel open after the pending summary save has ended. Unlike
    // drafting, this keeps the sheet open underneath.
    co_await flushSummary();
    if (!_isOpen()) co_return;
    const ChapterAnalysisPanelOpener opener = _options.openAnalysisPanel;
    if (!opener) {
        _setError(appText(MessageKeys::chapterDetail_summarizeEntryMissing));
        co_return;
    }
    const QString chapterId = _chapter.id;
    const QString workId = _options.workId;
    QWidget *context = this;
    co_await opener(context, chapterId, workId);
    // Picks up whatever the panel changed in the chapter, unless the sheet was closed in the
    // meantime.
    if (_isOpen()) co_await _reload();
}

QCoro::Task<> showChapterDetailSheet(QWidget *context, ChapterDetailSheetOptions options) {
    // The builder holds its own copy of the options, so it does not depend on this function's
    // parameter. The widget is created without a parent and handed over through the return value.
    AppSheet::Builder builder = [options](AppSheetFrame &frame) -> QWidget * {
        return new ChapterDetailSheet(options, &frame);
    };
    co_await AppSheet::showContent(context, std::move(builder), QStringLiteral("chapter-detail-sheet"));
}

} // namespace inkvale
