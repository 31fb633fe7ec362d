#pragma once

#include "app/platform/ui_task.h"
#include "features/community/domain/community_list_item.h"

#include <memory>

class QWidget;

namespace inkvale {

class CommunityRepository;

// Asks the owner to type the academy's name (its id when it has no name, so an empty field
// never confirms), then dissolves it. True exactly when it was dissolved; a refusal of the
// server is shown and gives false, other failures reach the caller.
UiTask<bool> confirmAndDissolveCommunity(QWidget *context, CommunityListItem academy,
                                         std::shared_ptr<CommunityRepository> repository);

// Whether the typed text confirms dissolving that academy: its name, or its id for one
// without a name, both compared trimmed and with case.
bool communityDissolveConfirmationMatches(const CommunityListItem &academy, const QString &typed);

} // namespace inkvale
