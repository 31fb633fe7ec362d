/*
 * Shows the calls waiting for review as cards and sends the administrator's decision on one of
 * them at a time. _load() fetches the page and _render() rebuilds the whole content from _loading,
 * _errorText and _page, in that order of precedence. A card holds no decision logic: its buttons
 * call back into _approve() or _reject(), which block further actions through _busy, call the
 * repository and reload on success. The formatting helpers at the top turn an item's optional
 * fields into labelled lines, shared by the card's widgets and infoLines().
 */
#include "features/call_for_works/presentation/call_admin_queue_tab.h"

#include "app/shell/app_snack_bar.h"
#include "app/theme_service.h"
#include "features/call_for_works/data/call_admin_repository.h"
#include "features/call_for_works/presentation/call_admin_console_page.h"
#include "features/call_for_works/presentation/call_cards.h"
#include "features/call_for_works/presentation/call_detail_page.h"
#include "features/call_for_works/presentation/call_page_chrome.h"
#include "features/community/presentation/community_state_panel.h"
#include "features/community/presentation/community_text_prompt.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_app_button.h"
#include "shared/presentation/shared_line_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace inkvale {

namespace {

// Looked up on each call rather than stored, so the colour lambdas below pick up the new theme
// when they run again.
const AppColorScheme &queueScheme() { return ThemeService::instance()->theme().scheme; }

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(alpha);
    return color;
}

// The lines of a card as (label, value) pairs, only those present, in the card's order.
QList<std::pair<QString, QString>> infoPairs(const CallQueueItem &item) {
    QList<std::pair<QString, QString>> pairs;
    // Presence alone decides: an optional holding an empty string still gets a line, one without a
    // value gets none.
    const auto add = [&pairs](QLatin1StringView key, const std::optional<QString> &value) {
        if (value) pairs.append({appText(key), *value});
    };
    add(MessageKeys::callAdminQueueSourceLabel, item.sourceName);
    add(MessageKeys::callAdminQueuePublisherLabel, item.publisherName);
    add(MessageKeys::callAdminQueueSourceUrlLabel, item.sourceUrl);
    // Genres are a list and have no absent state, so emptiness is tested here; otherwise a label
    // with nothing after it would appear.
    if (!item.genres.isEmpty()) add(MessageKeys::callDetailGenresLabel, callJoinedList(item.genres));
    add(MessageKeys::callDetailWordCountLabel, CallAdminQueueItemCard::_wordCountLabel(item));
    add(MessageKeys::callDetailCompensationLabel, item.compensationKind);
    add(MessageKeys::callDetailContractLabel, item.contractKind);
    if (item.deadline) add(MessageKeys::callDetailDeadlineLabel, callAdminDateText(*item.deadline));
    if (item.aiConfidence) add(MessageKeys::callAdminQueueConfidenceLabel, callAdminConfidenceText(*item.aiConfidence));
    add(MessageKeys::callAdminQueueAuthorityNoteLabel, item.aiAuthorityNote);
    return pairs;
}

const QString &queueSource() {
    static const QString source = QStringLiteral("call.admin.queue");
    return source;
}

} // namespace

QWidget *callAdminInfoLine(const QString &label, const QString &value, QWidget *parent) {
    auto *line = new QWidget(parent);
    line->setObjectName(QStringLiteral("call-admin-info-line"));
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 4, 0, 0);
    // The label's colon is trimmed of the space it carries in running text.
    row->setSpacing(4);
    const auto muted = [] { return queueScheme().onSurfaceVariant; };
    SharedText *name = callText(TextRules::trim(callLabelledText(label, QString())), SharedTextRole::bodySmall, 1, muted, line, 600);
    // A fixed width keeps the label at its natural size and leaves the rest of the row to the
    // value, which has the stretch.
    name->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    row->addWidget(name, 0, Qt::AlignTop);
    row->addWidget(callText(value, SharedTextRole::bodySmall, 10000, muted, line), 1);
    // The line is two separate texts, so the joined form is given to assistive tools as one name.
    line->setAccessibleName(callLabelledText(label, value));
    return line;
}

