#pragma once

#include "shared/domain/app_exception.h"

namespace inkvale {

// A portable backup, or a part of it, that breaks the format's rules. Its message is the
// reason's code ("portable_backup_path_invalid", ...). A kind of its own: callers tell it
// from state errors and from JSON type errors by its type.
class PortableBackupFormatError : public AppException {
public:
    explicit PortableBackupFormatError(QString code) : AppException(QStringLiteral("format_error"), std::move(code)) {}
};

} // namespace inkvale
