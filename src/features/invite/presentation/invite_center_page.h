#pragma once

#include "app/platform/app_generation.h"
#include "app/platform/ui_task.h"
#include "features/invite/domain/invite_records.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <utility>

class QLineEdit;

namespace inkvale {

class InviteCodeField;
class InviteRepository;
class InviteSession;
class PendingPersonalInviteBinder;
class SharedFeatureScaffold;

// The signed-in author's invitations: the reward rules, their own code and how many joined
// with it, the credits it earned, the inviter (or a field to name one afterwards, once), a
// way to ask for rewards still pending, and the ways on to sharing and to the people
// invited. A pending invite code from a link is bound here too, after the author says yes.
class InviteCenterPage : public QWidget {
    Q_OBJECT
public:
    InviteCenterPage(std::shared_ptr<InviteRepository> repository, std::shared_ptr<InviteSession> session,
                     std::shared_ptr<PendingPersonalInviteBinder> binder = {}, QWidget *parent = nullptr);

    const std::optional<InviteMeData> &inviteMe() const { return _inviteMe; }
    const std::optional<InviteRewardPolicy> &policy() const { return _policy; }
    const std::optional<InviteRewardSummary> &summary() const { return _summary; }
    const std::optional<InviterInfo> &inviterShown() const { return _inviter; }
    bool isLoading() const { return _loading; }
    bool isBinding() const { return _binding; }
    bool rewardsPending() const { return _rewardsPending; }
    bool isRetryingRewards() const { return _retryingRewards; }
    const std::optional<QString> &loadError() const { return _loadError; }
    const std::optional<QString> &bindError() const { return _bindError; }

    // What the author reads about their code's state.
    static QString _statusDescription(const InviteMeData &data);
    // What a refused binding says: the known refusals by their message, else the failure's
    // own text without its first "Exception: ".
    static QString _bindErrorText(std::exception_ptr error);

    UiTask<> _loadInviteMe();
    UiTask<> _loadPolicy();
    UiTask<> _bindInviter();
    UiTask<> _retryRewardSettlement();

private:
    UiTask<> _loadPolicyFallback(QString token);
    UiTask<> _loadSummary(QString token);
    // The pending personal invite of a link, asked about before it binds; the data the
    // binding answers, when it bound.
    UiTask<std::optional<InviteMeData>> _bindPendingInvite(QString token, InviteMeData me);
    void _onSessionChanged();
    void _scheduleAutoLoad();
    void _rebuild();
    QWidget *_buildRuleCard();
    QWidget *_buildInviteCard();
    QWidget *_buildSummaryCard();
    QWidget *_buildBackfillCard();
    QWidget *_buildInviterCard();
    QWidget *_buildRelationsCard();
    QWidget *_buildSignInCard();
    QWidget *_buildLoadErrorCard();
    void _push(const QString &route, const QHash<QString, QString> &parameters = {},
               const QList<std::pair<QString, QString>> &query = {});

    std::shared_ptr<InviteRepository> _repository;
    std::shared_ptr<InviteSession> _session;
    std::shared_ptr<PendingPersonalInviteBinder> _binder;

    std::optional<InviteMeData> _inviteMe;
    std::optional<InviteRewardSummary> _summary;
    std::optional<InviteRewardPolicy> _policy;
    bool _loadingPolicy = false;
    bool _policyFailed = false;
    bool _loading = false;
    std::optional<QString> _loadError;
    bool _binding = false;
    std::optional<QString> _bindError;
    bool _rewardsPending = false;
    bool _retryingRewards = false;
    std::optional<InviterInfo> _inviter;
    // The binder is binding a pending code: this page loads again once it has finished.
    bool _reloadAfterBinder = false;
    bool _autoLoadScheduled = false;
    // Raised by every load and by a sign-out: an older load's answer is not stored.
    AppGeneration _loadGeneration;

    SharedFeatureScaffold *_scaffold = nullptr;
    QLineEdit *_inviterEdit = nullptr;
    QPointer<InviteCodeField> _inviterField;
    QPointer<QWidget> _refresh;
};

} // namespace inkvale
