/*
 * Hosts one child view for the current chapter, a scrolled document or measured pages, and decides
 * when it is made again. configure() compares a key with the last one; a change deletes the child,
 * makes another and picks its opening offset. A document child is configured at once, while pages
 * come from the cache or, on a miss, from a pool task that answers through a callback. A
 * generation number, shared with the workers through an atomic, lets a later request overtake an
 * earlier one.
 */
#include "features/reader/presentation/reader_content_view.h"

#include "app/platform/app_clock.h"
#include "app/platform/app_tasks.h"
#include "features/reader/presentation/reader_body_text.h"
#include "features/reader/presentation/reader_document_view.h"
#include "features/reader/presentation/reader_paged_chapter_view.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace inkvale {

namespace {

// A request overtaken before its turn in the pool is skipped: a slider drag asks for a
// pagination per position and only the last one shows.
QCoro::Task<> paginateOffThread(QPointer<ReaderContentView> self, std::function<void(QList<ReaderMeasuredPage>)> done,
                                ReaderColors colors, QStringList paragraphs, ReaderStyleState style, QSizeF size,
                                std::shared_ptr<std::atomic<quint64>> latest, quint64 generation) {
    // Everything is captured by value, so the worker never touches the widget, which may change or
    // go while it runs.
    const auto work = [colors, paragraphs, style, size, latest, generation]() -> std::optional<QList<ReaderMeasuredPage>> {
        if (latest->load() != generation) return std::nullopt;
        return _paginateChapter(colors, paragraphs, style, size);
    };
    QFuture<std::optional<QList<ReaderMeasuredPage>>> future = QtConcurrent::run(work);
    std::optional<QList<ReaderMeasuredPage>> pages = co_await future;
    // `done` uses the widget without a check of its own, so it may run only while `self` lives. A
    // skipped request has no pages and calls nothing.
    if (self && pages) done(std::move(*pages));
}

} // namespace

ReaderContentView::ReaderContentView(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("reader-content-view"));
}

ReaderContentView::~ReaderContentView() = default;

ReaderPagedChapterView *ReaderContentView::pagedView() const { return _paged.data(); }

ReaderDocumentView *ReaderContentView::documentView() const { return _document.data(); }

void ReaderContentView::configure(ReaderContentViewConfig config) {
    // The copy also keeps the previous style object alive while the new key is built, so two
    // styles in a row cannot share an address.
    const ReaderContentViewConfig old = _config;
    _config = std::move(config);
    if (!_config.clock) _config.clock = AppClock::system();
    if (!_config.style) _config.style = std::make_shared<const ReaderStyleState>();
    // A document book whose blocks are absent is shown as pages.
    const bool document = _config.book.profile == ReaderProfile::document && _config.documentBlocks.has_value();
    // The style enters by address: an equal style in a new object still makes a new view, and the
    // same object changes nothing.
    const QString key = (document ? QStringLiteral("reader-document-markdown-") : QStringLiteral("reader-pages-")) +
                        _config.chapter.id + QLatin1Char('-') + QString::number(quintptr(_config.style.get())) +
                        QLatin1Char('-') + QString::number(_config.annotationSignature);
    const bool sameReading = _configured && old.chapter.id == _config.chapter.id &&
                             old.chapterNavigationSerial == _config.chapterNavigationSerial;
    if (!_configured || key != _viewKey) {
        // A view made again for the same chapter and navigation opens where the last one was.
        const bool keepPlace = sameReading && _lastAnchor && _lastAnchorChapter == _config.chapter.id &&
                               _lastAnchorSerial == _config.chapterNavigationSerial;
        // With the serial still 3 and a last report of 1200, the new view opens at 1200; with
        // serial 4 it opens at the configured offset.
        _openAt = keepPlace ? _lastAnchor : _config.initialSourceOffset;
        _viewKey = key;
        // A view made again (a style change, another chapter) takes the keyboard the last one
        // had; this view holds it meanwhile, so it is never nowhere while the old one goes.
        const QWidget *focus = QApplication::focusWidget();
        const bool hadKeyboard = focus && (focus == this || isAncestorOf(focus));
        // The proxy goes first, else setFocus() would be forwarded to the child about to be
        // deleted.
        setFocusProxy(nullptr);
        if (hadKeyboard) setFocus(Qt::OtherFocusReason);
        _clearChild();
        if (document) {
            _document = new ReaderDocumentView(this);
            _document->setGeometry(rect());
            _document->show();
            setFocusProxy(_document);
        } else {
            // Shown once its pages are there (_showPages).
            _paged = new ReaderPagedChapterView(this);
            _paged->setGeometry(rect());
            _paged->hide();
        }
        _passKeyboardOn();
    } else if (!sameReading || old.initialSourceOffset != _config.initialSourceOffset) {
        _openAt = _config.initialSourceOffset;
    }
    // Read out while this view holds the keyboard for a chapter still being laid out.
    setAccessibleName(_config.displayTitle);
    _configured = true;
    _rebuild();
}

