/*
 * Fills the reader's side drawer with contents, bookmarks, annotations and search, for a book
 * whose lists arrive ready in the inputs or for a work whose lists the drawer loads through
 * callbacks. ReaderDrawer keeps the leading copy of the inputs and hands it to its tabs: the list
 * tabs redraw from it at once, the search tabs just store it. Loads write their result into the
 * drawer's copy before passing it on, so a later push does not lose it. The tabs come into being
 * in the first setInputs, which has to run before the drawer has anything to show. What the reader
 * chooses goes back out through optional callbacks in the inputs. Searches carry a generation
 * number, and one that is no longer the newest drops its result.
 */
#include "features/reader/presentation/reader_drawer.h"

#include "app/app_theme_tokens.h"
#include "app/diagnostics/app_diagnostics.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/platform/platform_profile.h"
#include "app/shell/app_sheet.h"
#include "app/shell/keyboard_return.h"
#include "features/reader/presentation/reader_annotation_composer_sheet.h"
#include "features/reader/presentation/reader_annotation_visuals.h"
#include "features/reader/domain/reader_copy.h"
#include "features/reader/presentation/reader_settings_sheet.h"
#include "features/stats/data/reading_stat_provider.h"
#include "l10n/localization_runtime.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_drawers.h"
#include "shared/presentation/shared_line_icons.h"

#include <QApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QTabBar>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

constexpr QLatin1StringView drawerTaskSource{"ReaderDrawer"};

// Keeps the alpha, written first as Qt style sheets read it: black at alpha 128 becomes #80000000.
// AppColors::css is used beside it where a colour is drawn as text.
QString drawerCss(const QColor &color) { return color.name(QColor::HexArgb); }

// Tells the book's bookmark and annotation rows whether their chapter is still there; a row whose
// chapter is gone stays listed but cannot be tapped. A book without chapters gives false.
bool chapterExists(const ReaderBookSnapshot &book, const QString &chapterId) {
    return std::any_of(book.chapters.cbegin(), book.chapters.cend(),
                       [&](const ReaderChapterSnapshot &c) { return c.id == chapterId; });
}

// Returns the scroll area for the caller's layout and hands the inner widget back through rows.
// That inner widget gets a QVBoxLayout, which clearColumn and the _fill methods rely on when they
// cast its layout.
QWidget *scrollingColumn(QWidget *parent, QWidget **rows, bool cards) {
    auto *scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The rows take the keyboard (and scroll into view as they do), not the area around them.
    scroll->setFocusPolicy(Qt::NoFocus);
    // The panel's surface shows through.
    scroll->viewport()->setAutoFillBackground(false);
    auto *body = new QWidget(scroll);
    body->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(body);
    // A work's rows stand apart as cards; a book's run edge to edge.
    column->setContentsMargins(cards ? QMargins(8, 8, 8, 8) : QMargins(0, 4, 0, 12));
    column->setSpacing(cards ? 4 : 0);
    // The body has its layout by now: QScrollArea wants the layout in place before setWidget, and
    // a body that gets one later may not show.
    scroll->setWidget(body);
    *rows = body;
    return scroll;
}

// Lists the record tiles in the order they stand. Headings, empty notes and the closing stretch
// are passed over, since the cast yields null for them, and rows cleared but not yet deleted have
// already left the layout.
QList<QWidget *> tileRows(QWidget *rows) {
    QList<QWidget *> tiles;
    QLayout *layout = rows->layout();
    for (int i = 0; i < layout->count(); ++i) {
        if (auto *tile = qobject_cast<SharedDrawerRecordTile *>(layout->itemAt(i)->widget())) tiles << tile;
    }
    return tiles;
}

// A work's item ends in where choosing it goes: here, or to its chapter.
QWidget *trailingIcon(bool here, const SharedDrawerColors &colors) {
    auto *icon = new QLabel;
    icon->setPixmap(sharedLineIcon(here ? QStringLiteral("focus") : QStringLiteral("chevronRight"),
                                   here ? colors.accent : colors.mutedText, 18)
                        .pixmap(18, 18));
    icon->setObjectName(here ? QStringLiteral("drawer-locate-here") : QStringLiteral("drawer-open-elsewhere"));
    return icon;
}

// The locator's start offset wins when there is one; otherwise the scroll offset is rounded to a
// whole number, so 12.5 gives 13. The result is the position number in a book's bookmark row.
qint64 bookmarkOffset(const ReaderBookmarkSnapshot &bookmark) {
    return bookmark.locator ? bookmark.locator->startOffset : std::llround(bookmark.scrollOffset);
}

// The item is enabled but not selectable, so the list can still report a click on it. It carries
// no Qt::UserRole data, and that is how the click handlers of the search tab recognise a heading
// and ignore it.
QListWidgetItem *headingItem(const QString &text, const QColor &color) {
    auto *item = new QListWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled);
    item->setForeground(color);
    QFont font = item->font();
    font.setBold(true);
    item->setFont(font);
    return item;
}

// The colour serves twice, in full for the text and at 16 percent for the ground. Plain text
// format keeps markup in a label from being interpreted.
QLabel *drawerPill(const QString &text, const QColor &color, QWidget *parent) {
    auto *pill = new QLabel(text, parent);
    pill->setTextFormat(Qt::PlainText);
    pill->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 8px; padding: 1px 8px; }")
                            .arg(AppColors::css(color), drawerCss(AppColors::atAlpha(color, 0.16))));
    return pill;
}

// The preview with the first occurrence of the query set in semi-bold on an accent tint.
QString drawerPreviewHtml(const QString &preview, const QString &query, const SharedDrawerColors &colors) {
    // The match is looked for in the raw text and the three parts are escaped afterwards;
    // searching escaped text could match inside an entity such as "&lt;". With the preview "a <
    // Lamp" and the query "lamp" the position is 4, the first part becomes "a &lt; " and the
    // marked part keeps its capital. An empty query would match at 0, so it is treated as no
    // match.
    const qsizetype at = query.isEmpty() ? -1 : preview.indexOf(query, 0, Qt::CaseInsensitive);
    if (at < 0) return preview.toHtmlEscaped();
    // One arg call fills the three places in a single pass, so a "%1" inside the found text is
    // left as it stands.
    return preview.left(at).toHtmlEscaped() +
           QStringLiteral("<span style=\"font-weight:600; color:%1; background-color:%2;\">%3</span>")
               .arg(AppColors::css(colors.text), drawerCss(AppColors::atAlpha(colors.accent, 0.18)),
                    preview.mid(at, query.size()).toHtmlEscaped()) +
           preview.mid(at + query.size()).toHtmlEscaped();
}

// Empties a layout whose rows may be the very widgets whose click led here. An item taken out
// belongs to the caller, and deleting it does not delete its widget, so the two are disposed of
// separately. Items without a widget, such as a stretch, are just deleted.
void clearRows(QVBoxLayout *rows) {
    while (QLayoutItem *item = rows->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Hidden at once: a list drawn before the deletion runs never shows the old rows.
            widget->hide();
            // Deferred to the event loop, because a row's own signal or tap handler may still be
            // running when its list is filled again.
            widget->deleteLater();
        }
        delete item;
    }
}

// The cast holds for widgets made by scrollingColumn, which gives them a QVBoxLayout. The stretch
// goes too, so a fill has to add it again.
void clearColumn(QWidget *rows) { clearRows(static_cast<QVBoxLayout *>(rows->layout())); }

