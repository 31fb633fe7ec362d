// The online photo sheet and the cover picker sheet in a host window, against the fake back
// end's photo services on 127.0.0.1.
#include "features/cover/presentation/cover_online_sheet.h"
#include "features/cover/presentation/cover_picker_sheet.h"

#include "app/app_appearance.h"
#include "app/diagnostics/app_diagnostics.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_sheet.h"
#include "app/theme_service.h"
#include "cover_test_picker.h"
#include "fake_back_end.h"
#include "shared/presentation/shared_painted_layer.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

using namespace inkvale;
using test::FakeBackEnd;
using test::LoopbackHttpServer;

namespace {

// Encodes a plain 16 by 12 picture through a QBuffer, which writes into the byte array and leaves
// no file behind. The format is given by name because a buffer has no file ending to derive it
// from.
QByteArray coverTestJpeg(const QColor &color) {
    QImage image(16, 12, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// One recorded call of the upload callback, with its three arguments as the sheet passed them.
struct Upload {
    QByteArray bytes;
    QString fileName;
    QString mimeType;
};

// Uploads the test can hold and answer as it likes.
struct Uploads {
    QList<Upload> calls;
    // An address counts as a stored upload, std::nullopt as a failed one, and the tests also try a
    // blank string. Tests that leave this alone expect this address in the sheet's result.
    std::optional<QString> answer = QStringLiteral("https://cdn.example/u/stored.jpg");
    bool throws = false;
    // Not owned. When set, an upload hangs until this timer fires, so the timer must outlive the
    // wait; null lets the upload finish without suspending.
    QTimer *gate = nullptr;

    // The callback keeps a pointer to this object, so it must stay in place while a sheet may
    // still upload. The work sits in a static coroutine because a coroutine lambda reads its
    // captures from the lambda object, which may be gone after a suspension, whereas the
    // parameters of run() live in the coroutine's own frame.
    CoverUploadCallback callback() {
        return [this](QByteArray bytes, QString fileName, QString mimeType) { return run(this, bytes, fileName, mimeType); };
    }
    static QCoro::Task<std::optional<QString>> run(Uploads *self, QByteArray bytes, QString fileName, QString mimeType) {
        // Recorded before the gate, so a test can wait for the call to appear and know that the
        // upload is still in flight.
        self->calls.append({bytes, fileName, mimeType});
        if (QTimer *gate = self->gate) co_await qCoro(gate, &QTimer::timeout);
        // Read after the gate, as is the answer, so a test may still change either while the
        // upload is held.
        if (self->throws) throw AppException(QStringLiteral("upload_failed"), QStringLiteral("no space"));
        co_return self->answer;
    }
};

// googletest builds a new fixture for each test, so the fake back end, the window and the recorded
// uploads start fresh and the tests need no particular order.
class CoverPhotoSheetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The window has to be shown: a child widget reports isVisible() only when its ancestors
        // are visible, and the helpers below rely on that.
        window.resize(1000, 900);
        window.show();
    }
    void TearDown() override {
        // The sheets go while the members they use are still alive. In particular, uploads is
        // declared after window and so is destroyed before it, and an open sheet would still hold
        // a callback into it.
        closeSheets();
        test::waitUntil([this] { return !window.findChild<CoverOnlineSheet *>(); }, 2000);
    }

    // Leaves every open sheet as a tap beside it does.
    void closeSheets() {
        for (AppSheetFrame *frame : window.findChildren<AppSheetFrame *>()) {
            // A finished frame can still be found as a child of the window, so it is skipped
            // rather than rejected a second time.
            if (!frame->isFinished()) frame->reject();
        }
    }

    // Takes the keys the fake holds at the moment of the call. A sheet that is already open keeps
    // the configuration it was given, even if a test changes the fake's key later.
    PhotoSearchConfig config() {
        PhotoSearchConfig result;
        result.unsplash = {QUrl(backEnd.baseUrl() + QStringLiteral("/photo/unsplash")), backEnd.photos().unsplashKey};
        result.pixabay = {QUrl(backEnd.baseUrl() + QStringLiteral("/photo/pixabay")), backEnd.photos().pixabayKey};
        result.allowLoopbackHttp = true;
        return result;
    }

    CoverOnlineSheet *sheet() const { return window.findChild<CoverOnlineSheet *>(); }

    // Starts the sheet without waiting for its end; the result turns up in online when it is left.
    // The check is an EXPECT because googletest's ASSERT macros only work in functions returning
    // void, so after a timeout the caller may get null.
    CoverOnlineSheet *openOnline() {
        online = test::startDetached(showCoverOnlineSheet(&window, uploads.callback(), config()));
        EXPECT_TRUE(test::waitUntil([this] { return sheet() && sheet()->isVisible(); }));
        return sheet();
    }

    // Says only that no load is running: a failed load is settled too. Null counts as not settled,
    // so it can be polled before the sheet exists.
    static bool settled(CoverOnlineSheet *s) { return s && !s->isLoading(); }

    // Searches the way the keyboard does, by Return in the field. A sheet must be open.
    void search(const QString &text) {
        sheet()->searchField()->setText(text);
        QTest::keyClick(sheet()->searchField(), Qt::Key_Return);
    }

    // The query of the latest GET in its encoded form, so comparing it with a literal also checks
    // the escaping and the order of the parameters: a space has to show up as %20.
    QString raw(const QString &apiPath) const { return backEnd.last(QStringLiteral("GET"), apiPath).url.query(QUrl::FullyEncoded); }
    qsizetype count(const QString &apiPath) const { return backEnd.requests(QStringLiteral("GET"), apiPath).size(); }

    // Returns void because of the ASSERT, which on failure leaves only this helper and not the
    // calling test. The index follows the order of the hits, as the download test relies on.
    void tap(int index) {
        auto *tile = qobject_cast<QAbstractButton *>(sheet()->tiles().at(index));
        ASSERT_TRUE(tile);
        tile->click();
    }

    // A missing and a hidden snack bar both give an empty string, so comparing with QString()
    // checks that no message is showing.
    QString snackText() const {
        auto *snack = window.findChild<QLabel *>(QStringLiteral("appSnackBar"));
        return snack && snack->isVisible() ? snack->text() : QString();
    }

    // Every text a label, button or field of the window shows.
    QStringList shownTexts() const {
        QStringList texts;
        for (QLabel *label : window.findChildren<QLabel *>()) texts << label->text();
        for (QAbstractButton *button : window.findChildren<QAbstractButton *>()) texts << button->text() << button->accessibleName();
        for (QLineEdit *field : window.findChildren<QLineEdit *>()) texts << field->text() << field->placeholderText();
        return texts;
    }

    // The random answer of the next opening: hits naming these addresses under the server.
    void scriptRandom(const QStringList &paths) {
        Json hits = Json::array();
        for (const QString &path : paths) {
            const std::string address = json::toStd(backEnd.server().base() + path);
            // The large and the small picture share one address, so the grid's own loading already
            // requests the path before any tap. The path doubles as the photographer's name, which
            // gives each hit its own credit.
            hits.push_back({{"urls", {{"regular", address}, {"small", address}}}, {"user", {{"name", json::toStd(path)}}}});
        }
        backEnd.script(QStringLiteral("GET"), QStringLiteral("/photo/unsplash/photos/random"), {FakeBackEnd::json(hits)});
    }

    // Members are destroyed in reverse order, so the window and any child left in it go before the
    // back end, the locale and the data directory.
    test::TempDataRoot root;
    test::LocaleScope locale{QStringLiteral("en")};
    FakeBackEnd backEnd;
    QWidget window;
    Uploads uploads;
    // The outer optional is empty until the sheet's task has ended; the inner one is empty when it
    // ended without an address. So online->has_value() asks whether it is over, and **online is
    // what it gave.
    std::shared_ptr<std::optional<std::optional<QString>>> online;
};

TEST_F(CoverPhotoSheetsTest, OpensOnRandomUnsplashPhotosAndSearchesWithTheServicesParametersInOrder) {
    CoverOnlineSheet *s = openOnline();
    EXPECT_EQ(s->bodyState(), QStringLiteral("loading"));
    ASSERT_TRUE(test::waitUntil([&] { return settled(s); }));
    const QString key = backEnd.photos().unsplashKey;
    // The whole query is compared as one string, so a parameter added, dropped or moved fails
    // here.
    EXPECT_EQ(raw(QStringLiteral("/photo/unsplash/photos/random")),
              QStringLiteral("client_id=%1&count=18&orientation=landscape").arg(key));
    ASSERT_EQ(s->items().size(), 18);
    EXPECT_EQ(s->bodyState(), QStringLiteral("grid"));
    EXPECT_EQ(s->items().first().credit, QStringLiteral("Unsplash · Mira Holt"));
    EXPECT_EQ(s->items().first().imageUrl, backEnd.baseUrl() + QStringLiteral("/photo/files/1.jpg"));
    EXPECT_EQ(s->items().first().thumbnailUrl, backEnd.baseUrl() + QStringLiteral("/photo/files/1_thumb.jpg"));
    EXPECT_EQ(s->tiles().size(), 18);
    EXPECT_EQ(s->tiles().first()->accessibleName(), QStringLiteral("Unsplash · Mira Holt"));
    // The grid's pictures are the small ones.
    EXPECT_TRUE(test::waitUntil([&] { return count(QStringLiteral("/photo/files/18_thumb.jpg")) == 1; }));
    // The full picture is left alone until a tile is tapped; opening the grid must not fetch it.
    EXPECT_EQ(count(QStringLiteral("/photo/files/1.jpg")), 0);

    // Blanks alone count as no search: the random photos are asked for a second time and the
    // search address stays untouched.
    search(QStringLiteral("   "));
    ASSERT_TRUE(test::waitUntil([&] { return count(QStringLiteral("/photo/unsplash/photos/random")) == 2 && settled(s); }));
    EXPECT_EQ(count(QStringLiteral("/photo/unsplash/search/photos")), 0);

    // The outer blanks are trimmed and the inner one is kept, so the query below carries
    // sea%20cliffs.
    search(QStringLiteral("  sea cliffs "));
    ASSERT_TRUE(test::waitUntil([&] { return count(QStringLiteral("/photo/unsplash/search/photos")) == 1 && settled(s); }));
    EXPECT_EQ(raw(QStringLiteral("/photo/unsplash/search/photos")),
              QStringLiteral("client_id=%1&query=sea%20cliffs&order_by=popular&per_page=18").arg(key));
    EXPECT_EQ(s->items().size(), 18);

    s->searchButton()->setFocus();
    s->searchField()->setText(QStringLiteral("none"));
    // The button has to start the same search as Return does. This one finds nothing, which must
    // give the empty state with its own text, not the error state.
    s->searchButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return count(QStringLiteral("/photo/unsplash/search/photos")) == 2 && settled(s); }));
    EXPECT_EQ(s->bodyState(), QStringLiteral("empty"));
    EXPECT_TRUE(shownTexts().contains(QStringLiteral("No photos found")));
}

