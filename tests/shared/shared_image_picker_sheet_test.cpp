/*
 * Drives the image picker sheet like a user, with clicks and key presses, against an HTTP server
 * on the local machine, and checks which requests go out and which pictures come back. The
 * fixture's routes record each search query and answer from a hook a test can swap midway, while
 * the picker's two callbacks record the bytes handed over for storing and the choices reported.
 * Replies arrive through the event loop, so a test waits for a state before it checks it. The last
 * three tests build the photo search settings from environment and file, and one of them runs the
 * sheet against a fuller fake back end.
 */
#include "fake_back_end.h"
#include "loopback_http_server.h"
#include "shared_kit_test_support.h"

#include "app/platform/app_tasks.h"
#include "app/shell/app_sheet.h"
#include "shared/presentation/shared_image_picker_sheet.h"
#include "test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>
#include <QtHttpServer/QHttpServerRequest>

#include <gtest/gtest.h>

using namespace inkvale;
using test::LoopbackHttpServer;

namespace {

// Sent as client_id in each Unsplash search, and also looked for in error texts, which must never
// show it.
const QString pickerUnsplashKey = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
const QString pickerPixabayKey = QStringLiteral("1234567-0123456789abcdef0123456789");

// One call of the picker's onSelected. Both credit fields are std::nullopt for a built-in preset
// and are filled for an online photo.
struct PickerChoice {
    QString path;
    std::optional<QString> credit;
    std::optional<QString> creditUrl;
};

// Holds the server, the window and the recorded calls for one test. Tests change nextUnsplash,
// nextPixabay or persistSucceeds while the sheet is open; the routes and callbacks read them at
// call time, so a change affects later requests without building a new sheet.
class ImagePickerSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A 28-hit page holding "count" pictures (one more without a full-size address), "total" in all.
        server.route(QStringLiteral("/search/photos"), [this](const QHttpServerRequest &request) {
            // The query is stored decoded, so tests can compare it with readable text such as 封面
            // 背景 instead of percent escapes.
            unsplashQueries.append(request.url().query(QUrl::FullyDecoded));
            return nextUnsplash ? nextUnsplash(request) : unsplashPage(request, 2, 3);
        });
        // Both services share one base address here, so only the path tells them apart:
        // /search/photos for Unsplash and /api/ for Pixabay.
        server.route(QStringLiteral("/api/"), [this](const QHttpServerRequest &request) {
            pixabayQueries.append(request.url().query(QUrl::FullyDecoded));
            return nextPixabay ? nextPixabay(request) : LoopbackHttpServer::Reply{200, pixabayBody()};
        });
        // Six pictures are enough for two Unsplash pages of three (a to c, then d to f) and for
        // the Pixabay hits d, e and f.
        for (const char *name : {"a", "b", "c", "d", "e", "f"}) {
            const QString path = QStringLiteral("/img/%1.png").arg(QLatin1String(name));
            server.route(path, [](const QHttpServerRequest &) {
                return LoopbackHttpServer::Reply{200, test::solidPng(Qt::red), "image/png"};
            });
        }
        server.route(QStringLiteral("/img/missing.png"),
                     [](const QHttpServerRequest &) { return LoopbackHttpServer::Reply{404, "gone", "text/plain"}; });
        // Labelled as a PNG but holding markup, so the header alone would pass it; the bytes
        // themselves have to be checked.
        server.route(QStringLiteral("/img/text.png"),
                     [](const QHttpServerRequest &) { return LoopbackHttpServer::Reply{200, "<html>", "image/png"}; });
        server.route(QStringLiteral("/img/huge.png"), [](const QHttpServerRequest &) {
            QByteArray body = test::solidPng(Qt::red);
            // The body starts as a real picture and ends up longer than the limit by the size of
            // that picture, so its length is the reason to refuse it.
            body.append(PhotoSearchClient::maxDownloadBytes, '\0');
            return LoopbackHttpServer::Reply{200, body, "image/png"};
        });
    }

    // The sheet is a child of the window and goes with it. This has to happen before the fixture's
    // fields are destroyed, because the picker's callbacks capture the fixture and write to its
    // lists. Deleting a null window is harmless.
    void TearDown() override {
        delete window;
        window = nullptr;
    }

    // Builds one answer page with "count" usable hits plus one that the parser must drop. "total"
    // is reported as given and need not match the hits, which is how tests decide whether the
    // sheet believes there is more to load.
    LoopbackHttpServer::Reply unsplashPage(const QHttpServerRequest &request, int count, qint64 total) {
        const int page = QUrlQuery(request.url()).queryItemValue(QStringLiteral("page")).toInt();
        QString hits;
        for (int i = 0; i < count; ++i) {
            // Names continue across pages: with count 3, page 1 gives a, b, c and page 2 starts at
            // 'a' + (2 - 1) * 3, which is d. Tests can thus tell from a picture's address which
            // page it came from.
            const QString name = QString(QChar('a' + (page - 1) * count + i));
            hits += QStringLiteral(R"({"urls": {"regular": "%1/img/%2.png", "thumb": "%1/img/%2.png"},
                                       "user": {"name": "Ann %2", "links": {"html": "https://u.example/%2"}}},)")
                        .arg(server.base(), name);
        }
        // Each hit in the loop ends with a comma, so this last one, written without a comma, also
        // keeps the JSON list valid, even for count 0.
        hits += QStringLiteral(R"({"urls": {"thumb": "%1/img/x.png"}, "user": {"name": "No Regular"}})").arg(server.base());
        return {200, QStringLiteral(R"({"total": %1, "results": [%2]})").arg(total).arg(hits).toUtf8()};
    }

    // Four hits of which three are usable: d has every field, e has only the webformat address and
    // a user, f has no user, and the one with nothing but a preview is dropped. The three that
    // remain equal totalHits, while total is far larger.
    QByteArray pixabayBody() {
        return QStringLiteral(R"({"total": 500, "totalHits": 3, "hits": [
            {"largeImageURL": "%1/img/d.png", "previewURL": "%1/img/d.png", "user": "Bo", "pageURL": "https://p.example/d"},
            {"webformatURL": "%1/img/e.png", "user": "Cy"},
            {"previewURL": "%1/img/none.png", "user": "Dropped"},
            {"largeImageURL": "%1/img/f.png"}]})")
            .arg(server.base())
            .toUtf8();
    }

    // Settings that point both services at the test server. Passing false leaves Pixabay without a
    // key, which must disable its button.
    PhotoSearchConfig config(bool withPixabay = true) {
        PhotoSearchConfig result;
        result.unsplash = {QUrl(server.base()), pickerUnsplashKey};
        result.pixabay = {QUrl(server.base()), withPixabay ? pickerPixabayKey : QString()};
        // Without this flag a plain http address is refused even on the loopback host, and the
        // sheet could not use the test server.
        result.allowLoopbackHttp = true;
        return result;
    }

    // Creates the sheet inside a new window and shows it. The window field is simply overwritten,
    // so a test that opens a second sheet has to delete the first window beforehand. The sheet is
    // created before window->show(), so it becomes visible together with its parent.
    SharedImagePickerSheet *open(const QString &filter, std::optional<PhotoSearchConfig> settings = std::nullopt) {
        window = new QWidget;
        window->resize(640, 560);
        auto *sheet = new SharedImagePickerSheet(pickerConfig(filter, settings), window);
        sheet->setGeometry(0, 0, 640, SharedImagePickerSheet::contentHeight);
        window->show();
        return sheet;
    }

    // Also used without open(), by the test that shows the picker through its host sheet. When no
    // settings are passed, config() is used with both services on.
    SharedImagePickerConfig pickerConfig(const QString &filter, std::optional<PhotoSearchConfig> settings = std::nullopt) {
        SharedImagePickerConfig picker;
        picker.initialFilter = filter;
        picker.photoSearch = settings ? *settings : config();
        picker.onSelected = [this](const QString &path, const std::optional<QString> &credit,
                                   const std::optional<QString> &creditUrl) {
            choices.append({path, credit, creditUrl});
        };
        // A coroutine keeps its own copies of by-value parameters, whereas references could dangle
        // after a suspension. This body awaits nothing, so it runs to its end within the call.
        picker.persistImageBytes = [this](QByteArray bytes, QString mimeType) -> QCoro::Task<std::optional<QString>> {
            // Recorded before persistSucceeds is looked at, so a refused attempt still counts in
            // "stored". That lets a test see that the bytes arrived although no choice was
            // reported.
            stored.append({bytes, mimeType});
            if (!persistSucceeds) co_return std::nullopt;
            // The number is taken after the append, so the first picture becomes stored-1.
            const QString path = root.file(QStringLiteral("stored-%1").arg(stored.size()));
            test::writeFile(path, bytes);
            co_return path;
        };
        return picker;
    }

    // Says only that no search is running, not that one succeeded; waits that expect a failure
    // also ask for errorText().
    static bool settled(SharedImagePickerSheet *sheet) { return !sheet->isLoading(); }

    // Searches through the Return key of the field, so the sheet's own key handling is part of
    // what is tested.
    void search(SharedImagePickerSheet *sheet, const QString &text) {
        sheet->searchField()->setText(text);
        QTest::keyClick(sheet->searchField(), Qt::Key_Return);
    }

    // The cell must already exist, as at() does not accept an index out of range; tests wait for
    // the expected number of cells first.
    void tapPhoto(SharedImagePickerSheet *sheet, int index) {
        QWidget *cell = sheet->photoCells().at(index);
        QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
    }

    // An absent snack bar and a hidden one both give an empty string, so an empty result means
    // that the user sees no message. The window must still exist.
    QString snackText() const {
        auto *snack = window->findChild<QLabel *>(QStringLiteral("appSnackBar"));
        return snack && snack->isVisible() ? snack->text() : QString();
    }

    test::TempDataRoot root;
    // Fixes the language, because the tests compare whole English messages and credits.
    test::LocaleScope locale{QStringLiteral("en")};
    LoopbackHttpServer server;
    QWidget *window = nullptr;
    // While this is empty the route answers with unsplashPage(request, 2, 3), which is two usable
    // hits out of a claimed three.
    std::function<LoopbackHttpServer::Reply(const QHttpServerRequest &)> nextUnsplash;
    std::function<LoopbackHttpServer::Reply(const QHttpServerRequest &)> nextPixabay;
    QStringList unsplashQueries;
    QStringList pixabayQueries;
    QList<PickerChoice> choices;
    QList<std::pair<QByteArray, QString>> stored;
    bool persistSucceeds = true;
};