// A tap surface around a search result.
class DrawerCard : public QWidget {
public:
    // Strong focus lets both Tab and a click give the card the keyboard, which the key handling
    // below depends on.
    explicit DrawerCard(std::function<void()> onTap) : _onTap(std::move(onTap)) { setFocusPolicy(Qt::StrongFocus); }
    void tap() {
        if (_onTap) _onTap();
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override {
        QWidget::mouseReleaseEvent(event);
        // A release after the pointer was dragged off the card does not count as a tap.
        if (rect().contains(event->position().toPoint())) tap();
    }
    void keyPressEvent(QKeyEvent *event) override {
        // Key_Return is the main key and Key_Enter the one on the number pad. Other keys go to the
        // base class, which leaves them unaccepted so that a parent can have them, as the drawer
        // needs for Escape.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
            tap();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    std::function<void()> _onTap;
};

// A work's chapter row: its title and, below it in the secondary colour, its word count.
constexpr int chapterMetaRole = Qt::UserRole + 2;

// Lets the style draw the row's ground, hover and selection with the text taken out, and then
// draws the two lines itself. A row without a word count is painted by the base class as an
// ordinary item.
class ChapterRowDelegate final : public QStyledItemDelegate {
public:
    // The parent matters beyond ownership: ReaderTocSheet::_fill deletes an earlier delegate when
    // its parent is the list.
    ChapterRowDelegate(QColor muted, QObject *parent) : QStyledItemDelegate(parent), _muted(std::move(muted)) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        const QString meta = index.data(chapterMetaRole).toString();
        if (meta.isEmpty()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        // The title is set aside before the text is cleared; otherwise the style would draw it
        // once more, centred behind the two lines.
        const QString title = item.text;
        const QColor ink = item.palette.color(QPalette::Text);
        const QBrush foreground = index.data(Qt::ForegroundRole).value<QBrush>();
        item.text.clear();
        const QWidget *widget = option.widget;
        // The list's own style is used, and the widget passed along, so that the item rules of its
        // style sheet apply. Without a widget the application's style stands in.
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
        const QFontMetrics metrics(item.font);
        const int line = metrics.lineSpacing();
        const QRect text = option.rect.adjusted(4, 0, -8, 0);
        // Centres two lines and the gap of 2 between them. In a row 56 high with a line spacing of
        // 20 the title starts at (56 - 40 - 2) / 2 = 7 and the count at 29, which leaves 7 below
        // as well.
        const int top = text.top() + (text.height() - 2 * line - 2) / 2;
        painter->save();
        painter->setFont(item.font);
        // A foreground set on the item comes before the palette, so the chapter being read keeps
        // its chosen ink.
        painter->setPen(foreground.style() != Qt::NoBrush ? foreground.color() : ink);
        painter->drawText(QRect(text.left(), top, text.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(title, Qt::ElideRight, text.width()));
        painter->setPen(_muted);
        painter->drawText(QRect(text.left(), top + line + 2, text.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(meta, Qt::ElideRight, text.width()));
        painter->restore();
    }

private:
    QColor _muted;
};

// The last result of a chapter's group carries the divider below it, drawn in the room the
// delegate adds: a divider of its own would be one more, empty, item for a screen reader.
constexpr int groupEndRole = Qt::UserRole + 1;
// Added by sizeHint and taken off again by paint. The two have to use the same value, or the
// item's content would be squeezed or the line drawn into it.
constexpr int groupDividerHeight = 9;

// Makes the last row of a group taller and leaves its content the height it would have had anyway;
// the line goes into the extra strip. Rows without the group end mark are untouched.
class SearchGroupDelegate final : public QStyledItemDelegate {
public:
    SearchGroupDelegate(QColor divider, QObject *parent) : QStyledItemDelegate(parent), _divider(std::move(divider)) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (index.data(groupEndRole).toBool()) size.rheight() += groupDividerHeight;
        return size;
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        if (!index.data(groupEndRole).toBool()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem item = option;
        // The base class sees the row without the strip, so the hover and selection ground end
        // above the divider.
        item.rect.adjust(0, 0, 0, -groupDividerHeight);
        QStyledItemDelegate::paint(painter, item, index);
        // Middle of the strip. For a row 49 high starting at 0 the content takes 0 to 39, bottom()
        // is 48 and the line lies at 48 - 4 = 44, with four pixels of the strip on either side.
        const int y = option.rect.bottom() - groupDividerHeight / 2;
        painter->save();
        painter->setPen(QPen(_divider, 1));
        painter->drawLine(option.rect.left(), y, option.rect.right(), y);
        painter->restore();
    }

private:
    QColor _divider;
};

} // namespace

// ---------------------------------------------------------------- contents

QString ReaderTocSheet::_formatDrawerChapterTitle(int index, const QString &title,
                                                  const std::optional<QString> &displayTitle, bool isSpecial) {
    // The first rule that fits wins: a display title that is not blank, then the plain title of a
    // special chapter or of one that already begins with the ordinal sign U+7B2C, then the
    // numbered form. Chapter index 4 titled "Harbour" passes number 5 and "Harbour" to the
    // localized text. A display title of nothing but spaces counts as absent.
    const QString display = TextRules::trim(displayTitle.value_or(QString()));
    if (!display.isEmpty()) return display;
    const QString plain = TextRules::trim(title);
    if (isSpecial || plain.startsWith(QChar(0x7B2C))) return plain;
    return appText(QStringLiteral("readerDrawerChapterTitle"),
                   {{QStringLiteral("number"), QString::number(index + 1)}, {QStringLiteral("title"), plain}});
}

// Gives the scroll value that puts the row in the middle of the viewport. With rows of 48 and a
// viewport of 400, row 10 gives 480 - 176 = 304, and row 1 gives 48 - 176 = -128, which becomes 0.
// A viewport lower than a row puts the row at the top.
int ReaderTocSheet::_alignedOffset(int current, int viewportHeight, int maximum, int row) {
    const int offset = current * row - std::max(0, (viewportHeight - row) / 2);
    // The upper bound is lifted to at least 0, since std::clamp requires that it does not lie
    // below the lower one.
    return std::clamp(offset, 0, std::max(0, maximum));
}

// Holds the list and the note for an empty work in one column, and _fill shows one or the other.
// Choosing a row reports the chapter's index for a book and its id for a work.
ReaderTocSheet::ReaderTocSheet(const ReaderDrawerInputs &inputs, QWidget *parent) : QWidget(parent), _inputs(inputs) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    _empty = new SharedDrawerEmpty(_inputs.drawerColors(), appText(QStringLiteral("writerNoChapters")), this);
    _empty->setObjectName(QStringLiteral("reader-drawer-toc-empty"));
    column->addWidget(_empty);
    _list = new QListWidget(this);
    _list->setObjectName(QStringLiteral("reader-drawer-toc"));
    _list->setAccessibleName(appText(QStringLiteral("writerToc")));
    // The list then measures one row and takes that height for the rest, which is right because
    // _fill gives its rows one and the same height.
    _list->setUniformItemSizes(true);
    // The scroll bar then counts in pixels, which is the unit _alignedOffset works in; counted in
    // items, its result would point far beyond the chapter.
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _list->setFrameShape(QFrame::NoFrame);
    column->addWidget(_list, 1);
    const auto choose = [this](QListWidgetItem *item) {
        // The row number is also the chapter's index, because _fill makes one item per chapter in
        // the same order and adds no headings.
        const int index = _list->row(item);
        if (!_inputs.isWork()) {
            if (_inputs.actions.chapterChosen) _inputs.actions.chapterChosen(index);
            return;
        }
        // A work's chapter is opened by its id.
        if (index >= 0 && index < _inputs.workChapters.size() && _inputs.work.openChapter) {
            _inputs.work.openChapter(_inputs.workChapters.at(index).id);
        }
    };
    connect(_list, &QListWidget::itemActivated, this, choose);
    connect(_list, &QListWidget::itemClicked, this, choose);
    _fill();
}

// Refills the list from the new inputs. The place the reader scrolled to is kept unless the open
// chapter or the number of chapters changes.
void ReaderTocSheet::setInputs(const ReaderDrawerInputs &inputs) {
    // Another work or open chapter is centred again.
    if (inputs.isWork() && inputs.work.openChapterId != _inputs.work.openChapterId) _alignedPair.reset();
    // Stored after the comparison above, which still needs the earlier open chapter.
    _inputs = inputs;
    _fill();
}

// A work's rows are taken as they were loaded. A book's rows are made anew at each call from its
// chapters, with the formatted title and no second line.
QList<ReaderDrawerChapterRow> ReaderTocSheet::rows() const {
    if (_inputs.isWork()) return _inputs.workChapters;
    QList<ReaderDrawerChapterRow> rows;
    for (int i = 0; i < _inputs.book.chapters.size(); ++i) {
        const ReaderChapterSnapshot &chapter = _inputs.book.chapters.at(i);
        rows << ReaderDrawerChapterRow{chapter.id,
                                       _formatDrawerChapterTitle(i, chapter.title, chapter.displayTitle, chapter.isSpecial),
                                       QString()};
    }
    return rows;
}

// For a book the index comes with the inputs. For a work the open chapter is looked up by id, and
// -1 means it is not in the rows, as happens before they are loaded; then no row is marked and
// nothing is scrolled to.
int ReaderTocSheet::_currentIndex() const {
    if (!_inputs.isWork()) return _inputs.currentChapter;
    for (int i = 0; i < _inputs.workChapters.size(); ++i) {
        if (_inputs.workChapters.at(i).id == _inputs.work.openChapterId) return i;
    }
    return -1;
}

// Brings colours, rows, the current mark and the scroll position in line with the inputs. It runs
// at construction and after each setInputs, so it updates what is there where it can.
void ReaderTocSheet::_fill() {
    const ReaderColors &c = _inputs.colors;
    // The selected row is the chapter being read: in the accent where that reads on its tint.
    const ReaderAccentTint chosen = readerAccentTint(c.accent, c.surface, c.text, 0.10);
    _list->setStyleSheet(QStringLiteral("QListWidget { background: transparent; color: %1; border: none; padding-left: 12px; }"
                                        "QListWidget::item:hover { background: %2; }"
                                        "QListWidget::item:selected { background: %2; color: %3; }")
                             .arg(drawerCss(c.text), drawerCss(chosen.ground), drawerCss(chosen.ink)));
    const QList<ReaderDrawerChapterRow> rows = this->rows();
    const int count = int(rows.size());
    // A work without chapters (or still loading them) says so; a book's list is never empty.
    _empty->setVisible(_inputs.isWork() && count == 0);
    // isVisibleTo asks whether the note would show once the sheet does. isVisible would be false
    // during construction, while the sheet itself is still hidden, and the list would then show
    // beside the note.
    _list->setVisible(!_empty->isVisibleTo(this));
    // Items are made again just when their number changes. Otherwise they are rewritten in place,
    // which leaves the scroll position alone.
    if (_list->count() != count) {
        _list->clear();
        for (int i = 0; i < count; ++i) _list->addItem(new QListWidgetItem);
    }
    // _scheduleAlignCurrentChapter picks the row height by the same rule; the centring is off if
    // the two ever differ.
    const int height = _inputs.isWork() ? workRowHeight : rowHeight;
    if (_inputs.isWork()) {
        // The list of a docked panel shows the panel's surface, as its other tabs do.
        _list->viewport()->setAutoFillBackground(false);
        // setItemDelegate neither owns nor deletes a delegate, and a new one is made at each fill
        // to carry the current secondary colour. The earlier one is therefore removed here,
        // provided the list is its parent, or they would pile up until the list goes.
        QAbstractItemDelegate *previous = _list->itemDelegate();
        _list->setItemDelegate(new ChapterRowDelegate(c.secondaryText, _list));
        if (previous && previous->parent() == _list) previous->deleteLater();
    }
    const int currentIndex = _currentIndex();
    for (int i = 0; i < count; ++i) {
        const ReaderDrawerChapterRow &row = rows.at(i);
        const bool current = i == currentIndex;
        QListWidgetItem *item = _list->item(i);
        // The check mark is part of the visible text alone; the accessible text below is built
        // from the plain title, and the selection tells a screen reader the rest.
        const QString title = current ? row.title + QStringLiteral("  ✓") : row.title;
        item->setText(title);
        item->setData(chapterMetaRole, row.meta);
        item->setSizeHint(QSize(0, height));
        item->setForeground(current ? chosen.ink : c.text);
        // Selected, so a screen reader says which chapter is being read.
        if (current) _list->setCurrentRow(i, QItemSelectionModel::ClearAndSelect);
        item->setData(Qt::AccessibleTextRole, row.meta.isEmpty() ? row.title : row.title + QStringLiteral(", ") + row.meta);
    }
    _scheduleAlignCurrentChapter();
}

// Centres the current chapter once for each pair of chapter and row count. After aligning for
// chapter 5 of 20, another fill with the same pair leaves the list where the reader scrolled it,
// while a 21st chapter brings it back to the current one.
void ReaderTocSheet::_scheduleAlignCurrentChapter() {
    const int current = _currentIndex();
    if (current < 0) return;
    const std::pair<int, int> pair{current, int(_list->count())};
    if (_alignedPair == pair) return;
    // Noted before the timer runs, so a second fill in the same turn does not schedule the same
    // move again.
    _alignedPair = pair;
    const QPointer<QListWidget> list(_list);
    const int row = _inputs.isWork() ? workRowHeight : rowHeight;
    // After the next frame, when the list knows its height.
    QTimer::singleShot(0, this, [list, current, row] {
        if (!list) return;
        // The bar is read here and not at scheduling time, since its maximum and the viewport's
        // height are settled by the layout in between.
        QScrollBar *bar = list->verticalScrollBar();
        bar->setValue(_alignedOffset(current, list->viewport()->height(), bar->maximum(), row));
    });
}

// ---------------------------------------------------------------- bookmarks

ReaderBookmarksSheet::ReaderBookmarksSheet(const ReaderDrawerInputs &inputs, QWidget *parent)
    : QWidget(parent), _inputs(inputs) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // scrollingColumn sets _rows, so it has to come before the naming and the first fill.
    column->addWidget(scrollingColumn(this, &_rows, _inputs.isWork()));
    _rows->setObjectName(QStringLiteral("reader-drawer-bookmarks"));
    _fill();
}

void ReaderBookmarksSheet::setInputs(const ReaderDrawerInputs &inputs) {
    _inputs = inputs;
    _fill();
}

// The day is the one in the reader's own time zone, so a bookmark made shortly after local
// midnight shows the new day even if UTC is still on the old one. A value of 0 gives 1970-01-01 at
// UTC and 1969-12-31 west of it.
QString ReaderBookmarksSheet::_formatTime(qint64 createdAtMs) {
    return QDateTime::fromMSecsSinceEpoch(createdAtMs).toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
}

QList<QWidget *> ReaderBookmarksSheet::rows() const { return tileRows(_rows); }

// Decides between here and elsewhere by the bookmark's chapter. In the open chapter the drawer is
// asked to close first and the place is revealed after; for another chapter the one callback has
// to do everything. A callback that is not set is skipped.
void ReaderBookmarksSheet::_openBookmark(const ReaderBookmarkSnapshot &bookmark) {
    const ReaderWorkDrawerSource &work = _inputs.work;
    if (bookmark.chapterId == work.openChapterId) {
        if (work.closeDrawerIfNeeded) work.closeDrawerIfNeeded();
        if (work.revealBookmark) work.revealBookmark(bookmark);
        return;
    }
    if (work.openBookmarkElsewhere) work.openBookmarkElsewhere(bookmark);
}

// Makes all rows again from the inputs. A book without bookmarks shows a heading over its note, a
// work just the note.
void ReaderBookmarksSheet::_fill() {
    clearColumn(_rows);
    auto *column = static_cast<QVBoxLayout *>(_rows->layout());
    const SharedDrawerColors colors = _inputs.drawerColors();
    const bool work = _inputs.isWork();
    if (_inputs.bookmarks.isEmpty()) {
        if (!work) {
            auto *heading = new QLabel(ReaderCopy::bookmarks(), _rows);
            heading->setObjectName(QStringLiteral("reader-bookmarks-heading"));
            heading->setStyleSheet(QStringLiteral("color: %1; font-weight: 700; padding: 12px 16px 4px 16px;").arg(drawerCss(colors.text)));
            column->addWidget(heading);
        }
        auto *empty = new SharedDrawerEmpty(
            colors, work ? appText(QStringLiteral("writerNoBookmarks")) : ReaderCopy::emptyBookmarks(), _rows);
        empty->setObjectName(QStringLiteral("reader-bookmarks-empty"));
        column->addWidget(empty);
        column->addStretch(1);
        return;
    }
    // The tap handlers check this pointer first, so a tap that arrives after the sheet is gone
    // does nothing.
    const QPointer<ReaderBookmarksSheet> self(this);
    for (const ReaderBookmarkSnapshot &bookmark : _inputs.bookmarks) {
        SharedDrawerRecordTile::Options options;
        options.title = bookmark.chapterTitle;
        options.titleMaxLines = 1;
        QString objectName = QStringLiteral("reader-bookmark-row");
        if (work) {
            // The open chapter's bookmark is revealed there; another opens its chapter.
            const bool here = bookmark.chapterId == _inputs.work.openChapterId;
            options.leading = new SharedDrawerIconBadge(
                colors, sharedLineIcon(QStringLiteral("bookmarks"), colors.accent, 20), here);
            options.meta = _formatTime(bookmark.createdAt);
            // Marks each bookmark of the open chapter, so several rows can look selected at once.
            options.selected = here;
            options.trailing = trailingIcon(here, colors);
            options.onTap = [self, bookmark] {
                if (self) self->_openBookmark(bookmark);
            };
            objectName = QStringLiteral("drawer-bookmark-") + bookmark.id;
        } else {
            // A bookmark whose chapter left the book keeps its row and its remove button but says
            // the chapter is unavailable and gets no tap handler.
            const bool available = chapterExists(_inputs.book, bookmark.chapterId);
            auto *remove = new QToolButton(_rows);
            remove->setObjectName(QStringLiteral("reader-bookmark-remove"));
            remove->setText(QStringLiteral("✕"));
            remove->setToolTip(ReaderCopy::removeBookmark());
            remove->setAccessibleName(ReaderCopy::removeBookmark());
            remove->setAutoRaise(true);
            // Copied into the handlers, so a click uses the callbacks its row was made with even
            // if the inputs are replaced while it is being handled.
            const ReaderDrawerActions actions = _inputs.actions;
            connect(remove, &QToolButton::clicked, remove, [actions, bookmark] {
                if (actions.bookmarkRemoved) actions.bookmarkRemoved(bookmark);
            });
            options.meta = available ? ReaderCopy::position() + QLatin1Char(' ') + QString::number(bookmarkOffset(bookmark))
                                     : ReaderCopy::chapterUnavailable();
            options.trailing = remove;
            if (available) {
                options.onTap = [actions, bookmark] {
                    if (actions.bookmarkChosen) actions.bookmarkChosen(bookmark);
                };
            }
        }
        auto *tile = new SharedDrawerRecordTile(colors, options, _rows);
        tile->setObjectName(objectName);
        // For a book the second line is read out too, as it holds the position or the note that
        // the chapter is unavailable.
        tile->setAccessibleName(work ? options.title : options.title + QStringLiteral(", ") + options.meta);
        column->addWidget(tile);
    }
    // Takes up the free height, so that a few rows stay together at the top and do not spread over
    // the panel.
    column->addStretch(1);
}

// ---------------------------------------------------------------- annotations

QString ReaderDrawerAnnotationsTab::badgeLetter(ReaderAnnotationType type) {
    // The text keys follow other names than the types: thought uses the Idea text and underline
    // the Foreshadow text. There is no default branch, so the compiler can point out a new type
    // that was not added here; a value outside the four gives an empty string.
    switch (type) {
    case ReaderAnnotationType::note:
        return appText(QStringLiteral("readerAnnotationBadgeNote"));
    case ReaderAnnotationType::thought:
        return appText(QStringLiteral("readerAnnotationBadgeIdea"));
    case ReaderAnnotationType::highlight:
        return appText(QStringLiteral("readerAnnotationBadgeHighlight"));
    case ReaderAnnotationType::underline:
        return appText(QStringLiteral("readerAnnotationBadgeForeshadow"));
    }
    return QString();
}

// Built like the bookmarks sheet: the scrolling column sets _rows, and the fill comes last.
ReaderDrawerAnnotationsTab::ReaderDrawerAnnotationsTab(const ReaderDrawerInputs &inputs, QWidget *parent)
    : QWidget(parent), _inputs(inputs) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(scrollingColumn(this, &_rows, _inputs.isWork()));
    _rows->setObjectName(QStringLiteral("reader-drawer-annotations"));
    _fill();
}

