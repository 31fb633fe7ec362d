/*
 * Runs a panel that requests cover pictures through injected callbacks, polls for the ones that
 * timed out, and saves the picked one. The members hold the state and the widgets only mirror it:
 * code changes the members first, then calls _refresh for the fixed controls and
 * _rebuildCandidates for the result cards. Generation, recovery and applying are coroutines on the
 * UI side, so state can change while they wait. _generation and _applyRun are copied before a wait
 * and compared after it, which lets an outdated answer be dropped.
 */
#include "features/cover/presentation/cover_ai_options_sheet.h"

#include "app/platform/app_clock.h"
#include "app/platform/ui_task.h"
#include "app/shell/app_snack_bar.h"
#include "app/theme_service.h"
#include "features/ai/data/ai_error_feedback.h"
#include "l10n/localization_runtime.h"
#include "shared/data/network_image_loader.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_panel_switch.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScreen>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace inkvale {

namespace {

// Logical pixels. _loadPreview multiplies them by the device pixel ratio before it scales a
// picture.
constexpr int previewWidth = 160;
constexpr int previewHeight = 240; // 2 : 3

// Keys go through Latin-1, so they must stay plain ASCII literals; `named` fills the placeholders
// of the localized string.
QString text(const char *key, const QHash<QString, QString> &named = {}) {
    return appText(QString::fromLatin1(key), named);
}

// Read from the theme at each call and not cached, so a callback that uses these gets the colour
// of the moment.
QColor errorColor() { return ThemeService::instance()->theme().scheme.error; }
QColor primaryColor() { return ThemeService::instance()->theme().scheme.primary; }

// Plain text is forced because QLabel would otherwise guess the format, and a message that
// contains angle brackets could be rendered as markup.
QLabel *wrappedLabel(const QString &content, QWidget *parent, const QString &key = {}) {
    auto *label = new QLabel(content, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!key.isEmpty()) label->setObjectName(key);
    return label;
}

void setTextColor(QLabel *label, const QColor &color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// The status line of a generation failure, by its kind.
QString generationFailureText(const std::exception_ptr &error) {
    try {
        // Rethrowing is the way to get the type back out of an exception_ptr. The pointer must not
        // be null here; _generate calls this only when the run gave no result, so an exception was
        // caught. Anything that matches none of the named types is reported as a network failure.
        std::rethrow_exception(error);
    } catch (const AiInsufficientPointsException &) {
        return aiDisplayErrorMessage(QStringLiteral("insufficient_credits"));
    } catch (const AiAuthRequiredException &) {
        return aiDisplayErrorMessage(QStringLiteral("unauthorized"));
    } catch (const AiGatewayException &gateway) {
        return aiDisplayErrorMessage(gateway.code(), text("i18nCoverGenerateFailed"));
    } catch (...) {
        return text("i18nCoverNetworkFailed");
    }
}

} // namespace

// A null clock falls back to the system one, so the timers can use _clock unchecked. The controls
// must be built before _refresh and _rebuildCandidates run, since both dereference the widgets
// that _buildControls creates.
CoverAiOptionsSheet::CoverAiOptionsSheet(CoverAiOperations operations, std::shared_ptr<AppClock> clock,
                                         CoverAiTimings timings, QWidget *parent)
    : QWidget(parent), _operations(std::move(operations)), _clock(clock ? std::move(clock) : AppClock::system()),
      _timings(timings) {
    setObjectName(QStringLiteral("cover-ai-options"));
    // Holds the keyboard while its controls are disabled; never in the Tab order.
    setFocusPolicy(Qt::ClickFocus);
    setAccessibleName(text("i18nCoverGenerateTitle"));
    _buildControls();
    _refresh();
    _rebuildCandidates();
}

// The flag goes down before the timers are dropped: a tick callback that still gets to run sees
// false, or an expired weak pointer, and returns before it touches a member.
CoverAiOptionsSheet::~CoverAiOptionsSheet() {
    *_alive = false;
    _ticker.reset();
    _recoverTimer.reset();
}

// Creates the fixed widgets once and wires them. Texts and enabled states that depend on the
// current state are left to _refresh, and the candidate area stays empty until _rebuildCandidates
// fills it.
void CoverAiOptionsSheet::_buildControls() {
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("cover-ai-scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // As tall as its content, up to the cap below; it scrolls beyond that.
    scroll->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    outer->addWidget(scroll);
    auto *body = new QWidget(scroll);
    _body = body;
    scroll->setWidget(body);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    // At most 78 % of the screen's height.
    if (const QScreen *screen = this->screen()) setMaximumHeight(int(screen->availableGeometry().height() * 0.78));

    auto *title = wrappedLabel(text("i18nCoverGenerateTitle"), body);
    title->setFont(sharedTextFont(SharedTextRole::titleMedium, 600));
    column->addWidget(title);
    column->addWidget(wrappedLabel(text("i18nCoverGenerateDescription"), body));

    column->addWidget(wrappedLabel(text("i18nCoverGenerateCount"), body));
    _countRow = new QWidget(body);
    _countRow->setObjectName(QStringLiteral("cover-ai-count"));
    _countRow->setAccessibleName(text("i18nCoverGenerateCount"));
    auto *segments = new QHBoxLayout(_countRow);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    _countGroup = new QButtonGroup(this);
    _countGroup->setExclusive(true);
    // The button id is the count itself, so idClicked delivers the new value directly and _refresh
    // can compare ids with _count.
    for (int value = 1; value <= 3; ++value) {
        auto *segment = new QPushButton(text("i18nCoverCountUnit", {{QStringLiteral("count"), QString::number(value)}}),
                                        _countRow);
        segment->setObjectName(QStringLiteral("cover-ai-count-%1").arg(value));
        segment->setCheckable(true);
        segment->setChecked(value == _count);
        segment->setProperty("appButton", QStringLiteral("outlined"));
        segment->setAccessibleName(text("i18nCoverGenerateCount") + QStringLiteral(": ") + segment->text());
        _countGroup->addButton(segment, value);
        segments->addWidget(segment, 1);
    }
    // idClicked reacts to clicks only. The setChecked calls in _refresh therefore do not come back
    // here and cannot invalidate anything.
    connect(_countGroup, &QButtonGroup::idClicked, this, [this](int value) {
        if (value == _count) return;
        _count = value;
        _invalidateCandidates();
    });
    column->addWidget(_countRow);
    auto *hint = wrappedLabel(text("i18nCoverBillingHint"), body, QStringLiteral("cover-ai-count-hint"));
    hint->setFont(sharedTextFont(SharedTextRole::bodySmall));
    column->addWidget(hint);

    // Builds one labelled switch bound to a bool. The connection keeps the raw pointer after this
    // function returns, so `value` must point to a member of the sheet, never to a local.
    const auto switchRow = [&](const char *key, const QString &name, bool *value) {
        auto *row = new QWidget(body);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto *label = wrappedLabel(text(key), row);
        line->addWidget(label, 1);
        auto *toggle = new SharedPanelSwitch(row);
        toggle->setObjectName(name);
        toggle->setAccessibleName(text(key));
        toggle->setChecked(*value);
        label->setBuddy(toggle);
        // toggled also fires for changes made in code, unlike a click signal; the comparison keeps
        // a change that brings no new value from discarding the candidates.
        connect(toggle, &QAbstractButton::toggled, this, [this, value](bool on) {
            if (*value == on) return;
            *value = on;
            _invalidateCandidates();
        });
        line->addWidget(toggle, 0);
        column->addWidget(row);
        return toggle;
    };
    _authorSwitch = switchRow("i18nCoverDrawAuthor", QStringLiteral("cover-ai-author"), &_drawAuthor);
    _peopleSwitch = switchRow("i18nCoverExcludePeople", QStringLiteral("cover-ai-no-people"), &_excludePeople);

    column->addWidget(wrappedLabel(text("i18nCoverNotes"), body));
    _notes = new QPlainTextEdit(body);
    _notes->setObjectName(QStringLiteral("cover-ai-notes"));
    _notes->setAccessibleName(text("i18nCoverNotes"));
    _notes->setPlaceholderText(text("i18nCoverNotes"));
    _notes->setTabChangesFocus(true);
    _notes->setFixedHeight(_notes->fontMetrics().lineSpacing() * 2 + 18);
    // Each edit of the notes counts as a changed option, so pictures made from the earlier text
    // are cleared while the user types.
    connect(_notes, &QPlainTextEdit::textChanged, this, [this] { _invalidateCandidates(); });
    column->addWidget(_notes);

    _generateButton = new QPushButton(body);
    _generateButton->setObjectName(QStringLiteral("cover-ai-generate"));
    _generateButton->setProperty("appButton", QStringLiteral("filled"));
    _generateButton->setMinimumHeight(40);
    connect(_generateButton, &QPushButton::clicked, this, [this] { detachTask(this, _generate(), QStringLiteral("cover")); });
    column->addWidget(_generateButton);

    _waitingHint = wrappedLabel(QString(), body, QStringLiteral("cover-ai-waiting-hint"));
    column->addWidget(_waitingHint);
    _statusLabel = wrappedLabel(QString(), body, QStringLiteral("cover-ai-status"));
    column->addWidget(_statusLabel);

    _candidateArea = new QWidget(body);
    _candidateArea->setObjectName(QStringLiteral("cover-ai-candidates"));
    _candidateLayout = new QVBoxLayout(_candidateArea);
    _candidateLayout->setContentsMargins(0, 4, 0, 0);
    _candidateLayout->setSpacing(12);
    column->addWidget(_candidateArea);
    column->addStretch(1);
}

// Writes the current state into the fixed controls and never touches the candidate cards. Call it
// after any change to _generating, _pendingIds, _count, _elapsed or _status; it can be repeated
// freely and also runs on every tick of the elapsed counter.
void CoverAiOptionsSheet::_refresh() {
    // Options are locked both while a run is waiting and while timed-out pictures are still polled
    // for, so they keep matching the pictures that are yet to arrive.
    const bool locked = _generating || isRecovering();
    // A control that is about to be disabled would push the keyboard out of the sheet, where
    // its host could no longer give it back on closing: the sheet holds it meanwhile.
    if (QWidget *focused = QApplication::focusWidget(); locked && focused && focused != this && isAncestorOf(focused)) {
        setFocus(Qt::OtherFocusReason);
    }
    for (QAbstractButton *segment : _countGroup->buttons()) {
        segment->setEnabled(!locked);
        segment->setChecked(_countGroup->id(segment) == _count);
    }
    _authorSwitch->setEnabled(!locked);
    _peopleSwitch->setEnabled(!locked);
    _notes->setReadOnly(locked);
    _notes->setEnabled(!locked);
    _generateButton->setEnabled(!locked);
    if (_generating) {
        _generateButton->setText(text("i18nCoverGenerating"));
        _generateButton->setIcon(QIcon());
    } else {
        const bool recovering = isRecovering();
        _generateButton->setText(recovering ? text("i18nCoverRecovering")
                                            : text("i18nCoverGenerateAction",
                                                   {{QStringLiteral("count"), QString::number(_count)}}));
        _generateButton->setIcon(sharedLineIcon(QStringLiteral("autoAwesome"), SharedSchemeColors::current().onPrimary, 18));
    }
    _generateButton->setAccessibleName(_generateButton->text());
    _waitingHint->setVisible(_generating);
    _waitingHint->setText(text("coverAiWaitingHint", {{QStringLiteral("seconds"), QString::number(_elapsed)}}));
    _statusLabel->setVisible(_status.has_value());
    _statusLabel->setText(_status.value_or(QString()));
}

// Throws all cards away and builds them again from the members, so no card is ever updated in
// place. Any change to _candidates, _applyingId, _applyError, _storingId, _lastStore or _lateSave
// needs this call to become visible. The price is that each rebuild also starts the preview loads
// anew.
void CoverAiOptionsSheet::_rebuildCandidates() {
    while (QLayoutItem *item = _candidateLayout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Out of the sheet at once; deleted later, as its own button may be what asked.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        // takeAt hands over ownership of the layout item but not of its widget, which is why the
        // two are released separately.
        delete item;
    }
    _candidateArea->setVisible(!_candidates.isEmpty());
    if (_candidates.isEmpty()) {
        updateGeometry();
        return;
    }
    auto *header = new QWidget(_candidateArea);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    auto *choose = wrappedLabel(text("i18nCoverChooseOne"), header);
    choose->setFont(sharedTextFont(SharedTextRole::titleSmall, 600));
    row->addWidget(choose, 1);
    auto *regenerate = new QPushButton(text("i18nCoverRegenerate"), header);
    regenerate->setObjectName(QStringLiteral("cover-ai-regenerate"));
    regenerate->setAccessibleName(regenerate->text());
    regenerate->setProperty("appButton", QStringLiteral("text"));
    sharedBindLineIcon(regenerate, QStringLiteral("restart"), [] { return primaryColor(); }, 18);
    // Regenerating clears the list, so it is held back while a picture is being saved, including a
    // save that has outlived its deadline.
    regenerate->setEnabled(!isApplying() && !_lateSave && !_generating && !isRecovering());
    connect(regenerate, &QPushButton::clicked, this, [this] { detachTask(this, _generate(), QStringLiteral("cover")); });
    row->addWidget(regenerate, 0);
    _candidateLayout->addWidget(header);
    if (_applyError) {
        auto *error = wrappedLabel(*_applyError, _candidateArea, QStringLiteral("cover-ai-apply-error"));
        setTextColor(error, errorColor());
        _candidateLayout->addWidget(error);
    }
    auto *disclosure = wrappedLabel(text("aiGeneratedDisclosure"), _candidateArea, QStringLiteral("cover-ai-generated-disclosure"));
    disclosure->setFont(sharedTextFont(SharedTextRole::bodySmall));
    _candidateLayout->addWidget(disclosure);
    for (int i = 0; i < _candidates.size(); ++i) _candidateLayout->addWidget(_buildCandidateCard(i));
    updateGeometry();
}

// Builds the card for one entry of _candidates; `index` must be in range. Object names count from
// 0 while the visible label counts from 1, so index 0 is shown as number 1.
QWidget *CoverAiOptionsSheet::_buildCandidateCard(int index) {
    const CoverImageCandidate &candidate = _candidates.at(index);
    // An empty optional never equals a value, so with no save running this is false for every
    // card, even one whose id is an empty string.
    const bool applyingThis = _applyingId == candidate.candidateId;
    auto *card = new QFrame(_candidateArea);
    card->setObjectName(QStringLiteral("cover-ai-candidate-%1").arg(index));
    const SharedSchemeColors colors = SharedSchemeColors::current();
    // The id selector confines the border to the frame; a bare rule would be inherited by the
    // labels and buttons inside. For index 0 during a save it yields "#cover-ai-candidate-0" with
    // a 2px border, otherwise 1px.
    card->setStyleSheet(QStringLiteral("#cover-ai-candidate-%1 { border: %2px solid %3; border-radius: 12px; }")
                            .arg(index)
                            .arg(applyingThis ? 2 : 1)
                            .arg((applyingThis ? colors.primary : colors.outlineVariant).name()));
    card->setProperty("coverAiBorder", applyingThis ? 2 : 1);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    auto *header = new QHBoxLayout;
    auto *label = new QLabel(text("i18nCoverCandidateLabel", {{QStringLiteral("number"), QString::number(index + 1)}}), card);
    label->setObjectName(QStringLiteral("cover-ai-candidate-label-%1").arg(index));
    label->setFont(sharedTextFont(SharedTextRole::titleSmall, 700));
    header->addWidget(label, 1);
    if (applyingThis) {
        header->addWidget(new SharedProgressRing(14, colors.primary, card), 0);
        auto *saving = new QLabel(text("i18nCoverSaving"), card);
        saving->setObjectName(QStringLiteral("cover-ai-saving-%1").arg(index));
        header->addWidget(saving, 0);
    }
    column->addLayout(header);

    auto *preview = new QLabel(card);
    preview->setObjectName(QStringLiteral("cover-ai-preview-%1").arg(index));
    preview->setFixedSize(previewWidth, previewHeight);
    preview->setAlignment(Qt::AlignCenter);
    preview->setWordWrap(true);
    preview->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;").arg(colors.surfaceContainer.name()));
    column->addWidget(preview, 0, Qt::AlignHCenter);
    // The task gets its own copy of the candidate and a guarded pointer to this label, so clearing
    // the list or rebuilding the cards during the load does not leave it with dangling data.
    detachTask(this, _loadPreview(preview, candidate), QStringLiteral("cover"));

    auto *buttons = new QHBoxLayout;
    // The error belongs to the sheet and not to one candidate, so after a failed save every card
    // offers the retry wording.
    auto *apply = new QPushButton(_applyError ? text("i18nCoverRetrySave") : text("i18nCoverUseThis"), card);
    apply->setObjectName(QStringLiteral("cover-ai-apply-%1").arg(index));
    apply->setAccessibleName(apply->text() + QStringLiteral(" · ") + label->text());
    apply->setProperty("appButton", QStringLiteral("filled"));
    apply->setEnabled(!isApplying() && !_lateSave);
    // Captures the candidate by value: the reference above points into _candidates, which may be
    // cleared or grow before the click arrives.
    connect(apply, &QPushButton::clicked, this,
            [this, candidate] { detachTask(this, _apply(candidate), QStringLiteral("cover")); });
    buttons->addWidget(apply, 1);
    const bool storingThis = _storingId == candidate.candidateId;
    auto *store = new QPushButton(storingThis ? text("coverAiSaveOriginalBusy") : text("coverAiSaveOriginal"), card);
    store->setObjectName(QStringLiteral("cover-ai-save-original-%1").arg(index));
    store->setAccessibleName(store->text() + QStringLiteral(" · ") + label->text());
    store->setProperty("appButton", QStringLiteral("outlined"));
    if (!storingThis) sharedBindLineIcon(store, QStringLiteral("download"), [] { return primaryColor(); }, 18);
    store->setEnabled(!_storingId && !isApplying() && !_lateSave);
    connect(store, &QPushButton::clicked, this,
            [this, candidate] { detachTask(this, _saveOriginal(candidate), QStringLiteral("cover")); });
    buttons->addWidget(store, 1);
    column->addLayout(buttons);

    // Matched by candidate id and not by index, so the notice stays with its picture across
    // rebuilds.
    if (_lastStore && _lastStore->first == candidate.candidateId) {
        auto *notice = wrappedLabel(_lastStore->second ? text("coverAiSaveOriginalDone") : text("coverAiSaveOriginalFailed"),
                                    card, QStringLiteral("cover-ai-save-original-notice-%1").arg(index));
        notice->setFont(sharedTextFont(SharedTextRole::bodySmall));
        setTextColor(notice, _lastStore->second ? colors.primary : errorColor());
        column->addWidget(notice);
    }
    return card;
}

UiTask<> CoverAiOptionsSheet::_loadPreview(QPointer<QLabel> box, CoverImageCandidate candidate) {
    QImage image;
    std::optional<QString> failure;
    if (const std::optional<QByteArray> bytes = candidate.previewBytes(); bytes && !bytes->isEmpty()) {
        const NetworkImagePolicy policy;
        image = co_await NetworkImageLoader::decodeOffThread(*bytes, policy);
        if (image.isNull()) failure = text("i18nCoverPreviewFailed");
    } else if (candidate.thumbnailUri.startsWith(QLatin1String("https://"))) {
        image = co_await NetworkImageLoader::shared().load(candidate.thumbnailUri);
        if (image.isNull()) failure = text("i18nCoverPreviewFailed");
    } else {
        failure = text("i18nCoverPreviewUnavailable");
    }
    // The card may have been replaced or the sheet closed during the wait; the guarded pointer is
    // then null and the picture is dropped.
    if (!box) co_return;
    if (failure) {
        box->setText(*failure);
        box->setAccessibleName(*failure);
        co_return;
    }
    // Scales in device pixels and then tags the pixmap with the ratio, which keeps it sharp on
    // dense screens. At ratio 2 the limit is 320 x 480: a 1024 x 1024 picture becomes 320 x 320
    // and is shown as 160 x 160, centred in the box.
    const qreal ratio = box->devicePixelRatioF();
    QPixmap picture = QPixmap::fromImage(image.scaled(QSize(previewWidth, previewHeight) * ratio, Qt::KeepAspectRatio,
                                                      Qt::SmoothTransformation));
    picture.setDevicePixelRatio(ratio);
    box->setPixmap(picture);
}

// Starts a run and carries it to its end: old results are cleared, the options are copied into a
// request, the answer or exception is awaited, and any timed-out operations are handed to the
// recovery polling. Both the generate and the regenerate button land here, so the first line is
// what prevents two runs at once.
UiTask<> CoverAiOptionsSheet::_generate() {
    if (_generating || isRecovering() || !_operations.generate) co_return;
    const int generation = ++_generation;
    // Set before the first wait, so a second click finds the flag already up and returns.
    _generating = true;
    _status.reset();
    _statusIsRecovering = false;
    _candidates.clear();
    _applyError.reset();
    _pendingIds.clear();
    _startElapsedTicker();
    _refresh();
    _rebuildCandidates();

    CoverAiGenerateRequest request;
    request.count = _count;
    request.drawAuthor = _drawAuthor;
    request.excludePeople = _excludePeople;
    request.notes = TextRules::trim(_notes->toPlainText());
    // Read here, before the flag is reset further down. Changing any option also clears it, so it
    // is true only for an unchanged repeat of an expired run.
    request.repeatLastRun = _lastRunUnanswered;
    std::optional<CoverAiGeneration> result;
    std::exception_ptr failure;
    try {
        auto generating = _operations.generate(request);
        result = co_await std::move(generating);
    } catch (...) {
        // The exception is kept and examined later, so that stopping the ticker and clearing
        // _generating happen on the same path for success and failure.
        failure = std::current_exception();
    }
    _stopElapsedTicker();
    _generating = false;
    // Another generation number means the results were invalidated meanwhile and the state is
    // already reset. Only the lock needs lifting; writing the answer would bring back pictures for
    // other options.
    if (generation != _generation) {
        _refresh();
        co_return;
    }
    _lastRunUnanswered = false;
    QStringList pending;
    if (result) {
        _candidates = result->candidates;
        // Fewer pictures than requested is still a success: with 3 requested and 2 returned, both
        // are shown and the status names the two numbers. The missing one may be listed in
        // pendingOperationIds and then be polled for.
        if (_candidates.size() < request.count) {
            _status = text("i18nCoverPartialResult", {{QStringLiteral("requested"), QString::number(request.count)},
                                                      {QStringLiteral("actual"), QString::number(_candidates.size())}});
        }
        pending = result->pendingOperationIds;
    } else {
        try {
            // The order of the handlers matters. CoverAiGenerationTimeout derives from
            // AiImageTimeoutException, whose own id is just the first of the list; if the base
            // came first, a run with three timed-out variants would poll for one and lose two.
            std::rethrow_exception(failure);
        } catch (const CoverAiGenerationTimeout &timeout) {
            pending = timeout.operationIds();
            _status = text("coverAiRecovering");
            _statusIsRecovering = true;
        } catch (const AiImageTimeoutException &timeout) {
            pending = {timeout.operationId()};
            _status = text("coverAiRecovering");
            _statusIsRecovering = true;
        } catch (...) {
            _status = generationFailureText(failure);
        }
    }
    // A timeout can carry an empty id, for instance when it was built from an empty list. Left in,
    // that entry would keep isRecovering() true and be asked for on every poll.
    pending.removeAll(QString());
    // Must come before _refresh: it fills _pendingIds, so the controls pass from generating to
    // recovering without being unlocked in between.
    if (!pending.isEmpty() && _operations.recover) _startRecoverPolling(pending);
    _refresh();
    _rebuildCandidates();
}

void CoverAiOptionsSheet::_startElapsedTicker() {
    _ticker.reset();
    _elapsed = 0;
    _scheduleTick();
}

// Each tick arms the next one. _elapsed counts ticks and is shown as seconds, which holds as long
// as tickMs is 1000, its default. Resetting _ticker ends the chain.
void CoverAiOptionsSheet::_scheduleTick() {
    const std::weak_ptr<bool> alive = _alive;
    _ticker = _clock->schedule(_timings.tickMs, [this, alive] {
        const std::shared_ptr<bool> still = alive.lock();
        if (!still || !*still) return;
        ++_elapsed;
        _refresh();
        _scheduleTick();
    });
}

void CoverAiOptionsSheet::_stopElapsedTicker() { _ticker.reset(); }

// `operationIds` should not be empty, because a non-empty _pendingIds is what marks the sheet as
// recovering and locks its options.
void CoverAiOptionsSheet::_startRecoverPolling(QStringList operationIds) {
    _recoverTimer.reset();
    _pendingIds = std::move(operationIds);
    _recoverAttempts = 0;
    _scheduleRecoverTick();
}

// Arms one poll, which arms its successor until the limit is passed. With the defaults of 8000 ms
// and 15 polls, ticks 1 to 15 fall at 8 to 120 seconds and may ask; tick 16, at 128 seconds, gives
// up and unlocks the options.
void CoverAiOptionsSheet::_scheduleRecoverTick() {
    const std::weak_ptr<bool> alive = _alive;
    _recoverTimer = _clock->schedule(_timings.recoverIntervalMs, [this, alive] {
        const std::shared_ptr<bool> still = alive.lock();
        if (!still || !*still) return;
        ++_recoverAttempts;
        if (_recoverAttempts > _timings.maxRecoverPolls) {
            _stopRecoverPolling();
            // The same options again ask the gateway for these operations, not new ones.
            _lastRunUnanswered = true;
            _status = text("coverAiRecoverExpired");
            _statusIsRecovering = false;
            _refresh();
            _rebuildCandidates();
            return;
        }
        // Armed before the recovery call, so that a call which finds the last picture can cancel
        // this timer through _stopRecoverPolling. In the opposite order a call that finished at
        // once would stop the polling and the timer would then start again.
        _scheduleRecoverTick();
        // One call at a time: a tick while one runs is counted and skipped.
        if (!_recoverInFlight) detachTask(this, _tryRecover(), QStringLiteral("cover"));
    });
}

// Asks once for each pending operation, one after another, and shows each picture as soon as it
// arrives. The caller ensures through _recoverInFlight that two passes do not overlap.
UiTask<> CoverAiOptionsSheet::_tryRecover() {
    if (!_operations.recover) co_return;
    const int generation = _generation;
    _recoverInFlight = true;
    // Every pending variant in order; an answered one leaves the list.
    const QStringList asked = _pendingIds;
    // Walks a copy, because _pendingIds shrinks inside the loop and may be emptied by another tick
    // during a wait.
    for (const QString &operationId : asked) {
        QList<CoverImageCandidate> found;
        try {
            auto recovering = _operations.recover(operationId);
            found = co_await std::move(recovering);
        } catch (...) {
            // Silent: the next tick asks again.
        }
        // Checked after each wait. If the polling expired meanwhile, the list is empty and this
        // late answer is dropped along with the rest of the pass.
        if (generation != _generation || !_pendingIds.contains(operationId)) break;
        // A failed call and an operation without a result both end up here with an empty list; the
        // id stays pending for the next pass.
        if (found.isEmpty()) continue;
        _pendingIds.removeAll(operationId);
        // Worked out before _showCandidates, which fills _candidates and would make the first test
        // false.
        const bool first = _candidates.isEmpty() || _statusIsRecovering;
        _showCandidates(std::move(found));
        if (first) {
            _status.reset();
            _statusIsRecovering = false;
        }
        _applyError.reset();
        // Clearing the polling before _refresh lets that same refresh unlock the controls.
        if (_pendingIds.isEmpty()) _stopRecoverPolling();
        _refresh();
        _rebuildCandidates();
    }
    // The loop is left by break or by its end, so this is always reached. Returning from inside it
    // would keep the flag up, and later ticks would be counted without asking for anything.
    _recoverInFlight = false;
}

// Appends only ids that are not shown yet, so the existing entry wins and cards keep their
// position. As the list grows during the loop, a repeated id within the new batch is dropped too.
void CoverAiOptionsSheet::_showCandidates(QList<CoverImageCandidate> candidates) {
    for (CoverImageCandidate &candidate : candidates) {
        const bool known = std::any_of(_candidates.cbegin(), _candidates.cend(), [&](const CoverImageCandidate &shown) {
            return shown.candidateId == candidate.candidateId;
        });
        if (!known) _candidates.append(std::move(candidate));
    }
}

// Emptying the ids is what ends the recovering state; the caller still has to refresh the
// controls.
void CoverAiOptionsSheet::_stopRecoverPolling() {
    _recoverTimer.reset();
    _pendingIds.clear();
}

// Called when an option changes, since the shown pictures no longer match. Raising _generation
// makes answers still under way count as outdated. A running save is left alone: it follows
// _applyRun, so its outcome still arrives.
void CoverAiOptionsSheet::_invalidateCandidates() {
    ++_generation;
    _lastRunUnanswered = false;
    // Taken before the clearing below. With nothing on show, typing in the notes skips the rebuild
    // at each keystroke.
    const bool hadAny = !_candidates.isEmpty() || _status || _applyError;
    _candidates.clear();
    _status.reset();
    _statusIsRecovering = false;
    _applyError.reset();
    _refresh();
    if (hadAny) _rebuildCandidates();
}

// Saves one candidate through the apply callback and reports success to the host through
// onFinished. Failure or a passed deadline leaves the sheet open with an error and retry buttons.
UiTask<> CoverAiOptionsSheet::_apply(CoverImageCandidate candidate) {
    if (isApplying() || !_operations.apply) co_return;
    const int run = ++_applyRun;
    _applyingId = candidate.candidateId;
    _applyError.reset();
    _rebuildCandidates();

    // The save races a deadline; whichever ends first decides what the sheet shows. The save
    // runs on its own, so one under way when the deadline passes still completes; until it
    // does, no second save starts, and a late success still closes the sheet as applied.
    const auto race = std::make_shared<detail::CoverAiApplyRace>();
    // The first caller settles the race and later calls do nothing. The race object is shared by
    // the save, the timer and this coroutine, so it stays valid for whichever of them ends last.
    const auto finish = [race](bool succeeded) {
        if (race->done) return;
        race->done = true;
        race->succeeded = succeeded;
        emit race->decided();
    };
    const QPointer<CoverAiOptionsSheet> self(this);
    // Acts only on a save that the deadline has overtaken. After one that ended in time _lateSave
    // is false and this does nothing, so onFinished is not called a second time. The guarded
    // pointer covers a sheet closed in the meantime.
    const auto ended = [self, run](bool succeeded) {
        if (!self || !self->_lateSave || run != self->_applyRun) return;
        self->_lateSave = false;
        if (succeeded) {
            self->_applyError.reset();
            if (self->onFinished) self->onFinished(true);
            return;
        }
        self->_rebuildCandidates();
    };
    // The lambda captures nothing and takes everything as parameters: those are copied into the
    // coroutine's frame, while captures would die with the temporary lambda at the end of this
    // statement. Unlike the other tasks here, it is not given the sheet.
    detachTask([](std::function<QCoro::Task<>(CoverImageCandidate)> apply, CoverImageCandidate picked,
                  std::function<void(bool)> done, std::function<void(bool)> late) -> QCoro::Task<> {
        try {
            auto applying = apply(std::move(picked));
            co_await std::move(applying);
        } catch (...) {
            // `done` goes first so that the race is settled before `late` looks at _lateSave. The
            // exception is then passed on and remains visible to whoever holds the task.
            done(false);
            late(false);
            throw;
        }
        done(true);
        late(true);
    }(_operations.apply, candidate, finish, ended), QStringLiteral("cover"));
    std::unique_ptr<AppTimerHandle> deadline = _clock->schedule(_timings.applyDeadlineMs, [race, finish] {
        // Recorded before finish, because finish emits the signal that wakes the waiting
        // coroutine, and that one reads byDeadline to set _lateSave.
        if (!race->done) race->byDeadline = true;
        finish(false);
    });
    // A save that ended without waiting has already emitted the signal; awaiting it now would wait
    // for an emission that never comes.
    if (!race->done) co_await qCoro(race.get(), &detail::CoverAiApplyRace::decided);
    deadline.reset();
    if (run != _applyRun) co_return;
    _applyingId.reset();
    if (race->succeeded) {
        // The host closes the sheet: nothing of it is touched after this.
        if (onFinished) onFinished(true);
        co_return;
    }
    _applyError = text("i18nCoverApplyFailed");
    // Past the deadline the save may still be running: the sheet may close, but no second
    // save starts until this one has ended.
    _lateSave = race->byDeadline;
    // Shows the error. While a late save still runs the retry buttons appear but stay disabled,
    // until `ended` clears _lateSave and rebuilds once more.
    _rebuildCandidates();
}

UiTask<> CoverAiOptionsSheet::_saveOriginal(CoverImageCandidate candidate) {
    // One gallery store at a time for the whole sheet. The id is set before the rebuild, so that
    // the new cards show the busy text and have their store buttons disabled.
    if (_storingId) co_return;
    _storingId = candidate.candidateId;
    _lastStore.reset();
    _rebuildCandidates();
    std::optional<bool> stored = false;
    if (_operations.gallery) {
        try {
            auto storing = _operations.gallery(candidate);
            if (!co_await std::move(storing)) stored.reset();
        } catch (...) {
            stored = false;
        }
    }
    _storingId.reset();
    if (stored) _lastStore = std::make_pair(candidate.candidateId, *stored);
    _rebuildCandidates();
}

// The scroll area's content decides the height, limited by the cap set in _buildControls. With
// 1000 pixels of screen the cap is 780, so content of 900 gives 780 and content of 400 gives 402.
// Before the body exists the base class answers.
QSize CoverAiOptionsSheet::sizeHint() const {
    const QSize content = _body ? _body->sizeHint() : QWidget::sizeHint();
    return {content.width(), std::min(content.height() + 2, maximumHeight())};
}

// Refusing also shows a message, so ask only when a close is really intended. A save past its
// deadline does not block closing, since _applyingId is cleared by then, and neither does storing
// to the gallery.
bool CoverAiOptionsSheet::mayClose() {
    if (!_generating && !isRecovering() && !isApplying()) return true;
    AppSnackBar::show(this, text("coverAiWaitingBlocked"));
    return false;
}

// Accepts the sheet itself or a widget that holds it at any depth. Null content, or content
// without such a sheet, may close.
bool coverCloseGuard(QWidget *content) {
    if (!content) return true;
    auto *sheet = qobject_cast<CoverAiOptionsSheet *>(content);
    if (!sheet) sheet = content->findChild<CoverAiOptionsSheet *>();
    return !sheet || sheet->mayClose();
}

} // namespace inkvale
