#pragma once

#include "app/platform/ui_task.h"
#include "features/community/domain/community_list_item.h"
#include "features/social_core/domain/community_policy_snapshot.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace inkvale {

class CommunityRepository;
class SharedFeatureScaffold;

// The entries of an academy's console, in the console's order.
enum class CommunityConsoleEntry {
    reviewQueue,
    storeOperations,
    manageMembers,
    joinRequests,
    edit,
    verification,
    publicListing,
    business,
    promotion,
    forumModeration,
    verificationReview,
    moderationQueue,
    dissolve,
};

// Which entries the actor sees, decided from the academy record and the actor's policy
// snapshot only; the server decides again on every page behind them.
QList<CommunityConsoleEntry> communityConsoleEntries(const CommunityListItem &academy, const CommunityPolicySnapshot &policy);

// The management hub of one academy: titled sections whose entries lead to its governance
// pages. Loaded once; the public listing reloads it when it closes.
class CommunityConsolePage : public QWidget {
    Q_OBJECT
public:
    CommunityConsolePage(QString communityId, std::shared_ptr<CommunityRepository> repository, QWidget *parent = nullptr);

    UiTask<> _load();

    bool isLoading() const { return _loading; }
    const std::optional<QString> &errorText() const { return _errorText; }
    // The entries shown now (none while loading or failed).
    QList<CommunityConsoleEntry> shownEntries() const;
    // Runs an entry's action as its tile does.
    void runEntry(CommunityConsoleEntry entry);

signals:
    void loadFinished();

private:
    void _render();
    UiTask<> _openJoinRequests();
    UiTask<> _openPublicApplication();
    UiTask<> _dissolve();

    QString _communityId;
    std::shared_ptr<CommunityRepository> _repository;
    bool _loading = true;
    // Only the latest load may show what it read.
    quint64 _loadGeneration = 0;
    std::optional<CommunityListItem> _academy;
    std::optional<CommunityPolicySnapshot> _policy;
    std::optional<QString> _errorText;
    SharedFeatureScaffold *_scaffold = nullptr;
};

} // namespace inkvale
