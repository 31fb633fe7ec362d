#pragma once

#include "features/library/presentation/reader_editor_palette.h"
#include "features/reader/domain/reader_book_search.h"
#include "features/reader/presentation/reader_colors.h"
#include "features/reader/presentation/reader_drawer.h"
#include "features/story/domain/chapter_numbering.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace inkvale {

class ReaderLocalStateRepository;
class StoryWorkspaceRepository;

// The chapter editor's colours of the one drawer: the palette's surface, text, muted text and
// accent, the divider at 58 %; the search field is filled with the divider at 32 %.
ReaderColors readerEditorDrawerColors(const ReaderEditorPalette &palette);
QColor readerEditorDrawerFieldFill(const ReaderEditorPalette &palette);

// Finds a text in every chapter of a work: the open chapter in the editor's unsaved text,
// the others in their stored Markdown, read and scanned off the UI thread a few at a time
// and merged here in chapter order. Fails when the chapters cannot be listed or read. Stops
// early, with what it has, once `stillWanted` answers false.
QCoro::Task<ReaderEditorSearchOutcome> runReaderEditorSearch(std::shared_ptr<StoryWorkspaceRepository> repository,
                                                             QString workId, QString openChapterId,
                                                             std::optional<QString> openChapterText, QString query,
                                                             bool autoNumbering, ChapterNumberStyle style,
                                                             QString languageCode,
                                                             std::function<bool()> stillWanted = {});

// What a work's drawer reads: its chapters, titled by the work's numbering and counted in
// words; the reader state's bookmarks and annotations of the work; the search above.
struct ReaderEditorDrawerLists {
    std::shared_ptr<StoryWorkspaceRepository> repository;
    std::shared_ptr<ReaderLocalStateRepository> readerStateRepository;
    QString workId;
    QString chapterId;
    bool autoChapterNumbering = false;
    ChapterNumberStyle chapterNumberStyle = ChapterNumberStyle::chapterArabic;
    // The open chapter's text as the editor holds it, unsaved edits included.
    std::function<std::optional<QString>()> searchSourceText;
};

// The loaders and the search of a work's drawer; the choices are the page's to fill in.
ReaderWorkDrawerSource readerEditorDrawerSource(const ReaderEditorDrawerLists &lists);

} // namespace inkvale
