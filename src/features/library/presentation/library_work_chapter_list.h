#pragma once

#include "app/platform/ui_task.h"
#include "features/story/domain/plumet_chapter.h"
#include "features/story/data/story_list_watch.h"
#include "features/story/domain/chapter_numbering.h"

#include <QAbstractButton>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QIcon>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace inkvale {

class AppClock;
class StoryWorkspaceRepository;

// What the work page hands its chapter section.
struct LibraryWorkChapterListConfig {
    // The header with the count and the sort toggle shows for genres that keep many chapters.
    bool multipleChapters = true;
    // Sample, archived and trashed works: no menus on the tiles, no empty-state buttons.
    bool readOnly = false;
    bool autoChapterNumbering = false;
    ChapterNumberStyle chapterNumberStyle = ChapterNumberStyle::chapterArabic;
    bool descending = false;
    std::function<void(const QString &chapterId)> onOpenChapter;
    std::function<void()> onAddChapter;
    std::function<void()> onImportDraft;
    std::function<void(bool descending)> onSortChanged;
    // Asked before a chapter goes: false keeps it (an editor on it could not be saved).
    std::function<QCoro::Task<bool>(QString chapterId)> beforeDeleteChapter;
    // What the tiles' update times count from; the system clock without one.
    std::shared_ptr<AppClock> clock;
};

// One chapter of the list: its title on one line (cut with an ellipsis), the relative update
// time under it, the words at the right and, unless read-only, the actions button
// "chapter-actions-<id>". It paints itself at a fixed height, so hundreds of tiles lay out
// without measuring text, and it takes another chapter in place when the list changes.
class LibraryWorkChapterTile : public QAbstractButton {
    Q_OBJECT
public:
    LibraryWorkChapterTile(bool withActions, QWidget *parent = nullptr);

    // first/last: the tile's corners follow the panel's rounded ones.
    void setChapter(const PlumetChapter &chapter, const QString &title, const QString &time, const QString &words,
                    bool first, bool last);
    const PlumetChapter &chapter() const { return _chapter; }
    const QString &titleText() const { return _title; }
    const QString &timeText() const { return _time; }
    const QString &wordsText() const { return _words; }
    // None for tiles of read-only works.
    QToolButton *actionsButton() const { return _actions; }

    // The height of every tile in that font.
    static int heightFor(const QFont &font);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void _placeActions();

    PlumetChapter _chapter;
    QString _title;
    QString _time;
    QString _words;
    bool _first = false;
    bool _last = false;
    QToolButton *_actions = nullptr;
};

// The chapters of one work, newest or oldest first, in pages of 200: a header with the count
// and the sort toggle, an outlined panel of tiles (title with its display number, relative
// update time, words, a menu to edit or delete), a row to load more, or the empty state.
// It follows the work's chapter watch and keeps the last list it received.
class LibraryWorkChapterList : public QWidget {
    Q_OBJECT
public:
    static constexpr int pageSize = 200;

    LibraryWorkChapterList(std::shared_ptr<StoryWorkspaceRepository> repository, QString workId,
                           LibraryWorkChapterListConfig config, QWidget *parent = nullptr);

    // Shown above the panel (the published revision entry of the read section); owned here.
    void setLeadingWidget(QWidget *widget);
    QWidget *leadingWidget() const { return _leading; }

    const std::optional<QList<PlumetChapter>> &chapters() const { return _snapshot; }
    // The ids of the tiles shown, top to bottom.
    QStringList visibleChapterIds() const;
    int visibleLimit() const { return _visibleLimit; }
    bool descending() const { return _descending; }
    QPushButton *loadMoreButton() const { return _loadMore; }
    QToolButton *sortButton() const { return _sort; }
    QLabel *countLabel() const { return _count; }
    // The title a tile shows.
    QString tileTitle(const QString &chapterId) const;

    void loadMore();
    void toggleSort();
    // The tiles' update times as of now ("9m ago" moves on).
    void refreshTimes();
    UiTask<> deleteChapter(PlumetChapter chapter);
    UiTask<> editChapterMeta(PlumetChapter chapter);

    // "just now", minutes, hours, days, then months of 30 days.
    static QString relativeTime(qint64 updatedAtMs, qint64 nowMs);
    // The list positions shown, in the order shown.
    static QList<int> visiblePositions(int count, int limit, bool descending);

signals:
    // A chapter list arrived and is shown.
    void chaptersShown();

private:
    void _apply(const QList<PlumetChapter> &chapters);
    // Shows the snapshot: header, tiles (reused in place, new ones only past those there are),
    // load-more row or empty state.
    void _rebuild();
    void _showHeader();
    void _showTiles();
    LibraryWorkChapterTile *_newTile();
    void _placeLoadMore();
    void _showActions(LibraryWorkChapterTile *tile);
    QWidget *_buildEmptyState();
    void _showError(const QString &action, const std::exception_ptr &error);

    std::shared_ptr<StoryWorkspaceRepository> _repository;
    QString _workId;
    LibraryWorkChapterListConfig _config;
    std::unique_ptr<StoryListWatch<PlumetChapter>> _watch;
    std::optional<QList<PlumetChapter>> _snapshot;
    std::optional<ChapterNumbering> _numbering;
    // Position in the snapshot by chapter id.
    QHash<QString, int> _positionOfId;
    int _visibleLimit = pageSize;
    bool _descending = false;
    QVBoxLayout *_column = nullptr;
    QWidget *_leading = nullptr;
    QWidget *_header = nullptr;
    QLabel *_count = nullptr;
    QToolButton *_sort = nullptr;
    QWidget *_panel = nullptr;
    QPushButton *_loadMore = nullptr;
    QWidget *_empty = nullptr;
    QWidget *_progress = nullptr;
    QList<PlumetChapter> _shown;
    QList<LibraryWorkChapterTile *> _tiles;
    QIcon _tileMenuIcon;
};

} // namespace inkvale