// The fields are padded by hand, so the result doesn't vary with the locale, and the date is taken
// in the value's own time zone without conversion.
QString callAdminDateText(const QDateTime &date) {
    const QDate day = date.date();
    return QStringLiteral("%1-%2-%3")
        .arg(day.year(), 4, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'));
}

// 0.874 becomes 87.4 and prints "87%", while 0.125 becomes 12.5 and prints "13%". Nothing is
// clamped, so a confidence above 1 prints more than 100%.
QString callAdminConfidenceText(double confidence) {
    return QString::number(std::lround(confidence * 100)) + QLatin1Char('%');
}

// Copies the two bounds into an otherwise default requirement so that callWordCountText() can do
// the wording; either bound may be missing.
std::optional<QString> CallAdminQueueItemCard::_wordCountLabel(const CallQueueItem &item) {
    CallRequirement bounds;
    bounds.minWordCount = item.minWordCount;
    bounds.maxWordCount = item.maxWordCount;
    return callWordCountText(bounds);
}

// Built from the same pairs as the rows in the constructor, so a field added to infoPairs()
// appears in both.
QStringList CallAdminQueueItemCard::infoLines(const CallQueueItem &item) {
    QStringList lines;
    for (const auto &[label, value] : infoPairs(item)) lines << callLabelledText(label, value);
    return lines;
}

// Two lines of text: the labelled, joined flags, then the fixed warning. The constructor uses it
// both for the visible text and for the box's accessible name.
QString CallAdminQueueItemCard::riskText(const CallQueueItem &item) {
    if (item.aiRiskFlags.isEmpty()) return {};
    return callLabelledText(appText(MessageKeys::callAdminQueueRiskFlagsLabel), callJoinedList(item.aiRiskFlags)) +
           QLatin1Char('\n') + appText(MessageKeys::callAdminQueueRiskWarning);
}

// Texts are fixed at construction and colours are not: a language change is handled by the tab,
// which builds new cards, whereas a theme change restyles the existing card in place.
CallAdminQueueItemCard::CallAdminQueueItemCard(const CallQueueItem &item, std::function<void()> onApprove,
                                               std::function<void()> onReject, QWidget *parent)
    : SharedRoundedBox(parent), _risky(!item.aiRiskFlags.isEmpty()) {
    setObjectName(QStringLiteral("call-admin-queue-card-") + item.id);
    setAccessibleName(item.title);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(0);
    column->addWidget(callText(item.title, SharedTextRole::titleSmall, 3, [] { return queueScheme().onSurface; }, this, 700));
    SharedText *summary = callText(item.summary, SharedTextRole::bodySmall, 10000, [] { return queueScheme().onSurface; }, this);
    column->addSpacing(4);
    column->addWidget(summary);
    column->addSpacing(2);
    for (const auto &[label, value] : infoPairs(item)) column->addWidget(callAdminInfoLine(label, value, this));
    if (_risky) {
        auto *box = new SharedRoundedBox(this);
        box->setObjectName(QStringLiteral("call-admin-queue-risk"));
        const auto restyleBox = [box] { box->setLook(withAlpha(queueScheme().error, 0.12), Qt::transparent, 12); };
        restyleBox();
        // The box is the connection's context object, so the connection ends with the box and the
        // captured pointer is never used after it.
        connect(ThemeService::instance(), &ThemeService::changed, box, restyleBox);
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(10, 8, 10, 8);
        row->setSpacing(8);
        auto *icon = new QLabel(box);
        icon->setFixedSize(18, 18);
        sharedBindLineIcon(icon, QStringLiteral("warning"), [] { return queueScheme().error; }, 18);
        row->addWidget(icon, 0, Qt::AlignTop);
        const QString text = riskText(item);
        row->addWidget(callText(text, SharedTextRole::bodySmall, 10000, [] { return queueScheme().error; }, box), 1);
        box->setAccessibleName(text);
        column->addSpacing(10);
        column->addWidget(box);
    }
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 12, 0, 0);
    buttons->setSpacing(8);
    _approve = sharedAppButton(appText(MessageKeys::callAdminQueueApprove), QStringLiteral("call-admin-queue-approve-") + item.id,
                               QStringLiteral("tonal"), this);
    // The button text is the same on every card, so the title is added to tell them apart:
    // "Approve: Spring anthology" for an English label and that title.
    _approve->setAccessibleName(appText(MessageKeys::callAdminQueueApprove) + QStringLiteral(": ") + item.title);
    _reject = sharedAppButton(appText(MessageKeys::callAdminQueueReject), QStringLiteral("call-admin-queue-reject-") + item.id,
                              QStringLiteral("outlined"), this);
    _reject->setAccessibleName(appText(MessageKeys::callAdminQueueReject) + QStringLiteral(": ") + item.title);
    // An empty callback is left unconnected, since calling an empty std::function on a click would
    // throw.
    if (onApprove) connect(_approve, &QPushButton::clicked, this, std::move(onApprove));
    if (onReject) connect(_reject, &QPushButton::clicked, this, std::move(onReject));
    buttons->addWidget(_approve);
    buttons->addWidget(_reject);
    buttons->addStretch(1);
    column->addLayout(buttons);
    _restyle();
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] { _restyle(); });
}

