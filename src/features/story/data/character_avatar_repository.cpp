/*
 * Gets character pictures from the catalogue, a remote address or an upload into local files, and
 * records each copy in a JSON list in the preferences. Random picks go through the same copying
 * step as any remote address, and both that step and the uploads end by saving the bytes and then
 * adding a manifest entry. A failed copy falls back to the remote address, so a character still
 * has something to show. Network calls are awaited, while saving and the manifest update run
 * without suspending.
 */
#include "features/story/data/character_avatar_repository.h"

#include "app/platform/app_preferences.h"
#include "features/storage_remote/domain/remote_storage_repository.h"
#include "features/story/data/character_avatar_binary.h"
#include "features/story/domain/story_refusal.h"
#include "features/user/domain/default_avatar_picker.h"
#include "features/user/domain/user_auth_repository.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkRequest>
#include <QSvgRenderer>

#include <algorithm>

namespace inkvale {

namespace {

// Counts redirects, not requests: the fetch loop may send six requests, the first and five more.
constexpr int avatarMaxRedirects = 5;

QString avatarLocalTimeText(const QDateTime &time) {
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

// Decodes the whole picture instead of trusting a header or a content type. SVG gets its own
// attempt because QImageReader reads it only when the matching image plugin is installed.
bool avatarBytesDecode(const QByteArray &bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (!reader.read().isNull()) return true;
    QSvgRenderer svg(bytes);
    return svg.isValid();
}

} // namespace

std::optional<CharacterAvatarAsset> CharacterAvatarAsset::fromJson(const Json &json) {
    if (!json.is_object()) return std::nullopt;
    const auto local = json.find("localPath");
    if (local == json.end() || !local->is_string()) return std::nullopt;
    CharacterAvatarAsset asset;
    asset.localPath = TextRules::trim(QString::fromStdString(local->get<std::string>()));
    if (asset.localPath.isEmpty()) return std::nullopt;
    // A missing, null, non-text or blank remote address leaves the field unset without rejecting
    // the entry; only the local path is required.
    const auto remote = json.find("remoteUrl");
    if (remote != json.end() && remote->is_string()) {
        const QString url = TextRules::trim(QString::fromStdString(remote->get<std::string>()));
        if (!url.isEmpty()) asset.remoteUrl = url;
    }
    const auto created = json.find("createdAt");
    QDateTime time;
    if (created != json.end() && created->is_string()) {
        time = QDateTime::fromString(QString::fromStdString(created->get<std::string>()).trimmed(), Qt::ISODateWithMs);
    }
    // Text without a zone, as toJson writes it, is parsed as local time, so a stored entry reads
    // back with the same clock time.
    asset.createdAt = time.isValid() ? time.toLocalTime() : QDateTime::fromMSecsSinceEpoch(0).toLocalTime();
    return asset;
}

Json CharacterAvatarAsset::toJson() const {
    Json json = Json::object();
    json["remoteUrl"] = remoteUrl ? Json(remoteUrl->toStdString()) : Json(nullptr);
    json["localPath"] = localPath.toStdString();
    json["createdAt"] = avatarLocalTimeText(createdAt).toStdString();
    return json;
}

// The transport is built from `_options.clock` after `options` has been moved into the member, so
// `_options` must stay declared before `_transport` in the class.
CharacterAvatarRepository::CharacterAvatarRepository(std::shared_ptr<UserAuthRepository> auth,
                                                     std::shared_ptr<RemoteStorageRepository> uploads,
                                                     CharacterAvatarRepositoryOptions options)
    : _auth(std::move(auth)),
      _uploads(std::move(uploads)),
      _options(std::move(options)),
      _transport(std::make_unique<HttpTransport>(_options.clock)),
      _random(QRandomGenerator::global()->generate()) {
    if (!_options.saveBinary) {
        // The closure holds its own share of the clock instead of capturing `this`, so it does not
        // depend on where the options live.
        const auto clock = _options.clock;
        _options.saveBinary = [clock](const QByteArray &bytes, const QString &fileName) {
            return savePlatformCharacterAvatarBinary(bytes, fileName, clock->nowMs());
        };
    }
    if (!_options.openPreferences) _options.openPreferences = [] { return AppPreferences::shared(); };
}

CharacterAvatarRepository::~CharacterAvatarRepository() = default;

QCoro::Task<QList<OnlineAvatarCategory>> CharacterAvatarRepository::listAvatarCategories() {
    co_return co_await _auth->listAvatarCategories();
}

QCoro::Task<OnlineAvatarPage> CharacterAvatarRepository::listAvatarsByCategory(qint64 categoryId, int start) {
    co_return co_await _auth->listAvatarsByCategory(categoryId, start, 50);
}

QCoro::Task<std::optional<QString>> CharacterAvatarRepository::pickRandomOnlineAvatarUri(std::optional<QString> gender) {
    // Both loaders are named locals, so they live in this coroutine's frame until the pick
    // finishes. The second is itself a coroutine that reaches `this` through its closure, which
    // has to outlive every suspension.
    const AvatarCategoryLoader categories = [this]() { return listAvatarCategories(); };
    const AvatarItemLoader items = [this](qint64 categoryId) -> QCoro::Task<QList<OnlineAvatarItem>> {
        // Starts at 0 for each category asked for, so a pick draws on the first page only.
        const OnlineAvatarPage page = co_await listAvatarsByCategory(categoryId, 0);
        co_return page.items;
    };
    const std::optional<QString> url = co_await pickCharacterAvatarUrlPaged(std::move(gender), categories, items, &_random);
    if (!url) co_return std::nullopt;
    co_return co_await resolveLocalAvatarUri(*url);
}

QCoro::Task<QString> CharacterAvatarRepository::resolveLocalAvatarUri(QString uri) {
    const QString trimmed = TextRules::trim(uri);
    if (trimmed.isEmpty()) co_return trimmed;
    const QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Local paths leave here unchanged, so passing in an address that was already resolved does no
    // work and adds no manifest entry.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) co_return trimmed;
    try {
        std::optional<QByteArray> bytes;
        // An injected fetcher replaces the whole download, so the address, size and picture checks
        // of _fetchRemoteAvatarBytes do not run for its bytes.
        if (_options.fetchRemoteBytes) {
            bytes = co_await _options.fetchRemoteBytes(url);
        } else {
            bytes = co_await _fetchRemoteAvatarBytes(url);
        }
        if (!bytes || bytes->isEmpty()) co_return trimmed;
        const QString localPath = _save(*bytes, fileNameForRemoteAvatar(url, _options.clock->nowMs()));
        _cacheUploadedAvatar(localPath, trimmed);
        co_return localPath;
    } catch (const std::exception &) {
        // Covers a failed save as well as a failed fetch: either way the caller keeps the address
        // it passed in, trimmed.
        co_return trimmed;
    }
}

QCoro::Task<QString> CharacterAvatarRepository::uploadAvatarImage(QByteArray bytes, QString fileName) {
    // Saving comes first and outside the try, so a full disk reaches the caller, and a failed
    // upload can no longer cost the picture.
    const QString localPath = _save(bytes, fileName);
    std::optional<QString> remoteUrl;
    try {
        const QString url = TextRules::trim(co_await _upload(bytes, fileName));
        if (!url.isEmpty()) remoteUrl = url;
    } catch (const std::exception &) {
        // The character keeps its local copy; the manifest shows the upload did not happen.
    }
    _cacheUploadedAvatar(localPath, remoteUrl);
    co_return localPath;
}

QCoro::Task<QString> CharacterAvatarRepository::uploadAccountAvatarImage(QByteArray bytes, QString fileName) {
    // The reverse order of uploadAvatarImage: here the remote address is the result, so a failed
    // upload or a blank address ends the call before a local file or manifest entry is made.
    const QString remoteUrl = TextRules::trim(co_await _upload(bytes, fileName));
    if (remoteUrl.isEmpty()) throw StoryRefusal(StoryRefusal::avatarUploadWithoutAddress);
    const QString localPath = _save(bytes, fileName);
    _cacheUploadedAvatar(localPath, remoteUrl);
    co_return remoteUrl;
}

QList<CharacterAvatarAsset> CharacterAvatarRepository::listUploadedAvatarAssets() const {
    QList<CharacterAvatarAsset> assets;
    const std::optional<QString> stored = _options.openPreferences()->getString(manifestKey);
    if (!stored || TextRules::isBlank(*stored)) return assets;
    const std::optional<Json> list = json::tryParse(*stored);
    if (!list || !list->is_array()) return assets;
    // Entries that do not parse are skipped, not fatal. Since _cacheUploadedAvatar rewrites the
    // manifest from this list, they vanish from storage with the next save.
    for (const Json &entry : *list) {
        if (const auto asset = CharacterAvatarAsset::fromJson(entry)) assets << *asset;
    }
    return assets;
}

QString CharacterAvatarRepository::fileNameForRemoteAvatar(const QUrl &url, qint64 nowMs) {
    const QStringList segments = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (segments.isEmpty()) return QStringLiteral("avatar-%1.png").arg(nowMs);
    return segments.last();
}

// The ticket must come first, because the upload is made against it; a failure in either step
// passes to the caller.
QCoro::Task<QString> CharacterAvatarRepository::_upload(QByteArray bytes, QString fileName) {
    const UploadTicket ticket = co_await _uploads->createUploadTicket(fileName, UploadScene::avatar);
    const RemoteObjectDescriptor uploaded = co_await _uploads->uploadFile(bytes, QStringLiteral("image/png"), ticket);
    co_return uploaded.url;
}

QString CharacterAvatarRepository::_save(const QByteArray &bytes, const QString &fileName) {
    return _options.saveBinary(bytes, fileName);
}

bool CharacterAvatarRepository::_acceptsAddress(const QUrl &url) const {
    const QString scheme = url.scheme().toLower();
    if (url.host().isEmpty()) return false;
    if (scheme == QLatin1String("https")) return true;
    const QString host = url.host().toLower();
    return scheme == QLatin1String("http") && _options.allowLoopbackHttp &&
           (host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost"));
}

QCoro::Task<std::optional<QByteArray>> CharacterAvatarRepository::_fetchRemoteAvatarBytes(QUrl url) {
    // One deadline covers all hops. With 8000 ms allowed and 3000 ms spent on the first answer,
    // the next request gets 5000 ms; the floor of 1 below keeps a spent budget from becoming a
    // zero or negative timeout.
    const qint64 deadline = _options.clock->nowMs() + _options.fetchTimeoutMs;
    for (int hop = 0; hop <= avatarMaxRedirects; ++hop) {
        if (!_acceptsAddress(url)) co_return std::nullopt;
        HttpExchange exchange;
        // Each hop is checked like the first address, so a redirect cannot leave https: the
        // transport follows none itself.
        exchange.request = QNetworkRequest(url);
        exchange.maxBytes = maxDownloadBytes;
        exchange.timeoutMs = std::max<qint64>(1, deadline - _options.clock->nowMs());
        const HttpAnswer answer = co_await _transport->send(std::move(exchange));
        if (answer.failure != HttpAnswer::Failure::none) co_return std::nullopt;
        const int status = answer.status;
        const std::optional<QByteArray> location = answer.header("Location");
        if (status >= 300 && status < 400 && location) {
            url = url.resolved(QUrl::fromEncoded(*location));
            continue;
        }
        const QByteArray &body = answer.body;
        // A redirect status without a Location header also ends here, as does any other status
        // than 200, even a successful one.
        if (status != 200 || body.isEmpty() || !avatarBytesDecode(body)) co_return std::nullopt;
        co_return body;
    }
    // Reached when the sixth answer is still a redirect.
    co_return std::nullopt;
}

void CharacterAvatarRepository::_cacheUploadedAvatar(const QString &localPath, const std::optional<QString> &remoteUrl) {
    // Read, change and write in one go on the UI thread, with no suspension in between, so
    // overlapping saves are applied one after the other and none is lost.
    const std::shared_ptr<AppPreferences> preferences = _options.openPreferences();
    const QList<CharacterAvatarAsset> previous = listUploadedAvatarAssets();
    Json list = Json::array();
    const CharacterAvatarAsset added{remoteUrl, localPath, QDateTime::fromMSecsSinceEpoch(_options.clock->nowMs())};
    // The new entry goes in first and older ones follow in their stored order, which keeps the
    // list newest first and makes the size limit drop the oldest.
    list.push_back(added.toJson());
    for (const CharacterAvatarAsset &asset : previous) {
        // The new entry counts towards the limit, so at most 499 of the earlier ones are kept.
        if (list.size() >= std::size_t(maxManifestEntries)) break;
        // An older entry for the same file or the same remote address gives way to the new one, so
        // copying one picture again moves it to the front instead of listing it twice.
        if (asset.localPath == localPath || asset.remoteUrl == remoteUrl) continue;
        list.push_back(asset.toJson());
    }
    preferences->setValue(manifestKey, QString::fromStdString(list.dump()));
    preferences->sync();
}

} // namespace inkvale