// No search is typed here: opening on the Unsplash tab has to start the default query by itself.
TEST_F(ImagePickerSheetTest, UnsplashSearchesTheDefaultQueryOnFirstVisitAndReadsItsHits) {
    SharedImagePickerSheet *sheet = open(QStringLiteral("unsplash"));
    ASSERT_TRUE(test::waitUntil([&] { return !sheet->results().isEmpty(); }));
    ASSERT_EQ(unsplashQueries.size(), 1);
    // The whole query string is compared, so the order of the parameters counts as well as their
    // values.
    EXPECT_EQ(unsplashQueries.first(),
              QStringLiteral("client_id=%1&query=封面 背景&order_by=popular&page=1&per_page=28").arg(pickerUnsplashKey));
    // The hit without a full-size address is dropped and not counted: 2 held of 3 in all.
    ASSERT_EQ(sheet->results().size(), 2);
    EXPECT_TRUE(sheet->hasMore());
    // page() is the page to ask for next, so it reads 2 once page 1 has arrived.
    EXPECT_EQ(sheet->page(), 2);
    EXPECT_EQ(sheet->lastQuery(), QStringLiteral("封面 背景"));
    EXPECT_EQ(sheet->onlineBodyState(), QStringLiteral("grid"));
    const SharedOnlinePicture &first = sheet->results().first();
    EXPECT_EQ(first.imageUrl, server.base() + QStringLiteral("/img/a.png"));
    EXPECT_EQ(first.credit, QStringLiteral("Photo by Ann a"));
    EXPECT_EQ(first.creditUrl, QStringLiteral("https://u.example/a"));
    EXPECT_EQ(sheet->photoCells().size(), 2);
}