void ReaderContentView::keyPressEvent(QKeyEvent *event) {
    if ((_paged && _paged->handleSelectionKey(event)) || (_document && _document->handleSelectionKey(event))) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ReaderContentView::contextMenuEvent(QContextMenuEvent *event) {
    if (_paged && event->reason() == QContextMenuEvent::Keyboard && _paged->openMenuFromKeyboard()) {
        event->accept();
        return;
    }
    if (_document && event->reason() == QContextMenuEvent::Keyboard) {
        _document->openMenuFromKeyboard();
        event->accept();
        return;
    }
    QWidget::contextMenuEvent(event);
}

void ReaderContentView::_clearChild() {
    setFocusProxy(nullptr);
    delete _paged.data();
    delete _document.data();
    // Moves past every request still out: one not yet started skips its work, and one that
    // finishes later is cached but not shown.
    ++_paginationGeneration;
    _latestPagination->store(_paginationGeneration);
    _pendingKey.reset();
}

ReaderContentViewConfig ReaderContentView::_childConfig() {
    ReaderContentViewConfig child = _config;
    QPointer<ReaderContentView> self(this);
    const ReaderPageChangedHandler report = _config.onPageChanged;
    const QString chapterId = _config.chapter.id;
    const int serial = _config.chapterNavigationSerial;
    // Chapter and serial are captured here, so a report is filed under the reading it came from
    // even if `_config` has moved on.
    child.onPageChanged = [self, report, chapterId, serial](int pageIndex, int pageCount, qint64 anchor) {
        if (self) {
            self->_lastAnchor = anchor;
            self->_lastAnchorChapter = chapterId;
            self->_lastAnchorSerial = serial;
        }
        if (report) report(pageIndex, pageCount, anchor);
    };
    return child;
}

void ReaderContentView::_rebuild() {
    if (_document) {
        _document->configure(_childConfig(), _openAt);
        return;
    }
    _resolvePagination();
}

ReaderPaginationCacheKey ReaderContentView::_paginationKey() const {
    ReaderPaginationCacheKey key;
    key.chapterId = _config.chapter.id;
    key.contentHash = const_cast<ReaderPaginationCache &>(_cache).contentHash(_config.chapter.id, _config.chapter.content);
    key.maxWidth = width();
    key.maxHeight = height();
    key.styleSignature = _config.style->paginationSignature();
    // The only palette colour in the key, so a change of accent alone still finds the cached
    // pages.
    key.textColor = _config.colors.text.rgba();
    return key;
}

void ReaderContentView::_resolvePagination() {
    if (!_paged) return;
    const ReaderPaginationCacheKey key = _paginationKey();
    if (std::optional<QList<ReaderMeasuredPage>> hit = _cache.take(key)) {
        _pendingKey.reset();
        // A hit overtakes a request still running for another size or style, which would otherwise
        // replace these pages when it arrives.
        ++_paginationGeneration;
        _latestPagination->store(_paginationGeneration);
        _showPages(std::move(*hit));
        return;
    }
    // The same pages are already on their way; a second request would only overtake the first and
    // start over.
    if (_pendingKey == key) return;
    _pendingKey = key;
    const quint64 generation = ++_paginationGeneration;
    _latestPagination->store(generation);
    // The background shows until the pages arrive; this view keeps the keyboard they had.
    if (QWidget *focus = QApplication::focusWidget(); focus && (focus == _paged || _paged->isAncestorOf(focus))) {
        setFocusProxy(nullptr);
        setFocus(Qt::OtherFocusReason);
    }
    _paged->hide();
    QPointer<ReaderContentView> self(this);
    const std::function<void(QList<ReaderMeasuredPage>)> done = [self, key, generation](QList<ReaderMeasuredPage> pages) {
        // Stored even when overtaken, since the work is done and going back to that size or style
        // will then hit.
        self->_cache.put(key, pages);
        // Only the latest request shows.
        if (generation != self->_paginationGeneration) return;
        self->_pendingKey.reset();
        self->_showPages(std::move(pages));
    };
    detachTask(paginateOffThread(self, done, _config.colors, _config.paragraphs, *_config.style, size(),
                                 _latestPagination, generation),
               QStringLiteral("Reader"));
}

void ReaderContentView::_showPages(QList<ReaderMeasuredPage> pages) {
    if (!_paged) return;
    // New pages of the same reading (another size, say) open where the reader was.
    if (!_paged->pages().isEmpty() && pages != _paged->pages() && _lastAnchor &&
        _lastAnchorChapter == _config.chapter.id && _lastAnchorSerial == _config.chapterNavigationSerial) {
        _openAt = _lastAnchor;
    }
    _paged->configure(_childConfig(), std::move(pages), _openAt);
    _paged->setGeometry(rect());
    // Shown before the keyboard is passed on, because _passKeyboardOn() skips a child that is not
    // visible.
    _paged->show();
    setFocusProxy(_paged);
    _passKeyboardOn();
}

void ReaderContentView::_passKeyboardOn() {
    QWidget *child = _document ? static_cast<QWidget *>(_document.data()) : _paged.data();
    if (child && child->isVisible() && QApplication::focusWidget() == this) child->setFocus(Qt::OtherFocusReason);
}

void ReaderContentView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (_document) _document->setGeometry(rect());
    if (_paged) {
        _paged->setGeometry(rect());
        // Before the first configure() there is no style object, and the key reads its signature.
        if (_configured) _resolvePagination();
    }
}

} // namespace inkvale
