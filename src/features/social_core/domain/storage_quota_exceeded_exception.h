#pragma once

#include "features/social_core/domain/server_error_codes.h"

namespace inkvale {

// The server reported that the account's storage space is full. Its text is the message,
// in the language current when it was raised.
class StorageQuotaExceededException : public AppException {
public:
    StorageQuotaExceededException();

    static QString defaultMessage();
};

} // namespace inkvale
