#pragma once

#include "app/platform/app_generation.h"
#include "app/platform/ui_task.h"
#include "features/community/domain/community_cooperation.h"
#include "shared/presentation/shared_fill_picture.h"

#include <QImage>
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

// The public page of one academy, reached by its invite code from the shared link: who runs it,
// its works, the benefits and settlement, texts to share, and the way to its page to join.
// Works signed out.
class CommunityPublicCooperationPage : public QWidget {
    Q_OBJECT
public:
    CommunityPublicCooperationPage(QString inviteCode, std::shared_ptr<CommunityCooperationRepository> repository,
                                   std::shared_ptr<AppClipboardService> clipboard, QWidget *parent = nullptr);

    UiTask<> _load();
    // Both join buttons: the click is counted, then the academy's page opens with the code
    // the server gave.
    UiTask<> _openAcademy();

    bool isLoading() const { return _loading; }
    const std::optional<CommunityCooperationData> &data() const { return _data; }
    const std::optional<QString> &errorText() const { return _error; }

signals:
    void loadFinished();

private:
    void _render();
    QWidget *_hero();
    QWidget *_ownerSection();
    QWidget *_worksSection();
    QWidget *_benefitsSection();
    QWidget *_settlementSection();
    QWidget *_materialsSection();
    QWidget *_visualSection();
    QWidget *_joinFooter();
    QPushButton *_joinButton(const QString &objectName);

    QString _inviteCode;
    std::shared_ptr<CommunityCooperationRepository> _repository;
    std::shared_ptr<AppClipboardService> _clipboard;
    AppGeneration _loads;
    bool _loading = true;
    std::optional<CommunityCooperationData> _data;
    std::optional<QString> _error;
    bool _pageViewRecorded = false;

    QStackedWidget *_body = nullptr;
    QWidget *_loadingView = nullptr;
    QWidget *_unavailableView = nullptr;
    QLabel *_unavailableTitle = nullptr;
    QLabel *_unavailableText = nullptr;
    QPushButton *_retry = nullptr;
    QVBoxLayout *_contentColumn = nullptr;
};

// The hero's cover: the picture cropped to fill a 16 : 7 box; the highest surface colour while
// it loads and when it cannot be had.
class CommunityCooperationCover : public QWidget {
    Q_OBJECT
public:
    explicit CommunityCooperationCover(QString address, QWidget *parent = nullptr);

    bool hasPicture() const { return _picture->hasImage(); }
    SharedFillPicture *picture() const { return _picture; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width * 7 / 16; }
    QSize sizeHint() const override { return {640, 280}; }

signals:
    void pictureSettled();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    UiTask<> _fetch();

    QString _address;
    SharedFillPicture *_picture;
};

} // namespace inkvale
