/*
 * Shows the chapters of one work as a sorted, paged column of tiles that follows a watch on the
 * repository. A received list goes to _apply, which numbers it and stores it as the snapshot;
 * _rebuild then shows either the empty state or the header, the tiles and the button for more.
 * Paging, sorting and a change of language run _rebuild on the same snapshot, and tiles are reused
 * by place instead of being rebuilt. Deleting and editing are coroutines that write to the
 * repository and leave the tiles alone: what is shown changes when the watch delivers the new
 * list.
 */
#include "features/library/presentation/library_work_chapter_list.h"

#include "app/app_theme_tokens.h"
#include "app/platform/app_clock.h"
#include "app/diagnostics/app_diagnostics.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_snack_bar.h"
#include "features/story/domain/chapter_title_formatter.h"
#include "shared/presentation/library_confirm_dialog.h"
#include "shared/presentation/shared_line_icons.h"
#include "features/library/presentation/library_labels.h"
#include "features/library/presentation/library_theme.h"
#include "features/library/presentation/library_widgets.h"
#include "shared/presentation/word_count_format.h"
#include "app/platform/app_tasks.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

QString chapterListText(QLatin1StringView key, const QHash<QString, QString> &named = {}) {
    return appText(QString(key), named);
}

constexpr int chapterTileLeft = 18;
constexpr int chapterTileRight = 8;
constexpr int chapterTileVertical = 10;
constexpr int chapterTileLineGap = 2;
constexpr int chapterTileGap = 12;
constexpr int chapterTileActions = 36;
constexpr int chapterPanelMargin = 4;
constexpr int chapterPanelRadius = 24;
constexpr int chapterDividerInset = 18;

// The outlined card the tiles and the empty state sit in.
class ChapterListCard : public QWidget {
public:
    explicit ChapterListCard(QWidget *parent = nullptr) : QWidget(parent) {
        libraryFollowTheme(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent *) override { libraryPaintOutlinedCard(this, chapterPanelRadius); }
};

// A tile's actions button: its icon on a round hover; the menu comes from the list when pressed.
class ChapterActionsButton : public QToolButton {
public:
    explicit ChapterActionsButton(QWidget *parent) : QToolButton(parent) {
        setAutoRaise(true);
        setCursor(Qt::PointingHandCursor);
        setIconSize(QSize(20, 20));
        setFixedSize(chapterTileActions, chapterTileActions);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        const SharedSchemeColors colors = SharedSchemeColors::current();
        if (underMouse() || isDown() || hasFocus()) {
            painter.setRenderHint(QPainter::Antialiasing);
            QColor fill = colors.onSurface;
            fill.setAlphaF(isDown() ? 0.12 : 0.06);
            painter.setPen(hasFocus() ? QPen(colors.primary, 2) : Qt::NoPen);
            painter.setBrush(fill);
            painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        }
        // Centres the icon in the button: 20 in 36 leaves 8 on each side.
        const QRect area((width() - iconSize().width()) / 2, (height() - iconSize().height()) / 2, iconSize().width(),
                         iconSize().height());
        icon().paint(&painter, area);
    }
};

// The font a tile's texts take, `delta` points (or pixels) from the base.
QFont chapterTileFont(QFont font, int delta, bool bold) {
    // The theme may size fonts in pixels.
    if (font.pointSizeF() > 0) {
        // A font sized in pixels reports a point size of -1, so the unit in use is found first and
        // the delta is added to that one. Adding it to the wrong unit would set a size that is not
        // valid.
        font.setPointSizeF(font.pointSizeF() + delta);
    } else if (font.pixelSize() > 0) {
        font.setPixelSize(font.pixelSize() + delta);
    }
    font.setBold(bold);
    return font;
}

// The tiles in a column at their fixed height, with a divider between two tiles; it lays out
// by itself, so a page of tiles costs no layout items.
class ChapterTilePanel : public ChapterListCard {
public:
    explicit ChapterTilePanel(QWidget *parent) : ChapterListCard(parent) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    // The panel's height depends on the number of tiles and the font, so the layout is asked again
    // only when the number changes. The tiles are placed in either case, because the list may hold
    // new widgets.
    void setTiles(const QList<LibraryWorkChapterTile *> &tiles) {
        const bool resized = tiles.size() != _tiles.size();
        _tiles = tiles;
        if (resized) updateGeometry();
        _place();
        update();
    }

