#pragma once

#include "app/platform/ui_task.h"
#include "app/desktop/desktop_chapter_tree_model.h"
#include "features/story/domain/plumet_chapter.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace inkvale {

class AppClipboardService;
class AppClock;
class AppTimerHandle;
class DesktopTreeRow;
class LibraryWorkCover;
class StoryWorkspaceRepository;

// What the work frame gives the chapter tree.
struct DesktopChapterTreeConfig {
    std::shared_ptr<StoryWorkspaceRepository> repository;
    QString workId;
    QString activeChapterId; // empty when no chapter is open
    std::function<void(QString)> onOpenChapter;
    std::function<void()> onOpenWorkSettings;
    int workRevision = 0; // raised when the work's settings or cover changed
    bool collapsed = false;
};

// One outline load: its result once it finished.
class DesktopOutlineLoad : public QObject {
    Q_OBJECT
public:
    quint64 id = 0;
    bool done = false;
    std::optional<DesktopOutlineData> data; // none when the work row could not be read
    QString error;

signals:
    void finished();
};

// The left column of a work's frame: the work's card, the chapters as a list or as the story
// outline, search, and New chapter. It follows the chapters and the rhythm graph by their
// watches; graph changes reload the outline 120 ms after the last one.
//
// The list holds row widgets only for the rows in view and a few beyond, placed by their fixed
// heights, so a work of thousands of chapters opens as fast as a short one. The keyboard moves
// a current row over all rows (Up, Down, Page Up/Down, Home, End), Enter or Space chooses it,
// the menu key opens its menu.
class DesktopChapterTree : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 refreshDebounceMs = 120;
    static constexpr int topMargin = 2;
    // Rows built beyond each edge of the view.
    static constexpr int windowMarginRows = 6;

    // Absent: the system clock and clipboard.
    explicit DesktopChapterTree(DesktopChapterTreeConfig config, std::shared_ptr<AppClock> clock = nullptr,
                                std::shared_ptr<AppClipboardService> clipboard = nullptr, QWidget *parent = nullptr);
    ~DesktopChapterTree() override;

    // A new configuration from the frame: another work resets the panel, a new revision
    // reloads the outline, the first active chapter reloads it too.
    void setConfig(DesktopChapterTreeConfig config);
    const DesktopChapterTreeConfig &config() const { return _config; }

    // State, as shown.
    bool isEnglish() const { return _english; }
    DesktopChapterTreeView view() const { return _view; }
    bool sortDescending() const { return _sortDescending; }
    bool searchOpen() const { return _searchOpen; }
    QString query() const { return _query; }
    const QSet<QString> &collapsedIds() const { return _collapsedIds; }
    bool outlineReady() const { return _outlineReady; }
    bool outlineFailed() const { return _outlineFailed; }
    bool readOnly() const { return _readOnly; }
    // Outline loads started so far.
    int outlineLoads() const { return _loadCount; }
    const std::optional<QList<PlumetChapter>> &chapters() const { return _chapters; }
    const QList<DesktopVisibleTreeRow> &rows() const { return _rows; }
    // The rows built now, top to bottom; a row out of view has none.
    QList<DesktopTreeRow *> rowWidgets() const;
    DesktopTreeRow *rowWidget(const QString &nodeId) const;
    // The keyboard's row, an index into rows(); -1 when there is none.
    int currentRow() const { return _currentIndex; }
    // Takes the keyboard focus for the list.
    QWidget *listBody() const { return _listBody; }
    QString bodyMessage() const;
    int listScrollOffset() const;
    QScrollArea *list() const { return _list; }
    QLineEdit *searchField() const { return _search; }
    QPushButton *addChapterButton() const { return _addChapter; }
    QPushButton *collapsedAddChapterButton() const { return _collapsedAdd; }
    QToolButton *refreshButton() const { return _refresh; }

    void _setView(DesktopChapterTreeView view);
    void _toggleSearch();
    void _toggleSort();
    void _refreshOutline();
    void _toggleNode(const QString &nodeId);
    UiTask<> _createChapter();
    UiTask<> _renameChapter(DesktopTreeNode node);
    void _handleChapterMenuAction(const QString &action, const DesktopTreeNode &node);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // The tree was rebuilt.
    void rebuilt();
    // A create, rename or copy ended.
    void chapterActionFinished();

