/*
 * Shows one AI function for one chapter in a sheet and gives the accepted text back to the caller.
 * showAiPanel opens the sheet around an AiPanelBody, which owns a session controller and redraws
 * its sections and footer from the controller's snapshot whenever that signals a change. Clicks
 * travel the other way, into the controller's start, rewrite, accept or cancelGeneration, and the
 * next snapshot decides what is drawn. The sheet's result tells the outcome: a string is accepted
 * text, a bool asks for a sign-in, and a rejection means nothing was taken. Closing sets _closed
 * and disposes the controller, and _rebuild does nothing from then on.
 */
#include "features/ai/presentation/ai_panel_sheet.h"

#include "app/app_theme.h"
#include "app/app_theme_tokens.h"
#include "app/navigation/app_auth_navigation.h"
#include "app/platform/ui_task.h"
#include "app/shell/app_snack_bar.h"
#include "app/theme_service.h"
#include "features/ai/data/ai_billing_settlement_notifier.h"
#include "features/ai/data/ai_error_feedback.h"
#include "features/ai/data/ai_exceptions.h"
#include "features/ai/data/ai_access.h"
#include "features/ai/data/ai_prompt_config_store.h"
#include "features/ai/domain/ai_writing_action_definition.h"
#include "features/ai/presentation/ai_chapter_analysis_result_view.h"
#include "features/ai/presentation/ai_context_preview.h"
#include "features/ai/presentation/ai_panel_session_controller.h"
#include "features/ai/presentation/ai_prompt_config_widgets.h"
#include "features/ai/presentation/ai_sheet_widgets.h"
#include "features/story/data/story_repository.h"
#include "app/platform/platform_profile.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_rounded_box.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// Gateway codes read as their message; a sentence the app wrote for the author (a refused save)
// is shown as it stands instead of a misleading network hint.
QString panelErrorText(const QString &error) {
    // A code is made of lowercase letters, digits and underscores, so upstream_empty_delivery
    // matches, while "AI service is unavailable." does not because of its capitals, spaces and
    // full stop. The star lets an empty error count as a code too. The pattern is static so that
    // it is compiled once.
    static const QRegularExpression code(QStringLiteral("^[a-z0-9_]*$"));
    if (code.match(error).hasMatch()) return aiDisplayErrorMessage(error);
    return aiDisplayErrorMessage(error, error);
}

// Passed as the source with each detachTask call here, for tasks that no caller awaits.
constexpr QLatin1StringView panelTaskSource{"ai.panel"};

// Read anew on each call, so the rebuild that follows ThemeService::changed picks up the new
// colours.
const AppColorScheme &aiSheetScheme() { return ThemeService::instance()->theme().scheme; }

QLabel *panelLabel(const QString &text, QWidget *parent, const char *role = "bodyMedium") {
    auto *label = new QLabel(parent);
    // Set before the text: with QLabel's default format, chapter or model text that looks like
    // HTML would be rendered as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    label->setProperty("appText", QString::fromLatin1(role));
    return label;
}

// Plain digits without grouping: 12345 stays "12345" in every interface language.
QString panelCount(qint64 value) { return QString::number(value); }

// A candidate by the model's label, else by its number in the interface language.
QString candidateName(const AiGeneratedCandidate &candidate) {
    if (!candidate.label.isEmpty()) return candidate.label;
    return appText(MessageKeys::aiPanelCandidateLabel, {{QStringLiteral("number"), QString::number(candidate.number)}});
}

// The streamed reply with its candidate markers named as the candidate chips name them.
QString shownStream(const QString &streamed) {
    // The callback uses the same message as the fallback in candidateName; change the two
    // together, or the headings in the stream and the chips will differ.
    return AiResultCandidateParser::_shownWhileStreaming(streamed, [](int number) {
        return appText(MessageKeys::aiPanelCandidateLabel, {{QStringLiteral("number"), QString::number(number)}});
    });
}

// How much of a streamed reply is read for its markers: twice what is shown, so the shown
// beginning is settled; past it a chunk is only counted, never parsed again.
constexpr qsizetype streamReadChars = 2 * AiStreamingText::maxShownChars;

// A spinner with "analyzing", what has arrived, and the raw text behind a closed section.
QWidget *analysisGeneratingView(const QString &received) {
    // Built without a parent; the layout of the output box adopts it.
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("aiAnalysisGeneratingView"));
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *line = new QHBoxLayout;
    line->addWidget(new SharedProgressRing(16, aiSheetScheme().primary, view));
    line->addWidget(panelLabel(appText(MessageKeys::i18nAiPanelAnalyzing), view), 1);
    column->addLayout(line);
    // Before the first chunk there is nothing to count or unfold, so the view ends with the
    // waiting line.
    if (received.isEmpty()) {
        column->addWidget(panelLabel(appText(MessageKeys::i18nAiPanelWaiting), view, "bodySmall"));
        return view;
    }
    // size() counts UTF-16 units, so an emoji outside the basic plane adds two to the figure.
    column->addWidget(
        panelLabel(appText(MessageKeys::i18nAiPanelReceived, {{QStringLiteral("count"), panelCount(received.size())}}), view, "bodySmall"));
    // Built anew for each chunk, because _rebuild grows text in place only for writing functions.
    column->addWidget(aiPanelCollapsibleCard(appText(MessageKeys::i18nAiPanelRawResponse), QString(),
                                             AiStreamingText::completed(received), QStringLiteral("aiAnalysisRawResponse")));
    return view;
}

QColor panelQualityColor(AiQualityLevel level) {
    const AppColorScheme &colors = aiSheetScheme();
    switch (level) {
    case AiQualityLevel::good: return colors.primary;
    // A scheme may leave tertiary unset; secondary then stands in, so the banner still gets a
    // valid colour.
    case AiQualityLevel::caution: return colors.tertiary.isValid() ? colors.tertiary : colors.secondary;
    case AiQualityLevel::retryRecommended: return colors.error;
    }
    // Reached only by a value outside the enum. Leaving out a default case lets the compiler warn
    // when a level is added without a colour.
    return colors.primary;
}

QIcon panelQualityIcon(AiQualityLevel level, const QColor &color, QWidget *widget) {
    switch (level) {
    case AiQualityLevel::good: return sharedLineIcon(QStringLiteral("checkCircle"), color, 18);
    case AiQualityLevel::caution:
        // The style's own warning icon is tinted, so that it takes the banner's colour like the
        // two line icons.
        return sharedTintedIcon(widget->style()->standardIcon(QStyle::SP_MessageBoxWarning), color, 18);
    case AiQualityLevel::retryRecommended: return sharedLineIcon(QStringLiteral("restart"), color, 18);
    }
    return {};
}

