/*
 * Supplies the shared parts of the community's list pages: a top bar, a body that switches between
 * loading, error and content, and helpers that build the content itself. The frame keeps its
 * loading and error views for good, while the content is replaced by showContent. A page calls
 * showState first and builds its content only when that returns false. The helpers keep no state
 * of their own; they create widgets under the parent they are given and leave them to Qt's
 * ownership.
 */
#include "features/community/presentation/community_list_page_frame.h"

#include "app/app_background.h"
#include "features/community/presentation/community_filter_chips.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/presentation/safe_detail_pop_scope.h"
#include "shared/presentation/shared_ink_box.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"
#include "shared/presentation/shared_view_mode_icon.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

QToolButton *communityBackButton(QWidget *page, const QString &name, QWidget *parent) {
    auto *back = new QToolButton(parent);
    back->setObjectName(name + QStringLiteral("-back"));
    back->setAutoRaise(true);
    back->setCursor(Qt::PointingHandCursor);
    sharedBindLineIcon(back, QStringLiteral("back"), [] { return SharedSchemeColors::current().onSurface; }, 22);
    // The page is the context of the connection, so Qt drops the handler when the page is
    // destroyed.
    QObject::connect(back, &QToolButton::clicked, page, [page] { returnFromDetail(page, QStringLiteral("/community-home")); });
    connectRetranslate(back, [back] {
        back->setAccessibleName(appText(MessageKeys::commonBack));
        back->setToolTip(appText(MessageKeys::commonBack));
    });
    return back;
}

// Adds the bar to the column and returns its row, so callers can append their own buttons. The
// title takes the stretch, which pushes whatever is added later to the right edge.
QHBoxLayout *communityPageBar(QWidget *page, QVBoxLayout *column, const QString &name, QLatin1StringView titleKey) {
    auto *bar = new QWidget;
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 6, 12, 6);
    barRow->addWidget(communityBackButton(page, name, bar));
    auto *title = new QLabel(bar);
    title->setObjectName(name + QStringLiteral("-title"));
    title->setTextFormat(Qt::PlainText);
    title->setFont(sharedTextFont(SharedTextRole::titleLarge, 700));
    barRow->addWidget(title, 1);
    column->addWidget(new AppGlassAppBar(bar, page));
    // A string view does not own its characters, and the callback can run long after this call, so
    // it keeps a copy of the key.
    const QString key(titleKey);
    connectRetranslate(title, [title, key] { title->setText(appText(key)); });
    return barRow;
}

// The page must not have a layout yet, as Qt does not install a second one on the same widget. The
// bar is added before the body, which takes all the remaining height.
CommunityListPageFrame::CommunityListPageFrame(QWidget *page, const QString &name, QLatin1StringView titleKey) {
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _barRow = communityPageBar(page, column, name, titleKey);

    _body = new QStackedWidget(page);
    column->addWidget(_body, 1);
    _loading = new QWidget(_body);
    auto *loadingColumn = new QVBoxLayout(_loading);
    loadingColumn->addStretch(1);
    loadingColumn->addWidget(new SharedProgressRing(28, SharedSchemeColors::current().primary, _loading), 0, Qt::AlignHCenter);
    loadingColumn->addStretch(1);
    _body->addWidget(_loading);
    _error = new QLabel(_body);
    _error->setObjectName(name + QStringLiteral("-error"));
    // Plain text, so that markup characters in a message appear as they are.
    _error->setTextFormat(Qt::PlainText);
    _error->setAlignment(Qt::AlignCenter);
    _error->setWordWrap(true);
    _body->addWidget(_error);
}

SharedViewModeButton *CommunityListPageFrame::addViewSwitch(bool grid, bool tooltip, std::function<void(bool grid)> onToggle) {
    // The tooltip names the view a click leads to, not the present one: while the grid is shown it
    // offers the list.
    auto *button = new SharedViewModeButton(
        grid, {[](bool shownGrid) { return appText(shownGrid ? MessageKeys::communityPeopleListView : MessageKeys::communityPeopleGridView); },
               tooltip},
        _barRow->parentWidget());
    QObject::connect(button, &QToolButton::clicked, button, [button, onToggle = std::move(onToggle)] {
        // The button flips first, so the callback receives the new mode: a click in list mode
        // calls onToggle(true).
        button->setGrid(!button->grid());
        if (onToggle) onToggle(button->grid());
    });
    _barRow->addWidget(button);
    return button;
}

void CommunityListPageFrame::showLoading() { _body->setCurrentWidget(_loading); }

void CommunityListPageFrame::showError(const QString &text) {
    _error->setText(text);
    _body->setCurrentWidget(_error);
}

// Loading wins over an error. On false the body has not been touched and still shows its former
// view, so the caller has to follow up with showContent.
bool CommunityListPageFrame::showState(bool loading, const std::optional<QString> &error) {
    if (loading) {
        showLoading();
        return true;
    }
    if (error) {
        showError(*error);
        return true;
    }
    return false;
}