private:
    void _startOutlineLoad();
    void _watchChapters();
    QCoro::Task<> _runOutlineLoad(std::shared_ptr<DesktopOutlineLoad> load, QString workId);
    void _syncReadOnly(const std::shared_ptr<DesktopOutlineLoad> &load);
    void _watchGraphChanges(const DesktopOutlineData &data);
    void _cancelGraphWatchers();
    void _scheduleOutlineRefresh();
    void _resetForWork();
    void _rebuild();
    void _rebuildHeader();
    // The texts that never change with the tree's state, in the current language.
    void _applyFixedTexts();
    void _rebuildCard();
    bool _expandActivePath(const DesktopTreeNode &node, QSet<QString> &copy);
    void _showMessage(const QString &text);
    // Rows: the body's height from the rows' tops, the built window, one row.
    void _sizeBody();
    void _updateWindow();
    void _clearRowWidgets();
    DesktopTreeRow *_buildRow(int index);
    void _placeRows();
    void _tapRow(const DesktopTreeNode &node);
    // Keyboard: the current row follows the node it was on, else the active chapter.
    void _resolveCurrent();
    void _setCurrent(int index);
    void _scrollToRow(int index);
    bool _handleListKey(QKeyEvent *event);

    DesktopChapterTreeConfig _config;
    std::shared_ptr<AppClock> _clock;
    std::shared_ptr<AppClipboardService> _clipboard;
    bool _english = false;

    std::shared_ptr<DesktopOutlineLoad> _outline;  // the current load
    std::optional<DesktopOutlineData> _shownData; // the last data shown, kept through reloads
    bool _outlineLoadError = false;
    int _loadCount = 0;
    std::shared_ptr<QObject> _chaptersWatch;
    std::optional<QList<PlumetChapter>> _chapters;
    bool _chaptersFailed = false;
    std::shared_ptr<QObject> _graphWatches;
    std::unique_ptr<AppTimerHandle> _refreshTimer;

    QSet<QString> _collapsedIds;
    QString _query;
    bool _searchOpen = false;
    bool _sortDescending = false;
    DesktopChapterTreeView _view = DesktopChapterTreeView::chapters;
    bool _readOnly = false;
    bool _outlineReady = false;
    bool _outlineFailed = false;
    std::optional<QString> _scrolledToChapterId;
    std::optional<QString> _expandedForChapterId;
    QList<DesktopVisibleTreeRow> _rows;
    QList<int> _rowTops; // rows().size() + 1 entries; the last is the bottom of the last row
    QMap<int, DesktopTreeRow *> _rowWidgets; // by index into _rows
    QHash<QString, DesktopTreeRow *> _spareRows; // the last build's rows during a rebuild, by node id
    QString _currentNodeId;
    int _currentIndex = -1;
    QString _bodyMessage;

    QWidget *_full = nullptr;
    QWidget *_collapsedStrip = nullptr;
    QWidget *_card = nullptr;
    LibraryWorkCover *_cover = nullptr;
    QLabel *_cardTitle = nullptr;
    QLabel *_cardLine = nullptr;
    QToolButton *_workMenu = nullptr;
    QLabel *_viewTitle = nullptr;
    QToolButton *_sort = nullptr;
    QToolButton *_searchToggle = nullptr;
    QToolButton *_refresh = nullptr;
    QWidget *_searchRow = nullptr;
    QLineEdit *_search = nullptr;
    QToolButton *_clearSearch = nullptr;
    QLabel *_status = nullptr;
    QScrollArea *_list = nullptr;
    QWidget *_listBody = nullptr;
    QToolButton *_chaptersToggle = nullptr;
    QToolButton *_outlineToggle = nullptr;
    QPushButton *_addChapter = nullptr;
    QPushButton *_collapsedAdd = nullptr;
};

} // namespace inkvale
