#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace inkvale {

class ReaderLocalStateRepository;
class StoryRepository;

// Turns the reader's underline annotations of a work into foreshadowing blocks. Running it
// again creates nothing for annotations already imported.
class ForeshadowingAnnotationImporter {
public:
    ForeshadowingAnnotationImporter(std::shared_ptr<StoryRepository> repository,
                                    std::shared_ptr<ReaderLocalStateRepository> readerState);

    // How many blocks were created; 0 when the annotations cannot be loaded and for a sample
    // work. A failure while creating a block ends the import with it (blocks made before it
    // stay). One run per work of a database at a time: a call while one runs awaits it and
    // gets its count.
    QCoro::Task<int> importMissing(QString workId);

private:
    std::shared_ptr<StoryRepository> _repository;
    std::shared_ptr<ReaderLocalStateRepository> _readerState;
};

} // namespace inkvale