TEST_F(CoverPhotoSheetsTest, SwitchingToPixabayEmptiesTheGridAndAsksWithoutTheFieldsText) {
    CoverOnlineSheet *s = openOnline();
    ASSERT_TRUE(test::waitUntil([&] { return settled(s); }));
    // Typed but never submitted, so the Pixabay request below must go out without a q parameter.
    s->searchField()->setText(QStringLiteral("forest"));
    QAction *pixabay = s->sourceButton()->menu()->findChild<QAction *>(QStringLiteral("coverOnlineSource-pixabay"));
    ASSERT_TRUE(pixabay);
    pixabay->trigger();
    // Checked before the event loop runs again: the old provider's pictures have to be gone within
    // the trigger itself, not when the new answer arrives.
    EXPECT_TRUE(s->items().isEmpty());
    EXPECT_EQ(s->bodyState(), QStringLiteral("loading"));
    EXPECT_EQ(s->sourceButton()->text(), QStringLiteral("Pixabay"));
    ASSERT_TRUE(test::waitUntil([&] { return settled(s); }));
    const QString key = backEnd.photos().pixabayKey;
    EXPECT_EQ(raw(QStringLiteral("/photo/pixabay/api/")),
              QStringLiteral("key=%1&image_type=photo&orientation=horizontal&safesearch=true&order=popular&per_page=18&lang=zh").arg(key));
    ASSERT_EQ(s->items().size(), 18);
    EXPECT_TRUE(s->items().first().credit.startsWith(QStringLiteral("Pixabay · ")));
    // The current provider again changes nothing.
    pixabay->trigger();
    EXPECT_EQ(count(QStringLiteral("/photo/pixabay/api/")), 1);

    // Only a submitted search adds the text, as the last parameter after the fixed ones.
    search(QStringLiteral("forest"));
    ASSERT_TRUE(test::waitUntil([&] { return count(QStringLiteral("/photo/pixabay/api/")) == 2 && settled(s); }));
    EXPECT_TRUE(raw(QStringLiteral("/photo/pixabay/api/")).endsWith(QStringLiteral("&lang=zh&q=forest")));
}

