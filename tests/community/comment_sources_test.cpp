// The comment model's wire form and readers, and the server and local-annotation sources.

#include "community_fixture.h"

#include "data/database/app_database.h"
#include "data/database/app_schema_migrator.h"
#include "data/database/database_worker.h"
#include "features/comments/data/local_reader_annotation_comment_repository.h"
#include "features/comments/data/remote_social_comment_repository.h"
#include "features/comments/domain/comment_models.h"
#include "features/reader/data/reader_local_state_repository.h"
#include "shared/domain/app_exception.h"

#include "shared_kit_test_support.h"


#include <gtest/gtest.h>

namespace inkvale::test {
namespace {

// Dumping to text keeps member order and explicit nulls, so a comparison with refOf checks more
// than the values.
QString refOf(const CommentTarget &target) { return json::dump(target.toRemoteJson()); }

TEST(CommentModelTest, EveryRemoteTargetSendsItsKindAndTwelveRefMembers) {
    // An argument left as std::nullopt goes out as null, while an empty string stays "": the call
    // row passes QString() for the owner and expects "ownerId":"". A chapter, paragraph or call
    // repeats its id under its own key, as ch-12 appears in both id and chapterId; a store item's
    // id appears just once.
    const struct {
        CommentTarget target;
        const char *wire;
    } cases[] = {
        {CommentTarget::storeItem(QStringLiteral("s-1"), QStringLiteral("u-1"), QStringLiteral("长夜"), QStringLiteral("plumet"),
                                  std::nullopt, QStringLiteral("r-2"), QStringLiteral("w-3")),
         R"({"kind":"store_item","ref":{"id":"s-1","appId":"plumet","communityId":null,"ownerId":"u-1","title":"长夜","route":null,)"
         R"("workId":"w-3","revisionId":"r-2","articleId":null,"chapterId":null,"paragraphId":null,"callId":null}})"},
        {CommentTarget::chapter(std::nullopt, QStringLiteral("ch-12"), QStringLiteral("c-1"), std::nullopt, std::nullopt,
                                QStringLiteral("T"), QStringLiteral("w-1")),
         R"({"kind":"chapter","ref":{"id":"ch-12","appId":null,"communityId":"c-1","ownerId":null,"title":"T","route":null,)"
         R"("workId":"w-1","revisionId":null,"articleId":null,"chapterId":"ch-12","paragraphId":null,"callId":null}})"},
        {CommentTarget::paragraph(std::nullopt, QStringLiteral("ch-12"), std::nullopt, std::nullopt, QStringLiteral("ch-12#p3"),
                                  std::nullopt, std::nullopt, QStringLiteral("w-1")),
         R"({"kind":"paragraph","ref":{"id":"ch-12#p3","appId":null,"communityId":null,"ownerId":null,"title":null,"route":null,)"
         R"("workId":"w-1","revisionId":null,"articleId":null,"chapterId":"ch-12","paragraphId":"ch-12#p3","callId":null}})"},
        {CommentTarget::call(QStringLiteral("k-9"), QString(), QStringLiteral("/calls/k-9"), QStringLiteral("征文")),
         R"({"kind":"call","ref":{"id":"k-9","appId":null,"communityId":null,"ownerId":"","title":"征文","route":"/calls/k-9",)"
         R"("workId":null,"revisionId":null,"articleId":null,"chapterId":null,"paragraphId":null,"callId":"k-9"}})"},
    };
    // The whole text must match, so a member that is missing, added or moved fails the row.
    for (const auto &row : cases) EXPECT_EQ(refOf(row.target), QString::fromUtf8(row.wire));
    // No app id is passed here, unlike the store item row above, so forumArticle has to fill it in
    // itself.
    EXPECT_EQ(CommentTarget::forumArticle(QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("o")).appId, QStringLiteral("plumet"));
    try {
        // The call has to throw. ADD_FAILURE marks the path where it returns, without which a
        // local work that serialized quietly would pass the test.
        CommentTarget::localWork(QStringLiteral("Book"), QStringLiteral("w-1")).toRemoteJson();
        ADD_FAILURE() << "a local work was serialized";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Local comment target cannot be serialized to remote."));
    }
}

// Each kind looks first under its own key and may fall back to the plain id, but doesn't borrow
// the key of another kind.
TEST(CommentModelTest, ReadsTargetsByTheKindsChainOfKeys) {
    // A chapter holding just a paragraphId ends with an empty id. For a paragraph, paragraphId
    // wins over id and is trimmed, so " p-2 " becomes "p-2". A ref that isn't an object keeps the
    // kind and loses the id, and a top-level array reads as a local work.
    const struct {
        const char *json;
        CommentTargetKind kind;
        const char *id;
    } cases[] = {
        // Wire names are exact: capitals are a local work, whose id comes from the general chain.
        {R"({"kind":"FORUM_ARTICLE","ref":{"articleId":"a-1"}})", CommentTargetKind::localWork, "a-1"},
        {R"({"kind":"chapter","ref":{"id":"ch-1"}})", CommentTargetKind::chapter, "ch-1"},
        {R"({"kind":"chapter","ref":{"paragraphId":"p"}})", CommentTargetKind::chapter, ""},
        {R"({"kind":"paragraph","ref":{"id":"x","paragraphId":" p-2 "}})", CommentTargetKind::paragraph, "p-2"},
        {R"({"kind":"call","ref":{"callId":"k-1"}})", CommentTargetKind::call, "k-1"},
        {R"({"kind":"work_revision","ref":[1,2]})", CommentTargetKind::workRevision, ""},
        {R"([])", CommentTargetKind::localWork, ""},
    };
    for (const auto &row : cases) {
        // The rows are all valid JSON with an unexpected shape, so fromJson must return a target
        // for each of them instead of throwing.
        const CommentTarget target = CommentTarget::fromJson(Json::parse(row.json));
        EXPECT_EQ(target.kind, row.kind) << row.json;
        EXPECT_EQ(target.id, QString::fromUtf8(row.id)) << row.json;
    }
    // The title can come from name and the owner from userId when the usual members are absent.
    const CommentTarget named = CommentTarget::fromJson(Json::parse(R"({"kind":"store_item","ref":{"id":"s","name":"书名","userId":"u-3"}})"));
    EXPECT_EQ(named.title, QStringLiteral("书名"));
    EXPECT_EQ(named.ownerId, QStringLiteral("u-3"));
    // With both present, authorId is taken before userId.
    EXPECT_EQ(CommentTarget::fromJson(Json::parse(R"({"ref":{"authorId":"u-4","userId":"u-5"}})")).ownerId, QStringLiteral("u-4"));
}

// A member with the wrong type or an unknown value falls back to a default, so one odd field
// doesn't cost the reader the whole comment.
TEST(CommentModelTest, ReadsServerCommentsLeniently) {
    const struct {
        const char *json;
        // True comes from 1, "1", true and "TRUE"; 0, "0", null and a word such as "yes" all give
        // false.
        bool pinned;
        // An unknown status such as "gone" and an absent one both read as approved.
        CommentEntryStatus status;
        // Digits in a string count and fractions are cut, so "7" gives 7 and 2.9 gives 2. A number
        // too large for qint64, such as 1e300, becomes 0 and isn't clamped to the maximum.
        qint64 likes;
    } cases[] = {
        {R"({"pinned":1,"status":"hidden","likeCount":3})", true, CommentEntryStatus::hidden, 3},
        {R"({"pinned":"1","status":"APPROVED","likeCount":"7"})", true, CommentEntryStatus::approved, 7},
        {R"({"pinned":"TRUE","status":"rejected","likeCount":2.9})", true, CommentEntryStatus::rejected, 2},
        {R"({"pinned":true,"status":"archived"})", true, CommentEntryStatus::archived, 0},
        {R"({"pinned":0,"status":"submitted","likeCount":1e300})", false, CommentEntryStatus::submitted, 0},
        {R"({"pinned":"0","status":"gone","likeCount":"lots"})", false, CommentEntryStatus::approved, 0},
        {R"({"pinned":"yes","likeCount":[1]})", false, CommentEntryStatus::approved, 0},
        {R"({"pinned":null,"likeCount":123456789012345678901234567890})", false, CommentEntryStatus::approved, 0},
    };
    for (const auto &row : cases) {
        const CommentEntry entry = CommentEntry::fromRemoteJson(Json::parse(row.json));
        EXPECT_EQ(entry.pinned, row.pinned) << row.json;
        EXPECT_EQ(entry.status, row.status) << row.json;
        EXPECT_EQ(entry.likeCount, row.likes) << row.json;
    }
    // One entry combines many malformed members, which shows that each is defaulted on its own
    // while the good ones, such as target and replyCount, are still read.
    const CommentEntry numeric = CommentEntry::fromRemoteJson(Json::parse(
        R"({"id":42,"author":"x","target":{"kind":"call","ref":{"id":"k"}},"content":" <img src=file:///etc/passwd> ",)"
        R"("createdAt":"yesterday","parentId":"  ","replyCount":"4"})"));
    // A numeric id isn't turned into text: 42 leaves the id empty.
    EXPECT_EQ(numeric.id, QString());
    EXPECT_EQ(numeric.author, CommentAuthor{});
    EXPECT_EQ(numeric.target.kind, CommentTargetKind::call);
    // Only the outer spaces are removed. Markup is neither stripped nor escaped by the reader, so
    // the content is still raw text at this point.
    EXPECT_EQ(numeric.content, QStringLiteral("<img src=file:///etc/passwd>"));
    // The word "yesterday" can't be parsed as a date, and the result counts as zero milliseconds,
    // not as the current time.
    EXPECT_EQ(numeric.createdAt.toMSecsSinceEpoch(), 0);
    // A parentId made of spaces counts as no parent, so the comment isn't taken for a reply.
    EXPECT_TRUE(numeric.isTopLevel());
    EXPECT_EQ(numeric.replyCount, 4);
    EXPECT_EQ(numeric.sourceKind, CommentSourceKind::remoteSocial);
    // These members describe a place in a book. The single check passes only if all four are
    // unset.
    EXPECT_FALSE(numeric.quotedText || numeric.chapterId || numeric.chapterTitle || numeric.paragraphIndex);
    const CommentEntry dated = CommentEntry::fromRemoteJson(Json::parse(R"({"createdAt":"2026-03-07T01:05:00Z"})"));
    // The Z suffix must survive as UTC; a conversion to local time would keep the instant but
    // change the time spec.
    EXPECT_EQ(dated.createdAt.timeSpec(), Qt::UTC);
    // Reading trims the name, and an empty avatar is written back as null, so a round trip
    // normalizes the author.
    EXPECT_EQ(json::dump(CommentAuthor::fromJson(Json::parse(R"({"id":"u","name":" 林 ","avatar":""})")).toJson()),
              QStringLiteral(R"({"id":"u","name":"林","avatar":null})"));
}

// The server source over the real client against the fake back end's comments.
class RemoteCommentSourceTest : public CommunityFixture {
protected:
    RemoteSocialCommentRepository comments{client};
    CommentTarget store = CommentTarget::storeItem(QStringLiteral("s-1"), QStringLiteral("u-1002"), QStringLiteral("长夜"));
    // Built from store, so it has to stay declared after it: members are initialized in
    // declaration order.
    Json storeWire = store.toRemoteJson();
};

// The steps build on each other: c-1 is seeded first and then serves as parent, like target and
// report target, while the comment created after sign-in is the one edited and deleted.
TEST_F(RemoteCommentSourceTest, SendsEachOperationAsTheBackEndExpects) {
    backEnd.comments().add(storeWire, {QStringLiteral("c-1"), QStringLiteral("u-1001"), QStringLiteral("林夕"), QStringLiteral("first")});
    // Signed out: the list is asked for, a write never leaves the client.
    EXPECT_EQ(run(comments.listComments(store)).size(), 1);
    EXPECT_FALSE(backEnd.last("POST", "/social/comment/comments/query").bearer());
    // The count is taken before the call, so an unchanged count afterwards shows that the refusal
    // came from the client and not from the back end.
    const qsizetype before = backEnd.requests().size();
    // failureOf yields the error code, a colon and the message. Here both are compared; the checks
    // cut with substr look at the code alone.
    EXPECT_EQ(failureOf(comments.createComment(store, QStringLiteral("x"), std::nullopt, std::nullopt)),
              "auth_required: 发表评论需要先登录。");
    EXPECT_EQ(backEnd.requests().size(), before);

    signIn();
    // The text is trimmed before it is sent: the request body below already holds "text" without
    // the spaces.
    const CommentEntry created = run(comments.createComment(store, QStringLiteral("  text  "), std::nullopt, std::nullopt));
    EXPECT_EQ(created.content, QStringLiteral("text"));
    EXPECT_EQ(json::dump(*backEnd.last("POST", "/social/comment/comments").json),
              QStringLiteral(R"({"target":)") + json::dump(storeWire) +
                  QStringLiteral(R"(,"content":"text","parentId":null,"replyToUserId":null,"author":{"name":"","avatar":null}})"));
    const CommentEntry reply = run(comments.createComment(store, QStringLiteral("re"), QStringLiteral("c-1"), QStringLiteral("u-1001")));
    EXPECT_EQ(reply.parentId, QStringLiteral("c-1"));
    EXPECT_EQ(reply.replyToUserId, QStringLiteral("u-1001"));

    // Editing trims as well, and its body carries the content alone, although the method is also
    // given the target.
    const CommentEntry edited = run(comments.updateComment(store, created.id, QStringLiteral(" new ")));
    EXPECT_EQ(edited.content, QStringLiteral("new"));
    EXPECT_EQ(json::dump(*backEnd.last("PATCH", "/social/comment/comments/" + created.id).json), QStringLiteral(R"({"content":"new"})"));
    EXPECT_EQ(run(comments.likeComment(store, QStringLiteral("c-1"))).likeCount, 1);
    // A like sends an empty object as its body, whereas the delete further down sends no body at
    // all.
    EXPECT_EQ(json::dump(*backEnd.last("POST", "/social/comment/comments/c-1/like").json), QStringLiteral("{}"));
    // One like per account.
    EXPECT_EQ(run(comments.likeComment(store, QStringLiteral("c-1"))).likeCount, 1);
    // The method takes no reason, so each report goes out with the fixed code "other".
    run(comments.reportComment(QStringLiteral("c-1")));
    EXPECT_EQ(json::dump(*backEnd.last("POST", "/social/comment/comments/c-1/report").json), QStringLiteral(R"({"reasonCode":"other"})"));
    run(comments.deleteComment(store, created.id));
    EXPECT_FALSE(backEnd.last("DELETE", "/social/comment/comments/" + created.id).json);

    // An id is one encoded segment; one naming another path fails before sending.
    EXPECT_EQ(failureOf(comments.likeComment(store, QStringLiteral("a/b?c"))).substr(0, 9), "not_found");
    // The slash and the question mark are percent-encoded, so they neither add a path step nor
    // start a query. The request does reach the back end, which then finds no such comment.
    EXPECT_EQ(backEnd.requests().last().apiPath, QStringLiteral("/social/comment/comments/a%2Fb%3Fc/like"));
    const qsizetype sent = backEnd.requests().size();
    // Percent-encoding leaves dots as they are, so "." and ".." would still act as path steps.
    // They are refused together with blank ids.
    for (const char *id : {"", " ", ".", ".."}) {
        EXPECT_EQ(failureOf(comments.deleteComment(store, QString::fromUtf8(id))), "comment_id_missing: Missing comment id.") << id;
    }
    EXPECT_EQ(backEnd.requests().size(), sent);
}

TEST_F(RemoteCommentSourceTest, TheServerNamesTheAuthorAndGuardsOthersComments) {
    signIn();
    // The client's body names whoever it likes; the back end takes the token's account.
    const CommentEntry mine = run(comments.createComment(store, QStringLiteral("mine"), std::nullopt, std::nullopt));
    EXPECT_EQ(mine.author.id, QStringLiteral("u-1001"));
    EXPECT_EQ(mine.author.name, QStringLiteral("林夕"));
    Json forgedBody{{"target", storeWire}, {"content", "hi"}, {"author", Json{{"id", "u-1002"}, {"name", "沈砚"}}}};
    // This goes through the client directly because createComment has no author parameter. The
    // body claims u-1002, yet the answer names u-1001, the signed-in account.
    const Json forged = run(client->postJson(QStringLiteral("/social/comment/comments"), forgedBody));
    EXPECT_EQ(json::readString(forged.at("author"), "id"), QStringLiteral("u-1001"));
    EXPECT_EQ(json::readString(forged.at("author"), "name"), QStringLiteral("林夕"));
    // Both answers depend on the current session as well as on the entry: the same object gives
    // false once another account signs in below.
    EXPECT_TRUE(comments.canEdit(mine));
    EXPECT_TRUE(comments.canDelete(mine));

    // u-1002 is also the owner of the store item, so this shows that owning the target gives no
    // rights over the comments on it.
    signIn("u-1002");
    EXPECT_FALSE(comments.canEdit(mine));
    EXPECT_FALSE(comments.canDelete(mine));
    // The repository still sends the change when canEdit is false; the refusal here has its own
    // code, forbidden, and the flags are just hints for the interface.
    EXPECT_EQ(failureOf(comments.updateComment(store, mine.id, QStringLiteral("x"))).substr(0, 9), "forbidden");
    EXPECT_EQ(failureOf(comments.deleteComment(store, mine.id)).substr(0, 9), "forbidden");
    // This reply is needed as the bad parent in the next check, since replies go one level deep.
    const CommentEntry reply = run(comments.createComment(store, QStringLiteral("re"), mine.id, mine.author.id));
    // A reply to a reply, an unknown parent or one of another target are refused.
    EXPECT_EQ(failureOf(comments.createComment(store, QStringLiteral("x"), reply.id, std::nullopt)).substr(0, 22), "comment_parent_invalid");
    EXPECT_EQ(failureOf(comments.createComment(store, QStringLiteral("x"), QStringLiteral("nope"), std::nullopt)).substr(0, 22),
              "comment_parent_invalid");
    // The parent mine exists but sits under the store item, so a comment on this call can't hang
    // below it.
    const CommentTarget other = CommentTarget::call(QStringLiteral("k-1"), std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(failureOf(comments.createComment(other, QStringLiteral("x"), mine.id, std::nullopt)).substr(0, 22), "comment_parent_invalid");
    EXPECT_EQ(failureOf(comments.createComment(store, QString(501, QLatin1Char('x')), std::nullopt, std::nullopt)).substr(0, 15),
              "comment_invalid");
}

TEST_F(RemoteCommentSourceTest, CapabilitiesFollowSignInAtOnce) {
    // The notice is compared as Chinese text, so the locale is pinned while the scope lives.
    LocaleScope locale(QStringLiteral("zh_CN"));
    EXPECT_EQ(comments.describeCapabilities().notice, QStringLiteral("登录后可发表评论、点赞与举报。"));
    // Composing and liking are offered even when signed out, with the notice explaining the need
    // to sign in, but reporting is withheld until then.
    EXPECT_TRUE(comments.describeCapabilities().canCompose);
    EXPECT_FALSE(comments.describeCapabilities().canLocate);
    EXPECT_FALSE(comments.canReport());
    EXPECT_TRUE(comments.canLike());
    // The repository isn't rebuilt after signing in or out, so it must read the session at each
    // call and keep no earlier answer.
    signIn();
    EXPECT_FALSE(comments.describeCapabilities().notice);
    EXPECT_TRUE(comments.canReport());
    EXPECT_TRUE(comments.isAuthenticated());
    session->signOut();
    EXPECT_TRUE(comments.describeCapabilities().notice);
    EXPECT_FALSE(comments.isAuthenticated());
}

TEST_F(RemoteCommentSourceTest, AHostileListAnswerIsAClearError) {
    const struct {
        // The bodies are an answer without its list, arrays nested 100,000 deep and a single
        // string of 20 MiB. Each has to end as an error the caller can catch, not as a crash or an
        // empty list.
        QByteArray body;
        const char *failure;
    } cases[] = {
        {QByteArray(R"({"total":1})"), "Missing paged items: items"},
        {QByteArray(100000, '[') + QByteArray(100000, ']'), ""},
        {QByteArray(R"({"items":[")") + QByteArray(20 * 1024 * 1024, 'x') + QByteArray(R"("]})"), ""},
    };
    for (const auto &row : cases) {
        FakeBackEnd::Reply reply;
        reply.body = row.body;
        backEnd.script("POST", "/social/comment/comments/query", {reply});
        const std::string failure = failureOf(comments.listComments(store));
        // This text means that the task succeeded, so the check rules out an answer that was
        // quietly accepted.
        EXPECT_NE(failure, "no failure");
        EXPECT_NE(failure.find(row.failure), std::string::npos) << failure;
    }
    // Inside a valid list the reader is milder: the string and the number are skipped, and the one
    // object still comes through.
    backEnd.script("POST", "/social/comment/comments/query",
                   {FakeBackEnd::json({{"items", Json::array({"text", 3, Json{{"id", "c-9"}, {"content", "ok"}}})}})});
    const QList<CommentEntry> read = run(comments.listComments(store));
    // ASSERT stops the test here, because first() must not be called on an empty list.
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read.first().id, QStringLiteral("c-9"));
}

// The local source over a real reader-state database in a temporary folder.
class LocalCommentSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        database = std::make_shared<AppDatabase>(
            std::make_unique<DatabaseWorker>(root.file(QStringLiteral("reader.sqlite")), &AppSchemaMigrator::ensureSchema));
        // Opening has to finish before the repository writes its first note.
        blockingWait(database->ensureOpen());
        state = std::make_shared<DatabaseReaderLocalStateRepository>(database);
        // The notes go in as old, new, middle, an order that is sorted neither way, so a correct
        // listing can't come from insertion order.
        for (const auto &[id, createdAt, paragraph] : {std::tuple{"n-old", 1000, 1}, {"n-new", 3000, 4}, {"n-mid", 2000, 2}}) {
            ReaderAnnotationSnapshot note;
            note.id = QString::fromUtf8(id);
            note.workId = QStringLiteral("w-1");
            note.chapterId = QStringLiteral("ch-2");
            note.chapterTitle = QStringLiteral("第二章");
            note.anchor.chapterId = note.chapterId;
            note.anchor.paragraphIndex = paragraph;
            note.selectedText = QStringLiteral("雨夜");
            note.body = QStringLiteral("批注 ") + note.id;
            note.createdAt = createdAt;
            note.updatedAt = createdAt;
            // Waiting for each write makes sure that all three notes are stored before the test
            // body runs.
            blockingWait(state->upsertAnnotation(note));
        }
    }