    QSize sizeHint() const override {
        const auto count = int(_tiles.size());
        // One pixel between two tiles is kept for the divider. Three tiles of 64 take 3 * 64 + 2 =
        // 194, and the margins of 4 above and below make it 202; without tiles only the margins
        // remain.
        const int tiles = count * LibraryWorkChapterTile::heightFor(font()) + std::max(0, count - 1);
        return {320, tiles + 2 * chapterPanelMargin};
    }
    QSize minimumSizeHint() const override { return {160, sizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent *) override { _place(); }

    void paintEvent(QPaintEvent *event) override {
        ChapterListCard::paintEvent(event);
        if (_tiles.size() < 2) return;
        QPainter painter(this);
        const QColor divider = SharedSchemeColors::current().outlineVariant;
        // Tile height plus its divider. With tiles of 64 the step is 65: tile 0 covers 4 to 67,
        // divider 1 is drawn at 4 + 65 - 1 = 68 and tile 1 starts at 69. _place must use the same
        // step, or the lines would run under the tiles.
        const int step = LibraryWorkChapterTile::heightFor(font()) + 1;
        // Only dividers near the repainted strip are drawn, so a long list costs little when a
        // single tile repaints. For a strip from 200 to 299 and a step of 65 this gives dividers 3
        // to 5, at most one too many at each end. Divider 0 would lie above the first tile, hence
        // the lower bound of 1.
        const int first = std::max(1, (event->rect().top() - chapterPanelMargin) / step);
        const int last = std::min(int(_tiles.size()) - 1, (event->rect().bottom() - chapterPanelMargin) / step + 1);
        for (int i = first; i <= last; ++i) {
            painter.fillRect(QRect(chapterDividerInset, chapterPanelMargin + i * step - 1, width() - 2 * chapterDividerInset, 1),
                             divider);
        }
    }

private:
    void _place() {
        const int height = LibraryWorkChapterTile::heightFor(font());
        for (int i = 0; i < _tiles.size(); ++i) {
            _tiles.at(i)->setGeometry(0, chapterPanelMargin + i * (height + 1), width(), height);
        }
    }

    QList<LibraryWorkChapterTile *> _tiles;
};

QLabel *chapterListLabel(const QString &text, QWidget *parent, bool muted, int pointDelta = 0, bool bold = false) {
    auto *label = new QLabel(text, parent);
    // Plain text keeps a string that looks like markup from being rendered as such, and letting
    // the mouse through leaves presses to the widget below the label.
    label->setTextFormat(Qt::PlainText);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setFont(chapterTileFont(label->font(), pointDelta, bold));
    // Labels outlive a theme switch; their texts take the new colours with it.
    libraryFollowTheme(label, [label, muted] {
        const SharedSchemeColors colors = SharedSchemeColors::current();
        label->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(muted ? colors.onSurfaceVariant : colors.onSurface)));
    });
    return label;
}

// Takes a widget off the list at once (no lookup finds it any more) and deletes it later: the
// press that led here may still be on the stack.
void retireChapterListWidget(QWidget *widget) {
    // Null is accepted, so callers can pass a part that was not built. The widget itself lives on
    // until the event loop runs again, so a caller has to clear its own pointer to it; otherwise
    // the next rebuild would take the part as still in place.
    if (!widget) return;
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

// The meta sheet's content: the title with its check button, the summary below.
class ChapterMetaSheetContent : public QWidget {
public:
    ChapterMetaSheetContent(const PlumetChapter &chapter, AppSheetFrame &frame) {
        setObjectName(QStringLiteral("chapter-meta-sheet"));
        // The frame belongs to the sheet, not to this content, so submit checks through a guarded
        // pointer that it is still there before it pops.
        const QPointer<AppSheetFrame> owner(&frame);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(20, 0, 20, 20);
        column->setSpacing(10);
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        _title = new QLineEdit(chapter.title, this);
        _title->setObjectName(QStringLiteral("chapter-meta-title"));
        _title->setMaxLength(256);
        _title->setPlaceholderText(chapterListText(MessageKeys::chapterTitleLabel));
        _title->setAccessibleName(_title->placeholderText());
        _title->selectAll();
        _save = new QToolButton(this);
        _save->setObjectName(QStringLiteral("chapter-meta-save"));
        _save->setFixedSize(40, 40);
        _save->setToolTip(chapterListText(MessageKeys::save));
        _save->setAccessibleName(_save->toolTip());
        sharedBindLineIcon(_save, QStringLiteral("check"), [] { return SharedSchemeColors::current().primary; }, 20);
        row->addWidget(_title, 1);
        row->addWidget(_save);
        column->addLayout(row);
        _summary = new QPlainTextEdit(chapter.summary.value_or(QString()), this);
        _summary->setObjectName(QStringLiteral("chapter-meta-summary"));
        _summary->setPlaceholderText(chapterListText(MessageKeys::summaryLabel));
        _summary->setAccessibleName(_summary->placeholderText());
        // Tab moves on to the next control instead of being typed into the summary.
        _summary->setTabChangesFocus(true);
        // Room for about four lines: with a line spacing of 18 the field is 4 * 18 + 16 = 88 high,
        // and longer text scrolls inside it.
        _summary->setFixedHeight(_summary->fontMetrics().lineSpacing() * 4 + 16);
        column->addWidget(_summary);
        // Return in the title field gets here even while the save button is disabled, so the blank
        // test is repeated. _submitting lets one submission through, so a second press cannot pop
        // the frame twice. The result is a list of the title and then the summary, both trimmed;
        // editChapterMeta relies on that order and on there being two. The summary may be empty,
        // the title may not.
        const auto submit = [this, owner] {
            if (_submitting || TextRules::isBlank(_title->text()) || !owner) return;
            _submitting = true;
            _refresh();
            owner->pop(QStringList{TextRules::trim(_title->text()), TextRules::trim(_summary->toPlainText())});
        };
        connect(_title, &QLineEdit::textChanged, this, [this] { _refresh(); });
        connect(_title, &QLineEdit::returnPressed, this, submit);
        connect(_save, &QToolButton::clicked, this, submit);
        _refresh();
        _title->setFocus();
    }

private:
    void _refresh() { _save->setEnabled(!_submitting && !TextRules::isBlank(_title->text())); }

    QLineEdit *_title = nullptr;
    QPlainTextEdit *_summary = nullptr;
    QToolButton *_save = nullptr;
    bool _submitting = false;
};

} // namespace