void CommunityListPageFrame::showContent(QWidget *content) {
    // Passing the same widget again just brings it to the front. A different one replaces the old,
    // which is deleted later and not at once, because the call may come from a signal of a widget
    // inside it, such as a filter chip. Callers must not use the old content afterwards.
    if (_content && _content != content) {
        _body->removeWidget(_content);
        _content->deleteLater();
    }
    _content = content;
    if (_body->indexOf(content) < 0) _body->addWidget(content);
    _body->setCurrentWidget(content);
}

QScrollArea *communityGridOrList(const QString &name, bool grid, qsizetype count, int bottom,
                                 const std::function<QWidget *(qsizetype index, QWidget *parent)> &build, QWidget *parent) {
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(name + QStringLiteral("-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget;
    list->setObjectName(name + QStringLiteral("-list"));
    if (grid) {
        auto *cells = new QGridLayout(list);
        cells->setContentsMargins(16, 4, 16, bottom);
        cells->setHorizontalSpacing(10);
        cells->setVerticalSpacing(10);
        // All three columns share the width equally, so a last row with one or two cells keeps the
        // same cell width as the full ones.
        for (int column = 0; column < 3; ++column) cells->setColumnStretch(column, 1);
        // Fills row by row: index 5 goes to row 1, column 2.
        for (qsizetype index = 0; index < count; ++index) cells->addWidget(build(index, list), int(index / 3), int(index % 3));
        // The first row below the cells takes the spare height. Seven entries fill rows 0 to 2,
        // and (7 + 2) / 3 = 3 is the next; six fill rows 0 and 1, and (6 + 2) / 3 = 2.
        cells->setRowStretch(int((count + 2) / 3), 1);
    } else {
        auto *rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 4, 0, bottom);
        rows->setSpacing(0);
        for (qsizetype index = 0; index < count; ++index) {
            // Lines stand between entries only, so five entries get four. Their colour is read
            // once, when the list is built.
            if (index > 0) {
                auto *divider = new QFrame(list);
                divider->setFixedHeight(1);
                divider->setStyleSheet(QStringLiteral("background: %1;").arg(SharedSchemeColors::current().outlineVariant.name()));
                rows->addWidget(divider);
            }
            rows->addWidget(build(index, list));
        }
        rows->addStretch(1);
    }
    // Handed over after its layout is in place, as QScrollArea requires; from here on the scroll
    // area owns the list.
    scroll->setWidget(list);
    return scroll;
}

CommunityFilteredListContent communityFilteredListContent(const CommunityFilteredList &list, QWidget *parent) {
    CommunityFilteredListContent shown;
    shown.content = new QWidget(parent);
    shown.content->setObjectName(list.name + QStringLiteral("-content"));
    shown.column = new QVBoxLayout(shown.content);
    shown.column->setContentsMargins(0, 0, 0, 0);
    shown.column->setSpacing(0);
    // The chips are added even when the list is empty, otherwise a filter without matches would
    // leave no way to choose another. The scroll area is made only when there are entries, so
    // callers can't count on having one.
    shown.column->addWidget(new CommunityFilterChips(list.filters, list.filter, list.filterPrefix, list.onFilter, shown.content));
    if (list.count == 0) {
        shown.column->addWidget(communityEmptyListText(list.emptyName, list.emptyText, shown.content), 1);
    } else {
        shown.scroll = communityGridOrList(list.name, list.grid, list.count, list.bottom, list.build, shown.content);
        shown.column->addWidget(shown.scroll, 1);
    }
    return shown;
}

SharedInkBox *communityListTile(const QString &objectName, const QString &accessibleName, const QColor &fill, const QColor &border,
                                int radius, std::function<void()> onTap, QWidget *parent) {
    auto *tile = new SharedInkBox(parent);
    tile->setObjectName(objectName);
    tile->setLook(fill, border, radius);
    tile->setTappable(true);
    // Lets the tile take the focus by Tab as well as by click.
    tile->setFocusPolicy(Qt::StrongFocus);
    tile->setAccessibleName(accessibleName);
    // The tile is also the context, so the callback lasts no longer than the tile.
    QObject::connect(tile, &SharedInkBox::tapped, tile, std::move(onTap));
    return tile;
}

QLabel *communityEmptyListText(const QString &name, const QString &text, QWidget *parent) {
    auto *empty = new QLabel(text, parent);
    empty->setObjectName(name);
    empty->setTextFormat(Qt::PlainText);
    empty->setAlignment(Qt::AlignCenter);
    empty->setWordWrap(true);
    empty->setStyleSheet(QStringLiteral("color: %1;").arg(SharedSchemeColors::current().onSurfaceVariant.name()));
    return empty;
}

SharedText *communityListLine(const QString &text, const QFont &font, bool muted, QWidget *parent) {
    auto *line = new SharedText(text, font, QColor(), 1, parent);
    // The colour is given as a function that reads the current scheme when called; only the choice
    // between muted and normal is fixed here.
    line->setColorSource([muted] {
        const SharedSchemeColors colors = SharedSchemeColors::current();
        return muted ? colors.onSurfaceVariant : colors.onSurface;
    });
    // Ignoring the width hint keeps a long text from widening its row; the line takes whatever
    // width the layout gives it.
    line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return line;
}

} // namespace inkvale
