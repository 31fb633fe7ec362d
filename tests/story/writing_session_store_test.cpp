/*
 * Tests how writing sessions are encoded, validated, keyed and stored. Each test runs on a fixture
 * that puts a fresh in-memory preferences object behind the store, so a test can seed raw text,
 * count the writes that arrive or make access throw. The store is reached through static calls and
 * remembers what this run wrote, so it has to be reset between tests, and also within a test that
 * wants to read from the preferences again. Store calls return tasks, which the tests finish with
 * blockingWait before looking at the counters.
 */
#include "features/story/data/writing_session_store.h"

#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"

#include "test_support.h"

#include <gtest/gtest.h>

using namespace inkvale;

// Preferences in memory that count writes and can be made to fail.
class SessionCountingPreferences final : public AppPreferences {
public:
    // The failure flag is checked before the lookup, so with failReads set even a missing key
    // throws instead of giving an empty result.
    std::optional<QVariant> value(const QString &key) const override {
        if (failReads) throw AppException(QStringLiteral("preferences"), QStringLiteral("read failed"));
        return _values.value(key);
    }
    void setValue(const QString &key, const QVariant &value) override {
        // Throwing before the counter and the map are touched means a failed write leaves the old
        // value in place and is not counted in writes.
        if (failWrites) throw AppException(QStringLiteral("preferences"), QStringLiteral("write failed"));
        ++writes;
        _values.setValue(key, value);
    }
    // Removing and listing keys neither count as writes nor obey the failure flags.
    void remove(const QString &key) override { _values.remove(key); }
    QStringList keys() const override { return _values.keys(); }

    // Counts successful setValue calls from any caller, including a test that sets a value
    // directly, so the order of such calls and the count checks matters.
    int writes = 0;
    bool failReads = false;
    bool failWrites = false;

private:
    MemoryAppPreferences _values;
};

namespace {

// Everything but the three arguments is fixed, so two calls with equal arguments give equal
// sessions and tests can compare whole objects. The fixed values lie inside the ranges the decoder
// accepts, for example 0.25 for an alignment kept within 0 to 1, so a round trip changes none of
// them.
WritingSession sessionOf(const QString &workId, const QString &chapterId, qint64 cursorOffset = 0) {
    WritingSession session;
    session.workId = workId;
    session.chapterId = chapterId;
    session.nodePath = {0, 2};
    session.cursorOffset = cursorOffset;
    session.paragraphAnchor = QStringLiteral("他推开门");
    session.firstVisibleBlock = 3;
    session.firstVisibleAlignment = 0.25;
    session.updatedAt = 1700000000000;
    return session;
}

} // namespace

class WritingSessionStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Sessions remembered from an earlier test would otherwise answer reads here. Several
        // tests reuse the id w1, and some expect it to be absent.
        WritingSessionStore::resetForTesting();
        AppPreferences::setShared(_preferences);
    }
    void TearDown() override { WritingSessionStore::resetForTesting(); }

    // Plants raw text under the key of workId, bypassing the store, so the text may be invalid or
    // name a different work. The counter is set back to zero so that seeding does not show up in
    // later write counts.
    void store(const QString &workId, const QString &json) {
        _preferences->setValue(WritingSessionStore::key(workId), json);
        _preferences->writes = 0;
    }

    test::TempDataRoot _data;
    // GoogleTest builds a new fixture for each test, so the counter starts at zero and both
    // failure flags start off.
    std::shared_ptr<SessionCountingPreferences> _preferences = std::make_shared<SessionCountingPreferences>();
};

namespace {

// Builds session JSON that is valid except for what member changes. An empty member gives the
// plain base. Passing "version":2 gives text that starts with "version":1 and ends with
// "updatedAt":9,"version":2}, so the second version is the one under test.
QString sessionJsonWith(const QString &member) {
    QString base = QStringLiteral(
        R"({"version":1,"workId":"w1","chapterId":"c1","nodePath":[0,2],"cursorOffset":5,)"
        R"("paragraphAnchor":"a","firstVisibleBlock":1,"firstVisibleAlignment":0.5,"updatedAt":9})");
    if (member.isEmpty()) return base;
    // Later members win in the decoder, so appending one overrides the base value.
    base.chop(1);
    return base + QLatin1Char(',') + member + QLatin1Char('}');
}

} // namespace

