#pragma once

#include "features/community/domain/community_list_item.h"
#include "shared/presentation/shared_ink_box.h"

#include <functional>

namespace inkvale {

// The viewer's role in an academy as a label: owner, editor (also the server's "admin"),
// member; nothing for no role.
QString communityRoleLabel(const std::optional<QString> &role);

// One of the viewer's academies: a strip of its header look, its name, the viewer's role and
// its member and work counts; a tap (or Enter) runs the action.
class CommunityMineAcademyCard : public SharedInkBox {
    Q_OBJECT
public:
    CommunityMineAcademyCard(const CommunityListItem &item, std::function<void()> onTap, QWidget *parent = nullptr);
};

} // namespace inkvale
