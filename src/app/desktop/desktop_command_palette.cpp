/*
 * Shows a searchable list of entries in a modal layer and hands the chosen one back to an awaiting
 * caller. The body filters its entries by the search text and rebuilds the list model on each text
 * change, so model rows and filtered entries share the same indexes. The highlight is a plain
 * index in the body, not a selection of the view; the row delegate reads it back while painting.
 * Keys typed in the search field pass through the body's event filter first, and a choice or close
 * request leaves as a signal, which the coroutine turns into the layer's result.
 */
#include "app/desktop/desktop_command_palette.h"
#include "l10n/localization_runtime.h"

#include "app/app_theme_tokens.h"
#include "shared/presentation/shared_line_icons.h"
#include "app/desktop/desktop_modal_layer.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace inkvale {

namespace {
// Distances in pixels: the palette starts 76 below the window's top and keeps at least 24 free at
// the sides and the bottom, as long as the window has room for that.
constexpr int commandPaletteTop = 76;
constexpr int commandPaletteMargin = 24;
constexpr int paletteMaxWidth = 580;
constexpr int paletteMaxHeight = 530;
// The item's id sits in Qt::UserRole itself, so the delegate's own data starts one role later.
const int paletteSubtitleRole = Qt::UserRole + 1;
const int paletteIconRole = Qt::UserRole + 2;

// Paints a row from the model's data plus the body's highlighted index. The body is both its
// parent and the source of that index, so the pointer stays valid for the delegate's lifetime.
class PaletteRowDelegate : public QStyledItemDelegate {
public:
    explicit PaletteRowDelegate(DesktopCommandPaletteBody *body) : QStyledItemDelegate(body), _body(body) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override {
        // The fixed height has to agree with the scroll and height arithmetic of the body, which
        // multiplies row numbers by the same constant.
        return {option.rect.width(), DesktopCommandPaletteBody::rowHeight};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        const SharedSchemeColors colors = SharedSchemeColors::current();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect row = option.rect;
        // The highlight wins over the hover colour, so a row under the mouse that is also
        // highlighted gets only one fill.
        if (index.row() == _body->highlightedIndex()) {
            const QColor container = colors.primaryContainer.isValid() ? colors.primaryContainer : colors.primary;
            painter->setPen(Qt::NoPen);
            painter->setBrush(AppColors::atAlpha(container, 0.28));
            // Two pixels are left free above and below the fill, which keeps a gap of four between
            // the fills of adjacent rows.
            painter->drawRoundedRect(QRectF(row).adjusted(0, 2, 0, -2), 10, 10);
        } else if (option.state & QStyle::State_MouseOver) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(AppColors::atAlpha(colors.onSurface, 0.05));
            painter->drawRoundedRect(QRectF(row).adjusted(0, 2, 0, -2), 10, 10);
        }
        const QIcon icon = sharedLineIcon(index.data(paletteIconRole).toString(), colors.onSurfaceVariant, 19);
        painter->drawPixmap(row.left() + 16, row.center().y() - 9, icon.pixmap(19, 19));
        const int textLeft = row.left() + 16 + 19 + 16;
        // Leaves 16 pixels free on the right as well. For a row spanning x 0 to 547 the text
        // starts at 51 and gets 480; a very narrow row gets 0 instead of a negative width.
        const int textWidth = std::max(0, row.right() - 16 - textLeft);
        const QString title = index.data(Qt::DisplayRole).toString();
        const QString subtitle = index.data(paletteSubtitleRole).toString();
        QFont titleFont = option.font;
        titleFont = desktopScaledFont(titleFont, 1.05);
        QFont subtitleFont = option.font;
        subtitleFont = desktopScaledFont(subtitleFont, 0.9);
        const QFontMetrics titleMetrics(titleFont);
        const QFontMetrics subtitleMetrics(subtitleFont);
        // Title and subtitle are centred as one block. With heights of 20 and 16 the block is 38,
        // so in a 64-pixel row it starts 13 below the top; without a subtitle the title alone is
        // centred.
        const int block = titleMetrics.height() + (subtitle.isEmpty() ? 0 : 2 + subtitleMetrics.height());
        int y = row.top() + (row.height() - block) / 2;
        painter->setFont(titleFont);
        painter->setPen(colors.onSurface);
        painter->drawText(QRect(textLeft, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          titleMetrics.elidedText(title, Qt::ElideRight, textWidth));
        if (!subtitle.isEmpty()) {
            y += titleMetrics.height() + 2;
            painter->setFont(subtitleFont);
            painter->setPen(colors.onSurfaceVariant);
            painter->drawText(QRect(textLeft, y, textWidth, subtitleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                              subtitleMetrics.elidedText(subtitle, Qt::ElideRight, textWidth));
        }
        painter->restore();
    }

private:
    DesktopCommandPaletteBody *_body;
};
} // namespace

QList<DesktopPaletteEntry> filterDesktopPaletteEntries(const QList<DesktopPaletteEntry> &entries, const QString &query) {
    const QString needle = TextRules::trim(query).toLower();
    if (needle.isEmpty()) return entries;
    QList<DesktopPaletteEntry> result;
    for (const DesktopPaletteEntry &entry : entries) {
        // Title and subtitle are searched separately, so a query cannot match across the two.
        // Inner spaces count as typed, since the query is not split into words.
        if (entry.title.toLower().contains(needle) || entry.subtitle.toLower().contains(needle)) result << entry;
    }
    return result;
}

// Builds the widgets first and fills the list last, because the refresh reads the search field and
// touches the model, the empty label and the list. The margins, spacings and search height set
// here are counted again in preferredHeight(), so a change to one needs the same change there.
DesktopCommandPaletteBody::DesktopCommandPaletteBody(QList<DesktopPaletteEntry> entries, QString title,
                                                     QString hintText, QWidget *parent)
    : QWidget(parent), _entries(std::move(entries)) {
    const SharedSchemeColors colors = SharedSchemeColors::current();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(4, 0, 0, 8);
    _title = new QLabel(title, this);
    _title->setObjectName(QStringLiteral("desktop-command-title"));
    _title->setTextFormat(Qt::PlainText);
    QFont titleFont = _title->font();
    titleFont = desktopScaledFont(titleFont, 1.25);
    titleFont.setWeight(QFont::DemiBold);
    _title->setFont(titleFont);
    header->addWidget(_title, 1);
    _close = desktopDialogCloseButton(QStringLiteral("desktop-command-close"), this);
    // Neither the button nor the list takes focus on a click, so the keyboard stays with the
    // search field, where the event filter listens.
    _close->setFocusPolicy(Qt::NoFocus);
    connect(_close, &QToolButton::clicked, this, &DesktopCommandPaletteBody::closeRequested);
    header->addWidget(_close);
    column->addLayout(header);

    _search = new QLineEdit(this);
    _search->setObjectName(QStringLiteral("desktop-command-search"));
    _search->setPlaceholderText(hintText);
    _search->setAccessibleName(hintText);
    _search->setClearButtonEnabled(false);
    sharedAddSearchGlyph(_search, colors.onSurfaceVariant, 18, hintText);
    _search->setMinimumHeight(40);
    // Lets the body see the field's events first; arrows, Enter and Escape depend on it.
    _search->installEventFilter(this);
    column->addWidget(_search);
    column->addSpacing(8);

    _empty = new QLabel(appText(QStringLiteral("desktopNoMatchingCommandsOrWorks")),
                        this);
    _empty->setObjectName(QStringLiteral("desktop-command-empty"));
    _empty->setTextFormat(Qt::PlainText);
    _empty->setContentsMargins(24, 24, 24, 24);
    _empty->setAlignment(Qt::AlignCenter);
    column->addWidget(_empty);

    _model = new QStandardItemModel(this);
    _list = new QListView(this);
    _list->setObjectName(QStringLiteral("desktop-command-results"));
    _list->setAccessibleName(_title->text());
    _list->setModel(_model);
    // A view does not take ownership of its delegate; the body given to it as parent deletes it.
    _list->setItemDelegate(new PaletteRowDelegate(this));
    _list->setUniformItemSizes(true);
    // With pixel scrolling the scroll bar's value is an offset in pixels, which scrollOffsetFor()
    // relies on.
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list->setFrameShape(QFrame::NoFrame);
    _list->setFocusPolicy(Qt::NoFocus);
    _list->setMouseTracking(true);
    _list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The view keeps no selection of its own, so the body's index remains the one source of the
    // highlight.
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    _list->setContentsMargins(0, 0, 0, 0);
    _list->viewport()->setAutoFillBackground(false);
    _list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    connect(_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        // The row is looked up in a freshly filtered list, which matches the model because both
        // follow the current search text. The bounds check drops a row that has no entry.
        const QList<DesktopPaletteEntry> results = _filteredEntries();
        if (index.row() >= 0 && index.row() < results.size()) emit chosen(results.at(index.row()));
    });
    column->addWidget(_list, 1);
    column->addSpacing(12);