// Feeds the parser directly, one case per hit. Without a user the credit is the library's; a user
// without a name becomes an unknown author. The link is the user's if there is one, otherwise the
// photo's own, otherwise none.
TEST_F(ImagePickerSheetTest, HitsWithoutUserOrLinksTakeTheLibraryCreditAndTheirOwnLink) {
    const Json answer = json::parse(QStringLiteral(R"({"total": 9, "results": [
        {"urls": {"regular": "https://x/1.jpg"}, "links": {"html": "https://x/photo"}},
        {"urls": {"regular": "https://x/2.jpg"}, "user": {"links": {"html": "https://x/user"}}},
        {"urls": {"regular": "https://x/3.jpg"}, "user": {"name": "Eve"}, "links": {"html": "https://x/own"}},
        {"urls": {"regular": "https://x/4.jpg"}}]})"));
    const PhotoSearchPage page = PhotoSearchClient::parseUnsplashPage(answer);
    ASSERT_EQ(page.pictures.size(), 4);
    EXPECT_EQ(page.pictures.at(0).credit, QStringLiteral("Online photo library"));
    EXPECT_EQ(page.pictures.at(0).creditUrl, QStringLiteral("https://x/photo"));
    EXPECT_EQ(page.pictures.at(1).credit, QStringLiteral("Unknown author"));
    EXPECT_EQ(page.pictures.at(1).creditUrl, QStringLiteral("https://x/user"));
    EXPECT_EQ(page.pictures.at(2).creditUrl, QStringLiteral("https://x/own"));
    EXPECT_EQ(page.pictures.at(3).creditUrl, std::nullopt);
    EXPECT_EQ(page.pictures.at(3).thumbnailUrl, QString());
    // An empty object is a valid page with nothing in it, unlike the wrongly typed fields below,
    // which throw.
    EXPECT_EQ(PhotoSearchClient::parseUnsplashPage(json::parse(QStringLiteral("{}"))).total, 0);
    // A field of the wrong type fails the page, as a broken answer.
    EXPECT_THROW(PhotoSearchClient::parseUnsplashPage(json::parse(QStringLiteral(R"({"results": {}})"))), AppException);
    EXPECT_THROW(PhotoSearchClient::parseUnsplashPage(json::parse(QStringLiteral(R"({"results": [{"urls": {"regular": 5}}]})"))),
                 AppException);
}

TEST_F(ImagePickerSheetTest, ScrollingToTheEndLoadsTheNextPageUntilTheTotalIsReached) {
    nextUnsplash = [this](const QHttpServerRequest &request) { return unsplashPage(request, 3, 6); };
    SharedImagePickerSheet *sheet = open(QStringLiteral("unsplash"));
    window->resize(640, 300);
    // The sheet is made shorter than its grid so that there is something to scroll; without a
    // scroll range the next page could not be triggered by reaching the end.
    sheet->setFixedHeight(260);
    ASSERT_TRUE(test::waitUntil([&] { return sheet->results().size() == 3; }));
    EXPECT_TRUE(sheet->hasMore());
    QScrollBar *bar = sheet->onlineScroll()->verticalScrollBar();
    // The results are held before the layout has necessarily caught up, so the range is waited for
    // separately. Setting the bar to a maximum of 0 would move nothing.
    ASSERT_TRUE(test::waitUntil([&] { return bar->maximum() > 0; }));
    bar->setValue(bar->maximum());
    ASSERT_TRUE(test::waitUntil([&] { return sheet->results().size() == 6 && !sheet->isLoading(); }));
    EXPECT_TRUE(unsplashQueries.last().contains(QStringLiteral("&page=2&")));
    EXPECT_EQ(sheet->results().at(3).imageUrl, server.base() + QStringLiteral("/img/d.png"));
    EXPECT_FALSE(sheet->hasMore());
    EXPECT_EQ(sheet->page(), 3);
    // A scroll bar signals only a changed value, so it has to leave the end before it can reach it
    // again. With 6 of 6 pictures held, this second arrival must not send a third request.
    bar->setValue(0);
    bar->setValue(bar->maximum());
    // The condition is never true, so this is simply a pause that gives an unwanted request time
    // to show up; its result is ignored on purpose. Other tests use the same form.
    test::waitUntil([] { return false; }, 100);
    EXPECT_EQ(unsplashQueries.size(), 2);
}

