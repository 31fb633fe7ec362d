/*
 * Runs the feedback service, the screenshot preprocessor and the upload helper against a fake back
 * end, and checks both the requests they send and the results or failures they give. The fixture
 * ties one back end, one manual clock and one signed-in session together; a service holds the same
 * session and clock objects as the test, so a later sign-in or clock step reaches a service
 * already made. Small helpers build pictures in memory, through Qt for ordinary ones and chunk by
 * chunk where the header must declare a chosen size. Scripted replies take the place of the back
 * end's own handling, and the table loops clear them after each case so that none is left for the
 * next.
 */
#include "features/settings/data/inkvale_settings_feedback_service.h"
#include "features/settings/data/settings_feedback_image_preprocessor.h"
#include "features/settings/data/settings_feedback_uploads.h"
#include "features/social_core/domain/storage_quota_exceeded_exception.h"
#include "features/storage_remote/data/inkvale_upload_repository.h"
#include "shared/data/image_header_check.h"
#include "manual_clock.h"
#include "settings_test_support.h"
#include "test_support.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <zlib.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

using Reply = LoopbackHttpServer::Reply;
using Kind = SettingsFeedbackFailureKind;

// The buffer only points at bytes, so bytes is declared first and outlives it.
QByteArray encoded(const QImage &image, const char *format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// One flat colour compresses to very little, which keeps even the 4000x3000 case cheap, and the
// size checks do not depend on what is drawn.
QByteArray pictureOf(int width, int height, const char *format = "PNG", QColor color = QColor(40, 90, 160)) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    return encoded(image, format);
}

// Lays a chunk out as the PNG format wants it: data length, four-letter type, data, checksum.
// Readers check the sum, so a damaged one could get the file refused for a reason other than the
// size under test.
QByteArray pngChunk(const QByteArray &type, const QByteArray &data) {
    QByteArray out;
    // Shifting by 24, 16, 8 and 0 writes the highest byte first whatever the machine's own byte
    // order: 800 becomes 00 00 03 20.
    const auto be32 = [&out](quint32 value) {
        for (int shift = 24; shift >= 0; shift -= 8) out.append(char((value >> shift) & 0xff));
    };
    // The length counts the data alone, without the type, so the closing IEND chunk writes 0.
    be32(quint32(data.size()));
    // The checksum covers type and data but not the length, hence the two are joined before it is
    // taken.
    const QByteArray typed = type + data;
    out += typed;
    be32(quint32(crc32(0, reinterpret_cast<const Bytef *>(typed.constData()), uInt(typed.size()))));
    return out;
}

// A PNG of the size, with the bit depth, colour type and the rest of its header as given.
QByteArray pngOf(quint32 width, quint32 height, const QByteArray &headerRest, const QByteArray &compressed) {
    // Width and height give eight bytes and headerRest has to bring the other five, as an IHDR
    // chunk holds exactly 13.
    QByteArray header;
    for (const quint32 value : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8) header.append(char((value >> shift) & 0xff));
    }
    header += headerRest;
    return QByteArray::fromHex("89504e470d0a1a0a") + pngChunk("IHDR", header) + pngChunk("IDAT", compressed) + pngChunk("IEND", {});
}

// A PNG whose header claims a picture far beyond what the reader may allocate.
QByteArray hugeDeclaredPng(quint32 width, quint32 height) {
    // The compressed part stays the same whatever size is claimed, so the whole file is 65 bytes
    // even for 100,000 x 100,000 pixels.
    return pngOf(width, height, QByteArray::fromHex("0806000000"), QByteArray::fromHex("789c030000000001"));
}

// A whole, black one-bit grey PNG: a few kilobytes, and one bit a pixel once decoded.
QByteArray blankOneBitPng(quint32 width, quint32 height) {
    // Each row is its filter byte and the packed pixels; qCompress puts the length first.
    const QByteArray rows(qsizetype(height) * (1 + (width + 7) / 8), '\0');
    // Dropping those four bytes leaves the plain zlib stream that IDAT holds. At 5800 pixels a row
    // takes 1 + 725 bytes, so 5800 rows make 4,210,800 zero bytes before compression.
    return pngOf(width, height, QByteArray::fromHex("0100000000"), qCompress(rows, 9).mid(4));
}

