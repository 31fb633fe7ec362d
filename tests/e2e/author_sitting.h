#pragma once

#include "app_delegate.h"
#include "e2e_scripted_picker.h"
#include "fake_back_end.h"
#include "main_loom_window.h"

#include "test_support.h"

#include <QString>

#include <memory>

namespace inkvale::e2e {

// What the stages of an author's sitting share: the program as `main` starts it on a data
// folder that was empty, the fake back end on 127.0.0.1 it talks to, signed in as the demo
// writer through the top bar.
struct AuthorSitting {
    test::TempDataRoot &root;
    test::FakeBackEnd &backEnd;
    AppDelegate &delegate;
    std::unique_ptr<MainLoomWindow> &window;
    // The program's file dialog: a stage sets the file the author picks next.
    ScriptedFilePicker &picker;
    // The work the sitting reads, dresses and keeps: the one the bookshelf offers on a fresh
    // start, with chapters, an outline and characters. Set by the first stage.
    QString workId;
};

// The work overview and its foreshadowing board; chapter 2 in the reader (pages turned by
// keyboard, a bookmark, an annotation, a search; closed and reopened at the same line); a cover
// designed (a template, a title edit, a picture layer, one undo) and saved, then shown on the
// shelf and the work page. False (after a test failure) when a step fails; the window is back
// on the bookshelf when it returns true.
bool sittingReadsAndDressesTheBook(AuthorSitting &sitting);

// Every work backed up to an archive from the settings page, local data cleared, the archive
// restored and compared; cloud backup turned on, a chapter edited and uploaded (one upload
// refused for quota first); a second program on another data folder restores the work from the
// cloud space page (one download cut off first); the message centre, a private message; the
// wallet and its ledger; the statistics page after typing. False (after a test failure) when a
// step fails.
bool sittingKeepsAndSharesTheBook(AuthorSitting &sitting);

} // namespace inkvale::e2e