TEST_F(ImagePickerSheetTest, PixabayReadsTotalHitsAndItsFallbacks) {
    // Starting on the presets keeps Unsplash quiet, so the Pixabay search seen below comes from
    // the click on its button.
    SharedImagePickerSheet *sheet = open(QStringLiteral("preset"));
    ASSERT_TRUE(unsplashQueries.isEmpty());
    QTest::mouseClick(sheet->sourceButton(QStringLiteral("pixabay")), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !sheet->results().isEmpty(); }));
    EXPECT_EQ(pixabayQueries.first(),
              QStringLiteral("key=%1&q=封面 背景&image_type=photo&safesearch=true&page=1&per_page=32&order=popular&lang=zh")
                  .arg(pickerPixabayKey));
    ASSERT_EQ(sheet->results().size(), 3);
    // totalHits (3) wins over total (500): everything is loaded.
    EXPECT_FALSE(sheet->hasMore());
    const auto &results = sheet->results();
    EXPECT_EQ(results.at(0).credit, QStringLiteral("Image by Bo"));
    EXPECT_EQ(results.at(0).creditUrl, QStringLiteral("https://p.example/d"));
    EXPECT_EQ(results.at(1).imageUrl, server.base() + QStringLiteral("/img/e.png"));
    // With neither a large picture nor a preview, the webformat address serves as both the full
    // picture and the thumbnail.
    EXPECT_EQ(results.at(1).thumbnailUrl, server.base() + QStringLiteral("/img/e.png"));
    // The comparison passes only if the optional holds a value, so a Pixabay hit without a page
    // link carries an empty string, where an Unsplash hit without any link carries std::nullopt.
    EXPECT_EQ(results.at(1).creditUrl, QString());
    EXPECT_EQ(results.at(2).credit, QStringLiteral("Unknown author"));
    // The plain total is used only when totalHits is absent.
    const PhotoSearchPage noTotals = PhotoSearchClient::parsePixabayPage(json::parse(QStringLiteral(R"({"total": 40})")));
    EXPECT_EQ(noTotals.total, 40);
    EXPECT_EQ(PhotoSearchClient::parsePixabayPage(json::parse(QStringLiteral("{}"))).total, 0);
}

TEST_F(ImagePickerSheetTest, ProviderFailuresShowTheirTextsWithoutTheKey) {
    // Three kinds of failure follow: an HTTP error status, which is named together with the
    // service, a 200 answer that is not JSON, and a refused connection.
    nextUnsplash = [](const QHttpServerRequest &) { return LoopbackHttpServer::Reply{403, R"({"errors": ["no"]})"}; };
    SharedImagePickerSheet *sheet = open(QStringLiteral("unsplash"));
    ASSERT_TRUE(test::waitUntil([&] { return sheet->errorText().has_value(); }));
    EXPECT_EQ(*sheet->errorText(), QStringLiteral("Unsplash search failed (status 403)"));
    EXPECT_EQ(sheet->onlineBodyState(), QStringLiteral("error"));
    // A failed first page does not advance the page number.
    EXPECT_EQ(sheet->page(), 1);

    nextUnsplash = [](const QHttpServerRequest &) { return LoopbackHttpServer::Reply{200, "<html>busy</html>", "text/html"}; };
    search(sheet, QStringLiteral("sea"));
    // The message of the 403 answer may still be there when the new search starts. The wait
    // therefore depends on the Return key marking the sheet as loading before search() returns.
    ASSERT_TRUE(test::waitUntil([&] { return settled(sheet) && sheet->errorText(); }));
    // Copied now, because the sheet is deleted with its window before the text is checked for the
    // key and the address.
    const QString notJson = *sheet->errorText();
    EXPECT_TRUE(notJson.startsWith(QStringLiteral("Search failed. Check your connection: "))) << notJson.toStdString();

    // Nothing listens on the port: a network failure, named without the address or the key.
    PhotoSearchConfig unreachable = config();
    {
        // The server lives only inside this block. Its address is kept while its port is closed
        // again at the end, which gives a real address that refuses connections.
        LoopbackHttpServer closed;
        unreachable.unsplash.baseUrl = QUrl(closed.base());
    }
    // The first sheet goes with this window, so "sheet" must not be used from here on. The field
    // is not reset because open() assigns it straight away.
    delete window;
    SharedImagePickerSheet *offline = open(QStringLiteral("unsplash"), unreachable);
    ASSERT_TRUE(test::waitUntil([&] { return offline->errorText().has_value(); }));
    EXPECT_EQ(*offline->errorText(), QStringLiteral("Search failed. Check your connection: connection refused"));
    for (const QString &text : {*offline->errorText(), notJson}) {
        EXPECT_FALSE(text.contains(pickerUnsplashKey));
        EXPECT_FALSE(text.contains(QStringLiteral("127.0.0.1")));
    }
}

