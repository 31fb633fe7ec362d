#pragma once

#include "app/platform/ui_task.h"
#include "features/library/presentation/library_list_page_support.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace inkvale {

class LibraryPageFrame;
class LibraryWorkListBody;
class OneTimePageNoticeCard;

// The works in the trash, newest first: each can be restored or deleted for good, and the
// whole trash emptied after a question. Until it is closed for good, a notice says that works
// in the trash go after 90 days. Below the notice the list scrolls on its own, so a long trash
// stays in reach.
class LibraryTrashPage : public QWidget {
    Q_OBJECT
public:
    explicit LibraryTrashPage(LibraryListPageServices services, QWidget *parent = nullptr);

    LibraryPageFrame *frame() const { return _frame; }
    LibraryWorkListBody *body() const { return _body; }
    LibraryViewModeButton *viewToggle() const { return _toggle; }
    QToolButton *clearButton() const { return _clear; }
    // None once closed.
    OneTimePageNoticeCard *notice() const;
    QScrollArea *listScroll() const { return _scroll; }

    // Asks, then closes what shows each work in the trash and deletes them all for good. A
    // clearing that stops part way says how many went; the rest stay in the trash.
    UiTask<> _confirmClearTrash();

signals:
    void clearFinished();

private:
    void _applySettings();
    void _showNotice(bool shown);

    LibraryListPageServices _services;
    LibraryPageFrame *_frame = nullptr;
    LibraryWorkListBody *_body = nullptr;
    LibraryViewModeButton *_toggle = nullptr;
    QToolButton *_clear = nullptr;
    QPointer<OneTimePageNoticeCard> _notice;
    QWidget *_noticeGap = nullptr;
    QVBoxLayout *_column = nullptr;
    QScrollArea *_scroll = nullptr;
    bool _clearing = false;
};

} // namespace inkvale
