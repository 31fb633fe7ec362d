/*
 * Runs the real submission repository and client against a stateful model of the server and checks
 * requests, results and failures together. A create uploads the package, checks the server's echo,
 * stores the object id in the preferences and then posts the submission under an idempotency key.
 * Most of the tests disturb one of these steps and count the uploads, creates, keys and items that
 * follow. The others cover sign-in and rights, ids in paths, the limits on a downloaded package
 * and what an approval sets off.
 */
#include "../community/community_fixture.h"

#include "app/platform/app_preferences.h"
#include "features/submission/data/inkvale_submission_repository.h"
#include "features/submission/domain/publication_package_builder.h"
#include "manual_clock.h"
#include "shared/data/gzip.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace inkvale::test {
namespace {

using Query = QList<std::pair<QString, QString>>;

const QString packagesPath = QStringLiteral("/social/submission/packages");
// Shared by two calls: GET lists submissions and POST creates one, so log queries always name the
// method as well.
const QString createPath = QStringLiteral("/social/submission");

// Builds a small package straight from records, without a database. With the default of two
// chapters the units are u1 and u2 for the chapters c1 and c2; the work and revision ids are what
// the server's echo is later compared with.
PublicationPackage packageOf(const QString &workId, const QString &revisionId, int chapters = 2) {
    StoryPublishedRevisionBundle bundle;
    bundle.revision.id = revisionId;
    bundle.revision.revisionNumber = 1;
    for (int index = 1; index <= chapters; ++index) {
        StoryPublishedUnit unit;
        unit.id = QStringLiteral("u%1").arg(index);
        unit.chapterId = QStringLiteral("c%1").arg(index);
        unit.kind = QStringLiteral("chapter");
        unit.title = QStringLiteral("第%1章").arg(index);
        unit.contentMarkdown = QStringLiteral("雪落了一夜。");
        bundle.units << unit;
    }
    PlumetWork work;
    work.id = workId;
    work.title = QStringLiteral("雪夜山门");
    work.summary = QStringLiteral("山门的雪。");
    return PublicationPackageBuilder::buildNow(bundle, std::nullopt, work);
}

// The real repository and client against the stateful submission model: the writer (u-1001) is a
// member of 松风书院 "c-pine" and owns 青灯书院 "c-qingdeng", where 沈砚 has four submissions.
class SubmissionRepositoryTest : public CommunityFixture {
protected:
    SubmissionRepositoryTest() {
        seedCommunity();
        backEnd.submissions().seedDemo(backEnd.accounts(), backEnd.community(), QDateTime::currentMSecsSinceEpoch());
    }

    // Each call gives a new but equal draft, so two creates in a test stand for the same request
    // made twice. The snapshot has its keys out of order, one null value and one unknown key,
    // which lets a test see what of it is sent. The stages vector is borrowed and must outlive the
    // create.
    SubmissionCreateDraft draft(std::vector<PublicationUploadStage> *stages = nullptr) {
        SubmissionCreateDraft made;
        made.communityId = QStringLiteral("c-pine");
        made.kind = QStringLiteral("novel");
        made.id = QStringLiteral("w-9");
        made.revisionId = QStringLiteral("rev-9");
        made.sourceVersion = QStringLiteral("1");
        made.title = QStringLiteral("雪夜山门");
        made.snapshot = Json{{"author", "林夕"}, {"extra", 1}, {"title", "雪夜山门"}, {"summary", nullptr}, {"coverUrl", "https://x/c.png"}};
        made.package = package;
        if (stages) made.onStage = [stages](PublicationUploadStage stage) { stages->push_back(stage); };
        return made;
    }
    // A new repository over the same preferences and clock acts like a restart: what was held in
    // memory is gone and what was stored remains.
    std::shared_ptr<InkvaleSubmissionRepository> fresh() {
        return std::make_shared<InkvaleSubmissionRepository>(client, preferences, clock);
    }
    // Counts since the log was last cleared, like creates and keysSent.
    qsizetype uploads() const { return backEnd.requests(QStringLiteral("POST"), packagesPath).size(); }
    QList<FakeRequest> creates() const { return backEnd.requests(QStringLiteral("POST"), createPath); }
    // A request without a key adds an empty text, so the list has one entry per create and its
    // size can be checked too.
    QStringList keysSent() const {
        QStringList keys;
        for (const FakeRequest &request : creates()) keys << request.text("idempotencyKey").value_or(QString());
        return keys;
    }
    // Asks the server's own list, not the client, so a submission whose answer was lost is counted
    // as well.
    qsizetype itemsOfWork(const QString &workId) {
        qsizetype count = 0;
        for (const Json &item : backEnd.submissions().items) count += json::readString(json::readObject(item, "work"), "id") == workId;
        return count;
    }
    // Finds the entries by their prefix, without needing the hashed package key that follows it.
    QStringList storedObjectIds() const {
        QStringList ids;
        for (const QString &key : preferences->keys()) {
            if (key.startsWith(QLatin1String("publication.package."))) ids << preferences->getString(key).value_or(QString());
        }
        return ids;
    }