// GoogleTest builds a new fixture for each test, so tickets, scripts, logged requests and clock
// time do not carry over from one to the next.
class SettingsFeedbackServiceTest : public ::testing::Test {
protected:
    // The accounts are seeded first and the token is then issued for u-1001. The session's own
    // identity is u-writer, as signIn sets it, so a check on the sender has to go by the token.
    void SetUp() override {
        backEnd.accounts().seedDemo();
        token = backEnd.accounts().issueTokens(QStringLiteral("u-1001")).jwt;
        session->signIn(token);
    }
    std::shared_ptr<InkvaleSettingsFeedbackService> service() {
        return std::make_shared<InkvaleSettingsFeedbackService>(fakeBackEndConfig(backEnd), session, clock);
    }
    // The kind and message of the failure; fails the test when there was none.
    template <typename T>
    std::optional<std::pair<Kind, std::optional<QString>>> refusal(QCoro::Task<T> task) {
        // A feedback failure is returned for comparison. Another exception, or an answer, marks
        // the test as failed and gives nullopt, which never equals an expected pair; the test
        // still runs on, so the remaining table cases are reported too.
        try {
            blockingWait(std::move(task));
        } catch (const SettingsFeedbackException &error) {
            return std::pair{error.kind(), error.serverMessage()};
        } catch (const std::exception &error) {
            ADD_FAILURE() << "another failure: " << describeException(error).toStdString();
            return std::nullopt;
        }
        ADD_FAILURE() << "no failure";
        return std::nullopt;
    }
    // Catches the wider AppException, so network and JSON failures can be told from feedback ones
    // by their code. An exception of another type passes through to the test.
    template <typename T>
    QString codeOf(QCoro::Task<T> task) {
        try {
            blockingWait(std::move(task));
        } catch (const AppException &error) {
            return error.code();
        }
        return QStringLiteral("<none>");
    }

    FakeBackEnd backEnd;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<FeedbackSession> session = std::make_shared<FeedbackSession>();
    // Kept apart from the session so that requests can be compared with the token as it was
    // issued.
    QString token;
};