    _scroll = new QVariantAnimation(this);
    _scroll->setDuration(scrollMilliseconds);
    _scroll->setEasingCurve(QEasingCurve::OutCubic);
    connect(_scroll, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { _list->verticalScrollBar()->setValue(value.toInt()); });

    connect(_search, &QLineEdit::textChanged, this, [this] {
        // A new query starts again at its first result. The index is reset before the rows are
        // rebuilt, and the animation is stopped before the bar goes to 0, as a running one would
        // move the list away again.
        _selectedIndex = 0;
        _refresh();
        _scroll->stop();
        _list->verticalScrollBar()->setValue(0);
    });
    _refresh();
}

QList<DesktopPaletteEntry> DesktopCommandPaletteBody::_filteredEntries() const {
    return filterDesktopPaletteEntries(_entries, _search->text());
}

// Filters again on each call, so no stored count can go stale when the text changes. The delegate
// calls it for each row it paints.
int DesktopCommandPaletteBody::highlightedIndex() const {
    const qsizetype count = _filteredEntries().size();
    // Without this return the clamp below would get an upper bound of -1 under its lower bound of
    // 0, which std::clamp does not allow.
    if (count == 0) return 0;
    return std::clamp(_selectedIndex, 0, int(count - 1));
}

// Adds up the column from top to bottom without any upper limit; the placement callback does the
// capping. With a header 32 high and three results it is 12 + 32 + 8, then 40 + 8, then 192 + 12,
// 304 in all. Without results the empty label's height takes the place of the rows.
int DesktopCommandPaletteBody::preferredHeight() const {
    const int rows = int(_filteredEntries().size());
    const int header = 12 + std::max(_title->sizeHint().height(), _close->sizeHint().height()) + 8;
    const int results = rows == 0 ? _empty->sizeHint().height() : rows * rowHeight;
    return header + _search->minimumHeight() + 8 + results + 12;
}