// Expand is tested first and so keeps its wording whatever its apply mode. An action that inserts
// text has no original to keep, so its button is a plain cancel. Without a spec neither test
// matches and the last key is used.
QString panelRejectKey(const std::optional<AiWritingActionSpec> &spec) {
    if (spec && spec->resultCopy == AiWritingResultCopy::expand) return MessageKeys::aiExpandKeepOriginal;
    if (spec && spec->applyMode != AiWritingApplyMode::replaceRange) return MessageKeys::aiPanelCancel;
    return MessageKeys::aiWritingKeepOriginal;
}

// Only the expand copy has its own retry wording; a missing spec takes the general one.
QString panelRetryKey(const std::optional<AiWritingActionSpec> &spec) {
    if (spec && spec->resultCopy == AiWritingResultCopy::expand) return MessageKeys::aiExpandTryAgain;
    return MessageKeys::aiWritingTryAgain;
}

// What the accept button does, in its own words: a rewrite of the whole chapter replaces
// nothing, it is shown as a draft to copy from.
QString panelAcceptKey(const std::optional<AiWritingActionSpec> &spec, const std::optional<AiPanelInputTarget> &target,
                       AiFunctionType function) {
    // An analysis replaces no text: it is taken into the story.
    if (function == AiFunctionType::analyzeChapter) return MessageKeys::aiPanelUseAnalysis;
    // The function is tested before spec and target, so an analysis or a summary keeps its label
    // whatever those two hold.
    if (function == AiFunctionType::summarize) return MessageKeys::aiPanelUseSummary;
    // Has to come before the expand test below: an expand in replaceRange mode over the whole
    // chapter would otherwise promise to be applied in place.
    if (spec && spec->applyMode == AiWritingApplyMode::replaceRange && target &&
        target->scope == AiPanelInputScope::chapter) {
        return MessageKeys::aiWritingShowChapterDraft;
    }
    if (spec && spec->resultCopy == AiWritingResultCopy::expand) return MessageKeys::aiExpandApply;
    if (spec && spec->applyMode == AiWritingApplyMode::insertParagraph) return MessageKeys::aiWritingInsertContinuation;
    if (spec && spec->applyMode == AiWritingApplyMode::insertInline) return MessageKeys::aiWritingInsertSentence;
    // Left for a replaceRange action on less than a chapter or without a target, and for a writing
    // function without a spec.
    return MessageKeys::aiWritingReplaceOriginal;
}

// The three-line instruction of a custom retry; its text, or nothing when cancelled.
QCoro::Task<std::optional<QString>> panelAskRetryInstruction(QWidget *context) {
    AppPopoverConfig config;
    config.title = appText(MessageKeys::aiWritingRetryCustomTitle);
    config.maxWidth = 460;
    AppSheet::Builder builder = [](AppSheetFrame &frame) -> QWidget * {
        auto *content = new QWidget;
        content->setObjectName(QStringLiteral("aiWritingRetryCustomDialog"));
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        auto *field = new QPlainTextEdit(content);
        field->setObjectName(QStringLiteral("aiWritingRetryCustomField"));
        field->setPlaceholderText(appText(MessageKeys::aiWritingRetryCustomHint));
        // The field has no visible label of its own, so the dialog's title names it for screen
        // readers.
        field->setAccessibleName(appText(MessageKeys::aiWritingRetryCustomTitle));
        // Three text lines plus 16 pixels for frame and margins: at a line spacing of 20 the field
        // is 76 pixels high.
        field->setFixedHeight(field->fontMetrics().lineSpacing() * 3 + 16);
        column->addWidget(field);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto *cancel = new QPushButton(appText(MessageKeys::cancel), content);
        cancel->setObjectName(QStringLiteral("aiWritingRetryCustomCancel"));
        cancel->setProperty("appButton", QStringLiteral("outlined"));
        cancel->setAccessibleName(cancel->text());
        auto *again = new QPushButton(appText(MessageKeys::aiExpandTryAgain), content);
        again->setObjectName(QStringLiteral("aiWritingRetryCustomConfirm"));
        again->setProperty("appButton", QStringLiteral("filled"));
        again->setAccessibleName(again->text());
        buttons->addWidget(cancel);
        buttons->addWidget(again);
        column->addLayout(buttons);
        // The frame comes in by reference only, so the click handlers hold a guarded pointer and
        // do nothing once it is gone.
        QPointer<AppSheetFrame> guarded(&frame);
        QObject::connect(cancel, &QPushButton::clicked, content, [guarded] {
            if (guarded) guarded->reject();
        });
        QObject::connect(again, &QPushButton::clicked, content, [guarded, field] {
            // The text goes back as typed, so an empty field is a result and not a cancel;
            // retryCustom is the one that drops blank text.
            if (guarded) guarded->pop(field->toPlainText());
        });
        return content;
    };
    const std::optional<QVariant> result = co_await AppPopover::show(context, config, std::move(builder), true);
    // A missing result and a value that cannot be read as text both become nullopt, which leaves
    // callers one test for a cancel.
    if (!result || !result->canConvert<QString>()) co_return std::nullopt;
    co_return result->toString();
}

} // namespace

// The outline refresh reports in snack bars over the host window while the sheet lives.
class AiPanelOutlineSnackBars : public AiPanelOutlineMessages {
public:
    explicit AiPanelOutlineSnackBars(QWidget *context) : _context(context) {}
    void show(const QString &text, std::chrono::milliseconds duration) override {
        if (_context) AppSnackBar::show(_context, text, duration);
    }
    // Required by the interface but without effect: a snack bar already on show is not taken down
    // from here.
    void hideCurrent() override {}

private:
    // Qt clears this pointer when the window is destroyed, and a late report from the refresher is
    // then dropped in show.
    QPointer<QWidget> _context;
};

// The title, the start button and the quality messages put this label into longer sentences, so a
// change of wording shows in all of them. A value without a case gives an empty label.
QString aiPanelActionLabel(AiFunctionType function) {
    switch (function) {
    case AiFunctionType::continueWriting: return appText(MessageKeys::aiPanelActionContinue);
    case AiFunctionType::expand: return appText(MessageKeys::aiPanelActionExpand);
    case AiFunctionType::condense: return appText(MessageKeys::aiPanelActionCondense);
    case AiFunctionType::polish: return appText(MessageKeys::aiPanelActionPolish);
    case AiFunctionType::nextHint: return appText(MessageKeys::aiPanelActionNextHint);
    case AiFunctionType::analyzeChapter: return appText(MessageKeys::aiPanelActionAnalyzeChapter);
    case AiFunctionType::summarize: return appText(MessageKeys::aiPanelActionSummarize);
    }
    return {};
}

