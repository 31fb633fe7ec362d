/*
 * Searches Unsplash and Pixabay for photos and fetches the pictures their answers name. A search
 * builds a URL holding the access key, sends it through _get, insists on status 200, decodes the
 * JSON and hands it to a static parser that turns hits into SharedOnlinePicture values. The page
 * and editor parsers fail on a member of the wrong type, while the cover readers take it as text.
 * Picture bytes go another way, through the shared NetworkImageLoader, with one cancellation token
 * for downloads and one for thumbnails. The coroutines copy the members they need before waiting
 * and read none afterwards.
 */
#include "shared/data/photo_search_client.h"

#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/data/file_task.h"
#include "shared/domain/text_rules.h"

#include <QMetaEnum>
#include <QNetworkReply>
#include <QUrlQuery>

#include <qcoro/qcoronetworkreply.h>

namespace inkvale {

namespace {

// Whatever is not unsplash reads as Pixabay, here as in _getJson and searchCoverPhotos, so a third
// provider would need its own case in each.
QString photoProviderName(PhotoSearchProvider provider) {
    return provider == PhotoSearchProvider::unsplash ? QStringLiteral("Unsplash") : QStringLiteral("Pixabay");
}

// The message names the member or shape that was expected, not the value received. Being
// [[noreturn]], it lets a plain if guard the code below it, which goes on to use the checked
// value.
[[noreturn]] void photoAnswerInvalid(const QString &what) {
    throw AppException(QStringLiteral("photo_search_invalid_answer"), QStringLiteral("unexpected answer: ") + what);
}

// A member that is absent or null reads as nothing; one of another type fails the page.
const Json *photoMember(const Json &object, const char *key, bool (Json::*isKind)() const noexcept, const char *kind) {
    // The result points into the object itself, so it is usable only while that Json lives
    // unchanged; the callers read it within the same call.
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    // isKind decides while kind only words the message, so the two must be changed together.
    // photoString relies on is_string having passed before it calls get<std::string>().
    if (!((*it).*isKind)()) photoAnswerInvalid(QStringLiteral("\"%1\" is not %2").arg(QLatin1String(key), QLatin1String(kind)));
    return &*it;
}

// Absent or null gives nullopt, but "" gives a present, empty string. Callers using value_or
// therefore fall back on absence, not on emptiness.
std::optional<QString> photoString(const Json &object, const char *key) {
    const Json *value = photoMember(object, key, &Json::is_string, "a string");
    return value ? std::optional<QString>(json::toQString(value->get<std::string>())) : std::nullopt;
}

// is_number lets fractions through too, and get<qint64>() then cuts them: 12.7 reads as 12.
std::optional<qint64> photoCount(const Json &object, const char *key) {
    const Json *value = photoMember(object, key, &Json::is_number, "a number");
    return value ? std::optional<qint64>(value->get<qint64>()) : std::nullopt;
}

const Json &photoObject(const Json &value) {
    if (!value.is_object()) photoAnswerInvalid(QStringLiteral("a hit is not an object"));
    return value;
}

// A wrong type in any member read here throws and so loses the whole page, not just this hit.
// Missing urls only leave imageUrl empty, which makes photoPictures drop the hit.
SharedOnlinePicture photoUnsplashPicture(const Json &value) {
    const Json &hit = photoObject(value);
    const Json *urls = photoMember(hit, "urls", &Json::is_object, "an object");
    const Json *user = photoMember(hit, "user", &Json::is_object, "an object");
    SharedOnlinePicture picture;
    picture.imageUrl = urls ? photoString(*urls, "regular").value_or(QString()) : QString();
    picture.thumbnailUrl = urls ? photoString(*urls, "thumb").value_or(QString()) : QString();
    // Three cases: no user at all credits the service, a user with a name is credited by it, and a
    // user without a name counts as an unknown author.
    if (!user) {
        picture.credit = appText(QString(MessageKeys::coverWorkUnsplashName));
    } else if (const auto name = photoString(*user, "name")) {
        picture.credit = appText(QString(MessageKeys::coverWorkUnsplashCredit), {{QStringLiteral("user"), *name}});
    } else {
        picture.credit = appText(QString(MessageKeys::coverWorkUnknownAuthor));
    }
    const Json *links = photoMember(hit, "links", &Json::is_object, "an object");
    picture.creditUrl = links ? photoString(*links, "html") : std::nullopt;
    // The photo's own page comes first, the user's page second. The fallback applies when html is
    // absent or null; an html of "" counts as found.
    if (!picture.creditUrl && user) {
        if (const Json *userLinks = photoMember(*user, "links", &Json::is_object, "an object")) {
            picture.creditUrl = photoString(*userLinks, "html");
        }
    }
    return picture;
}

// Unlike photoUnsplashPicture, this leaves creditUrl unset and uses the credit without passing it
// through appText.
SharedOnlinePicture photoUnsplashEditorPicture(const Json &value) {
    const Json &hit = photoObject(value);
    const Json *urls = photoMember(hit, "urls", &Json::is_object, "an object");
    const Json *user = photoMember(hit, "user", &Json::is_object, "an object");
    SharedOnlinePicture picture;
    picture.imageUrl = urls ? photoString(*urls, "regular").value_or(QString()) : QString();
    if (urls) {
        const auto small = photoString(*urls, "small");
        // thumb is looked up, and its type checked, only when small is absent or null. A small of
        // "" is kept, so the thumbnail is then empty.
        picture.thumbnailUrl = TextRules::trim(small ? *small : photoString(*urls, "thumb").value_or(QString()));
    }
    const auto name = user ? photoString(*user, "name") : std::nullopt;
    picture.credit = name.value_or(QStringLiteral("Unsplash"));
    return picture;
}

SharedOnlinePicture photoPixabayPicture(const Json &value) {
    const Json &hit = photoObject(value);
    SharedOnlinePicture picture;
    // All three addresses are read before one is chosen, so a wrong type in any of them fails the
    // page even if another would have been used.
    const auto large = photoString(hit, "largeImageURL");
    const auto web = photoString(hit, "webformatURL");
    const auto preview = photoString(hit, "previewURL");
    // webformatURL backs up both sizes: a hit with nothing else gets it as picture and as
    // thumbnail.
    picture.imageUrl = large.value_or(web.value_or(QString()));
    picture.thumbnailUrl = preview.value_or(web.value_or(QString()));
    if (const auto user = photoString(hit, "user")) {
        picture.credit = appText(QString(MessageKeys::coverWorkPixabayCredit), {{QStringLiteral("user"), *user}});
    } else {
        picture.credit = appText(QString(MessageKeys::coverWorkUnknownAuthor));
    }
    // creditUrl has a value here even without pageURL, namely an empty string, whereas the
    // Unsplash reader leaves it unset. Having a value does not prove there is a link to open.
    picture.creditUrl = photoString(hit, "pageURL").value_or(QString());
    return picture;
}

// Shared loop of the strict page parsers: key names the list and rule reads one hit. An absent
// list gives no pictures. The service's order is kept, but dropped hits are not made up for: 28
// hits with one lacking its address give 27 pictures.
QList<SharedOnlinePicture> photoPictures(const Json &answer, const char *key, SharedOnlinePicture (*rule)(const Json &)) {
    QList<SharedOnlinePicture> pictures;
    if (const Json *hits = photoMember(answer, key, &Json::is_array, "a list")) {
        for (const Json &hit : *hits) {
            SharedOnlinePicture picture = rule(hit);
            if (!picture.imageUrl.isEmpty()) pictures.append(std::move(picture));
        }
    }
    return pictures;
}

// A member as text: strings as they are, other values in their JSON form, missing or null empty.
QString photoCoverText(const Json &object, const char *key) {
    // Lets the cover readers pass on whatever stands at urls or user. For "urls": 5 every lookup
    // gives empty text, so that hit is dropped instead of failing the answer.
    if (!object.is_object()) return {};
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return {};
    // Strings must bypass dump, which would put quotes round them; a number 42 becomes "42".
    return it->is_string() ? json::toQString(it->get<std::string>()) : json::dump(*it);
}

// Falls back on emptiness, where value_or in the strict readers falls back only on absence: with a
// largeImageURL of "" the cover still gets webformatURL.
QString photoCoverFirst(const QString &first, const QString &second) { return first.isEmpty() ? second : first; }

// A blank name is left out together with the separator; any other name is joined untrimmed.
QString photoCoverCredit(const QString &provider, const QString &name) {
    return TextRules::isBlank(name) ? provider : provider + QStringLiteral(" · ") + name;
}

QList<SharedOnlinePicture> photoCoverPictures(const Json &hits, SharedOnlinePicture (*rule)(const Json &)) {
    QList<SharedOnlinePicture> pictures;
    for (const Json &hit : hits) {
        // Checked before the rule runs, because both rules look up members of the hit at once. A
        // single entry that is not an object fails the whole list.
        if (!hit.is_object()) photoAnswerInvalid(QStringLiteral("a hit is not an object"));
        SharedOnlinePicture picture = rule(hit);
        if (!picture.imageUrl.isEmpty()) pictures.append(std::move(picture));
    }
    return pictures;
}

SharedOnlinePicture photoCoverUnsplashPicture(const Json &hit) {
    const auto urls = hit.find("urls");
    const auto user = hit.find("user");
    // Takes the place of a missing urls or user, so that photoCoverText finds nothing and returns
    // empty text. It has to be a named local living to the end of the function, since links may
    // refer to it.
    const Json none = Json::object();
    const Json &links = urls != hit.end() ? *urls : none;
    SharedOnlinePicture picture;
    picture.imageUrl = photoCoverText(links, "regular");
    picture.thumbnailUrl = photoCoverFirst(photoCoverText(links, "small"), photoCoverText(links, "thumb"));
    picture.credit = photoCoverCredit(QStringLiteral("Unsplash"), photoCoverText(user != hit.end() ? *user : none, "name"));
    return picture;
}

// Neither cover reader sets creditUrl, so cover pictures carry a credit text but no link.
SharedOnlinePicture photoCoverPixabayPicture(const Json &hit) {
    const QString web = photoCoverText(hit, "webformatURL");
    SharedOnlinePicture picture;
    picture.imageUrl = photoCoverFirst(photoCoverText(hit, "largeImageURL"), web);
    picture.thumbnailUrl = photoCoverFirst(photoCoverText(hit, "previewURL"), web);
    picture.credit = photoCoverCredit(QStringLiteral("Pixabay"), photoCoverText(hit, "user"));
    return picture;
}

// Fixed words are used instead of the reply's own error string, because Qt's strings can quote the
// request address and the search addresses carry the access key in their query. An unlisted error
// shows only its number.
QString photoNetworkErrorText(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::ConnectionRefusedError: return QStringLiteral("connection refused");
    case QNetworkReply::RemoteHostClosedError: return QStringLiteral("connection closed by the server");
    case QNetworkReply::HostNotFoundError: return QStringLiteral("host not found");
    case QNetworkReply::TimeoutError: return QStringLiteral("timed out");
    case QNetworkReply::OperationCanceledError: return QStringLiteral("cancelled");
    case QNetworkReply::SslHandshakeFailedError: return QStringLiteral("secure connection failed");
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError: return QStringLiteral("network unavailable");
    case QNetworkReply::InsecureRedirectError: return QStringLiteral("insecure redirect");
    case QNetworkReply::TooManyRedirectsError: return QStringLiteral("too many redirects");
    default: return QStringLiteral("network error %1").arg(int(error));
    }
}

} // namespace