LibraryWorkChapterList::LibraryWorkChapterList(std::shared_ptr<StoryWorkspaceRepository> repository, QString workId,
                                               LibraryWorkChapterListConfig config, QWidget *parent)
    : QWidget(parent), _repository(std::move(repository)), _workId(std::move(workId)), _config(std::move(config)) {
    setObjectName(QStringLiteral("library-work-chapter-list"));
    _descending = _config.descending;
    _column = new QVBoxLayout(this);
    // As tall as the tiles need: the page's scroll view scrolls them.
    _column->setSizeConstraint(QLayout::SetMinimumSize);
    _column->setContentsMargins(0, 0, 0, 24);
    _column->setSpacing(12);
    auto *progress = new QProgressBar(this);
    // A range from 0 to 0 makes the bar a busy indicator without a percentage. It stays in the
    // column after it is hidden, because the header, the panel and the empty state are inserted
    // relative to its index.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setMaximumHeight(4);
    _progress = progress;
    _column->addWidget(_progress);
    // The stretch stays last and takes the spare height, so the parts inserted before it keep to
    // the top.
    _column->addStretch(1);

    _watch = _repository->watchChapters(_workId);
    const QPointer<LibraryWorkChapterList> self(this);
    _watch->onChanged(this, [self](const QList<PlumetChapter> &chapters) {
        if (self) self->_apply(chapters);
    });
    // A failed watch keeps the last list (or the progress bar) on screen.
    connect(&_watch->source(), &DatabaseWatch::failed, this, [](const QString &error) {
        AppDiagnostics::log(QStringLiteral("[library_work_chapters] chapter watch failed: ") + error);
    });
    // A list the watch already holds is shown straight away instead of the progress bar. Should
    // the same list also arrive through onChanged, _apply finds it equal and does not rebuild.
    if (const std::optional<QList<PlumetChapter>> current = _watch->current()) _apply(*current);
    // A language chosen while the list shows: its header, tiles and empty state in it at once.
    connectRetranslate(this, [this] {
        // The empty state gets its texts when it is built, so it is dropped and made again, while
        // the header and the tiles are given new texts by _rebuild. Before the first list there is
        // nothing to translate.
        if (!_snapshot) return;
        retireChapterListWidget(_empty);
        _empty = nullptr;
        _rebuild();
    });
}

// Times such as "5 minutes ago" age without any change to the data, so the tiles are filled again
// with the current clock. A tile whose texts come out the same does not repaint.
void LibraryWorkChapterList::refreshTimes() {
    if (_snapshot && !_snapshot->isEmpty() && _panel) _showTiles();
}

void LibraryWorkChapterList::setLeadingWidget(QWidget *widget) {
    // Setting the same widget again must do nothing, since the next step deletes the current one.
    // The list takes ownership of the widget, and null just removes the one before it.
    if (_leading == widget) return;
    delete _leading;
    _leading = widget;
    if (_leading) {
        _leading->setParent(this);
        _column->insertWidget(0, _leading);
    }
}

// Gives positions in the whole list, in the order shown, cut to the limit from the start of that
// order. For 5 chapters and a limit of 3 that is 0, 1, 2 ascending and 4, 3, 2 descending. A limit
// above the count shows them all and a negative one shows none.
QList<int> LibraryWorkChapterList::visiblePositions(int count, int limit, bool descending) {
    const int shown = std::clamp(limit, 0, count);
    QList<int> positions;
    positions.reserve(shown);
    if (descending) {
        for (int i = count - 1; i >= count - shown; --i) positions << i;
    } else {
        for (int i = 0; i < shown; ++i) positions << i;
    }
    return positions;
}

