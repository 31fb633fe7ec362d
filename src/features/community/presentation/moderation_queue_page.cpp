/*
 * Lists the moderation items of one community and lets each be ignored or approved. _load() fills
 * _items or _errorText, and _render() turns them into either a state view or a column of cards. A
 * card's button calls _handleAction(), which passes the request, the success text and a reload to
 * communityRunDecision, with _decisions as the guard shared with the button rows. Loads may
 * overlap, so a generation counter lets only the newest one write its result.
 */
#include "features/community/presentation/moderation_queue_page.h"

#include "app/theme_service.h"
#include "features/community/data/moderation_repository.h"
#include "features/community/presentation/community_failure_text.h"
#include "features/community/presentation/community_governance_views.h"
#include "features/community/presentation/community_state_panel.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_feature_scaffold.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

const QString &moderationSource() {
    static const QString source = QStringLiteral("community.moderation");
    return source;
}

} // namespace

// An empty or unknown level is neutral, so a new level still gets a card and a colour.
ModerationRiskTone moderationRiskTone(const QString &riskLevel) {
    if (riskLevel == QLatin1String("high") || riskLevel == QLatin1String("critical")) return ModerationRiskTone::danger;
    if (riskLevel == QLatin1String("medium")) return ModerationRiskTone::warning;
    if (riskLevel == QLatin1String("low")) return ModerationRiskTone::calm;
    return ModerationRiskTone::neutral;
}

// The theme is read on each call, so a caller that asks again after a theme change gets the new
// colour.
QColor moderationRiskColor(ModerationRiskTone tone) {
    const AppTheme &theme = ThemeService::instance()->theme();
    switch (tone) {
    case ModerationRiskTone::danger:
        return theme.scheme.error;
    case ModerationRiskTone::warning:
        return theme.tokens.warning;
    case ModerationRiskTone::calm:
        return theme.tokens.success;
    case ModerationRiskTone::neutral:
        break;
    }
    return theme.scheme.outline;
}

// Source "report" with the codes "spam" and "abuse" gives "report · spam, abuse". Without codes
// the line still ends in the separator.
QString moderationItemDetailLine(const ModerationItem &item) {
    return item.source + QStringLiteral(" \u00b7 ") + item.reasonCodes.join(QStringLiteral(", "));
}

ModerationQueuePage::ModerationQueuePage(QString communityId, std::shared_ptr<ModerationRepository> repository, QWidget *parent)
    : QWidget(parent), _communityId(std::move(communityId)), _repository(std::move(repository)) {
    setObjectName(QStringLiteral("moderation-queue-page"));
    _scaffold = communityDeskScaffold(this);
    connectRetranslate(this, [this] {
        _scaffold->setTitle(appText(MessageKeys::communityConsoleModerationQueue));
        _render();
    });
    detachTask(this, _load(), moderationSource());
}

// Each run keeps the counter's value in a local and compares it after the wait. If run 1 is still
// waiting when run 2 raises the counter to 2, run 1 returns without touching the fields or
// emitting loadFinished.
UiTask<> ModerationQueuePage::_load() {
    const quint64 load = ++_loadGeneration;
    _loading = true;
    _errorText.reset();
    _render();
    if (TextRules::isBlank(_communityId)) {
        // A blank id would ask for every academy's queue: this page is one academy's.
        _errorText = appText(MessageKeys::communityDetailMissing);
    } else {
        try {
            SocialPagedResponse<ModerationItem> page = co_await _repository->listItems(_communityId);
            if (load != _loadGeneration) co_return;
            _items = std::move(page.items);
        } catch (const std::exception &error) {
            // A late failure needs the same check as a late success, or an outdated run would put
            // its error over the newer list.
            if (load != _loadGeneration) co_return;
            // _items is left as it was; only the error text records the failure.
            _errorText = communityFailureText(error);
        }
    }
    _loading = false;
    // Set after a failure as well and never reset, so the loading view belongs to the time before
    // the first finished load.
    _loadedOnce = true;
    _render();
    emit loadFinished();
}

