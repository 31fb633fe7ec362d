#include "app/shell/data_folder_lock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace inkvale {

std::unique_ptr<DataFolderLock> DataFolderLock::take(const QString &path, const std::function<void()> &betweenOpenAndLock) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray encoded = QFile::encodeName(path);
    // Close-on-exec: a child process must not keep the folder after this one has ended.
    const int descriptor = ::open(encoded.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (descriptor < 0) return nullptr;
    if (betweenOpenAndLock) betweenOpenAndLock();
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        ::close(descriptor);
        return nullptr;
    }
    // Who holds it, in the lines a lock file has always had: pid, program, host.
    const QByteArray holder = QByteArray::number(QCoreApplication::applicationPid()) + "\ninkvale\n" +
                              QSysInfo::machineHostName().toUtf8() + '\n';
    if (::ftruncate(descriptor, 0) == 0) {
        qsizetype written = 0;
        while (written < holder.size()) {
            const ssize_t step = ::pwrite(descriptor, holder.constData() + written, size_t(holder.size() - written), off_t(written));
            if (step <= 0) break;
            written += step;
        }
    }
    return std::unique_ptr<DataFolderLock>(new DataFolderLock(path, descriptor));
}

DataFolderLock::~DataFolderLock() { release(); }

void DataFolderLock::release() {
    if (_descriptor < 0) return;
    ::close(_descriptor);
    _descriptor = -1;
}

} // namespace inkvale
