#pragma once

#include "app/platform/ui_task.h"
#include "features/community/presentation/community_list_page_frame.h"
#include "features/online_store/domain/online_store_work_item.h"
#include "shared/presentation/shared_fill_picture.h"

#include <QImage>
#include <QList>
#include <QWidget>

#include <memory>
#include <optional>

namespace inkvale {

class OnlineStoreRepository;
class SharedViewModeButton;

struct CommunityWorksPageInputs {
    QString communityId;
    bool initialGridView = true;
    std::shared_ptr<OnlineStoreRepository> repository;
};

// The small cover of a listed work: the picture at its cover address when the network image
// loader may fetch it, else (and while it loads) a box with the title's first character, or
// "书" for an untitled work. Nothing else is ever read.
class CommunityMiniCover : public QWidget {
    Q_OBJECT
public:
    CommunityMiniCover(const OnlineStoreWorkItem &work, QWidget *parent = nullptr);

    QString letter() const { return _letter; }
    // Whether the cover address is fetched at all.
    bool fetches() const { return _fetches; }
    bool hasPicture() const { return _picture->hasImage(); }
    SharedFillPicture *picture() const { return _picture; }

signals:
    void pictureArrived();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    UiTask<> _fetch(QString address);

    QString _letter;
    bool _fetches = false;
    SharedFillPicture *_picture;
};

// The newest 60 listed works of one academy's store section: four filters, a grid or a list,
// and a footer counting what is shown. Loaded once, when opened; tapping a work opens its
// store page.
class CommunityWorksPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int pageSize = 60;

    explicit CommunityWorksPage(CommunityWorksPageInputs inputs, QWidget *parent = nullptr);

    UiTask<> _load();
    QList<OnlineStoreWorkItem> _visible() const;
    void _open(const OnlineStoreWorkItem &work);
    // Below 10,000 the digits; else tens of thousands with one decimal and "万".
    static QString compactCount(qint64 count);
    // The grid card's statistics line: the rating first when there is one.
    static QString statisticsLine(const OnlineStoreWorkItem &work);
    QString footerText() const;

    const QList<OnlineStoreWorkItem> &items() const { return _items; }
    bool isLoading() const { return _loading; }
    const std::optional<QString> &errorMessage() const { return _error; }
    bool isGridView() const { return _gridView; }
    int filter() const { return _filter; }
    SharedViewModeButton *viewSwitch() const { return _viewSwitch; }
    // What shows below the bar once loaded (rebuilt on every change); none before.
    QWidget *content() const { return _frame.content(); }

signals:
    void loadFinished();

private:
    void _render();
    QWidget *_gridCard(const OnlineStoreWorkItem &work, QWidget *parent);
    QWidget *_listRow(const OnlineStoreWorkItem &work, QWidget *parent);

    CommunityWorksPageInputs _inputs;
    QList<OnlineStoreWorkItem> _items;
    bool _loading = true;
    bool _gridView = true;
    int _filter = 0;
    std::optional<QString> _error;

    CommunityListPageFrame _frame;
    SharedViewModeButton *_viewSwitch = nullptr;
};

} // namespace inkvale
