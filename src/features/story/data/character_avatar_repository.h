#pragma once

#include "app/platform/app_clock.h"
#include "features/user/domain/online_avatar.h"
#include "shared/data/http_transport.h"
#include "shared/data/json_support.h"

#include <QByteArray>
#include <QDateTime>
#include <QRandomGenerator>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace inkvale {

class AppPreferences;
class RemoteStorageRepository;
class UserAuthRepository;

// One entry of the uploaded-avatar manifest.
struct CharacterAvatarAsset {
    std::optional<QString> remoteUrl;
    QString localPath;
    // Local time.
    QDateTime createdAt;

    // Nothing unless "localPath" is a non-blank string; a "createdAt" that does not parse is
    // the epoch.
    static std::optional<CharacterAvatarAsset> fromJson(const Json &json);
    // "remoteUrl", "localPath", "createdAt" (ISO-8601 local time without zone), in this order.
    Json toJson() const;
    bool operator==(const CharacterAvatarAsset &) const = default;
};

struct CharacterAvatarRepositoryOptions {
    std::shared_ptr<AppClock> clock = AppClock::system();
    // Writes avatar bytes under a name taken from `fileName`; returns the full path.
    std::function<QString(const QByteArray &bytes, const QString &fileName)> saveBinary;
    std::function<std::shared_ptr<AppPreferences>()> openPreferences;
    // The picture at that address, or nothing; the default downloads it (see the class).
    std::function<QCoro::Task<std::optional<QByteArray>>(QUrl url)> fetchRemoteBytes;
    qint64 fetchTimeoutMs = 8'000;
    // Plain http to 127.0.0.1 or localhost is accepted too (for a local test server).
    bool allowLoopbackHttp = false;
};

// Finds and stores character avatars: the back end's preset catalogue, local copies of
// remote pictures (so a character keeps its avatar offline), uploads of the author's own
// pictures, and the manifest of uploaded avatars in the preferences store. Avatar files are
// never deleted here.
//
// Downloads accept https only, follow at most five redirects (each checked the same way),
// stop reading past 5 MiB and keep only bytes that decode as a picture; anything else leaves
// the remote address as it was.
class CharacterAvatarRepository {
public:
    static constexpr QLatin1StringView manifestKey{"story.characterAvatar.uploadedManifest.v1"};
    static constexpr qint64 maxDownloadBytes = 5 * 1024 * 1024;
    // The manifest keeps the newest entries only; the files stay.
    static constexpr int maxManifestEntries = 500;

    CharacterAvatarRepository(std::shared_ptr<UserAuthRepository> auth, std::shared_ptr<RemoteStorageRepository> uploads,
                              CharacterAvatarRepositoryOptions options = {});
    ~CharacterAvatarRepository();

    QCoro::Task<QList<OnlineAvatarCategory>> listAvatarCategories();
    QCoro::Task<OnlineAvatarPage> listAvatarsByCategory(qint64 categoryId, int start = 0);
    // A random preset avatar for the gender, copied locally when possible; nothing when the
    // catalogue has none. Catalogue failures pass on.
    QCoro::Task<std::optional<QString>> pickRandomOnlineAvatarUri(std::optional<QString> gender);
    // A local copy of a remote picture, or the trimmed text itself (a local path, or a picture
    // that could not be copied).
    QCoro::Task<QString> resolveLocalAvatarUri(QString uri);
    // Saves locally, then tries the upload; returns the local path. Only a failed local save
    // fails.
    QCoro::Task<QString> uploadAvatarImage(QByteArray bytes, QString fileName);
    // Uploads the account's own avatar and returns its remote URL; upload failures pass on.
    QCoro::Task<QString> uploadAccountAvatarImage(QByteArray bytes, QString fileName);
    QList<CharacterAvatarAsset> listUploadedAvatarAssets() const;

    static QString fileNameForRemoteAvatar(const QUrl &url, qint64 nowMs);

private:
    QCoro::Task<std::optional<QByteArray>> _fetchRemoteAvatarBytes(QUrl url);
    QCoro::Task<QString> _upload(QByteArray bytes, QString fileName);
    bool _acceptsAddress(const QUrl &url) const;
    void _cacheUploadedAvatar(const QString &localPath, const std::optional<QString> &remoteUrl);
    QString _save(const QByteArray &bytes, const QString &fileName);

    std::shared_ptr<UserAuthRepository> _auth;
    std::shared_ptr<RemoteStorageRepository> _uploads;
    CharacterAvatarRepositoryOptions _options;
    std::unique_ptr<HttpTransport> _transport;
    QRandomGenerator _random;
};

} // namespace inkvale
