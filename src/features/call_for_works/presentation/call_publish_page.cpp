/*
 * Collects the fields of a call in a form and creates a new call, or updates the one whose id the
 * page was given. The first show starts the organization lookup, and an edit also fetches its
 * stored call once the user is signed in. Input runs from form() through _validate and
 * callDraftFromForm to the repository, and a success replaces the page with the call's detail. The
 * asynchronous steps only change state flags and then call _render, which picks the one view to
 * show. Generation and busy flags keep late answers and repeated clicks from interfering.
 */
#include "features/call_for_works/presentation/call_publish_page.h"

#include "app/navigation/app_router.h"
#include "app/platform/app_clock.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_snack_bar.h"
#include "app/theme_service.h"
#include "features/call_for_works/data/call_repository.h"
#include "features/call_for_works/data/publisher_organization_repository.h"
#include "features/call_for_works/presentation/call_cards.h"
#include "features/call_for_works/presentation/call_error_message.h"
#include "features/call_for_works/presentation/call_page_chrome.h"
#include "features/community/presentation/community_state_panel.h"
#include "features/social_core/domain/social_api_exception.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_app_button.h"
#include "shared/presentation/shared_feature_scaffold.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_rounded_box.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

namespace inkvale {

namespace {

const QString &publishSource() {
    static const QString source = QStringLiteral("call.publish");
    return source;
}

const AppColorScheme &publishScheme() { return ThemeService::instance()->theme().scheme; }

// Text of nothing but whitespace counts as absent, so an untouched optional field and one filled
// with spaces give the same draft. Other text comes back trimmed.
std::optional<QString> emptyToNull(const QString &text) {
    const QString trimmed = TextRules::trim(text);
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

QLabel *publishLabel(const QString &role, const QString &name, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    // Plain text keeps characters such as < in a label from being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setProperty("appText", role);
    return label;
}

QPlainTextEdit *publishArea(const QString &name, int minLines, int maxLines, QWidget *parent) {
    auto *area = new QPlainTextEdit(parent);
    area->setObjectName(name);
    area->setTabChangesFocus(true);
    area->setProperty("appField", true);
    // The height limits follow the font: with a line spacing of 20, an area of 2 to 4 lines is
    // between 56 and 96 pixels high, the extra 16 included.
    const int line = area->fontMetrics().lineSpacing();
    area->setMinimumHeight(line * minLines + 16);
    area->setMaximumHeight(line * maxLines + 16);
    return area;
}

} // namespace

// Reads a whole number with an optional sign, in decimal or, after 0x, in hexadecimal: " 0x1F "
// gives 31 and "-12" gives -12. Empty text, any other character, as in "12k", and a number outside
// the 64-bit range give nullopt; no part of the text is used on its own.
std::optional<qint64> callPublishParseInt64(const QString &raw) {
    const QString text = TextRules::trim(raw);
    qsizetype at = 0;
    bool negative = false;
    if (at < text.size() && (text.at(at) == QLatin1Char('+') || text.at(at) == QLatin1Char('-'))) {
        negative = text.at(at) == QLatin1Char('-');
        ++at;
    }
    int base = 10;
    // The prefix needs two characters left, so a lone "0" stays a decimal zero.
    if (text.size() - at >= 2 && text.at(at) == QLatin1Char('0') &&
        (text.at(at + 1) == QLatin1Char('x') || text.at(at + 1) == QLatin1Char('X'))) {
        base = 16;
        at += 2;
    }
    // Nothing is left after the sign or prefix in "", "-" or "0x", and none of these is a number.
    if (at >= text.size()) return std::nullopt;
    // Accumulated as a negative number, which reaches the minimum of the range too.
    qint64 value = 0;
    const qint64 floor = std::numeric_limits<qint64>::min();
    for (; at < text.size(); ++at) {
        const char16_t c = text.at(at).unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9') digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f') digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F') digit = c - u'A' + 10;
        if (digit < 0) return std::nullopt;
        // Tests for overflow before multiplying, as signed overflow is undefined. Division rounds
        // towards zero, which makes the bound exact: in decimal, with value at
        // -922337203685477580, a digit 8 still passes and reaches the minimum, while a digit 9
        // raises the bound to -922337203685477579 and is refused.
        if (value < (floor + digit) / base) return std::nullopt;
        value = value * base - digit;
    }
    if (!negative) {
        // The minimum has no positive counterpart in 64 bits, so 9223372036854775808 without a
        // minus is out of range and negating it would overflow.
        if (value == floor) return std::nullopt;
        value = -value;
    }
    return value;
}

// Order and duplicates are kept and empty pieces are dropped: "fantasy, , crime," gives "fantasy"
// and "crime".
QStringList callSplitGenres(const QString &text) {
    QStringList genres;
    for (const QString &piece : text.split(QLatin1Char(','))) {
        const QString trimmed = TextRules::trim(piece);
        if (!trimmed.isEmpty()) genres << trimmed;
    }
    return genres;
}

// Turns raw form texts into the draft to send. With an edited call it also lists the optional
// fields that had a value before and have none now, since an absent value alone does not tell a
// field that was emptied from one that was never set. Title and summary are not in that list:
// _validate refuses them when blank.
CallDraft callDraftFromForm(const CallPublishForm &form, const std::optional<CallItem> &edited) {
    CallDraft draft;
    draft.title = TextRules::trim(form.title);
    draft.summary = TextRules::trim(form.summary);
    draft.content = emptyToNull(form.content);
    draft.genres = callSplitGenres(form.genres);
    draft.minWordCount = callPublishParseInt64(form.minWordCount);
    draft.maxWordCount = callPublishParseInt64(form.maxWordCount);
    draft.compensationKind = emptyToNull(form.compensationKind);
    draft.contractKind = emptyToNull(form.contractKind);
    draft.extraNote = emptyToNull(form.extraNote);
    draft.deadline = form.deadline;
    if (edited) {
        // A call may come without a requirement; it then had none of the values kept there, so
        // none of those keys can be listed.
        const std::optional<CallRequirement> &had = edited->requirement;
        const auto cleared = [&](const char *key, bool hadValue, bool hasValue) {
            // A call stored with a minimum of 5000 words whose field is now empty adds
            // "minWordCount"; a field that was empty before adds nothing.
            if (hadValue && !hasValue) draft.clearedFields << QLatin1String(key);
        };
        cleared("content", edited->content.has_value(), draft.content.has_value());
        cleared("minWordCount", had && had->minWordCount, draft.minWordCount.has_value());
        cleared("maxWordCount", had && had->maxWordCount, draft.maxWordCount.has_value());
        cleared("compensationKind", had && had->compensationKind, draft.compensationKind.has_value());
        cleared("contractKind", had && had->contractKind, draft.contractKind.has_value());
        cleared("extraNote", had && had->extraNote, draft.extraNote.has_value());
        cleared("deadline", edited->deadline.has_value(), draft.deadline.has_value());
    }
    return draft;
}

CallPublishDeadlineField::CallPublishDeadlineField(std::shared_ptr<AppClock> clock, QWidget *parent)
    : QWidget(parent), _clock(std::move(clock)) {
    setObjectName(QStringLiteral("callPublishDeadline"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    _field = new QPushButton(this);
    _field->setObjectName(QStringLiteral("callPublishDeadlineField"));
    _field->setProperty("appButton", QStringLiteral("outlined"));
    _field->setCursor(Qt::PointingHandCursor);
    _field->setStyleSheet(QStringLiteral("text-align: left; padding-left: 12px;"));
    connect(_field, &QPushButton::clicked, this, [this] { detachTask(this, pick(), publishSource()); });
    row->addWidget(_field, 1);
    _trailing = new QToolButton(this);
    _trailing->setObjectName(QStringLiteral("callPublishDeadlineClear"));
    _trailing->setAutoRaise(true);
    _trailing->setCursor(Qt::PointingHandCursor);
    // The small button has two jobs that follow the icon set in _render: with a date it clears it,
    // without one it opens the calendar. After clearing, the focus moves to the main button.
    connect(_trailing, &QToolButton::clicked, this, [this] {
        if (_deadline) {
            setDeadline(std::nullopt);
            _field->setFocus();
        } else {
            detachTask(this, pick(), publishSource());
        }
    });
    row->addWidget(_trailing);
    connectRetranslate(this, [this] { _render(); });
}

void CallPublishDeadlineField::setDeadline(std::optional<QDateTime> deadline) {
    // An unchanged value stops here, so deadlineChanged is emitted only for a real change.
    if (_deadline == deadline) return;
    _deadline = std::move(deadline);
    _render();
    emit deadlineChanged();
}

void CallPublishDeadlineField::setLabel(const QString &label) {
    _label = label;
    _render();
}

// Shows the date, or the label while there is no date to show. The accessible name holds both when
// there is a date, because the visible text then no longer says what the date is for.
void CallPublishDeadlineField::_render() {
    const QString value = _deadline ? callDateText(*_deadline) : QString();
    _field->setText(value.isEmpty() ? _label : value);
    _field->setAccessibleName(value.isEmpty() ? _label : _label + QStringLiteral(": ") + value);
    const QString clear = appText(MessageKeys::callPublishDeadlineClear);
    _trailing->setToolTip(_deadline ? clear : _label);
    _trailing->setAccessibleName(_deadline ? clear : _label);
    sharedBindLineIcon(_trailing, _deadline ? QStringLiteral("close") : QStringLiteral("calendar"),
                       [] { return publishScheme().onSurfaceVariant; }, 18);
}

// Opens the calendar in a popover and waits for a day. Both buttons can start it, so _picking lets
// only one run at a time; a popover closed without a day leaves the deadline as it was.
UiTask<> CallPublishDeadlineField::pick() {
    if (_picking) co_return;
    _picking = true;
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(_clock->nowMs());
    // The range runs from one day (86,400 seconds) before now to 3,650 days (315,360,000 seconds)
    // after it, as dates in local time.
    const QDate first = now.addSecs(-86'400).date();
    const QDate last = now.addSecs(315'360'000).date();
    const QDate initial = _deadline ? _deadline->date() : now.date();
    AppPopoverConfig config;
    config.title = _label;
    const auto build = [first, last, initial](AppSheetFrame &frame) -> QWidget * {
        auto *calendar = new QCalendarWidget;
        calendar->setObjectName(QStringLiteral("callPublishDeadlineCalendar"));
        calendar->setDateRange(first, last);
        // A stored deadline may lie outside the range, for example one that passed last month; the
        // nearest end is then selected instead.
        calendar->setSelectedDate(std::clamp(initial, first, last));
        calendar->setGridVisible(false);
        calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        // A mouse click emits clicked and the Enter key emits activated, so both are connected for
        // the calendar to work without a mouse.
        QObject::connect(calendar, &QCalendarWidget::clicked, &frame, [&frame](QDate day) { frame.pop(day); });
        QObject::connect(calendar, &QCalendarWidget::activated, &frame, [&frame](QDate day) { frame.pop(day); });
        return calendar;
    };
    QCoro::Task<std::optional<QVariant>> shown = AppPopover::show(this, config, build);
    const std::optional<QVariant> picked = co_await std::move(shown);
    // Released before the checks below, so that a dismissed popover does not block the next pick.
    _picking = false;
    if (!picked || !picked->canConvert<QDate>()) co_return;
    const QDate day = picked->toDate();
    if (!day.isValid()) co_return;
    // The calendar gives only a day; the deadline becomes local midnight at the start of it.
    setDeadline(QDateTime(day, QTime(0, 0)));
}

// An id makes the page an edit, and without one it creates a call. A null clock is replaced by the
// system clock; a null organization repository is allowed and means that no banner appears.
CallPublishPage::CallPublishPage(std::shared_ptr<CallRepository> repository,
                                 std::shared_ptr<PublisherOrganizationRepository> organizations, std::optional<QString> callId,
                                 std::shared_ptr<AppClock> clock, QWidget *parent)
    : QWidget(parent), _repository(std::move(repository)), _organizations(std::move(organizations)), _callId(std::move(callId)),
      _clock(clock ? std::move(clock) : AppClock::system()) {
    setObjectName(QStringLiteral("call-publish-page"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _scaffold = new SharedFeatureScaffold(720, this);
    layout->addWidget(_scaffold);
    _states = new QStackedWidget;
    _states->setObjectName(QStringLiteral("call-publish-states"));
    _signedOut = publishLabel(QStringLiteral("bodyLarge"), QStringLiteral("call-publish-signed-out"), _states);
    _signedOut->setAlignment(Qt::AlignCenter);
    _signedOut->setMinimumHeight(320);
    _states->addWidget(_signedOut);
    _loadingView = callLoadingView(_states);
    _states->addWidget(_loadingView);
    _errorHolder = new QWidget(_states);
    auto *errorLayout = new QVBoxLayout(_errorHolder);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    _states->addWidget(_errorHolder);
    // Needs _states as the parent of the form and _clock for the deadline field, so both are set
    // before this call.
    _buildForm();
    _states->addWidget(_formView);
    _scaffold->setContent(_states);
    // An edit shows no form before its call has come.
    _loading = _callId.has_value();
    // Connected last, because _retranslate writes to nearly every widget built above.
    connectRetranslate(this, [this] { _retranslate(); });
}

void CallPublishPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The signed-in state is read whenever the page is drawn.
    _render();
    // A page can be shown many times; the organization is looked up only on the first.
    if (!_started) {
        _started = true;
        detachTask(this, _loadOrganizationSnapshot(), publishSource());
    }
    // The stored call is fetched once the page shows to a signed-in user: signed out there is
    // nothing to edit, and a form left empty in its place would save blanks over the call.
    if (_callId && !_existingRequested && _repository->isAuthenticated()) {
        // Set before the task starts and never reset, so showing the page again does not load the
        // call over what the user has typed. After a failure the retry button calls _loadExisting
        // directly.
        _existingRequested = true;
        detachTask(this, _loadExisting(), publishSource());
    }
}

void CallPublishPage::_buildForm() {
    _formView = new QWidget(_states);
    _formView->setObjectName(QStringLiteral("call-publish-form"));
    auto *column = new QVBoxLayout(_formView);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(14);
    _bannerSlot = new QVBoxLayout;
    _bannerSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_bannerSlot);

    // Puts a label above a field and records the label with its message key, which is how
    // _retranslate finds it. The buddy link also leads from the label back to the field whose
    // accessible name is set there. The returned block lets the caller add an error line right
    // under the field.
    const auto labelFor = [this](QWidget *field, QLatin1StringView key, QLayout *into) {
        QLabel *label = publishLabel(QStringLiteral("labelLarge"), field->objectName() + QStringLiteral("-label"), _formView);
        label->setBuddy(field);
        _labels.append({label, key});
        auto *block = new QVBoxLayout;
        block->setSpacing(6);
        block->addWidget(label);
        block->addWidget(field);
        // The equal stretch gives the two word count fields the same share of their row.
        if (auto *box = qobject_cast<QBoxLayout *>(into)) box->addLayout(block, 1);
        return block;
    };
    const auto line = [this](const QString &name) {
        auto *edit = new QLineEdit(_formView);
        edit->setObjectName(name);
        return edit;
    };

    _title = line(QStringLiteral("callPublishTitle"));
    QVBoxLayout *titleBlock = labelFor(_title, MessageKeys::callPublishFieldTitle, column);
    _titleError = publishLabel(QStringLiteral("bodySmall"), QStringLiteral("callPublishTitleError"), _formView);
    // Stays hidden until _validate finds the title blank.
    _titleError->hide();
    titleBlock->addWidget(_titleError);

    _summary = publishArea(QStringLiteral("callPublishSummary"), 2, 4, _formView);
    QVBoxLayout *summaryBlock = labelFor(_summary, MessageKeys::callPublishFieldSummary, column);
    _summaryError = publishLabel(QStringLiteral("bodySmall"), QStringLiteral("callPublishSummaryError"), _formView);
    _summaryError->hide();
    summaryBlock->addWidget(_summaryError);

    _content = publishArea(QStringLiteral("callPublishContent"), 4, 10, _formView);
    labelFor(_content, MessageKeys::callPublishFieldContent, column);
    _genres = line(QStringLiteral("callPublishGenres"));
    labelFor(_genres, MessageKeys::callPublishFieldGenres, column);

    auto *words = new QHBoxLayout;
    words->setSpacing(12);
    _minWords = line(QStringLiteral("callPublishMinWordCount"));
    _maxWords = line(QStringLiteral("callPublishMaxWordCount"));
    // This only advises on-screen keyboards and does not restrict typing; callPublishParseInt64
    // decides what counts as a number.
    for (QLineEdit *count : {_minWords, _maxWords}) count->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    labelFor(_minWords, MessageKeys::callPublishFieldMinWordCount, words);
    labelFor(_maxWords, MessageKeys::callPublishFieldMaxWordCount, words);
    column->addLayout(words);

    _compensation = line(QStringLiteral("callPublishCompensationKind"));
    labelFor(_compensation, MessageKeys::callPublishFieldCompensationKind, column);
    _contract = line(QStringLiteral("callPublishContractKind"));
    labelFor(_contract, MessageKeys::callPublishFieldContractKind, column);
    _extraNote = publishArea(QStringLiteral("callPublishExtraNote"), 2, 4, _formView);
    labelFor(_extraNote, MessageKeys::callPublishFieldExtraNote, column);
    _deadline = new CallPublishDeadlineField(_clock, _formView);
    labelFor(_deadline, MessageKeys::callPublishFieldDeadline, column);

    _submit = sharedAppButton(QString(), QStringLiteral("callPublishSubmit"), QStringLiteral("filled"), _formView);
    _submit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(_submit, &QPushButton::clicked, this, [this] { detachTask(this, _handleSubmit(), publishSource()); });
    column->addWidget(_submit);
    column->addStretch(1);
}

// Sets the texts of the lasting widgets. The error panel and the banner are built anew in _render,
// so the call at the end brings their texts up to date as well.
void CallPublishPage::_retranslate() {
    _scaffold->setTitle(appText(isEditing() ? MessageKeys::callPublishTitleEdit : MessageKeys::callPublishTitleCreate));
    _signedOut->setText(appText(MessageKeys::callPublishLoginRequired));
    for (const auto &[label, key] : std::as_const(_labels)) {
        label->setText(appText(key));
        if (QWidget *field = label->buddy()) field->setAccessibleName(label->text());
    }
    // The deadline field shows its label inside its own button, so it needs the text in addition
    // to the label above it.
    _deadline->setLabel(appText(MessageKeys::callPublishFieldDeadline));
    _titleError->setText(appText(MessageKeys::callPublishTitleRequired));
    _summaryError->setText(appText(MessageKeys::callPublishSummaryRequired));
    const QString action = appText(isEditing() ? MessageKeys::callPublishActionSave : MessageKeys::callPublishActionPublish);
    _submit->setText(action);
    _submit->setAccessibleName(action);
    _render();
}

// Chooses the view from the state in a fixed order: signed out, loading, load error, form. The
// order matters, as an edit starts with _loading set even when nobody is signed in, and would
// otherwise show a progress ring with no request running. It can be called at any time, since it
// reads state and does not change the form's input.
void CallPublishPage::_render() {
    for (QLabel *error : {_titleError, _summaryError}) {
        error->setStyleSheet(QStringLiteral("color: %1;").arg(publishScheme().error.name()));
    }
    // Set before the early returns, so the button follows _submitting whichever view is shown.
    _submit->setEnabled(!_submitting);
    if (!_repository->isAuthenticated()) {
        _states->setCurrentWidget(_signedOut);
        return;
    }
    if (_loading) {
        _states->setCurrentWidget(_loadingView);
        return;
    }
    if (_loadError) {
        QLayout *holder = _errorHolder->layout();
        // Empties the holder so that only the newest error shows. Taking an item out of a layout
        // leaves its widget a visible child of the holder, hence the hide; deleteLater then frees
        // the widget from the event loop, and the item itself belongs to this code.
        while (QLayoutItem *item = holder->takeAt(0)) {
            if (QWidget *old = item->widget()) {
                old->hide();
                old->deleteLater();
            }
            delete item;
        }
        CommunityStatePanel *panel =
            callStatePanel(QStringLiteral("call-publish-error"), appText(MessageKeys::callRetryTitle), *_loadError,
                           appText(MessageKeys::callRetryAction), [this] { detachTask(this, _loadExisting(), publishSource()); });
        // Adding the panel to the layout gives it its parent.
        holder->addWidget(panel);
        panel->show();
        _states->setCurrentWidget(_errorHolder);
        return;
    }
    _states->setCurrentWidget(_formView);
    _renderBanner();
}

// Rebuilds the banner from the organization's status on each pass that shows the form. Clearing
// _banner first matters, because the return below can leave the page without a banner.
void CallPublishPage::_renderBanner() {
    if (_banner) {
        _banner->hide();
        _banner->deleteLater();
        _banner = nullptr;
    }
    // No status means that the lookup has not finished, failed or found no organization; the form
    // then shows no banner.
    if (!_organizations || !_organizationStatus) return;
    const PublisherOrganizationStatus status = *_organizationStatus;
    const bool verified = status == PublisherOrganizationStatus::verified;
    // A request for more information is presented like a pending one; a status that is neither
    // this nor verified falls through to the unverified look and text.
    const bool pending = status == PublisherOrganizationStatus::pending || status == PublisherOrganizationStatus::needsMoreInfo;
    const AppColorScheme &scheme = publishScheme();
    auto *panel = new SharedRoundedBox(_formView);
    panel->setObjectName(QStringLiteral("callPublishOrgBanner"));
    panel->setLook(verified ? scheme.primaryContainer : pending ? scheme.secondaryContainer : scheme.surfaceContainerHighest,
                   Qt::transparent, 16);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(14, 12, 14, 10);
    column->setSpacing(8);
    if (verified && _organizationBadge) {
        column->addWidget(new CallPublisherBadge(_organizationBadge, false, panel), 0, Qt::AlignLeft);
    }
    const QLatin1StringView key = verified  ? MessageKeys::callPublishOrgVerifiedBanner
                                  : pending ? MessageKeys::callPublishOrgPendingBanner
                                            : MessageKeys::callPublishOrgUnverifiedBanner;
    QLabel *text = publishLabel(QStringLiteral("bodyMedium"), QStringLiteral("callPublishOrgBannerText"), panel);
    text->setText(appText(key));
    const QColor ink = verified ? scheme.onPrimaryContainer : pending ? scheme.onSecondaryContainer : scheme.onSurface;
    text->setStyleSheet(QStringLiteral("color: %1;").arg(ink.name()));
    column->addWidget(text);
    // A verified publisher has nothing left to do here; the others get a button to the
    // organization page.
    if (!verified) {
        QPushButton *action = sharedAppButton(appText(MessageKeys::callPublishOrgAction), QStringLiteral("callPublishOrgAction"),
                                              QStringLiteral("text"), panel);
        connect(action, &QPushButton::clicked, this, [this] {
            if (AppRouter *router = AppRouter::of(this)) router->push(QStringLiteral("/calls/publisher-organization"));
        });
        column->addWidget(action, 0, Qt::AlignRight);
    }
    _bannerSlot->addWidget(panel);
    panel->show();
    _banner = panel;
}

// The texts are returned as typed; trimming and number parsing are left to callDraftFromForm.
CallPublishForm CallPublishPage::form() const {
    CallPublishForm form;
    form.title = _title->text();
    form.summary = _summary->toPlainText();
    form.content = _content->toPlainText();
    form.genres = _genres->text();
    form.minWordCount = _minWords->text();
    form.maxWordCount = _maxWords->text();
    form.compensationKind = _compensation->text();
    form.contractKind = _contract->text();
    form.extraNote = _extraNote->toPlainText();
    form.deadline = _deadline->deadline();
    return form;
}

// Fetches the call and fills the form, on the first show and on each retry. The loading flag and
// the cleared error make _render show the progress ring until the answer is in.
UiTask<> CallPublishPage::_loadExisting() {
    if (!_callId) co_return;
    // Each run takes the next number, and only the newest may write: if run 1 answers after run 2
    // has started, 1 no longer equals 2 and its result is dropped.
    const quint64 generation = ++_loadGeneration;
    _loading = true;
    _loadError.reset();
    _render();
    try {
        QCoro::Task<CallItem> fetching = _repository->getCall(*_callId);
        CallItem item = co_await std::move(fetching);
        if (generation != _loadGeneration) co_return;
        _title->setText(item.title);
        _summary->setPlainText(item.summary);
        _content->setPlainText(item.content.value_or(QString()));
        const std::optional<CallRequirement> &requirement = item.requirement;
        // Joined with commas, so that callSplitGenres gets the same list back from an untouched
        // field.
        _genres->setText(requirement ? requirement->genres.join(QStringLiteral(", ")) : QString());
        // A missing count becomes empty text rather than 0, which callDraftFromForm reads back as
        // missing.
        const auto count = [](const std::optional<qint64> &value) { return value ? QString::number(*value) : QString(); };
        _minWords->setText(requirement ? count(requirement->minWordCount) : QString());
        _maxWords->setText(requirement ? count(requirement->maxWordCount) : QString());
        _compensation->setText(requirement ? requirement->compensationKind.value_or(QString()) : QString());
        _contract->setText(requirement ? requirement->contractKind.value_or(QString()) : QString());
        _extraNote->setPlainText(requirement ? requirement->extraNote.value_or(QString()) : QString());
        _deadline->setDeadline(item.deadline);
        // Kept as the baseline that callDraftFromForm compares the form with. It is moved last,
        // after its fields have been read.
        _loaded = std::move(item);
    } catch (...) {
        // A failure of an older run must not replace the state of a newer one either.
        if (generation != _loadGeneration) co_return;
        _loadError = callErrorMessage(*_repository, std::current_exception());
    }
    _loading = false;
    _render();
    emit loadFinished();
}

// Looks up the user's organization for the banner. Success, failure and the absence of an
// organization all end in organizationSettled, except without a repository, where nothing is
// looked up or emitted.
UiTask<> CallPublishPage::_loadOrganizationSnapshot() {
    if (!_organizations) co_return;
    std::optional<PublisherOrganizationState> state;
    try {
        QCoro::Task<PublisherOrganizationState> fetching = _organizations->fetchPublisherOrganization();
        state = co_await std::move(fetching);
    } catch (...) {
        // The banner is a hint: without the organization it stays hidden.
    }
    if (state && state->organization) {
        const PublisherOrganization &organization = *state->organization;
        _organizationStatus = organization.status;
        _organizationBadge = CallPublisherOrganization{organization.name, organization.categoryLabel, organization.roleTitle,
                                                       organization.logoUrl};
    } else {
        // Status and badge are set and reset together, so a badge never stands without the status
        // it belongs to.
        _organizationStatus.reset();
        _organizationBadge.reset();
    }
    _organizationSettled = true;
    _render();
    emit organizationSettled();
}

// Checks both required fields before returning, so both errors show at once, and a corrected field
// loses its error on the next try. The focus goes to the first blank one: with both blank, the
// title.
bool CallPublishPage::_validate() {
    const bool titleOk = !TextRules::isBlank(_title->text());
    const bool summaryOk = !TextRules::isBlank(_summary->toPlainText());
    _titleError->setVisible(!titleOk);
    _summaryError->setVisible(!summaryOk);
    if (!titleOk) {
        _title->setFocus();
    } else if (!summaryOk) {
        _summary->setFocus();
    }
    return titleOk && summaryOk;
}

// Sends the form, as an update or a new call, and then reports the result. The draft is taken
// before the request starts, so typing while it runs does not alter what is sent.
UiTask<> CallPublishPage::_handleSubmit() {
    if (_submitting) co_return;
    if (!_validate()) co_return;
    // What the author edits may have been loaded; on a create nothing is ever sent as cleared.
    const CallDraft draft = callDraftFromForm(form(), _callId ? _loaded : std::nullopt);
    _submitting = true;
    _render();
    std::optional<CallItem> stored;
    // The exception is kept rather than handled in the catch block, so success and failure share
    // the steps below: the button is released and submitFinished is emitted once in either case.
    std::exception_ptr failure;
    try {
        if (_callId) {
            QCoro::Task<CallItem> updating = _repository->updateCall(*_callId, draft);
            stored = co_await std::move(updating);
        } else {
            QCoro::Task<CallItem> creating = _repository->createCall(draft);
            stored = co_await std::move(creating);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Released before the failure is reported, so the user can send the same form again.
    _submitting = false;
    _render();
    emit submitFinished();
    if (failure) {
        const SocialApiException normalized = _repository->normalizeError(failure);
        // A wait time from the server gets its own message, with the singular text for exactly 1
        // and the other text for values such as 30. A failure without one goes through the general
        // error texts.
        if (const std::optional<int> wait = normalized.retryAfter()) {
            const AppLocalizations t(LocalizationRuntime::current());
            const QString seconds = QString::number(*wait);
            AppSnackBar::show(this, *wait == 1 ? t.callDetailRateLimitedOne(seconds) : t.callDetailRateLimited(seconds));
        } else {
            AppSnackBar::show(this, callErrorMessage(normalized));
        }
        co_return;
    }
    AppSnackBar::show(this, appText(_callId ? MessageKeys::callPublishSuccessEdit : MessageKeys::callPublishSuccessCreate));
    // The detail takes the form's place, so going back skips the sent form.
    if (AppRouter *router = AppRouter::of(this)) {
        // The id is there whenever this point is reached: a request either stored its result or
        // threw, and a failure has returned above. For a new call this is the first id the page
        // knows.
        router->replaceNamed(QStringLiteral("call-detail"), {{QStringLiteral("callId"), stored->id}});
    }
}

} // namespace inkvale