void ReaderDrawerAnnotationsTab::setInputs(const ReaderDrawerInputs &inputs) {
    _inputs = inputs;
    _fill();
}

// The words on a work's badges, where a book's rows show badgeLetter. _fill measures these texts
// to find the common badge width.
QString ReaderDrawerAnnotationsTab::_readerEditorAnnotationTypeShortLabel(ReaderAnnotationType type) {
    switch (type) {
    case ReaderAnnotationType::note:
        return appText(QStringLiteral("writerAnnotationTypeShortNote"));
    case ReaderAnnotationType::thought:
        return appText(QStringLiteral("writerAnnotationTypeShortThought"));
    case ReaderAnnotationType::highlight:
        return appText(QStringLiteral("writerAnnotationTypeShortHighlight"));
    case ReaderAnnotationType::underline:
        return appText(QStringLiteral("writerAnnotationTypeShortUnderline"));
    }
    return QString();
}

QList<QWidget *> ReaderDrawerAnnotationsTab::rows() const { return tileRows(_rows); }

// Follows the same rule as a bookmark: close and reveal in the open chapter, or leave it to the
// callback for another. Both the tile and the button at its end lead here.
void ReaderDrawerAnnotationsTab::_revealAnnotation(const ReaderAnnotationSnapshot &annotation) {
    const ReaderWorkDrawerSource &work = _inputs.work;
    if (annotation.chapterId == work.openChapterId) {
        if (work.closeDrawerIfNeeded) work.closeDrawerIfNeeded();
        if (work.revealAnnotation) work.revealAnnotation(annotation);
        return;
    }
    if (work.openAnnotationElsewhere) work.openAnnotationElsewhere(annotation);
}

