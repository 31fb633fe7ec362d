/*
 * Searches the active works as the user types and lists the matches below a bar with the search
 * field. Text reaches _updateQuery, which trims it; _refreshResults then filters the index and
 * hands the kept positions to the result list, and _syncBand tells that list which stretch is on
 * screen, so that it builds rows only there. _rebuildHeader fills the space above the rows with
 * history chips for an empty query, or with an empty state for a query without matches. The list
 * borrows the page's index by pointer, so a change of works has to be followed by _refreshResults.
 */
#include "features/library/presentation/library_search_page.h"

#include "app/navigation/app_router.h"
#include "app/platform/app_preferences.h"
#include "data/database/database_watch.h"
#include "features/community/data/search_history_store.h"
#include "features/story/domain/plumet_types.h"
#include "features/library/presentation/library_widgets.h"
#include "features/cover/presentation/library_work_cover.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_runtime.h"
#include "l10n/retranslate.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/app_bar_search_field.h"
#include "shared/presentation/shared_action_bar.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_search_history_chips.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace inkvale {

namespace {

// Elides a one-line plain label to its width.
class ElidedLabel : public QLabel {
public:
    // _full keeps the whole text, because text() returns whatever was last elided. The plain
    // format shows markup characters in a title as typed.
    ElidedLabel(QString text, const QString &role, QWidget *parent) : QLabel(parent), _full(std::move(text)) {
        setTextFormat(Qt::PlainText);
        setProperty("appText", role);
        // With its width hint ignored, a long title cannot widen the row; the layout sets the
        // width and resizeEvent cuts the text to it.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setText(_full);
    }
    const QString &fullText() const { return _full; }

protected:
    void resizeEvent(QResizeEvent *event) override {
        QLabel::resizeEvent(event);
        // Cut from _full and not from text(), so a label that grows again gets its lost words
        // back.
        setText(fontMetrics().elidedText(_full, Qt::ElideRight, width()));
    }

private:
    QString _full;
};

} // namespace

// ---------------------------------------------------------------- row

LibrarySearchRow::LibrarySearchRow(const PlumetWork &work, std::shared_ptr<StoryWorkspaceRepository> repository,
                                   std::function<void(const PlumetWork &)> onOpen, QWidget *parent)
    : QWidget(parent), _work(work), _onOpen(std::move(onOpen)) {
    setObjectName(QStringLiteral("library-search-work-") + work.id);
    // Without a focus policy the row would never receive the keys that keyPressEvent handles.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(work.title);
    // The list places rows by arithmetic on rowHeight, so a row must not grow with its content.
    setFixedHeight(rowHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);

    LibraryWorkCoverInputs cover;
    cover.genre = plumetGenreFromStorage(work.primaryGenre);
    cover.repository = std::move(repository);
    cover.workId = work.id;
    cover.coverUri = work.coverUri;
    cover.coverImageUrl = work.remoteCoverUrl;
    auto *coverWidget = new LibraryWorkCover(cover, this);
    // 44 / 0.75 is 58.67, rounded to 59, which just fits the 60 pixels that two margins of 12
    // leave of the row's 84.
    coverWidget->setFixedSize(44, qRound(44 / 0.75));
    row->addWidget(coverWidget);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addStretch(1);
    texts->addWidget(new ElidedLabel(work.title, QStringLiteral("titleSmall"), this));
    const auto l10n = AppLocalizations::of(parent);
    const QString summary = work.summary.isEmpty() ? (l10n ? l10n->noIntro() : QStringLiteral("No introduction yet"))
                                                   : work.summary;
    auto *summaryLabel = new ElidedLabel(summary, QStringLiteral("bodySmall"), this);
    _summary = summaryLabel;
    texts->addWidget(summaryLabel);
    texts->addStretch(1);
    row->addLayout(texts, 1);

    auto *chevron = new QLabel(this);
    sharedBindLineIcon(chevron, QStringLiteral("chevronRight"), [chevron] { return SharedSchemeColors::of(chevron).onSurfaceVariant; }, 20);
    row->addWidget(chevron);
}

// The cast holds because the constructor stores an ElidedLabel in _summary; the header can only
// say QLabel, since that class is local to this file. The result is the uncut summary, or the
// placeholder for a work without one.
QString LibrarySearchRow::summaryText() const { return static_cast<ElidedLabel *>(_summary)->fullText(); }

void LibrarySearchRow::open() {
    if (_onOpen) _onOpen(_work);
}