QString LibraryWorkChapterList::relativeTime(qint64 updatedAtMs, qint64 nowMs) {
    // The divisions drop the remainder and the largest unit that is not zero wins: 90 minutes
    // reads as 1 hour. A month counts as 30 days but starts only after day 30, so 30 days stay
    // days, 31 become 1 month and 65 become 2. A time ahead of the clock gives no positive unit
    // and reads as just now, like anything under a minute.
    const qint64 elapsed = nowMs - updatedAtMs;
    const qint64 days = elapsed / 86'400'000;
    const qint64 hours = elapsed / 3'600'000;
    const qint64 minutes = elapsed / 60'000;
    const auto ago = [](const char *key, qint64 count) {
        return appText(QString::fromLatin1(key), {{QStringLiteral("count"), QString::number(count)}});
    };
    if (days > 30) return ago("libraryChapterListMonthsAgo", days / 30);
    if (days > 0) return ago("libraryChapterListDaysAgo", days);
    if (hours > 0) return ago("libraryChapterListHoursAgo", hours);
    if (minutes <= 0) return appText(QStringLiteral("libraryChapterListJustNow"));
    return ago("libraryChapterListMinutesAgo", minutes);
}

QStringList LibraryWorkChapterList::visibleChapterIds() const {
    QStringList ids;
    for (const PlumetChapter &chapter : _shown) ids << chapter.id;
    return ids;
}

QString LibraryWorkChapterList::tileTitle(const QString &chapterId) const {
    // The text is empty before the first list and for an id that is not in it. A chapter without a
    // display number passes 0 to the formatter.
    if (!_snapshot) return {};
    const auto found = _positionOfId.constFind(chapterId);
    if (found == _positionOfId.constEnd()) return {};
    const PlumetChapter &chapter = _snapshot->at(*found);
    const int number = _numbering ? _numbering->displayNumberOfId(chapter.id).value_or(0) : 0;
    return formatChapterTitle(_config.autoChapterNumbering, number, chapter.kind, libraryLanguageCode(),
                              _config.chapterNumberStyle, chapter.title);
}

void LibraryWorkChapterList::_apply(const QList<PlumetChapter> &chapters) {
    // A write that left the list as it was (another work's chapter, a body saved with the same
    // counts) changes nothing on screen.
    if (_snapshot != chapters) {
        // The snapshot and _positionOfId have to change together, because tileTitle uses the
        // stored position to index the snapshot. Before the first list the snapshot has no value
        // and differs from any list, so an empty first list also gets through and brings up the
        // empty state.
        _snapshot = chapters;
        // Numbered once per list received, over the whole list.
        QList<ChapterNumberingRow> rows;
        rows.reserve(chapters.size());
        _positionOfId.clear();
        _positionOfId.reserve(chapters.size());
        for (int i = 0; i < chapters.size(); ++i) {
            const PlumetChapter &chapter = chapters.at(i);
            rows << ChapterNumberingRow{chapter.id, int(chapter.sortOrder), toStorage(chapter.kind)};
            _positionOfId.insert(chapter.id, i);
        }
        // Numbers come from the whole list and not from the page shown, so loading more or turning
        // the order round leaves a chapter's number as it is.
        _numbering = ChapterNumbering::fromRows(rows);
        _rebuild();
    }
    // Emitted for an unchanged list too, so a listener must not take it as a sign of new content.
    emit chaptersShown();
}

void LibraryWorkChapterList::loadMore() {
    if (!_snapshot) return;
    // The limit stops at the size of the list: with a page of 20 and 45 chapters, a limit of 40
    // becomes 45 and not 60.
    _visibleLimit = std::clamp(_visibleLimit + pageSize, 0, int(_snapshot->size()));
    _rebuild();
}

// The limit is kept, so the page moves to the other end of the list: of 100 chapters with a limit
// of 20, positions 0 to 19 give way to 99 down to 80. The callback runs last, when the new order
// is already on screen.
void LibraryWorkChapterList::toggleSort() {
    _descending = !_descending;
    _rebuild();
    if (_config.onSortChanged) _config.onSortChanged(_descending);
}

void LibraryWorkChapterList::_rebuild() {
    _progress->setVisible(!_snapshot);
    if (!_snapshot) return;
    // Holds back painting while parts come and go, so no half-built state shows. Both ways out
    // below have to turn updates on again, or the list would stay frozen.
    setUpdatesEnabled(false);
    if (_snapshot->isEmpty()) {
        for (QWidget *widget : {_header, _panel, static_cast<QWidget *>(_loadMore)}) retireChapterListWidget(widget);
        _header = nullptr;
        _panel = nullptr;
        _loadMore = nullptr;
        // The count label and the sort button are children of the header, and the tiles are
        // children of the panel. They go with their parents, so the pointers to them are dropped
        // here as well.
        _count = nullptr;
        _sort = nullptr;
        _tiles.clear();
        _shown.clear();
        // An empty state already in place is kept, so it is not built twice for a list that stays
        // empty.
        if (!_empty) {
            _empty = _buildEmptyState();
            _column->insertWidget(_column->indexOf(_progress) + 1, _empty);
        }
        setUpdatesEnabled(true);
        return;
    }
    retireChapterListWidget(_empty);
    _empty = nullptr;
    // The order matters: the panel is inserted below the header if there is one, and
    // _placeLoadMore needs both the panel's place and the number of tiles that _showTiles has just
    // shown.
    if (_config.multipleChapters) _showHeader();
    _showTiles();
    _placeLoadMore();
    setUpdatesEnabled(true);
}