AppSheetConfig aiPanelSheetConfig(QWidget *context, AiFunctionType function) {
    const double fraction =
        appSheetContentHeightFraction(context, function == AiFunctionType::nextHint ? 0.52 : 0.7);
    AppSheetConfig config;
    config.title = QString();
    // The body draws its own AiSheetHeader with a close action, so the sheet's header would be a
    // second one.
    config.showHeader = false;
    config.showDragHandle = true;
    config.maxWidth = 640;
    // Minimum and maximum are the same fraction, which keeps the sheet's height steady while
    // sections come and go with the phases. A next hint asks for 0.52, the other functions for
    // 0.7.
    config.minHeightFraction = fraction;
    config.maxHeightFraction = fraction;
    config.contentKey = QString();
    config.dismissible = true;
    config.dragEnabled = true;
    config.headerSpacing = 0;
    return config;
}

QCoro::Task<std::optional<QString>> showAiPanel(QString chapterId, QWidget *context,
                                                std::shared_ptr<StoryRepository> repository, AiFunctionType function,
                                                QString workId, AiPanelOptions options) {
    // The calling widget can be destroyed during each wait below, so this pointer is tested after
    // every one of them before it is used again.
    const QPointer<QWidget> where(context);
    bool enabled = true;
    try {
        const std::shared_ptr<AiPromptConfigStore> store = AiAccess::settingsOf(repository);
        enabled = co_await store->loadAiEnabled();
    } catch (...) {
        // An unreadable switch counts as on.
    }
    if (!where) co_return std::nullopt;
    if (!enabled) {
        AppSnackBar::show(where, appText(MessageKeys::aiPanelDisabled));
        co_return std::nullopt;
    }
    const AppSheetConfig config = aiPanelSheetConfig(where, function);
    // Called only after a sign-in, to check that a token is really there; without a reader the
    // panel does not come back.
    const AiAccessTokenReader signedIn = options.services.access.tokenReader();
    // Each pass shows a new sheet with a new body and session, so a hint typed before the sign-in
    // is not carried over. Only the sign-in branch goes round again; the other paths return.
    for (;;) {
        // Captured by copy, because a later pass has to build another body from the same values.
        AppSheet::Builder builder = [chapterId, repository, function, workId, options](AppSheetFrame &frame) -> QWidget * {
            return new AiPanelBody(chapterId, repository, function, workId, options, &frame);
        };
        const std::optional<QVariant> result = co_await AppSheet::show(where, config, std::move(builder));
        if (!where) co_return std::nullopt;
        // The stored type tells the outcomes apart: _goToSignIn pops a bool, _close a string.
        // Asking whether the value converts to bool would not do, since a QString converts too and
        // accepted text would be taken for a sign-in request.
        if (result && result->typeId() == QMetaType::Bool) {
            // The author asked to sign in: the sheet comes back once they are signed in again,
            // on a session of the new sign-in.
            const bool returned = co_await AppAuthNavigation::signInAndReturn(where);
            if (!where || !returned || !signedIn) co_return std::nullopt;
            const std::optional<QString> token = co_await signedIn();
            // Coming back from the sign-in page is not enough: with a missing or blank token the
            // panel would only reopen signed out.
            if (!where || !token || TextRules::isBlank(*token)) co_return std::nullopt;
            continue;
        }
        if (!result || !result->isValid() || result->isNull()) co_return std::nullopt;
        co_return result->toString();
    }
}

// ---- Body

