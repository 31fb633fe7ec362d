#include "shared/data/file_task.h"

#include <QThreadPool>

namespace inkvale {

namespace {
// Destroyed at process exit after waiting for the writes still running.
class FileTaskThreadPool : public QThreadPool {
public:
    FileTaskThreadPool() {
        setMaxThreadCount(4);
        setObjectName(QStringLiteral("file-tasks"));
    }
};
Q_GLOBAL_STATIC(FileTaskThreadPool, fileTaskThreadPool)
} // namespace

QThreadPool *fileTaskPool() { return fileTaskThreadPool(); }

} // namespace inkvale