// The annotation is taken by value because the coroutine stays suspended while the composer is
// open, and the row whose handler started it can be replaced in that time.
UiTask<> ReaderDrawerAnnotationsTab::_openAnnotationEditor(ReaderAnnotationSnapshot annotation) {
    ReaderAnnotationComposerSheet::Input input;
    // An annotation without selected text is shown under its chapter's title, as its row in the
    // list is.
    input.selectedText = annotation.selectedText.isEmpty() ? annotation.chapterTitle : annotation.selectedText;
    input.initialBody = annotation.body;
    input.initialType = annotation.type;
    input.allowDelete = true;
    const std::optional<ReaderAnnotationComposerResult> result = co_await ReaderAnnotationComposerSheet::show(this, input);
    // No result means the composer was left without saving or deleting; nothing is applied and the
    // lists are not loaded again.
    if (!result) co_return;
    const AnnotationEditResult edit{result->remove ? AnnotationEditAction::remove : AnnotationEditAction::save,
                                     result->type, result->body};
    if (_inputs.work.applyAnnotationEdit) {
        // A local copy of the callback lives in the coroutine's frame. The inputs may be replaced
        // while the edit is being applied, and a coroutine lambda reads its captures from the
        // function object, which has to outlast it.
        std::function<QCoro::Task<>(ReaderAnnotationSnapshot, AnnotationEditResult)> apply = _inputs.work.applyAnnotationEdit;
        QCoro::Task<> applying = apply(annotation, edit);
        co_await std::move(applying);
    }
    // The drawer answers this by loading the annotations again, so the row shows what was stored
    // and not what was typed.
    emit edited();
}

// Makes all rows again, after ruling out two cases without rows: a work's first load, and a list
// that is empty.
void ReaderDrawerAnnotationsTab::_fill() {
    clearColumn(_rows);
    auto *column = static_cast<QVBoxLayout *>(_rows->layout());
    const SharedDrawerColors colors = _inputs.drawerColors();
    const bool work = _inputs.isWork();
    // The waiting note appears just while there is nothing to show. When annotations are loaded
    // again, the rows already there stay until the new ones replace them.
    if (work && _inputs.annotationsLoading && _inputs.annotations.isEmpty()) {
        auto *busy = new SharedDrawerEmpty(colors, QStringLiteral("…"), _rows);
        busy->setObjectName(QStringLiteral("drawer-annotations-loading"));
        // The visible text is a bare ellipsis, which tells a screen reader nothing, so the tab's
        // name is given instead.
        busy->setAccessibleName(appText(QStringLiteral("writerAnnotations")));
        column->addWidget(busy);
        column->addStretch(1);
        return;
    }
    if (_inputs.annotations.isEmpty()) {
        auto *empty = new SharedDrawerEmpty(
            colors, work ? appText(QStringLiteral("writerNoAnnotations")) : ReaderCopy::emptyAnnotations(), _rows);
        empty->setObjectName(QStringLiteral("reader-annotations-empty"));
        column->addWidget(empty);
        column->addStretch(1);
        return;
    }
    // A work's badges share the widest label's width, so the titles beside them line up.
    int labelWidth = 0;
    // The four types are measured whether or not they occur in the list, so the column keeps its
    // width when the last annotation of the widest type goes.
    for (ReaderAnnotationType type : {ReaderAnnotationType::note, ReaderAnnotationType::thought,
                                      ReaderAnnotationType::highlight, ReaderAnnotationType::underline}) {
        labelWidth = std::max(labelWidth, SharedDrawerTextBadge::widthFor(_readerEditorAnnotationTypeShortLabel(type), _rows->font()));
    }
    const QPointer<ReaderDrawerAnnotationsTab> self(this);
    for (const ReaderAnnotationSnapshot &annotation : _inputs.annotations) {
        SharedDrawerRecordTile::Options options;
        options.titleMaxLines = 2;
        options.body = annotation.body;
        const QColor badge = readerAnnotationColor(annotation.type, annotation.highlightColor);
        QString objectName = QStringLiteral("reader-annotation-row");
        if (work) {
            const bool here = annotation.chapterId == _inputs.work.openChapterId;
            auto *label = new SharedDrawerTextBadge(_readerEditorAnnotationTypeShortLabel(annotation.type), badge, 0.16);
            label->setGround(_inputs.colors.surface);
            // The badge keeps its own width if that is larger, so its text is not cut even if the
            // measure taken with the column's font came out smaller.
            label->setFixedWidth(std::max(label->width(), labelWidth));
            options.leading = label;
            // Without selected text the chapter's title stands in, which then appears in the
            // second line as well.
            options.title = annotation.selectedText.isEmpty() ? annotation.chapterTitle : annotation.selectedText;
            options.meta = annotation.chapterTitle;
            options.selected = here;
            auto *button = new QToolButton;
            const QString tip = appText(here ? QStringLiteral("writerLocateBody") : QStringLiteral("writerOpenChapter"));
            button->setToolTip(tip);
            button->setAccessibleName(tip);
            button->setAutoRaise(true);
            button->setIcon(sharedLineIcon(here ? QStringLiteral("focus") : QStringLiteral("chevronRight"),
                                           here ? colors.accent : colors.mutedText, 18));
            button->setObjectName(here ? QStringLiteral("drawer-locate-here") : QStringLiteral("drawer-open-elsewhere"));
            QObject::connect(button, &QToolButton::clicked, button, [self, annotation] {
                if (self) self->_revealAnnotation(annotation);
            });
            options.trailing = button;
            // In a work a tap goes to the place in the text and a long press opens the editor. A
            // book's rows below get just the tap, and that only while their chapter exists.
            options.onTap = [self, annotation] {
                if (self) self->_revealAnnotation(annotation);
            };
            options.onLongPress = [self, annotation] {
                if (self) detachTask(self, self->_openAnnotationEditor(annotation), drawerTaskSource);
            };
            objectName = QStringLiteral("drawer-annotation-") + annotation.id;
        } else {
            const bool available = chapterExists(_inputs.book, annotation.chapterId);
            options.title = annotation.selectedText;
            // The chapter's title stays readable when the chapter is gone, with the notice set
            // after it; such a row gets no tap handler.
            options.meta = available ? annotation.chapterTitle
                                     : annotation.chapterTitle + QStringLiteral(" · ") +
                                           appText(QStringLiteral("readerChapterUnavailable"));
            auto *letter = new SharedDrawerTextBadge(badgeLetter(annotation.type), badge);
            letter->setGround(_inputs.colors.surface);
            options.leading = letter;
            if (available) {
                const ReaderDrawerActions actions = _inputs.actions;
                options.onTap = [actions, annotation] {
                    if (actions.annotationChosen) actions.annotationChosen(annotation);
                };
            }
        }
        auto *tile = new SharedDrawerRecordTile(colors, options, _rows);
        tile->setObjectName(objectName);
        tile->setAccessibleName(work ? options.title : options.title + QStringLiteral(", ") + options.meta);
        column->addWidget(tile);
    }
    column->addStretch(1);
}

// ---------------------------------------------------------------- search

QStringList &ReaderDrawerSearchTab::sharedHistory() {
    // A function's static, so the search tabs of the process share one history whatever book they
    // belong to. It starts empty and is filled from the preferences when a tab is made.
    static QStringList history;
    return history;
}

// Seconds are cut off, not rounded: 3725 gives 1 hour and 2 minutes, and 59 gives 0 minutes. Below
// one hour the minutes stand alone.
QString ReaderDrawerSearchTab::_formatDuration(qint64 seconds) {
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds % 3600) / 60;
    if (hours < 1) return ReaderCopy::formatMinutes(int(minutes));
    return ReaderCopy::formatHours(int(hours), int(minutes));
}

// The order at the end matters: _show puts up the history at once, the reading total arrives
// later, and the stored query may start a scan, which needs the field, the lists and the stack to
// exist.
ReaderDrawerSearchTab::ReaderDrawerSearchTab(const ReaderDrawerInputs &inputs, QWidget *parent)
    : QWidget(parent), _inputs(inputs) {
    const ReaderColors &c = _inputs.colors;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 0);
    column->setSpacing(8);
    _field = new QLineEdit(this);
    _field->setObjectName(QStringLiteral("reader-search-field"));
    _field->setPlaceholderText(ReaderCopy::searchHint());
    _field->setAccessibleName(ReaderCopy::searchHint());
    sharedAddSearchGlyph(_field, c.secondaryText, 18, ReaderCopy::search());
    // The field's clear button is a button of its own for a screen reader.
    const QList<QToolButton *> glyphs = _field->findChildren<QToolButton *>();
    // The buttons already in the field were noted just before this, so a button found now that was
    // not among them is the clear button and gets its name.
    _field->setClearButtonEnabled(true);
    for (QToolButton *button : _field->findChildren<QToolButton *>()) {
        if (!glyphs.contains(button)) button->setAccessibleName(appText(QStringLiteral("desktopChapterTreeClearSearch")));
    }
    column->addWidget(_field);
    _stats = new QLabel(this);
    _stats->setObjectName(QStringLiteral("reader-search-stats"));
    _stats->setStyleSheet(QStringLiteral("color: %1;").arg(drawerCss(c.secondaryText)));
    column->addWidget(_stats);
    _stack = new QStackedWidget(this);
    _historyList = new QListWidget(_stack);
    _historyList->setObjectName(QStringLiteral("reader-search-history"));
    _historyList->setAccessibleName(ReaderCopy::searchHistory());
    _resultList = new QListWidget(_stack);
    _resultList->setObjectName(QStringLiteral("reader-search-results"));
    _resultList->setAccessibleName(ReaderCopy::search());
    _resultList->setWordWrap(true);
    _resultList->setTextElideMode(Qt::ElideRight);
    _resultList->setItemDelegate(new SearchGroupDelegate(c.divider, _resultList));
    for (QListWidget *list : {_historyList, _resultList}) {
        list->setFrameShape(QFrame::NoFrame);
        list->setStyleSheet(QStringLiteral("QListWidget { background: transparent; color: %1; border: none; }"
                                           "QListWidget::item { padding: 6px 4px; }"
                                           "QListWidget::item:selected, QListWidget::item:hover { background: %2; color: %1; }")
                                .arg(drawerCss(c.text), drawerCss(AppColors::atAlpha(c.accent, 0.10))));
    }
    _notFound = new QLabel(_stack);
    _notFound->setObjectName(QStringLiteral("reader-search-not-found"));
    _notFound->setAlignment(Qt::AlignCenter);
    _notFound->setWordWrap(true);
    _notFound->setStyleSheet(QStringLiteral("color: %1;").arg(drawerCss(c.secondaryText)));
    _stack->addWidget(_historyList);
    _stack->addWidget(_resultList);
    _stack->addWidget(_notFound);
    column->addWidget(_stack, 1);

    // textEdited fires for what the reader types and not for setText. Code that fills the field
    // itself therefore calls _search afterwards, and no search runs twice.
    connect(_field, &QLineEdit::textEdited, this, [this](const QString &text) { _search(text); });
    const auto pickHistory = [this](QListWidgetItem *item) {
        // The heading of the history has no entry stored, so it yields an empty text and a click
        // on it does nothing.
        const QString entry = item->data(Qt::UserRole).toString();
        if (entry.isEmpty()) return;
        _field->setText(entry);
        _search(entry);
    };
    connect(_historyList, &QListWidget::itemClicked, this, pickHistory);
    connect(_historyList, &QListWidget::itemActivated, this, pickHistory);
    const auto pickResult = [this](QListWidgetItem *item) {
        const QVariant index = item->data(Qt::UserRole);
        // A chapter heading holds no index. The row's index refers to _results as it was when
        // _show listed it, and the range check below covers a list that has since become shorter.
        if (!index.isValid()) return;
        const int i = index.toInt();
        if (i >= 0 && i < _results.size() && _inputs.actions.searchResultChosen) _inputs.actions.searchResultChosen(_results.at(i));
    };
    connect(_resultList, &QListWidget::itemClicked, this, pickResult);
    connect(_resultList, &QListWidget::itemActivated, this, pickResult);

    _show();
    _loadStats();
    _loadSearchHistory();
    if (_inputs.onSearchShown) _inputs.onSearchShown();
}

