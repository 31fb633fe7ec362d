#pragma once

#include "features/story/data/chapter_document_store.h"

#include <memory>

namespace inkvale {

// The store of this platform: the file store over "plumet_workspace" in the
// application-support folder. None where there is no file system (never on desktop).
std::shared_ptr<ChapterDocumentStore> createPlatformChapterDocumentStore();

// "<application-support>/plumet_workspace".
QString chapterWorkspaceRoot();

} // namespace inkvale