TEST_F(SettingsFeedbackServiceTest, SubmitSendsItsBodyInOrderWithTheToken) {
    const auto svc = service();
    blockingWait(svc->submit(QStringLiteral("Crash"), QStringLiteral("It closed."), SettingsFeedbackTag::bug, {}));
    FakeRequest sent = backEnd.last(QStringLiteral("POST"), QStringLiteral("/feedback"));
    // Comparing raw bytes pins the key order, and also that an empty attachment list leaves the
    // attachments key out altogether. The tag's wire text does not follow one pattern: bug goes
    // out as "Bug", feedbackReward as "feedback_reward".
    EXPECT_EQ(sent.body, QByteArray(R"({"tag":"Bug","title":"Crash","content":"It closed."})"));
    EXPECT_EQ(sent.bearer(), token);
    EXPECT_EQ(sent.header("Content-Type"), QByteArray("application/json"));

    const SettingsFeedbackAttachment shot{QStringLiteral("https://x/a.jpg"), QStringLiteral("feedback/a.jpg"), QStringLiteral("image/jpeg"),
                                          QStringLiteral("a.jpg"), 1234, 800, 450};
    blockingWait(svc->submit(QStringLiteral("Claim"), QStringLiteral("Text"), SettingsFeedbackTag::feedbackReward, {shot}));
    sent = backEnd.last(QStringLiteral("POST"), QStringLiteral("/feedback"));
    EXPECT_EQ(sent.body, QByteArray(R"({"tag":"feedback_reward","title":"Claim","content":"Text","attachments":[)"
                                    R"({"url":"https://x/a.jpg","objectKey":"feedback/a.jpg","mimeType":"image/jpeg",)"
                                    R"("fileName":"a.jpg","size":1234,"width":800,"height":450}]})"));
    // Nothing is scripted in this test, so the back end handled both posts itself and filed a
    // ticket for each.
    ASSERT_EQ(backEnd.feedback().tickets.size(), 2);
    EXPECT_EQ(backEnd.feedback().tickets.last().type, QStringLiteral("feedback_reward"));

    // A token of spaces is none: nothing is sent, the resolved list needs none and sends none.
    session->signIn(QStringLiteral("   "));
    // Cleared before the refused calls, so the empty log checked below speaks of them alone and
    // not of the two posts above.
    backEnd.clearLog();
    // The service refuses by itself here, so there is no server message; a 401 from the server
    // gives the same kind but carries its text.
    EXPECT_EQ(refusal(svc->submit(QStringLiteral("a"), QStringLiteral("b"), SettingsFeedbackTag::bug, {})),
              (std::pair<Kind, std::optional<QString>>{Kind::unauthorized, std::nullopt}));
    EXPECT_EQ(refusal(svc->fetchMine()), (std::pair<Kind, std::optional<QString>>{Kind::unauthorized, std::nullopt}));
    EXPECT_TRUE(backEnd.requests().isEmpty());
    EXPECT_EQ(blockingWait(svc->fetchResolved()).size(), 2);
    EXPECT_FALSE(backEnd.last(QStringLiteral("GET"), QStringLiteral("/feedback/resolved")).header("Authorization"));

    // Only an encrypted or loopback server is given the token.
    EXPECT_TRUE(PlainApiClient::mayCarryToken(QUrl(QStringLiteral("https://api.example.org/x"))));
    EXPECT_TRUE(PlainApiClient::mayCarryToken(QUrl(QStringLiteral("http://127.0.0.1:9/x"))));
    EXPECT_TRUE(PlainApiClient::mayCarryToken(QUrl(QStringLiteral("http://[::1]:9/x"))));
    EXPECT_FALSE(PlainApiClient::mayCarryToken(QUrl(QStringLiteral("http://api.example.org/x"))));
    // A private network address is not loopback, so over plain http it is refused just like a
    // public host.
    EXPECT_FALSE(PlainApiClient::mayCarryToken(QUrl(QStringLiteral("http://10.0.0.2/x"))));
}

TEST_F(SettingsFeedbackServiceTest, StatusesAndErrorTextsMapToKinds) {
    // 6 + 2000 + 7 = 2013 characters, far more than the 300 a message may keep.
    const QString longPage = QStringLiteral("<html>") + QString(2000, QLatin1Char('x')) + QStringLiteral("</html>");
    struct Case {
        const char *name;
        Reply reply;
        Kind kind;
        // nullopt means the failure carries no server text at all, which is not the same as an
        // empty one.
        std::optional<QString> message;
    };
    // Error texts are trimmed, and one that is blank after trimming counts as none. 400 and 409
    // mean invalid input, while 302 and 402 fall into the server kind, so a redirect is reported
    // and not followed. When the body is not JSON its text is used, cut to 300 characters: the
    // proxy page keeps its first 299, which are the tag and 293 letters, and ends in one ellipsis.
    const std::vector<Case> cases = {
        {"401", Reply::json(401, {{"error", "unauthorized"}}), Kind::unauthorized, QStringLiteral("unauthorized")},
        {"403", Reply::json(403, {{"error", "  account_blocked  "}}), Kind::forbidden, QStringLiteral("account_blocked")},
        {"400 padded", Reply::json(400, {{"error", "  title too long "}}), Kind::invalid, QStringLiteral("title too long")},
        {"409 padded", Reply::json(409, {{"error", " duplicate "}}), Kind::invalid, QStringLiteral("duplicate")},
        {"409 blank error", Reply::json(409, {{"error", "  "}}), Kind::invalid, std::nullopt},
        {"400 without error", Reply::json(400, {{"message", "no"}}), Kind::invalid, std::nullopt},
        {"302", Reply{302, "", "text/plain", {{"Location", "https://elsewhere.example/feedback"}}}, Kind::server, std::nullopt},
        {"402", Reply::json(402, Json::object()), Kind::server, std::nullopt},
        {"500 plain text", Reply::text(500, "  upstream down  "), Kind::server, QStringLiteral("upstream down")},
        {"500 empty", Reply::text(500, ""), Kind::server, std::nullopt},
        {"500 array", Reply::text(500, "[1]", "application/json"), Kind::server, std::nullopt},
        {"502 proxy page", Reply::text(502, longPage.toUtf8(), "text/html"), Kind::server,
         longPage.left(299) + QStringLiteral("…")},
    };
    const auto svc = service();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backEnd.script(QStringLiteral("POST"), QStringLiteral("/feedback"), {c.reply});
        EXPECT_EQ(refusal(svc->submit(QStringLiteral("t"), QStringLiteral("c"), SettingsFeedbackTag::bug, {})),
                  (std::pair<Kind, std::optional<QString>>{c.kind, c.message}));
        // Without this a reply left unused by one case could answer the next one's request.
        backEnd.clearScripts();
    }
    // A scripted reply is sent in place of the back end's own handling, so none of these posts may
    // leave a ticket.
    EXPECT_TRUE(backEnd.feedback().tickets.isEmpty());
    // A dropped connection passes on as the client raised it.
    backEnd.script(QStringLiteral("POST"), QStringLiteral("/feedback"), {Reply::reset(), Reply::reset()});
    // Two resets are queued so that a second attempt by the network layer would also meet a
    // dropped connection. The code is the network layer's own, not the feedback one, so callers
    // can tell the two apart.
    EXPECT_EQ(codeOf(svc->submit(QStringLiteral("t"), QStringLiteral("c"), SettingsFeedbackTag::bug, {})),
              QStringLiteral("network_unavailable"));
}