TEST_F(ImagePickerSheetTest, AFailedNextPageKeepsHitsAndPageAndTriesTheSamePageAgain) {
    nextUnsplash = [this](const QHttpServerRequest &request) { return unsplashPage(request, 3, 9); };
    SharedImagePickerSheet *sheet = open(QStringLiteral("unsplash"));
    window->resize(640, 300);
    sheet->setFixedHeight(260);
    ASSERT_TRUE(test::waitUntil([&] { return sheet->results().size() == 3; }));
    // Swapped only after page 1 has arrived, so the failure hits the request for page 2.
    nextUnsplash = [](const QHttpServerRequest &) { return LoopbackHttpServer::Reply{500, "{}"}; };
    QScrollBar *bar = sheet->onlineScroll()->verticalScrollBar();
    ASSERT_TRUE(test::waitUntil([&] { return bar->maximum() > 0; }));
    bar->setValue(bar->maximum());
    ASSERT_TRUE(test::waitUntil([&] { return settled(sheet) && sheet->errorText(); }));
    EXPECT_EQ(sheet->results().size(), 3);
    // Still 2: only a page that arrives moves the number on, so the retry asks for the page that
    // failed instead of skipping three pictures.
    EXPECT_EQ(sheet->page(), 2);
    // With hits held the failure stays silent and the grid stays.
    EXPECT_EQ(sheet->onlineBodyState(), QStringLiteral("grid"));
    nextUnsplash = [this](const QHttpServerRequest &request) { return unsplashPage(request, 3, 9); };
    // Leaving the end and returning to it is what triggers the retry, since the bar reports
    // nothing if its value stays the same.
    bar->setValue(0);
    bar->setValue(bar->maximum());
    ASSERT_TRUE(test::waitUntil([&] { return sheet->results().size() == 6; }));
    // Entry 0 is the first page, entry 1 the failed request and entry 2 the retry.
    EXPECT_TRUE(unsplashQueries.at(1).contains(QStringLiteral("&page=2&")));
    EXPECT_TRUE(unsplashQueries.at(2).contains(QStringLiteral("&page=2&")));
}

TEST_F(ImagePickerSheetTest, ABlankQueryStartsNothing) {
    SharedImagePickerSheet *sheet = open(QStringLiteral("unsplash"));
    ASSERT_TRUE(test::waitUntil([&] { return sheet->results().size() == 2; }));
    // Includes U+3000, the ideographic space, which has to count as blank like an ordinary one.
    // The button below is then pressed with the same text still in the field, so both ways of
    // starting a search are covered.
    search(sheet, QStringLiteral(" \u3000 "));
    QTest::mouseClick(sheet->searchButton(), Qt::LeftButton);
    test::waitUntil([] { return false; }, 100);
    EXPECT_EQ(unsplashQueries.size(), 1);
    EXPECT_EQ(sheet->results().size(), 2);
    EXPECT_EQ(sheet->page(), 2);
    EXPECT_EQ(sheet->lastQuery(), QStringLiteral("封面 背景"));
}

TEST_F(ImagePickerSheetTest, LateAnswersOfAnEarlierSearchOrSourceAreDropped) {
    // Only the Unsplash path is held back; Pixabay uses another path and can answer in the
    // meantime.
    server.setHeld(QStringLiteral("/search/photos"), true);
    SharedImagePickerSheet *sheet = open(QStringLiteral("unsplash"));
    ASSERT_TRUE(test::waitUntil([&] { return server.heldCount() == 1; }));
    // A change of source while Unsplash still answers.
    QTest::mouseClick(sheet->sourceButton(QStringLiteral("pixabay")), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return sheet->results().size() == 3; }));
    // Answers the waiting request but leaves the path held, which the wait for a new held request
    // further down relies on.
    server.releaseAll();
    test::waitUntil([] { return false; }, 150);
    ASSERT_EQ(sheet->results().size(), 3);
    for (const SharedOnlinePicture &picture : sheet->results()) {
        EXPECT_FALSE(picture.credit.startsWith(QStringLiteral("Photo by"))) << picture.credit.toStdString();
    }

    // Two searches of the same source: the answer of the first arrives last and is dropped.
    QTest::mouseClick(sheet->sourceButton(QStringLiteral("unsplash")), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return server.heldCount() == 1; }));
    nextUnsplash = [this](const QHttpServerRequest &request) { return unsplashPage(request, 1, 1); };
    search(sheet, QStringLiteral("moon"));
    ASSERT_TRUE(test::waitUntil([&] { return server.heldCount() == 2; }));
    // Held requests are numbered in order of arrival, so 1 is the "moon" search. It is answered
    // first and the older default search afterwards, the order in which a late answer could
    // overwrite newer results.
    server.release(1);
    ASSERT_TRUE(test::waitUntil([&] { return settled(sheet); }));
    server.release(0);
    test::waitUntil([] { return false; }, 150);
    ASSERT_EQ(sheet->results().size(), 1);
    EXPECT_EQ(sheet->lastQuery(), QStringLiteral("moon"));
    EXPECT_EQ(sheet->page(), 2);
}

TEST_F(ImagePickerSheetTest, AChosenPhotoIsDownloadedCheckedStoredAndReportedWithItsCredit) {
    SharedImagePickerSheet *sheet = open(QStringLiteral("unsplash"));
    ASSERT_TRUE(test::waitUntil([&] { return sheet->photoCells().size() == 2; }));
    // A screen reader names each photo by its credit.
    EXPECT_TRUE(sheet->photoCells().first()->accessibleName().startsWith(QStringLiteral("Photo by")));
    tapPhoto(sheet, 0);
    // Checked without waiting: the tap itself has to mark the photo as downloading.
    EXPECT_EQ(sheet->downloadingUrl(), server.base() + QStringLiteral("/img/a.png"));
    ASSERT_TRUE(test::waitUntil([&] { return !choices.isEmpty(); }));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().first, test::solidPng(Qt::red));
    // The real type of the bytes, not a fixed one.
    EXPECT_EQ(stored.first().second, QStringLiteral("image/png"));
    EXPECT_EQ(choices.first().path, root.file(QStringLiteral("stored-1")));
    EXPECT_EQ(choices.first().credit, QStringLiteral("Photo by Ann a"));
    EXPECT_EQ(choices.first().creditUrl, QStringLiteral("https://u.example/a"));
    // The choice can be reported before the download mark is cleared, so the mark gets its own
    // wait.
    ASSERT_TRUE(test::waitUntil([&] { return !sheet->downloadingUrl(); }));
    EXPECT_EQ(sheet->appliedCredit(), QStringLiteral("Photo by Ann a"));
    EXPECT_TRUE(snackText().isEmpty());

    // The caller could not store the bytes: nothing is reported, nothing is said.
    persistSucceeds = false;
    tapPhoto(sheet, 1);
    ASSERT_TRUE(test::waitUntil([&] { return stored.size() == 2 && !sheet->downloadingUrl(); }));
    EXPECT_EQ(choices.size(), 1);
    EXPECT_TRUE(snackText().isEmpty());
}