// Raising the number tells a running scan to stop at its next check. The counter is shared with
// the scan, so the worker can still read it after the tab is gone.
ReaderDrawerSearchTab::~ReaderDrawerSearchTab() { ++*_generation; }

// Stores without drawing: the query and results on screen stay, and the new values take effect at
// the next _show or scan. The drawer calls textsChanged when the text itself changed.
void ReaderDrawerSearchTab::setInputs(const ReaderDrawerInputs &inputs) { _inputs = inputs; }

void ReaderDrawerSearchTab::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    const QPointer<QLineEdit> field(_field);
    // Runs once the show has finished, and so after the focus that ReaderDrawer::open sets on its
    // own; the keyboard ends up in the search field.
    QTimer::singleShot(0, this, [field] {
        if (field) field->setFocus(Qt::OtherFocusReason);
    });
}

// The last query is kept per work, while the history has a single key for them all.
QString ReaderDrawerSearchTab::_lastQueryKey() const { return lastQueryKeyPrefix + QLatin1Char(':') + _inputs.book.workId; }

// Restores the shared history and this book's last query. Stored values are checked for their
// type, and whatever does not fit leaves the history as it was.
void ReaderDrawerSearchTab::_loadSearchHistory() {
    const std::shared_ptr<AppPreferences> preferences = _inputs.preferences;
    if (!preferences) return;
    QString last;
    try {
        // A value of another type counts as absent.
        const std::optional<QVariant> stored = preferences->value(historyKey);
        if (stored && stored->typeId() == QMetaType::QStringList) {
            // A stored list longer than the cap is cut at its end, where the oldest entries stand.
            sharedHistory() = stored->toStringList().mid(0, historyCap);
        } else if (stored && stored->typeId() == QMetaType::QVariantList) {
            QStringList entries;
            // One entry that is no text rejects the whole list, so a half-read history never
            // replaces the present one.
            bool texts = true;
            for (const QVariant &entry : stored->toList()) {
                if (entry.typeId() != QMetaType::QString) {
                    texts = false;
                    break;
                }
                entries << entry.toString();
            }
            if (texts) sharedHistory() = entries.mid(0, historyCap);
        } else if (stored && stored->typeId() == QMetaType::QString) {
            // A one-entry list comes back from the file as a text.
            sharedHistory() = QStringList{stored->toString()};
        }
        const std::optional<QVariant> query = preferences->value(_lastQueryKey());
        if (query && query->typeId() == QMetaType::QString) last = TextRules::trim(query->toString());
    } catch (...) {
        AppDiagnostics::debugConsole(QStringLiteral("[Reader] search history not read: ") +
                                     describeException(std::current_exception()));
        // Leaving here is enough, because the constructor has already put up the history page.
        return;
    }
    if (!last.isEmpty()) {
        // setText does not start a search by itself, so it is started on the next line. That also
        // moves the query to the front of the history.
        _field->setText(last);
        _search(last);
    } else {
        _show();
    }
}

void ReaderDrawerSearchTab::_loadStats() {
    const std::shared_ptr<ReadingStatProvider> stats = _inputs.readingStats;
    if (!stats) return;
    const QPointer<ReaderDrawerSearchTab> self(this);
    // The lambda captures nothing and takes what it needs as parameters: parameters are copied
    // into the coroutine's frame, while captures would go with the temporary lambda at the first
    // suspension.
    detachTask([](QPointer<ReaderDrawerSearchTab> self, std::shared_ptr<ReadingStatProvider> stats) -> QCoro::Task<> {
        const qint64 total = co_await stats->loadTotalSeconds();
        // The tab may have been closed while the total was being read.
        if (!self) co_return;
        self->_totalSeconds = total;
        self->_show();
    }(self, stats), drawerTaskSource);
}

void ReaderDrawerSearchTab::_persistSearchHistory() {
    const std::shared_ptr<AppPreferences> preferences = _inputs.preferences;
    if (!preferences) return;
    // The whole list as it is now; the store runs after this event, unawaited.
    const QStringList history = sharedHistory();
    // Bound to the application and not to the tab, so the write still happens when the drawer is
    // closed right after typing. The handler holds the preferences and its own copy of the list,
    // and a failed write leaves the history in memory untouched.
    QTimer::singleShot(0, qApp, [preferences, history] {
        try {
            preferences->setValue(historyKey, history);
        } catch (...) {
        }
    });
}

void ReaderDrawerSearchTab::_persistLastSearchQuery(const QString &query) {
    const std::shared_ptr<AppPreferences> preferences = _inputs.preferences;
    if (!preferences) return;
    // Worked out now, since the tab and its inputs may be gone when the write runs.
    const QString key = _lastQueryKey();
    QTimer::singleShot(0, qApp, [preferences, key, query] {
        try {
            preferences->setValue(key, query);
        } catch (...) {
        }
    });
}

// Removes the key when the field is emptied, so the next tab for this book opens on the history
// and not on a finished search.
void ReaderDrawerSearchTab::_clearLastSearchQuery() {
    const std::shared_ptr<AppPreferences> preferences = _inputs.preferences;
    if (!preferences) return;
    const QString key = _lastQueryKey();
    QTimer::singleShot(0, qApp, [preferences, key] {
        try {
            preferences->remove(key);
        } catch (...) {
        }
    });
}

// Takes a query from typing, the history or the stored value. A blank one ends the search and
// returns to the history; any other goes to the front of the history, is stored and starts a scan.
void ReaderDrawerSearchTab::_search(const QString &text) {
    const QString q = TextRules::trim(text);
    if (q.isEmpty()) {
        // Stops a scan still under way and makes its result outdated, so it cannot fill the list
        // after the field was cleared.
        ++*_generation;
        _query.clear();
        _results.clear();
        _clearLastSearchQuery();
        _show();
        return;
    }
    _query = q;
    QStringList &history = sharedHistory();
    // Removing the query before putting it in front keeps entries unique: with "sea, lamp" in the
    // history, searching for "lamp" gives "lamp, sea".
    history.removeAll(q);
    history.prepend(q);
    while (history.size() > historyCap) history.removeLast();
    _persistSearchHistory();
    _persistLastSearchQuery(q);
    _startScan();
}

// Scans the changed text again for the same query, without touching the history or the stored
// query. Without a query there is nothing to do.
void ReaderDrawerSearchTab::textsChanged() {
    if (!_query.isEmpty()) _startScan();
}

// Runs the search on a worker thread and shows its result if no newer scan or cleared field came
// in between. Until then the page that was showing stays up, so the list does not flicker.
void ReaderDrawerSearchTab::_startScan() {
    const quint64 generation = ++*_generation;
    // The chapters are collected before the worker starts, which then reads its own list and
    // nothing of the tab.
    const QList<ReaderSearchChapter> chapters = _inputs.searchChapters ? _inputs.searchChapters() : QList<ReaderSearchChapter>{};
    const QString query = _query;
    const std::shared_ptr<std::atomic<quint64>> current = _generation;
    ++_running;
    const QPointer<ReaderDrawerSearchTab> self(this);
    detachTask([](QPointer<ReaderDrawerSearchTab> self, QList<ReaderSearchChapter> chapters, QString query,
                  std::shared_ptr<std::atomic<quint64>> current, quint64 generation) -> QCoro::Task<> {
        // The worker compares the shared counter with its own number: a scan started as 3 is told
        // to stop as soon as a further query has made it 4.
        QFuture<QList<ReaderSearchResult>> scan = QtConcurrent::run([chapters, query, current, generation] {
            return readerSearchBook(chapters, query, [current, generation] { return current->load() != generation; });
        });
        QList<ReaderSearchResult> found = co_await scan;
        if (!self) co_return;
        // Counted down before the check for the newest query, so outdated scans are taken off the
        // count as well.
        --self->_running;
        // Only the latest query shows.
        if (current->load() != generation) co_return;
        self->_results = std::move(found);
        self->_show();
        emit self->resultsShown();
    }(self, chapters, query, current, generation), drawerTaskSource);
}

// The map orders the groups by chapter index, and inside a group the results keep the order in
// which they were found.
std::map<int, QList<ReaderSearchResult>> ReaderDrawerSearchTab::_groupedResults() const {
    std::map<int, QList<ReaderSearchResult>> groups;
    for (const ReaderSearchResult &result : _results) groups[result.chapterIndex] << result;
    return groups;
}

