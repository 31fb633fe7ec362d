#pragma once

#include "features/story/domain/plumet_types.h"
#include "features/library/presentation/library_list_page_support.h"

#include <QWidget>

class QToolButton;

namespace inkvale {

class LibraryPageFrame;
class LibraryWorkListBody;

// The active works of one genre, newest change first, as a list or a grid (the setting the
// archive and trash pages share), with a button that starts a new work of that genre.
class LibraryGenrePage : public QWidget {
    Q_OBJECT
public:
    LibraryGenrePage(LibraryListPageServices services, PlumetGenre genre, QWidget *parent = nullptr);

    // The genre of a route's path segment: a missing one is a long novel, and so is an
    // unknown one.
    static PlumetGenre genreOfPath(const QString &segment);

    PlumetGenre genre() const { return _genre; }
    LibraryPageFrame *frame() const { return _frame; }
    LibraryWorkListBody *body() const { return _body; }
    LibraryViewModeButton *viewToggle() const { return _toggle; }
    QToolButton *createButton() const { return _create; }

    // Opens the new-work page for this genre.
    void openNewWork();

private:
    void _applySettings();

    LibraryListPageServices _services;
    PlumetGenre _genre;
    LibraryPageFrame *_frame = nullptr;
    LibraryWorkListBody *_body = nullptr;
    LibraryViewModeButton *_toggle = nullptr;
    QToolButton *_create = nullptr;
};

} // namespace inkvale
