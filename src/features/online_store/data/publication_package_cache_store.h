#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace inkvale {

// A stored package file as a listing sees it.
struct PublicationPackageCacheFile {
    QString key;
    // When it was last written, in milliseconds since the epoch.
    qint64 modifiedAtMs = 0;

    bool operator==(const PublicationPackageCacheFile &) const = default;
};

// A byte store of publication packages addressed by storage keys. A key is the account's
// cache key and the package digest, "<64 hex>_<64 hex>"; any other key is refused with
// "publication_cache_key_invalid" before the store touches a file.
class PublicationPackageCacheStore {
public:
    virtual ~PublicationPackageCacheStore() = default;

    // None when there is no such entry.
    virtual QCoro::Task<std::optional<QByteArray>> read(QString key) = 0;
    // Replaces the entry atomically: a reader sees the old bytes or the new ones.
    virtual QCoro::Task<> write(QString key, QByteArray bytes) = 0;
    // True when an entry existed and was removed.
    virtual QCoro::Task<bool> remove(QString key) = 0;
    // Removes everything; the number of files that were there, leftovers included.
    virtual QCoro::Task<int> clear() = 0;
    // Every stored entry with a valid key, in no particular order; leftovers are not entries.
    virtual QCoro::Task<QList<PublicationPackageCacheFile>> files() = 0;

    static bool isValidKey(const QString &key);
};

// One file "<key>.json.gz" per key in the folder "online_publications" of the application's
// cache folder. Holds no state: every instance works on the same folder.
class IoPublicationPackageCacheStore final : public PublicationPackageCacheStore {
public:
    // Packages are at most 16 MiB; a larger file is damaged or foreign and reads as none.
    static constexpr qint64 maxFileBytes = qint64(64) * 1024 * 1024;

    static QString folderPath();
    static QString filePath(const QString &key);

    QCoro::Task<std::optional<QByteArray>> read(QString key) override;
    QCoro::Task<> write(QString key, QByteArray bytes) override;
    QCoro::Task<bool> remove(QString key) override;
    QCoro::Task<int> clear() override;
    QCoro::Task<QList<PublicationPackageCacheFile>> files() override;
};

std::shared_ptr<PublicationPackageCacheStore> createPlatformPublicationPackageCacheStore();

} // namespace inkvale