void LibrarySearchRow::paintEvent(QPaintEvent *) { libraryPaintOutlinedCard(this, 12); }

void LibrarySearchRow::mouseReleaseEvent(QMouseEvent *event) {
    // A press that is dragged off the row before the release does not open it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        open();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void LibrarySearchRow::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        open();
        return;
    }
    // QWidget ignores the key, so it travels on to the parents, where the scroll area can use
    // arrows and paging keys.
    QWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------- result list

LibrarySearchResultList::LibrarySearchResultList(std::shared_ptr<StoryWorkspaceRepository> repository,
                                                 std::function<void(const PlumetWork &)> onOpen, QWidget *parent)
    : QWidget(parent), _repository(std::move(repository)), _onOpen(std::move(onOpen)) {
    setObjectName(QStringLiteral("library-search-results"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// The positions are indexes into index->works() and are stored unchecked, so the two must belong
// together. The index is not owned and has to live as long as the list uses it.
void LibrarySearchResultList::setRows(const LibrarySearchIndex *index, QList<int> positions) {
    _index = index;
    _positions = std::move(positions);
    // Rows of the old list may show other works now.
    for (LibrarySearchRow *row : std::as_const(_built)) delete row;
    _built.clear();
    // Comes after _built is emptied, since a resize walks _built and would touch the deleted rows.
    setFixedHeight(sizeHint().height());
    // Still uses the last known band. If that starts at 1000 and only three rows remain, no row is
    // in range until setVisibleBand is called again.
    _sync();
}

// top is negative while the list begins below the viewport's upper edge, as it does under a
// header.
void LibrarySearchResultList::setVisibleBand(int top, int bottom) {
    _bandTop = top;
    _bandBottom = bottom;
    _sync();
}

QList<PlumetWork> LibrarySearchResultList::works() const {
    QList<PlumetWork> works;
    if (!_index) return works;
    for (int position : _positions) works << _index->works().at(position);
    return works;
}

QSize LibrarySearchResultList::sizeHint() const {
    const int rows = int(_positions.size());
    // The gap counts between rows only: three rows take 3 * 92 - 8 = 268 pixels. Without its own
    // case an empty result would come out at -8.
    return {200, rows == 0 ? 0 : rows * pitch - gap};
}

void LibrarySearchResultList::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    for (auto it = _built.cbegin(); it != _built.cend(); ++it) it.value()->setGeometry(0, it.key() * pitch, width(), LibrarySearchRow::rowHeight);
}

// Makes the built rows match the band: drops those out of range, then adds the missing ones. Rows
// that stay in range are left alone, so a short scroll creates few widgets.
void LibrarySearchResultList::_sync() {
    if (!_index || _positions.isEmpty()) return;
    // In a long list a band from 1000 to 1600 touches rows 10 to 17, which the overscan widens to
    // 6 to 21. The clamps stop at both ends of the list.
    const int first = std::max(0, _bandTop / pitch - overscan);
    const int last = std::min(int(_positions.size()) - 1, std::max(_bandBottom, _bandTop) / pitch + overscan);
    for (auto it = _built.begin(); it != _built.end();) {
        if (it.key() < first || it.key() > last) {
            delete it.value();
            // erase returns the next entry, so the iterator is not advanced a second time.
            it = _built.erase(it);
        } else {
            ++it;
        }
    }
    for (int row = first; row <= last; ++row) {
        if (_built.contains(row)) continue;
        auto *widget = new LibrarySearchRow(_index->works().at(_positions.at(row)), _repository, _onOpen, this);
        widget->setGeometry(0, row * pitch, width(), LibrarySearchRow::rowHeight);
        // A child created after its parent is on screen stays hidden until it is shown explicitly.
        widget->show();
        _built.insert(row, widget);
    }
}

// ---------------------------------------------------------------- page

LibrarySearchPage::LibrarySearchPage(std::shared_ptr<StoryWorkspaceRepository> repository,
                                     std::shared_ptr<AppPreferences> preferences, QWidget *parent)
    : QWidget(parent), _repository(std::move(repository)) {
    setObjectName(QStringLiteral("library-search-page"));
    // The store opens with the page, so a search made at once is recorded too.
    _historyStore = SharedPreferencesSearchHistoryStore::fromPrefs(preferences ? std::move(preferences)
                                                                               : AppPreferences::shared());
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setFixedHeight(56);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 0, 8, 0);
    _back = new SharedAppBarBackButton([this] {
        AppRouter *router = AppRouter::of(this);
        if (!router) return;
        // With no page beneath to return to, back goes to the library route instead.
        if (router->canPop()) {
            router->pop();
        } else {
            router->goNamed(QStringLiteral("library"));
        }
    }, std::nullopt, bar);
    _back->setObjectName(QStringLiteral("library-search-back"));
    _back->setAccessibleName(_back->toolTip());
    barRow->addWidget(_back);
    const auto l10n = AppLocalizations::of(parent);
    // The first callback records the text in the history, the second only filters, so half-typed
    // words do not become entries.
    _field = new AppBarSearchField(
        l10n ? l10n->librarySearch() : QStringLiteral("Search works"), [this](const QString &text) { _commitSearch(text); },
        [this](const QString &text) { _updateQuery(text); }, true, bar);
    barRow->addWidget(_field, 1);
    _clear = new QToolButton(bar);
    _clear->setObjectName(QStringLiteral("library-search-clear-history"));
    _clear->setAutoRaise(true);
    sharedBindLineIcon(_clear, QStringLiteral("delete"), [this] { return SharedSchemeColors::of(this).onSurface; }, 22);
    connect(_clear, &QToolButton::clicked, this, [this] {
        _historyStore->clear();
        _loadHistory();
    });
    barRow->addWidget(_clear);
    outer->addWidget(bar);

    _scroll = new QScrollArea(this);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(_scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    _headerColumn = new QVBoxLayout;
    _headerColumn->setContentsMargins(0, 0, 0, 0);
    _headerColumn->setSpacing(8);
    column->addLayout(_headerColumn);
    const QPointer<LibrarySearchPage> self(this);
    // The list and its rows keep this callback, so it holds a guarded pointer and does nothing
    // once the page is gone.
    _results = new LibrarySearchResultList(_repository, [self](const PlumetWork &work) {
        if (self) self->_openWork(work);
    }, content);
    column->addWidget(_results);
    column->addStretch(1);
    _scroll->setWidget(content);
    outer->addWidget(_scroll, 1);
    connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { _syncBand(); });

    // Read before _rebuildHeader, which decides from _history whether the chips and the clear
    // button show.
    _history = _historyStore->listHistory();
    _rebuildHeader();
    connectRetranslate(this, [this] { _retranslate(); });
}

LibrarySearchPage::~LibrarySearchPage() = default;

// The field and the clear button get new texts in place, while the header and the rows take theirs
// when built and so are built again.
void LibrarySearchPage::_retranslate() {
    const auto l10n = AppLocalizations::of(this);
    _field->setHint(l10n ? l10n->librarySearch() : QStringLiteral("Search works"));
    _clear->setToolTip(appText(QStringLiteral("i18nLibraryClearSearch")));
    _clear->setAccessibleName(_clear->toolTip());
    // The history title, the empty state and the rows' "no introduction" carry texts too.
    _rebuildHeader();
    if (_hasWorks) _refreshResults();
}

// Defined here because the header only forward-declares LibraryEmptyState, and turning its
// QPointer into a plain pointer needs the full type.
LibraryEmptyState *LibrarySearchPage::emptyState() const { return _empty; }

void LibrarySearchPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    _syncBand();
    if (_started) return;
    // The watch and the focus belong to the first show only; a page that is built but never shown
    // starts no watch.
    _started = true;
    _field->setFocus();
    _worksStream = _repository->watchActiveWorks();
    _worksStream->onChanged(this, [this](const QList<PlumetWork> &works) { _setWorks(works); });
    // After a failure the list is built from no works, as before the first list.
    connect(&_worksStream->source(), &DatabaseWatch::failed, this, [this] { _setWorks({}); });
    // Picks up a list that was there before the callback was attached.
    if (std::optional<QList<PlumetWork>> current = _worksStream->current()) _setWorks(*current);
}

void LibrarySearchPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    _syncBand();
}

// A failed watch also ends here with an empty list, so hasWorks() says that an answer came, not
// that it held works. The index is filled first, because the refresh takes its positions from it.
void LibrarySearchPage::_setWorks(const QList<PlumetWork> &works) {
    _hasWorks = true;
    _index.setWorks(works);
    _refreshResults();
}

void LibrarySearchPage::_updateQuery(const QString &text) {
    const QString trimmed = TextRules::trim(text);
    // Spaces at the ends do not count: adding one after "dragon" leaves the query as it is and
    // costs no filtering.
    if (trimmed == _query) return;
    // The chips depend on whether the query is empty, not on its letters. Going from nothing to
    // "d" rebuilds the header here; from "d" to "dr" only _refreshResults may do so, if the empty
    // state has to come or go.
    const bool headerChanges = trimmed.isEmpty() != _query.isEmpty();
    _query = trimmed;
    if (headerChanges) _rebuildHeader();
    _refreshResults();
}

// Runs for submitted text and for a tapped chip. Typing has usually set the query already, so
// _updateQuery may return early, but the search is still recorded.
void LibrarySearchPage::_commitSearch(const QString &text) {
    const QString trimmed = TextRules::trim(text);
    if (trimmed.isEmpty()) return;
    if (_field->text() != trimmed) {
        // Blocked so that setText does not start a search of its own; _updateQuery below runs it
        // once.
        const QSignalBlocker quiet(_field);
        _field->setText(trimmed);
        _field->setCursorPosition(int(trimmed.size()));
        _field->deselect();
    }
    _updateQuery(trimmed);
    _historyStore->recordSearch(trimmed);
    _loadHistory();
}

