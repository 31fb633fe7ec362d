#pragma once

#include "features/reader/data/reader_content_source.h"

#include <memory>

namespace inkvale {

class StoryRepository;

// One published revision of a local work, every chapter loaded.
class PublishedRevisionReaderContentSource final : public ReaderContentSource {
public:
    // `revisionId` is empty when the route names none.
    PublishedRevisionReaderContentSource(std::shared_ptr<StoryRepository> story, QString revisionId);

    // A missing revision or work fails with the story repository's error.
    QCoro::Task<ReaderBookSnapshot> loadBook(QString chapterId, QString workId) override;

private:
    std::shared_ptr<StoryRepository> _story;
    QString _revisionId;
};

} // namespace inkvale