// The parsers are static and take plain JSON, so this needs neither the fixture's window nor its
// server.
TEST(CoverOnlineAnswerTest, HitsFallBackMemberByMemberAndBadShapesFail) {
    const auto unsplash = PhotoSearchClient::parseCoverUnsplash(json::parse(QStringLiteral(R"([
        {"urls": {"regular": "https://p/1.jpg", "small": "https://p/1s.jpg", "thumb": "https://p/1t.jpg"}, "user": {"name": "Ann"}},
        {"urls": {"regular": "https://p/2.jpg", "thumb": "https://p/2t.jpg"}, "user": {"name": 42}},
        {"urls": {"regular": "https://p/3.jpg"}, "user": {"name": ""}},
        {"urls": {"small": "https://p/4s.jpg"}},
        {"user": {"name": "No urls"}}])")));
    // Five hits go in and three come out: the fourth has only a small picture and the fifth no
    // addresses at all, and a hit without a regular address is dropped.
    ASSERT_EQ(unsplash.size(), 3);
    // The small picture is preferred to the thumb, and the thumb serves when there is no small
    // one, as in the second hit.
    EXPECT_EQ(unsplash.at(0).thumbnailUrl, QStringLiteral("https://p/1s.jpg"));
    EXPECT_EQ(unsplash.at(0).credit, QStringLiteral("Unsplash · Ann"));
    EXPECT_EQ(unsplash.at(1).thumbnailUrl, QStringLiteral("https://p/2t.jpg"));
    // A name that is a number is turned into text, while the empty name of the third hit leaves
    // the service's name alone, without the separator.
    EXPECT_EQ(unsplash.at(1).credit, QStringLiteral("Unsplash · 42"));
    // With neither small nor thumb the thumbnail stays empty; it does not fall back to the full
    // picture as Pixabay's does below.
    EXPECT_EQ(unsplash.at(2).thumbnailUrl, QString());
    EXPECT_EQ(unsplash.at(2).credit, QStringLiteral("Unsplash"));
    // An object without results counts as no hits, and one with results is read like the bare
    // array, so one parser serves both the random and the search answers.
    EXPECT_EQ(PhotoSearchClient::parseCoverUnsplash(json::parse(QStringLiteral(R"({"total": 0})"))).size(), 0);
    EXPECT_EQ(PhotoSearchClient::parseCoverUnsplash(json::parse(QStringLiteral(R"({"results": [{"urls": {"regular": "https://p/r.jpg"}}]})")))
                  .size(),
              1);

    const auto pixabay = PhotoSearchClient::parseCoverPixabay(json::parse(QStringLiteral(R"({"hits": [
        {"largeImageURL": "https://p/L.jpg", "webformatURL": "https://p/W.jpg", "previewURL": "https://p/P.jpg", "user": "Bo"},
        {"webformatURL": "https://p/W2.jpg", "user": "Cy"},
        {"previewURL": "https://p/P3.jpg", "user": "Dropped"}]})")));
    // The third hit has only a preview, which is never used as the full picture, so it is dropped.
    ASSERT_EQ(pixabay.size(), 2);
    EXPECT_EQ(pixabay.at(0).imageUrl, QStringLiteral("https://p/L.jpg"));
    EXPECT_EQ(pixabay.at(0).thumbnailUrl, QStringLiteral("https://p/P.jpg"));
    // Without a large address the web format takes its place, and without a preview it serves as
    // the thumbnail too.
    EXPECT_EQ(pixabay.at(1).imageUrl, QStringLiteral("https://p/W2.jpg"));
    EXPECT_EQ(pixabay.at(1).thumbnailUrl, QStringLiteral("https://p/W2.jpg"));
    EXPECT_EQ(pixabay.at(1).credit, QStringLiteral("Pixabay · Cy"));
    EXPECT_EQ(PhotoSearchClient::parseCoverPixabay(json::parse(QStringLiteral("{}"))).size(), 0);

    // Missing members are tolerated, wrong types are not: a body that is a string, results that
    // are no array and hits that are no objects all throw.
    for (const char *bad : {R"("text")", R"([1])", R"({"results": {}})", R"({"results": ["x"]})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(PhotoSearchClient::parseCoverUnsplash(json::parse(QString::fromLatin1(bad))), AppException);
    }
    // An empty array is a valid Unsplash answer but a bad Pixabay one, whose top level must be an
    // object.
    for (const char *bad : {R"([])", R"({"hits": [null]})", R"({"hits": "x"})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(PhotoSearchClient::parseCoverPixabay(json::parse(QString::fromLatin1(bad))), AppException);
    }
}

TEST_F(CoverPhotoSheetsTest, AFailedSearchKeepsTheEarlierPicturesAndNoKeyReachesTheLogOrTheScreen) {
    // Diagnostics are shared by the whole process, so they are reset and installed anew for this
    // test, whose log is read back from its own data root below.
    AppDiagnostics::resetForTesting();
    blockingWait(AppDiagnostics::install());
    CoverOnlineSheet *s = openOnline();
    ASSERT_TRUE(test::waitUntil([&] { return settled(s); }));
    // The replies are used up in order: the first search gets the 500, the second an array that is
    // valid JSON but holds numbers where hits should be.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/photo/unsplash/search/photos"),
                   {FakeBackEnd::Reply::text(500, "boom"), FakeBackEnd::json(Json::array({1, 2}))});
    search(QStringLiteral("cliffs"));
    // This relies on search() marking the sheet as loading before it returns; otherwise the wait
    // would be over before the request had gone out.
    ASSERT_TRUE(test::waitUntil([&] { return settled(s); }));
    EXPECT_EQ(s->errorText(), QStringLiteral("Couldn't load photos. Try again."));
    EXPECT_EQ(s->items().size(), 18);
    EXPECT_EQ(s->bodyState(), QStringLiteral("grid"));
    // The error text is set, yet its label stays hidden because there are still pictures to show.
    EXPECT_FALSE(window.findChild<QLabel *>(QStringLiteral("coverOnlineError"))->isVisible());

    // A body of the wrong shape fails the load as well; with no pictures the failure shows.
    search(QStringLiteral("cliffs"));
    ASSERT_TRUE(test::waitUntil([&] { return count(QStringLiteral("/photo/unsplash/search/photos")) == 2 && settled(s); }));
    EXPECT_EQ(s->items().size(), 18);
    QAction *pixabay = s->sourceButton()->menu()->findChild<QAction *>(QStringLiteral("coverOnlineSource-pixabay"));
    // The open sheet was configured earlier and is not told of this change, so its next Pixabay
    // request is refused. The switch also empties the grid, so this time the error has no pictures
    // to give way to.
    backEnd.photos().pixabayKey = QStringLiteral("0000000-00000000000000000000000000");
    pixabay->trigger();
    ASSERT_TRUE(test::waitUntil([&] { return settled(s); }));
    EXPECT_EQ(s->bodyState(), QStringLiteral("error"));
    EXPECT_TRUE(window.findChild<QLabel *>(QStringLiteral("coverOnlineError"))->isVisible());
    AppDiagnostics::resetForTesting();

    const QString log = QString::fromUtf8(test::readFile(root.file(QStringLiteral("logs/app.log"))));
    EXPECT_TRUE(log.contains(QStringLiteral("CoverOnlineSheet: search failed: Unsplash 500"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Pixabay 401"))) << log.toStdString();
    for (const QString &key : {config().unsplash.accessKey, config().pixabay.accessKey}) {
        EXPECT_FALSE(log.contains(key));
        for (const QString &text : shownTexts()) EXPECT_FALSE(text.contains(key)) << text.toStdString();
    }
}

TEST_F(CoverPhotoSheetsTest, OnlyTheNewestLoadApplies) {
    // The server's holds work on full server paths, hence the base path in front; script() and
    // count() take the path without it.
    const QString searchPath = FakeBackEnd::basePath + QStringLiteral("/photo/unsplash/search/photos");
    CoverOnlineSheet *s = openOnline();
    ASSERT_TRUE(test::waitUntil([&] { return settled(s); }));
    // The hold is lifted once the first request is caught. That request stays held until
    // releaseAll(), while the second search passes and is answered first.
    backEnd.server().setHeld(searchPath, true);
    search(QStringLiteral("slow"));
    ASSERT_TRUE(test::waitUntil([&] { return backEnd.server().heldCount() == 1; }));
    backEnd.server().setHeld(searchPath, false);
    search(QStringLiteral("none"));
    ASSERT_TRUE(test::waitUntil([&] { return settled(s); }));
    EXPECT_EQ(s->bodyState(), QStringLiteral("empty"));
    backEnd.server().releaseAll();
    // The earlier answer arrives last and is dropped.
    QTest::qWait(300);
    // A dropped answer leaves no trace to wait for, so a fixed pause comes first and then the
    // state must be as the newer search left it.
    EXPECT_TRUE(s->items().isEmpty());
    EXPECT_FALSE(s->isLoading());

    // The same across a change of provider.
    const QString randomPath = FakeBackEnd::basePath + QStringLiteral("/photo/unsplash/photos/random");
    backEnd.server().setHeld(randomPath, true);
    // An empty search loads random photos again, this time to be overtaken by a change of provider
    // instead of a second search.
    search(QString());
    ASSERT_TRUE(test::waitUntil([&] { return backEnd.server().heldCount() == 1; }));
    s->chooseProvider(CoverOnlineSheet::pixabay);
    ASSERT_TRUE(test::waitUntil([&] { return settled(s); }));
    backEnd.server().releaseAll();
    QTest::qWait(300);
    // An ASSERT, since the loop below would pass without checking anything if the list were empty.
    ASSERT_FALSE(s->items().isEmpty());
    for (const SharedOnlinePicture &picture : s->items()) EXPECT_TRUE(picture.credit.startsWith(QStringLiteral("Pixabay")));
}

TEST_F(CoverPhotoSheetsTest, DownloadsAreDecodedAndTypedByTheirPictureBeforeTheUpload) {
    const QByteArray png = test::solidPng(Qt::blue, 16, 12);
    LoopbackHttpServer &server = backEnd.server();
    // Each route pairs a body with a header that is decorated, missing or wrong. The type passed
    // to the upload has to come from the decoded picture: a PNG served as image/jpeg must still be
    // uploaded as image/png.
    server.route(QStringLiteral("/img/png-param"), [png](const QHttpServerRequest &) {
        return LoopbackHttpServer::Reply{200, png, "image/png; charset=binary"};
    });
    server.route(QStringLiteral("/img/jpeg-none"),
                 [](const QHttpServerRequest &) { return LoopbackHttpServer::Reply{200, coverTestJpeg(Qt::red), ""}; });
    server.route(QStringLiteral("/img/png-as-jpeg"),
                 [png](const QHttpServerRequest &) { return LoopbackHttpServer::Reply{200, png, "image/jpeg"}; });
    // Declared as a picture but not decodable, so the download fails before anything is uploaded.
    server.route(QStringLiteral("/img/text"),
                 [](const QHttpServerRequest &) { return LoopbackHttpServer::Reply{200, "<html>no</html>", "image/jpeg"}; });
    server.route(QStringLiteral("/img/gone"),
                 [](const QHttpServerRequest &) { return LoopbackHttpServer::Reply{404, "gone", "text/plain"}; });
    // The order fixes the tile numbers used in the cases below: 0 is png-param and 4 is gone.
    scriptRandom({QStringLiteral("/img/png-param"), QStringLiteral("/img/jpeg-none"), QStringLiteral("/img/png-as-jpeg"),
                  QStringLiteral("/img/text"), QStringLiteral("/img/gone")});
    CoverOnlineSheet *s = openOnline();
    ASSERT_TRUE(test::waitUntil([&] { return settled(s) && s->items().size() == 5; }));

    // With no address the sheet reports a failed save and stays open, so a single sheet can serve
    // all the cases.
    uploads.answer = std::nullopt;
    struct Case {
        int tile;
        // Null means that the download itself must fail and the upload must not be called.
        const char *mimeType;
        const char *snack;
    };
    const Case cases[] = {
        {0, "image/png", "Couldn't save the image"},
        {1, "image/jpeg", "Couldn't save the image"},
        {2, "image/png", "Couldn't save the image"},
        {3, nullptr, "Couldn't load photos. Try again."},
        {4, nullptr, "Couldn't load photos. Try again."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tile);
        const qsizetype before = uploads.calls.size();
        tap(c.tile);
        // downloadingUrl() covers the upload as well as the download, so once it is empty the
        // message and the recorded call are both final.
        ASSERT_TRUE(test::waitUntil([&] { return !s->downloadingUrl(); }));
        EXPECT_EQ(snackText(), QString::fromUtf8(c.snack));
        if (c.mimeType) {
            ASSERT_EQ(uploads.calls.size(), before + 1);
            EXPECT_EQ(uploads.calls.constLast().mimeType, QString::fromLatin1(c.mimeType));
            // The name comes from the provider alone and keeps .jpg even for a PNG; only the type
            // follows the picture.
            EXPECT_EQ(uploads.calls.constLast().fileName, QStringLiteral("online_unsplash.jpg"));
        } else {
            EXPECT_EQ(uploads.calls.size(), before);
        }
    }
    // A blank address fails like none; the sheet stays.
    uploads.answer = QStringLiteral("  ");
    tap(0);
    ASSERT_TRUE(test::waitUntil([&] { return !s->downloadingUrl(); }));
    EXPECT_EQ(snackText(), QStringLiteral("Couldn't save the image"));
    EXPECT_TRUE(sheet());

    // One download at a time: taps meanwhile are ignored.
    uploads.answer = QStringLiteral("https://cdn.example/u/9.png");
    QTimer gate;
    gate.setSingleShot(true);
    uploads.gate = &gate;
    const qsizetype before = uploads.calls.size();
    tap(0);
    ASSERT_TRUE(test::waitUntil([&] { return uploads.calls.size() == before + 1; }));
    EXPECT_EQ(s->downloadingUrl(), s->items().at(0).imageUrl);
    // The grid has already asked for this address as a thumbnail, so the count is compared with
    // its value here and not with zero.
    const int jpegRequests = server.count(QStringLiteral("/img/jpeg-none"));
    // Neither another tile nor the same one may start anything while the upload is held.
    tap(1);
    tap(0);
    QTest::qWait(100);
    EXPECT_EQ(server.count(QStringLiteral("/img/jpeg-none")), jpegRequests);
    // Fires on the next pass of the event loop. The upload is already waiting on the timer by
    // then, as its call has been recorded; a timeout before that would be missed.
    gate.start(0);
    ASSERT_TRUE(test::waitUntil([&] { return online->has_value(); }));
    EXPECT_EQ(**online, QStringLiteral("https://cdn.example/u/9.png"));
    EXPECT_EQ(uploads.calls.size(), before + 1);
}

TEST_F(CoverPhotoSheetsTest, WhatArrivesAfterTheSheetClosedIsDropped) {
    const QString filePath = FakeBackEnd::basePath + QStringLiteral("/photo/files/1.jpg");
    CoverOnlineSheet *s = openOnline();
    ASSERT_TRUE(test::waitUntil([&] { return settled(s); }));
    // Only the full picture is held; the thumbnails have their own addresses, so the grid is not
    // affected.
    backEnd.server().setHeld(filePath, true);
    tap(0);
    ASSERT_TRUE(test::waitUntil([&] { return backEnd.server().heldCount() == 1; }));
    closeSheets();
    // Closing must end the task at once with no address, without waiting for the held download.
    ASSERT_TRUE(test::waitUntil([&] { return online->has_value(); }));
    EXPECT_EQ(**online, std::nullopt);
    // The picture now reaches a sheet that is gone: it may neither be uploaded nor cause a
    // message.
    backEnd.server().releaseAll();
    QTest::qWait(200);
    EXPECT_TRUE(uploads.calls.isEmpty());
    EXPECT_EQ(snackText(), QString());
}

// The picker with two preset groups: colours with tokens and pictures among the assets.
class CoverPickerSheetTest : public CoverPhotoSheetsTest {
protected:
    // Each call of the factory makes a new layer. The colour is captured by value at both levels,
    // so the factory can be kept longer than the argument it was made from.
    static CoverPickerPreviewFactory swatch(const QColor &color) {
        return [color] {
            return new SharedPaintedLayer([color](QPainter &painter, const QRectF &box) { painter.fillRect(box, color); });
        };
    }

    // Builds a new configuration per call, while the file picker and the assets are shared with
    // the fixture. Without presets the groups, the hint and the selected token stay unset.
    CoverPickerConfig pickerConfig(bool withPresets = true) {
        CoverPickerConfig config;
        config.title = QStringLiteral("Header background");
        config.description = QStringLiteral("Choose how the top of the page looks.");
        config.onUpload = uploads.callback();
        // The local variable hides the method of the same name, so this-> is needed to reach it.
        config.photoSearch = this->config();
        config.filePicker = filePicker;
        config.assets = assets;
        config.preview = swatch(QColor(QStringLiteral("#3b6ea5")));
        if (withPresets) {
            CoverPickerPresetGroup colours{QStringLiteral("Colours"), CoverPresetLayout::swatches, {}};
            for (const char *colour : {"#3b6ea5", "#c0504d", "#9bbb59", "#8064a2", "#f79646"}) {
                // The id is the colour without its #, the token keeps it: #3b6ea5 gives the tile
                // cover-preset-3b6ea5 and the token color:#3b6ea5.
                colours.items.append({QString::fromLatin1(colour).mid(1), swatch(QColor(QString::fromLatin1(colour))),
                                      QStringLiteral("color:") + QString::fromLatin1(colour), std::nullopt,
                                      QString::fromLatin1(colour)});
            }
            CoverPickerPresetGroup pictures{QStringLiteral("Pictures"), CoverPresetLayout::grid, {}};
            // The four pictures cover the possible sources: dawn and logo have only an asset, both
            // has a token as well, and inert has neither.
            pictures.items.append({QStringLiteral("dawn"), swatch(QColor(QStringLiteral("#e8b27d"))), std::nullopt,
                                   QStringLiteral("assets/picker/Dawn.JPEG"), QStringLiteral("Dawn")});
            pictures.items.append({QStringLiteral("logo"), swatch(QColor(QStringLiteral("#6d8b74"))), std::nullopt,
                                   QStringLiteral("assets/picker/logo.svg"), QStringLiteral("Logo")});
            pictures.items.append({QStringLiteral("both"), swatch(QColor(QStringLiteral("#475c7a"))), QStringLiteral("token:both"),
                                   QStringLiteral("assets/picker/both.webp"), QStringLiteral("Both")});
            pictures.items.append({QStringLiteral("inert"), swatch(QColor(QStringLiteral("#999999"))), std::nullopt,
                                   std::nullopt, QStringLiteral("Inert")});
            config.presetGroups = {colours, pictures};
            config.presetsHint = QStringLiteral("Colours and pictures");
            config.selectedPresetToken = QStringLiteral("color:#c0504d");
        }
        return config;
    }

    // Takes the configuration by value and moves it on, so a test may open the picker again with a
    // new one. The photo card marks the sheet as open because it is there with or without presets.
    void openPicker(CoverPickerConfig config) {
        picked = test::startDetached(showCoverPickerSheet(&window, std::move(config)));
        ASSERT_TRUE(test::waitUntil([this] { return card(QStringLiteral("coverPickerPhoto")); }));
    }

    // Hidden cards count as missing, so a card of a sheet that is no longer showing is not
    // mistaken for an open one.
    QAbstractButton *card(const QString &name) const {
        auto *found = window.findChild<QAbstractButton *>(name);
        return found && found->isVisible() ? found : nullptr;
    }
    QAbstractButton *tile(const QString &id) const { return card(QStringLiteral("cover-preset-") + id); }

    // Goes from the first sheet to the preset sheet and needs a configuration with presets, since
    // it waits for the dawn tile.
    void choosePresets() {
        ASSERT_TRUE(card(QStringLiteral("coverPickerPresets")));
        card(QStringLiteral("coverPickerPresets"))->click();
        ASSERT_TRUE(test::waitUntil([this] { return tile(QStringLiteral("dawn")); }));
    }

    // Waits for the picker to end. If it never does, the failure is recorded and std::nullopt
    // returned, so the outer optional is not read while empty.
    std::optional<CoverPickerResult> result() {
        EXPECT_TRUE(test::waitUntil([this] { return picked->has_value(); }));
        return picked->has_value() ? **picked : std::nullopt;
    }

    // Shared with the configuration, so a test sets filePicker->next and the open picker finds it
    // there.
    std::shared_ptr<test::ScriptedPicker> filePicker = std::make_shared<test::ScriptedPicker>();
    // The keys repeat the presets' asset paths exactly, including the capitals in Dawn.JPEG.
    std::shared_ptr<test::MapAssetBundle> assets = [] {
        auto bundle = std::make_shared<test::MapAssetBundle>();
        bundle->put(QStringLiteral("assets/picker/Dawn.JPEG"), "dawn-bytes");
        bundle->put(QStringLiteral("assets/picker/logo.svg"), "<svg/>");
        bundle->put(QStringLiteral("assets/picker/both.webp"), "both-bytes");
        return bundle;
    }();
    // Nested like online: the outer optional tells whether the picker has ended, the inner one
    // whether it gave a result.
    std::shared_ptr<std::optional<std::optional<CoverPickerResult>>> picked;
};

TEST(CoverPickerMimeTest, AssetsAreTypedByTheirLowerCasedEnding) {
    // Only the ending counts, in any case. An ending outside the known ones, such as svg, and a
    // path without one both fall back to image/png.
    const std::pair<const char *, const char *> cases[] = {
        {"a/b/photo.jpg", "image/jpeg"}, {"a/PHOTO.JPEG", "image/jpeg"}, {"x.WebP", "image/webp"},
        {"x.gif", "image/gif"},         {"x.svg", "image/png"},         {"x.png", "image/png"},
        {"noending", "image/png"},
    };
    for (const auto &[path, type] : cases) EXPECT_EQ(coverPickerAssetMimeType(QString::fromLatin1(path)), QString::fromLatin1(type)) << path;
}

TEST_F(CoverPickerSheetTest, TheFirstSheetOffersPresetsOnlyWhenThereAreGroupsAndLeavingGivesNothing) {
    // Without groups the first sheet must leave out the presets card but keep the other two.
    openPicker(pickerConfig(false));
    EXPECT_FALSE(card(QStringLiteral("coverPickerPresets")));
    EXPECT_TRUE(card(QStringLiteral("coverPickerOnline")));
    EXPECT_EQ(card(QStringLiteral("coverPickerPhoto"))->accessibleName(), QStringLiteral("Photo from your computer"));
    closeSheets();
    EXPECT_EQ(result(), std::nullopt);

    // Leaving the preset sheet after the first choice gives nothing too.
    openPicker(pickerConfig());
    choosePresets();
    EXPECT_TRUE(tile(QStringLiteral("c0504d")));
    closeSheets();
    EXPECT_EQ(result(), std::nullopt);
    EXPECT_TRUE(uploads.calls.isEmpty());
}

// Escape leaves the preset sheet and then the first sheet, and the keyboard is back where the
// author was typing, so the next keys land there.
TEST_F(CoverPickerSheetTest, EscapeLeavesBothSheetsAndTheKeyboardReturnsToTheField) {
    auto *field = new QLineEdit(&window);
    field->setObjectName(QStringLiteral("typing-before-picker"));
    field->show();
    // The field must hold the focus before the picker opens, as that is the widget the keyboard
    // has to return to. Focus may arrive only after some events, hence the wait.
    field->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == field; }));
    openPicker(pickerConfig());
    choosePresets();
    // Up to four presses, each sent to whatever has the focus at that moment, so the test does not
    // depend on which widget of a sheet takes the key. The loop ends as soon as the picker has.
    for (int i = 0; i < 4 && !picked->has_value(); ++i) {
        if (QWidget *focused = QApplication::focusWidget()) QTest::keyClick(focused, Qt::Key_Escape);
        // The condition never holds; this just runs the event loop for 50 ms so the key can take
        // effect.
        test::waitUntil([] { return false; }, 50);
    }
    EXPECT_EQ(result(), std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == field; })) << "the keyboard came back";
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("on"));
    EXPECT_EQ(field->text(), QStringLiteral("on"));
    delete field;
}

TEST_F(CoverPickerSheetTest, PresetTilesReturnTokensAtOnceAndUploadAssetsOneAtATime) {
    // A null file name means that no upload may happen. When holdSecondTap is set, the upload is
    // held and further tiles are tapped meanwhile.
    struct Case {
        const char *id;
        std::optional<QString> answer;
        bool holdSecondTap;
        std::optional<CoverPickerResult> expected;
        const char *fileName;
        const char *mimeType;
    };
    // The members are the token, the address and the reset flag, in that order.
    const CoverPickerResult stored{std::nullopt, QStringLiteral("https://cdn.example/u/dawn.jpg"), false};
    const Case cases[] = {
        // A token wins over an asset path; nothing is uploaded.
        {"both", std::nullopt, false, CoverPickerResult{QStringLiteral("token:both"), std::nullopt, false}, nullptr, nullptr},
        {"3b6ea5", std::nullopt, false, CoverPickerResult{QStringLiteral("color:#3b6ea5"), std::nullopt, false}, nullptr, nullptr},
        {"dawn", QStringLiteral("https://cdn.example/u/dawn.jpg"), true, stored, "Dawn.JPEG", "image/jpeg"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        uploads.calls.clear();
        uploads.answer = c.answer;
        QTimer gate;
        gate.setSingleShot(true);
        uploads.gate = c.holdSecondTap ? &gate : nullptr;
        openPicker(pickerConfig());
        choosePresets();
        tile(QString::fromLatin1(c.id))->click();
        if (c.holdSecondTap) {
            ASSERT_TRUE(test::waitUntil([&] { return uploads.calls.size() == 1; }));
            // One of these would start a second upload and the other would return a token at once;
            // during an upload both must be ignored.
            tile(QStringLiteral("logo"))->click();
            tile(QStringLiteral("both"))->click();
            QTest::qWait(50);
            EXPECT_EQ(uploads.calls.size(), 1);
            EXPECT_FALSE(picked->has_value());
            gate.start(0);
        }
        EXPECT_EQ(result(), c.expected);
        if (c.fileName) {
            ASSERT_EQ(uploads.calls.size(), 1);
            EXPECT_EQ(uploads.calls.first().fileName, QString::fromLatin1(c.fileName));
            EXPECT_EQ(uploads.calls.first().mimeType, QString::fromLatin1(c.mimeType));
            EXPECT_EQ(uploads.calls.first().bytes, QByteArray("dawn-bytes"));
        } else {
            EXPECT_TRUE(uploads.calls.isEmpty());
        }
        // The gate belongs to this round of the loop, so the pointer is cleared before the timer
        // is destroyed.
        uploads.gate = nullptr;
    }
}

TEST_F(CoverPickerSheetTest, AFailedUploadStaysInThePresetSheetAndTilesReactAgain) {
    uploads.answer = std::nullopt;
    openPicker(pickerConfig());
    choosePresets();
    // A tile with neither token nor asset does nothing: no upload, and the sheet stays as it is.
    tile(QStringLiteral("inert"))->click();
    QTest::qWait(50);
    EXPECT_TRUE(uploads.calls.isEmpty());
    tile(QStringLiteral("logo"))->click();
    ASSERT_TRUE(test::waitUntil([&] { return snackText() == QStringLiteral("Couldn't save the image"); }));
    EXPECT_EQ(uploads.calls.first().fileName, QStringLiteral("logo.svg"));
    EXPECT_EQ(uploads.calls.first().mimeType, QStringLiteral("image/png"));
    // The task is still running, so the failure was shown inside the preset sheet. The tap below
    // then checks that the failed upload no longer blocks the tiles.
    EXPECT_FALSE(picked->has_value());
    uploads.answer = QStringLiteral("https://cdn.example/u/logo.png");
    tile(QStringLiteral("logo"))->click();
    // The extra parentheses are needed because the preprocessor would take the commas inside the
    // braces as separators between macro arguments.
    EXPECT_EQ(result(), (CoverPickerResult{std::nullopt, QStringLiteral("https://cdn.example/u/logo.png"), false}));
}

TEST_F(CoverPickerSheetTest, TheResetButtonFollowsItsSettings) {
    // An empty label stands for the default wording, and a null shown text means that no button
    // may be visible.
    struct Case {
        bool allowReset;
        std::optional<QString> label;
        const char *shown;
    };
    const Case cases[] = {
        {false, std::nullopt, nullptr},
        {true, std::nullopt, "Reset to default"},
        {true, QStringLiteral("Use the academy colour"), "Use the academy colour"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shown ? c.shown : "none");
        CoverPickerConfig config = pickerConfig();
        config.allowReset = c.allowReset;
        config.resetLabel = c.label;
        openPicker(config);
        choosePresets();
        auto *reset = window.findChild<QPushButton *>(QStringLiteral("coverPresetReset"));
        if (!c.shown) {
            // Absent and hidden are both accepted, so the sheet is free to build the button and
            // not show it.
            EXPECT_TRUE(!reset || !reset->isVisible());
            closeSheets();
            EXPECT_EQ(result(), std::nullopt);
            continue;
        }
        ASSERT_TRUE(reset);
        EXPECT_EQ(reset->text(), QString::fromUtf8(c.shown));
        reset->click();
        // A reset carries neither token nor address, only the flag. That keeps it apart from
        // leaving the sheet, which gives no result at all.
        EXPECT_EQ(result(), (CoverPickerResult{std::nullopt, std::nullopt, true}));
    }
}

TEST_F(CoverPickerSheetTest, APickedPhotoIsUploadedAndAFailedUploadGivesNothing) {
    // The name says JPEG but the bytes are a PNG, so the type checked below can only come from the
    // content.
    filePicker->next = PickedFile{QStringLiteral("holiday.jpg"), QString(), test::solidPng(Qt::green)};
    openPicker(pickerConfig());
    card(QStringLiteral("coverPickerPhoto"))->click();
    EXPECT_EQ(result(), (CoverPickerResult{std::nullopt, QStringLiteral("https://cdn.example/u/stored.jpg"), false}));
    ASSERT_EQ(uploads.calls.size(), 1);
    EXPECT_EQ(uploads.calls.first().fileName, QStringLiteral("holiday.jpg"));
    // The picture's own type, not the name's.
    EXPECT_EQ(uploads.calls.first().mimeType, QStringLiteral("image/png"));

    // The exception from the upload must not escape: it becomes a message and an empty result.
    // Unlike a failed preset upload, it ends the picker.
    uploads.throws = true;
    openPicker(pickerConfig());
    card(QStringLiteral("coverPickerPhoto"))->click();
    EXPECT_EQ(result(), std::nullopt);
    EXPECT_EQ(snackText(), QStringLiteral("Couldn't save the image"));

    // A cancelled pick gives nothing, without a message or an upload.
    uploads.throws = false;
    filePicker->next.reset();
    uploads.calls.clear();
    openPicker(pickerConfig());
    card(QStringLiteral("coverPickerPhoto"))->click();
    EXPECT_EQ(result(), std::nullopt);
    EXPECT_TRUE(uploads.calls.isEmpty());
}

TEST_F(CoverPickerSheetTest, TheOnlineChoiceEndsWithTheUploadedPhotosAddress) {
    openPicker(pickerConfig());
    card(QStringLiteral("coverPickerOnline"))->click();
    // The sheet opens only after the click, so settled() has to cope with null at first. The tiles
    // are checked too, since a load that failed would also be settled.
    ASSERT_TRUE(test::waitUntil([&] { return settled(sheet()) && !sheet()->tiles().isEmpty(); }));
    tap(2);
    EXPECT_EQ(result(), (CoverPickerResult{std::nullopt, QStringLiteral("https://cdn.example/u/stored.jpg"), false}));
    ASSERT_EQ(uploads.calls.size(), 1);
    EXPECT_EQ(uploads.calls.first().mimeType, QStringLiteral("image/jpeg"));
    // The uploaded bytes are decoded again, which shows that a whole picture of the full photo's
    // size arrived.
    const QImage photo = QImage::fromData(uploads.calls.first().bytes);
    EXPECT_EQ(photo.size(), QSize(1200, 800));
}

// The three sheets as the author sees them, in both themes and languages.
class CoverPhotoSheetsLook : public CoverPickerSheetTest,
                             public ::testing::WithParamInterface<std::tuple<const char *, const char *>> {};

TEST_P(CoverPhotoSheetsLook, PickerPresetsAndOnlinePhotos) {
    const auto [preset, language] = GetParam();
    const QString suffix = QString::fromLatin1(preset) + QLatin1Char('-') + QString::fromLatin1(language);
    // Replaces the fixture's English for the length of this test; it has to be in place before the
    // sheets build their texts.
    test::LocaleScope localeScope{QString::fromLatin1(language)};
    // The theme service is shared by the whole process, so the default appearance is put back at
    // the end for the tests that follow.
    ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
        {.presetId = QString::fromLatin1(preset), .background = AppBackgroundSpec::noBackground()}));
    CoverPickerConfig config = pickerConfig();
    config.allowReset = true;
    openPicker(config);
    // Every visible button needs a name for screen readers; the message carries the object name so
    // the nameless one can be found.
    for (QAbstractButton *button : window.findChildren<QAbstractButton *>()) {
        if (button->isVisible()) {
            EXPECT_FALSE(button->accessibleName().trimmed().isEmpty()) << button->objectName().toStdString();
        }
    }
    test::windowWithSheets(window, QStringLiteral("cover-picker-") + suffix);
    choosePresets();
    test::windowWithSheets(window, QStringLiteral("cover-presets-") + suffix);
    closeSheets();
    EXPECT_EQ(result(), std::nullopt);

    CoverOnlineSheet *s = openOnline();
    ASSERT_TRUE(test::waitUntil([&] { return settled(s); }));
    QTest::qWait(50);
    // The server has counted the request for the last thumbnail, but that does not mean it is
    // painted yet, hence the further pause.
    ASSERT_TRUE(test::waitUntil([&] { return count(QStringLiteral("/photo/files/18_thumb.jpg")) == 1; }));
    QTest::qWait(300);
    for (QAbstractButton *button : window.findChildren<QAbstractButton *>()) {
        if (button->isVisible()) {
            EXPECT_FALSE(button->accessibleName().trimmed().isEmpty()) << button->objectName().toStdString();
        }
    }
    test::windowWithSheets(window, QStringLiteral("cover-online-") + suffix);
    ThemeService::instance()->apply(AppAppearanceState::defaults());
}

INSTANTIATE_TEST_SUITE_P(Variants, CoverPhotoSheetsLook,
                         ::testing::Values(std::make_tuple("warm_paper", "en"), std::make_tuple("warm_paper", "zh"),
                                           std::make_tuple("night_voyage", "en"), std::make_tuple("night_voyage", "zh")),
                         [](const auto &info) {
                             // googletest allows only letters, digits and underscores in these
                             // names, so the parts are joined with an underscore, as in
                             // warm_paper_en.
                             return std::string(std::get<0>(info.param)) + "_" + std::get<1>(info.param);
                         });

} // namespace
