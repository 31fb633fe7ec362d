#pragma once

#include "features/reader/domain/reader_records.h"
#include "features/reader/domain/reader_style_state.h"
#include "shared/data/json_support.h"

#include <QList>
#include <QString>

#include <optional>

namespace inkvale {

// The stored JSON forms of the reader's state rows. Writers give the keys in their stored
// order; readers never fail: what cannot be read gives none or an empty list, and the next
// write replaces it.
namespace reader_state_json {

Json progressToJson(const ReaderProgressSnapshot &progress);
// Needs a "chapterId" text and an integer "updatedAt"; the work id comes from the row's key.
std::optional<ReaderProgressSnapshot> progressFromText(const QString &text, const QString &workId);

Json bookmarksToJson(const QList<ReaderBookmarkSnapshot> &bookmarks);
// Readable elements only, newest createdAt first.
QList<ReaderBookmarkSnapshot> bookmarksFromText(const QString &text, const QString &workId);

Json annotationsToJson(const QList<ReaderAnnotationSnapshot> &annotations);
// Readable elements only, newest updatedAt first; an element of a wrongly typed anchor
// chapter, selection fallback or colour makes the whole row unreadable.
QList<ReaderAnnotationSnapshot> annotationsFromText(const QString &text, const QString &workId);

// All 31 keys: enumerations by name, absent texts as null, numbers as doubles except
// "maxColumnCount".
Json styleToJson(const ReaderStyleState &style);
// What a stored style record falls back to for each missing key, and how its custom font is
// read. The reader's rows and the chapter editor's record share one form and differ here.
struct StyleDecoding {
    ReaderStyleState missing;
    // The stored custom font as a catalogue font id (reader) or as a family name (editor).
    bool customFontAsFamily = false;

    static StyleDecoding readerRows();
    static StyleDecoding editorRecord();
};
// Missing keys take the decoding's fallbacks (not those of a new state); an enumeration or
// optional text of another type makes the whole record unreadable, and `failingKey` (when
// given) names that key, "<malformed>" or "<not an object>".
std::optional<ReaderStyleState> styleFromText(const QString &text, const StyleDecoding &decoding,
                                              QString *failingKey = nullptr);
std::optional<ReaderStyleState> styleFromText(const QString &text);

} // namespace reader_state_json
} // namespace inkvale
