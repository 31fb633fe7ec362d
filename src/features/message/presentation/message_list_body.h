#pragma once

#include <QString>

#include <functional>

class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace inkvale {

// What one build of a message list's scrolling body shows. Object names start with `prefix`
// ("<prefix>-content", "-loading", "-empty", "-footer").
struct MessageListBodySpec {
    QString prefix;
    bool loading = false;
    bool empty = true;
    bool hasMore = false;
    // The empty state: a centred text in `emptyRole`, unless `emptyWidget` builds one.
    QString emptyText;
    QString emptyRole = QStringLiteral("bodyMedium");
    std::function<QWidget *()> emptyWidget;
    // Adds the rows, in order.
    std::function<void(QVBoxLayout *)> addRows;
    int spacing = 8;
    // The footer's button, shown after the rows while there is more and nothing is loading.
    QString loadMoreName;
    std::function<void()> onLoadMore;
    // The property that names a row, so the keyboard stays on the row it was on.
    const char *rowKey = nullptr;
};

// Builds the body into `scroll` in place of the old one: a ring while the first page loads, the
// empty state, or the rows with the load-more footer. The scroll position and the focused row
// are kept.
void renderMessageListBody(QScrollArea *scroll, QWidget *owner, const MessageListBodySpec &spec);

} // namespace inkvale
