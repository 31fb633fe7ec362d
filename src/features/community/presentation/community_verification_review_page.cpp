/*
 * Lists verification applications for a reviewer, filtered by status, and records a decision with
 * a note on each. A chip, the refresh action or a saved decision starts a load, and each load ends
 * in a full rebuild of the cards from _page. Because widgets are rebuilt so often, what must last
 * is kept outside them: the filter, the ids of opened details and the _reviewing flag. That flag
 * lets one decision be saved at a time and disables chips and decision buttons meanwhile.
 */
#include "features/community/presentation/community_verification_review_page.h"

#include "app/shell/app_snack_bar.h"
#include "features/community/data/community_repository.h"
#include "features/community/presentation/community_failure_text.h"
#include "features/community/presentation/community_governance_views.h"
#include "features/community/presentation/community_state_panel.h"
#include "features/community/presentation/community_text_prompt.h"
#include "features/community/presentation/community_verification_look.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_feature_scaffold.h"
#include "shared/presentation/shared_horizontal_scroll.h"
#include "shared/presentation/shared_wrap_layout.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

Q_LOGGING_CATEGORY(verificationReviewLog, "inkvale.community.verification_review")

const QString &reviewSource() {
    static const QString source = QStringLiteral("community.verification_review");
    return source;
}

} // namespace

// Writes the day as year-month-day with leading zeros, so month 3 becomes 03. The conversion to
// local time comes first, because it can change the day: 23:30 UTC is already the next day in a
// zone two hours ahead.
QString communityVerificationReviewDate(const QDateTime &createdAt) {
    const QDate day = createdAt.toLocalTime().date();
    return QStringLiteral("%1-%2-%3")
        .arg(day.year(), 4, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'));
}

// Builds the bar with its refresh action and filter chips, which stay for the page's life; the
// cards below are made by _render.
CommunityVerificationReviewPage::CommunityVerificationReviewPage(std::shared_ptr<CommunityRepository> repository, QWidget *parent)
    : QWidget(parent), _repository(std::move(repository)) {
    setObjectName(QStringLiteral("community-verification-review-page"));
    _scaffold = communityDeskScaffold(this);
    QToolButton *refresh = _scaffold->addAction(QStringLiteral("community-verification-review-refresh"), QStringLiteral("refresh"),
                                                [this] { detachTask(this, _load(), reviewSource()); });
    refresh->setShortcut(QKeySequence::Refresh);

    auto *chips = new QWidget;
    auto *chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 4);
    chipRow->setSpacing(6);
    auto *group = new QButtonGroup(chips);
    // Checking one chip unchecks the others.
    group->setExclusive(true);
    // Pairs the status sent to the repository with the ending of the chip's object name. No status
    // means no filter. The order must match the label keys in the retranslation below.
    const QList<std::pair<std::optional<QString>, const char *>> filters{
        {QStringLiteral("pending"), "pending"},
        {QStringLiteral("needs_more_info"), "needs-more-info"},
        {QStringLiteral("approved"), "approved"},
        {QStringLiteral("rejected"), "rejected"},
        {std::nullopt, "all"},
    };
    for (const auto &[status, name] : filters) {
        auto *chip = new QPushButton(chips);
        chip->setObjectName(QStringLiteral("community-verification-filter-") + QLatin1String(name));
        chip->setCheckable(true);
        chip->setProperty("appButton", QStringLiteral("outlined"));
        chip->setCursor(Qt::PointingHandCursor);
        group->addButton(chip);
        chipRow->addWidget(chip);
        // The status is copied into the handler, as the list it comes from ends with the
        // constructor.
        connect(chip, &QPushButton::clicked, this, [this, status] { chooseFilter(status); });
        _chips.append({status, chip});
    }
    // A sideways strip, so a narrow panel never squeezes a chip's label.
    QScrollArea *strip = sharedStripScrollArea(this, chips, false);
    strip->setObjectName(QStringLiteral("community-verification-filters"));
    _scaffold->addBarRow(strip);

    connectRetranslate(this, [this, refresh, chips, strip] {
        _scaffold->setTitle(appText(MessageKeys::communityVerificationReviewPageTitle));
        SharedFeatureScaffold::setActionLabel(refresh, appText(MessageKeys::retry));
        // One key per chip, matched by index with _chips; the chip for "approved" carries the
        // verified label.
        const QStringList keys{MessageKeys::communityVerificationBadgePending, MessageKeys::communityVerificationBadgeNeedsMoreInfo,
                               MessageKeys::communityVerificationBadgeVerified, MessageKeys::communityVerificationBadgeRejected,
                               MessageKeys::communityAllianceMoreTitle};
        for (int index = 0; index < _chips.size(); ++index) {
            _chips.at(index).second->setText(appText(keys.at(index)));
            _chips.at(index).second->setAccessibleName(appText(keys.at(index)));
            // The minimum follows the new text's size hint, so a longer translation widens the
            // chip.
            _chips.at(index).second->setMinimumWidth(_chips.at(index).second->sizeHint().width());
        }
        // Texts of another language can change the chips' size, so the strip is measured again
        // after they are set.
        chips->adjustSize();
        strip->setFixedHeight(chips->sizeHint().height());
        // The cards' texts are translated when they are built, so a new language needs new cards.
        _render();
    });
    detachTask(this, _load(), reviewSource());
}

