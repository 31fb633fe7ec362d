#pragma once

#include <atomic>
#include <memory>

#include "features/reader/domain/reader_pagination_cache.h"
#include "features/reader/presentation/reader_content_view_config.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace inkvale {

class ReaderDocumentView;
class ReaderPagedChapterView;

// The layer of the reader that shows the current chapter: a document chapter with blocks as
// one scrolled column, every other chapter as pages. A new view is made whenever the
// chapter, the style object or the annotations change; while the chapter and its navigation
// stay the same, the new view opens where the old one last was (a font-size tick keeps the
// reader's place). Pages come from the cache of the last eight paginations; a miss is
// paginated off the UI thread, the background showing until the pages arrive.
class ReaderContentView : public QWidget {
    Q_OBJECT
public:
    explicit ReaderContentView(QWidget *parent = nullptr);
    ~ReaderContentView() override;

    void configure(ReaderContentViewConfig config);

    ReaderPagedChapterView *pagedView() const;
    ReaderDocumentView *documentView() const;
    const ReaderPaginationCache &paginationCache() const { return _cache; }
    // True while a pagination is being computed.
    bool isPaginating() const { return _pendingKey.has_value(); }
    // The key of the current pagination request.
    ReaderPaginationCacheKey _paginationKey() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    // With the keyboard here (the pages not made yet when it came), the selection keys go to
    // the paged or the document view all the same.
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void _rebuild();
    void _resolvePagination();
    void _showPages(QList<ReaderMeasuredPage> pages);
    void _clearChild();
    // The keyboard this view holds goes to the shown chapter view.
    void _passKeyboardOn();
    ReaderContentViewConfig _childConfig();

    ReaderContentViewConfig _config;
    bool _configured = false;
    QString _viewKey;
    QPointer<ReaderPagedChapterView> _paged;
    QPointer<ReaderDocumentView> _document;
    ReaderPaginationCache _cache;
    std::optional<ReaderPaginationCacheKey> _pendingKey;
    quint64 _paginationGeneration = 0;
    // The same number for the pool's workers.
    std::shared_ptr<std::atomic<quint64>> _latestPagination = std::make_shared<std::atomic<quint64>>(0);
    // Where the views open: the chapter's offset, or after a re-keying the last position
    // reported for the same chapter and navigation.
    std::optional<qint64> _openAt;
    std::optional<qint64> _lastAnchor;
    QString _lastAnchorChapter;
    int _lastAnchorSerial = -1;
};

} // namespace inkvale
