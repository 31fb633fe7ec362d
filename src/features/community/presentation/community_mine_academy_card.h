#pragma once

#include "features/community/domain/community_list_item.h"
#include "shared/presentation/shared_ink_box.h"

#include <functional>

namespace inkvale {

// One of the viewer's academies: a square of its header look, its name (marked when private), its
// description and its member and work counts; a tap (or Enter) anywhere runs the action.
class CommunityMineAcademyCard : public SharedInkBox {
    Q_OBJECT
public:
    CommunityMineAcademyCard(const CommunityListItem &item, std::function<void()> onTap, QWidget *parent = nullptr);
};

} // namespace inkvale