// The item is taken by value because a reload may replace _items while the decision is under way.
UiTask<> ModerationQueuePage::_handleAction(ModerationItem item, QString action) {
    // The request lambda holds its own shared pointer and id, so it can run without reading the
    // page's fields.
    const std::shared_ptr<ModerationRepository> repository = _repository;
    const QString itemId = item.id;
    // Made in its own statement: GCC frees temporaries of a co_await operand twice.
    UiTask<> decision = communityRunDecision(
        this, &_decisions, item.id, [repository, action, itemId] { return repository->performAction(action, itemId); },
        appText(MessageKeys::communityModerationActionDone), [this] { return _load(); }, QStringLiteral("moderation action"));
    co_await std::move(decision);
}

// Rebuilds all the cards from the fields; the guard's buttons are cleared first, so the rows added
// below do not join those of the former cards.
void ModerationQueuePage::_render() {
    _decisions.clearButtons();
    // A list already shown stays while it reloads (a load clears the failure first).
    if (QWidget *state = communityDeskStateView({.loading = _loading && !_loadedOnce,
                                                 .errorText = _errorText,
                                                 .retry = [this] { detachTask(this, _load(), moderationSource()); },
                                                 .empty = _items.isEmpty(),
                                                 .emptyText = appText(MessageKeys::communityConsoleEmpty),
                                                 .emptyObjectName = QStringLiteral("moderation-queue-empty")})) {
        _scaffold->setContent(state);
        return;
    }
    QVBoxLayout *column = nullptr;
    QWidget *content = communityDeskContent(&column);
    for (const ModerationItem &item : std::as_const(_items)) {
        QVBoxLayout *cardColumn = nullptr;
        QFrame *card = communityGovernanceCard(content, &cardColumn);
        card->setObjectName(QStringLiteral("moderation-item-") + item.id);
        // An item without a label is titled by its kind. The same title goes to the button row.
        const QString title = item.label.isEmpty() ? item.kind : item.label;
        auto *head = new QHBoxLayout;
        head->addWidget(communityGovernanceLabel(title, QStringLiteral("bodyLarge"), card, 700), 1);
        // The pill gets a function, not a colour, so the tone is fixed here while the colour is
        // looked up in the theme when the pill asks for it.
        const ModerationRiskTone tone = moderationRiskTone(item.riskLevel);
        auto *chip = new CommunityGovernancePill(item.riskLevel, [tone] { return moderationRiskColor(tone); }, 0.12, card);
        chip->setObjectName(QStringLiteral("moderation-risk-") + item.id);
        head->addWidget(chip, 0, Qt::AlignTop);
        cardColumn->addLayout(head);
        QLabel *detail = communityGovernanceLabel(moderationItemDetailLine(item), QStringLiteral("bodySmall"), card);
        detail->setObjectName(QStringLiteral("moderation-detail-") + item.id);
        cardColumn->addWidget(detail);
        // Each handler copies the item, so a click acts on the item its card was built from even
        // if _items has changed since. The strings "ignore" and "approve" go unchanged to
        // performAction.
        cardColumn->addLayout(_decisions.addRow(
            card, item.id, title,
            {QStringLiteral("moderation-ignore-") + item.id, appText(MessageKeys::communityModerationIgnoreAction),
             [this, item] { detachTask(this, _handleAction(item, QStringLiteral("ignore")), moderationSource()); }},
            {QStringLiteral("moderation-approve-") + item.id, appText(MessageKeys::communityReviewStatusApproved),
             [this, item] { detachTask(this, _handleAction(item, QStringLiteral("approve")), moderationSource()); }}));
        column->addWidget(card);
    }
    // Takes up the spare height, so a few cards stay at the top instead of spreading out.
    column->addStretch(1);
    _scaffold->setContent(content);
}

} // namespace inkvale
