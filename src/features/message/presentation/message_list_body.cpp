/*
 * Rebuilds the content of a scroll area from scratch and swaps it in without losing the reader's
 * place. It notes the focused row's key and index and the scroll value, lays out a ring, an empty
 * state or rows with a footer, replaces the old content, and last puts scroll and focus back. The
 * notes have to be taken before the swap, because the old rows leave the scroll area with it.
 */
#include "features/message/presentation/message_list_body.h"

#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/presentation/shared_feature_page.h"
#include "shared/presentation/shared_progress_ring.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace inkvale {

void renderMessageListBody(QScrollArea *scroll, QWidget *owner, const MessageListBodySpec &spec) {
    // The rows the keyboard can be on, in order.
    const auto rowsIn = [&spec](QWidget *content) {
        QList<QWidget *> rows;
        if (!content || !spec.rowKey) return rows;
        for (QWidget *row : content->findChildren<QWidget *>()) {
            if (row->focusPolicy() != Qt::NoFocus && row->property(spec.rowKey).isValid()) rows << row;
        }
        return rows;
    };
    QVariant focusedKey;
    qsizetype focusedIndex = -1;
    if (QWidget *focused = owner->focusWidget(); focused && spec.rowKey && scroll->widget() &&
                                                 scroll->widget()->isAncestorOf(focused)) {
        // A focused widget without the property, such as the load-more button, gives an invalid
        // key, and the focus step at the end is then skipped.
        focusedKey = focused->property(spec.rowKey);
        focusedIndex = rowsIn(scroll->widget()).indexOf(focused);
    }
    QScrollBar *bar = scroll->verticalScrollBar();
    const int scrolled = bar->value();
    // The bar stays silent until the return: the swap moves its value, and a valueChanged handler
    // such as MessageListTab::_onScroll could otherwise start a page load from inside a render.
    const QSignalBlocker quiet(bar);

    auto *column = new QWidget;
    column->setObjectName(spec.prefix + QStringLiteral("-content"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 12, 16, 16);
    layout->setSpacing(spec.spacing);
    if (spec.empty && spec.loading) {
        // The spare height is shared 1 to 2, so the ring sits above the middle: of 300 spare
        // pixels, 100 go over it and 200 under.
        layout->addStretch(1);
        auto *spinner = new SharedProgressRing(32, QColor(), column);
        spinner->setObjectName(spec.prefix + QStringLiteral("-loading"));
        layout->addWidget(spinner, 0, Qt::AlignCenter);
        layout->addStretch(2);
    } else if (spec.empty) {
        if (spec.emptyWidget) {
            layout->addWidget(spec.emptyWidget());
        } else {
            auto *empty = new QLabel(spec.emptyText, column);
            empty->setObjectName(spec.prefix + QStringLiteral("-empty"));
            empty->setTextFormat(Qt::PlainText);
            empty->setAlignment(Qt::AlignCenter);
            empty->setWordWrap(true);
            empty->setProperty("appText", spec.emptyRole);
            empty->setContentsMargins(0, 48, 0, 0);
            layout->addWidget(empty);
        }
        layout->addStretch(1);
    } else {
        if (spec.addRows) spec.addRows(layout);
        if (spec.hasMore) {
            auto *footer = new QWidget(column);
            footer->setObjectName(spec.prefix + QStringLiteral("-footer"));
            auto *footerLayout = new QVBoxLayout(footer);
            footerLayout->setContentsMargins(0, 12, 0, 12);
            if (spec.loading) {
                footerLayout->addWidget(new SharedProgressRing(20, QColor(), footer), 0, Qt::AlignCenter);
            } else {
                auto *more = new QPushButton(appText(MessageKeys::messageLoadMore), footer);
                more->setObjectName(spec.loadMoreName);
                more->setAccessibleName(more->text());
                more->setProperty("appButton", QStringLiteral("tonal"));
                more->setCursor(Qt::PointingHandCursor);
                // A copy, because the click comes after this call has returned and spec may be
                // gone by then.
                const std::function<void()> onLoadMore = spec.onLoadMore;
                QObject::connect(more, &QPushButton::clicked, owner, [onLoadMore] {
                    if (onLoadMore) onLoadMore();
                });
                footerLayout->addWidget(more, 0, Qt::AlignCenter);
            }
            layout->addWidget(footer);
        }
        layout->addStretch(1);
    }
    // Later: the old content may hold the button whose click is running this.
    if (QWidget *old = scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    // setWidget() would delete a content still in place at once, which is why the old one is taken
    // out first. It also sets the bar back to 0, so the scroll value is restored after it, cut to
    // the new range.
    scroll->setWidget(new SharedFeaturePageBody(column));
    bar->setValue(scrolled);
    // The keyboard stays on the row it was on or, when that row is gone (deleted), on the one
    // now in its place.
    if (focusedKey.isValid()) {
        const QList<QWidget *> rows = rowsIn(column);
        QWidget *target = nullptr;
        for (QWidget *row : rows) {
            if (row->property(spec.rowKey) == focusedKey) {
                target = row;
                break;
            }
        }
        // With five rows and the last one deleted, focusedIndex 4 is cut to 3, the new last row.
        if (!target && focusedIndex >= 0 && !rows.isEmpty()) target = rows.at(std::min(focusedIndex, rows.size() - 1));
        if (target) target->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace inkvale