// Picks one of three pages: the history without a query, the not found note for a query without
// results, or the grouped results. The reading total shows just with the history.
void ReaderDrawerSearchTab::_show() {
    const ReaderColors &c = _inputs.colors;
    _stats->setVisible(_query.isEmpty());
    _stats->setText(ReaderCopy::totalReading() + QLatin1Char(' ') + _formatDuration(_totalSeconds));
    if (_query.isEmpty()) {
        _historyList->clear();
        const QStringList &history = sharedHistory();
        if (!history.isEmpty()) _historyList->addItem(headingItem(ReaderCopy::searchHistory(), c.secondaryText));
        for (const QString &entry : history) {
            auto *item = new QListWidgetItem(QIcon::fromTheme(QStringLiteral("document-open-recent")), entry);
            // The entry is kept as data too, which sets it apart from the heading in the click
            // handler.
            item->setData(Qt::UserRole, entry);
            _historyList->addItem(item);
        }
        _stack->setCurrentWidget(_historyList);
        return;
    }
    if (_results.isEmpty()) {
        _notFound->setText(ReaderCopy::searchNotFound(_query));
        _stack->setCurrentWidget(_notFound);
        return;
    }
    _resultList->clear();
    // Results are found in book order, so the groups list them one after the other.
    int resultIndex = 0;
    for (const auto &[chapter, group] : _groupedResults()) {
        // A chapter index beyond the present book gives an empty title and not an access past the
        // end; the inputs can change after the results were found.
        const QString title = chapter < _inputs.book.chapters.size() ? _inputs.book.chapters.at(chapter).title : QString();
        _resultList->addItem(headingItem(title + QStringLiteral(" (") + QString::number(group.size()) + QLatin1Char(')'), c.accent));
        QListWidgetItem *last = nullptr;
        for (const ReaderSearchResult &result : group) {
            last = new QListWidgetItem(result.snippet);
            // Counts on across the groups, so the number matches the position in _results as long
            // as these are in book order. Results in chapters 0, 0 and 2 get 0 and 1 under the
            // first heading and 2 under the second.
            last->setData(Qt::UserRole, resultIndex++);
            last->setToolTip(result.snippet);
            _resultList->addItem(last);
        }
        // Only the last row of a group carries the mark that makes SearchGroupDelegate add the
        // divider.
        if (last) last->setData(groupEndRole, true);
    }
    _stack->setCurrentWidget(_resultList);
}

// ---------------------------------------------------------------- the work's search

ReaderWorkSearchTab::ReaderWorkSearchTab(const ReaderDrawerInputs &inputs, QWidget *parent)
    : QWidget(parent), _inputs(inputs) {
    // The system clock stands in when none is given, because _handleQueryChanged uses the clock
    // without checking it.
    if (!_inputs.work.clock) _inputs.work.clock = AppClock::system();
    const ReaderColors &c = _inputs.colors;
    const QColor fieldFill = _inputs.fieldFill.isValid() ? _inputs.fieldFill : AppColors::atAlpha(c.divider, 0.32);
    setObjectName(QStringLiteral("reader-editor-drawer-search"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 0);
    column->setSpacing(8);
    _searchField = new QLineEdit(this);
    _searchField->setObjectName(QStringLiteral("reader-editor-search-field"));
    const QString hint = appText(QStringLiteral("writerSearchHint"));
    _searchField->setPlaceholderText(hint);
    _searchField->setAccessibleName(hint);
    sharedAddSearchGlyph(_searchField, c.secondaryText, 18, hint);
    _searchField->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: none; border-radius: 10px; "
                                               "padding: 8px; }")
                                    .arg(drawerCss(fieldFill), AppColors::css(c.text)));
    connect(_searchField, &QLineEdit::textEdited, this, [this](const QString &text) { _handleQueryChanged(text); });
    column->addWidget(_searchField);

    _summaryRow = new QWidget(this);
    auto *summaryLine = new QHBoxLayout(_summaryRow);
    summaryLine->setContentsMargins(2, 0, 2, 0);
    summaryLine->setSpacing(6);
    _summary = new QLabel(_summaryRow);
    _summary->setObjectName(QStringLiteral("reader-editor-search-summary"));
    _summary->setTextFormat(Qt::PlainText);
    // The summary has to stay the first item of this line: _renderSearch removes everything after
    // it and puts the pill and the notice there.
    summaryLine->addWidget(_summary, 1);
    column->addWidget(_summaryRow);

    auto *area = new QScrollArea(this);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setFocusPolicy(Qt::NoFocus);
    _searchResults = new QWidget;
    _searchResults->setObjectName(QStringLiteral("reader-editor-search-results"));
    auto *resultsColumn = new QVBoxLayout(_searchResults);
    resultsColumn->setContentsMargins(0, 0, 0, 8);
    resultsColumn->setSpacing(4);
    // The rows have a layout of their own above the stretch, so clearing them leaves the stretch
    // in place.
    _searchRows = new QVBoxLayout;
    _searchRows->setSpacing(4);
    resultsColumn->addLayout(_searchRows);
    resultsColumn->addStretch(1);
    area->setWidget(_searchResults);
    area->viewport()->setAutoFillBackground(false);
    column->addWidget(area, 1);
    _renderSearch();
}

// A clock already in use is kept when the new inputs bring none. Nothing is drawn again here; the
// next render takes the new values.
void ReaderWorkSearchTab::setInputs(const ReaderDrawerInputs &inputs) {
    const std::shared_ptr<AppClock> clock = _inputs.work.clock;
    _inputs = inputs;
    if (!_inputs.work.clock) _inputs.work.clock = clock;
}

void ReaderWorkSearchTab::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    const QPointer<QLineEdit> field(_searchField);
    QTimer::singleShot(0, this, [field] {
        // By the time this runs the reader may have moved to another tab, and a hidden field must
        // not take the keyboard.
        if (field && field->isVisible()) field->setFocus(Qt::OtherFocusReason);
    });
}

// Starts over at each edit: the waiting search is dropped and the generation raised, which
// outdates one already running. Typing "la" and then "lam" within the delay leaves a search for
// "lam" alone.
void ReaderWorkSearchTab::_handleQueryChanged(const QString &text) {
    const QString trimmed = TextRules::trim(text);
    _debounce.reset();
    ++_generation;
    if (!trimmed.isEmpty()) {
        _query = trimmed;
        // Set before the delay and not when the search starts, so the summary answers the first
        // key. Results of the previous query stay listed meanwhile, since _outcome is not cleared
        // here.
        _searching = true;
        _searchError.reset();
        const int generation = _generation;
        const QPointer<ReaderWorkSearchTab> self(this);
        _debounce = _inputs.work.clock->schedule(searchDebounceMs, [self, trimmed, generation] {
            if (self) detachTask(self, self->_runSearch(trimmed, generation), drawerTaskSource);
        });
    } else {
        _query.clear();
        _searching = false;
        _searchError.reset();
        _outcome = ReaderEditorSearchOutcome();
    }
    _renderSearch();
}

// The query comes by value, as the caller's text may be gone while the search is suspended.
UiTask<> ReaderWorkSearchTab::_runSearch(QString query, int generation) {
    if (!_inputs.work.search) co_return;
    ++_searchRuns;
    // The copy keeps the callback alive in this frame while its coroutine runs, even if setInputs
    // replaces the one in the inputs.
    const auto search = _inputs.work.search;
    // Read by the search between its chapters: it stops once this search is no longer the newest.
    const QPointer<ReaderWorkSearchTab> self(this);
    std::optional<ReaderEditorSearchOutcome> outcome;
    std::optional<QString> failure;
    try {
        // The predicate is true as long as the tab exists and no later edit has raised the
        // generation.
        QCoro::Task<ReaderEditorSearchOutcome> run =
            search(query, [self, generation] { return self && self->_generation == generation; });
        outcome = co_await std::move(run);
    } catch (...) {
        failure = describeException(std::current_exception());
    }
    // An outdated search leaves without touching anything, whether it succeeded or failed. The
    // searching state now belongs to the newer query, and clearing it here would end that one's
    // notice too early.
    if (_generation != generation) co_return;
    _searching = false;
    if (outcome) {
        _outcome = *outcome;
    } else {
        // The search ends instead of spinning; the author sees that it failed.
        AppDiagnostics::log(QStringLiteral("[editor drawer] search failed: ") + failure.value_or(QString()));
        _outcome = ReaderEditorSearchOutcome();
        _searchError = appText(QStringLiteral("writerSearchFailed"));
    }
    _renderSearch();
}