    // The database is closed while the folder still exists; the fixture's members are destroyed
    // after this.
    void TearDown() override { blockingWait(database->close()); }

    // Declared first and therefore destroyed last, after the repository and the database that use
    // a file inside it.
    TempDataRoot root;
    std::shared_ptr<AppDatabase> database;
    std::shared_ptr<DatabaseReaderLocalStateRepository> state;
};

TEST_F(LocalCommentSourceTest, ListsTheWorksNotesNewestFirstWhicheverTargetAsks) {
    LocaleScope locale(QStringLiteral("zh_CN"));
    LocalReaderAnnotationCommentRepository local(state);
    // The notes sit in ch-2 while this target names ch-9, so the two share nothing but the work
    // id.
    const CommentTarget paragraph = CommentTarget::paragraph(std::nullopt, QStringLiteral("ch-9"), std::nullopt, std::nullopt,
                                                             QStringLiteral("ch-9#p0"), std::nullopt, QStringLiteral("书"),
                                                             QStringLiteral("w-1"));
    for (const CommentTarget &target : {CommentTarget::localWork(QStringLiteral("书"), QStringLiteral("w-1")), paragraph}) {
        const QList<CommentEntry> entries = blockingWait(local.listComments(target));
        // The entries are indexed below, so a wrong size has to stop the test at once.
        ASSERT_EQ(entries.size(), 3);
        EXPECT_EQ(entries[0].id, QStringLiteral("n-new"));
        EXPECT_EQ(entries[1].id, QStringLiteral("n-mid"));
        EXPECT_EQ(entries[2].id, QStringLiteral("n-old"));
        EXPECT_EQ(entries[0].author.id, QStringLiteral("local-author"));
        EXPECT_EQ(entries[0].author.name, QStringLiteral("本地批注"));
        EXPECT_EQ(entries[0].quotedText, QStringLiteral("雨夜"));
        EXPECT_EQ(entries[0].paragraphIndex, 4);
        EXPECT_EQ(entries[0].chapterTitle, QStringLiteral("第二章"));
        // Whatever target asked, an entry points at the local work and takes the chapter title as
        // its own, here 第二章 and not the 书 that was passed in.
        EXPECT_EQ(entries[0].target, CommentTarget::localWork(QStringLiteral("第二章"), QStringLiteral("w-1")));
        EXPECT_EQ(entries[0].createdAt, QDateTime::fromMSecsSinceEpoch(3000));
        EXPECT_EQ(entries[0].sourceKind, CommentSourceKind::localAnnotation);
    }
    // The id alone decides what is removed: the target names another chapter, and n-mid still
    // goes.
    blockingWait(local.deleteComment(paragraph, QStringLiteral("n-mid")));
    EXPECT_EQ(blockingWait(state->loadAnnotations(QStringLiteral("w-1"))).size(), 2);

    const CommentRepositoryCapabilities capabilities = local.describeCapabilities();
    // The reverse of the server source: notes can't be written from the panel, but their place in
    // the text can be found.
    EXPECT_FALSE(capabilities.canCompose);
    EXPECT_TRUE(capabilities.canLocate);
    EXPECT_EQ(capabilities.notice, QStringLiteral("请在正文段落右侧继续添加批注。"));
}

TEST_F(LocalCommentSourceTest, RefusesEveryOtherWriteUntouched) {
    LocalReaderAnnotationCommentRepository local(state);
    const CommentTarget work = CommentTarget::localWork(QStringLiteral("书"), QStringLiteral("w-1"));
    // The lambda is generic because the tasks return different types. It hands back the error's
    // message, or a text that matches no expectation if the task succeeds.
    const auto message = [](auto task) -> QString {
        try {
            blockingWait(std::move(task));
        } catch (const AppException &error) {
            return error.message();
        }
        return QStringLiteral("no failure");
    };
    EXPECT_EQ(message(local.createComment(work, QStringLiteral("x"), std::nullopt, std::nullopt)),
              QStringLiteral("Local reader annotations must be created in reader body."));
    EXPECT_EQ(message(local.updateComment(work, QStringLiteral("n-old"), QStringLiteral("x"))),
              QStringLiteral("Local reader annotations do not support panel editing."));
    EXPECT_EQ(message(local.likeComment(work, QStringLiteral("n-old"))), QStringLiteral("Local reader annotations do not support likes."));
    EXPECT_EQ(message(local.reportComment(QStringLiteral("n-old"))), QStringLiteral("Local reader annotations do not support reports."));
    // All three notes are still there, so the refused calls removed and added nothing.
    EXPECT_EQ(blockingWait(state->loadAnnotations(QStringLiteral("w-1"))).size(), 3);
    EXPECT_FALSE(local.canLike());
    EXPECT_FALSE(local.canReport());
    // An empty entry is enough, because the answer doesn't depend on who wrote the note.
    EXPECT_TRUE(local.canDelete(CommentEntry{}));
    EXPECT_FALSE(local.canEdit(CommentEntry{}));
    // Local notes need no account, so this source counts as signed in without any session.
    EXPECT_TRUE(local.isAuthenticated());
}

} // namespace
} // namespace inkvale::test
