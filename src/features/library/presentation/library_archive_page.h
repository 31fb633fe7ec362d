#pragma once

#include "features/library/presentation/library_list_page_support.h"

#include <QWidget>

namespace inkvale {

class LibraryPageFrame;
class LibraryWorkListBody;

// The archived works, newest change first, in the library frame's scrolling body; each can be
// restored or moved to the trash. The list-or-grid choice is the setting the trash and genre
// pages share.
class LibraryArchivePage : public QWidget {
    Q_OBJECT
public:
    explicit LibraryArchivePage(LibraryListPageServices services, QWidget *parent = nullptr);

    LibraryPageFrame *frame() const { return _frame; }
    LibraryWorkListBody *body() const { return _body; }
    LibraryViewModeButton *viewToggle() const { return _toggle; }

private:
    void _applySettings();

    LibraryListPageServices _services;
    LibraryPageFrame *_frame = nullptr;
    LibraryWorkListBody *_body = nullptr;
    LibraryViewModeButton *_toggle = nullptr;
};

} // namespace inkvale
