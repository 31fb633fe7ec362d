/*
 * Builds the console page of one academy: a stacked widget holds a loading, a denied, an error and
 * a content view, and _render() picks one from the page's fields. _load() writes those fields and
 * calls _render() at its start and its end; the constructor, the retry button and F5 start it, and
 * a load number stops an overtaken run from writing its result. The content is rebuilt from
 * _community, _data and _summary whenever it is rendered, and the card builders dereference the
 * three without a check, so they may run only after _render() has found them present. Copying and
 * previewing run as detached tasks.
 */
#include "features/community/presentation/community_cooperation_console_page.h"

#include "app/app_background.h"
#include "app/shell/app_clipboard_service.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_snack_bar.h"
#include "features/community/data/community_cooperation_repository.h"
#include "features/community/data/community_repository.h"
#include "features/community/presentation/community_alliance_views.h"
#include "features/community/presentation/community_cooperation_views.h"
#include "features/community/presentation/community_failure_text.h"
#include "features/community/presentation/community_list_page_frame.h"
#include "features/social_core/domain/social_api_exception.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/safe_detail_pop_scope.h"
#include "shared/presentation/shared_feature_page.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// The source name handed to detachTask() for the tasks this page starts. It is built on first use
// and the returned reference stays valid until the program ends.
const QString &consoleSource() {
    static const QString source = QStringLiteral("community-cooperation-console");
    return source;
}

// The console's texts of one material: title and text, or nothing for an unknown code.
struct ConsoleMaterial {
    // Compared with the entries of the page record's materialCodes. The three pointers refer to
    // string literals, so nothing here has to be freed.
    const char *code;
    // This and textKey are message keys, not texts. They are resolved with appText() when the card
    // is built, so the table itself does not depend on the language.
    const char *titleKey;
    const char *textKey;
};

// A lookup table, not a display order: _materialsCard() walks the codes of the loaded record and
// searches here for each. A new material needs a row here and its two messages, or its code is
// skipped.
const QList<ConsoleMaterial> &consoleMaterials() {
    static const QList<ConsoleMaterial> materials = {
        {"alliance_intro", "communityCooperationConsoleMaterialIntroTitle", "communityCooperationConsoleMaterialIntroText"},
        {"author_recruit", "communityCooperationConsoleMaterialAuthorTitle", "communityCooperationConsoleMaterialAuthorText"},
        {"community_recruit", "communityCooperationConsoleMaterialCommunityTitle", "communityCooperationConsoleMaterialCommunityText"},
        {"social_post", "communityCooperationConsoleMaterialSocialTitle", "communityCooperationConsoleMaterialSocialText"},
        {"rights", "communityCooperationConsoleMaterialRightsTitle", "communityCooperationConsoleMaterialRightsText"},
        {"refund_settlement", "communityCooperationConsoleMaterialRefundTitle", "communityCooperationConsoleMaterialRefundText"},
        {"faq", "communityCooperationConsoleMaterialFaqTitle", "communityCooperationConsoleMaterialFaqText"},
    };
    return materials;
}

// Maps a benefit code to its message key. The match is exact and case-sensitive, and an unknown
// code gives nullopt, which _benefitsCard() takes as "show no line".
std::optional<QString> consoleBenefitKey(const QString &code) {
    if (code == QLatin1String("community_content")) return MessageKeys::communityCooperationConsoleBenefitContent;
    if (code == QLatin1String("submission_review")) return MessageKeys::communityCooperationConsoleBenefitReview;
    if (code == QLatin1String("creator_growth")) return MessageKeys::communityCooperationConsoleBenefitGrowth;
    if (code == QLatin1String("revenue_share")) return MessageKeys::communityCooperationConsoleBenefitRevenue;
    return std::nullopt;
}