void CallAdminQueueItemCard::setActionsEnabled(bool enabled) {
    _approve->setEnabled(enabled);
    _reject->setEnabled(enabled);
}

// A card with risk flags gets a thicker border in the error colour, so it stands out in the list
// even before its warning box is read.
void CallAdminQueueItemCard::_restyle() {
    const AppColorScheme &scheme = queueScheme();
    if (_risky) {
        setLook(scheme.surface, withAlpha(scheme.error, 0.6), 18);
        setBorderWidth(1.4);
    } else {
        setLook(scheme.surface, withAlpha(scheme.outlineVariant, 0.55), 18);
        setBorderWidth(1);
    }
}

// The load starts with construction, not with the first show, so each time the console rebuilds
// its tabs the queue is fetched anew.
CallAdminQueueTab::CallAdminQueueTab(std::shared_ptr<CallAdminRepository> repository, QWidget *parent)
    : QWidget(parent), _repository(std::move(repository)) {
    setObjectName(QStringLiteral("call-admin-queue"));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    // A language change redraws from the state already held, without a request. An error text
    // keeps the language in which it was produced.
    connectRetranslate(this, [this] { _render(); });
    detachTask(this, _load(), queueSource());
}

// Searches the current content only, so cards of a replaced list that still await deletion are
// left out.
QList<CallAdminQueueItemCard *> CallAdminQueueTab::cards() const {
    return _content ? _content->findChildren<CallAdminQueueItemCard *>() : QList<CallAdminQueueItemCard *>();
}

// An answer can arrive after the user has switched to the other tab; its message is then dropped
// rather than shown over something unrelated.
void CallAdminQueueTab::_showSnack(const QString &text) {
    if (isVisible()) AppSnackBar::show(this, text);
}

// May be started again while an earlier load is pending, by a refresh for instance. If load 1
// wakes when the counter stands at 2, it returns without changing the state or emitting
// loadFinished(). On failure the previous _page is kept, but _render() shows the error instead of
// it.
UiTask<> CallAdminQueueTab::_load() {
    const quint64 generation = ++_generation;
    _loading = true;
    _errorText.reset();
    _render();
    try {
        QCoro::Task<SocialPagedResponse<CallQueueItem>> listing = _repository->listQueue();
        SocialPagedResponse<CallQueueItem> page = co_await std::move(listing);
        if (generation != _generation) co_return;
        _page = std::move(page);
    } catch (...) {
        if (generation != _generation) co_return;
        _errorText = callAdminErrorMessage(*_repository, std::current_exception());
    }
    _loading = false;
    _render();
    emit loadFinished();
}

// Reaches the cards that exist now; cards built later take the flag from _render().
void CallAdminQueueTab::_setBusy(bool busy) {
    _busy = busy;
    for (CallAdminQueueItemCard *card : cards()) card->setActionsEnabled(!busy);
}

