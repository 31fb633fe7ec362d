#pragma once

#include "features/online_store/domain/online_store_work_item.h"
#include "features/reading/reading_home_store_views.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <memory>

class QAbstractButton;
class QButtonGroup;
class QGraphicsOpacityEffect;
class QPropertyAnimation;
class QStackedWidget;
class QTabBar;
class QToolButton;

namespace inkvale {

class AppServiceRegistry;
class OnlineStoreRepository;

enum class ReadingHomeSegment { recommend, follow, history };

struct ReadingHomePageInputs {
    std::shared_ptr<OnlineStoreRepository> repository;
    // With it the title bar shows a search button.
    std::function<void()> onOpenSearch;
    ReadingHomeStoreViews views;
};

// The readers' entry to the store: recommended works by genre, followed authors and
// favourites, and the reading history. The three views stay alive while the page lives, so
// each keeps its place; the segment and genre are not stored.
class ReadingHomePage : public QWidget {
    Q_OBJECT
public:
    static constexpr int genreFadeMs = 180;
    // The genres in the order of their tabs.
    static const QList<OnlineStoreGenre> &genreOrder();

    explicit ReadingHomePage(ReadingHomePageInputs inputs, QWidget *parent = nullptr);

    ReadingHomeSegment segment() const { return _segment; }
    OnlineStoreGenre genre() const { return _genre; }
    bool isGenreBarShown() const { return _genreBarShown; }
    QTabBar *genreTabs() const { return _genreTabs; }
    QAbstractButton *segmentButton(ReadingHomeSegment segment) const;
    QToolButton *searchButton() const { return _search; }
    QStackedWidget *views() const { return _views; }
    QWidget *view(ReadingHomeSegment segment) const;

    void _selectSegment(ReadingHomeSegment segment);
    void _setGenre(OnlineStoreGenre genre);

    // The page of the reading home route: the store's views over the registered store, else
    // the stand-in page (the store is not in the application yet).
    static QWidget *buildForRoute(AppServiceRegistry &registry, QWidget *context);

private:
    void _onGenreTabChanged(int index);
    void _showGenreBar(bool shown);
    void _retranslate();

    ReadingHomePageInputs _inputs;
    ReadingHomeSegment _segment = ReadingHomeSegment::recommend;
    OnlineStoreGenre _genre = OnlineStoreGenre::longNovel;
    bool _genreBarShown = true;
    bool _syncingTabs = false;
    QToolButton *_search = nullptr;
    QButtonGroup *_segments = nullptr;
    QWidget *_genreBar = nullptr;
    QTabBar *_genreTabs = nullptr;
    QGraphicsOpacityEffect *_genreFade = nullptr;
    QPropertyAnimation *_genreAnimation = nullptr;
    QStackedWidget *_views = nullptr;
    QWidget *_entryView = nullptr;
};

} // namespace inkvale
