#pragma once

#include "app/platform/ui_task.h"
#include "features/social_core/domain/actor_context.h"

#include <QString>
#include <QWidget>

#include <exception>
#include <memory>
#include <optional>

class QPushButton;
class QStackedWidget;
class QTabBar;
class QToolButton;

namespace inkvale {

class CallAdminQueueTab;
class CallAdminRepository;
class CallAdminSourcesTab;
class SharedFeatureScaffold;
class UserSessionController;

// What the console says about a failed call, through the repository's normalization.
QString callAdminErrorMessage(const CallAdminRepository &repository, std::exception_ptr error);

// The administrators' console of the calls: the review queue and the fetch sources, shown only
// to an actor the server grants global community access. The server refuses everyone else
// anyway; the console only spares them a page of refusals. It follows the session: another
// account or a sign-out drops what was shown and asks again.
class CallAdminConsolePage : public QWidget {
    Q_OBJECT
public:
    CallAdminConsolePage(std::shared_ptr<CallAdminRepository> repository, std::shared_ptr<UserSessionController> session = nullptr,
                         QWidget *parent = nullptr);

    UiTask<> _loadActor();

    bool isLoading() const { return _loading; }
    const std::optional<QString> &errorText() const { return _errorText; }
    const std::optional<ActorContext> &actorContext() const { return _actor; }
    bool hasAccess() const { return _actor && _actor->hasGlobalCommunityAccess; }
    QTabBar *tabBar() const { return _tabs; }
    CallAdminQueueTab *queueTab() const { return _queue; }
    CallAdminSourcesTab *sourcesTab() const { return _sources; }
    QPushButton *addSourceButton() const { return _add; }

signals:
    void actorSettled();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _buildBody();
    void _select(int index);
    void _reloadShown();
    void _onSessionChanged();
    QString _sessionKey() const;
    void _placeAdd();

    std::shared_ptr<CallAdminRepository> _repository;
    std::shared_ptr<UserSessionController> _session;
    SharedFeatureScaffold *_scaffold = nullptr;
    QTabBar *_tabs = nullptr;
    QToolButton *_refresh = nullptr;
    QPushButton *_add = nullptr;
    QStackedWidget *_views = nullptr;
    CallAdminQueueTab *_queue = nullptr;
    CallAdminSourcesTab *_sources = nullptr;
    bool _started = false;
    bool _loading = true;
    quint64 _generation = 0;
    QString _checkedFor;
    std::optional<ActorContext> _actor;
    std::optional<QString> _errorText;
};

} // namespace inkvale