TEST_F(ImagePickerSheetTest, DownloadsThatFailOrAreNoPicturesOrNotHttpsReportNothing) {
    // In order: a 404, a body that is no picture, a body over the size limit, plain http to a host
    // that is not loopback, and a scheme other than http or https. The total of 5 below matches
    // these, so no further page is wanted.
    const QStringList addresses = {server.base() + QStringLiteral("/img/missing.png"),
                                   server.base() + QStringLiteral("/img/text.png"),
                                   server.base() + QStringLiteral("/img/huge.png"),
                                   QStringLiteral("http://example.com/img/a.png"),
                                   QStringLiteral("ftp://127.0.0.1/img/a.png")};
    QString hits;
    for (const QString &address : addresses) {
        hits += QStringLiteral(R"({"urls": {"regular": "%1"}, "user": {"name": "X"}},)").arg(address);
    }
    // Here no closing hit follows the loop, so the last comma has to be removed for the list to
    // parse.
    hits.chop(1);
    nextUnsplash = [hits](const QHttpServerRequest &) {
        return LoopbackHttpServer::Reply{200, QStringLiteral(R"({"total": 5, "results": [%1]})").arg(hits).toUtf8()};
    };
    SharedImagePickerSheet *sheet = open(QStringLiteral("unsplash"));
    ASSERT_TRUE(test::waitUntil([&] { return sheet->photoCells().size() == 5; }));
    for (int i = 0; i < addresses.size(); ++i) {
        tapPhoto(sheet, i);
        ASSERT_TRUE(test::waitUntil([&] { return !sheet->downloadingUrl(); })) << i;
        EXPECT_EQ(snackText(), QStringLiteral("Couldn't download the image")) << i;
    }
    EXPECT_TRUE(stored.isEmpty());
    EXPECT_TRUE(choices.isEmpty());
    // The refused addresses were never asked for.
    EXPECT_EQ(server.count(QStringLiteral("/img/a.png")), 0);
}

TEST_F(ImagePickerSheetTest, ANewerTapSupersedesTheEarlierDownload) {
    server.setHeld(QStringLiteral("/img/a.png"), true);
    SharedImagePickerSheet *sheet = open(QStringLiteral("unsplash"));
    ASSERT_TRUE(test::waitUntil([&] { return sheet->photoCells().size() == 2; }));
    tapPhoto(sheet, 0);
    // The second tap comes only once the server is holding a request for the first picture, so
    // there is something to supersede.
    ASSERT_TRUE(test::waitUntil([&] { return server.heldCount() == 1; }));
    tapPhoto(sheet, 1);
    ASSERT_TRUE(test::waitUntil([&] { return choices.size() == 1; }));
    EXPECT_EQ(choices.first().credit, QStringLiteral("Photo by Ann b"));
    server.releaseAll();
    test::waitUntil([] { return false; }, 150);
    // The older answer has now been released, yet it is neither stored nor reported. The empty
    // snack bar shows that being superseded does not count as a failed download either.
    EXPECT_EQ(choices.size(), 1);
    EXPECT_EQ(stored.size(), 1);
    EXPECT_TRUE(snackText().isEmpty());
}

// However the picker goes away, a download under way stops and reports nothing: deleted,
// closed through a plain widget pointer, or hidden by its host sheet closing.
TEST_F(ImagePickerSheetTest, ClosingTheSheetStopsItsDownloadAndReportsNothing) {
    // QWidget::close() is not virtual, so the call through the base pointer reaches Qt's own
    // version and not one the sheet might declare. Stopping the download must therefore not depend
    // on the caller knowing the sheet's type.
    const std::vector<std::pair<const char *, std::function<void(SharedImagePickerSheet *)>>> endings = {
        {"deleted", [](SharedImagePickerSheet *sheet) { delete sheet; }},
        {"closed as a widget", [](SharedImagePickerSheet *sheet) { static_cast<QWidget *>(sheet)->close(); }},
        {"host sheet closed", [](SharedImagePickerSheet *sheet) {
             auto *frame = qobject_cast<AppSheetFrame *>(sheet->parentWidget()->parentWidget());
             // A failed assertion leaves only this lambda; the loop below carries on with its
             // checks.
             ASSERT_TRUE(frame);
             frame->reject();
         }},
    };
    for (const auto &[name, end] : endings) {
        SCOPED_TRACE(name);
        server.setHeld(QStringLiteral("/img/a.png"), true);
        SharedImagePickerSheet *sheet = nullptr;
        if (QLatin1String(name) == QLatin1String("host sheet closed")) {
            window = new QWidget;
            window->resize(1000, 760);
            window->show();
            // The returned task is detached instead of awaited, so the test can go on and act on
            // the open sheet. The lookup that follows needs the sheet to be created before the
            // call returns.
            detachTask(showSharedImagePickerSheet(window, QStringLiteral("Picture"), pickerConfig(QStringLiteral("unsplash"))),
                       QStringLiteral("test"));
            sheet = window->findChild<SharedImagePickerSheet *>();
        } else {
            sheet = open(QStringLiteral("unsplash"));
        }
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(test::waitUntil([&] { return sheet->photoCells().size() == 2; }));
        tapPhoto(sheet, 0);
        ASSERT_TRUE(test::waitUntil([&] { return server.heldCount() == 1; }));
        // The sheet may no longer exist after this, so the checks below use only the window and
        // the fixture's lists.
        end(sheet);
        server.releaseAll();
        test::waitUntil([] { return false; }, 200);
        EXPECT_TRUE(stored.isEmpty());
        EXPECT_TRUE(choices.isEmpty());
        EXPECT_TRUE(snackText().isEmpty());
        delete window;
        // Reset because TearDown deletes the window again after the last round.
        window = nullptr;
    }
}