// Rebuilds the model from the filtered entries in their order, which is what keeps row numbers
// usable as indexes into the filtered list. It leaves the selection alone; the text handler resets
// that beforehand.
void DesktopCommandPaletteBody::_refresh() {
    const QList<DesktopPaletteEntry> results = _filteredEntries();
    _model->clear();
    for (const DesktopPaletteEntry &entry : results) {
        auto *item = new QStandardItem(entry.title);
        item->setData(entry.subtitle, paletteSubtitleRole);
        item->setData(entry.icon, paletteIconRole);
        item->setData(entry.id, Qt::UserRole);
        item->setAccessibleText(entry.title);
        item->setToolTip(sharedPlainToolTip(entry.subtitle));
        _model->appendRow(item);
    }
    // Exactly one of the label and the list is visible, so they share the same place in the
    // column.
    _empty->setVisible(results.isEmpty());
    _list->setVisible(!results.isEmpty());
    _list->viewport()->update();
    if (parentWidget()) {
        if (auto *layer = qobject_cast<DesktopModalLayer *>(parentWidget())) layer->place();
    }
}

bool DesktopCommandPaletteBody::eventFilter(QObject *watched, QEvent *event) {
    if (watched == _search && event->type() == QEvent::KeyPress) {
        // A handled key stops here and does not reach the field. Any other key falls through, so
        // typing and editing go on as usual.
        if (_handleKeyEvent(static_cast<QKeyEvent *>(event))) return true;
    }
    // Escape must reach the palette before any shortcut of the window takes it.
    if (watched == _search && event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Accepting the override makes Qt deliver the key as a normal key press instead of
        // triggering a shortcut, and that press then arrives in the branch above. Up and Down are
        // claimed in the same way as Escape.
        if (key->key() == Qt::Key_Escape || key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            event->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool DesktopCommandPaletteBody::_handleKeyEvent(QKeyEvent *event) {
    // A held key acts once: its repeats are reported as unhandled and go on to the search field.
    // Holding Down therefore moves the highlight by one row only.
    if (event->type() != QEvent::KeyPress || event->isAutoRepeat()) return false;
    switch (event->key()) {
    case Qt::Key_Down:
        _moveSelection(1);
        return true;
    case Qt::Key_Up:
        _moveSelection(-1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        const QList<DesktopPaletteEntry> results = _filteredEntries();
        // Uses the clamped index, so the entry sent is the one shown as highlighted. With no
        // results Enter does nothing but is still consumed.
        if (!results.isEmpty()) emit chosen(results.at(highlightedIndex()));
        return true;
    }
    case Qt::Key_Escape:
        emit closeRequested();
        return true;
    default:
        return false;
    }
}

// Moves the highlight without wrapping round: with five results, Down on index 4 stays at 4 and
// returns before any repaint or scrolling.
void DesktopCommandPaletteBody::_moveSelection(int delta) {
    const qsizetype count = _filteredEntries().size();
    if (count == 0) return;
    const int target = std::clamp(_selectedIndex + delta, 0, int(count - 1));
    if (target == _selectedIndex) return;
    _selectedIndex = target;
    // The index is unknown to the model and the view, so neither would repaint the old and new row
    // by itself.
    _list->viewport()->update();
    const QPointer<DesktopCommandPaletteBody> self(this);
    // Scrolling waits for the next turn of the event loop and is skipped if the body or the list
    // is hidden by then. Destroying the body cancels it too.
    QTimer::singleShot(0, this, [self, target] {
        if (self && self->isVisible() && self->_list->isVisible()) self->_scrollIntoView(target);
    });
}

// Moves the list as little as possible. With offset 0 and a viewport of 320, row 6 spans 384 to
// 448, so the offset becomes 448 - 320 = 128. Going back up to row 1 from there, its top at 64
// lies above the offset, which becomes 64.
std::optional<int> DesktopCommandPaletteBody::scrollOffsetFor(int target, int offset, int viewportHeight, int maxOffset) {
    const int top = target * rowHeight;
    const int bottom = top + rowHeight;
    int next = offset;
    if (top < offset) {
        next = top;
    } else if (bottom > offset + viewportHeight) {
        next = bottom - viewportHeight;
    }
    // Keeps the result within the scroll bar's range; the inner maximum keeps the bounds in order
    // if the given limit is negative.
    next = std::clamp(next, 0, std::max(0, maxOffset));
    // For whole numbers this means no change at all, so the caller starts no animation.
    if (std::abs(next - offset) < 1) return std::nullopt;
    return next;
}

void DesktopCommandPaletteBody::_scrollIntoView(int target) {
    QScrollBar *bar = _list->verticalScrollBar();
    const std::optional<int> next = scrollOffsetFor(target, bar->value(), _list->viewport()->height(), bar->maximum());
    if (!next) return;
    // A running animation is stopped and the new one starts from the bar's present value, so quick
    // key presses continue from where the list is instead of jumping.
    _scroll->stop();
    _scroll->setStartValue(bar->value());
    _scroll->setEndValue(*next);
    _scroll->start();
}

// The entries and texts are taken by value because the coroutine outlives the call: the entries
// are read again after the wait, when a caller's own list might be gone.
QCoro::Task<std::optional<DesktopPaletteEntry>> showDesktopCommandPalette(QWidget *context,
                                                                         QList<DesktopPaletteEntry> entries,
                                                                         QString title, QString hintText) {
    QWidget *host = DesktopModalLayer::hostOf(context);
    auto *layer = new DesktopModalLayer(host, true, 0.16);
    auto *surface = new DesktopDialogSurface(18);
    surface->setObjectName(QStringLiteral("desktop-command-palette"));
    auto *column = new QVBoxLayout(surface);
    column->setContentsMargins(0, 0, 0, 0);
    auto *body = new DesktopCommandPaletteBody(entries, title, hintText, surface);
    column->addWidget(body);
    QPointer<DesktopModalLayer> guardedLayer(layer);
    QObject::connect(body, &DesktopCommandPaletteBody::chosen, layer, [guardedLayer, entries](const DesktopPaletteEntry &entry) {
        // The layer's result is a position in the full list, not in the filtered one. Of several
        // equal entries the first is found, which makes no difference as all their fields are the
        // same.
        const qsizetype index = entries.indexOf(entry);
        if (guardedLayer) guardedLayer->pop(QVariant(qlonglong(index)));
    });
    QObject::connect(body, &DesktopCommandPaletteBody::closeRequested, layer, [guardedLayer] {
        if (guardedLayer) guardedLayer->requestClose();
    });
    QPointer<DesktopCommandPaletteBody> guardedBody(body);
    // Computes the palette's rectangle from the window size. A window of 1000 by 800 gives width
    // 580, x 210, y 76 and at most 530 of height; one 500 wide gives width 452 and x 24. Fewer
    // results make it shorter, down to the body's preferred height, and tiny windows give 0
    // instead of negative sizes.
    layer->setContent(surface, [guardedBody](QSize window) {
        const int width = std::max(0, std::min(paletteMaxWidth, window.width() - 2 * commandPaletteMargin));
        const int room = std::max(0, std::min(paletteMaxHeight, window.height() - commandPaletteTop - commandPaletteMargin));
        const int height = guardedBody ? std::min(room, guardedBody->preferredHeight()) : room;
        return QRect((window.width() - width) / 2, commandPaletteTop, width, height);
    });
    // Opening the layer focuses the search field and remembers what had the keyboard before,
    // so it gets it back on close: the field must not take it earlier.
    QTimer::singleShot(0, body->searchField(), [field = QPointer<QLineEdit>(body->searchField())] {
        if (field) field->setFocus(Qt::PopupFocusReason);
    });
    // The coroutine is suspended here until the layer finishes. From this point on it uses only
    // the result and its own copy of the entries, not the widgets.
    const std::optional<QVariant> result = co_await DesktopModalLayer::run(layer);
    if (!result) co_return std::nullopt;
    const qlonglong index = result->toLongLong();
    // Also covers the -1 that indexOf() gives for an entry it cannot find, so the lookup below
    // stays within the list.
    if (index < 0 || index >= entries.size()) co_return std::nullopt;
    co_return entries.at(index);
}

} // namespace inkvale
