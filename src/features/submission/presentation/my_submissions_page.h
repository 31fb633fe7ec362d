#pragma once

#include "app/platform/ui_task.h"
#include "features/community/domain/community_list_item.h"
#include "features/story/domain/plumet_types.h"
#include "features/story/domain/plumet_work.h"
#include "features/submission/domain/submission_records.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace inkvale {

class CommunityRepository;
class SharedFeatureScaffold;
class StoryWorkspaceRepository;
class SubmissionRepository;
class UserSessionController;

// The genre of a work kind as the server names it (trimmed, any case).
PlumetGenre genreForRemoteWorkKind(const QString &kind);
// The work a submission's card shows: the local work while it is on the shelf, else one made
// from what was submitted.
PlumetWork resolveSubmissionDisplayWork(const SubmissionItem &item, const std::optional<PlumetWork> &local);

struct MySubmissionsPageInputs {
    std::shared_ptr<CommunityRepository> communities;
    std::shared_ptr<SubmissionRepository> submissions;
    std::shared_ptr<StoryWorkspaceRepository> workspace;
    std::shared_ptr<UserSessionController> session;
    // Only this work's submissions.
    std::optional<QString> workId;
    // Only this academy's, asked of the server.
    std::optional<QString> communityId;
};

// The signed-in author's own submissions with their state, round and notes; an approved one
// leads to the academy's works, an open one may be withdrawn after a confirmation.
class MySubmissionsPage : public QWidget {
    Q_OBJECT
public:
    explicit MySubmissionsPage(MySubmissionsPageInputs inputs, QWidget *parent = nullptr);

    UiTask<> _load();
    UiTask<> _withdraw(SubmissionItem item);
    UiTask<> _open(SubmissionItem item);

    bool isLoading() const { return _loading; }
    bool isWithdrawing() const { return _withdrawing; }
    const QList<SubmissionItem> &items() const { return _items; }
    const QHash<QString, PlumetWork> &displayWorks() const { return _displayWorks; }
    const std::optional<QString> &errorText() const { return _errorText; }
    QString academyNameOf(const SubmissionItem &item) const;

signals:
    void loadFinished();

private:
    void _render();
    QWidget *_card(const SubmissionItem &item, QWidget *parent);
    bool _signedIn() const;

    MySubmissionsPageInputs _inputs;
    QList<SubmissionItem> _items;
    QHash<QString, PlumetWork> _displayWorks;
    QHash<QString, CommunityListItem> _academies;
    bool _loading = true;
    bool _withdrawing = false;
    quint64 _loadGeneration = 0;
    std::optional<QString> _errorText;
    SharedFeatureScaffold *_scaffold = nullptr;
};

} // namespace inkvale