// Stores the filter and loads the list anew, also when the same chip is chosen again. During a
// review the choice is ignored, so the filter does not change under the reload that follows the
// decision.
void CommunityVerificationReviewPage::chooseFilter(std::optional<QString> status) {
    if (_reviewing) return;
    _filter = std::move(status);
    detachTask(this, _load(), reviewSource());
}

// Fetches the applications for the current filter. The list gives way to the loading state at
// once, and a failure is stored for the error view without being thrown on.
UiTask<> CommunityVerificationReviewPage::_load() {
    // Numbers the loads so that the last one started wins. If the reviewer picks "pending" (load
    // 1) and then "rejected" (load 2), a late answer to load 1 finds 1 != 2 and is dropped, so the
    // cards match the checked chip.
    const quint64 load = ++_loadGeneration;
    _loading = true;
    _errorText.reset();
    _render();
    try {
        SocialPagedResponse<CommunityVerificationRequest> page = co_await _repository->listCommunityVerificationRequests(_filter);
        if (load != _loadGeneration) co_return;
        // Keeps at most pageSize entries; a shorter list passes unchanged.
        page.items = page.items.mid(0, pageSize);
        _page = std::move(page);
    } catch (const std::exception &error) {
        if (load != _loadGeneration) co_return;
        qCWarning(verificationReviewLog).noquote() << "verification requests load failed:" << error.what();
        _errorText = appText(MessageKeys::communityVerificationReviewLoadFailed);
    }
    _loading = false;
    _render();
    // A load overtaken by a newer one has returned before this, so listeners hear from the newest.
    emit loadFinished();
}

// Asks for a note, saves the decision and loads again. The id and the decision are taken by value,
// because the card whose button started this may be rebuilt while the coroutine waits.
UiTask<> CommunityVerificationReviewPage::_review(QString requestId, QString decision) {
    if (_reviewing) co_return;
    CommunityTextPrompt prompt;
    prompt.title = appText(MessageKeys::communityVerificationReviewNoteLabel);
    prompt.label = appText(MessageKeys::communityVerificationReviewNoteLabel);
    // More than one line gives a text area, where Enter starts a new line and does not confirm.
    prompt.lines = 4;
    prompt.confirmText = appText(MessageKeys::confirm);
    prompt.objectPrefix = QStringLiteral("community-verification-review-note");
    // No canConfirm is set, so the note may be left empty. An empty note still saves the decision;
    // no value means the reviewer cancelled.
    const std::optional<QString> note = co_await showCommunityTextPrompt(this, prompt);
    // Tested again after the wait, since another review may have begun while the prompt was open.
    if (!note || _reviewing) co_return;
    // Set after the prompt has closed, so a cancelled prompt leaves nothing to undo.
    _reviewing = true;
    _updateEnabled();
    try {
        co_await _repository->reviewCommunityVerification(*note, requestId, decision);
        AppSnackBar::show(this, appText(MessageKeys::communityVerificationReviewSaved));
        // Still inside the review: the cards this load builds get disabled decision buttons until
        // the flag is cleared below.
        co_await _load();
    } catch (const std::exception &error) {
        // Failures of the reload are handled in _load, so what arrives here comes from saving the
        // decision.
        qCWarning(verificationReviewLog).noquote() << "verification review failed:" << error.what();
        AppSnackBar::show(this, communityFailureText(error));
    }
    // Reached after success and failure, so the controls come back either way.
    _reviewing = false;
    _updateEnabled();
    // Sent after a saved or a failed decision, not after a cancelled prompt.
    emit reviewFinished();
}