// The item is taken by value because the coroutine outlives the card that started it: the reload
// replaces the cards while this is suspended. A call made while busy ends at once, without
// actionFinished().
UiTask<> CallAdminQueueTab::_approve(CallQueueItem item) {
    if (_busy) co_return;
    _setBusy(true);
    try {
        QCoro::Task<CallQueueItem> request = _repository->approveQueueItem(item.id);
        co_await std::move(request);
        _showSnack(appText(MessageKeys::callAdminQueueActionSaved));
        // Released before the reload, so the cards that _load() builds come up with their buttons
        // enabled.
        _setBusy(false);
        co_await _load();
    } catch (...) {
        _showSnack(callAdminErrorMessage(*_repository, std::current_exception()));
    }
    // A refused request arrives here with the flag still set and the list unchanged, so the same
    // item can be tried again.
    _setBusy(false);
    emit actionFinished();
}

UiTask<> CallAdminQueueTab::_reject(CallQueueItem item) {
    if (_busy) co_return;
    CommunityTextPrompt prompt;
    prompt.title = appText(MessageKeys::callAdminQueueReject);
    prompt.label = appText(MessageKeys::callAdminQueueRejectNoteLabel);
    prompt.lines = 3;
    prompt.confirmText = appText(MessageKeys::confirm);
    prompt.objectPrefix = QStringLiteral("call-admin-reject");
    QCoro::Task<std::optional<QString>> asking = showCommunityTextPrompt(this, prompt);
    const std::optional<QString> answer = co_await std::move(asking);
    // The busy flag isn't held while the prompt is open, so it is tested a second time: another
    // action may have begun meanwhile. No answer at all means the prompt was dismissed, and the
    // item stays as it was.
    if (!answer || _busy) {
        emit actionFinished();
        co_return;
    }
    const QString trimmed = TextRules::trim(*answer);
    // Nothing is sent for a blank note.
    const std::optional<QString> note = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    // The rejection goes out with or without a note: "  " trims to nothing and is passed as no
    // note, " too late " as "too late".
    _setBusy(true);
    try {
        QCoro::Task<CallQueueItem> request = _repository->rejectQueueItem(item.id, note);
        co_await std::move(request);
        _showSnack(appText(MessageKeys::callAdminQueueActionSaved));
        _setBusy(false);
        co_await _load();
    } catch (...) {
        _showSnack(callAdminErrorMessage(*_repository, std::current_exception()));
    }
    _setBusy(false);
    emit actionFinished();
}

// The old content is hidden at once but deleted later, because this can run inside a click of its
// own retry button, which must survive until the handler returns.
void CallAdminQueueTab::_render() {
    if (_content) {
        _content->hide();
        _content->deleteLater();
    }
    if (_loading) {
        _content = callLoadingView(this);
    } else if (_errorText) {
        _content = callStatePanel(QStringLiteral("call-admin-queue-error"), appText(MessageKeys::callRetryTitle), *_errorText,
                                  appText(MessageKeys::callRetryAction), [this] { detachTask(this, _load(), queueSource()); });
    } else if (_page.items.isEmpty()) {
        _content = callStatePanel(QStringLiteral("call-admin-queue-empty"), QString(), appText(MessageKeys::callAdminQueueEmpty));
    } else {
        auto *list = new QWidget(this);
        list->setObjectName(QStringLiteral("call-admin-queue-list"));
        auto *column = new QVBoxLayout(list);
        column->setContentsMargins(16, 12, 16, 24);
        column->setSpacing(12);
        for (const CallQueueItem &item : std::as_const(_page.items)) {
            // Each callback holds its own copy of the item, so it doesn't depend on _page, which
            // the next load overwrites.
            auto *card = new CallAdminQueueItemCard(
                item, [this, item] { detachTask(this, _approve(item), queueSource()); },
                [this, item] { detachTask(this, _reject(item), queueSource()); }, list);
            // A language change in the middle of an action rebuilds the cards, and these must stay
            // disabled until the action ends.
            card->setActionsEnabled(!_busy);
            column->addWidget(card);
        }
        column->addStretch(1);
        _content = list;
    }
    _column->addWidget(_content);
    _content->show();
}

} // namespace inkvale
