/*
 * Title and message go straight to the base panel. An empty label or an empty action adds no
 * button, as either would leave one that says or does nothing.
 */
#include "features/online_store/presentation/online_store_state_panel.h"

namespace inkvale {

OnlineStoreStatePanel::OnlineStoreStatePanel(const QString &title, const QString &message,
                                             const std::optional<QString> &actionLabel, std::function<void()> action,
                                             QWidget *parent)
    : CommunityStatePanel(title, message, parent) {
    setObjectName(QStringLiteral("online-store-state-panel"));
    if (actionLabel && !actionLabel->isEmpty() && action) setAction(*actionLabel, std::move(action));
}

} // namespace inkvale