TEST_F(WritingSessionStoreTest, JsonFormKeepsItsKeyOrder) {
    const WritingSession session = sessionOf(QStringLiteral("w1"), QStringLiteral("c1"), 7);
    // The comparison is on the exact text, so reordering members or changing how numbers are
    // printed fails here even when the decoder would still accept the result.
    EXPECT_EQ(json::dump(session.toJson()),
              QStringLiteral(R"({"version":1,"workId":"w1","chapterId":"c1","nodePath":[0,2],"cursorOffset":7,)"
                             R"("paragraphAnchor":"他推开门","firstVisibleBlock":3,"firstVisibleAlignment":0.25,)"
                             R"("updatedAt":1700000000000})"));
    EXPECT_EQ(WritingSession::decode(json::dump(session.toJson())), session);
}

TEST_F(WritingSessionStoreTest, DecodeValidatesStoredValues) {
    // Longer than the 80 characters the decoder keeps, so the matching case shows that the anchor
    // is cut rather than the session rejected.
    const QString anchor120(120, QLatin1Char('x'));
    QString path33 = QStringLiteral("[");
    // Builds a list of 33 zeros, one more than the longest path accepted. The first element gets
    // no comma in front.
    for (int i = 0; i < 33; ++i) path33 += (i ? QStringLiteral(",0") : QStringLiteral("0"));
    path33 += QLatin1Char(']');
    QString path32 = path33;
    // The opening bracket occurs once, so this removes just the first zero and its comma: 33
    // elements become 32, the longest path that still decodes.
    path32.replace(QStringLiteral("[0,"), QStringLiteral("["));

    // The cases fall into two groups. Bad JSON, a wrong version, a bad id or an invalid nodePath
    // rejects the whole session, because it could no longer be matched to a place in the text. Bad
    // values in the remaining fields are repaired instead: a negative or wrongly typed number
    // becomes 0, an alignment of 1.7 becomes 1.0 and an anchor that is not a string becomes empty.
    const struct {
        std::optional<QString> text;
        bool present;
        std::function<void(const WritingSession &)> check;
    } cases[] = {
        {std::nullopt, false, {}},
        {QString(), false, {}},
        {QStringLiteral("not json"), false, {}},
        {QStringLiteral("[1]"), false, {}},
        {sessionJsonWith({}), true, [](const WritingSession &s) { EXPECT_EQ(s.cursorOffset, 5); }},
        {sessionJsonWith(QStringLiteral(R"("version":2)")), false, {}},
        {sessionJsonWith(QStringLiteral(R"("version":"1")")), false, {}},
        {sessionJsonWith(QStringLiteral(R"("chapterId":"")")), false, {}},
        {sessionJsonWith(QStringLiteral(R"("workId":7)")), false, {}},
        {sessionJsonWith(QStringLiteral(R"("nodePath":)") + path33), false, {}},
        {sessionJsonWith(QStringLiteral(R"("nodePath":)") + path32), true,
         [](const WritingSession &s) { EXPECT_EQ(s.nodePath.size(), 32); }},
        {sessionJsonWith(QStringLiteral(R"("nodePath":[0,-1])")), false, {}},
        {sessionJsonWith(QStringLiteral(R"("nodePath":[1.5])")), false, {}},
        {sessionJsonWith(QStringLiteral(R"("nodePath":["1"])")), false, {}},
        {sessionJsonWith(QStringLiteral(R"("nodePath":null)")), false, {}},
        {sessionJsonWith(QStringLiteral(R"("nodePath":[])")), true, [](const WritingSession &s) { EXPECT_TRUE(s.nodePath.isEmpty()); }},
        {sessionJsonWith(QStringLiteral(R"("cursorOffset":-4)")), true, [](const WritingSession &s) { EXPECT_EQ(s.cursorOffset, 0); }},
        {sessionJsonWith(QStringLiteral(R"("cursorOffset":"9")")), true, [](const WritingSession &s) { EXPECT_EQ(s.cursorOffset, 0); }},
        {sessionJsonWith(QStringLiteral(R"("firstVisibleBlock":2.5)")), true, [](const WritingSession &s) { EXPECT_EQ(s.firstVisibleBlock, 0); }},
        {sessionJsonWith(QStringLiteral(R"("firstVisibleAlignment":1.7)")), true,
         [](const WritingSession &s) { EXPECT_EQ(s.firstVisibleAlignment, 1.0); }},
        {sessionJsonWith(QStringLiteral(R"("firstVisibleAlignment":-2)")), true,
         [](const WritingSession &s) { EXPECT_EQ(s.firstVisibleAlignment, 0.0); }},
        {sessionJsonWith(QStringLiteral(R"("firstVisibleAlignment":"0.5")")), true,
         [](const WritingSession &s) { EXPECT_EQ(s.firstVisibleAlignment, 0.0); }},
        {sessionJsonWith(QStringLiteral(R"("paragraphAnchor":")") + anchor120 + QLatin1Char('"')), true,
         [](const WritingSession &s) { EXPECT_EQ(s.paragraphAnchor, QString(80, QLatin1Char('x'))); }},
        {sessionJsonWith(QStringLiteral(R"("paragraphAnchor":5)")), true,
         [](const WritingSession &s) { EXPECT_EQ(s.paragraphAnchor, QString()); }},
        {sessionJsonWith(QStringLiteral(R"("updatedAt":-1)")), true, [](const WritingSession &s) { EXPECT_EQ(s.updatedAt, 0); }},
    };
    for (const auto &c : cases) {
        // Adds the input text to a failure message, since all cases share the same expectation
        // lines.
        SCOPED_TRACE(c.text.value_or(QStringLiteral("<none>")).toStdString());
        const auto decoded = WritingSession::decode(c.text);
        EXPECT_EQ(decoded.has_value(), c.present);
        // Rejected cases carry an empty function, and calling one would throw. Testing decoded as
        // well avoids dereferencing an empty result when a case that should decode does not.
        if (decoded && c.check) c.check(*decoded);
    }
}

TEST_F(WritingSessionStoreTest, KeysEncodeTheWorkIdAsAUriComponent) {
    EXPECT_EQ(WritingSessionStore::key(QStringLiteral("a b/c")), QStringLiteral("library.writing_session.v1.a%20b%2Fc"));
    // The character is encoded as its three UTF-8 bytes, E4 B8 AD, each as a percent escape with
    // uppercase hex digits.
    EXPECT_EQ(WritingSessionStore::key(QStringLiteral("中")), QStringLiteral("library.writing_session.v1.%E4%B8%AD"));
    EXPECT_EQ(WritingSessionStore::key(QStringLiteral("A-z_0.9!~*'()")),
              QStringLiteral("library.writing_session.v1.A-z_0.9!~*'()"));
    // The percent sign is escaped too, which keeps keys distinct: an id of "%20" becomes "%2520",
    // while a single space becomes "%20".
    EXPECT_EQ(WritingSessionStore::key(QStringLiteral("%&?=")), QStringLiteral("library.writing_session.v1.%25%26%3F%3D"));
}

TEST_F(WritingSessionStoreTest, PreferredChapter) {
    const QStringList ids{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    EXPECT_EQ(WritingSession::preferredChapter(ids, sessionOf(QStringLiteral("w"), QStringLiteral("b"))), QStringLiteral("b"));
    // The stored chapter is used only while it is still in the list. Otherwise the last id is
    // chosen, here c, just as when there is no session. An empty list gives no chapter at all.
    EXPECT_EQ(WritingSession::preferredChapter(ids, sessionOf(QStringLiteral("w"), QStringLiteral("gone"))), QStringLiteral("c"));
    EXPECT_EQ(WritingSession::preferredChapter(ids, std::nullopt), QStringLiteral("c"));
    EXPECT_EQ(WritingSession::preferredChapter({}, sessionOf(QStringLiteral("w"), QStringLiteral("b"))), std::nullopt);
}

TEST_F(WritingSessionStoreTest, ReadsStoredSessionsOfTheRequestedWorkOnly) {
    store(QStringLiteral("w1"), sessionJsonWith({}));
    const auto read = blockingWait(WritingSessionStore::read(QStringLiteral("w1")));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->chapterId, QStringLiteral("c1"));

    store(QStringLiteral("w2"), sessionJsonWith({}));  // holds "workId":"w1"
    // The key of w2 has valid JSON under it, but the workId inside must also match the requested
    // one, so the result is empty.
    EXPECT_EQ(blockingWait(WritingSessionStore::read(QStringLiteral("w2"))), std::nullopt);
    EXPECT_EQ(blockingWait(WritingSessionStore::read(QString())), std::nullopt);
    EXPECT_EQ(blockingWait(WritingSessionStore::read(QStringLiteral("w3"))), std::nullopt);
}

TEST_F(WritingSessionStoreTest, ABurstOfWritesStoresOnlyTheNewest) {
    const QString w1 = QStringLiteral("w1");
    // The task is kept instead of awaited, so the next two writes can arrive while this one is
    // still pending.
    auto first = WritingSessionStore::write(sessionOf(w1, QStringLiteral("c1"), 1));
    // Visible before it reaches the preferences.
    EXPECT_EQ(blockingWait(WritingSessionStore::read(w1)), sessionOf(w1, QStringLiteral("c1"), 1));
    auto second = WritingSessionStore::write(sessionOf(w1, QStringLiteral("c2"), 2));
    auto third = WritingSessionStore::write(sessionOf(w1, QStringLiteral("c3"), 3));
    // Tasks of superseded writes must finish as well, or a caller waiting on one would hang.
    // Waiting for all three also makes the count below final.
    blockingWait(std::move(first));
    blockingWait(std::move(second));
    blockingWait(std::move(third));
    EXPECT_EQ(_preferences->writes, 1);
    EXPECT_EQ(WritingSession::decode(_preferences->getString(WritingSessionStore::key(w1))),
              sessionOf(w1, QStringLiteral("c3"), 3));

    // A later write after the burst is stored too, and another work's write does not wait.
    blockingWait(WritingSessionStore::write(sessionOf(w1, QStringLiteral("c4"))));
    blockingWait(WritingSessionStore::write(sessionOf(QStringLiteral("w2"), QStringLiteral("x"))));
    // One write for the burst plus one for each of the two later sessions. This has to be checked
    // before the direct setValue below, which would raise the count to 4.
    EXPECT_EQ(_preferences->writes, 3);

    // Written by this run: a later read sees it even when the stored text differs.
    _preferences->setValue(WritingSessionStore::key(w1), QStringLiteral("garbage"));
    EXPECT_EQ(blockingWait(WritingSessionStore::read(w1))->chapterId, QStringLiteral("c4"));
}

// A session lacking either id is neither stored nor remembered, so the read of w1 finds nothing
// even though a session naming w1 was passed in.
TEST_F(WritingSessionStoreTest, WritesWithoutIdsChangeNothing) {
    blockingWait(WritingSessionStore::write(sessionOf(QStringLiteral("w1"), QString())));
    blockingWait(WritingSessionStore::write(sessionOf(QString(), QStringLiteral("c1"))));
    EXPECT_EQ(blockingWait(WritingSessionStore::read(QStringLiteral("w1"))), std::nullopt);
    EXPECT_EQ(_preferences->writes, 0);
}

TEST_F(WritingSessionStoreTest, PreferenceFailuresStayInside) {
    _preferences->failWrites = true;
    EXPECT_NO_THROW(blockingWait(WritingSessionStore::write(sessionOf(QStringLiteral("w1"), QStringLiteral("c1")))));
    _preferences->failReads = true;
    // The failed write was still remembered, so w1 is answered without the preferences, whose
    // reads now throw. Nothing was written for w2, so that read does reach them, and the exception
    // turns into an empty result.
    EXPECT_EQ(blockingWait(WritingSessionStore::read(QStringLiteral("w1")))->chapterId, QStringLiteral("c1"));
    EXPECT_EQ(blockingWait(WritingSessionStore::read(QStringLiteral("w2"))), std::nullopt);
}

// The id contains a slash and a space, so this also covers the escaped key going through a real
// file and back.
TEST_F(WritingSessionStoreTest, SessionsSurviveInAFilePreferencesStore) {
    const QString file = _data.file(QStringLiteral("config/preferences.ini"));
    AppPreferences::setShared(std::make_shared<FileAppPreferences>(file));
    blockingWait(WritingSessionStore::write(sessionOf(QStringLiteral("w/1 x"), QStringLiteral("c1"), 4)));
    // Forgetting the remembered session and opening a second preferences object on the same path
    // imitates a restart. Without the reset, the read could be answered from memory and would
    // prove nothing about the file.
    WritingSessionStore::resetForTesting();
    AppPreferences::setShared(std::make_shared<FileAppPreferences>(file));
    EXPECT_EQ(blockingWait(WritingSessionStore::read(QStringLiteral("w/1 x"))),
              sessionOf(QStringLiteral("w/1 x"), QStringLiteral("c1"), 4));
}