void LibraryWorkChapterList::_showHeader() {
    if (!_header) {
        _header = new QWidget(this);
        auto *row = new QHBoxLayout(_header);
        row->setContentsMargins(4, 0, 0, 0);
        _count = chapterListLabel(QString(), _header, true);
        _count->setObjectName(QStringLiteral("work-chapter-count"));
        _sort = new QToolButton(_header);
        _sort->setObjectName(QStringLiteral("work-chapter-sort"));
        _sort->setAutoRaise(true);
        connect(_sort, &QToolButton::clicked, this, [this] { toggleSort(); });
        row->addWidget(_count);
        row->addStretch(1);
        row->addWidget(_sort);
        _column->insertWidget(_column->indexOf(_progress) + 1, _header);
    }
    // The header is built once but its texts are set on each pass, which is how a new count, a
    // turned order and another language reach it.
    const qsizetype n = _snapshot->size();
    _count->setText(appText(n == 1 ? QStringLiteral("libraryChapterListCountOne") : QStringLiteral("libraryChapterListCount"),
                            {{QStringLiteral("count"), QString::number(n)}}));
    _sort->setToolTip(appText(_descending ? QStringLiteral("libraryChapterListNewestFirst")
                                          : QStringLiteral("libraryChapterListOldestFirst")));
    _sort->setAccessibleName(_sort->toolTip());
    _sort->setText(_descending ? QStringLiteral("↑") : QStringLiteral("↓"));
}

void LibraryWorkChapterList::_showTiles() {
    if (!_panel) {
        _panel = new ChapterTilePanel(this);
        _panel->setObjectName(QStringLiteral("work-chapter-panel"));
        // One menu icon for every tile, renewed with the theme; the tiles and dividers take the
        // theme's colours when they paint.
        libraryFollowTheme(_panel, [this, panel = _panel] {
            _tileMenuIcon = sharedLineIcon(QStringLiteral("moreVertical"), SharedSchemeColors::current().onSurfaceVariant, 20);
            for (LibraryWorkChapterTile *tile : std::as_const(_tiles)) {
                if (tile->actionsButton()) tile->actionsButton()->setIcon(_tileMenuIcon);
            }
            panel->update();
        });
        _column->insertWidget(_column->indexOf(_header ? _header : _progress) + 1, _panel);
    }
    const QList<PlumetChapter> &chapters = *_snapshot;
    const QList<int> positions = visiblePositions(int(chapters.size()), _visibleLimit, _descending);
    // A clock given in the config replaces the system time. It is read once per pass, so all tiles
    // measure their age from the same moment.
    const qint64 now = _config.clock ? _config.clock->nowMs() : QDateTime::currentMSecsSinceEpoch();
    // The tiles there are take the chapters now shown, in place; only a longer page builds more.
    while (_tiles.size() < positions.size()) _tiles << _newTile();
    // A tile stands for a place on the page and not for a chapter, so when the page gets shorter
    // the last ones go, whichever chapter was removed. Each is taken out of _tiles before it is
    // retired, so the list holds no widget that is about to be deleted.
    while (_tiles.size() > positions.size()) {
        retireChapterListWidget(_tiles.takeLast());
    }
    _shown.clear();
    _shown.reserve(positions.size());
    for (int i = 0; i < positions.size(); ++i) {
        const PlumetChapter &chapter = chapters.at(positions.at(i));
        _shown << chapter;
        const QString words =
            chapterListText(chapter.wordCount == 1 ? MessageKeys::chapterWordsOne : MessageKeys::chapterWords,
                            {{QStringLiteral("count"), formatWordCountIn(chapter.wordCount, libraryLanguageCode())}});
        // The first and last flags tell a tile which of its corners to round; a single tile is
        // both.
        _tiles.at(i)->setChapter(chapter, tileTitle(chapter.id), relativeTime(chapter.updatedAt, now), words, i == 0,
                                 i == positions.size() - 1);
    }
    static_cast<ChapterTilePanel *>(_panel)->setTiles(_tiles);
    // A child created after its parent is already visible stays hidden until it is shown.
    for (LibraryWorkChapterTile *tile : std::as_const(_tiles)) tile->show();
}

