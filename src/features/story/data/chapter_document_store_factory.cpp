/*
 * Wires the file-backed chapter store to its root folder, handing over the path function itself,
 * so the support directory is not looked up here.
 */
#include "features/story/data/chapter_document_store_factory.h"

#include "app/platform/app_paths.h"
#include "features/story/data/chapter_document_file_store.h"

namespace inkvale {

QString chapterWorkspaceRoot() {
    return AppPaths::applicationSupportDirectory() + QStringLiteral("/plumet_workspace");
}

std::shared_ptr<ChapterDocumentStore> createPlatformChapterDocumentStore() {
    return std::make_shared<ChapterDocumentFileStore>(&chapterWorkspaceRoot);
}

} // namespace inkvale
