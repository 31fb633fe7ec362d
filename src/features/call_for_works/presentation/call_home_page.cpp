/*
 * Fetches a short first page of calls from two sources, aggregated and platform, and shows them as
 * two titled sections of cards. A load sets the loading state, awaits both answers and lets
 * _render choose between the loading view, an error panel with retry and the sections. A counter
 * raised at the start of a load lets an older run notice that a newer one has taken over. A
 * favourite change swaps one entry and updates its card without a rebuild, which relies on _cards
 * keeping the order of the items.
 */
#include "features/call_for_works/presentation/call_home_page.h"

#include "app/shell/app_snack_bar.h"
#include "features/call_for_works/data/call_repository.h"
#include "features/call_for_works/presentation/call_cards.h"
#include "features/call_for_works/presentation/call_error_message.h"
#include "features/call_for_works/presentation/call_page_chrome.h"
#include "features/community/presentation/community_state_panel.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/presentation/shared_feature_scaffold.h"
#include "shared/presentation/shared_text.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

const QString &callHomeSource() {
    static const QString source = QStringLiteral("call.home");
    return source;
}

// Sets just the source and leaves the other filter fields at their defaults.
CallFilter callHomeFilter(CallSource source) {
    CallFilter filter;
    filter.source = toWire(source);
    return filter;
}

} // namespace

// The loading flag is already true in the class, so a _render that runs before the first answer
// shows the loading view and not two empty sections.
CallHomePage::CallHomePage(std::shared_ptr<CallRepository> repository, QWidget *parent)
    : QWidget(parent), _repository(std::move(repository)) {
    setObjectName(QStringLiteral("call-home-page"));
    _chrome = new CallPageChrome(this, QStringLiteral("call-home"), [this] { detachTask(this, _load(), callHomeSource()); });
    connectRetranslate(this, [this] {
        _chrome->retranslate(appText(MessageKeys::callListTitle));
        _render();
    });
    detachTask(this, _load(), callHomeSource());
}

UiTask<> CallHomePage::_load() {
    const quint64 generation = ++_generation;
    _loading = true;
    _errorMessage.reset();
    _render();
    // Both sections are asked at once; one failure fails the whole load.
    QCoro::Task<SocialPagedResponse<CallItem>> aggregated =
        _repository->listCalls(callHomeFilter(CallSource::aggregated), 1, sectionSize);
    QCoro::Task<SocialPagedResponse<CallItem>> community =
        _repository->listCalls(callHomeFilter(CallSource::platform), 1, sectionSize);
    // The second task has to be awaited even when the first one throws, so the exception is kept
    // here and handled once both have ended.
    std::exception_ptr failure;
    // These stay empty when their request throws. They are read below only when failure is null,
    // which means both were filled.
    std::optional<SocialPagedResponse<CallItem>> first;
    std::optional<SocialPagedResponse<CallItem>> second;
    try {
        first = co_await std::move(aggregated);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        second = co_await std::move(community);
    } catch (...) {
        // The first error wins: if both requests fail, the message comes from the aggregated one.
        if (!failure) failure = std::current_exception();
    }
    // If load 1 is still waiting when a reload raises the counter to 2, load 1 finds 1 != 2 and
    // leaves without touching the lists, the flags or the signal. Load 2 then clears _loading
    // itself.
    if (generation != _generation) co_return;
    if (failure) {
        // The lists of an earlier load stay in memory, but _render shows the error panel before it
        // looks at them.
        _errorMessage = callErrorMessage(*_repository, failure);
    } else {
        _aggregated = first->items;
        _community = second->items;
    }
    _loading = false;
    _render();
    emit loadFinished();
}

// The item comes by value because the coroutine goes on after the press that started it. The
// opposite of its favourite state is requested, and the repository's answer is what goes into the
// list.
UiTask<> CallHomePage::_toggleFavorite(CallItem item, CallHomeSection section) {
    try {
        const CallItem updated = co_await _repository->setFavorite(item.id, !item.isFavorited);
        // The list is searched after the await because a reload may have replaced it meanwhile.
        // The match is by id; if the call is no longer listed, nothing is swapped and the snack
        // bar still reports the change.
        QList<CallItem> &list = section == CallHomeSection::aggregated ? _aggregated : _community;
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (list.at(i).id != item.id) continue;
            QList<CallItem> copy = list;
            copy[i] = updated;
            list = std::move(copy);
            // Only that card changes, so the column keeps its scroll position.
            const QList<QPointer<CallCardBase>> &cards = _cards[int(section)];
            // A QPointer turns null when its card is destroyed, so an answer that arrives after
            // the sections were taken down does not reach a dead widget.
            if (i < cards.size() && cards.at(i)) cards.at(i)->setItem(updated);
            break;
        }
        AppSnackBar::show(this, appText(updated.isFavorited ? MessageKeys::callFavoriteAdded : MessageKeys::callFavoriteRemoved));
    } catch (...) {
        AppSnackBar::show(this, callErrorMessage(*_repository, std::current_exception()));
    }
    emit favoriteFinished();
}

