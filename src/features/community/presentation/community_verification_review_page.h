#pragma once

#include "app/platform/ui_task.h"
#include "features/community/domain/community_verification.h"
#include "features/social_core/domain/social_paged_response.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QPushButton;

namespace inkvale {

class CommunityRepository;
class SharedFeatureScaffold;

// The day an application was sent, in the reader's own time zone: "yyyy-MM-dd".
QString communityVerificationReviewDate(const QDateTime &createdAt);

// The platform's desk for academy verification: applications by status, each approved,
// rejected or sent back for more information with an optional note. The server decides who
// may review.
class CommunityVerificationReviewPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int pageSize = 20;

    explicit CommunityVerificationReviewPage(std::shared_ptr<CommunityRepository> repository, QWidget *parent = nullptr);

    UiTask<> _load();
    UiTask<> _review(QString requestId, QString decision);
    // Chooses a filter chip (none: all) and loads it.
    void chooseFilter(std::optional<QString> status);

    bool isLoading() const { return _loading; }
    bool isReviewing() const { return _reviewing; }
    const std::optional<QString> &filter() const { return _filter; }
    const std::optional<QString> &errorText() const { return _errorText; }
    const SocialPagedResponse<CommunityVerificationRequest> &applications() const { return _page; }

signals:
    void loadFinished();
    void reviewFinished();

private:
    void _render();
    void _updateEnabled();

    std::shared_ptr<CommunityRepository> _repository;
    std::optional<QString> _filter = QStringLiteral("pending");
    bool _loading = true;
    bool _reviewing = false;
    quint64 _loadGeneration = 0;
    std::optional<QString> _errorText;
    SocialPagedResponse<CommunityVerificationRequest> _page{{}, 0, 1, pageSize};
    QSet<QString> _openDetails;

    SharedFeatureScaffold *_scaffold = nullptr;
    QList<std::pair<std::optional<QString>, QPushButton *>> _chips;
    QList<QPushButton *> _decisionButtons;
};

} // namespace inkvale
