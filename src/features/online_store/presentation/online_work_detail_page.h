#pragma once

#include "app/platform/app_single_flight.h"
#include "app/platform/ui_task.h"
#include "features/online_store/domain/online_store_read_surface.h"
#include "features/online_store/domain/online_store_work_item.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace inkvale {

class CommentRepository;
class OnlineStoreRepository;
class ReaderLocalStateRepository;

struct OnlineWorkDetailPageInputs {
    // Empty when the route had none; the read surface call then refuses it.
    QString storeItemId;
    std::shared_ptr<OnlineStoreRepository> repository;
    // The signed-in identity when the page was built; later sign-ins are not followed.
    std::optional<QString> viewerId;
    std::shared_ptr<ReaderLocalStateRepository> readerState;
    std::shared_ptr<CommentRepository> comments;
};

// A store work's cover when it loads, else its first five title characters one per line on a
// diagonal ground.
class OnlineWorkCover : public QWidget {
    Q_OBJECT
public:
    static constexpr int placeholderGraphemes = 5;

    OnlineWorkCover(const QString &title, const std::optional<QString> &coverUrl, QWidget *parent = nullptr);

    QString placeholderText() const { return _placeholder; }
    bool hasPicture() const { return !_picture.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    UiTask<> _fetch(QString address);

    QString _placeholder;
    QImage _picture;
};

// One published work of the store: its surface, counts, introduction, chapters, comments and
// the way into the reader. One visit counts one view, however often the page reloads.
class OnlineWorkDetailPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int shownChapters = 12;
    static constexpr int introLines = 3;
    static constexpr int coverWidth = 96;
    static constexpr int coverHeight = 128;

    explicit OnlineWorkDetailPage(OnlineWorkDetailPageInputs inputs, QWidget *parent = nullptr);

    // 999, 1.2K, 12.3K, 1.5M; in Chinese 999, 1234, 1.2万, 150.0万.
    static QString compactReaderCount(qint64 count, const QString &languageCode);

    // A load while one runs joins it.
    UiTask<> _load();
    UiTask<> _toggleFavorite();
    UiTask<> _toggleFollow();
    UiTask<> _openReader(QString chapterId);
    UiTask<> _openComments();
    void _share();

    bool _isOwnWork() const;
    QString _chapterId(const OnlineStoreReadSurfaceUnit &unit) const;
    OnlineStoreWorkItem _buildWorkItem() const;

    const std::optional<OnlineStoreReadSurface> &surface() const { return _surface; }
    bool isLoading() const { return _loading; }
    const std::optional<QString> &errorMessage() const { return _error; }
    bool isCollected() const { return _collected; }
    bool isAuthorFollowed() const { return _authorFollowed; }
    qint64 favoriteCount() const { return _favoriteCount; }
    qint64 viewCount() const { return _viewCount; }
    std::optional<int> progressChapterNumber() const { return _progressChapterNumber; }
    // What shows below the app bar (rebuilt on every change).
    QWidget *body() const { return _body; }
    QPushButton *readButton() const { return _read; }
    QToolButton *favoriteButton() const { return _favorite; }
    QToolButton *refreshButton() const { return _refresh; }

signals:
    void loadFinished();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    UiTask<> _runLoad();
    OnlineStoreWorkItem _workItemFor(const OnlineStoreReadSurface &surface, bool collected, bool followed,
                                     qint64 favoriteCount) const;
    QString _chapterIdIn(const OnlineStoreReadSurface &surface, const OnlineStoreReadSurfaceUnit &unit) const;
    void _render();
    void _renderBottomBar();
    QWidget *_buildHeader(QWidget *parent);
    QWidget *_buildStats(QWidget *parent);
    QWidget *_buildIntro(QWidget *parent);
    QWidget *_buildChapters(QWidget *parent);
    QWidget *_buildComments(QWidget *parent);
    bool _introNeedsToggle(int width) const;
    void _refocus(const QString &name);

    OnlineWorkDetailPageInputs _inputs;
    std::optional<OnlineStoreReadSurface> _surface;
    bool _loading = true;
    std::optional<QString> _error;
    bool _summaryExpanded = false;
    bool _chaptersExpanded = false;
    bool _favoriteBusy = false;
    bool _followBusy = false;
    bool _collected = false;
    bool _authorFollowed = false;
    qint64 _favoriteCount = 0;
    qint64 _viewCount = 0;
    // The view is counted once per visit; later loads keep the count shown.
    bool _viewRecorded = false;
    std::optional<QString> _progressChapterId;
    std::optional<int> _progressChapterNumber;
    std::shared_ptr<AppSharedTask<void>> _running;
    bool _introToggleShown = false;
    bool _remeasureQueued = false;

    QToolButton *_refresh = nullptr;
    QVBoxLayout *_bodySlot = nullptr;
    QPointer<QWidget> _body;
    QScrollArea *_scroll = nullptr;
    QWidget *_bottomBar = nullptr;
    QToolButton *_favorite = nullptr;
    QToolButton *_shareButton = nullptr;
    QPushButton *_read = nullptr;
};

} // namespace inkvale
