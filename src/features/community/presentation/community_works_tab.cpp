/*
 * Lays out a set of works handed in by the owner as a card grid, with optional filter chips and a
 * refresh button above. The constructor does all the building: visibleWorks picks what to show,
 * and either an empty notice or a SharedWorkCardList follows. The tab requests nothing itself;
 * chips, refresh, taps and long presses go out through the callbacks in _inputs. The static
 * helpers hold the rules for filtering, captions, badges and review operations, and take what they
 * need as arguments, so they can be used without a tab.
 */
#include "features/community/presentation/community_works_tab.h"

#include "app/app_theme_tokens.h"
#include "features/cover/presentation/library_work_cover.h"
#include "features/online_store/presentation/online_store_work_card.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/one_decimal.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"
#include "shared/presentation/shared_work_card_list.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// A genre added to one enum must go at the same position in the other, since only the number is
// carried over.
PlumetGenre plumetGenreOf(OnlineStoreGenre genre) {
    // The two kinds are listed in the same order.
    return PlumetGenre(int(genre));
}

// The label has no parent yet; whoever receives it through topLeftBadgeBuilder has to take it
// over. It is sized here so that it can be placed without a layout.
QLabel *worksBadge(const QString &text) {
    auto *badge = new QLabel(text);
    badge->setObjectName(QStringLiteral("community-work-badge"));
    badge->setTextFormat(Qt::PlainText);
    badge->setFont(sharedTextFont(SharedTextRole::labelSmall, 600, 9));
    badge->setStyleSheet(QStringLiteral("QLabel { color: white; background: rgba(0, 0, 0, 140); border-radius: 4px; padding: 2px 6px; }"));
    badge->adjustSize();
    return badge;
}

} // namespace