TEST_F(SettingsFeedbackServiceTest, TicketListsAreReadTolerantly) {
    const QString path = QStringLiteral("/feedback/mine");
    const auto svc = service();
    // Five entries go in and four come out, as the bare 7 is not an object. In the others a
    // missing, blank or wrongly typed field falls back without costing the ticket: status 3 and a
    // status of spaces both read as "open", a blank type as "general", an empty reply as none.
    backEnd.script(QStringLiteral("GET"), path,
                   {Reply::json(200, {{"items", Json::array({7,
                                                             {{"title", " Only a title "}},
                                                             {{"id", "f-9"}, {"type", "feedback_reward"}, {"status", 3}, {"reply", ""},
                                                              {"createdAt", "2026-03-14T09:05:07Z"}, {"body", " b "}},
                                                             {{"status", "   "}, {"reply", " Thanks "}, {"type", "  "}},
                                                             {{"status", "closed"}, {"repliedAt", "x"}}})}})});
    const QList<SettingsFeedbackTicket> tickets = blockingWait(svc->fetchMine());
    ASSERT_EQ(tickets.size(), 4);
    // The values stand in the order id, type, title, body, status, creation time, reply. Only a
    // title was sent, so the rest shows the defaults.
    EXPECT_EQ(tickets[0], (SettingsFeedbackTicket{{}, QStringLiteral("general"), QStringLiteral("Only a title"), {}, QStringLiteral("open"), {}, std::nullopt}));
    EXPECT_EQ(tickets[1], (SettingsFeedbackTicket{QStringLiteral("f-9"), QStringLiteral("feedback_reward"), {}, QStringLiteral("b"),
                                                  QStringLiteral("open"), QStringLiteral("2026-03-14T09:05:07Z"), std::nullopt}));
    EXPECT_EQ(tickets[2].reply, QStringLiteral("Thanks"));
    EXPECT_EQ(tickets[2].status, QStringLiteral("open"));
    EXPECT_EQ(tickets[2].type, QStringLiteral("general"));
    EXPECT_EQ(tickets[3].status, QStringLiteral("closed"));
    EXPECT_EQ(backEnd.last(QStringLiteral("GET"), path).bearer(), token);

    // The brackets balance, so the text is well-formed JSON and can only be refused for its depth.
    QByteArray deep(100000, '[');
    deep += QByteArray(100000, ']');
    struct Case {
        const char *name;
        Reply reply;
        QString code;
    };
    // Three stages can fail, each with its own code. Valid JSON of the wrong shape gives the
    // feedback code, text that does not parse gives json_invalid, and an oversized body gives
    // response_too_large. Spaces alone would not parse either, so the last case also shows that
    // size is judged before content.
    const std::vector<Case> cases = {
        {"items a text", Reply::json(200, {{"items", "none"}}), SettingsFeedbackException::errorCode},
        {"no items", Reply::json(200, {{"data", Json::array()}}), SettingsFeedbackException::errorCode},
        {"an array", Reply::text(200, "[]", "application/json"), SettingsFeedbackException::errorCode},
        {"not JSON", Reply::text(200, "<html>ok</html>"), QStringLiteral("json_invalid")},
        {"deep nesting", Reply::text(200, deep, "application/json"), QStringLiteral("json_invalid")},
        {"20 MiB", Reply::text(200, QByteArray(20 * 1024 * 1024, ' '), "application/json"), QStringLiteral("response_too_large")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backEnd.script(QStringLiteral("GET"), path, {c.reply});
        EXPECT_EQ(codeOf(svc->fetchMine()), c.code);
        backEnd.clearScripts();
    }

    // Held: given up after 30 seconds.
    backEnd.script(QStringLiteral("GET"), QStringLiteral("/feedback/resolved"), {Reply::noAnswer()});
    // The service is handed over as a parameter, not captured. Parameters are copied into the
    // coroutine's frame, while captures live in the lambda object, a temporary that is gone before
    // the coroutine resumes.
    auto held = startDetached([](std::shared_ptr<InkvaleSettingsFeedbackService> svc) -> QCoro::Task<QString> {
        try {
            co_await svc->fetchResolved();
        } catch (const AppException &error) {
            co_return error.code();
        }
        co_return QString();
    }(svc));
    // The request must be out before the clock moves; advanced too early, the time could pass
    // before the deadline is set and the call would go on waiting.
    ASSERT_TRUE(waitUntil([&] { return !backEnd.requests(QStringLiteral("GET"), QStringLiteral("/feedback/resolved")).isEmpty(); }));
    // The manual clock jumps the whole timeout at once, so the test does not wait for it in real
    // time.
    clock->advance(PlainApiClient::defaultTimeoutMs);
    ASSERT_TRUE(waitUntil([&] { return held->has_value(); }));
    EXPECT_EQ(held->value(), QStringLiteral("network_timeout"));
}

TEST(SettingsFeedbackImageTest, ScreenshotsAreShrunkReencodedAndNamed) {
    const SettingsFeedbackImagePreprocessor preprocessor;
    struct Case {
        const char *name;
        QByteArray bytes;
        QSize expected;
    };
    // The longer side is capped at 800 and the other follows in proportion, but never below one
    // pixel: 1600x900 is halved to 800x450, while 5000x1 would give a height of 0.16 and gets 1.
    // Pictures already within 800 keep their size.
    const std::vector<Case> cases = {
        {"1600x900", pictureOf(1600, 900), {800, 450}},
        {"801x2", pictureOf(801, 2), {800, 2}},
        {"5000x1", pictureOf(5000, 1), {800, 1}},
        {"2x5000", pictureOf(2, 5000), {1, 800}},
        {"800x800", pictureOf(800, 800), {800, 800}},
        {"799x300 JPEG", pictureOf(799, 300, "JPEG"), {799, 300}},
        {"1000x1000", pictureOf(1000, 1000, "JPEG"), {800, 800}},
        {"1001x3 (halves away from zero)", pictureOf(1001, 3), {800, 2}},
        {"4000x3000", pictureOf(4000, 3000, "JPEG"), {800, 600}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ProcessedFeedbackScreenshot prepared = preprocessor.prepare({QStringLiteral("Shot 1.png"), {}, c.bytes});
        EXPECT_EQ(QSize(prepared.width, prepared.height), c.expected);
        EXPECT_EQ(prepared.mimeType, QStringLiteral("image/jpeg"));
        EXPECT_EQ(prepared.fileName, QStringLiteral("Shot 1.jpg"));
        // The size and format are read again from the encoded bytes, so they are checked apart
        // from what the result says of itself.
        QBuffer buffer;
        buffer.setData(prepared.bytes);
        QImageReader reader(&buffer);
        EXPECT_EQ(reader.format(), QByteArray("jpeg"));
        EXPECT_EQ(reader.size(), c.expected);
    }
    // Box average: a fine stripe pattern becomes its mean grey, not one of its stripes.
    QImage stripes(1600, 10, QImage::Format_RGB32);
    // Black and white columns one pixel wide: halving the width merges one of each, (0 + 255) / 2
    // = 127.5, where picking single pixels would give 0 or 255.
    for (int x = 0; x < 1600; ++x) {
        for (int y = 0; y < 10; ++y) stripes.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    }
    // Called directly and not through prepare, so JPEG loss does not blur the result; the
    // tolerance of 2 only has to cover rounding.
    const QImage halved = preprocessor._resizeIfNeeded(stripes);
    EXPECT_EQ(halved.size(), QSize(800, 5));
    EXPECT_NEAR(qGray(halved.pixel(400, 2)), 128, 2);

    // Transparency turns white, not black.
    QImage clear(40, 40, QImage::Format_ARGB32);
    // Qt::transparent is black with zero alpha, so merely dropping the alpha would turn the
    // picture black.
    clear.fill(Qt::transparent);
    const ProcessedFeedbackScreenshot flat = preprocessor.prepare({QStringLiteral("clear.png"), {}, encoded(clear, "PNG")});
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(flat.bytes));
    // 250 and not 255 leaves some room for JPEG loss.
    EXPECT_GE(qGray(decoded.pixel(20, 20)), 250);

    struct Name {
        const char *picked;
        const char *sent;
    };
    // Folders are dropped and only the last ending is replaced, so a.tar.gz becomes a.tar.jpg. A
    // lone leading dot does not start an ending, which makes .png a whole name and gives .png.jpg.
    // A name that is blank before its ending, or empty, gets the fixed fallback.
    for (const Name &name : std::vector<Name>{{"Shot 1.png", "Shot 1.jpg"}, {"   .png", "feedback-image.jpg"}, {".png", ".png.jpg"},
                                              {"a.tar.gz", "a.tar.jpg"}, {"dir/sub/photo.PNG", "photo.jpg"}, {"noext", "noext.jpg"},
                                              {"", "feedback-image.jpg"}}) {
        EXPECT_EQ(SettingsFeedbackImagePreprocessor::_fileNameFor(QString::fromUtf8(name.picked)), QString::fromUtf8(name.sent)) << name.picked;
    }

    const auto failureOf = [&](std::optional<QByteArray> bytes) {
        try {
            preprocessor.prepare({QStringLiteral("x.png"), {}, std::move(bytes)});
        } catch (const StateError &error) {
            return error.message();
        }
        return QStringLiteral("<none>");
    };
    const QString unavailable = QStringLiteral("Selected screenshot bytes are unavailable.");
    const QString undecodable = QStringLiteral("Selected screenshot could not be decoded.");
    EXPECT_EQ(failureOf(std::nullopt), unavailable);
    EXPECT_EQ(failureOf(QByteArray()), unavailable);
    // These bytes are no picture either, yet the message is the one for unavailable bytes: the
    // length is checked before decoding is tried.
    EXPECT_EQ(failureOf(QByteArray(SettingsFeedbackImagePreprocessor::maxSourceBytes + 1, 'x')), unavailable);
    EXPECT_EQ(failureOf(QByteArray("not a picture at all")), undecodable);
    // A header claiming 100,000 x 100,000 pixels is refused before anything that size is made.
    EXPECT_EQ(failureOf(hugeDeclaredPng(100000, 100000)), undecodable);
    // The reader's allocation limit is the process's: once a cover picture was decoded it is
    // raised, and a picture of a few kilobytes past the pixel cap is still refused by its header.
    const int defaultLimit = QImageReader::allocationLimit();
    EXPECT_FALSE(decodeImageBounded(test::solidPng(Qt::red)).isNull());
    // Confirms that the limit really went up; otherwise the refusal below could come from the
    // reader and say nothing about the preprocessor's own pixel cap.
    EXPECT_GT(QImageReader::allocationLimit(), defaultLimit);
    // 5800 x 5800 is 33,640,000 pixels but only 4,205,000 bytes at one bit each, so a check on
    // memory alone could let it pass.
    EXPECT_EQ(failureOf(blankOneBitPng(5800, 5800)), undecodable);
    // The limit belongs to the whole process, so it is put back for the tests that run after this
    // one.
    QImageReader::setAllocationLimit(defaultLimit);
    // The same kind of picture with 2,000,000 pixels is accepted, so the refusal above was about
    // size and not about the one-bit format.
    const ProcessedFeedbackScreenshot oneBit = preprocessor.prepare({QStringLiteral("x.png"), {}, blankOneBitPng(2000, 1000)});
    EXPECT_EQ(QSize(oneBit.width, oneBit.height), QSize(800, 400));
}

TEST_F(SettingsFeedbackServiceTest, ScreenshotsUploadOneByOneAndTheFirstFailureEndsIt) {
    const auto storage = std::make_shared<InkvaleUploadRepository>(fakeBackEndConfig(backEnd), session);
    // The first picture has to be shrunk and the second does not, so both ways through the
    // preprocessor are uploaded. The results must keep the order of this list.
    const QList<PickedFile> files = {{QStringLiteral("one.png"), QStringLiteral("/p/one.png"), pictureOf(1600, 900)},
                                     {QStringLiteral("two.png"), QStringLiteral("/p/two.png"), pictureOf(20, 10)}};
    const QList<SettingsFeedbackAttachment> attachments =
        blockingWait(uploadFeedbackScreenshots(files, storage, SettingsFeedbackImagePreprocessor()));
    ASSERT_EQ(attachments.size(), 2);
    EXPECT_EQ(attachments[0].fileName, QStringLiteral("one.jpg"));
    EXPECT_EQ(QSize(attachments[0].width, attachments[0].height), QSize(800, 450));
    EXPECT_EQ(attachments[1].fileName, QStringLiteral("two.jpg"));
    // The server's mime type and size win over the prepared ones.
    EXPECT_EQ(attachments[1].mimeType, QStringLiteral("image/png"));
    const QList<FakeRequest> uploads = backEnd.requests(QStringLiteral("POST"), QStringLiteral("/upload/file"));
    ASSERT_EQ(uploads.size(), 2);
    EXPECT_EQ(uploads[0].queryValues(QStringLiteral("scene")), QStringList{QStringLiteral("feedback")});
    EXPECT_EQ(uploads[0].header("Content-Type"), QByteArray("image/jpeg"));
    // The size is that of the shrunk JPEG that was sent as the request body, not of the PNG that
    // was picked.
    EXPECT_EQ(attachments[0].size, uploads[0].body.size());

    // A full storage at the second upload: the first stays, the failure comes through as it is.
    backEnd.clearLog();
    // The first reply carries only an address and a key, which is enough for that upload to
    // succeed, so the loop reaches the second reply and its refusal.
    backEnd.script(QStringLiteral("POST"), QStringLiteral("/upload/file"),
                   {Reply::json(200, {{"item", {{"url", "https://x/1"}, {"objectKey", "k1"}}}}),
                    Reply::json(507, {{"error", "upload_storage_quota_exceeded"}})});
    // The caller gets the storage layer's own exception type, not a feedback failure, and receives
    // no attachment list, not even for the upload that worked.
    EXPECT_THROW(blockingWait(uploadFeedbackScreenshots(files, storage, SettingsFeedbackImagePreprocessor())),
                 StorageQuotaExceededException);
    // Exactly two requests also shows that the refused upload is not tried again.
    EXPECT_EQ(backEnd.requests(QStringLiteral("POST"), QStringLiteral("/upload/file")).size(), 2);

    // Nothing to upload needs no storage; something to upload does.
    EXPECT_TRUE(blockingWait(uploadFeedbackScreenshots({}, nullptr, SettingsFeedbackImagePreprocessor())).isEmpty());
    // Written out as try and catch because the message is checked too, not just the exception's
    // type.
    try {
        blockingWait(uploadFeedbackScreenshots(files, nullptr, SettingsFeedbackImagePreprocessor()));
        ADD_FAILURE() << "no failure";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Remote storage is unavailable for feedback uploads."));
    }
}

} // namespace