PhotoSearchStatusError::PhotoSearchStatusError(PhotoSearchProvider provider, int status)
    : AppException(QStringLiteral("photo_search_status"),
                   QStringLiteral("%1 %2").arg(photoProviderName(provider)).arg(status), status),
      _provider(provider) {}

// Two separate tokens let abortDownloads() end the downloads while the grid's thumbnails go on
// loading.
PhotoSearchClient::PhotoSearchClient(PhotoSearchConfig config, QObject *parent)
    : QObject(parent), _config(std::move(config)), _downloads(std::make_shared<NetworkImageCancellation>()),
      _thumbnails(std::make_shared<NetworkImageCancellation>()) {}

// The destructor body runs before the members are destroyed, so the transport and both tokens can
// still be used for the abort.
PhotoSearchClient::~PhotoSearchClient() { abortAll(); }

void PhotoSearchClient::abortDownloads() {
    // A running download holds its own pointer to the token it started with. Cancelling that one
    // and then putting a new one in its place stops the earlier downloads and leaves later ones
    // untouched.
    _downloads->cancel();
    _downloads = std::make_shared<NetworkImageCancellation>();
}

void PhotoSearchClient::abortAll() {
    abortDownloads();
    _thumbnails->cancel();
    _thumbnails = std::make_shared<NetworkImageCancellation>();
    // Searches hold no token; they are ended at the transport they were sent through.
    _transport.abortAll();
}