void LibrarySearchPage::_loadHistory() {
    _history = _historyStore->listHistory();
    _rebuildHeader();
}

void LibrarySearchPage::_openWork(const PlumetWork &work) {
    // Opening a result counts as a search even if the text was never submitted.
    if (!_query.isEmpty()) {
        _historyStore->recordSearch(_query);
        _loadHistory();
    }
    AppRouter *router = AppRouter::of(this);
    if (router) router->pushNamed(QStringLiteral("library-work"), {{QStringLiteral("workId"), work.id}});
}

void LibrarySearchPage::_refreshResults() {
    const QList<int> kept = _index.filter(_query);
    const bool noMatch = !_query.isEmpty() && kept.isEmpty();
    // _empty doubles as the record of what the header shows, so the header is rebuilt only when
    // matches vanish or return. If _updateQuery has just rebuilt it, the two already agree.
    if (noMatch != bool(_empty)) _rebuildHeader();
    _results->setRows(&_index, kept);
    // Comes last, since a changed header moves the list and new results change its length.
    _syncBand();
}

void LibrarySearchPage::_rebuildHeader() {
    _clear->setVisible(!_history.isEmpty());
    // Deferred: the chip whose tap led here is inside the section.
    for (QWidget *old : {static_cast<QWidget *>(_historySection), static_cast<QWidget *>(_empty)}) {
        if (!old) continue;
        // Hidden at once, because deleteLater leaves the widget in the layout until the event loop
        // runs, and it would show beside its successor.
        old->hide();
        old->deleteLater();
    }
    // Cleared by hand: a QPointer stays set until the object is really destroyed, and
    // _refreshResults tests _empty.
    _historySection = nullptr;
    _empty = nullptr;
    // The chips need an empty query and the empty state a filled one, so the two never show
    // together.
    if (_query.isEmpty() && !_history.isEmpty()) {
        auto *section = new SharedSearchHistoryChips(
            appText(QStringLiteral("i18nLibrarySearchHistory")), _history, QStringLiteral("library-search-history"),
            [this](const QString &entry) { _commitSearch(entry); },
            [this](const QString &entry) {
                _historyStore->removeSearch(entry);
                _loadHistory();
            });
        _historySection = section;
        _headerColumn->addWidget(section);
    }
    if (!_query.isEmpty() && _index.filter(_query).isEmpty()) {
        const auto l10n = AppLocalizations::of(this);
        _empty = new LibraryEmptyState(l10n ? l10n->searchEmpty() : QStringLiteral("No matching works"));
        _empty->setObjectName(QStringLiteral("library-search-empty"));
        _headerColumn->addWidget(_empty);
    }
}

void LibrarySearchPage::_syncBand() {
    if (!_results || !_scroll->widget()) return;
    // A rebuilt header moves the list only once the layout has run; without this, y() below could
    // be the old place.
    if (QLayout *layout = _scroll->widget()->layout()) layout->activate();
    // Turns the scroll position into the list's own coordinates. With 300 scrolled and the list at
    // y 116, a viewport 700 high gives the band 184 to 884.
    const int top = _scroll->verticalScrollBar()->value() - _results->y();
    const int height = std::max(_scroll->viewport()->height(), 1);
    _results->setVisibleBand(top, top + height);
}

} // namespace inkvale
