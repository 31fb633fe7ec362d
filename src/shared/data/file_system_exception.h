#pragma once

#include "shared/domain/app_exception.h"

#include <QString>

namespace inkvale {

// A failed file-system call: which operation, on which path, and the system's error.
class FileSystemException : public AppException {
public:
    FileSystemException(QString operation, QString path, int osError);
    FileSystemException(QString operation, QString path, QString reason);

    const QString &operation() const { return _operation; }
    const QString &path() const { return _path; }
    // The errno value, 0 when the failure came without one.
    int osError() const { return _osError; }

private:
    QString _operation;
    QString _path;
    int _osError = 0;
};

} // namespace inkvale