// Draws the summary line and the rows anew from the query, the outcome, the error and the
// searching flag. It is called after each change to these, so no part has to be updated on its
// own.
void ReaderWorkSearchTab::_renderSearch() {
    if (!_searchRows) return;
    clearRows(_searchRows);
    const SharedDrawerColors colors = _inputs.drawerColors();
    // Summary row.
    _summaryRow->setVisible(!_query.isEmpty() || _searching);
    QHBoxLayout *line = qobject_cast<QHBoxLayout *>(_summaryRow->layout());
    // Takes out what the last render put after the summary text; the label at index 0 is used
    // again.
    while (line->count() > 1) {
        QLayoutItem *item = line->takeAt(1);
        if (item->widget()) {
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        delete item;
    }
    QPalette summaryPalette = _summary->palette();
    summaryPalette.setColor(QPalette::WindowText, colors.mutedText);
    _summary->setPalette(summaryPalette);
    if (_searching) {
        _summary->setText(appText(QStringLiteral("writerSearchingQuery"), {{QStringLiteral("query"), _query}}));
    } else if (_searchError) {
        _summary->setText(*_searchError);
    } else {
        // One result has its own text; 0 uses the plural one, like any other number.
        _summary->setText(appText(_outcome.results.size() == 1 ? QStringLiteral("writerSearchResultCountOne")
                                                               : QStringLiteral("writerSearchResultCount"),
                                  {{QStringLiteral("count"), QString::number(_outcome.results.size())}}));
        if (_outcome.currentChapterHits > 0) {
            auto *pill = drawerPill(appText(QStringLiteral("writerCurrentChapterHitCount"),
                                            {{QStringLiteral("count"), QString::number(_outcome.currentChapterHits)}}),
                                    colors.accent, _summaryRow);
            pill->setObjectName(QStringLiteral("reader-editor-search-hits-here"));
            line->addWidget(pill);
        }
        if (_outcome.truncated) {
            auto *truncated = new QLabel(appText(QStringLiteral("writerTruncated")), _summaryRow);
            truncated->setObjectName(QStringLiteral("reader-editor-search-truncated"));
            truncated->setPalette(summaryPalette);
            line->addWidget(truncated);
        }
    }

    auto empty = [&](const QString &text) {
        auto *label = new SharedDrawerEmpty(colors, text);
        label->setObjectName(QStringLiteral("reader-editor-search-empty"));
        _searchRows->addWidget(label);
    };
    if (_query.isEmpty()) {
        empty(appText(QStringLiteral("writerSearchPrompt")));
        return;
    }
    // The ellipsis is for a search with nothing listed yet. With earlier results at hand these
    // stay below the searching notice until the new outcome replaces them.
    if (_searching && _outcome.results.isEmpty()) {
        empty(QStringLiteral("…"));
        return;
    }
    if (_outcome.results.isEmpty()) {
        // After a failure the error stands here as well as in the summary, so it is not mistaken
        // for a search that found nothing.
        empty(_searchError.value_or(appText(QStringLiteral("writerSearchNoMatch"))));
        return;
    }
    for (const ReaderEditorSearchResult &result : _outcome.results) {
        const bool here = result.chapterId == _inputs.work.openChapterId;
        // The card holds its own copy of the result, so it still opens the right place after
        // _outcome has been replaced.
        auto *card = new DrawerCard([self = QPointer<ReaderWorkSearchTab>(this), result] {
            if (self) self->_openSearchResult(result);
        });
        card->setObjectName(QStringLiteral("drawer-search-result"));
        card->setAccessibleName(result.displayTitle);
        card->setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(8, 6, 8, 6);
        row->setSpacing(10);
        row->addWidget(new SharedDrawerIconBadge(colors, sharedLineIcon(QStringLiteral("search"), colors.accent, 18), here),
                       0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *titleLine = new QHBoxLayout;
        titleLine->setSpacing(6);
        auto *title = new QLabel(result.displayTitle, card);
        // A title is shown letter for letter, while the preview below needs rich text for its mark
        // and is escaped for that in drawerPreviewHtml.
        title->setTextFormat(Qt::PlainText);
        QPalette titlePalette = title->palette();
        titlePalette.setColor(QPalette::WindowText, here ? colors.accent : colors.text);
        title->setPalette(titlePalette);
        QFont titleFont = title->font();
        titleFont.setWeight(QFont::DemiBold);
        title->setFont(titleFont);
        titleLine->addWidget(title);
        if (here) titleLine->addWidget(drawerPill(appText(QStringLiteral("writerCurrentChapterBadge")), colors.accent, card));
        titleLine->addStretch(1);
        texts->addLayout(titleLine);
        auto *preview = new QLabel(card);
        preview->setObjectName(QStringLiteral("drawer-search-preview"));
        preview->setTextFormat(Qt::RichText);
        // Marks the query the result was found with and not the one in the field, which can be
        // ahead while older results are still listed.
        preview->setText(drawerPreviewHtml(result.preview, result.query, colors));
        preview->setWordWrap(true);
        // Room for two lines and a little over: a line spacing of 18 gives 40. Longer previews are
        // cut off there, so the cards stay low.
        preview->setMaximumHeight(preview->fontMetrics().lineSpacing() * 2 + 4);
        QPalette previewPalette = preview->palette();
        previewPalette.setColor(QPalette::WindowText, colors.mutedText);
        preview->setPalette(previewPalette);
        texts->addWidget(preview);
        row->addLayout(texts, 1);
        row->addWidget(trailingIcon(here, colors), 0, Qt::AlignVCenter);
        _searchRows->addWidget(card);
    }
    if (_outcome.truncated) {
        auto *line2 = new QLabel(appText(QStringLiteral("writerSearchResultTruncated"),
                                         {{QStringLiteral("count"), QString::number(reader_editor_search::totalLimit)}}));
        line2->setObjectName(QStringLiteral("reader-editor-search-truncated-line"));
        line2->setAlignment(Qt::AlignCenter);
        line2->setWordWrap(true);
        QPalette palette = line2->palette();
        palette.setColor(QPalette::WindowText, colors.mutedText);
        line2->setPalette(palette);
        _searchRows->addWidget(line2);
    }
}

// Goes the way of bookmarks and annotations: close first and then reveal in the open chapter, or
// hand over to the callback for another chapter.
void ReaderWorkSearchTab::_openSearchResult(const ReaderEditorSearchResult &result) {
    const ReaderWorkDrawerSource &work = _inputs.work;
    if (result.chapterId == work.openChapterId) {
        if (work.closeDrawerIfNeeded) work.closeDrawerIfNeeded();
        if (work.revealSearchResult) work.revealSearchResult(result);
        return;
    }
    if (work.openSearchResultElsewhere) work.openSearchResultElsewhere(result);
}

// ---------------------------------------------------------------- frame

SharedDrawerColors ReaderDrawerInputs::drawerColors() const { return ReaderPanelColorMapping::drawerPanel(colors); }

// Makes the frame in one of two forms: an overlay that covers its host and stays hidden until
// open, or a panel that sits in its parent's layout. The tabs are left to the first setInputs,
// since they depend on the inputs.
ReaderDrawer::ReaderDrawer(QWidget *host, ReaderDrawerOptions options)
    : QWidget(host), _options(options), _host(host) {
    _inputs.catalogue = _options.catalogue;
    setObjectName(QStringLiteral("reader-drawer"));
    _panel = new QWidget(this);
    _panel->setObjectName(QStringLiteral("reader-drawer-panel"));
    _panel->setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(_panel);
    column->setContentsMargins(0, 0, 0, 0);
    if (!_options.overlay) {
        // A panel in its parent's layout: the drawer is the panel, shown while it lives.
        auto *fill = new QVBoxLayout(this);
        fill->setContentsMargins(0, 0, 0, 0);
        fill->addWidget(_panel);
        return;
    }
    setProperty("readerOverlay", true);
    // The overlay is in no layout, so it watches the host's resizing to follow its size.
    if (host) host->installEventFilter(this);
    hide();
}

// Four fifths of the host, at most 420: a host of 400 gives 320, 525 gives 420, and wider hosts
// stay at that.
int ReaderDrawer::panelWidth(int hostWidth) { return std::min(int(std::lround(0.8 * hostWidth)), 420); }

// Turns a tab number into a position in the scaffold. Without the contents tab the others move up
// by one, so 2 becomes 1; 0, the missing contents, stays at 0 and so opens the bookmarks.
int ReaderDrawer::_frameIndexFor(int requested, bool showToc) {
    const int index = showToc ? requested : std::max(0, requested - 1);
    return std::clamp(index, 0, showToc ? 3 : 2);
}

// Takes new inputs, keeps what the drawer itself owns, and then either builds the tabs or updates
// them. The caller's catalogue is overruled by the one from the options.
void ReaderDrawer::setInputs(ReaderDrawerInputs inputs) {
    inputs.catalogue = _options.catalogue;
    // Asks the inputs held so far, not the new ones. Without this copying each update from outside
    // would empty a work's lists until their next load.
    if (_inputs.isWork()) {
        // What the drawer loaded stays until it loads again.
        inputs.workChapters = _inputs.workChapters;
        inputs.bookmarks = _inputs.bookmarks;
        inputs.annotations = _inputs.annotations;
        inputs.annotationsLoading = _inputs.annotationsLoading;
    }
    _inputs = std::move(inputs);
    if (_inputs.isWork()) {
        // The editor's colours: the reader's surface theme belongs to the reader's sheets.
        setAutoFillBackground(true);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, _inputs.colors.surface);
        palette.setColor(QPalette::Base, _inputs.colors.surface);
        palette.setColor(QPalette::WindowText, _inputs.colors.text);
        palette.setColor(QPalette::Text, _inputs.colors.text);
        setPalette(palette);
    } else {
        _readerSurfaceTheme(_panel, _inputs.colors);
    }
    const int requested = std::clamp(_inputs.requestedTab, 0, 3);
    // Compares with the tab last requested, not with the one now showing. A reader who moved to
    // another tab stays there through updates, and the tabs keep their scrolling and typed query;
    // another requested tab builds them anew.
    if (_builtTab != requested) {
        _buildTabs();
        return;
    }
    _pushInputs();
}

// A tab can be missing: the contents by option, the book's search until it is first shown, and one
// of the two kinds of search in any case.
void ReaderDrawer::_pushInputs() {
    if (_toc) _toc->setInputs(_inputs);
    if (_bookmarks) _bookmarks->setInputs(_inputs);
    if (_annotations) _annotations->setInputs(_inputs);
    if (_search) _search->setInputs(_inputs);
    if (_workSearch) _workSearch->setInputs(_inputs);
}

// Replaces the whole scaffold. _tabOrder is filled side by side with the specs and turns a
// position in the tab bar into the tab it shows, so the two must be extended in the same order.
void ReaderDrawer::_buildTabs() {
    const int requested = std::clamp(_inputs.requestedTab, 0, 3);
    _builtTab = requested;
    if (_tabs) _tabs->deleteLater();
    _tabOrder.clear();
    // These three may not be made again below, so their pointers are cleared; the bookmarks and
    // annotations get new widgets in any case.
    _toc = nullptr;
    _search = nullptr;
    _workSearch = nullptr;
    const bool work = _inputs.isWork();
    QList<SharedDrawerTabSpec> specs;
    if (_options.showToc) {
        _toc = new ReaderTocSheet(_inputs);
        specs << SharedDrawerTabSpec{appText(QStringLiteral("writerToc")), _toc};
        _tabOrder << contents;
    }
    _bookmarks = new ReaderBookmarksSheet(_inputs);
    specs << SharedDrawerTabSpec{appText(QStringLiteral("writerBookmarks")), _bookmarks};
    _tabOrder << bookmarks;
    _annotations = new ReaderDrawerAnnotationsTab(_inputs);
    // After an edit the annotations are loaded anew, which also puts them back in their order.
    connect(_annotations, &ReaderDrawerAnnotationsTab::edited, this,
            [this] { detachTask(this, _loadAnnotations(), drawerTaskSource); });
    specs << SharedDrawerTabSpec{work ? appText(QStringLiteral("writerAnnotations")) : ReaderCopy::annotations(),
                                 _annotations};
    _tabOrder << annotations;
    QWidget *searchBody = nullptr;
    if (work) {
        _workSearch = new ReaderWorkSearchTab(_inputs);
        searchBody = _workSearch;
    } else {
        // The book's search tab comes into being when it is first shown.
        searchBody = new QWidget;
        auto *holderColumn = new QVBoxLayout(searchBody);
        holderColumn->setContentsMargins(0, 0, 0, 0);
    }
    specs << SharedDrawerTabSpec{work ? appText(QStringLiteral("writerSearch")) : ReaderCopy::search(), searchBody};
    _tabOrder << search;
    _tabs = new SharedDrawerTabScaffold(_frameIndexFor(requested, _options.showToc), _inputs.drawerColors(), specs,
                                        _options.topSpacing, _options.keepBottomSafeArea, _panel);
    _panel->layout()->addWidget(_tabs);
    // Connected after the scaffold was made with its first tab, so that tab is not reported here;
    // showEvent takes care of it.
    connect(_tabs->tabBar(), &QTabBar::currentChanged, this, [this](int index) { _onTabShown(index); });
    if (!work) {
        const QPointer<QWidget> holder(searchBody);
        const int searchIndex = int(_tabOrder.indexOf(search));
        const auto ensureSearch = [this, holder, searchIndex](int index) {
            // Makes the search tab once, on its first showing. Its constructor reads the
            // preferences and the reading total and may start a scan, which is saved for a reader
            // who never searches.
            if (index != searchIndex || _search || !holder) return;
            _search = new ReaderDrawerSearchTab(_inputs, holder);
            holder->layout()->addWidget(_search);
            _search->show();
        };
        connect(_tabs->tabBar(), &QTabBar::currentChanged, this, ensureSearch);
        // The requested tab can be the search itself, for which no change of tab will be reported.
        ensureSearch(_tabs->currentIndex());
        return;
    }
    // A work's annotations load when the drawer is made; the other lists when their tab shows.
    detachTask(this, _loadAnnotations(), drawerTaskSource);
}

// Before the tabs are built, or for a position without an entry, the bookmarks are given as the
// answer.
int ReaderDrawer::currentTab() const {
    const int index = _tabs ? _tabs->currentIndex() : -1;
    return index >= 0 && index < _tabOrder.size() ? _tabOrder.at(index) : int(bookmarks);
}

// A tab the drawer does not have, such as the contents when they are switched off, is ignored and
// the present one stays.
void ReaderDrawer::showTab(int tab) {
    const qsizetype index = _tabOrder.indexOf(tab);
    if (_tabs && index >= 0) _tabs->setCurrentIndex(int(index));
}

void ReaderDrawer::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Loads the list of the visible tab again each time a work's drawer appears, so it does not
    // show what was true at the last opening.
    if (_tabs) _onTabShown(_tabs->currentIndex());
}