// Applies _reviewing to the chips and to the decision buttons of the current cards. It has to run
// after each change of the flag and after each rebuild.
void CommunityVerificationReviewPage::_updateEnabled() {
    for (const auto &[status, chip] : std::as_const(_chips)) chip->setEnabled(!_reviewing);
    for (QPushButton *button : std::as_const(_decisionButtons)) button->setEnabled(!_reviewing);
}

// Throws the old content away and builds it again from the members, so callers change those first
// and then call this.
void CommunityVerificationReviewPage::_render() {
    // An empty filter equals the empty status of the last chip, so that one is checked. Setting
    // the check from code does not emit clicked, so this cannot start another load.
    for (const auto &[status, chip] : std::as_const(_chips)) chip->setChecked(status == _filter);
    // These buttons go away with the old content, so their pointers are dropped before it is
    // replaced.
    _decisionButtons.clear();
    if (QWidget *state = communityDeskStateView({.loading = _loading,
                                                 .errorText = _errorText,
                                                 .retry = [this] { detachTask(this, _load(), reviewSource()); },
                                                 .empty = _page.items.isEmpty(),
                                                 .emptyText = appText(MessageKeys::communityVerificationReviewEmptyTitle),
                                                 .emptyObjectName = QStringLiteral("community-verification-review-empty")})) {
        _scaffold->setContent(state);
    } else {
        QVBoxLayout *column = nullptr;
        QWidget *content = communityDeskContent(&column, 12);
        for (const CommunityVerificationRequest &application : std::as_const(_page.items)) {
            QVBoxLayout *cardColumn = nullptr;
            QFrame *card = communityGovernanceCard(content, &cardColumn);
            card->setObjectName(QStringLiteral("community-verification-request-") + application.id);
            auto *head = new QHBoxLayout;
            head->addWidget(communityGovernanceLabel(application.subjectName, QStringLiteral("bodyLarge"), card, 700), 1);
            // An application's status has its own words ("approved", not "verified"), hence the
            // mapping for applications.
            const CommunityVerificationLook look = communityApplicationVerificationLook(application.status);
            auto *pill = new CommunityGovernancePill(appText(look.labelKey),
                                                     [tone = look.tone] { return communityVerificationColor(tone); }, 0.14, card);
            pill->setObjectName(QStringLiteral("community-verification-request-status-") + application.id);
            head->addWidget(pill, 0, Qt::AlignTop);
            cardColumn->addLayout(head);
            QLabel *date = communityGovernanceLabel(
                appText(MessageKeys::communityVerificationReviewSubmittedAt,
                        {{QStringLiteral("date"), communityVerificationReviewDate(application.createdAt)}}),
                QStringLiteral("bodySmall"), card);
            date->setObjectName(QStringLiteral("community-verification-request-date-") + application.id);
            cardColumn->addWidget(date);
            // Remembered by id and not in the card, so opened details stay open when the cards are
            // rebuilt.
            const bool open = _openDetails.contains(application.id);
            if (open) {
                auto *details = new QWidget(card);
                details->setObjectName(QStringLiteral("community-verification-request-details-") + application.id);
                auto *detailColumn = new QVBoxLayout(details);
                detailColumn->setContentsMargins(0, 4, 0, 4);
                detailColumn->setSpacing(2);
                // Adds a small caption with its value below it.
                const auto pair = [&](const QString &labelKey, const QString &value) {
                    detailColumn->addWidget(communityGovernanceLabel(appText(labelKey), QStringLiteral("labelMedium"), details, 600));
                    detailColumn->addWidget(communityGovernanceLabel(value, QStringLiteral("bodyMedium"), details));
                };
                pair(MessageKeys::communityVerificationContactLabel, application.contact);
                pair(MessageKeys::communityVerificationPlanLabel, application.plan);
                const QString proof = application.proofUrl.value_or(QString());
                // The proof link is optional; without one its caption is left out too.
                if (!proof.isEmpty()) pair(MessageKeys::communityVerificationProofUrlLabel, proof);
                // Trimmed first, so a note of blanks adds no empty row.
                const QString note = TextRules::trim(application.note.value_or(QString()));
                if (!note.isEmpty()) pair(MessageKeys::communityVerificationReviewNoteLabel, note);
                cardColumn->addWidget(details);
            }
            auto *toggle = new QPushButton(appText(open ? MessageKeys::communityVerificationReviewHideDetails
                                                        : MessageKeys::communityVerificationReviewShowDetails),
                                           card);
            toggle->setObjectName(QStringLiteral("community-verification-request-toggle-") + application.id);
            toggle->setProperty("appButton", QStringLiteral("text"));
            // The subject's name tells apart toggles that read the same on each card. Both values
            // are filled in by one arg call, so a "%1" inside a name stays as it is.
            toggle->setAccessibleName(QStringLiteral("%1 %2").arg(toggle->text(), application.subjectName));
            // A copy for the handlers: application refers into _page.items, which the next load
            // replaces.
            const QString id = application.id;
            connect(toggle, &QPushButton::clicked, this, [this, id] {
                // remove tells whether the id was there. An open card is closed by the removal
                // itself; for a closed one it returns false and the id is inserted.
                if (!_openDetails.remove(id)) _openDetails.insert(id);
                _render();
            });
            cardColumn->addWidget(toggle, 0, Qt::AlignLeft);
            auto *decisionRow = new QWidget(card);
            auto *decisions = new SharedWrapLayout(8, 8, decisionRow);
            decisions->setContentsMargins(0, 0, 0, 0);
            // For each button: the decision sent to the repository, the part of its object name,
            // its look and its text. The first and second differ, as in "approved" and "approve",
            // and must not be swapped.
            const QList<std::tuple<QString, const char *, const char *, QString>> buttons{
                {QStringLiteral("approved"), "approve", "tonal", appText(MessageKeys::communityVerificationReviewApprove)},
                {QStringLiteral("needs_more_info"), "needs-more-info", "outlined",
                 appText(MessageKeys::communityVerificationReviewNeedsMoreInfo)},
                {QStringLiteral("rejected"), "reject", "outlined", appText(MessageKeys::communityVerificationReviewReject)},
            };
            for (const auto &[decision, name, look, text] : buttons) {
                auto *button = new QPushButton(text, decisionRow);
                button->setObjectName(QStringLiteral("community-verification-%1-%2").arg(QLatin1String(name), id));
                button->setProperty("appButton", QLatin1String(look));
                button->setCursor(Qt::PointingHandCursor);
                button->setAccessibleName(QStringLiteral("%1 %2").arg(text, application.subjectName));
                connect(button, &QPushButton::clicked, this,
                        [this, id, decision] { detachTask(this, _review(id, decision), reviewSource()); });
                decisions->addWidget(button);
                // Registered so that _updateEnabled reaches it.
                _decisionButtons << button;
            }
            cardColumn->addWidget(decisionRow);
            column->addWidget(card);
        }
        // Takes up the spare height, so a few cards stay at the top.
        column->addStretch(1);
        _scaffold->setContent(content);
    }
    // New buttons start enabled, so a rebuild during a review has to disable them here.
    _updateEnabled();
}

} // namespace inkvale
