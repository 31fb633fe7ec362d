#pragma once

#include "features/editor/domain/editor_document.h"
#include "features/editor/domain/text_selection.h"
#include "features/reader/domain/reader_records.h"

#include <QString>

#include <optional>

namespace inkvale {

// An editor selection turned into a reader annotation's anchor: the selection must lie in one
// block and hold more than blank text; offsets are measured in the chapter's reader text (the
// trimmed non-blank blocks joined by "\n\n"), so the reader and the editor place it alike.
struct ChapterAnnotationSelection {
    static constexpr int contextLength = 24;

    // Trimmed.
    QString selectedText;
    ReaderAnchor anchor;

    bool operator==(const ChapterAnnotationSelection &) const = default;

    // None for a collapsed selection, one spanning blocks, a blank one or one whose block is
    // not in the reader text. The locator quotes the untrimmed reader text, carries 24 units
    // of context each side (never cutting a surrogate pair), no content hash and version 1.
    static std::optional<ChapterAnnotationSelection> resolve(const EditorDocument &document,
                                                             const std::optional<TextSelection> &selection,
                                                             const QString &chapterId);
};

} // namespace inkvale
