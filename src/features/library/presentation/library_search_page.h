#pragma once

#include "features/library/domain/library_search_index.h"
#include "features/story/data/story_list_watch.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace inkvale {

class AppBarSearchField;
class AppPreferences;
class LibraryEmptyState;
class SearchHistoryStore;
class StoryWorkspaceRepository;

// One work of the search results: cover, title, summary and a chevron in an outlined card.
class LibrarySearchRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int rowHeight = 84;

    LibrarySearchRow(const PlumetWork &work, std::shared_ptr<StoryWorkspaceRepository> repository,
                     std::function<void(const PlumetWork &)> onOpen, QWidget *parent = nullptr);
    const PlumetWork &work() const { return _work; }
    QString summaryText() const;
    void open();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    PlumetWork _work;
    std::function<void(const PlumetWork &)> _onOpen;
    QLabel *_summary = nullptr;
};

// The result rows, as tall as all of them but built only in and near the visible band, so a
// shelf of thousands of works costs a screenful of widgets.
class LibrarySearchResultList : public QWidget {
    Q_OBJECT
public:
    static constexpr int gap = 8;
    static constexpr int pitch = LibrarySearchRow::rowHeight + gap;
    // Rows built beyond each edge of the visible band.
    static constexpr int overscan = 4;

    LibrarySearchResultList(std::shared_ptr<StoryWorkspaceRepository> repository,
                            std::function<void(const PlumetWork &)> onOpen, QWidget *parent = nullptr);

    void setRows(const LibrarySearchIndex *index, QList<int> positions);
    // The band of this widget's own coordinates that is on screen.
    void setVisibleBand(int top, int bottom);
    int rowCount() const { return int(_positions.size()); }
    int builtRowCount() const { return int(_built.size()); }
    // The built row of that result, or none.
    LibrarySearchRow *rowAt(int row) const { return _built.value(row); }
    // The works shown, in order.
    QList<PlumetWork> works() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _sync();

    std::shared_ptr<StoryWorkspaceRepository> _repository;
    std::function<void(const PlumetWork &)> _onOpen;
    const LibrarySearchIndex *_index = nullptr;
    QList<int> _positions;
    QHash<int, LibrarySearchRow *> _built;
    int _bandTop = 0;
    int _bandBottom = 0;
};

// Search over the active works by title and summary, with the last searches as chips.
class LibrarySearchPage : public QWidget {
    Q_OBJECT
public:
    // Without preferences the application's store is used.
    explicit LibrarySearchPage(std::shared_ptr<StoryWorkspaceRepository> repository,
                               std::shared_ptr<AppPreferences> preferences = nullptr, QWidget *parent = nullptr);
    ~LibrarySearchPage() override;

    AppBarSearchField *field() const { return _field; }
    QToolButton *backButton() const { return _back; }
    QToolButton *clearButton() const { return _clear; }
    LibrarySearchResultList *results() const { return _results; }
    QWidget *historySection() const { return _historySection; }
    LibraryEmptyState *emptyState() const;
    const QString &query() const { return _query; }
    const QStringList &history() const { return _history; }
    // Whether a works list has arrived.
    bool hasWorks() const { return _hasWorks; }

    void _updateQuery(const QString &text);
    void _commitSearch(const QString &text);
    void _loadHistory();
    void _openWork(const PlumetWork &work);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _setWorks(const QList<PlumetWork> &works);
    void _refreshResults();
    void _rebuildHeader();
    void _syncBand();
    void _retranslate();

    std::shared_ptr<StoryWorkspaceRepository> _repository;
    std::shared_ptr<SearchHistoryStore> _historyStore;
    std::unique_ptr<StoryListWatch<PlumetWork>> _worksStream;
    LibrarySearchIndex _index;
    bool _hasWorks = false;
    bool _started = false;
    QString _query;
    QStringList _history;

    QToolButton *_back = nullptr;
    AppBarSearchField *_field = nullptr;
    QToolButton *_clear = nullptr;
    QScrollArea *_scroll = nullptr;
    QVBoxLayout *_headerColumn = nullptr;
    QPointer<QWidget> _historySection;
    QPointer<LibraryEmptyState> _empty;
    LibrarySearchResultList *_results = nullptr;
};

} // namespace inkvale
