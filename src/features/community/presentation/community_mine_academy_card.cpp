#include "features/community/presentation/community_mine_academy_card.h"

#include "app/theme_service.h"
#include "features/community/domain/community_header_background.h"
#include "features/community/domain/community_vocabulary.h"
#include "features/community/presentation/community_header_background_renderer.h"
#include "features/community/presentation/community_overview_row.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace inkvale {

QString communityRoleLabel(const std::optional<QString> &role) {
    if (!role) return {};
    const QString normalized = normalizeCommunityRole(*role);
    if (normalized == QLatin1String("owner")) return appText(MessageKeys::communityRoleOwner);
    if (normalized == QLatin1String("editor")) return appText(MessageKeys::communityRoleEditor);
    if (normalized == QLatin1String("member")) return appText(MessageKeys::communityRoleMember);
    return {};
}

CommunityMineAcademyCard::CommunityMineAcademyCard(const CommunityListItem &item, std::function<void()> onTap, QWidget *parent)
    : SharedInkBox(parent) {
    setObjectName(QStringLiteral("community-mine-card-") + item.id);
    const auto restyle = [this] {
        const SharedSchemeColors colors = SharedSchemeColors::current();
        setLook(colors.surface, colors.outlineVariant, 16);
    };
    restyle();
    connect(ThemeService::instance(), &ThemeService::changed, this, restyle);
    setTappable(true);
    setFocusPolicy(Qt::StrongFocus);
    if (onTap) connect(this, &SharedInkBox::tapped, this, std::move(onTap));

    const QString role = communityRoleLabel(item.myRole);
    const QString counts =
        appText(MessageKeys::communityAllianceMemberCount, {{QStringLiteral("count"), formatCommunityOverviewCount(item.memberCount)}}) +
        QStringLiteral(" · ") +
        appText(MessageKeys::communityAllianceWorkCount, {{QStringLiteral("count"), formatCommunityOverviewCount(item.articleCount)}});
    setAccessibleName(role.isEmpty() ? item.name : item.name + QStringLiteral(", ") + role);
    setAccessibleDescription(counts);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 14, 10);
    row->setSpacing(12);
    auto *look = new CommunityHeaderBackgroundRenderer(
        CommunityHeaderBackground::fromCommunityCover(item.coverId, item.coverSource, item.coverUrl), item.name,
        item.avatarUrl, true, this);
    look->setFixedSize(72, 54);
    row->addWidget(look);
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto *name = new SharedText(item.name, sharedTextFont(SharedTextRole::titleSmall, 700), QColor(), 1, this);
    name->setColorSource([] { return SharedSchemeColors::current().onSurface; });
    titleRow->addWidget(name, 1);
    if (!role.isEmpty()) {
        auto *roleText = new SharedText(role, sharedTextFont(SharedTextRole::labelSmall, 600), QColor(), 1, this);
        roleText->setObjectName(QStringLiteral("community-mine-card-role"));
        roleText->setColorSource([] { return SharedSchemeColors::current().primary; });
        titleRow->addWidget(roleText);
    }
    column->addLayout(titleRow);
    auto *countText = new SharedText(counts, sharedTextFont(SharedTextRole::bodySmall), QColor(), 1, this);
    countText->setObjectName(QStringLiteral("community-mine-card-counts"));
    countText->setColorSource([] { return SharedSchemeColors::current().onSurfaceVariant; });
    column->addWidget(countText);
    row->addLayout(column, 1);
}

} // namespace inkvale
