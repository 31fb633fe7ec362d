#pragma once

#include "app/navigation/app_pop_scope.h"
#include "app/platform/ui_task.h"
#include "features/community/domain/community_join_request.h"
#include "features/community/presentation/community_governance_views.h"

#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace inkvale {

class CommunityRepository;
class SharedFeatureScaffold;

// The pending requests to join one academy, each approved or rejected with an optional note.
// Every way back (button, Alt+Left, edge swipe, app bar) closes the page with whether anything
// was decided here, so the console knows to rebuild.
class CommunityJoinRequestsPage : public AppPopScope {
    Q_OBJECT
public:
    CommunityJoinRequestsPage(QString communityId, std::shared_ptr<CommunityRepository> repository, QWidget *parent = nullptr);

    bool canPopNow() const override { return false; }
    void onPopInvoked(bool didPop) override;

    UiTask<> _load();
    UiTask<> _approve(CommunityJoinRequest request);
    UiTask<> _reject(CommunityJoinRequest request);

    bool isLoading() const { return _loading; }
    bool changed() const { return _changed; }
    const QList<CommunityJoinRequest> &requests() const { return _requests; }
    const QSet<QString> &inFlight() const { return _decisions.inFlight(); }
    const std::optional<QString> &errorText() const { return _errorText; }

signals:
    void loadFinished();

private:
    void _render();
    UiTask<> _reloadChanged();

    QString _communityId;
    std::shared_ptr<CommunityRepository> _repository;
    QList<CommunityJoinRequest> _requests;
    bool _loading = true;
    bool _loadedOnce = false;
    quint64 _loadGeneration = 0;
    std::optional<QString> _errorText;
    CommunityDecisionGuard _decisions;
    bool _changed = false;
    SharedFeatureScaffold *_scaffold = nullptr;
};

} // namespace inkvale