QUrl PhotoSearchClient::unsplashRequestUrl(const QString &query, int page, int perPage) const {
    QUrl url = _config.unsplash.baseUrl;
    // Drops one trailing slash from the base path so that none is doubled: "/v1/" and "/v1" both
    // give "/v1/search/photos", and an empty path gives "/search/photos".
    url.setPath(url.path().chopped(url.path().endsWith(QLatin1Char('/')) ? 1 : 0) + QStringLiteral("/search/photos"));
    QUrlQuery parameters;
    parameters.addQueryItem(QStringLiteral("client_id"), _config.unsplash.accessKey);
    parameters.addQueryItem(QStringLiteral("query"), query);
    parameters.addQueryItem(QStringLiteral("order_by"), QStringLiteral("popular"));
    parameters.addQueryItem(QStringLiteral("page"), QString::number(page));
    parameters.addQueryItem(QStringLiteral("per_page"), QString::number(perPage));
    // The items are percent-encoded first, so StrictMode can take the text as it is. An "&" typed
    // into the query becomes %26 and cannot start another parameter.
    url.setQuery(parameters.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

// The page size is fixed at 32, against a default of 28 for Unsplash, so equal page numbers cover
// different ranges: page 2 starts at hit 33 here and at hit 29 there.
QUrl PhotoSearchClient::pixabayRequestUrl(const QString &query, int page) const {
    QUrl url = _config.pixabay.baseUrl;
    url.setPath(url.path().chopped(url.path().endsWith(QLatin1Char('/')) ? 1 : 0) + QStringLiteral("/api/"));
    QUrlQuery parameters;
    parameters.addQueryItem(QStringLiteral("key"), _config.pixabay.accessKey);
    parameters.addQueryItem(QStringLiteral("q"), query);
    parameters.addQueryItem(QStringLiteral("image_type"), QStringLiteral("photo"));
    parameters.addQueryItem(QStringLiteral("safesearch"), QStringLiteral("true"));
    parameters.addQueryItem(QStringLiteral("page"), QString::number(page));
    parameters.addQueryItem(QStringLiteral("per_page"), QStringLiteral("32"));
    parameters.addQueryItem(QStringLiteral("order"), QStringLiteral("popular"));
    parameters.addQueryItem(QStringLiteral("lang"), QStringLiteral("zh"));
    url.setQuery(parameters.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

QUrl PhotoSearchClient::coverUnsplashUrl(const QString &query) const {
    QUrl url = _config.unsplash.baseUrl;
    // The two endpoints name the number of photos differently, count for random and per_page for
    // search, and only the random request restricts the orientation. Path and parameters must
    // therefore switch on the same condition.
    const QString path = query.isEmpty() ? QStringLiteral("/photos/random") : QStringLiteral("/search/photos");
    url.setPath(url.path().chopped(url.path().endsWith(QLatin1Char('/')) ? 1 : 0) + path);
    QUrlQuery parameters;
    parameters.addQueryItem(QStringLiteral("client_id"), _config.unsplash.accessKey);
    if (query.isEmpty()) {
        parameters.addQueryItem(QStringLiteral("count"), QStringLiteral("18"));
        parameters.addQueryItem(QStringLiteral("orientation"), QStringLiteral("landscape"));
    } else {
        parameters.addQueryItem(QStringLiteral("query"), query);
        parameters.addQueryItem(QStringLiteral("order_by"), QStringLiteral("popular"));
        parameters.addQueryItem(QStringLiteral("per_page"), QStringLiteral("18"));
    }
    url.setQuery(parameters.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

QUrl PhotoSearchClient::coverPixabayUrl(const QString &query) const {
    QUrl url = _config.pixabay.baseUrl;
    url.setPath(url.path().chopped(url.path().endsWith(QLatin1Char('/')) ? 1 : 0) + QStringLiteral("/api/"));
    QUrlQuery parameters;
    parameters.addQueryItem(QStringLiteral("key"), _config.pixabay.accessKey);
    parameters.addQueryItem(QStringLiteral("image_type"), QStringLiteral("photo"));
    parameters.addQueryItem(QStringLiteral("orientation"), QStringLiteral("horizontal"));
    parameters.addQueryItem(QStringLiteral("safesearch"), QStringLiteral("true"));
    parameters.addQueryItem(QStringLiteral("order"), QStringLiteral("popular"));
    parameters.addQueryItem(QStringLiteral("per_page"), QStringLiteral("18"));
    parameters.addQueryItem(QStringLiteral("lang"), QStringLiteral("zh"));
    // Only a truly empty query is left out; one of spaces is still sent. The other parameters,
    // orientation and order among them, apply in both cases.
    if (!query.isEmpty()) parameters.addQueryItem(QStringLiteral("q"), query);
    url.setQuery(parameters.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

QList<SharedOnlinePicture> PhotoSearchClient::parseCoverUnsplash(const Json &answer) {
    // The random endpoint answers with a bare list, the search with an object holding "results".
    // An object without that member gives an empty list, not an error.
    if (answer.is_array()) return photoCoverPictures(answer, &photoCoverUnsplashPicture);
    if (!answer.is_object()) photoAnswerInvalid(QStringLiteral("the answer is neither a list nor an object"));
    const Json *results = photoMember(answer, "results", &Json::is_array, "a list");
    return results ? photoCoverPictures(*results, &photoCoverUnsplashPicture) : QList<SharedOnlinePicture>();
}

QList<SharedOnlinePicture> PhotoSearchClient::parseCoverPixabay(const Json &answer) {
    if (!answer.is_object()) photoAnswerInvalid(QStringLiteral("the answer is not an object"));
    const Json *hits = photoMember(answer, "hits", &Json::is_array, "a list");
    return hits ? photoCoverPictures(*hits, &photoCoverPixabayPicture) : QList<SharedOnlinePicture>();
}

// Request step of the cover searches. URL and provider must belong together, because the provider
// selects the key to mask in error texts and the name shown in a status error.
QCoro::Task<Json> PhotoSearchClient::_getJson(QUrl url, PhotoSearchProvider provider) {
    const QString secret = provider == PhotoSearchProvider::unsplash ? _config.unsplash.accessKey : _config.pixabay.accessKey;
    const Answer answer = co_await _get(url, 8LL * 1024 * 1024, secret);
    // The status is judged before decoding, so a refusal whose body is not JSON still surfaces
    // with its status number. Anything but 200 fails, 204 included.
    if (answer.status != 200) throw PhotoSearchStatusError(provider, answer.status);
    std::optional<Json> decoded = json::tryParseBytes(answer.body);
    if (!decoded) photoAnswerInvalid(QStringLiteral("the answer is not JSON"));
    co_return std::move(*decoded);
}

// The query is taken by value, as in the other tasks here: a reference could dangle once the
// caller has moved on while the request is still waiting.
QCoro::Task<QList<SharedOnlinePicture>> PhotoSearchClient::searchCoverPhotos(PhotoSearchProvider provider, QString query) {
    const bool unsplash = provider == PhotoSearchProvider::unsplash;
    // The same flag picks the URL and, after the wait, the parser; the two services' answers keep
    // their hits under different members.
    const QUrl url = unsplash ? coverUnsplashUrl(query) : coverPixabayUrl(query);
    const Json answer = co_await _getJson(url, provider);
    co_return unsplash ? parseCoverUnsplash(answer) : parseCoverPixabay(answer);
}

QCoro::Task<QImage> PhotoSearchClient::thumbnail(QString imageUrl) {
    const NetworkImagePolicy policy = _config.downloadPolicy();
    // Holding a copy ties this fetch to the token current at its start, even after abortAll() has
    // put a new one into the member.
    const std::shared_ptr<NetworkImageCancellation> cancellation = _thumbnails;
    QByteArray bytes;
    try {
        // A failed fetch ends as a null image, so one bad thumbnail does not raise an error in the
        // grid. download() has no such catch and passes the failure to its caller.
        bytes = co_await NetworkImageLoader::shared().fetch(imageUrl, policy, cancellation);
    } catch (const std::exception &) {
        co_return QImage();
    }
    const QImage image = co_await NetworkImageLoader::decodeOffThread(bytes, policy);
    co_return image;
}

QString PhotoSearchClient::_scrub(QString text) const {
    for (const QString &key : {_config.unsplash.accessKey, _config.pixabay.accessKey}) {
        // An unset key must be skipped: replacing an empty string would insert the stars before,
        // between and after all characters of the text.
        if (!key.isEmpty()) text.replace(key, QStringLiteral("***"));
    }
    return text;
}

// Turns transport failures into AppException and returns any other answer with its status, which
// the callers judge. The cap, 8 MiB for the searches, bounds what an answer may hold in memory.
QCoro::Task<PhotoSearchClient::Answer> PhotoSearchClient::_get(QUrl url, qint64 maxBytes, QString secret) {
    HttpExchange exchange;
    exchange.request = QNetworkRequest(url);
    // A picture service may move its answers, but never from https to plain http.
    exchange.request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // Qt counts this time from the last bytes moved, so it ends a stalled transfer after 30
    // seconds but not a slow one that keeps arriving.
    exchange.request.setTransferTimeout(timeoutMs);
    exchange.maxBytes = maxBytes;
    exchange.timeoutMs = 0;
    HttpAnswer reply = co_await _transport.send(std::move(exchange));
    // This must come before the general test below, which would also match and report an oversized
    // answer as a network error.
    if (reply.failure == HttpAnswer::Failure::tooLarge) {
        throw AppException(QStringLiteral("photo_download_too_large"), QStringLiteral("the answer is too large"));
    }
    if (reply.failure != HttpAnswer::Failure::none) {
        QString text = photoNetworkErrorText(reply.error);
        // The same empty-key guard as in _scrub, for the one key this request used.
        if (!secret.isEmpty()) text.replace(secret, QStringLiteral("***"));
        throw AppException(QStringLiteral("photo_search_network"), text);
    }
    co_return Answer{reply.status, std::move(reply.body)};
}

PhotoSearchPage PhotoSearchClient::parseUnsplashPage(const Json &answer) {
    if (!answer.is_object()) photoAnswerInvalid(QStringLiteral("the answer is not an object"));
    PhotoSearchPage page;
    page.pictures = photoPictures(answer, "results", &photoUnsplashPicture);
    // Counted by the service, so dropped hits do not lower it. A total that is not a number fails
    // the page even when its hits were readable.
    page.total = photoCount(answer, "total").value_or(0);
    return page;
}

PhotoSearchPage PhotoSearchClient::parseUnsplashEditorPage(const Json &answer) {
    if (!answer.is_object()) photoAnswerInvalid(QStringLiteral("the answer is not an object"));
    PhotoSearchPage page;
    page.pictures = photoPictures(answer, "results", &photoUnsplashEditorPicture);
    page.total = photoCount(answer, "total").value_or(0);
    return page;
}

PhotoSearchPage PhotoSearchClient::parsePixabayPage(const Json &answer) {
    if (!answer.is_object()) photoAnswerInvalid(QStringLiteral("the answer is not an object"));
    PhotoSearchPage page;
    page.pictures = photoPictures(answer, "hits", &photoPixabayPicture);
    const auto totalHits = photoCount(answer, "totalHits");
    // Presence decides, not size: a totalHits of 0 is kept, and with totalHits 500 and total 4000
    // the page reports 500. total is read only when totalHits is absent or null.
    page.total = totalHits ? *totalHits : photoCount(answer, "total").value_or(0);
    return page;
}

QCoro::Task<PhotoSearchPage> PhotoSearchClient::searchUnsplash(QString query, int page) {
    const QUrl url = unsplashRequestUrl(query, page);
    const QString secret = _config.unsplash.accessKey;
    const Answer answer = co_await _get(url, 8LL * 1024 * 1024, secret);
    if (answer.status != 200) throw PhotoSearchStatusError(PhotoSearchProvider::unsplash, answer.status);
    // fromUtf8 puts replacement characters in place of invalid bytes, so parsing sees repaired
    // text; _getJson hands over the raw bytes instead.
    const std::optional<Json> decoded = json::tryParse(QString::fromUtf8(answer.body));
    if (!decoded) photoAnswerInvalid(QStringLiteral("the answer is not JSON"));
    co_return parseUnsplashPage(*decoded);
}

QCoro::Task<PhotoSearchPage> PhotoSearchClient::searchUnsplashForEditor(QString query) {
    // The page size of 18 is passed explicitly because the default of 28 belongs to the paged
    // search.
    const QUrl url = unsplashRequestUrl(query, 1, 18);
    const QString secret = _config.unsplash.accessKey;
    const Answer answer = co_await _get(url, 8LL * 1024 * 1024, secret);
    if (answer.status != 200) throw PhotoSearchStatusError(PhotoSearchProvider::unsplash, answer.status);
    const std::optional<Json> decoded = json::tryParse(QString::fromUtf8(answer.body));
    if (!decoded) photoAnswerInvalid(QStringLiteral("the answer is not JSON"));
    co_return parseUnsplashEditorPage(*decoded);
}

QCoro::Task<PhotoSearchPage> PhotoSearchClient::searchPixabay(QString query, int page) {
    const QUrl url = pixabayRequestUrl(query, page);
    const QString secret = _config.pixabay.accessKey;
    const Answer answer = co_await _get(url, 8LL * 1024 * 1024, secret);
    if (answer.status != 200) throw PhotoSearchStatusError(PhotoSearchProvider::pixabay, answer.status);
    const std::optional<Json> decoded = json::tryParse(QString::fromUtf8(answer.body));
    if (!decoded) photoAnswerInvalid(QStringLiteral("the answer is not JSON"));
    co_return parsePixabayPage(*decoded);
}

QCoro::Task<PhotoDownload> PhotoSearchClient::download(QString imageUrl) {
    const NetworkImagePolicy policy = _config.downloadPolicy();
    const std::shared_ptr<NetworkImageCancellation> cancellation = _downloads;
    const QByteArray bytes = co_await NetworkImageLoader::shared().fetch(imageUrl, policy, cancellation);
    // Decoding a full-size photo to check it would stall the window: it runs on a worker.
    const auto check = [bytes, policy] {
        // decode() fills format through the pointer, so the lookup below has to follow it. The
        // type thus comes from the data, not from the address or a header.
        QByteArray format;
        const bool decoded = !NetworkImageLoader::decode(bytes, policy, &format).isNull();
        // Built once, on first use; C++ guards the initialization of a local static, so several
        // workers may arrive here together and then only read it.
        static const QHash<QByteArray, QString> types = {
            {"jpeg", QStringLiteral("image/jpeg")}, {"jpg", QStringLiteral("image/jpeg")},
            {"png", QStringLiteral("image/png")},   {"webp", QStringLiteral("image/webp")},
            {"gif", QStringLiteral("image/gif")},
        };
        const auto type = types.constFind(format);
        // A picture that decodes but is in a format not listed gives an empty type as well. The
        // end iterator must be ruled out before it is dereferenced.
        return !decoded || type == types.constEnd() ? QString() : *type;
    };
    const QString mimeType = co_await runFileTask(check);
    // An empty type stands for both refusals, undecodable bytes and an unlisted format, which
    // share one error code.
    if (mimeType.isEmpty()) {
        throw AppException(QStringLiteral("photo_download_not_image"), QStringLiteral("the download is not a picture"));
    }
    // The bytes go out as received; the decoded image served only as a check and was discarded on
    // the worker.
    co_return PhotoDownload{bytes, mimeType};
}

} // namespace inkvale
