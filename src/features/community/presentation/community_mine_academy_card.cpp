/*
 * Builds the card for one academy in a single pass through the constructor: the texts are formed
 * first, then the thumbnail, text column and chevron are laid out in one row. The same
 * description, member and work strings feed both the visible labels and the accessible
 * description, so the two cannot drift apart. Label and icon colours are handed over as functions
 * and the card's own look is set again on a theme change, while the texts are worked out once from
 * the item and the current language. The last step makes the children ignore the mouse, so any new
 * child must be created before it.
 */
#include "features/community/presentation/community_mine_academy_card.h"

#include "app/platform/platform_profile.h"
#include "app/theme_service.h"
#include "shared/domain/community_header_background.h"
#include "shared/presentation/community_header_background_renderer.h"
#include "features/community/presentation/community_overview_row.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// One figure: a small icon, then the text.
QWidget *communityMineAcademyMetric(const QString &icon, const QString &text, const QString &objectName, QWidget *parent) {
    auto *metric = new QWidget(parent);
    metric->setObjectName(objectName);
    auto *row = new QHBoxLayout(metric);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto *glyph = new QLabel(metric);
    // The colour goes in as a function that reads the current scheme when called, so no colour
    // value is fixed here.
    sharedBindLineIcon(glyph, icon, [] { return SharedSchemeColors::current().onSurfaceVariant; }, 14);
    row->addWidget(glyph, 0, Qt::AlignVCenter);
    auto *label = new SharedText(text, sharedTextFont(SharedTextRole::bodySmall), QColor(), 1, metric);
    // The text gets its own name from the figure's: "community-mine-academy-members" gives
    // "community-mine-academy-members-text".
    label->setObjectName(objectName + QStringLiteral("-text"));
    label->setColorSource([] { return SharedSchemeColors::current().onSurfaceVariant; });
    row->addWidget(label);
    return metric;
}

} // namespace

// The item is read only while the card is built; no lambda here captures it. The action is moved
// into the tap connection and lives as long as that does.
CommunityMineAcademyCard::CommunityMineAcademyCard(const CommunityListItem &item, std::function<void()> onTap, QWidget *parent)
    : SharedInkBox(parent) {
    // Keyed by the academy, so a rebuilt list keeps each card with its academy.
    setObjectName(QStringLiteral("community-mine-academy-") + item.id);
    const auto restyle = [this] {
        const SharedSchemeColors colors = SharedSchemeColors::current();
        setLook(colors.surface, colors.outlineVariant, 16);
    };
    // The signal below reports later changes only, so the first look has to be set by hand.
    restyle();
    connect(ThemeService::instance(), &ThemeService::changed, this, restyle);
    setTappable(true);
    setFocusPolicy(Qt::StrongFocus);
    // Calling an empty std::function throws, so a card without an action gets no connection and a
    // tap on it does nothing.
    if (onTap) connect(this, &SharedInkBox::tapped, this, std::move(onTap));

    // Read once so that both counts follow the same rule: 12345 members give "1.2万" when the code
    // is "zh" and "12,345" otherwise, followed by a space and the unit.
    const QString language = AppLanguage::currentLanguageCode();
    const QString members = formatCommunityOverviewCount(item.memberCount, language) + QLatin1Char(' ') +
                            appText(MessageKeys::communityAllianceMemberUnit);
    const QString works = formatCommunityOverviewCount(item.articleCount, language) + QLatin1Char(' ') +
                          appText(MessageKeys::communityAllianceWorkUnit);
    const QString description = TextRules::trim(item.description);
    const QString shownDescription = description.isEmpty() ? appText(MessageKeys::communityNoDescription) : description;
    // The badge is a separate label on screen, so the private mark is added to the name here for
    // screen readers.
    setAccessibleName(item.isPublic ? item.name : item.name + QStringLiteral(", ") + appText(MessageKeys::communityPrivateBadge));
    setAccessibleDescription(shownDescription + QStringLiteral(" · ") + members + QStringLiteral(" · ") + works);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 14, 10);
    row->setSpacing(12);
    auto *look = new CommunityHeaderBackgroundRenderer(
        CommunityHeaderBackground::fromCommunityCover(item.coverId, item.coverSource, item.coverUrl), item.name,
        item.coverUrl, true, this);
    look->setObjectName(QStringLiteral("community-mine-academy-thumbnail"));
    look->setFixedSize(56, 56);
    row->addWidget(look, 0, Qt::AlignVCenter);
    // This layout has no parent until the row takes it in further down. The labels put into it are
    // given the card as parent directly.
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto *name = new SharedText(item.name, sharedTextFont(SharedTextRole::titleSmall, 700), QColor(), 1, this);
    name->setObjectName(QStringLiteral("community-mine-academy-name"));
    name->setColorSource([] { return SharedSchemeColors::current().onSurface; });
    // The name takes all the spare width, which leaves the badge its natural size at the far end.
    titleRow->addWidget(name, 1);
    if (!item.isPublic) {
        auto *badge = new SharedText(appText(MessageKeys::communityPrivateBadge), sharedTextFont(SharedTextRole::labelSmall, 600), QColor(), 1,
                                     this);
        badge->setObjectName(QStringLiteral("community-mine-academy-private"));
        badge->setColorSource([] { return SharedSchemeColors::current().primary; });
        titleRow->addWidget(badge);
    }
    column->addLayout(titleRow);
    auto *descriptionText = new SharedText(shownDescription, sharedTextFont(SharedTextRole::bodySmall), QColor(), 1, this);
    descriptionText->setObjectName(QStringLiteral("community-mine-academy-description"));
    descriptionText->setColorSource([] { return SharedSchemeColors::current().onSurfaceVariant; });
    column->addWidget(descriptionText);
    auto *metrics = new QHBoxLayout;
    metrics->setSpacing(14);
    metrics->addWidget(communityMineAcademyMetric(QStringLiteral("people"), members, QStringLiteral("community-mine-academy-members"), this));
    metrics->addWidget(communityMineAcademyMetric(QStringLiteral("book"), works, QStringLiteral("community-mine-academy-works"), this));
    // The stretch takes up the remaining width, so the two figures stay side by side instead of
    // spreading out.
    metrics->addStretch(1);
    column->addLayout(metrics);
    row->addLayout(column, 1);
    auto *chevron = new QLabel(this);
    sharedBindLineIcon(chevron, QStringLiteral("chevronRight"), [] { return SharedSchemeColors::current().onSurfaceVariant; }, 18);
    row->addWidget(chevron, 0, Qt::AlignVCenter);
    // A tap anywhere is the card's.
    for (QWidget *child : findChildren<QWidget *>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

} // namespace inkvale
