#pragma once

#include "app/platform/ui_task.h"
#include "features/community/domain/community_list_item.h"
#include "features/submission/domain/submission_records.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace inkvale {

class CommunityRepository;
class SharedFeatureScaffold;
class SubmissionRepository;
class UserSessionController;

// The queue's filter, in display order.
enum class ReviewFilterSegment { all, pending, revision, closed };
bool reviewFilterShows(ReviewFilterSegment filter, SubmissionStatus status);
// The items a filter shows: open ones first, oldest first; then closed ones, newest first.
QList<SubmissionItem> reviewVisibleItems(const QList<SubmissionItem> &items, ReviewFilterSegment filter);
// Whether a reviewer may still decide on an item in that state.
bool reviewAcceptsDecision(SubmissionStatus status);

// What the decision sheet closes with: the verdict and the trimmed note (possibly empty).
struct ReviewActionResult {
    SubmissionStatus status = SubmissionStatus::approved;
    QString note;
};
// Whether the sheet lets that verdict go with that note: approval needs no note.
bool reviewDecisionReady(SubmissionStatus status, const QString &note);
QCoro::Task<std::optional<ReviewActionResult>> showReviewDecisionSheet(QWidget *context);

// One academy's submissions with a count of those still open; reviewers read each in the
// preview and decide. Who may decide is the server's: its refusal is shown as it comes.
class ReviewCommunityPage : public QWidget {
    Q_OBJECT
public:
    ReviewCommunityPage(QString communityId, std::shared_ptr<CommunityRepository> communities,
                        std::shared_ptr<SubmissionRepository> submissions, std::shared_ptr<UserSessionController> session,
                        QWidget *parent = nullptr);

    UiTask<> _load();
    UiTask<> _decide(SubmissionItem item);

    bool isLoading() const { return _loading; }
    bool isBusy() const { return _busy; }
    const QList<SubmissionItem> &items() const { return _items; }
    const std::optional<QString> &errorText() const { return _errorText; }
    ReviewFilterSegment filter() const { return _filter; }
    void setFilter(ReviewFilterSegment filter);
    QString title() const;

signals:
    void loadFinished();

private:
    void _render();
    QWidget *_card(const SubmissionItem &item, QWidget *parent);
    void _openPreview(const SubmissionItem &item);
    bool _signedIn() const;

    QString _communityId;
    std::shared_ptr<CommunityRepository> _communities;
    std::shared_ptr<SubmissionRepository> _submissions;
    std::shared_ptr<UserSessionController> _session;
    std::optional<CommunityListItem> _community;
    QList<SubmissionItem> _items;
    bool _loading = true;
    bool _busy = false;
    quint64 _loadGeneration = 0;
    std::optional<QString> _errorText;
    ReviewFilterSegment _filter = ReviewFilterSegment::all;
    SharedFeatureScaffold *_scaffold = nullptr;
};

} // namespace inkvale
