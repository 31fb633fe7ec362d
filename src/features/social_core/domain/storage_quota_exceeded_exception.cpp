#include "features/social_core/domain/storage_quota_exceeded_exception.h"

#include "app/platform/platform_profile.h"

namespace inkvale {

StorageQuotaExceededException::StorageQuotaExceededException()
    : AppException(ServerErrorCodes::storageQuotaExceeded, defaultMessage()) {}

QString StorageQuotaExceededException::defaultMessage() {
    return AppLanguage::isChinese() ? QStringLiteral("存储空间已满，请清理不需要的文件后重试。")
                                    : QStringLiteral("Your storage space is full. Clean up files you no longer need and try again.");
}

} // namespace inkvale