AiPanelBody::AiPanelBody(QString chapterId, std::shared_ptr<StoryRepository> repository, AiFunctionType function,
                         QString workId, AiPanelOptions options, AppSheetFrame *frame, QWidget *parent)
    : QWidget(parent), _chapterId(std::move(chapterId)), _repository(std::move(repository)), _function(function),
      _workId(std::move(workId)), _options(std::move(options)), _frame(frame) {
    setObjectName(QStringLiteral("aiPanelBody"));
    // The callbacks below are stored in other objects and may be called late; through this pointer
    // they do nothing once the body is gone.
    const QPointer<AiPanelBody> self(this);
    AiPanelSessionParams params;
    params.functionType = _function;
    params.workId = _workId;
    params.chapterId = _chapterId;
    params.repository = _repository;
    params.access = _options.services.access;
    params.onBillingSettled = [self](const AiBillingResult &result) {
        if (self) self->_onBillingSettled(result);
    };
    params.onChapterAnalysisApplied = [self](QString work, QString chapter) -> QCoro::Task<> {
        if (self) co_await self->_onChapterAnalysisApplied(std::move(work), std::move(chapter));
    };
    params.selectedText = _options.selectedText;
    params.selectionLocalContext = _options.selectionLocalContext;
    params.inputTargets = _options.inputTargets;
    // As a child object the controller is still alive in ~AiPanelBody, which disposes it before
    // QObject deletes the children.
    _controller = new AiPanelSessionController(std::move(params), this);

    // Snack bars are shown over the sheet's parent, because that stays when the sheet closes. A
    // body without a frame has to host them itself.
    QWidget *host = frame ? frame->parentWidget() : nullptr;
    _outlineMessages = std::make_shared<AiPanelOutlineSnackBars>(host ? host : this);
    // The refresher's charges go straight to the notifier and not through the body, so they can
    // still be settled after the sheet has closed.
    const QPointer<AiBillingSettlementNotifier> notifier = _options.services.billingNotifier;
    AiBillingCallback refreshBilling = [notifier](const AiBillingResult &result) {
        if (notifier) notifier->settle(result);
    };
    _refresher = std::make_unique<AiPanelOutlineRefresher>(_repository, _options.services.access, refreshBilling,
                                                           _outlineMessages, _options.services.outline);

    _column = new QVBoxLayout(this);
    _column->setContentsMargins(20, 8, 20, 16);
    _column->setSpacing(10);
    _column->addWidget(new AiSheetHeader(QStringLiteral("autoAwesome"),
                                         appText(MessageKeys::aiPanelTitle, {{QStringLiteral("type"), aiPanelActionLabel(_function)}}),
                                         [self] {
                                             if (self) self->dismiss();
                                         },
                                         this));
    _scroll = new QScrollArea(this);
    _scroll->setObjectName(QStringLiteral("aiPanelScroll"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    // Keeps the viewport from painting its own background over the sheet's.
    _scroll->viewport()->setAutoFillBackground(false);
    // The scroll area takes the spare height; _rebuild appends the footer below it, which
    // therefore stays in place while the sections scroll.
    _column->addWidget(_scroll, 1);

    // Made once and kept for the life of the body. _hintBlock borrows it and _rebuild takes it
    // back, so typed text survives each redraw.
    _hint = new QPlainTextEdit(this);
    _hint->setObjectName(QStringLiteral("aiPanelHintField"));
    _hint->setPlaceholderText(appText(MessageKeys::aiPanelUserHintPlaceholder));
    _hint->setAccessibleName(appText(MessageKeys::aiPanelUserHint));
    // Tab leaves the field instead of typing a tab character, so the buttons can be reached by
    // keyboard.
    _hint->setTabChangesFocus(true);
    _hint->setFixedHeight(_hint->fontMetrics().lineSpacing() * 3 + 18);
    _hint->hide();

    if (frame) {
        // Any way the sheet closes (tap outside, Escape, a button) ends the session at once,
        // which cancels a running stream.
        connect(frame, &AppSheetFrame::finished, this, [self] {
            if (!self) return;
            // Set before dispose, so that a changed signal raised on the way down finds _rebuild
            // switched off.
            self->_closed = true;
            self->_controller->dispose();
        });
    }
    connect(_controller, &AiPanelSessionController::changed, this, &AiPanelBody::_rebuild);
    connect(ThemeService::instance(), &ThemeService::changed, this, [self] {
        if (self && !self->_closed) self->_rebuild();
    });
    _rebuild();
    // Comes last, when the signal is connected and the first sections stand, so no change made by
    // the initial load is missed.
    detachTask(_controller, _controller->initialize(), panelTaskSource);
}

// _closed is set first, so that dispose cannot trigger a redraw in a body that is being destroyed.
// The finished handler, _close and _goToSignIn dispose the controller as well, so dispose must
// bear repeated calls.
AiPanelBody::~AiPanelBody() {
    _closed = true;
    _controller->dispose();
}

bool AiPanelBody::_isWriting() const { return isWritingFunction(_function); }

// Limits in pixels. The next hint gets the lowest box because aiPanelSheetConfig gives it the
// lower sheet.
int AiPanelBody::outputBoxMaxHeight() const {
    if (!_isWriting()) return 460;
    return _function == AiFunctionType::nextHint ? 220 : 300;
}

// A writing function yields only a parsed candidate: a reply without one gives an empty text, and
// _buildFooter then offers no accept. The other functions fall back to the whole completed text.
QString AiPanelBody::_resultText() const {
    const AiPanelSessionSnapshot &snapshot = _controller->snapshot();
    const std::optional<AiGeneratedCandidate> chosen = snapshot.selectedCandidate();
    if (_isWriting()) return chosen ? chosen->text : QString();
    return chosen ? chosen->text : snapshot.completedText;
}

QStringList AiPanelBody::sectionNames() const {
    QStringList names;
    if (!_sections) return names;
    // The layout is a child object too and is dropped by the cast. The names come in child order,
    // which is the order in which _buildSections added the sections.
    for (QObject *child : _sections->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (widget && !widget->objectName().isEmpty() && !widget->isHidden()) names << widget->objectName();
    }
    return names;
}

QStringList AiPanelBody::footerNames() const {
    QStringList names;
    if (!_footer) return names;
    // findChildren searches all levels, which is needed because the buttons sit in a row widget
    // inside the footer.
    for (QAbstractButton *button : _footer->findChildren<QAbstractButton *>()) names << button->objectName();
    return names;
}

void AiPanelBody::_rebuild() {
    if (_closed) return;
    const AiPanelSessionSnapshot &snapshot = _controller->snapshot();
    // While a writing action streams, the chunks grow the shown text in place.
    if (snapshot.phase == AiSessionPhase::generating && _shownPhase == AiSessionPhase::generating && _live &&
        _isWriting() && !snapshot.error && snapshot.streamingText.size() >= _liveSource) {
        // A stream shorter than what was already read cannot be continued by appending, so it
        // takes the full rebuild below, as an error or a non-writing function does.
        const QString &streamed = snapshot.streamingText;
        // _liveSource counts the raw characters already taken, _liveText is what was shown for the
        // parsed beginning. Past the limit the rest is appended raw: if the limit were 1000 and
        // _liveSource 1200, a stream of 1500 would add just characters 1200 to 1499.
        if (_liveSource >= streamReadChars) {
            _live->appendChunk(streamed.mid(_liveSource));
            _liveSource = streamed.size();
            return;
        }
        // The whole beginning is parsed again for each chunk, because a marker can arrive split
        // over two of them.
        const QString shown = shownStream(streamed.left(streamReadChars));
        // Appending works only while the new shown text extends the old one. If a marker, once
        // complete, changes text already on screen, this test fails and the full rebuild replaces
        // the view.
        if (shown.startsWith(_liveText)) {
            _live->appendChunk(shown.mid(_liveText.size()));
            _liveText = shown;
            // One chunk can cross the limit. With a limit of 1000 and 1100 characters received,
            // the first 1000 are parsed, the last 100 are appended raw, and _liveSource ends at
            // 1100, so the next call takes the short branch above.
            _liveSource = std::min(streamed.size(), streamReadChars);
            if (streamed.size() > _liveSource) {
                _live->appendChunk(streamed.mid(_liveSource));
                _liveSource = streamed.size();
            }
            return;
        }
    }
    // Remembered by name, because the focused widget itself may be replaced in a moment.
    const QString focusedName = [] {
        QWidget *focused = QApplication::focusWidget();
        return focused ? focused->objectName() : QString();
    }();
    // False when nothing has the focus or when it lies outside the panel, so a redraw never pulls
    // the keyboard away from another widget.
    const bool hadFocus = isAncestorOf(QApplication::focusWidget());
    const int scrolled = _scroll->verticalScrollBar() ? _scroll->verticalScrollBar()->value() : 0;
    // The hint field may sit inside the old sections; it has to be taken out first, or it would be
    // deleted with them along with the typed text.
    _hint->setParent(this);
    _hint->hide();
    // The live text belongs to the old sections; without this the next chunk could be appended to
    // a widget that waits for deletion.
    _live.clear();
    // QScrollArea::setWidget would delete the old content at once. This call may come from the
    // click of a candidate chip inside that content, so it is taken out and left to the event
    // loop.
    if (QWidget *old = _scroll->takeWidget()) old->deleteLater();
    _sections = _buildSections();
    _scroll->setWidget(_sections);
    if (_footer) {
        _column->removeWidget(_footer);
        // Out of the body at once; a button of it may be running its click.
        _footer->hide();
        // Without a parent the old footer is no longer found by findChild, so the focus search
        // below meets the new button of the same name.
        _footer->setParent(nullptr);
        _footer->deleteLater();
        _footer = nullptr;
    }
    _footer = _buildFooter();
    if (_footer) _column->addWidget(_footer);
    // Read by the next call: chunks are appended in place only if the last full build already
    // showed the generating phase.
    _shownPhase = snapshot.phase;
    // The scroll bar clamps the value, so shorter content cannot be scrolled past its end.
    _scroll->verticalScrollBar()->setValue(scrolled);
    // The keyboard stays where it was when the same control is built again.
    if (hadFocus && !focusedName.isEmpty()) {
        // isVisibleTo skips a control that exists but is hidden, such as the hint field outside
        // the ready phase.
        if (auto *again = findChild<QWidget *>(focusedName); again && again->isVisibleTo(this)) again->setFocus();
    }
}

// The sections are tried in the order in which they stand on the sheet, and the phase and the
// action's spec decide which appear. The content is returned without a parent; _rebuild hands it
// to the scroll area.
QWidget *AiPanelBody::_buildSections() {
    const AiPanelSessionSnapshot &snapshot = _controller->snapshot();
    const AiSessionPhase phase = snapshot.phase;
    const std::optional<AiWritingActionSpec> spec = _controller->writingSpec();
    const QPointer<AiPanelBody> self(this);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("aiPanelSections"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 4, 0);
    column->setSpacing(12);
    // A null section is skipped. The name set here replaces one given by the builder and is what
    // sectionNames reports.
    const auto add = [&](QWidget *section, const QString &name) {
        if (!section) return;
        section->setObjectName(name);
        section->setParent(content);
        column->addWidget(section);
    };

    // A failed generation reads in the theme's error colour, never in a tone that could pass for success.
    if (snapshot.error && phase != AiSessionPhase::applied) {
        // Signed out, or a sign-in the server no longer takes: the way to sign in is offered here.
        std::optional<QString> action;
        // Both stay empty for any other error, whose banner then offers no action.
        std::function<void()> onAction;
        if (*snapshot.error == AiClientCodes::unauthorized) {
            action = appText(MessageKeys::userGoToLogin);
            const QPointer<AiPanelBody> self(this);
            onAction = [self] {
                if (self) self->_goToSignIn();
            };
        }
        add(new AiStatusBanner(panelErrorText(*snapshot.error), AiStatusTone::error, 0, action, onAction),
            QStringLiteral("aiPanelError"));
    }
    if (phase == AiSessionPhase::ready && spec && spec->sourceMode == AiWritingSourceMode::rewriteRange &&
        _controller->inputTargets().size() >= 2) {
        // Offered only with at least two targets to choose from, and only before the start, since
        // a result belongs to the range it was made from.
        add(writingScopeControl(_controller, _options.onInputScopeChanged), QStringLiteral("aiPanelScope"));
    }
    std::optional<QString> selected = _controller->selectedTarget() ? std::optional<QString>(_controller->selectedTarget()->text)
                                                                    : _controller->selectedText();
    // The target's text comes first, but an empty one falls back to the editor's selection, so the
    // card is not lost.
    if (_controller->selectedTarget() && _controller->selectedTarget()->text.isEmpty()) selected = _controller->selectedText();
    if (selected && !selected->isEmpty()) {
        // The card says what the action works on: a paragraph or the whole chapter is no selection.
        const std::optional<AiPanelInputTarget> &target = _controller->selectedTarget();
        const QString what = target && target->scope != AiPanelInputScope::selection ? writingScopeLabel(target->scope)
                                                                                     : appText(MessageKeys::aiPanelSelectedText);
        const QString title = appText(MessageKeys::aiPanelSelectedTextCount,
                                      {{QStringLiteral("label"), what},
                                       {QStringLiteral("count"), panelCount(selected->size())}});
        QLabel *text = panelLabel(*selected, nullptr, "bodySmall");
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        add(aiPanelCollapsibleCard(title, QString(), text, QStringLiteral("aiPanelSelectedTextCard")),
            QStringLiteral("aiPanelSelectedText"));
    }
    // A spec has a single length kind, so at most one of this control and the next appears.
    if (phase == AiSessionPhase::ready && spec && spec->lengthKind == AiWritingLengthKind::ratio) {
        add(writingRatioControl(_controller, spec->lengthPresets, spec->ratioAsPercent), QStringLiteral("aiPanelRatio"));
    }
    if (phase == AiSessionPhase::ready && spec && spec->lengthKind == AiWritingLengthKind::approximateChars) {
        add(writingApproximateCharsControl(_controller, spec->lengthPresets), QStringLiteral("aiPanelApproximateLength"));
    }
    if (phase == AiSessionPhase::ready && spec && spec->sourceMode == AiWritingSourceMode::caret) {
        add(writingCaretNotice(), QStringLiteral("aiPanelCaretNotice"));
    }
    if (phase == AiSessionPhase::ready && (snapshot.contextManifest || !snapshot.blocks.isEmpty())) {
        // Writing functions fold the preview behind a summary line; the others show it openly.
        if (_isWriting()) {
            auto *preview = new AiContextPreview(snapshot.blocks, snapshot.contextManifest, true);
            add(writingAdvancedContext(AiContextPreview::summaryFor(snapshot.blocks, snapshot.contextManifest), preview),
                QStringLiteral("aiPanelContext"));
        } else {
            add(new AiContextPreview(snapshot.blocks, snapshot.contextManifest, false), QStringLiteral("aiPanelContext"));
        }
    }
    if (phase == AiSessionPhase::generating || phase == AiSessionPhase::reviewing || phase == AiSessionPhase::applied) {
        add(_outputBox(), QStringLiteral("aiPanelOutput"));
    }
    // _qualityBanner reads the review without a check of its own, so this test is its
    // precondition.
    if ((phase == AiSessionPhase::reviewing || phase == AiSessionPhase::applied) && snapshot.qualityReview) {
        add(_qualityBanner(), QStringLiteral("aiPanelQuality"));
    }
    if (phase == AiSessionPhase::loadingContext) {
        add(AiStateCard::loadingCard(appText(MessageKeys::aiPanelPreparingContextTitle),
                                     appText(MessageKeys::aiPanelPreparingContextMessage)),
            QStringLiteral("aiPanelPreparing"));
    }
    // The focus controls live in the same block, so a next hint offers neither a hint field nor a
    // focus.
    if (phase == AiSessionPhase::ready && _function != AiFunctionType::nextHint) {
        add(_hintBlock(), QStringLiteral("aiPanelHint"));
    }
    if ((phase == AiSessionPhase::reviewing || phase == AiSessionPhase::applied) && spec && spec->offersRetryPresets) {
        add(writingRetryPresets(
                spec->retryPresetIds,
                [self](QString label) {
                    // This string goes on to rewrite as the author's instruction, while the retry
                    // button in the footer passes none.
                    if (self) detachTask(self, self->retry(label), panelTaskSource);
                },
                [self] {
                    if (self) detachTask(self, self->retryCustom(), panelTaskSource);
                }),
            QStringLiteral("aiPanelRetryPresets"));
    }
    // Takes up the spare height, so that a few sections stay at the top instead of spreading out.
    column->addStretch(1);
    return content;
}

QWidget *AiPanelBody::_hintBlock() {
    const std::optional<AiWritingActionSpec> spec = _controller->writingSpec();
    const QPointer<AiPanelBody> self(this);
    auto *block = new QWidget;
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(panelLabel(appText(MessageKeys::aiPanelUserHint), block, "bodySmall"));
    // The field is only lent to this block; _rebuild has to take it back before the block is
    // deleted.
    _hint->setParent(block);
    column->addWidget(_hint);
    // Needed because _rebuild hid the field and a change of parent hides a widget as well.
    _hint->show();
    if (spec && spec->offersFocus) {
        // The two kinds of focus are kept in different places: a single focus goes into the
        // controller's options, while several are held in _focuses and reach the request as text
        // through startInstruction.
        if (spec->singleFocus) {
            const QPointer<AiPanelSessionController> controller(_controller);
            column->addWidget(writingSingleFocusControl(_function, spec->singleFocusIds,
                                                        _controller->selectedWritingSingleFocus(), [controller](QString id) {
                                                             if (controller) controller->setWritingSingleFocus(id);
                                                         }));
        } else {
            column->addWidget(writingFocusControl(_focuses, [self](AiWritingFocus focus, bool on) {
                if (self) self->toggleFocus(focus, on);
            }));
        }
    }
    return block;
}

QWidget *AiPanelBody::_outputBox() {
    const AiPanelSessionSnapshot &snapshot = _controller->snapshot();
    auto *box = new SharedRoundedBox;
    box->setLook(aiSheetScheme().surfaceContainerLow, aiSheetScheme().outlineVariant, 14);
    box->setMaximumHeight(outputBoxMaxHeight());
    auto *outer = new QVBoxLayout(box);
    outer->setContentsMargins(2, 2, 2, 2);
    auto *scroll = new QScrollArea(box);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
    auto *inner = new QWidget;
    inner->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(8);
    if (snapshot.phase == AiSessionPhase::generating) {
        if (_isWriting()) {
            const QString &streamed = snapshot.streamingText;
            // Sets the two marks from which the shortcut in _rebuild goes on. They must match the
            // text shown here, or the next chunk would repeat or skip characters.
            _liveText = shownStream(streamed.left(streamReadChars));
            _liveSource = std::min(streamed.size(), streamReadChars);
            auto *live = new AiStreamingText(_liveText, true, std::nullopt, inner);
            if (streamed.size() > _liveSource) {
                // The part past the reading limit goes in unparsed, as it does in _rebuild, so a
                // redraw in mid-stream gives the same text as growth by chunks.
                live->appendChunk(streamed.mid(_liveSource));
                _liveSource = streamed.size();
            }
            _live = live;
            column->addWidget(live);
        } else {
            column->addWidget(analysisGeneratingView(snapshot.streamingText));
        }
    } else {
        QLabel *disclosure = panelLabel(appText(MessageKeys::aiGeneratedDisclosure), inner, "bodySmall");
        disclosure->setObjectName(QStringLiteral("ai-generated-disclosure"));
        column->addWidget(disclosure);
        // A single candidate leaves nothing to choose, so no chips are drawn for it.
        if (snapshot.candidates.size() >= 2) {
            QList<AiSettingsChoice> choices;
            const QPointer<AiPanelSessionController> controller(_controller);
            const QFontMetrics metrics(font());
            for (int index = 0; index < snapshot.candidates.size(); ++index) {
                AiSettingsChoice choice;
                // A label is the model's: only its beginning is measured.
                choice.label = metrics.elidedText(candidateName(snapshot.candidates.at(index)).left(200), Qt::ElideRight, 200);
                // The index keeps the names distinct, so focus sought by name after a redraw goes
                // to the same candidate's chip.
                choice.objectName = QStringLiteral("aiPanelCandidate-%1").arg(index);
                choice.selected = index == snapshot.selectedCandidateIndex;
                // A tap changes the session, whose signal may redraw the panel and drop this chip,
                // so only the guarded controller and the index are captured.
                choice.onTap = [controller, index] {
                    if (controller) controller->selectCandidate(index);
                };
                choices << choice;
            }
            column->addWidget(aiSettingsChips(choices, QStringLiteral("aiPanelCandidates")));
        }
        const QString result = _resultText();
        if (_isWriting()) {
            AiStreamingText *shown = AiStreamingText::completed(result, std::nullopt, inner);
            shown->setObjectName(QStringLiteral("aiPanelResultText"));
            column->addWidget(shown);
        } else {
            auto *shown = new AiChapterAnalysisResultView(result, inner);
            shown->setObjectName(QStringLiteral("aiPanelAnalysisResult"));
            column->addWidget(shown);
        }
        // Counts the text on show and not the whole reply, so the number follows the chosen
        // candidate. Zero takes the plural message.
        QLabel *length = panelLabel(
            appText(result.size() == 1 ? MessageKeys::aiPanelCompletedCountOne : MessageKeys::aiPanelCompletedCount,
                    {{QStringLiteral("count"), panelCount(result.size())}}),
            inner, "bodySmall");
        length->setObjectName(QStringLiteral("aiPanelCompletedCount"));
        column->addWidget(length);
    }
    scroll->setWidget(inner);
    // Each limit today is above 160, so 160 is the result; the min keeps the lower bound from
    // passing the upper one if a limit is ever set below it.
    box->setMinimumHeight(std::min(outputBoxMaxHeight(), 160));
    return box;
}

QWidget *AiPanelBody::_qualityBanner() {
    const AiQualityReview &review = *_controller->snapshot().qualityReview;
    const QColor color = panelQualityColor(review.level);
    auto *box = new SharedRoundedBox;
    box->setLook(AppColors::atAlpha(color, 0.10), AppColors::atAlpha(color, 0.35), 12);
    box->setProperty("qualityColor", color);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(4);
    auto *line = new QHBoxLayout;
    auto *icon = new QLabel(box);
    icon->setPixmap(panelQualityIcon(review.level, color, box).pixmap(18, 18));
    line->addWidget(icon, 0, Qt::AlignTop);
    // The function's name is handed to the signal messages and the retry hints, but not to the
    // signal titles.
    const QHash<QString, QString> action{{QStringLiteral("action"), aiPanelActionLabel(_function)}};
    QLabel *summary = panelLabel(appText(review.summaryKey), box);
    QFont bold = summary->font();
    bold.setBold(true);
    summary->setFont(bold);
    line->addWidget(summary, 1);
    column->addLayout(line);
    for (const AiQualitySignal &signal : review.qualitySignals) {
        // Message keys are put together at run time: a code of Foo reads aiQualitySignalFooTitle
        // and aiQualitySignalFooMessage. A new code needs both texts, and a search for the full
        // key will not lead here.
        const QString key = QStringLiteral("aiQualitySignal") + signal.code;
        column->addWidget(panelLabel(appText(MessageKeys::aiPanelQualitySignal,
                                             {{QStringLiteral("title"), appText(key + QStringLiteral("Title"))},
                                              {QStringLiteral("message"), appText(key + QStringLiteral("Message"), action)}}),
                                     box, "bodySmall"));
    }
    if (!review.retryHintCodes.isEmpty()) {
        QStringList lines;
        // Built in the same way: a hint code of Foo reads aiQualityHintFoo.
        for (const QString &code : review.retryHintCodes) lines << appText(QStringLiteral("aiQualityHint") + code, action);
        column->addWidget(panelLabel(appText(MessageKeys::aiPanelRetryHint,
                                             {{QStringLiteral("hint"), lines.join(appText(MessageKeys::aiQualityHintSeparator))}}),
                                     box, "bodySmall"));
    }
    return box;
}

QWidget *AiPanelBody::_buildFooter() {
    const AiPanelSessionSnapshot &snapshot = _controller->snapshot();
    const QPointer<AiPanelBody> self(this);
    QWidget *buttons = nullptr;
    switch (snapshot.phase) {
    case AiSessionPhase::ready: {
        buttons = new QWidget;
        auto *row = new QHBoxLayout(buttons);
        row->setContentsMargins(0, 0, 0, 0);
        auto *cancel = new QPushButton(appText(MessageKeys::aiPanelCancel), buttons);
        cancel->setObjectName(QStringLiteral("aiPanelCancel"));
        cancel->setProperty("appButton", QStringLiteral("outlined"));
        cancel->setAccessibleName(cancel->text());
        connect(cancel, &QPushButton::clicked, this, [self] {
            if (self) self->dismiss();
        });
        const QString startText =
            appText(MessageKeys::aiPanelStartAction, {{QStringLiteral("type"), aiPanelActionLabel(_function)}});
        auto *start = new QPushButton(sharedLineIcon(QStringLiteral("autoAwesome"), aiSheetScheme().onPrimary, 18), startText, buttons);
        start->setObjectName(QStringLiteral("aiPanelStart"));
        start->setProperty("appButton", QStringLiteral("filled"));
        start->setAccessibleName(startText);
        // Evaluated only when the footer is built, so the button follows canStart through the
        // changed signal. Typing in the hint field does not refresh it.
        start->setEnabled(_controller->canStart());
        connect(start, &QPushButton::clicked, this, [self] {
            if (self) detachTask(self, self->start(), panelTaskSource);
        });
        row->addWidget(cancel, 1);
        row->addWidget(start, 2);
        break;
    }
    case AiSessionPhase::generating: {
        buttons = new QWidget;
        auto *row = new QHBoxLayout(buttons);
        row->setContentsMargins(0, 0, 0, 0);
        auto *cancel = new QPushButton(appText(MessageKeys::aiPanelCancel), buttons);
        cancel->setObjectName(QStringLiteral("aiPanelCancelGeneration"));
        cancel->setProperty("appButton", QStringLiteral("outlined"));
        cancel->setAccessibleName(cancel->text());
        const QPointer<AiPanelSessionController> controller(_controller);
        // Stops the run but leaves the sheet open, unlike the cancel button of the ready phase,
        // which closes it.
        connect(cancel, &QPushButton::clicked, this, [controller] {
            if (controller) controller->cancelGeneration();
        });
        row->addStretch(1);
        row->addWidget(cancel);
        row->addStretch(1);
        break;
    }
    case AiSessionPhase::reviewing:
    case AiSessionPhase::applied: {
        const std::optional<AiWritingActionSpec> spec = _controller->writingSpec();
        std::function<void()> onAccept;
        // For a writing function without a candidate onAccept stays empty, as there is no text to
        // take. Other functions can be accepted without candidates, because _resultText has the
        // completed text to fall back on.
        if (!_isWriting() || !snapshot.candidates.isEmpty()) {
            onAccept = [self] {
                if (self) detachTask(self, self->accept(), panelTaskSource);
            };
        }
        // Mind the two orders: the callbacks go in as accept, reject, retry, the message keys as
        // reject, retry, accept.
        buttons = new AiResultActions(
            onAccept,
            [self] {
                if (self) self->dismiss();
            },
            [self] {
                if (self) detachTask(self, self->retry(), panelTaskSource);
            },
            panelRejectKey(spec), panelRetryKey(spec), panelAcceptKey(spec, _controller->selectedTarget(), _function));
        break;
    }
    case AiSessionPhase::idle:
    case AiSessionPhase::loadingContext:
    // With no footer in these phases, accept cannot be pressed a second time while a result is
    // being applied. The header's close action remains.
    case AiSessionPhase::applying: return nullptr;
    }
    // Made only after the switch, so the phases that return null leave no stray widget behind.
    auto *footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("aiPanelFooter"));
    auto *column = new QVBoxLayout(footer);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *rule = new QFrame(footer);
    rule->setFrameShape(QFrame::HLine);
    rule->setStyleSheet(QStringLiteral("color:%1;").arg(AppColors::css(aiSheetScheme().outlineVariant)));
    column->addWidget(rule);
    buttons->setParent(footer);
    column->addWidget(buttons);
    return footer;
}

// ---- Actions

QString AiPanelBody::startInstruction() const {
    QStringList labels;
    for (const AiWritingFocus focus : _focuses) labels << writingFocusLabel(focus);
    // The separator is the same in every interface language: the labels A and B become "A、B".
    const QString joined = labels.join(QStringLiteral("、"));
    QString hint = _hint->toPlainText();
    if (!joined.isEmpty()) {
        // The focus sentence goes on its own line below the typed hint: "darker" with A and B
        // chosen gives "darker", then the message around "A、B".
        hint += QStringLiteral("\n") + appText(MessageKeys::aiExpandFocusInstruction, {{QStringLiteral("focuses"), joined}});
    }
    // With an empty hint the text starts with the line break added above, which the trim removes;
    // the controller expects an instruction already trimmed.
    return TextRules::trim(hint);
}

// Removing first prevents duplicates and puts a focus chosen again at the end: A and B, with A
// switched off and on, become B, A. startInstruction lists them in that order.
void AiPanelBody::toggleFocus(AiWritingFocus focus, bool selected) {
    _focuses.removeAll(focus);
    if (selected) _focuses.append(focus);
    // Called by hand, because _focuses belongs to the body and its change raises no signal from
    // the controller.
    _rebuild();
}

// Progress and errors come back through the changed signal, so nothing is left to do after the
// wait.
UiTask<> AiPanelBody::start() {
    const QString instruction = startInstruction();
    const QPointer<AiPanelSessionController> controller(_controller);
    co_await controller->start(instruction);
}

// An empty optional is a plain retry. The hint field and the focuses are not read again here.
UiTask<> AiPanelBody::retry(std::optional<QString> authorRetryInstruction) {
    const QPointer<AiPanelSessionController> controller(_controller);
    co_await controller->rewrite(authorRetryInstruction);
}

UiTask<> AiPanelBody::retryCustom() {
    const std::optional<QString> text = co_await panelAskRetryInstruction(this);
    // The sheet may have closed while the popover was open, and its session is disposed by then.
    if (_closed) co_return;
    // Confirming a blank field counts as a cancel, so it does not start a run.
    if (!text || TextRules::isBlank(*text)) co_return;
    const std::optional<QString> instruction = *text;
    co_await retry(instruction);
}

// There are three outcomes. A result that needs review goes to the review dialog, or to a snack
// bar without one, and the sheet closes with nothing. A result that was not applied leaves the
// sheet open. An applied one closes it with the accepted text.
UiTask<> AiPanelBody::accept() {
    const QPointer<AiPanelSessionController> controller(_controller);
    auto accepting = controller->accept();
    const AiPanelAcceptResult result = co_await std::move(accepting);
    if (_closed) co_return;
    if (result.requiresReview && !result.suggestionIds.isEmpty()) {
        // Held in a local, like the other values the dialog gets, so that they last for the whole
        // wait.
        const AiChapterAnalysisReviewOpener review = _options.services.showChapterAnalysisReviewDialog;
        if (review) {
            // The review dialog may call back after the panel went.
            const QPointer<AiPanelBody> self(this);
            std::function<QCoro::Task<>(QString, QString)> onApplied = [self](QString work, QString chapter) -> QCoro::Task<> {
                if (self) co_await self->_onChapterAnalysisApplied(std::move(work), std::move(chapter));
            };
            const std::shared_ptr<StoryRepository> repository = _repository;
            const QStringList ids = result.suggestionIds;
            auto reviewing = review(this, onApplied, repository, ids);
            co_await std::move(reviewing);
        } else {
            // Without a dialog the author is told that the suggestions were saved. The message
            // goes over the host, because the sheet closes right after it.
            QWidget *host = _frame ? _frame->parentWidget() : this;
            AppSnackBar::show(host,
                              appText(result.suggestionIds.size() == 1 ? MessageKeys::aiPanelAnalysisSavedForReviewOne
                                                                       : MessageKeys::aiPanelAnalysisSavedForReview,
                                      {{QStringLiteral("count"), panelCount(result.suggestionIds.size())}}));
        }
        // The suggestions are already stored, so there is no text for the caller to insert.
        if (!_closed) _close(std::nullopt);
        co_return;
    }
    // An accept that fails does not reach the applied phase; the sheet then stays open so that the
    // session's error can be read.
    if (!controller || controller->snapshot().phase != AiSessionPhase::applied) co_return;
    // Closing with blank text would give the caller an empty replacement or insertion, so the
    // sheet stays open.
    if (_isWriting() && (!result.acceptedText || TextRules::isBlank(*result.acceptedText))) co_return;
    // If another function was applied without a text, _close rejects the sheet and the caller
    // receives nothing.
    _close(result.acceptedText);
}

// Reached in two ways: from the session when it applied the suggestions itself, and from the
// review dialog opened by accept.
UiTask<> AiPanelBody::_onChapterAnalysisApplied(QString workId, QString chapterId) {
    // The refresher keeps its own state, so it may run on after the sheet has gone.
    AiPanelOutlineRefresher *refresher = _refresher.get();
    co_await refresher->onChapterAnalysisApplied(std::move(workId), std::move(chapterId));
}

void AiPanelBody::dismiss() { _close(std::nullopt); }

void AiPanelBody::_goToSignIn() {
    if (_closed) return;
    // Does the same steps as _close but not through it, because _close can only pop a string or
    // reject, and showAiPanel recognises a sign-in request by its bool.
    _closed = true;
    _controller->dispose();
    // The sheet's opener sends the author to sign in and brings the sheet back (showAiPanel);
    // a body without a sheet has no way to it.
    if (_frame) _frame->pop(QVariant(true));
}

void AiPanelBody::_close(std::optional<QString> result) {
    // The first close decides the result. A later one, such as an accept that finishes after a
    // dismissal, changes nothing.
    if (_closed) return;
    _closed = true;
    _controller->dispose();
    // Without a sheet only the session ends; the widget itself stays where it is.
    if (!_frame) return;
    if (result) {
        // Accepted text is popped as a string for showAiPanel to return, while no text at all is a
        // rejection and not an empty string.
        _frame->pop(*result);
    } else {
        _frame->reject();
    }
}

void AiPanelBody::_onBillingSettled(const AiBillingResult &result) {
    // The notifier is told before the closed test, so a charge that arrives after the sheet has
    // closed is still passed on; only the visible feedback is dropped.
    if (_options.services.billingNotifier) _options.services.billingNotifier->settle(result);
    if (_closed) return;
    QWidget *host = _frame ? _frame->parentWidget() : this;
    showAiBillingSettlementFeedback(host, result);
}

} // namespace inkvale
