#pragma once

#include "features/community/presentation/community_state_panel.h"

#include <functional>
#include <optional>

namespace inkvale {

// The store pages' centred state: a bold title, a message and, only with both a label and an
// action, one filled button that runs it.
class OnlineStoreStatePanel : public CommunityStatePanel {
    Q_OBJECT
public:
    OnlineStoreStatePanel(const QString &title, const QString &message,
                          const std::optional<QString> &actionLabel = std::nullopt,
                          std::function<void()> action = {}, QWidget *parent = nullptr);
};

} // namespace inkvale