LibraryWorkChapterTile *LibraryWorkChapterList::_newTile() {
    // The tile is a child of the panel, so the panel has to exist before this is called.
    auto *tile = new LibraryWorkChapterTile(!_config.readOnly, _panel);
    // The chapter is read when the click comes, not when the tile is made, because the same tile
    // shows other chapters after a sort or a deletion.
    connect(tile, &QAbstractButton::clicked, this, [this, tile] {
        if (_config.onOpenChapter) _config.onOpenChapter(tile->chapter().id);
    });
    // A read-only list makes its tiles without an actions button, so there is no way to the menu.
    if (QToolButton *actions = tile->actionsButton()) {
        actions->setToolTip(appText(MessageKeys::commonMore));
        actions->setAccessibleName(actions->toolTip());
        actions->setIcon(_tileMenuIcon);
        connect(actions, &QToolButton::clicked, this, [this, tile] { _showActions(tile); });
    }
    return tile;
}

void LibraryWorkChapterList::_showActions(LibraryWorkChapterTile *tile) {
    QToolButton *button = tile->actionsButton();
    // The menu acts on the chapter it was opened for, whatever the tile shows by then.
    const PlumetChapter chapter = tile->chapter();
    auto *menu = new QMenu(button);
    menu->setObjectName(QStringLiteral("chapter-actions-menu"));
    // popup returns at once, so the menu cannot be a local object; it deletes itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *edit = menu->addAction(chapterListText(MessageKeys::libraryEditChapterAction));
    edit->setObjectName(QStringLiteral("edit"));
    QAction *remove = menu->addAction(chapterListText(MessageKeys::actionDeletePermanently));
    remove->setObjectName(QStringLiteral("delete"));
    const QPointer<LibraryWorkChapterList> self(this);
    connect(edit, &QAction::triggered, this, [self, chapter] {
        if (self) detachTask(self, self->editChapterMeta(chapter), QStringLiteral("library_work_chapters"));
    });
    connect(remove, &QAction::triggered, this, [self, chapter] {
        if (self) detachTask(self, self->deleteChapter(chapter), QStringLiteral("library_work_chapters"));
    });
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
}

void LibraryWorkChapterList::_placeLoadMore() {
    // With 45 chapters and 20 shown the button offers the remaining 25. At 0 it is removed, and it
    // is built again if the list later outgrows the page.
    const int left = int(_snapshot->size()) - int(_shown.size());
    if (left <= 0) {
        retireChapterListWidget(_loadMore);
        _loadMore = nullptr;
        return;
    }
    if (!_loadMore) {
        _loadMore = new QPushButton(this);
        _loadMore->setObjectName(QStringLiteral("work-chapter-load-more"));
        _loadMore->setFlat(true);
        _loadMore->setCursor(Qt::PointingHandCursor);
        connect(_loadMore, &QPushButton::clicked, this, [this] { loadMore(); });
        _column->insertWidget(_column->indexOf(_panel) + 1, _loadMore, 0, Qt::AlignHCenter);
    }
    _loadMore->setText(appText(MessageKeys::workChapterListLoadMore, {{QStringLiteral("count"), QString::number(left)}}));
    _loadMore->setAccessibleName(_loadMore->text());
}

LibraryWorkChapterTile::LibraryWorkChapterTile(bool withActions, QWidget *parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Hover events make the tile repaint when the pointer enters or leaves, which the highlight in
    // paintEvent depends on.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // _actions stays null from here on for a tile without a menu, so each use of it has to check.
    if (!withActions) return;
    _actions = new ChapterActionsButton(this);
}

void LibraryWorkChapterTile::setChapter(const PlumetChapter &chapter, const QString &title, const QString &time,
                                        const QString &words, bool first, bool last) {
    if (_chapter.id != chapter.id) {
        setObjectName(QStringLiteral("chapter-tile-") + chapter.id);
        if (_actions) _actions->setObjectName(QStringLiteral("chapter-actions-") + chapter.id);
    }
    // Compares only what the tile paints or reads out. The chapter is stored before the early
    // return because it can differ in something the tile does not show, such as the summary, which
    // the edit sheet takes from it.
    const bool same = _title == title && _time == time && _words == words && _first == first && _last == last;
    _chapter = chapter;
    if (same) return;
    _title = title;
    _time = time;
    _words = words;
    _first = first;
    _last = last;
    setAccessibleName(title);
    setAccessibleDescription(time + QStringLiteral(", ") + words);
    // Each row's menu button says whose menu it opens.
    if (_actions) _actions->setAccessibleName(appText(MessageKeys::commonMoreAbout, {{QStringLiteral("title"), title}}));
    update();
}

// The panel and the tiles both take their height from here, and the fonts are the ones paintEvent
// draws with, so a change to one needs the other. Lines of 18 and 15 make 18 + 2 + 15 + 20 = 55,
// which is raised to 64; lines of 30 and 25 make 77.
int LibraryWorkChapterTile::heightFor(const QFont &font) {
    const int text = QFontMetrics(chapterTileFont(font, 1, true)).height() + chapterTileLineGap +
                     QFontMetrics(chapterTileFont(font, -1, false)).height();
    return std::max(64, 2 * chapterTileVertical + text);
}

