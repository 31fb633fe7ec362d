#pragma once

#include "app/platform/app_generation.h"
#include "app/platform/ui_task.h"
#include "features/community/domain/community_cooperation.h"
#include "features/community/domain/community_list_item.h"

#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace inkvale {

class AppClipboardService;
class CommunityCooperationRepository;
class CommunityRepository;

struct CommunityCooperationConsolePageInputs {
    QString communityId;
    std::shared_ptr<CommunityRepository> communityRepository;
    std::shared_ptr<CommunityCooperationRepository> cooperationRepository;
    std::shared_ptr<AppClipboardService> clipboard;
};

// The promotion and cooperation console of one academy, for its owner and platform staff: the
// shareable link, 30 days of results, the growth guide, promotion texts, the revenue terms and
// a way to the invite page. It changes nothing on the server.
class CommunityCooperationConsolePage : public QWidget {
    Q_OBJECT
public:
    explicit CommunityCooperationConsolePage(CommunityCooperationConsolePageInputs inputs, QWidget *parent = nullptr);

    UiTask<> _load();
    // The preview sheet of the cooperation page.
    UiTask<> _showPreview();

    bool isLoading() const { return _loading; }
    bool isDenied() const { return _denied; }
    const std::optional<QString> &errorText() const { return _error; }
    const std::optional<CommunityCooperationData> &data() const { return _data; }
    const std::optional<CommunityPromotionSummary> &summary() const { return _summary; }
    // The link the page shares; empty before a page record is loaded.
    QString link() const;

signals:
    void loadFinished();

private:
    void _render();
    QWidget *_buildContent();
    QWidget *_overviewCard();
    QWidget *_publicPageCard();
    QWidget *_resultsCard();
    QWidget *_guideCard();
    QWidget *_materialsCard();
    QWidget *_benefitsCard();
    QWidget *_inviteCard();

    CommunityCooperationConsolePageInputs _inputs;
    AppGeneration _loads;
    bool _loading = true;
    bool _denied = false;
    std::optional<QString> _error;
    std::optional<CommunityListItem> _community;
    std::optional<CommunityCooperationData> _data;
    std::optional<CommunityPromotionSummary> _summary;

    QStackedWidget *_body = nullptr;
    QWidget *_loadingView = nullptr;
    QLabel *_deniedLabel = nullptr;
    QWidget *_errorView = nullptr;
    QLabel *_errorTitle = nullptr;
    QLabel *_errorLabel = nullptr;
    QPushButton *_retry = nullptr;
    QVBoxLayout *_contentColumn = nullptr;
};

} // namespace inkvale
