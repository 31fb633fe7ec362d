#pragma once

#include "features/reader/domain/reader_records.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace inkvale {

// Turns one kind of book (a local work, a published revision, a store work) into the book
// the reader shows. Sources keep no state between calls.
class ReaderContentSource {
public:
    virtual ~ReaderContentSource() = default;
    // `chapterId` is the requested chapter (empty for none); `workId` the reader-state work id
    // of the route. The book holds every chapter; which carry their text depends on the source.
    virtual QCoro::Task<ReaderBookSnapshot> loadBook(QString chapterId, QString workId) = 0;
};

// "ebook" and "article" read as documents; every other genre or kind as a novel.
ReaderProfile readerProfileForKind(const QString &genreOrKind);

// Novel texts become reading text, off the UI thread; document texts stay as they are.
QCoro::Task<QString> readerChapterText(QString markdown, ReaderProfile profile);
QCoro::Task<QList<ReaderChapterSnapshot>> readerChapterTexts(QList<ReaderChapterSnapshot> chapters,
                                                             ReaderProfile profile);

// The requested chapter when the book has it, else the first one, else empty.
QString readerInitialChapterId(const QList<ReaderChapterSnapshot> &chapters, const QString &requested);

// A book whose chapters are all loaded: their texts made reading text, opening at the
// requested chapter (else the first).
QCoro::Task<ReaderBookSnapshot> readerLoadedBook(QList<ReaderChapterSnapshot> chapters, ReaderProfile profile,
                                                 QString requestedChapterId, QString workId, ReaderAccessMode mode);

} // namespace inkvale
