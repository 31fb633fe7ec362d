#pragma once

#include "app/platform/ui_task.h"
#include "data/database/story_published_revisions_table.h"
#include "features/community/domain/community_list_item.h"
#include "features/story/domain/plumet_work.h"
#include "features/story/data/story_published_revision_created.h"
#include "features/submission/domain/submission_records.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QPushButton;

namespace inkvale {

class AppUrlLauncher;
class CommunityRepository;
class OpenEditorQuiescence;
class SharedFeatureScaffold;
class StoryWorkspaceRepository;
class SubmissionRepository;
class UploadOrchestrator;
class UserSessionController;
struct CommunityPolicySnapshot;

// An academy's submission rules as its policy states them, with the defaults where it is silent.
struct SubmissionPolicyRules {
    bool coverRequired = true;
    qint64 minWordCount = 500;
    bool membershipRequired = true;
    // None: any number may wait for review.
    std::optional<qint64> pendingLimit;

    // From the policy's "submission" object; flags and numbers are read leniently.
    static SubmissionPolicyRules fromJson(const Json &submission);
};

// The prechecks of one work's revision against one academy.
SubmissionPrecheckResult computeSubmissionPrecheck(const CommunityPolicySnapshot &policy,
                                                   const QList<SubmissionItem> &ownSubmissions, const PlumetWork &work,
                                                   const StoryPublishedRevisionBundle &bundle);

// Why the submit button is off although the checklist passes; none when it is not.
std::optional<QString> submitBlockedReason(const SubmissionPrecheckResult &precheck, qint64 pendingLimit);

struct SubmitWorkPageInputs {
    QString workId;
    std::shared_ptr<StoryWorkspaceRepository> workspace;
    std::shared_ptr<CommunityRepository> communities;
    std::shared_ptr<SubmissionRepository> submissions;
    // Uploads a local cover; without one only a remote cover or none can go.
    std::shared_ptr<UploadOrchestrator> orchestrator;
    std::optional<QString> communityId;
    // Inside the desktop's dialog: no app bar, and a success closes the dialog.
    bool embedded = false;
    std::shared_ptr<UserSessionController> session;
    // Saves the work's open editors before its text is frozen.
    std::shared_ptr<OpenEditorQuiescence> editors;
    std::shared_ptr<AppUrlLauncher> launcher;
    std::function<void()> onClose;
};

// Sends one local work to one academy: freezes the text on screen into a published revision,
// checks the academy's rules and, on the author's command, uploads the cover and the package.
// The card that shows the work above the academies; the library, which draws work cards,
// supplies it. Without one the page leaves the card out.
using SubmitWorkCardBuilder =
    std::function<QWidget *(const PlumetWork &work, std::shared_ptr<StoryWorkspaceRepository> workspace, QWidget *parent)>;

class SubmitWorkPage : public QWidget {
    Q_OBJECT
public:
    explicit SubmitWorkPage(SubmitWorkPageInputs inputs, QWidget *parent = nullptr);

    static void setWorkCardBuilder(SubmitWorkCardBuilder builder);

    UiTask<> _load();
    UiTask<> _reloadContext();
    UiTask<> _submit();
    void selectAcademy(const QString &communityId);

    const SubmitWorkPageInputs &inputs() const { return _inputs; }
    bool isLoading() const { return _loading; }
    bool isSubmitting() const { return _submitting; }
    const std::optional<QString> &errorText() const { return _errorText; }
    const std::optional<SubmissionPrecheckResult> &precheck() const { return _precheck; }
    const std::optional<StoryPublishedRevisionBundle> &bundle() const { return _bundle; }
    const QList<StoryPublishedEmptyUnit> &emptyUnits() const { return _emptyUnits; }
    const std::optional<QString> &selectedAcademyId() const { return _selected; }
    std::optional<PublicationUploadStage> stage() const { return _stage; }
    // Whether the button would send a submission now.
    bool canSubmit() const;

signals:
    void loadFinished();
    void contextReloaded();
    void stageChanged(PublicationUploadStage stage);
    void submitFinished();

private:
    UiTask<std::optional<QString>> _resolveCoverUrl();
    void _render();
    void _renderButton();
    QWidget *_checklist(QWidget *parent);
    bool _signedIn() const;

    SubmitWorkPageInputs _inputs;
    bool _loading = true;
    std::optional<QString> _errorText;
    std::optional<PlumetWork> _work;
    std::optional<StoryPublishedRevisionBundle> _bundle;
    QList<StoryPublishedEmptyUnit> _emptyUnits;
    QList<CommunityListItem> _academies;
    std::optional<QString> _selected;
    std::optional<SubmissionPrecheckResult> _precheck;
    qint64 _pendingLimit = 0;
    bool _submitting = false;
    std::optional<PublicationUploadStage> _stage;
    quint64 _loadGeneration = 0;
    quint64 _contextGeneration = 0;
    SharedFeatureScaffold *_scaffold = nullptr;
    QPushButton *_button = nullptr;
    QWidget *_bottomBar = nullptr;
};

} // namespace inkvale