QSize LibraryWorkChapterTile::sizeHint() const { return {320, heightFor(font())}; }

QSize LibraryWorkChapterTile::minimumSizeHint() const { return {160, heightFor(font())}; }

void LibraryWorkChapterTile::resizeEvent(QResizeEvent *) { _placeActions(); }

void LibraryWorkChapterTile::_placeActions() {
    // In a tile 320 wide and 64 high the button of 36 lands at x 320 - 8 - 36 = 276 and y 14.
    if (_actions) _actions->move(width() - chapterTileRight - _actions->width(), (height() - _actions->height()) / 2);
}

void LibraryWorkChapterTile::keyPressEvent(QKeyEvent *event) {
    // Return and Enter open the chapter like a click; other keys go on to the base class, which
    // handles Space.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void LibraryWorkChapterTile::paintEvent(QPaintEvent *) {
    const SharedSchemeColors colors = SharedSchemeColors::current();
    QPainter painter(this);
    if (underMouse() || isDown() || hasFocus()) {
        // The first and last tiles round off with the panel's corners.
        const qreal radius = chapterPanelRadius - chapterPanelMargin;
        const QRectF area = QRectF(rect()).adjusted(1, 0, -1, 0);
        QPainterPath shape;
        shape.setFillRule(Qt::WindingFill);
        shape.addRoundedRect(area, radius, radius);
        // A rectangle laid over the upper or lower half squares off the corners of that half, so
        // only the outer corners of the first and last tile stay round. The winding fill joins the
        // overlapping shapes, and simplified drops their inner edges, which the focus outline
        // would otherwise show.
        if (!_first) shape.addRect(area.adjusted(0, 0, 0, -area.height() / 2));
        if (!_last) shape.addRect(area.adjusted(0, area.height() / 2, 0, 0));
        painter.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || isDown()) {
            QColor fill = colors.onSurface;
            fill.setAlphaF(isDown() ? 0.10 : 0.05);
            painter.fillPath(shape.simplified(), fill);
        }
        if (hasFocus()) {
            painter.setPen(QPen(colors.primary, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(shape.simplified());
        }
        painter.setRenderHint(QPainter::Antialiasing, false);
    }
    const QFont titleFont = chapterTileFont(font(), 1, true);
    const QFont bodyFont = chapterTileFont(font(), -1, false);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics bodyMetrics(bodyFont);
    const int flags = Qt::AlignVCenter | Qt::TextSingleLine;
    // Space is handed out from the right. At a width of 320 with a menu button the edge is 320 - 8
    // - 40 = 272; a word count 60 wide moves it to 272 - 60 - 12 = 200, which leaves 182 for the
    // title and the time.
    int right = width() - chapterTileRight - (_actions ? _actions->width() + 4 : 0);
    painter.setFont(bodyFont);
    painter.setPen(colors.onSurfaceVariant);
    const int wordsWidth = bodyMetrics.horizontalAdvance(_words);
    painter.drawText(QRect(right - wordsWidth, 0, wordsWidth, height()), flags | Qt::AlignRight, _words);
    right -= wordsWidth + chapterTileGap;
    // A very narrow tile would give a negative width, so it stops at 0.
    const int textWidth = std::max(0, right - chapterTileLeft);
    const int textHeight = titleMetrics.height() + chapterTileLineGap + bodyMetrics.height();
    // Centres the two lines as one block: lines of 18 and 15 with their gap of 2 start at (64 -
    // 35) / 2 = 14 in a tile of 64.
    int y = (height() - textHeight) / 2;
    painter.drawText(QRect(chapterTileLeft, y + titleMetrics.height() + chapterTileLineGap, textWidth, bodyMetrics.height()),
                     flags | Qt::AlignLeft, sharedElidedLine(bodyMetrics, _time, textWidth));
    painter.setFont(titleFont);
    painter.setPen(colors.onSurface);
    painter.drawText(QRect(chapterTileLeft, y, textWidth, titleMetrics.height()), flags | Qt::AlignLeft,
                     sharedElidedLine(titleMetrics, _title, textWidth));
}

// Only builds the card; _rebuild puts it into the column and keeps the pointer.
QWidget *LibraryWorkChapterList::_buildEmptyState() {
    auto *card = new ChapterListCard(this);
    card->setObjectName(QStringLiteral("work-empty-chapters"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(24, 28, 24, 28);
    column->setSpacing(10);
    auto *icon = new QLabel(card);
    sharedBindLineIcon(icon, QStringLiteral("notes"), [] { return SharedSchemeColors::current().primary; }, 28);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto *title = chapterListLabel(chapterListText(MessageKeys::libraryContinueNoChapter), card, false, 1, true);
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto *hint = chapterListLabel(chapterListText(MessageKeys::libraryWorkEmptyChaptersHint), card, true);
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignHCenter);
    column->addWidget(hint);
    // A button appears only if the list can be edited and its callback is set, so the click
    // handlers below call the callback without testing it again.
    const bool add = !_config.readOnly && _config.onAddChapter;
    const bool import = !_config.readOnly && _config.onImportDraft;
    if (add || import) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addStretch(1);
        if (add) {
            auto *button = new QPushButton(chapterListText(MessageKeys::libraryWriteFirstChapter), card);
            button->setObjectName(QStringLiteral("work-empty-add-chapter"));
            button->setAccessibleName(button->text());
            button->setProperty("appButton", QStringLiteral("filled"));
            button->setCursor(Qt::PointingHandCursor);
            connect(button, &QPushButton::clicked, this, [this] { _config.onAddChapter(); });
            row->addWidget(button);
        }
        if (import) {
            auto *button = new QPushButton(chapterListText(MessageKeys::libraryImportDraftAction), card);
            button->setObjectName(QStringLiteral("work-empty-import"));
            button->setAccessibleName(button->text());
            button->setProperty("appButton", QStringLiteral("outlined"));
            button->setCursor(Qt::PointingHandCursor);
            connect(button, &QPushButton::clicked, this, [this] { _config.onImportDraft(); });
            row->addWidget(button);
        }
        row->addStretch(1);
        column->addLayout(row);
    }
    return card;
}

void LibraryWorkChapterList::_showError(const QString &action, const std::exception_ptr &error) {
    reportDetachedFailure(error, QStringLiteral("library_work_chapters"));
    AppSnackBar::show(this, chapterListText(MessageKeys::libraryWorkActionFailed,
                                            {{QStringLiteral("action"), action}, {QStringLiteral("error"), describeException(error)}}));
}

// The chapter is taken by value, and the repository and callback are copied, because the coroutine
// is suspended while the dialog, the callback and the write run. Declining the dialog ends it
// without a message, and so does a false from beforeDeleteChapter.
UiTask<> LibraryWorkChapterList::deleteChapter(PlumetChapter chapter) {
    const std::shared_ptr<StoryWorkspaceRepository> repository = _repository;
    const QString title = chapterListText(MessageKeys::libraryDeleteChapterTitle);
    const QHash<QString, QString> named{{QStringLiteral("title"), chapter.title}};
    const QString body = chapterListText(MessageKeys::libraryDeleteChapterConfirm, named);
    const QString key = QStringLiteral("library-delete-chapter-dialog");
    const bool confirmed = co_await libraryConfirmPermanentDeletion(this, title, body, key);
    if (!confirmed) co_return;
    const std::function<QCoro::Task<bool>(QString)> before = _config.beforeDeleteChapter;
    std::exception_ptr failure;
    try {
        // An editor still on the chapter saves and leaves first, or the chapter stays.
        if (before && !co_await before(chapter.id)) co_return;
        co_await repository->deleteChapter(chapter.id);
    } catch (...) {
        // The failure is carried out of the handler, so the report and the message run after the
        // catch block has ended. An exception from beforeDeleteChapter lands here too and leaves
        // the chapter undeleted.
        failure = std::current_exception();
    }
    if (failure) {
        _showError(chapterListText(MessageKeys::actionDeletePermanently), failure);
        co_return;
    }
    AppSnackBar::show(this, chapterListText(MessageKeys::libraryChapterDeleted, {{QStringLiteral("title"), chapter.title}}));
}

UiTask<> LibraryWorkChapterList::editChapterMeta(PlumetChapter chapter) {
    const std::shared_ptr<StoryWorkspaceRepository> repository = _repository;
    AppSheetConfig config;
    config.title = chapterListText(MessageKeys::libraryEditChapterAction);
    config.maxWidth = 640;
    config.contentKey = QStringLiteral("chapter-meta-sheet-dialog");
    // The builder keeps its own copy of the chapter, so the fields start from the values held when
    // the menu was opened.
    AppSheet::Builder builder = [chapter](AppSheetFrame &frame) -> QWidget * { return new ChapterMetaSheetContent(chapter, frame); };
    const std::optional<QVariant> result = co_await AppSheet::show(this, config, std::move(builder));
    if (!result) co_return;
    const QStringList values = result->toStringList();
    // A sheet closed without a result ends above; one that returns anything but a pair of title
    // and summary is treated the same way, which keeps the two reads below within the list.
    if (values.size() != 2) co_return;
    std::exception_ptr failure;
    try {
        // The sheet returns the title first, but this call takes the summary before the title, so
        // the indices are swapped on purpose.
        co_await repository->updateChapterMetadata(chapter.id, values.at(1), values.at(0));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        _showError(chapterListText(MessageKeys::libraryEditChapterAction), failure);
        co_return;
    }
    AppSnackBar::show(this, chapterListText(MessageKeys::libraryChapterUpdated, {{QStringLiteral("title"), values.at(0)}}));
}

} // namespace inkvale
