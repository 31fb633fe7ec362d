#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace inkvale {

// Ownership of a data folder that the kernel alone decides: one lock file, never deleted,
// opened without O_EXCL and held with flock(LOCK_EX | LOCK_NB) for the life of the process.
// The kernel lets go however the process ends, so a lock is never stale and there is nothing
// to take over; the pid written into the file only tells who holds it.
class DataFolderLock {
public:
    // The lock when this process could take it, else nothing. `betweenOpenAndLock` runs once
    // the file is open and before it is locked (a test holds a launch there).
    static std::unique_ptr<DataFolderLock> take(const QString &path,
                                                const std::function<void()> &betweenOpenAndLock = {});
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock &) = delete;
    DataFolderLock &operator=(const DataFolderLock &) = delete;

    // Lets go at once; the file stays for the next holder.
    void release();
    const QString &path() const { return _path; }

private:
    DataFolderLock(QString path, int descriptor) : _path(std::move(path)), _descriptor(descriptor) {}

    QString _path;
    int _descriptor = -1;
};

} // namespace inkvale