TEST_F(ImagePickerSheetTest, PresetsSkipTheFirstPictureAndReportTheirAssetPath) {
    SharedImagePickerSheet *sheet = open(QStringLiteral("preset"), config(false));
    EXPECT_FALSE(sheet->searchField()->isVisibleTo(sheet));
    // Without its key a service stays off.
    EXPECT_FALSE(sheet->sourceButton(QStringLiteral("pixabay"))->isEnabled());
    EXPECT_TRUE(sheet->sourceButton(QStringLiteral("unsplash"))->isEnabled());
    ASSERT_TRUE(test::waitUntil([&] { return !sheet->presetCells().isEmpty(); }));
    // The first picture of the set is left out of the grid, so no cell with its name may exist.
    EXPECT_EQ(sheet->findChild<QWidget *>(QStringLiteral("imagePickerPreset-pic1")), nullptr);
    QWidget *first = sheet->presetCells().first();
    // The cell exists before the layout has given it a size, and the click needs a real centre to
    // land on.
    ASSERT_TRUE(test::waitUntil([&] { return first->width() > 20 && first->isVisible(); }));
    EXPECT_EQ(first->objectName(), QStringLiteral("imagePickerPreset-mountain-dawn"));
    QTest::mouseClick(first, Qt::LeftButton, {}, first->rect().center());
    // Checked without a wait, unlike a photo: a preset needs no download and is reported within
    // the click itself.
    ASSERT_EQ(choices.size(), 1);
    EXPECT_EQ(choices.first().path, QStringLiteral("assets/cover/legacy/images/picture/mountain-dawn.webp"));
    EXPECT_EQ(choices.first().credit, std::nullopt);
    EXPECT_EQ(choices.first().creditUrl, std::nullopt);
    // Named in the screen's language and pressed from the keyboard too.
    EXPECT_EQ(first->accessibleName(), QStringLiteral("Dawn hills"));
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Space);
    ASSERT_EQ(choices.size(), 2);
    EXPECT_EQ(choices.last().path, choices.first().path);
    EXPECT_TRUE(unsplashQueries.isEmpty());
    test::screenshot(*window, QStringLiteral("image-picker-presets"));
}

// Each setting is resolved on its own. The Unsplash key and the Pixabay address come from the
// file, the Pixabay key from the environment, and the Unsplash address, given in neither, falls
// back to the https default.
TEST(PhotoSearchConfigTest, KeysAndAddressesComeFromTheEnvironmentOrTheFileAndSwitchServicesOff) {
    test::TempDataRoot root;
    const QString file = root.file(QStringLiteral("config/photo_search.ini"));
    test::writeFile(file, "[unsplash]\naccess_key=file-key\n[pixabay]\nbase_url=https://pix.example\n");
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("INKVALE_PIXABAY_API_KEY"), QStringLiteral("env-key"));
    const PhotoSearchConfig config = PhotoSearchConfig::fromSources(environment, file);
    EXPECT_EQ(config.unsplash.accessKey, QStringLiteral("file-key"));
    EXPECT_EQ(config.unsplash.baseUrl, QUrl(QStringLiteral("https://api.unsplash.com")));
    EXPECT_EQ(config.pixabay.baseUrl, QUrl(QStringLiteral("https://pix.example")));
    EXPECT_EQ(config.pixabay.accessKey, QStringLiteral("env-key"));
    EXPECT_TRUE(config.isUnsplashEnabled());
    EXPECT_TRUE(config.isPixabayEnabled());
    EXPECT_FALSE(PhotoSearchConfig::fromSources(QProcessEnvironment(), QString()).isUnsplashEnabled());

    PhotoSearchConfig plain = config;
    plain.unsplash.baseUrl = QUrl(QStringLiteral("http://api.example"));
    EXPECT_FALSE(plain.isUnsplashEnabled());
    plain.unsplash.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:9"));
    // Being on the loopback host is not enough for plain http; the same address becomes usable
    // only once the flag is set below.
    EXPECT_FALSE(plain.isUnsplashEnabled());
    plain.allowLoopbackHttp = true;
    EXPECT_TRUE(plain.isUnsplashEnabled());
    // A private network address is not loopback, so the flag does not cover it.
    EXPECT_FALSE(plain.isAllowedAddress(QUrl(QStringLiteral("http://10.0.0.1/x.png"))));
    EXPECT_TRUE(plain.isAllowedAddress(QUrl(QStringLiteral("https://images.example/x.png"))));
    // The address is acceptable by now, so the space in the key is what turns the service off.
    plain.unsplash.accessKey = QStringLiteral("has space");
    EXPECT_FALSE(plain.isUnsplashEnabled());
}