// The console is the owner's and platform staff's.
bool consoleMayOpen(const CommunityListItem &community, const CommunityPolicySnapshot &snapshot) {
    // The decision combines both answers of the first load stage: the owner's id comes from the
    // community record, the actor's identity and roles from the policy snapshot.
    const CommunityActorSnapshot &actor = snapshot.actor;
    // Either sign of ownership is enough: the actor's id equals ownerId, or the snapshot gives the
    // role "owner". The id must be present and non-empty first, otherwise an actor with an empty
    // id would match a record whose ownerId is empty too.
    const bool owner = (actor.userId && !actor.userId->isEmpty() && community.ownerId == *actor.userId) ||
                       actor.communityRole == QStringLiteral("owner");
    return owner || actor.isGlobalAdmin || actor.isElder;
}

// Turns a caught exception into the text of the error view. A SocialApiException gets its own
// wording; any other type ends in the general load message, so its what() does not reach the
// screen.
QString consoleFailureText(const std::exception &error) {
    if (const auto *social = dynamic_cast<const SocialApiException *>(&error)) return communityFailureText(*social);
    // Anything else (an unreadable answer) is not the author's to read.
    return appText(MessageKeys::communityCooperationConsoleLoadFailed);
}

} // namespace

// Builds the four views once and then starts the first load. Later renders change the texts of the
// denied and error views and replace the children of the content column, but keep the views
// themselves.
CommunityCooperationConsolePage::CommunityCooperationConsolePage(CommunityCooperationConsolePageInputs inputs, QWidget *parent)
    : QWidget(parent), _inputs(std::move(inputs)) {
    setObjectName(QStringLiteral("community-cooperation-console-page"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    communityPageBar(this, column, QStringLiteral("community-cooperation-console"), MessageKeys::communityCooperationConsoleTitle);

    // The order in which views are added matters: loading is index 0, denied 1, error 2 and the
    // scroll area 3. _render() selects the first three by pointer but the content by its number,
    // so a view added before the scroll area must also change that number.
    _body = new QStackedWidget(this);
    column->addWidget(_body, 1);
    _loadingView = cooperationLoadingView(_body);
    _body->addWidget(_loadingView);

    // Created without text, as are the error labels and the retry button; _render() fills them in
    // when it shows them, so they take the language current at that moment.
    _deniedLabel = cooperationLabel(QString(), SharedTextRole::bodyMedium, 400, _body);
    _deniedLabel->setObjectName(QStringLiteral("community-cooperation-console-denied"));
    _deniedLabel->setAlignment(Qt::AlignCenter);
    _deniedLabel->setContentsMargins(24, 0, 24, 0);
    _body->addWidget(_deniedLabel);

    _errorView = new QWidget(_body);
    auto *errorColumn = new QVBoxLayout(_errorView);
    errorColumn->setContentsMargins(16, 16, 16, 16);
    _errorTitle = cooperationLabel(QString(), SharedTextRole::titleMedium, 700);
    _errorLabel = cooperationLabel(QString());
    _errorLabel->setObjectName(QStringLiteral("community-cooperation-console-error"));
    _retry = new QPushButton;
    _retry->setObjectName(QStringLiteral("community-cooperation-console-retry"));
    connect(_retry, &QPushButton::clicked, this, [this] { detachTask(this, _load(), consoleSource()); });
    // The button sits in a row with a stretch behind it, so it keeps its natural width instead of
    // filling the column.
    auto *retryRow = new QWidget;
    auto *retryLayout = new QHBoxLayout(retryRow);
    retryLayout->setContentsMargins(0, 0, 0, 0);
    retryLayout->addWidget(_retry);
    retryLayout->addStretch(1);
    errorColumn->addWidget(new SharedFeaturePageBody(cooperationColumn({_errorTitle, _errorLabel, retryRow}, 12)));
    errorColumn->addStretch(1);
    _body->addWidget(_errorView);

    // Adds the scroll area to _body as its fourth view and returns the layout inside it, which is
    // the part _render() refills.
    _contentColumn = cooperationScrollColumn(_body, QStringLiteral("community-cooperation-console-scroll"), QMargins(16, 12, 16, 24));
    cooperationReloadKey(this, [this] { detachTask(this, _load(), consoleSource()); });

    // A language change goes through _render(), not _load(): the cards are built again from the
    // data already held, without a request. While a load runs this just shows the loading view
    // again.
    connectRetranslate(this, [this] { _render(); });
    // Comes last because _load() renders before its first await, and _render() needs _body and its
    // views to exist.
    detachTask(this, _load(), consoleSource());
}

// Depends on _data alone. A later load that is denied or fails leaves _data as it was, so the link
// of the last successful load is still returned then.
QString CommunityCooperationConsolePage::link() const {
    return _data ? buildCommunityCooperationLink(_data->inviteCode) : QString();
}

// Runs in two stages: the community and the policy snapshot first, then, if the actor may open the
// console and an invite code exists, the cooperation page and the promotion summary. Failures are
// collected as text in a local and published together with the end of loading, so the fields never
// show a half-finished outcome.
UiTask<> CommunityCooperationConsolePage::_load() {
    // Takes a new load number, which makes earlier runs stale. If F5 starts a second load while
    // the first still waits, the first finds its number outdated after its awaits and returns
    // without touching the fields or emitting loadFinished.
    const quint64 load = _loads.next();
    _loading = true;
    // The old refusal and error are cleared before rendering, while _community, _data and _summary
    // are kept. They stay hidden because _render() tests _loading first.
    _denied = false;
    _error.reset();
    _render();
    const QString id = _inputs.communityId;
    std::optional<QString> failure;
    try {
        // Both under way before either is awaited; both awaited even after one failed.
        QCoro::Task<CommunityListItem> communityTask = _inputs.communityRepository->getCommunity(id);
        QCoro::Task<CommunityPolicySnapshot> snapshotTask = _inputs.communityRepository->getCommunityPolicySnapshot(id);
        std::optional<CommunityListItem> community;
        std::optional<CommunityPolicySnapshot> snapshot;
        try {
            community = co_await std::move(communityTask);
        } catch (const std::exception &error) {
            // Only noted here, not returned, so that the second task is still awaited below.
            failure = consoleFailureText(error);
        }
        try {
            snapshot = co_await std::move(snapshotTask);
        } catch (const std::exception &error) {
            // The first failure wins: if both requests fail, the text of the community request is
            // the one shown.
            if (!failure) failure = consoleFailureText(error);
        }
        // Must come before the first write to a field after the awaits; a newer load may have
        // started while this one was suspended.
        if (!_loads.isCurrent(load)) co_return;
        if (!failure) {
            // With no failure both optionals hold a value, which is what makes the dereferences in
            // the next condition valid.
            _community = community;
            if (!consoleMayOpen(*community, *snapshot)) {
                // A refusal is not an error: failure stays empty, the second stage is skipped, and
                // _render() shows the denied view.
                _denied = true;
            } else {
                // A missing code becomes an empty string and surrounding space is cut, so nullopt,
                // "" and "  " all end in the message below, while " AB12 " is requested as "AB12".
                const QString code = TextRules::trim(community->inviteCode.value_or(QString()));
                if (code.isEmpty()) {
                    failure = appText(MessageKeys::communityCooperationConsoleNoInviteCode);
                } else {
                    // The two requests use different keys: the public page is looked up by invite
                    // code, the summary by community id. They are paired as in the first stage,
                    // both started before one is awaited.
                    QCoro::Task<CommunityCooperationData> pageTask = _inputs.cooperationRepository->fetchCooperationPage(code);
                    QCoro::Task<CommunityPromotionSummary> summaryTask = _inputs.cooperationRepository->fetchPromotionSummary(id);
                    std::optional<CommunityCooperationData> data;
                    std::optional<CommunityPromotionSummary> summary;
                    try {
                        data = co_await std::move(pageTask);
                    } catch (const std::exception &error) {
                        failure = consoleFailureText(error);
                    }
                    try {
                        summary = co_await std::move(summaryTask);
                    } catch (const std::exception &error) {
                        if (!failure) failure = consoleFailureText(error);
                    }
                    // The second pair of awaits gave a newer load another chance to start, so the
                    // number is tested again before _data and _summary are written.
                    if (!_loads.isCurrent(load)) co_return;
                    if (!failure) {
                        // Stored only when both requests succeeded, so the page record and the
                        // figures on screen come from the same load.
                        _data = std::move(data);
                        _summary = std::move(summary);
                    }
                }
            }
        }
    } catch (const std::exception &error) {
        // Reached when something outside the inner handlers throws, for example a repository call
        // that throws before it hands back its task. A text noted earlier is kept.
        if (!failure) failure = consoleFailureText(error);
    }
    // Covers the path through the handler above, which may have skipped the earlier tests. A stale
    // run must not clear _loading either, since that flag now belongs to the newer load.
    if (!_loads.isCurrent(load)) co_return;
    _error = failure;
    _loading = false;
    _render();
    // Emitted after the render, so a listener finds the final view in place. It follows success,
    // refusal and failure alike; listeners tell them apart by isDenied() and errorText().
    emit loadFinished();
}

// The tests are ordered by precedence: loading hides everything else, a refusal goes before an
// error, and the content appears only when nothing speaks against it.
void CommunityCooperationConsolePage::_render() {
    if (_loading) {
        _body->setCurrentWidget(_loadingView);
        return;
    }
    if (_denied) {
        _deniedLabel->setText(appText(MessageKeys::communityCooperationConsoleDenied));
        _body->setCurrentWidget(_deniedLabel);
        return;
    }
    // _error alone would not be enough: the three optionals are tested as well because the card
    // builders read them unchecked.
    if (_error || !_community || !_data || !_summary) {
        _errorTitle->setText(appText(MessageKeys::communityCooperationConsoleTitle));
        _errorLabel->setText(_error.value_or(appText(MessageKeys::communityCooperationConsoleLoadFailed)));
        _retry->setText(appText(MessageKeys::communityCooperationConsoleRetry));
        _body->setCurrentWidget(_errorView);
        return;
    }
    // The cards are built anew, not updated, since their texts, figures and click handlers are
    // fixed when they are created. cooperationReplaceContent() disposes of the previous set.
    cooperationReplaceContent(_contentColumn, {new SharedFeaturePageBody(_buildContent())});
    // Index 3 is the scroll area added last in the constructor; only its inner layout is kept as a
    // member, so there is no pointer to select it by.
    _body->setCurrentIndex(3);
}

// The list order is the order on the page from top to bottom, with a gap of 16 between cards.
QWidget *CommunityCooperationConsolePage::_buildContent() {
    return cooperationColumn({_overviewCard(), _publicPageCard(), _resultsCard(), _guideCard(), _materialsCard(), _benefitsCard(),
                          _inviteCard()},
                         16);
}

QWidget *CommunityCooperationConsolePage::_overviewCard() {
    QList<QWidget *> children{cooperationLabel(appText(MessageKeys::communityCooperationConsoleOverviewBody)),
                              cooperationLabel(_data->name, SharedTextRole::titleMedium, 700)};
    // A description that is empty or only space adds no line, which avoids a gap under the name.
    if (!TextRules::isBlank(_data->description)) children << cooperationMuted(_data->description);
    for (const QString &key : {MessageKeys::communityCooperationConsoleOverviewRow1, MessageKeys::communityCooperationConsoleOverviewRow2,
                               MessageKeys::communityCooperationConsoleOverviewRow3}) {
        auto *row = new QWidget;
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *icon = new QLabel(row);
        // The colour is passed as a function that reads the scheme when it is called, not as a
        // value fixed at this point. The buttons below do the same.
        sharedBindLineIcon(icon, QStringLiteral("check"), [] { return SharedSchemeColors::current().primary; }, 18);
        layout->addWidget(icon, 0, Qt::AlignTop);
        layout->addWidget(cooperationLabel(appText(key)), 1);
        children << row;
    }
    return cooperationCard(QStringLiteral("community-cooperation-overview"), appText(MessageKeys::communityCooperationConsoleOverviewTitle),
                           children);
}

QWidget *CommunityCooperationConsolePage::_publicPageCard() {
    // Kept in a local so that the label and the copy handler use the same string. The handler
    // captures it by value and therefore copies what the label shows, even if _data is replaced
    // later.
    const QString shared = link();
    QLabel *linkLabel = cooperationLabel(shared, SharedTextRole::bodyMedium, 600);
    linkLabel->setObjectName(QStringLiteral("community-cooperation-link"));
    // Lets the link be selected by mouse or keyboard, so it can be taken by hand without the copy
    // button.
    linkLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    auto *buttons = new QWidget;
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    auto *copy = new QPushButton(appText(MessageKeys::communityCooperationConsoleCopyLink));
    copy->setObjectName(QStringLiteral("community-cooperation-copy-link"));
    copy->setAccessibleName(copy->text());
    sharedBindLineIcon(copy, QStringLiteral("copy"), [] { return SharedSchemeColors::current().primary; }, 18);
    connect(copy, &QPushButton::clicked, this, [this, shared] {
        detachTask(this, cooperationCopy(this, _inputs.clipboard, shared, appText(MessageKeys::communityCooperationConsoleLinkCopied)),
                   consoleSource());
    });
    auto *preview = new QPushButton(appText(MessageKeys::communityCooperationConsolePreview));
    preview->setObjectName(QStringLiteral("community-cooperation-preview"));
    preview->setAccessibleName(preview->text());
    sharedBindLineIcon(preview, QStringLiteral("visibility"), [] { return SharedSchemeColors::current().primary; }, 18);
    connect(preview, &QPushButton::clicked, this, [this] { detachTask(this, _showPreview(), consoleSource()); });
    row->addWidget(copy);
    row->addWidget(preview);
    row->addStretch(1);
    return cooperationCard(QStringLiteral("community-cooperation-public-page"), appText(MessageKeys::communityCooperationConsolePublicTitle),
                           {linkLabel, buttons, cooperationMuted(appText(MessageKeys::communityCooperationConsolePublicNote))});
}

QWidget *CommunityCooperationConsolePage::_resultsCard() {
    const CommunityPromotionSummary &s = *_summary;
    // Position in this list decides both the tile's place in the grid and its object name, so
    // inserting an entry renumbers those after it. Counts are printed as plain numbers; the Fen
    // amounts go through communityCooperationAmount().
    const QList<std::pair<QString, QString>> tiles = {
        {appText(MessageKeys::communityCooperationConsoleTileViews), QString::number(s.pageViews)},
        {appText(MessageKeys::communityCooperationConsoleTileInviteClicks), QString::number(s.inviteClicks)},
        {appText(MessageKeys::communityCooperationConsoleTileJoins), QString::number(s.joins)},
        {appText(MessageKeys::communityCooperationConsoleTileNewAttributions), QString::number(s.newAttributions)},
        {appText(MessageKeys::communityCooperationConsoleTilePaidUsers), QString::number(s.paidUsers)},
        {appText(MessageKeys::communityCooperationConsoleTilePaidOrders), QString::number(s.paidOrders)},
        {appText(MessageKeys::communityCooperationConsoleTileGross), communityCooperationAmount(s.grossFen)},
        {appText(MessageKeys::communityCooperationConsoleTilePending), communityCooperationAmount(s.pendingRevenueFen)},
        {appText(MessageKeys::communityCooperationConsoleTileSettled), communityCooperationAmount(s.settledRevenueFen)},
        {appText(MessageKeys::communityCooperationConsoleTileRefunded), communityCooperationAmount(s.refundGrossFen)},
        {appText(MessageKeys::communityCooperationConsoleTileRefundAdjustments), communityCooperationAmount(s.refundAdjustmentFen)},
    };
    auto *grid = new QWidget;
    auto *layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(12);
    layout->setVerticalSpacing(12);
    for (int index = 0; index < tiles.size(); ++index) {
        const auto &[label, value] = tiles.at(index);
        auto *tile = new QWidget;
        tile->setObjectName(QStringLiteral("community-cooperation-tile-%1").arg(index));
        // The tile is a plain widget that would tell a screen reader nothing, so label and value
        // are joined into one accessible name and the tile is made reachable with Tab.
        tile->setAccessibleName(appText(MessageKeys::communityCooperationConsoleTileAccessible,
                                        {{QStringLiteral("label"), label}, {QStringLiteral("value"), value}}));
        tile->setFocusPolicy(Qt::TabFocus);
        auto *column = new QVBoxLayout(tile);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        column->addWidget(cooperationMuted(label));
        QLabel *shown = cooperationLabel(value, SharedTextRole::titleMedium, 700);
        // This name is the same in every tile; a single value is found through its tile's numbered
        // name.
        shown->setObjectName(QStringLiteral("community-cooperation-tile-value"));
        column->addWidget(shown);
        // Three tiles to a row, filled from the left: index 7, the pending revenue, lands in row 7
        // / 3 = 2, column 7 % 3 = 1. The eleven tiles give four rows, the last with two.
        layout->addWidget(tile, index / 3, index % 3);
    }
    // The note under the figures depends on the summary's own statement about its basis, so it can
    // change from one load to the next.
    const QString basis = s.isBusinessTruth() ? appText(MessageKeys::communityCooperationConsoleBasisTruth)
                                              : appText(MessageKeys::communityCooperationConsoleBasisOther);
    QLabel *basisLabel = cooperationMuted(basis);
    basisLabel->setObjectName(QStringLiteral("community-cooperation-basis"));
    // The number of days in the title is read from the summary, so the title follows the period
    // the figures report.
    return cooperationCard(QStringLiteral("community-cooperation-results"),
                           appText(MessageKeys::communityCooperationConsoleResultsTitle, {{QStringLiteral("days"), QString::number(s.days)}}),
                           {grid, basisLabel});
}

QWidget *CommunityCooperationConsolePage::_guideCard() {
    QList<QWidget *> children{cooperationLabel(appText(MessageKeys::communityCooperationConsoleGuideBody))};
    const QList<std::tuple<QString, QString, QString>> steps = {
        {QStringLiteral("01"), MessageKeys::communityCooperationConsoleGuide1Title, MessageKeys::communityCooperationConsoleGuide1Body},
        {QStringLiteral("02"), MessageKeys::communityCooperationConsoleGuide2Title, MessageKeys::communityCooperationConsoleGuide2Body},
        {QStringLiteral("03"), MessageKeys::communityCooperationConsoleGuide3Title, MessageKeys::communityCooperationConsoleGuide3Body},
    };
    for (const auto &[number, titleKey, bodyKey] : steps) {
        auto *row = new QWidget;
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        QLabel *digits = cooperationLabel(number, SharedTextRole::titleMedium, 700);
        // cooperationLabel() wraps by default; the step number is kept on one line so the text
        // beside it cannot squeeze it.
        digits->setWordWrap(false);
        layout->addWidget(digits, 0, Qt::AlignTop);
        layout->addWidget(cooperationColumn({cooperationLabel(appText(titleKey), SharedTextRole::bodyMedium, 600), cooperationMuted(appText(bodyKey))}, 2),
                          1);
        children << row;
    }
    children << cooperationDivider() << cooperationMuted(appText(MessageKeys::communityCooperationConsoleGuideNote));
    return cooperationCard(QStringLiteral("community-cooperation-guide"), appText(MessageKeys::communityCooperationConsoleGuideTitle), children);
}

QWidget *CommunityCooperationConsolePage::_materialsCard() {
    // An empty version is shown as a dash, so the line never ends after its label.
    const QString version = _data->copyVersion.isEmpty() ? QStringLiteral("—") : _data->copyVersion;
    QLabel *versionLabel = cooperationMuted(appText(MessageKeys::communityCooperationConsoleMaterialsVersion, {{QStringLiteral("copyVersion"), version}}));
    versionLabel->setObjectName(QStringLiteral("community-cooperation-copy-version"));
    QList<QWidget *> children{versionLabel};
    // Rows follow the order of the record's codes. Unknown codes are passed over, so if none is
    // known the card holds the version line alone.
    for (const QString &code : _data->materialCodes) {
        const ConsoleMaterial *material = nullptr;
        for (const ConsoleMaterial &known : consoleMaterials()) {
            // The search runs on after a match; as the codes in the table differ from one another,
            // at most one row can match.
            if (code == QLatin1String(known.code)) material = &known;
        }
        if (!material) continue;
        const QString title = appText(QLatin1String(material->titleKey));
        // One pass: a name holding "{name}" stays as given.
        const QString text = appText(QLatin1String(material->textKey), {{QStringLiteral("name"), _data->name}});
        // A material without text would offer a copy button with nothing to copy, so it gets no
        // row.
        if (TextRules::isBlank(text)) continue;
        auto *row = new QWidget;
        // The code becomes part of the name, so "faq" gives community-cooperation-material-faq.
        // The copy button inside has a fixed name and is found through its row.
        row->setObjectName(QStringLiteral("community-cooperation-material-") + code);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(cooperationColumn({cooperationLabel(title, SharedTextRole::bodyMedium, 600), cooperationMuted(text)}, 2), 1);
        auto *copy = new QToolButton(row);
        copy->setObjectName(QStringLiteral("community-cooperation-material-copy"));
        copy->setAutoRaise(true);
        copy->setCursor(Qt::PointingHandCursor);
        copy->setToolTip(appText(MessageKeys::communityCooperationConsoleCopy));
        // The button shows just an icon, and several stand below each other, so the accessible
        // name includes the title of the material it copies.
        copy->setAccessibleName(appText(MessageKeys::communityCooperationConsoleCopyMaterial, {{QStringLiteral("title"), title}}));
        sharedBindLineIcon(copy, QStringLiteral("copy"), [] { return SharedSchemeColors::current().primary; }, 20);
        // Captures the finished text with the academy's name already filled in, so the clipboard
        // receives what the row shows.
        connect(copy, &QToolButton::clicked, this, [this, text] {
            detachTask(this, cooperationCopy(this, _inputs.clipboard, text, appText(MessageKeys::communityCooperationConsoleMaterialCopied)),
                       consoleSource());
        });
        layout->addWidget(copy, 0, Qt::AlignTop);
        children << row;
    }
    return cooperationCard(QStringLiteral("community-cooperation-materials"), appText(MessageKeys::communityCooperationConsoleMaterialsTitle),
                           children);
}

QWidget *CommunityCooperationConsolePage::_benefitsCard() {
    QList<QWidget *> children;
    for (const QString &code : _data->benefitCodes) {
        const std::optional<QString> key = consoleBenefitKey(code);
        // An unknown code is left out instead of being shown raw.
        if (!key) continue;
        QLabel *benefit = cooperationLabel(QStringLiteral("• ") + appText(*key));
        benefit->setObjectName(QStringLiteral("community-cooperation-benefit"));
        children << benefit;
    }
    children << cooperationDivider();
    const CommunitySettlementPolicy &policy = _data->settlementPolicy;
    // The record decides through showsRates() whether the policy's rates are filled into the text;
    // otherwise a message without values is shown.
    QLabel *rates = cooperationLabel(_data->showsRates()
                                         ? appText(MessageKeys::communityCooperationConsoleRates, communityCooperationRateValues(policy))
                                         : appText(MessageKeys::communityCooperationConsoleRatesPublished));
    rates->setObjectName(QStringLiteral("community-cooperation-rates"));
    // mid(1) drops the first character of the formatted amount, so this line relies on
    // communityCooperationAmount() putting exactly one character before the number. A change to
    // that format has to be matched here.
    QLabel *refund = cooperationLabel(appText(MessageKeys::communityCooperationConsoleRefundHold,
                                              {{QStringLiteral("refundHoldDays"), QString::number(policy.refundHoldDays)},
                                               {QStringLiteral("minimum"), communityCooperationAmount(policy.minWithdrawFen).mid(1)}}));
    refund->setObjectName(QStringLiteral("community-cooperation-refund"));
    children << rates << refund << cooperationMuted(appText(MessageKeys::communityCooperationConsoleDisclaimer));
    return cooperationCard(QStringLiteral("community-cooperation-benefits"), appText(MessageKeys::communityCooperationConsoleBenefitsTitle),
                           children);
}

QWidget *CommunityCooperationConsolePage::_inviteCard() {
    auto *open = new QPushButton(appText(MessageKeys::communityCooperationConsoleInviteOpen));
    open->setObjectName(QStringLiteral("community-cooperation-open-invite"));
    open->setAccessibleName(open->text());
    sharedBindLineIcon(open, QStringLiteral("share"), [] { return SharedSchemeColors::current().primary; }, 18);
    // Id and name are copied into the handler, so a click does not read _community, which a reload
    // can replace while this button still exists.
    const QString id = _community->id;
    const QString name = _community->name;
    connect(open, &QPushButton::clicked, this, [this, id, name] {
        communityPushNamed(this, QStringLiteral("invite-share"), {},
                           {{QStringLiteral("communityId"), id}, {QStringLiteral("communityName"), name}});
    });
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(open);
    layout->addStretch(1);
    return cooperationCard(QStringLiteral("community-cooperation-invite"), appText(MessageKeys::communityCooperationConsoleInviteTitle),
                           {cooperationLabel(appText(MessageKeys::communityCooperationConsoleInviteBody)), row});
}

UiTask<> CommunityCooperationConsolePage::_showPreview() {
    // The method is public and can be called before a load has succeeded; without a record no
    // sheet opens.
    if (!_data) co_return;
    // The sheet works on its own copy, because a reload may replace _data while the sheet is open.
    const CommunityCooperationData data = *_data;
    AppSheetConfig config;
    config.title = appText(MessageKeys::communityCooperationConsolePreviewTitle);
    config.maxWidth = 640;
    config.showDragHandle = true;
    config.showHeader = true;
    config.dismissible = true;
    config.contentKey = QStringLiteral("community-cooperation-preview-sheet");
    // The builder is a local, not a temporary of the awaited call: GCC 12 destroys a lambda
    // temporary of a co_await expression twice, and with it the copy of the data it holds.
    const AppSheet::Builder builder = [data](AppSheetFrame &) -> QWidget * {
        // Falls back from nickname to short id to a dash, so the owner line is filled even without
        // an owner.
        const QString owner = cooperationOwnerName(data.owner);
        QList<QWidget *> children{cooperationLabel(data.name, SharedTextRole::headlineMedium, 700)};
        if (!TextRules::isBlank(data.description)) children << cooperationMuted(data.description);
        QLabel *ownerLabel = cooperationLabel(appText(MessageKeys::communityCooperationConsolePreviewOwner, {{QStringLiteral("owner"), owner}}));
        ownerLabel->setObjectName(QStringLiteral("community-cooperation-preview-owner"));
        QLabel *counts = cooperationMuted(appText(MessageKeys::communityCooperationConsolePreviewCounts,
                                              {{QStringLiteral("members"), QString::number(data.memberCount)},
                                               {QStringLiteral("posts"), QString::number(data.articleCount)}}));
        counts->setObjectName(QStringLiteral("community-cooperation-preview-counts"));
        children << ownerLabel << counts;
        QWidget *content = cooperationColumn(children, 10);
        content->setObjectName(QStringLiteral("community-cooperation-preview-content"));
        // cooperationColumn() gives its box a layout with zero margins, so layout() is not null
        // here and the sheet's own margins replace them.
        content->layout()->setContentsMargins(20, 8, 20, 20);
        return content;
    };
    // config and builder live in the coroutine's frame and so remain valid for as long as this
    // await is suspended.
    co_await AppSheet::show(this, config, builder);
}

} // namespace inkvale