void ReaderDrawer::_onTabShown(int frameIndex) {
    // A book's lists come with the inputs, so there is nothing to load. For a work, annotations
    // and search fall to the default branch: the former load when the tabs are built and after
    // edits, the latter when a query is typed.
    if (!_inputs.isWork() || frameIndex < 0 || frameIndex >= _tabOrder.size()) return;
    switch (_tabOrder.at(frameIndex)) {
    case contents:
        detachTask(this, _loadChapters(), drawerTaskSource);
        break;
    case bookmarks:
        detachTask(this, _loadBookmarks(), drawerTaskSource);
        break;
    default:
        break;
    }
}

// Loads a work's lists whatever tab is showing; the contents are left out when there is no tab for
// them.
void ReaderDrawer::reloadLists() {
    if (!_inputs.isWork()) return;
    if (_options.showToc) detachTask(this, _loadChapters(), drawerTaskSource);
    detachTask(this, _loadBookmarks(), drawerTaskSource);
    detachTask(this, _loadAnnotations(), drawerTaskSource);
}

// The callback is copied, as the inputs can be replaced while it is awaited. A failed load ends as
// an empty list, and the sheet then says there are no chapters.
UiTask<> ReaderDrawer::_loadChapters() {
    const auto load = _inputs.work.loadChapters;
    if (!load) co_return;
    QList<ReaderDrawerChapterRow> rows;
    try {
        QCoro::Task<QList<ReaderDrawerChapterRow>> loading = load();
        rows = co_await std::move(loading);
    } catch (...) {
        rows.clear();
    }
    // Written to the drawer's inputs before the sheet gets them, so a later push or rebuild of the
    // tabs carries the loaded rows.
    _inputs.workChapters = rows;
    if (_toc) _toc->setInputs(_inputs);
}

UiTask<> ReaderDrawer::_loadBookmarks() {
    const auto load = _inputs.work.loadBookmarks;
    if (!load) co_return;
    QList<ReaderBookmarkSnapshot> list;
    try {
        QCoro::Task<QList<ReaderBookmarkSnapshot>> loading = load();
        list = co_await std::move(loading);
    } catch (...) {
        list.clear();
    }
    // Newest first. Bookmarks with the same time keep the order they were loaded in, so rows do
    // not change places between two loads.
    std::stable_sort(list.begin(), list.end(), [](const ReaderBookmarkSnapshot &a, const ReaderBookmarkSnapshot &b) {
        return a.createdAt > b.createdAt;
    });
    _inputs.bookmarks = list;
    if (_bookmarks) _bookmarks->setInputs(_inputs);
}

UiTask<> ReaderDrawer::_loadAnnotations() {
    const auto load = _inputs.work.loadAnnotations;
    if (!load) co_return;
    // Passed on before the load starts, so the tab can show its waiting note; it does so just when
    // it has no rows yet.
    _inputs.annotationsLoading = true;
    if (_annotations) _annotations->setInputs(_inputs);
    QList<ReaderAnnotationSnapshot> list;
    try {
        QCoro::Task<QList<ReaderAnnotationSnapshot>> loading = load();
        list = co_await std::move(loading);
    } catch (...) {
        list.clear();
    }
    // Ordered by the last change and not by creation, so an annotation that was just edited moves
    // to the top.
    std::stable_sort(list.begin(), list.end(), [](const ReaderAnnotationSnapshot &a, const ReaderAnnotationSnapshot &b) {
        return a.updatedAt > b.updatedAt;
    });
    _inputs.annotations = list;
    // Reached after a failure too, because the catch above falls through; otherwise the tab would
    // wait without end.
    _inputs.annotationsLoading = false;
    if (_annotations) _annotations->setInputs(_inputs);
}

// Concerns the book's search alone, and there is nothing to refresh until that tab has been made.
void ReaderDrawer::textsChanged() {
    if (_search) _search->textsChanged();
}

void ReaderDrawer::open() {
    if (!_options.overlay) return;
    // Remembered before the drawer shows and takes the keyboard. The path is kept beside the
    // pointer for close to hand over, since the widget itself may be gone by then.
    _focusBefore = QApplication::focusWidget();
    _focusBeforePath = keyboardPathOf(_focusBefore);
    // Measured before showing, because the constructor sets no geometry and the filter acts only
    // when the host is resized.
    _place();
    show();
    raise();
    // The keyboard goes to what the tab shows (the contents with the current chapter, the
    // first bookmark), else to the tabs.
    const QList<QWidget *> stops = _keyboardStops();
    // The first stop is the tab bar and the second the first thing on the page; an empty page
    // leaves the tab bar alone.
    if (stops.size() > 1) {
        stops.at(1)->setFocus(Qt::OtherFocusReason);
    } else if (!stops.isEmpty()) {
        stops.first()->setFocus(Qt::OtherFocusReason);
    }
}

// Lists where Tab stops in the overlay: the tab bar, then what can take the keyboard on the
// visible page in reading order. It is worked out at each call, as rows come and go.
QList<QWidget *> ReaderDrawer::_keyboardStops() const {
    QList<QWidget *> stops;
    if (!_tabs) return stops;
    stops << _tabs->tabBar();
    QWidget *page = _tabs->pages()->currentWidget();
    if (!page) return stops;
    // Rows are made again whenever the lists change, so the window's chain does not follow
    // the screen: the order is where they stand.
    QList<QWidget *> inside = AppSheetFrame::focusablesIn(page);
    // Widgets lie in different parents, so their corners are compared in the panel's coordinates.
    const auto place = [this](QWidget *widget) { return widget->mapTo(_panel, QPoint(0, 0)); };
    std::stable_sort(inside.begin(), inside.end(), [&](QWidget *a, QWidget *b) {
        const QPoint pa = place(a);
        const QPoint pb = place(b);
        // Top to bottom, then left to right: a tile at y 60 comes before a button at y 64, and two
        // widgets at the same height go by x.
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    return stops + inside;
}

bool ReaderDrawer::focusNextPrevChild(bool next) {
    // A panel in a layout takes its place in the window's order.
    if (!_options.overlay || !isVisible()) return QWidget::focusNextPrevChild(next);
    // Keeps Tab going round inside the overlay, so it does not wander into the page covered by the
    // scrim. The window's order is the fallback when there is nothing to cycle through.
    return AppSheetFrame::cycleFocus(_keyboardStops(), next) || QWidget::focusNextPrevChild(next);
}

// Hides first, so the keyboard goes back to the page while the drawer can no longer hold it. A
// panel in a layout is not closed this way.
void ReaderDrawer::close() {
    if (!_options.overlay) return;
    hide();
    giveKeyboardBack(window(), _focusBefore, _focusBeforePath);
}

void ReaderDrawer::_place() {
    if (!_options.overlay || !_host) return;
    setGeometry(_host->rect());
    // The drawer covers the host and the panel just its left part; what is left over is the scrim
    // that a press closes.
    _panel->setGeometry(0, 0, panelWidth(_host->width()), _host->height());
}

bool ReaderDrawer::eventFilter(QObject *watched, QEvent *event) {
    // Looks on without consuming the event, so the host handles its resize as usual.
    if (watched == _host && event->type() == QEvent::Resize) _place();
    return QWidget::eventFilter(watched, event);
}

void ReaderDrawer::mousePressEvent(QMouseEvent *event) {
    // A press on the scrim closes the drawer; there is no edge swipe to open it.
    if (_options.overlay && !_panel->geometry().contains(event->position().toPoint())) close();
}

void ReaderDrawer::keyPressEvent(QKeyEvent *event) {
    // Escape arrives here when the focused widget inside did not use it. A panel in a layout
    // leaves it to its parents.
    if (_options.overlay && event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ReaderDrawer::paintEvent(QPaintEvent *event) {
    if (!_options.overlay) {
        QWidget::paintEvent(event);
        return;
    }
    QPainter painter(this);
    // Darkens the host with black at 90 of 255, about a third. The panel is a child and is painted
    // afterwards, on top of it.
    painter.fillRect(rect(), QColor(0, 0, 0, 90));
}

} // namespace inkvale