// Plain http is allowed only because a configured base is itself http on this machine.
TEST(PhotoSearchConfigTest, OnlyAPlainHttpBaseOnALoopbackHostAllowsLoopbackHttp) {
    // allowsLoopback is the flag expected to be derived from the base address; usable says whether
    // Pixabay ends up enabled with it.
    struct Case {
        const char *base;
        bool allowsLoopback;
        bool usable;
    };
    // Only literal loopback addresses count, in IPv4 or IPv6 form; the name localhost does not.
    // The last row is usable without the exception because https is accepted on any of these
    // hosts, so its flag stays false.
    const Case cases[] = {
        {"http://127.0.0.1:8787/api/inkvale/photo/unsplash", true, true},
        {"http://[::1]:8787/photo", true, true},
        {"http://localhost:8787/photo", false, false},
        {"http://192.168.1.20/photo", false, false},
        {"http://photos.example", false, false},
        {"https://photos.example", false, true},
        {"https://127.0.0.1:8443/photo", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.base);
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("INKVALE_PIXABAY_API_BASE"), QString::fromLatin1(c.base));
        environment.insert(QStringLiteral("INKVALE_PIXABAY_API_KEY"), pickerPixabayKey);
        environment.insert(QStringLiteral("INKVALE_UNSPLASH_ACCESS_KEY"), pickerUnsplashKey);
        const PhotoSearchConfig config = PhotoSearchConfig::fromSources(environment, QString());
        EXPECT_EQ(config.allowLoopbackHttp, c.allowsLoopback);
        EXPECT_EQ(config.isPixabayEnabled(), c.usable);
        // The download policy must carry the same flag, or searches and picture downloads would
        // follow different rules.
        EXPECT_EQ(config.downloadPolicy().allowLoopbackHttp, c.allowsLoopback);
        // The other service keeps its https default either way.
        EXPECT_TRUE(config.isUnsplashEnabled());
        EXPECT_FALSE(config.isAllowedAddress(QUrl(QStringLiteral("http://10.0.0.1/x.jpg"))));
    }
}

// The lines the stand-alone fake back end prints are read as the installation's settings, and
// the picture sheet's photo tabs work against it.
TEST(PhotoSearchConfigTest, TheFakeBackEndsPrintedLinesMakeBothPhotoTabsWork) {
    test::TempDataRoot root;
    test::LocaleScope locale{QStringLiteral("en")};
    test::FakeBackEnd backEnd;
    QProcessEnvironment environment;
    // The two services are told apart by a path prefix here, so this also checks that the sheet
    // keeps the path of a base address: the Pixabay search has to arrive at /photo/pixabay/api/.
    environment.insert(QStringLiteral("INKVALE_UNSPLASH_API_BASE"), backEnd.baseUrl() + QStringLiteral("/photo/unsplash"));
    environment.insert(QStringLiteral("INKVALE_UNSPLASH_ACCESS_KEY"), backEnd.photos().unsplashKey);
    environment.insert(QStringLiteral("INKVALE_PIXABAY_API_BASE"), backEnd.baseUrl() + QStringLiteral("/photo/pixabay"));
    environment.insert(QStringLiteral("INKVALE_PIXABAY_API_KEY"), backEnd.photos().pixabayKey);
    const PhotoSearchConfig config = PhotoSearchConfig::fromSources(environment, QString());
    ASSERT_TRUE(config.isUnsplashEnabled());
    ASSERT_TRUE(config.isPixabayEnabled());

    QWidget window;
    window.resize(640, 560);
    SharedImagePickerConfig picker;
    picker.initialFilter = QStringLiteral("unsplash");
    picker.photoSearch = config;
    // No onSelected is set, so the download is judged by the bytes that reach this list.
    QList<std::pair<QByteArray, QString>> stored;
    picker.persistImageBytes = [&stored](QByteArray bytes, QString mimeType) -> QCoro::Task<std::optional<QString>> {
        stored.append({bytes, mimeType});
        co_return QStringLiteral("/tmp/stored.jpg");
    };
    auto *sheet = new SharedImagePickerSheet(picker, &window);
    sheet->setGeometry(0, 0, 640, SharedImagePickerSheet::contentHeight);
    window.show();
    ASSERT_TRUE(test::waitUntil([&] { return !sheet->isLoading() && !sheet->results().isEmpty(); }));
    EXPECT_EQ(sheet->results().size(), 24);
    EXPECT_TRUE(sheet->results().first().credit.startsWith(QStringLiteral("Photo by ")));
    QWidget *cell = sheet->photoCells().first();
    QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
    ASSERT_TRUE(test::waitUntil([&] { return stored.size() == 1; }));
    // The type and the decoded size of 1200 by 800 together show that the full picture was fetched
    // and recognised as a JPEG.
    EXPECT_EQ(stored.first().second, QStringLiteral("image/jpeg"));
    EXPECT_EQ(QImage::fromData(stored.first().first).size(), QSize(1200, 800));

    sheet->sourceButton(QStringLiteral("pixabay"))->click();
    // The Unsplash hits would satisfy this wait at once if the click did not clear them or start
    // loading before it returned; the request count below confirms that Pixabay was really asked.
    ASSERT_TRUE(test::waitUntil([&] { return !sheet->isLoading() && !sheet->results().isEmpty(); }));
    EXPECT_EQ(backEnd.requests(QStringLiteral("GET"), QStringLiteral("/photo/pixabay/api/")).size(), 1);
    // A wrong key is refused by the fake as by the service.
    backEnd.photos().pixabayKey = QStringLiteral("0000000-00000000000000000000000000");
    sheet->searchField()->setText(QStringLiteral("sea"));
    QTest::keyClick(sheet->searchField(), Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return !sheet->isLoading(); }));
    ASSERT_TRUE(sheet->errorText().has_value());
    EXPECT_TRUE(sheet->errorText()->contains(QStringLiteral("401"))) << sheet->errorText()->toStdString();
}

} // namespace
