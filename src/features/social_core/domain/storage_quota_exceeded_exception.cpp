/*
 * Builds the exception from a fixed server code and a catalogue text; defaultMessage is static, so
 * it can run before the base class exists.
 */
#include "features/social_core/domain/storage_quota_exceeded_exception.h"

#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"

namespace inkvale {

StorageQuotaExceededException::StorageQuotaExceededException()
    : AppException(ServerErrorCodes::storageQuotaExceeded, defaultMessage()) {}

QString StorageQuotaExceededException::defaultMessage() {
    return appText(MessageKeys::storageQuotaExceededDefaultMessage);
}

} // namespace inkvale