void CallHomePage::_openDetail(const CallItem &item) {
    callPushNamed(this, QStringLiteral("call-detail"), {{QStringLiteral("callId"), item.id}});
}

void CallHomePage::_render() {
    SharedFeatureScaffold *scaffold = _chrome->scaffold();
    if (_loading) {
        scaffold->setContent(callLoadingView());
        return;
    }
    if (_errorMessage) {
        scaffold->setContent(callStatePanel(QStringLiteral("call-home-error"), appText(MessageKeys::callRetryTitle),
                                            *_errorMessage, appText(MessageKeys::callRetryAction),
                                            [this] { detachTask(this, _load(), callHomeSource()); }));
        return;
    }
    // Cleared before the rebuild because _buildSections appends. Leftover entries would shift the
    // new cards, and _toggleFavorite would look up the wrong one by item index.
    _cards[0].clear();
    _cards[1].clear();
    scaffold->setContent(_buildSections());
}

QWidget *CallHomePage::_buildSections() {
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("call-home-sections"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(12);
    struct Section {
        CallHomeSection section;
        QLatin1StringView title;
        QLatin1StringView empty;
        QString route;
        QString name;
    };
    // The order of the rows is the order on screen. A row ties one item list to its texts, the
    // route of its full list and the suffix of its object names, as in "call-home-more-community".
    const Section sections[] = {
        {CallHomeSection::aggregated, MessageKeys::callHomeSectionAggregatedTitle, MessageKeys::callHomeAggregatedEmpty,
         QStringLiteral("call-list-aggregated"), QStringLiteral("aggregated")},
        {CallHomeSection::community, MessageKeys::callHomeSectionCommunityTitle, MessageKeys::callHomeCommunityEmpty,
         QStringLiteral("call-list-community"), QStringLiteral("community")},
    };
    for (const Section &section : sections) {
        auto *header = new QHBoxLayout;
        auto *title = new SharedText(appText(section.title), sharedTextFont(SharedTextRole::titleMedium, 700),
                                     palette().color(QPalette::WindowText), 1, content);
        title->setObjectName(QStringLiteral("call-home-section-") + section.name);
        title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        header->addWidget(title, 1);
        auto *more = new QPushButton(appText(MessageKeys::callHomeSeeMore), content);
        more->setObjectName(QStringLiteral("call-home-more-") + section.name);
        more->setProperty("appButton", QStringLiteral("text"));
        more->setCursor(Qt::PointingHandCursor);
        // Both buttons carry the same visible text, so the section title is put in front to tell
        // them apart for assistive tools.
        more->setAccessibleName(appText(section.title) + QStringLiteral(": ") + more->text());
        // Copied because the click comes long after this loop and the local table are gone.
        const QString route = section.route;
        connect(more, &QPushButton::clicked, this, [this, route] { callPushNamed(this, route); });
        header->addWidget(more);
        column->addLayout(header);

        // The this-> is needed: the variable being declared already hides the method of the same
        // name in its own initialiser.
        const QList<CallItem> &items = this->items(section.section);
        if (items.isEmpty()) {
            auto *note = new CallSurfaceCard(16, {}, content);
            note->setObjectName(QStringLiteral("call-home-empty-") + section.name);
            auto *text = new SharedText(appText(section.empty), sharedTextFont(SharedTextRole::bodyMedium),
                                        palette().color(QPalette::PlaceholderText), 3, note);
            note->column()->addWidget(text);
            note->setAccessibleName(text->text());
            column->addWidget(note);
        }
        for (qsizetype index = 0; index < items.size(); ++index) {
            // The callbacks capture the section and index, not the item, so a press after a
            // favourite change sees the new state. QList::value gives a default item if the index
            // is out of range.
            const CallHomeSection which = section.section;
            // The entry as it is when pressed: a favourite change replaces it in place.
            const auto current = [this, which, index] { return this->items(which).value(index); };
            CallCardCallbacks callbacks;
            callbacks.onTap = [this, current] { _openDetail(current()); };
            callbacks.onFavorite = [this, current, which] { detachTask(this, _toggleFavorite(current(), which), callHomeSource()); };
            CallCardBase *card = nullptr;
            if (which == CallHomeSection::aggregated) {
                card = new CallInfoRow(items.at(index), std::move(callbacks), content);
            } else {
                card = new CallPostCard(items.at(index), std::move(callbacks), content);
            }
            _cards[int(which)] << card;
            column->addWidget(card);
        }
        column->addSpacing(8);
    }
    // Room under the last card for the floating button.
    column->addSpacing(72);
    // Takes up the spare height, so a short page keeps its cards at the top.
    column->addStretch(1);
    return content;
}

} // namespace inkvale