CommunityWorksTab::CommunityWorksTab(CommunityWorksTabInputs inputs, QWidget *parent)
    : QWidget(parent), _inputs(std::move(inputs)) {
    setObjectName(_inputs.objectName);
    const SharedSchemeColors colors = SharedSchemeColors::current();
    // Worked out once, ahead of the widgets, because both the choice of the empty notice and the
    // cards depend on it.
    _shown = visibleWorks(_inputs.works, _inputs.canReview, _inputs.showFilters, _inputs.filter);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 24);
    column->setSpacing(8);

    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    if (_inputs.showFilters) {
        // The static table holds message keys, not texts, so each new tab is labelled in the
        // language of the moment. A label's position is the filter number that visibleWorks
        // understands.
        static const QLatin1StringView labels[] = {MessageKeys::communityWorksAll, MessageKeys::communityWorksOngoing,
                                                   MessageKeys::communityWorksCompleted};
        for (int index = 0; index < 3; ++index) {
            auto *chip = new QToolButton(this);
            chip->setObjectName(QStringLiteral("community-works-filter-%1").arg(index));
            chip->setText(appText(QString(labels[index])));
            chip->setAccessibleName(chip->text());
            chip->setCheckable(true);
            chip->setChecked(index == _inputs.filter);
            chip->setCursor(Qt::PointingHandCursor);
            chip->setFocusPolicy(Qt::StrongFocus);
            chip->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 14px; padding: 4px 12px; color: %2; }"
                                               "QToolButton:checked { background: %3; border-color: %3; color: %4; font-weight: 600; }")
                                    .arg(colors.outlineVariant.name(), colors.onSurfaceVariant.name(),
                                         colors.primaryContainer.name(), colors.onPrimaryContainer.name()));
            // The index is captured by value, as the loop variable is gone when the click comes.
            // The click reports the number to the owner and leaves _shown as it is.
            connect(chip, &QToolButton::clicked, this, [this, index] {
                if (_inputs.onFilter) _inputs.onFilter(index);
            });
            top->addWidget(chip);
            _chips << chip;
        }
    }
    top->addStretch(1);
    _refresh = new QToolButton(this);
    _refresh->setObjectName(QStringLiteral("community-works-refresh"));
    _refresh->setAutoRaise(true);
    _refresh->setCursor(Qt::PointingHandCursor);
    _refresh->setIcon(sharedLineIcon(QStringLiteral("restart"), colors.onSurfaceVariant, 18));
    _refresh->setIconSize(QSize(18, 18));
    _refresh->setToolTip(sharedPlainToolTip(appText(MessageKeys::retry)));
    _refresh->setAccessibleName(appText(MessageKeys::retry));
    connect(_refresh, &QToolButton::clicked, this, [this] {
        if (_inputs.onRefresh) _inputs.onRefresh();
    });
    top->addWidget(_refresh);
    column->addLayout(top);

    // Also reached when works were given but none passed, for example only delisted ones for a
    // reader who may not review. The top row is already in place, so refresh stays available.
    if (_shown.isEmpty()) {
        auto *empty = new QWidget(this);
        empty->setObjectName(QStringLiteral("community-works-empty"));
        auto *emptyColumn = new QVBoxLayout(empty);
        emptyColumn->setContentsMargins(0, 48, 0, 0);
        emptyColumn->setSpacing(0);
        auto *icon = new QLabel(empty);
        icon->setPixmap(sharedLineIcon(QStringLiteral("shelf"), colors.onSurfaceVariant, 44).pixmap(44, 44));
        emptyColumn->addWidget(icon, 0, Qt::AlignHCenter);
        emptyColumn->addSpacing(14);
        auto *title = new QLabel(_inputs.emptyTitle, empty);
        title->setObjectName(QStringLiteral("community-works-empty-title"));
        title->setTextFormat(Qt::PlainText);
        title->setAlignment(Qt::AlignCenter);
        title->setFont(sharedTextFont(SharedTextRole::titleSmall, 700));
        emptyColumn->addWidget(title);
        emptyColumn->addSpacing(6);
        auto *body = new QLabel(_inputs.emptyBody, empty);
        body->setTextFormat(Qt::PlainText);
        body->setAlignment(Qt::AlignCenter);
        body->setWordWrap(true);
        body->setFont(sharedTextFont(SharedTextRole::bodySmall));
        body->setStyleSheet(QStringLiteral("color: %1;").arg(colors.onSurfaceVariant.name()));
        emptyColumn->addWidget(body);
        column->addWidget(empty);
        column->addStretch(1);
        return;
    }

    QList<WorkCardData> cards;
    // Card i is made from shown work i, and the tap handlers below rely on this pairing; skipping
    // or sorting in one list alone would open the wrong work.
    for (const OnlineStoreWorkItem &work : _shown) cards << workCardDataFromOnlineStoreItem(work);
    // The handlers capture this copy, so they keep their works whatever later happens to _shown.
    // QList shares its data, so the copies are cheap.
    const QList<OnlineStoreWorkItem> shown = _shown;
    SharedWorkCardListConfig config;
    config.mode = WorkCardMode::grid;
    config.communityStyle = true;
    config.gridCaption = WorkCardGridCaption::titled;
    config.keyBuilder = [](const WorkCardData &card) { return QStringLiteral("community-work-") + card.id; };
    // The builders get the card only: its work is the first shown one it was made from.
    const auto workOf = [shown, cards](const WorkCardData &card) -> const OnlineStoreWorkItem * {
        // A linear search by equality: if cards 1 and 3 are equal, both resolve to work 1. The
        // returned pointer leads into the list this lambda holds, so it must not outlive the
        // lambda.
        const qsizetype index = cards.indexOf(card);
        return index >= 0 ? &shown.at(index) : nullptr;
    };
    // Only the remote address: another author's cover is never read from disk.
    config.coverBuilder = [workOf](const WorkCardData &card) -> QWidget * {
        const OnlineStoreWorkItem *work = workOf(card);
        if (!work) return nullptr;
        LibraryWorkCoverInputs cover;
        cover.genre = plumetGenreOf(work->genre);
        cover.coverImageUrl = work->coverUrl;
        return new LibraryWorkCover(cover);
    };
    // A card that matches no work gets no badge, just as it gets no cover and no line of reads.
    config.topLeftBadgeBuilder = [workOf](const WorkCardData &card) -> QWidget * {
        const OnlineStoreWorkItem *work = workOf(card);
        return work ? worksBadge(badgeText(*work)) : nullptr;
    };
    // The kit's titled caption: the byline (the author, tappable) in its subtitle line, then
    // this tab's own line of reads and rating.
    config.subtitleBuilder = [](const WorkCardData &card) -> std::optional<QString> { return card.authorName; };
    config.metaTextBuilder = [workOf](const WorkCardData &card) -> std::optional<QString> {
        const OnlineStoreWorkItem *work = workOf(card);
        if (!work) return std::nullopt;
        return subtitle(*work);
    };
    // Taps go by index rather than through workOf, so two equal cards still open their own works.
    // An index outside the list is ignored.
    config.onTap = [this, shown](const WorkCardData &, qsizetype index) {
        if (_inputs.onOpen && index >= 0 && index < shown.size()) _inputs.onOpen(shown.at(index));
    };
    config.onAuthorTap = [this, shown](const WorkCardData &, qsizetype index) {
        if (_inputs.onAuthor && index >= 0 && index < shown.size()) _inputs.onAuthor(shown.at(index));
    };
    // The handler is installed only for a reviewer whose owner supplied onOperations. It calls
    // that callback without testing it again, so the callback must stay set for the tab's
    // lifetime.
    if (_inputs.canReview && _inputs.onOperations) {
        config.onLongPress = [this, shown](const WorkCardData &, qsizetype index) {
            if (index >= 0 && index < shown.size()) _inputs.onOperations(shown.at(index));
        };
    }
    _cards = new SharedWorkCardList(cards, config, this);
    _cards->setObjectName(QStringLiteral("community-works-cards"));
    column->addWidget(_cards);
    column->addStretch(1);
}

