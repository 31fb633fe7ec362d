/*
 * Answers photo searches, random picks and picture downloads from one small set of numbered photos
 * drawn on demand. A query becomes a rotated list of photo numbers, a page is cut from that list,
 * and the numbers are turned into JSON whose links lead back to the file route. That route parses
 * the number out of the name and has the model draw the JPEG or take it from its cache. The
 * handlers refer to the server and the model, so both must outlive them, and a key changed later
 * counts from the next request.
 */
#include "fake_back_end.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

namespace inkvale::test {

namespace {

const char *const fakePhotographers[] = {"Mira Holt", "Jun Abe", "Lena Fisk", "Tomas Reyes", "Ada Lane", "Wen Qiao",
                                         "Noor Said", "Eli Brandt", "Sana Okafor", "Ivo Marek", "June Park", "Rui Costa"};

// A missing, non-numeric or int-overflowing value gives the fallback; a readable one is pulled
// into the range. With 10, 1, 30 a "500" becomes 30, while "abc" becomes 10.
int fakePhotoQueryInt(const FakeRequest &request, const QString &key, int fallback, int lowest, int highest) {
    bool ok = false;
    const int value = request.queryValues(key).value(0).toInt(&ok);
    return ok ? std::clamp(value, lowest, highest) : fallback;
}

// The photos a query finds, in a fixed order of its own: the same query always answers alike.
QList<int> fakePhotoHits(const FakePhotoModel &model, const QString &query) {
    QList<int> hits;
    if (query.trimmed() == QLatin1String("none")) return hits;
    const QByteArray digest = QCryptographicHash::hash(query.toUtf8(), QCryptographicHash::Sha256);
    // The cast keeps a byte above 127 from turning negative where char is signed, which would
    // yield photo numbers below 1. With 24 photos, a first byte of 29 starts at 5, so the hits run
    // 6 to 24 and then 1 to 5.
    const int start = query.isEmpty() ? 0 : int(quint8(digest.at(0))) % model.photoCount;
    for (int i = 0; i < model.photoCount; ++i) hits.append((start + i) % model.photoCount + 1);
    return hits;
}

// Pages count from 1. Of 24 hits at 10 a page, page 3 takes the last 4 and page 4 is empty, since
// `mid` cuts at the end of the list.
QList<int> fakePhotoPage(const QList<int> &hits, int page, int perPage) {
    return hits.mid(qsizetype(page - 1) * perPage, perPage);
}

QString fakePhotoFile(const FakeBackEnd &backEnd, int n, bool thumbnail) {
    return backEnd.baseUrl() + QStringLiteral("/photo/files/%1%2.jpg").arg(n).arg(thumbnail ? QStringLiteral("_thumb") : QString());
}

// Photo numbers start at 1, and the names repeat once the list is used up: photo 13 has the same
// name as photo 1.
QString fakePhotographer(int n) {
    return QString::fromLatin1(fakePhotographers[(n - 1) % std::size(fakePhotographers)]);
}

Json fakeUnsplashPhoto(const FakeBackEnd &backEnd, int n) {
    const std::string full = json::toStd(fakePhotoFile(backEnd, n, false));
    const std::string thumb = json::toStd(fakePhotoFile(backEnd, n, true));
    return Json{{"id", json::toStd(QStringLiteral("fake-%1").arg(n))},
                {"width", 1200},
                {"height", 800},
                {"urls", {{"raw", full}, {"full", full}, {"regular", full}, {"small", thumb}, {"thumb", thumb}}},
                {"user", {{"name", json::toStd(fakePhotographer(n))}}}};
}

Json fakePixabayHit(const FakeBackEnd &backEnd, int n) {
    return Json{{"id", n},
                {"type", "photo"},
                {"largeImageURL", json::toStd(fakePhotoFile(backEnd, n, false))},
                {"webformatURL", json::toStd(fakePhotoFile(backEnd, n, false))},
                {"previewURL", json::toStd(fakePhotoFile(backEnd, n, true))},
                {"user", json::toStd(fakePhotographer(n))}};
}

} // namespace

QByteArray FakePhotoModel::photo(int n, bool thumbnail) {
    const QString name = QStringLiteral("%1-%2").arg(n).arg(thumbnail);
    // The key holds both the number and the size, so a thumbnail never stands in for the full
    // picture.
    if (const auto made = _made.constFind(name); made != _made.constEnd()) return *made;
    // A landscape of its own colour per photo: a sky, a sun and two hills.
    QImage image(1200, 800, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // 37 shares no factor with 360, so hues repeat only after 360 photos. Photo 10 gets 370 % 360
    // = 10.
    const int hue = (n * 37) % 360;
    QLinearGradient sky(0, 0, 0, 800);
    sky.setColorAt(0, QColor::fromHsv(hue, 90, 250));
    sky.setColorAt(1, QColor::fromHsv((hue + 40) % 360, 160, 200));
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromHsv((hue + 180) % 360, 60, 255));
    // The centre stays between 300 and 899 across, so with a radius of 90 the whole sun is inside
    // the picture.
    painter.drawEllipse(QPointF(300 + (n * 53) % 600, 220), 90, 90);
    painter.setBrush(QColor::fromHsv((hue + 120) % 360, 140, 120));
    painter.drawEllipse(QPointF(300, 900), 700, 380);
    painter.setBrush(QColor::fromHsv((hue + 150) % 360, 170, 80));
    painter.drawEllipse(QPointF(1000, 950), 650, 360);
    // The painter has to let go of the image before the image is replaced by its thumbnail or
    // saved.
    painter.end();
    // The small picture is the middle 4 : 3 of the photo, scaled down.
    if (thumbnail) image = image.copy(67, 0, 1067, 800).scaled(400, 300, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A buffer has no file suffix to tell the format from, so it is named here.
    image.save(&buffer, "JPEG", 85);
    _made.insert(name, bytes);
    return bytes;
}

void installFakePhotoEndpoints(FakeBackEnd &backEnd, FakePhotoModel &model) {
    FakeBackEnd *server = &backEnd;
    const auto unsplashRefused = [](const FakeRequest &request, const FakePhotoModel &photos) {
        return request.queryValues(QStringLiteral("client_id")).value(0) != photos.unsplashKey;
    };
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/photo/unsplash/search/photos"),
                   [server, &model, unsplashRefused](FakeRequest &request) {
                       if (unsplashRefused(request, model)) {
                           return FakeBackEnd::json({{"errors", {"OAuth error: The access token is invalid"}}}, 401);
                       }
                       const QList<int> hits = fakePhotoHits(model, request.queryValues(QStringLiteral("query")).value(0));
                       const int perPage = fakePhotoQueryInt(request, QStringLiteral("per_page"), 10, 1, 30);
                       const int page = fakePhotoQueryInt(request, QStringLiteral("page"), 1, 1, 1000);
                       Json results = Json::array();
                       for (const int n : fakePhotoPage(hits, page, perPage)) results.push_back(fakeUnsplashPhoto(*server, n));
                       // Rounds up: 24 hits at 10 a page give 33 / 10 = 3 pages, and no hits give
                       // 0.
                       const qsizetype pages = (hits.size() + perPage - 1) / perPage;
                       return FakeBackEnd::json({{"total", hits.size()}, {"total_pages", pages}, {"results", results}});
                   });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/photo/unsplash/photos/random"),
                   [server, &model, unsplashRefused](FakeRequest &request) {
                       if (unsplashRefused(request, model)) {
                           return FakeBackEnd::json({{"errors", {"OAuth error: The access token is invalid"}}}, 401);
                       }
                       const int count = fakePhotoQueryInt(request, QStringLiteral("count"), 1, 1, 30);
                       Json photos = Json::array();
                       // The empty query starts at photo 1, so the "random" photos are 1 to
                       // `count` and tests can rely on them. A count of 30 still yields no more
                       // than `photoCount` photos.
                       for (const int n : fakePhotoHits(model, {}).mid(0, count)) photos.push_back(fakeUnsplashPhoto(*server, n));
                       return FakeBackEnd::json(photos);
                   });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/photo/pixabay/api"), [server, &model](FakeRequest &request) {
        if (request.queryValues(QStringLiteral("key")).value(0) != model.pixabayKey) {
            return FakeBackEnd::Reply::text(401, "[ERROR 401] Invalid or missing API key");
        }
        const QList<int> hits = fakePhotoHits(model, request.queryValues(QStringLiteral("q")).value(0));
        // The lower bound is 3 here, so a request for 1 photo a page gets 3.
        const int perPage = fakePhotoQueryInt(request, QStringLiteral("per_page"), 20, 3, 200);
        const int page = fakePhotoQueryInt(request, QStringLiteral("page"), 1, 1, 1000);
        Json found = Json::array();
        for (const int n : fakePhotoPage(hits, page, perPage)) found.push_back(fakePixabayHit(*server, n));
        return FakeBackEnd::json({{"total", hits.size()}, {"totalHits", hits.size()}, {"hits", found}});
    });
    backEnd.handle(QStringLiteral("GET"), QStringLiteral("/photo/files/{name}"), [&model](FakeRequest &request) {
        QString name = request.params.value(QStringLiteral("name"));
        if (!name.endsWith(QLatin1String(".jpg"))) return FakeBackEnd::error(404, QStringLiteral("not_found"));
        // The suffixes come off from the right: "7_thumb.jpg" becomes "7_thumb", then "7".
        name.chop(4);
        const bool thumbnail = name.endsWith(QLatin1String("_thumb"));
        if (thumbnail) name.chop(6);
        bool ok = false;
        const int n = name.toInt(&ok);
        // The last test admits only the plain spelling of a number: "07" parses as 7 but differs
        // from "7" and gets 404. The range check also keeps the cache to two pictures per photo.
        if (!ok || n < 1 || n > model.photoCount || name != QString::number(n)) {
            return FakeBackEnd::error(404, QStringLiteral("not_found"));
        }
        return FakeBackEnd::Reply::text(200, model.photo(n, thumbnail), "image/jpeg");
    });
}

} // namespace inkvale::test
