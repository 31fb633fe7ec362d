#pragma once

#include "features/reader/data/reader_content_source.h"

#include <memory>

namespace inkvale {

class StoryWorkspaceRepository;

// A local work of the author. Only the requested chapter carries its text; the page reads
// the others later through loadChapterContent.
class StoryReaderContentSource final : public ReaderContentSource {
public:
    // `languageCode` is the interface language when the source is made; it chooses the form
    // of the chapter number labels.
    StoryReaderContentSource(std::shared_ptr<StoryWorkspaceRepository> works, QString languageCode);

    // Fails with the state error "Work not found: <workId>" for a missing work.
    QCoro::Task<ReaderBookSnapshot> loadBook(QString chapterId, QString workId) override;
    // One chapter's reading text; a missing work counts as a novel.
    QCoro::Task<QString> loadChapterContent(QString chapterId, QString workId);

    const QString &languageCode() const { return _languageCode; }

private:
    // The body, else the newest snapshot, else empty; normalised for novels.
    static QCoro::Task<QString> _readChapterText(std::shared_ptr<StoryWorkspaceRepository> works, QString chapterId,
                                                 ReaderProfile profile);

    std::shared_ptr<StoryWorkspaceRepository> _works;
    QString _languageCode;
};

} // namespace inkvale
