/*
 * Builds the readable message for a failed file operation and keeps its parts for callers to
 * query.
 */
#include "shared/data/file_system_exception.h"

#include <cstring>

namespace inkvale {

// The base class is initialised before the members, so the message is formatted while operation
// and path still hold their text.
FileSystemException::FileSystemException(QString operation, QString path, int osError)
    : AppException(QStringLiteral("file_system_error"),
                   QStringLiteral("%1 failed for %2: %3 (errno %4)")
                       .arg(operation, path, QString::fromLocal8Bit(std::strerror(osError)))
                       .arg(osError)),
      _operation(std::move(operation)), _path(std::move(path)), _osError(osError) {}

FileSystemException::FileSystemException(QString operation, QString path, QString reason)
    : AppException(QStringLiteral("file_system_error"), QStringLiteral("%1 failed for %2: %3").arg(operation, path, reason)),
      _operation(std::move(operation)), _path(std::move(path)) {}

} // namespace inkvale