// Together with heightForWidth this lets a hidden tab claim no height from a container that asks
// it directly. isHidden() concerns the tab itself, so one that merely sits under a hidden ancestor
// still reports its real height, which a test of isVisible() would lose.
bool CommunityWorksTab::hasHeightForWidth() const { return !isHidden() && QWidget::hasHeightForWidth(); }

int CommunityWorksTab::heightForWidth(int width) const { return isHidden() ? 0 : QWidget::heightForWidth(width); }

// Delisted works are dropped first, for everyone who may not review, whatever the filter. The
// filter counts only while the chips are shown, so a leftover value cannot hide works the user has
// no chip to bring back. Filter 1 drops completed works, 2 drops all others, and any other number
// keeps both. A delisted, completed work thus appears to a reviewer under 0 and 2. The input order
// is kept.
QList<OnlineStoreWorkItem> CommunityWorksTab::visibleWorks(const QList<OnlineStoreWorkItem> &works, bool canReview,
                                                           bool showFilters, int filter) {
    QList<OnlineStoreWorkItem> visible;
    for (const OnlineStoreWorkItem &work : works) {
        if (!canReview && work.status == QLatin1String("delisted")) continue;
        const bool completed = work.serialStatus == QLatin1String("completed");
        if (showFilters && filter == 1 && completed) continue;
        if (showFilters && filter == 2 && !completed) continue;
        visible << work;
    }
    return visible;
}

// 9999 stays "9999", while 25000 becomes 2.5 and "万". The division is done in double because
// integer division would lose the decimal. There is no larger unit, so a hundred million is still
// counted in "万".
QString CommunityWorksTab::compactCount(qint64 count) {
    if (count < 10000) return QString::number(count);
    return formatOneDecimal(double(count) / 10000.0) + QStringLiteral("万");
}

// Views stand in when no reader is counted: 0 readers and 350 views give 350. The unit is appended
// as it is, so any space before it has to come from the message. With a rating of 4.5 the line
// starts "4.5 · 350".
QString CommunityWorksTab::subtitle(const OnlineStoreWorkItem &work) {
    const qint64 count = work.readerCount >= 1 ? work.readerCount : work.viewCount;
    const QString reads = compactCount(count) + appText(MessageKeys::communityWorksReadingUnit);
    if (work.rating > 0) return formatOneDecimal(work.rating) + QStringLiteral(" · ") + reads;
    return reads;
}

// A work gets one badge and the first match wins: pinned hides delisted, and delisted hides
// completed or ongoing.
QString CommunityWorksTab::badgeText(const OnlineStoreWorkItem &work) {
    if (work.isPinned) return appText(MessageKeys::communityWorkBadgePinned);
    if (work.status == QLatin1String("delisted")) return appText(MessageKeys::communityWorkBadgeDelisted);
    if (work.serialStatus == QLatin1String("completed")) return appText(MessageKeys::communityWorksCompleted);
    return appText(MessageKeys::communityWorksOngoing);
}

// A delisted work can only be relisted. Any other gets three operations, the first two being the
// opposite of its present state: a daily pick that is not pinned gets unfeature, pin and delist.
QList<CommunityWorkOperation> CommunityWorksTab::operationsFor(const OnlineStoreWorkItem &work) {
    if (work.status == QLatin1String("delisted")) return {CommunityWorkOperation::relist};
    return {work.isDailyPick ? CommunityWorkOperation::unfeature : CommunityWorkOperation::feature,
            work.isPinned ? CommunityWorkOperation::unpin : CommunityWorkOperation::pin, CommunityWorkOperation::delist};
}

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// an operation is added. A value outside the enum falls through to a null string.
QString CommunityWorksTab::operationLabel(CommunityWorkOperation operation) {
    switch (operation) {
    case CommunityWorkOperation::feature:
        return appText(MessageKeys::communityReviewActionFeature);
    case CommunityWorkOperation::unfeature:
        return appText(MessageKeys::communityReviewActionUnfeature);
    case CommunityWorkOperation::pin:
        return appText(MessageKeys::communityReviewActionPin);
    case CommunityWorkOperation::unpin:
        return appText(MessageKeys::communityReviewActionUnpin);
    case CommunityWorkOperation::delist:
        return appText(MessageKeys::communityReviewActionDelist);
    case CommunityWorkOperation::relist:
        return appText(MessageKeys::communityReviewActionRelist);
    }
    return {};
}

// The work's own id is used when the store item id is empty; with both empty the key is empty too,
// so callers must allow for that.
QString CommunityWorksTab::workKey(const OnlineStoreWorkItem &work) {
    return TextRules::trim(work.storeItemId.isEmpty() ? work.id : work.storeItemId);
}

} // namespace inkvale