    PublicationPackage package = packageOf(QStringLiteral("w-9"), QStringLiteral("rev-9"));
    std::shared_ptr<MemoryAppPreferences> preferences = std::make_shared<MemoryAppPreferences>();
    // A fixed start in milliseconds, so that keys built from the time can be worked out in
    // advance.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(1'767'000'000'000);
    // Last, because fresh uses the preferences and the clock, and members are initialised in the
    // order of their declaration.
    std::shared_ptr<InkvaleSubmissionRepository> submissions = fresh();
};

TEST_F(SubmissionRepositoryTest, EachCallAsksWithItsOwnPathQueryAndBody) {
    // Two prepared answers for the two signed-out calls below. What is tested there is the request
    // alone, so the lists can be empty.
    backEnd.script(QStringLiteral("GET"), createPath,
                   {FakeBackEnd::json(Json{{"items", Json::array()}}), FakeBackEnd::json(Json{{"items", Json::array()}})});
    // Signed out, an academy's list is asked without a sign-in of the client's own.
    run(submissions->listSubmissions());
    EXPECT_EQ(backEnd.last(QStringLiteral("GET"), createPath).queryItems, (Query{{"take", "100"}, {"skip", "0"}}));
    run(submissions->listSubmissions(QStringLiteral("c-qingdeng")));
    EXPECT_EQ(backEnd.last(QStringLiteral("GET"), createPath).queryItems,
              (Query{{"communityId", "c-qingdeng"}, {"take", "100"}, {"skip", "0"}}));
    backEnd.clearLog();
    // Writes and the own list need a sign-in first, each with its label, and send nothing.
    EXPECT_EQ(failureOf(submissions->listSubmissions(QStringLiteral("c-pine"), true)).rfind("auth_required", 0), 0u);
    EXPECT_EQ(failureOf(submissions->createSubmission(draft())), "auth_required: 投稿需要先登录。");
    EXPECT_EQ(failureOf(submissions->withdrawSubmission(QStringLiteral("sub-pine-3"))), "auth_required: 撤回投稿需要先登录。");
    EXPECT_EQ(failureOf(submissions->updateSubmissionStatus(QStringLiteral("sub-qd-1"), SubmissionStatus::approved, {}, {})),
              "auth_required: 审核投稿需要先登录。");
    // The log was cleared just before, so an empty log proves that all four calls failed before
    // anything was sent.
    EXPECT_TRUE(backEnd.requests().isEmpty());

    signIn();
    const auto mine = run(submissions->listSubmissions(QStringLiteral("c-pine"), true));
    EXPECT_EQ(backEnd.last(QStringLiteral("GET"), createPath).queryItems,
              (Query{{"communityId", "c-pine"}, {"mine", "true"}, {"take", "100"}, {"skip", "0"}}));
    ASSERT_EQ(mine.items.size(), 3);
    EXPECT_EQ(mine.pageSize, 100);
    EXPECT_EQ(run(submissions->listSubmissions(QStringLiteral("c-qingdeng"))).items.size(), 4);
    // Rights are the server's: the writer reviews 青灯书院, not 松风书院.
    EXPECT_EQ(failureOf(submissions->listSubmissions(QStringLiteral("c-pine"))).rfind("forbidden", 0), 0u);

    const SubmissionItem withdrawn = run(submissions->withdrawSubmission(QStringLiteral("sub-pine-3")));
    // The reason is sent as null when none was given, not left out.
    EXPECT_EQ(backEnd.last(QStringLiteral("POST"), QStringLiteral("/social/submission/sub-pine-3/withdraw")).json,
              (Json{{"reason", nullptr}}));
    EXPECT_EQ(withdrawn.status, SubmissionStatus::withdrawn);
    // The first withdrawal closed the submission, so a second one is an error and not a silent
    // success.
    EXPECT_EQ(failureOf(submissions->withdrawSubmission(QStringLiteral("sub-pine-3"))).rfind("submission_closed", 0), 0u);
    // Only the submitter withdraws.
    EXPECT_EQ(failureOf(submissions->withdrawSubmission(QStringLiteral("sub-qd-1"))).rfind("forbidden", 0), 0u);

    // The reason and the note have different spaces around them; both are trimmed before they are
    // sent.
    const SubmissionItem decided = run(submissions->updateSubmissionStatus(
        QStringLiteral("sub-qd-2"), SubmissionStatus::revisionRequired, QStringLiteral("  删去回忆 "), QStringLiteral(" 删去回忆  ")));
    EXPECT_EQ(json::dump(*backEnd.last(QStringLiteral("POST"), QStringLiteral("/social/submission/sub-qd-2/status")).json),
              QStringLiteral(R"({"status":"revision_required","reason":"删去回忆","reviewNote":"删去回忆"})"));
    EXPECT_EQ(decided.status, SubmissionStatus::revisionRequired);
    EXPECT_EQ(decided.reviewNote, QStringLiteral("删去回忆"));
    // A rejection needs a reason, so the empty ones given here make it fail.
    EXPECT_EQ(failureOf(submissions->updateSubmissionStatus(QStringLiteral("sub-qd-1"), SubmissionStatus::rejected, {}, {}))
                  .rfind("reason_required", 0),
              0u);
    // Only reviewers decide.
    EXPECT_EQ(failureOf(submissions->updateSubmissionStatus(QStringLiteral("sub-pine-1"), SubmissionStatus::approved, {}, {}))
                  .rfind("forbidden", 0),
              0u);
}

TEST_F(SubmissionRepositoryTest, AnIdNeverNamesAnotherPath) {
    signIn();
    backEnd.clearLog();
    // The separators have to be escaped inside the id, or the first would climb to another path
    // and the others would cut the path short. a/../b becomes a%2F..%2Fb and stays one segment.
    // The outcome of the calls does not matter here, only the paths they asked for.
    for (const char *id : {"a/../b", "a?x", "a#b"}) {
        failureOf(submissions->withdrawSubmission(QString::fromUtf8(id)));
        failureOf(submissions->updateSubmissionStatus(QString::fromUtf8(id), SubmissionStatus::approved, {}, {}));
    }
    QStringList paths;
    for (const FakeRequest &request : backEnd.requests()) paths << request.apiPath;
    EXPECT_EQ(paths, (QStringList{"/social/submission/a%2F..%2Fb/withdraw", "/social/submission/a%2F..%2Fb/status",
                                  "/social/submission/a%3Fx/withdraw", "/social/submission/a%3Fx/status",
                                  "/social/submission/a%23b/withdraw", "/social/submission/a%23b/status"}));
    backEnd.clearLog();
    // Escaping cannot help with these: a blank id leaves no segment, and the dots are ordinary
    // characters that path handling may resolve. They are refused before a request is made.
    for (const char *id : {"", "  ", ".", ".."}) {
        EXPECT_EQ(failureOf(submissions->withdrawSubmission(QString::fromUtf8(id))), "state_error: Missing submission id.") << id;
        EXPECT_EQ(failureOf(submissions->updateSubmissionStatus(QString::fromUtf8(id), SubmissionStatus::approved, {}, {})),
                  "state_error: Missing submission id.");
    }
    EXPECT_EQ(failureOf(submissions->fetchReadingSnapshot(QStringLiteral(".."))), "state_error: Missing submission id.");
    // Reading differs from writing for a blank id: it gives no snapshot instead of a failure. Two
    // dots still fail, as the line above shows.
    EXPECT_EQ(run(submissions->fetchReadingSnapshot(QStringLiteral("  "))), std::nullopt);
    EXPECT_TRUE(backEnd.requests().isEmpty());
}

TEST_F(SubmissionRepositoryTest, ACreateUploadsOnceAndARestartUploadsNothing) {
    signIn();
    std::vector<PublicationUploadStage> stages;
    const SubmissionItem created = run(submissions->createSubmission(draft(&stages)));
    // Verifying comes between the other two: the echo of the upload is checked before the
    // submission is posted.
    EXPECT_EQ(stages, (std::vector{PublicationUploadStage::uploading, PublicationUploadStage::verifying,
                                   PublicationUploadStage::submitting}));
    EXPECT_EQ(uploads(), 1);
    EXPECT_EQ(backEnd.last(QStringLiteral("POST"), packagesPath).json,
              (Json{{"bytesBase64", package.bytes.toBase64().toStdString()}}));
    EXPECT_EQ(created.status, SubmissionStatus::submitted);
    EXPECT_EQ(created.submitterId, QStringLiteral("u-1001"));
    EXPECT_EQ(created.work.id, QStringLiteral("w-9"));

    // The body: the request, the object id, the snapshot's non-null display keys in order, the key.
    const Json body = *creates().last().json;
    // The key that names the stored object id is a hash over account, community, work, revision
    // and content, so a change in one of them leads to a new upload.
    const QString packageKey = InkvaleSubmissionRepository::packageKey(QStringLiteral("u-1001"), draft());
    EXPECT_EQ(packageKey, publicationSha256(QStringLiteral("u-1001:c-pine:w-9:rev-9:%1").arg(package.contentHash).toUtf8()));
    // The idempotency key adds the time to the package key. The clock stands at 1767000000000
    // milliseconds and the text holds that value times 1000, in microseconds.
    const QString key = publicationSha256((packageKey + QStringLiteral(":1767000000000000")).toUtf8());
    // Starts from the draft's own request and sets the rest in the order expected on the wire.
    // Replacing the snapshot leaves it in its old place, while the object id and the key are
    // appended.
    Json expected = draft().toRequestJson();
    expected["packageObjectId"] = "pkg-8";
    // The unknown key extra and the null summary are gone, and title, cover and author stand in a
    // fixed order whatever order the draft had.
    expected["snapshot"] = Json{{"title", "雪夜山门"}, {"coverUrl", "https://x/c.png"}, {"author", "林夕"}};
    expected["idempotencyKey"] = json::toStd(key);
    EXPECT_EQ(json::dump(body), json::dump(expected));
    EXPECT_EQ(preferences->getString(QStringLiteral("publication.package.") + packageKey), QStringLiteral("pkg-8"));

    // The same package after a restart: the stored object id, a new key, no upload.
    clock->shiftWallClock(1);
    stages.clear();
    run(fresh()->createSubmission(draft(&stages)));
    // With the object id found in the preferences, uploading and verifying are skipped altogether.
    EXPECT_EQ(stages, std::vector{PublicationUploadStage::submitting});
    EXPECT_EQ(uploads(), 1);
    EXPECT_EQ(creates().last().text("packageObjectId"), QStringLiteral("pkg-8"));
    EXPECT_NE(keysSent().last(), key);
    // Two keys make two submissions: the server does not merge creates because they concern the
    // same work.
    EXPECT_EQ(itemsOfWork(QStringLiteral("w-9")), 2);
}

TEST_F(SubmissionRepositoryTest, ARetryAfterALostAnswerCarriesTheSameKeyAndMakesOneSubmission) {
    signIn();
    // The server makes the submission, but its answer never arrives.
    const FakeBackEnd::Handler create = backEnd.handlerFor(QStringLiteral("POST"), createPath);
    int dropped = 1;
    backEnd.handle(QStringLiteral("POST"), createPath, [&](FakeRequest &request) {
        // The model answers first, which records the submission; only then is the reply turned
        // into a broken connection. The counter drops the first answer and lets the later ones
        // through.
        FakeBackEnd::Reply reply = create(request);
        if (dropped-- > 0) reply.outcome = FakeBackEnd::Reply::Outcome::reset;
        return reply;
    });
    // The helper returns this text when the call succeeds, so the first create must have failed in
    // some way.
    EXPECT_NE(failureOf(submissions->createSubmission(draft())), "no failure");
    // Half a second passes between the tries. A key built anew would carry the later time, so
    // equal keys show that the pending one was kept.
    clock->shiftWallClock(500);
    const SubmissionItem second = run(submissions->createSubmission(draft()));
    // The upload had succeeded before the answer was lost, so the retry uses the stored object id.
    EXPECT_EQ(uploads(), 1);
    ASSERT_EQ(keysSent().size(), 2);
    EXPECT_EQ(keysSent().at(0), keysSent().at(1));
    EXPECT_EQ(itemsOfWork(QStringLiteral("w-9")), 1);
    // The retry gets the submission that the first try had already made.
    EXPECT_EQ(second.id, json::readString(backEnd.submissions().items.last(), "id"));
    // After a success the next create of the same package has a key of its own.
    run(submissions->createSubmission(draft()));
    EXPECT_NE(keysSent().last(), keysSent().first());
    EXPECT_EQ(itemsOfWork(QStringLiteral("w-9")), 2);
}

TEST_F(SubmissionRepositoryTest, AnEchoThatDoesNotNameThePackageStoresNothing) {
    signIn();
    // Each row changes one part of the upload's echo: a wrong type, a size off by one in either
    // direction, another identity or hash, a missing id, or an echo that is no object. Every one
    // of them must end the create.
    const std::pair<const char *, Json> rows[] = {
        {"object id a number", Json{{"objectId", 12}}},
        {"one byte more", Json{{"sizeBytes", package.bytes.size() + 1}}},
        {"one byte less", Json{{"sizeBytes", package.bytes.size() - 1}}},
        {"size as text", Json{{"sizeBytes", "123"}}},
        {"another work", Json{{"workId", "w-8"}}},
        {"another revision", Json{{"revisionId", "rev-8"}}},
        {"another content hash", Json{{"contentHash", std::string(64, 'a')}}},
        {"another digest", Json{{"sha256", std::string(64, 'b')}}},
        {"no object id", Json{{"objectId", nullptr}}},
        {"no package", Json("text")},
    };
    for (const auto &[name, patch] : rows) {
        backEnd.submissions().echoOverride = patch;
        // Code and message are the same word here, which is why it appears twice.
        EXPECT_EQ(failureOf(submissions->createSubmission(draft())),
                  "publication_package_verification_failed: publication_package_verification_failed")
            << name;
    }
    // An id that failed the check must not be stored, or the next create would skip the upload and
    // use it.
    EXPECT_TRUE(storedObjectIds().isEmpty());
    EXPECT_TRUE(creates().isEmpty());
    // The pending key survives the failures; an honest echo then goes through.
    backEnd.submissions().echoOverride.reset();
    run(submissions->createSubmission(draft()));
    // One create in all, so none of the failed rounds got as far as posting a submission.
    EXPECT_EQ(keysSent().size(), 1);
    EXPECT_EQ(storedObjectIds().size(), 1);
}

TEST_F(SubmissionRepositoryTest, APackageTheServerLostIsUploadedOnceMoreUnderTheSameKey) {
    signIn();
    const QStringList codes = {"publication_package_expired", "publication_package_missing",
                               "publication_package_identity_invalid"};
    for (const QString &code : codes) {
        backEnd.clearLog();
        // Empty preferences force a first upload in each round. The repository is made after this,
        // as it receives the preferences when it is built.
        preferences = std::make_shared<MemoryAppPreferences>();
        clock->shiftWallClock(1);
        const auto repository = fresh();
        // Only the first create gets the prepared refusal; the second goes to the model. Each
        // round is therefore upload, refused create, upload, accepted create.
        backEnd.script(QStringLiteral("POST"), createPath, {FakeBackEnd::error(409, code)});
        run(repository->createSubmission(draft()));
        EXPECT_EQ(uploads(), 2) << code.toStdString();
        ASSERT_EQ(keysSent().size(), 2);
        EXPECT_EQ(keysSent().at(0), keysSent().at(1));
        // The retry names the newly uploaded package, while its key stays that of the first try.
        EXPECT_NE(creates().at(0).text("packageObjectId"), creates().at(1).text("packageObjectId"));
        // The stored id is the second one; the refused id has been replaced, not kept beside it.
        EXPECT_EQ(storedObjectIds(), QStringList{*creates().at(1).text("packageObjectId")});
    }
    // The same code on the retry reaches the caller; the stored id is dropped.
    backEnd.clearLog();
    // Both the create and its single retry are refused now. The first of them uses the id stored
    // by the last round above, so only one upload takes place.
    backEnd.submissions().expireNext = 2;
    clock->shiftWallClock(1);
    EXPECT_EQ(failureOf(fresh()->createSubmission(draft())).rfind("publication_package_expired", 0), 0u);
    EXPECT_EQ(uploads(), 1);
    EXPECT_EQ(creates().size(), 2);
    // Any other refusal is passed on without a new upload.
    backEnd.clearLog();
    clock->shiftWallClock(1);
    backEnd.script(QStringLiteral("POST"), createPath, {FakeBackEnd::error(403, QStringLiteral("community_membership_required"))});
    EXPECT_EQ(failureOf(fresh()->createSubmission(draft())).rfind("community_membership_required", 0), 0u);
    // No retry follows, because this code says nothing about the package.
    EXPECT_EQ(creates().size(), 1);
}

TEST_F(SubmissionRepositoryTest, CreatesFailClearlyWithoutAnAccountOrAnItem) {
    // A token without an account id: the session counts as signed in, but the package key cannot
    // be built without an account, so the create stops before it sends anything.
    session->signIn(QString(), QStringLiteral("token"));
    EXPECT_EQ(failureOf(submissions->createSubmission(draft())), "publication_account_missing: publication_account_missing");
    EXPECT_TRUE(backEnd.requests().isEmpty());
    signIn("u-1002");
    // 沈砚 is no member of 松风书院.
    EXPECT_EQ(failureOf(submissions->createSubmission(draft())).rfind("community_membership_required", 0), 0u);
    signIn();
    // The request itself succeeds and its item is text, so the failure comes from reading the
    // answer.
    backEnd.script(QStringLiteral("POST"), createPath, {FakeBackEnd::json(Json{{"item", "x"}})});
    EXPECT_EQ(failureOf(submissions->createSubmission(draft())), "malformed_response: Missing submission item.");
    // The same rule for a withdrawal, this time with the item missing altogether.
    backEnd.script(QStringLiteral("POST"), QStringLiteral("/social/submission/sub-pine-3/withdraw"), {FakeBackEnd::json(Json::object())});
    EXPECT_EQ(failureOf(submissions->withdrawSubmission(QStringLiteral("sub-pine-3"))), "malformed_response: Missing submission item.");
}

TEST(SubmissionUploadBodyTest, TheBodyIsTheStandardBase64OfEveryByte) {
    QByteArray all;
    for (int value = 0; value < 256; ++value) all += char(value);
    // Base64 works in groups of three bytes, so the lengths cover every remainder: 255 leaves
    // none, 256 leaves one and 254 leaves two. The empty input must still give a complete body.
    for (const QByteArray &bytes : {QByteArray(), QByteArray("a"), QByteArray("ab"), QByteArray("abc"), QByteArray("\xff\xfe\xfd\xfc", 4),
                                    all, all.left(255), all.left(254)}) {
        EXPECT_EQ(InkvaleSubmissionRepository::uploadBody(bytes), "{\"bytesBase64\":\"" + bytes.toBase64() + "\"}")
            << bytes.size();
    }
}

// The snapshot's four keys from the package; every hostile file is a clear failure, never a
// crash or gigabytes.
TEST_F(SubmissionRepositoryTest, AReviewerReadsThePackageWithinItsLimits) {
    signIn();
    // The spaces around the id are trimmed before it goes into the path, as the next check shows.
    const std::optional<Json> read = run(submissions->fetchReadingSnapshot(QStringLiteral(" sub-qd-2 ")));
    ASSERT_TRUE(read);
    EXPECT_EQ(backEnd.requests().last().apiPath, QStringLiteral("/social/submission/sub-qd-2/package"));
    EXPECT_EQ(read->at("title"), "灯塔守夜人");
    // A missing cover stays in the result as a null value, so readers can rely on the key being
    // there.
    EXPECT_EQ(read->at("coverUrl"), nullptr);
    EXPECT_EQ(read->at("publishedRevision").at("units").size(), 4u);
    QStringList keys;
    for (auto it = read->begin(); it != read->end(); ++it) keys << QString::fromStdString(it.key());
    EXPECT_EQ(keys, (QStringList{"title", "summary", "coverUrl", "publishedRevision"}));
    // The writer reviews no submission of 松风书院 but reads her own.
    EXPECT_TRUE(run(submissions->fetchReadingSnapshot(QStringLiteral("sub-pine-1"))));
    backEnd.store().seedDemo(backEnd.accounts(), QDateTime::currentMSecsSinceEpoch());
    // This account neither reviews the academy nor wrote the submission, so the package is
    // refused.
    signIn("u-2003");
    EXPECT_EQ(failureOf(submissions->fetchReadingSnapshot(QStringLiteral("sub-qd-2"))).rfind("forbidden", 0), 0u);
    signIn();

    const auto compressed = [](const QByteArray &text) { return gzip::compress(text); };
    // Makes a gzip file that is small to send and large to unpack, written in chunks of one
    // mebibyte of spaces. The last four bytes of a gzip file give the unpacked length, lowest byte
    // first; the lie replaces them with e8 03 00 00, which claims 1000 bytes.
    const auto zeros = [](int mebibytes, bool lie) {
        gzip::Writer writer;
        const QByteArray chunk(1024 * 1024, ' ');
        for (int i = 0; i < mebibytes; ++i) writer.write(chunk);
        QByteArray bytes = writer.finish();
        if (lie) {
            bytes.chop(4);
            bytes += QByteArray("\xe8\x03\x00\x00", 4);
        }
        return bytes;
    };
    QByteArray noise(20 * 1024 * 1024, '\0');
    QRandomGenerator generator(7);
    // Filled four bytes at a time from a fixed seed, so the test has the same bytes on each run.
    generator.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    Json many = Json::array();
    for (int i = 0; i < 4001; ++i) many.push_back(Json{{"title", "x"}});
    // Each row gives a name for the message, the bytes served and the start of the expected
    // failure.
    const std::tuple<const char *, QByteArray, const char *> rows[] = {
        {"not gzip", QByteArray("not a gzip file\0\0\0\0", 19), "gzip_invalid"},
        {"honest 65 MiB trailer", zeros(65, false), "publication_package_size_invalid"},
        {"lying trailer over 70 MiB", zeros(71, true), "publication_package_size_invalid"},
        {"20 MiB body", noise, "response_too_large"},
        {"invalid UTF-8", compressed("{\"units\":[\"\xff\xfe\"]}"), "utf8_invalid"},
        {"10,000 nested arrays", compressed(QByteArray(10000, '[') + QByteArray(10000, ']')), "publication_package_invalid"},
        {"a JSON array", compressed("[]"), "format_error"},
        {"units a text", compressed(R"({"units":"x"})"), "format_error"},
        {"4,001 units", compressed(QByteArray::fromStdString(Json{{"units", many}}.dump())), "format_error"},
    };
    for (const auto &[name, bytes, code] : rows) {
        backEnd.submissions().downloadOverride.insert(QStringLiteral("sub-qd-1"), bytes);
        const std::string failure = failureOf(submissions->fetchReadingSnapshot(QStringLiteral("sub-qd-1")));
        EXPECT_EQ(failure.rfind(code, 0), 0u) << name << ": " << failure;
    }
    backEnd.submissions().downloadOverride.insert(QStringLiteral("sub-qd-1"), compressed("[]"));
    // The two messages tell apart a package that is no object and an object without a list of
    // units.
    EXPECT_EQ(failureOf(submissions->fetchReadingSnapshot(QStringLiteral("sub-qd-1"))), "format_error: Invalid publication package");
    backEnd.submissions().downloadOverride.insert(QStringLiteral("sub-qd-1"), compressed(R"({"title":3})"));
    EXPECT_EQ(failureOf(submissions->fetchReadingSnapshot(QStringLiteral("sub-qd-1"))), "format_error: Missing published units");
    // The smallest package that is accepted: an empty list is enough, and the numeric title is
    // read as empty text, not refused.
    backEnd.submissions().downloadOverride.insert(QStringLiteral("sub-qd-1"), compressed(R"({"title":3,"units":[]})"));
    EXPECT_EQ(json::dump(*run(submissions->fetchReadingSnapshot(QStringLiteral("sub-qd-1")))),
              QStringLiteral(R"({"title":"","summary":"","coverUrl":null,"publishedRevision":{"units":[]}})"));
}

// Inflating and parsing a package of up to 64 MiB would hold the window for seconds: it runs on
// a worker, so while every worker is held the read cannot be done.
TEST(SubmissionReadingSnapshotTest, APackageIsReadOnAWorker) {
    QThreadPool *pool = QThreadPool::globalInstance();
    const int workers = pool->maxThreadCount();
    // Shared: a worker may still be leaving acquire() when the test ends.
    const auto held = std::make_shared<QSemaphore>();
    // One waiting job per thread fills the pool, so any further job stays in the queue until the
    // semaphore is released.
    for (int index = 0; index < workers; ++index) pool->start([held] { held->acquire(); });
    QCoro::Task<Json> reading =
        InkvaleSubmissionRepository::readingSnapshotOffThread(gzip::compress(QByteArray(R"({"title":"t","units":[{"title":"a"}]})")));
    // If the reading were done on the calling thread, the task would already be finished here.
    EXPECT_FALSE(reading.isReady());
    // One permit for each held thread; the queued read then gets its turn.
    held->release(workers);
    const Json snapshot = blockingWait(std::move(reading));
    EXPECT_EQ(snapshot.at("title"), "t");
    EXPECT_EQ(snapshot.at("publishedRevision").at("units").size(), 1u);
    // A failure on the worker must reach the thread that waits for the task, as an exception
    // thrown there.
    QCoro::Task<Json> refused = InkvaleSubmissionRepository::readingSnapshotOffThread(gzip::compress(QByteArray("[]")));
    EXPECT_THROW(blockingWait(std::move(refused)), std::exception);
}

// An approval lists the work with its package: the author's submission reaches the store.
TEST_F(SubmissionRepositoryTest, AnApprovalListsTheWorkAndTellsTheSubmitter) {
    signIn("u-1002");
    // Only members may submit to an academy, so the author joins first.
    backEnd.community().byId(QStringLiteral("c-qingdeng"))->members << FakeCommunityMember{QStringLiteral("u-1002")};
    // Cleared so that the first message in the list is the one the create sends.
    backEnd.messages().messages.clear();
    run(submissions->createSubmission([&] {
        SubmissionCreateDraft made = draft();
        made.communityId = QStringLiteral("c-qingdeng");
        return made;
    }()));
    ASSERT_FALSE(backEnd.messages().messages.isEmpty());
    EXPECT_EQ(json::readString(backEnd.messages().messages.first(), "event"), QStringLiteral("social.submission.created"));
    // The message about a new submission goes to the writer, who owns the academy, and refers to
    // the academy.
    EXPECT_EQ(json::readString(backEnd.messages().messages.first(), "toid"), QStringLiteral("u-1001"));
    EXPECT_EQ(json::readString(backEnd.messages().messages.first(), "refer"), QStringLiteral("c-qingdeng"));
    // Taken from the server's list, where the newest submission is the last one; the approval and
    // the store entry are both found by this id.
    const QString id = json::readString(backEnd.submissions().items.last(), "id");
    signIn();
    run(submissions->updateSubmissionStatus(id, SubmissionStatus::approved, {}, QStringLiteral("收录")));
    const Json *listed = backEnd.store().find(QStringLiteral("s-sub-") + id);
    ASSERT_TRUE(listed);
    EXPECT_EQ(json::readString(*listed, "status"), QStringLiteral("listed"));
    // The store must hold the very bytes that were uploaded with the submission, not a package
    // built again.
    EXPECT_EQ(backEnd.store().packages.value(QStringLiteral("s-sub-") + id).bytes, package.bytes);
    EXPECT_EQ(json::readString(backEnd.messages().messages.last(), "event"), QStringLiteral("social.submission.approved"));
    // The decision goes the other way, back to the account that submitted the work.
    EXPECT_EQ(json::readString(backEnd.messages().messages.last(), "toid"), QStringLiteral("u-1002"));
}

} // namespace
} // namespace inkvale::test
