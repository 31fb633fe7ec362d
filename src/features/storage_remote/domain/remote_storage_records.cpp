/*
 * Turns an upload scene into the fixed text used in the upload URL's query.
 */
#include "features/storage_remote/domain/remote_storage_records.h"

namespace inkvale {

QString uploadSceneName(UploadScene scene) {
    switch (scene) {
    case UploadScene::avatar:
        return QStringLiteral("avatar");
    case UploadScene::community:
        return QStringLiteral("community");
    case UploadScene::cover:
        return QStringLiteral("cover");
    case UploadScene::feedback:
        return QStringLiteral("feedback");
    }
    // Reached just for a value outside the enumerators, such as a cast integer.
    return QStringLiteral("avatar");
}

} // namespace inkvale
