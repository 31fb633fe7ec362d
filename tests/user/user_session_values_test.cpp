/*
 * Pins down the plain values around a signed-in user and the two small records kept in
 * preferences. An identity built by one helper flows into session states, into the snapshot made
 * from it, and into a snapshot store that writes an ini file in a temporary directory. The store
 * and the test share one preferences object, so the test can damage the stored value behind the
 * store's back and watch the next read. The last tests cover the auth error: which status and code
 * pairs mean a rejected token, and which of its texts is shown.
 */
#include "app/platform/app_preferences.h"
#include "features/user/data/explicit_sign_out_marker.h"
#include "features/user/data/user_identity_snapshot_store.h"
#include "features/social_core/domain/user_auth_error.h"
#include "features/user/domain/user_identity_snapshot.h"
#include "l10n/app_localizations.h"
#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// The padded and blank fields matter to the snapshot tests: " Lin " and " s1 " must come out
// trimmed and the blank avatar must come out as null. Changing a value here changes the expected
// snapshot and JSON text below.
UserIdentity account(const QString &id) {
    UserIdentity identity;
    identity.kind = UserIdentityKind::authenticated;
    identity.id = id;
    identity.displayName = QStringLiteral(" Lin ");
    identity.email = QStringLiteral("lin@example.org");
    identity.phone = QStringLiteral("13800000000");
    identity.avatarUrl = QStringLiteral("  ");
    identity.shortId = QStringLiteral(" s1 ");
    identity.bio = QStringLiteral("bio");
    identity.cashWalletEligible = true;
    return identity;
}

// isAuthenticated is decided by the identity's kind and the token. The status has no say, so a
// session that is busy or has just failed still counts as signed in.
TEST(UserSessionStateTest, SignedInNeedsAnAccountAndATokenWhateverTheStatus) {
    // A token of three spaces counts as no token, even with a real account and the authenticated
    // status.
    UserSessionState state{UserSessionStatus::authenticated, account(QStringLiteral("u1")), QStringLiteral("   ")};
    EXPECT_FALSE(state.isAuthenticated());
    for (const auto status : {UserSessionStatus::busy, UserSessionStatus::failure, UserSessionStatus::bootstrapping}) {
        EXPECT_TRUE((UserSessionState{status, account(QStringLiteral("u1")), QStringLiteral("jwt")}).isAuthenticated());
    }
    // Setting an id does not make an account: the kind stays at its default here, and that alone
    // keeps the state signed out.
    UserIdentity guest;
    guest.id = QStringLiteral("g");
    EXPECT_FALSE((UserSessionState{UserSessionStatus::authenticated, guest, QStringLiteral("jwt")}).isAuthenticated());
    EXPECT_FALSE(UserSessionState{}.isAuthenticated());
}

// A message belongs to one state. Unless a new text is passed, the copy has none, so "old" cannot
// show up again after the status has moved on.
TEST(UserSessionStateTest, CopyWithNeverCarriesTheOldMessage) {
    const UserSessionState failed{UserSessionStatus::failure, account(QStringLiteral("u1")), QStringLiteral("jwt"),
                                  QStringLiteral("old")};
    // With true as the third argument the message ends up absent even though "x" is passed along
    // with it.
    EXPECT_EQ(failed.copyWith(UserSessionStatus::busy, QStringLiteral("x"), true).errorMessage, std::nullopt);
    EXPECT_EQ(failed.copyWith(UserSessionStatus::anonymous).errorMessage, std::nullopt);
    // Identity and token are carried over unchanged. A copy to anonymous therefore still holds the
    // account and the jwt, and signing out needs more than a change of status.
    const UserSessionState next = failed.copyWith(UserSessionStatus::anonymous, QStringLiteral("new"));
    EXPECT_EQ(next, (UserSessionState{UserSessionStatus::anonymous, failed.identity, failed.jwt, QStringLiteral("new")}));
}

TEST(UserIdentitySnapshotTest, FromIdentityKeepsNothingPrivate) {
    const auto snapshot = UserIdentitySnapshot::fromIdentity(account(QStringLiteral(" 42 ")));
    ASSERT_TRUE(snapshot);
    // The last field is null because the helper sets no numeric id; the avatar is null because two
    // spaces are treated as no address.
    EXPECT_EQ(*snapshot, (UserIdentitySnapshot{QStringLiteral("42"), QStringLiteral("Lin"), std::nullopt,
                                               QStringLiteral("s1"), std::nullopt}));
    // The text is compared as a whole, so the key order and the explicit nulls are part of the
    // stored form.
    EXPECT_EQ(snapshot->toJsonString(),
              QStringLiteral(R"({"id":"42","displayName":"Lin","avatarUrl":null,"shortId":"s1","inkvaleNumericId":null})"));
    const UserIdentity back = snapshot->toIdentity();
    EXPECT_EQ(back.kind, UserIdentityKind::authenticated);
    // An optional is true as soon as it holds a value, even an empty text, so this asks for absent
    // fields and not just blank ones. The source had cashWalletEligible set to true, and it must
    // not survive the trip either.
    EXPECT_FALSE(back.email || back.phone || back.bio || back.cashWalletEligible);
    EXPECT_EQ(UserIdentitySnapshot::fromJsonString(snapshot->toJsonString()), snapshot);

    UserIdentity guest = account(QStringLiteral("g1"));
    // Same filled record with another kind: the kind alone is enough to refuse a snapshot.
    guest.kind = UserIdentityKind::anonymous;
    EXPECT_EQ(UserIdentitySnapshot::fromIdentity(guest), std::nullopt);
    // The id is a plain space plus U+3000, the ideographic space. Trimming has to remove both,
    // which leaves an empty id and so no snapshot.
    EXPECT_EQ(UserIdentitySnapshot::fromIdentity(account(QStringLiteral(" \u3000"))), std::nullopt);
}

TEST(UserIdentitySnapshotTest, ReadingFollowsTheStoredFormRules) {
    const auto read = [](const char *text) { return UserIdentitySnapshot::fromJsonString(QString::fromUtf8(text)); };
    // Null and blank are handled by field: a null name becomes an empty text, a blank avatar
    // becomes no value. Ids are trimmed on reading too, " 42 " to "42" and " 7 " to "7".
    EXPECT_EQ(read(R"({"id": " 42 ", "displayName": null, "avatarUrl": " ", "shortId": "s", "inkvaleNumericId": " 7 "})"),
              (UserIdentitySnapshot{QStringLiteral("42"), QString(), std::nullopt, QStringLiteral("s"), QStringLiteral("7")}));
    // Keys that are missing read like nulls, so the id is the one field a stored text must have.
    EXPECT_EQ(read(R"({"id": "42"})"), (UserIdentitySnapshot{QStringLiteral("42"), QString()}));
    // A wrong type spoils the whole snapshot instead of just its own field: {"id": "1",
    // "displayName": 3} has a good id and still gives nothing. An id that is missing, null or
    // blank does the same, as do JSON that is no object, cut-off JSON and blank text.
    for (const char *unreadable : {R"({"id": 42})", "[]", R"(["42"])", R"({"id": "  "})", R"({"id": null})", R"({})",
                                   R"({"id": "1", "displayName": 3})", R"({"id": "1", "avatarUrl": false})", "{", "",
                                   "  "}) {
        SCOPED_TRACE(unreadable);
        EXPECT_EQ(read(unreadable), std::nullopt);
    }
    EXPECT_EQ(UserIdentitySnapshot::fromJsonString(std::nullopt), std::nullopt);
}

TEST(UserIdentitySnapshotStoreTest, AnIdentityThatDoesNotQualifyLeavesTheStoredOne) {
    // Declared first and so destroyed last, after the preferences objects that work on a file
    // inside it.
    QTemporaryDir dir;
    auto preferences = std::make_shared<FileAppPreferences>(dir.filePath(QStringLiteral("preferences.ini")));
    SharedPreferencesUserIdentitySnapshotStore store(preferences);
    EXPECT_EQ(store.read(), std::nullopt);
    store.write(account(QStringLiteral("u1")));
    // Kept as the reference value: the two refused writes below must leave exactly this snapshot
    // in place.
    const auto stored = store.read();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->id, QStringLiteral("u1"));

    UserIdentity guest;
    guest.id = QStringLiteral("g");
    // A guest and an account with an empty id are both ignored. Neither replaces the stored
    // snapshot nor removes it; removal is left to clear().
    store.write(guest);
    store.write(account(QStringLiteral("")));
    EXPECT_EQ(store.read(), stored);
    // Re-read from the file by a second store: what another start would see.
    EXPECT_EQ(SharedPreferencesUserIdentitySnapshotStore(
                  std::make_shared<FileAppPreferences>(dir.filePath(QStringLiteral("preferences.ini"))))
                  .read(),
              stored);

    // Goes past the store and puts a raw text under its key. Reading it must give no snapshot, not
    // an exception.
    preferences->setValue(SharedPreferencesUserIdentitySnapshotStore::preferenceKey, QStringLiteral("not json"));
    EXPECT_EQ(store.read(), std::nullopt);
    // Writes over the unreadable value first, so that clear() has a stored snapshot to remove. The
    // key itself must be gone afterwards, not just emptied.
    store.write(account(QStringLiteral("u2")));
    store.clear();
    EXPECT_FALSE(preferences->containsKey(SharedPreferencesUserIdentitySnapshotStore::preferenceKey));
}

// A preferences store whose every call fails.
class BrokenPreferences final : public AppPreferences {
public:
    // Reading and writing throw different types, a standard exception here and StateError in
    // setValue, so the expected log lines can show which type each call met.
    std::optional<QVariant> value(const QString &) const override { throw std::runtime_error("disk gone"); }
    void setValue(const QString &, const QVariant &) override { throw StateError(QStringLiteral("read-only")); }
    void remove(const QString &) override { throw std::runtime_error("disk gone"); }
    QStringList keys() const override { return {}; }
};

TEST(ExplicitSignOutMarkerTest, MarksOnceAndNeverThrows) {
    auto preferences = std::make_shared<MemoryAppPreferences>();
    ExplicitSignOutMarker marker(preferences);
    EXPECT_FALSE(marker.isMarked());
    marker.mark();
    EXPECT_TRUE(marker.isMarked());
    // Pins the key and the bool type. With another key, marks already stored would no longer be
    // found.
    EXPECT_EQ(preferences->getBool(QStringLiteral("session.explicit_sign_out")), true);

    // Has to exist before the broken marker is used, since it collects the lines that marker
    // prints.
    test::ConsoleCapture console;
    ExplicitSignOutMarker broken(std::make_shared<BrokenPreferences>());
    // A failed read counts as not marked, so a broken store looks the same to the caller as one
    // without a mark.
    EXPECT_FALSE(broken.isMarked());
    EXPECT_NO_THROW(broken.mark());
    // One line per call, with the type name of the exception but not its text: "disk gone" and
    // "read-only" do not appear.
    EXPECT_EQ(console.lines(), (QStringList{QStringLiteral("[session] explicit sign-out marker read failed: std::runtime_error"),
                                            QStringLiteral("[session] explicit sign-out marker write failed: StateError")}));
    // The snapshot store treats a failed read as no snapshot as well. It runs after the lines were
    // compared, so anything it prints is not checked.
    EXPECT_EQ(SharedPreferencesUserIdentitySnapshotStore(std::make_shared<BrokenPreferences>()).read(), std::nullopt);
}

TEST(UserAuthErrorTest, TokenRejection) {
    struct Case {
        std::optional<int> status;
        std::optional<QString> code;
        bool rejected;
    };
    // Status 401 or 403 is enough, whatever the code. With any other status here, or none, the
    // code decides: it is trimmed, so " refresh_token_expired " matches, but compared with its
    // case, so "Token_Invalid" with 429 does not.
    const std::vector<Case> cases = {
        {403, std::nullopt, true},
        {401, QStringLiteral("anything"), true},
        {500, QStringLiteral("token_invalid"), true},
        {500, QStringLiteral(" refresh_token_expired "), true},
        {std::nullopt, QStringLiteral("invalid_refresh_token"), true},
        {400, QStringLiteral("refresh_token_invalid"), true},
        {500, QStringLiteral("unauthorized"), true},
        {500, QStringLiteral("server_down"), false},
        {500, std::nullopt, false},
        {std::nullopt, std::nullopt, false},
        {429, QStringLiteral("Token_Invalid"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code.value_or(QStringLiteral("<none>")).toStdString() + " " + std::to_string(c.status.value_or(0)));
        // The constructor takes the code before the status, the reverse of the order in Case.
        EXPECT_EQ(UserAuthError(QStringLiteral("m"), c.code, c.status).isTokenRejected(), c.rejected);
    }
}

TEST(UserAuthErrorTest, TextPrefersTheKeyThenTheCodeCopyThenTheMessage) {
    // Set before any text is looked up. The expected texts come from the same translations, so
    // rewording a translation does not break this test.
    test::LocaleScope english(QStringLiteral("en"));
    const auto l10n = AppLocalizations::of();
    ASSERT_TRUE(l10n);
    // The code "wrong_password" has a text of its own, yet the key wins. The key is trimmed before
    // the lookup.
    const UserAuthError keyed(QStringLiteral("fallback"), QStringLiteral("wrong_password"), 400,
                              QStringLiteral("  authErrorQqCancelled  "));
    EXPECT_EQ(keyed.toString(), l10n->_translate(QStringLiteral("authErrorQqCancelled")));
    // The check above would also pass if the lookup simply handed the key back; this one rules
    // that out.
    EXPECT_NE(keyed.toString(), QStringLiteral("authErrorQqCancelled"));
    // A blank key counts as none, so the code is next, trimmed in its turn.
    EXPECT_EQ(UserAuthError(QStringLiteral("fallback"), QStringLiteral(" wrong_password "), 400, QStringLiteral(" ")).toString(),
              l10n->_translate(QStringLiteral("authErrorCurrentPasswordIncorrect")));
    EXPECT_EQ(UserAuthError(QStringLiteral("fallback"), QStringLiteral("token_invalid")).toString(),
              l10n->_translate(QStringLiteral("authErrorUnauthorized")));
    // A code without a text of its own falls through to the message.
    EXPECT_EQ(UserAuthError(QStringLiteral("Server says no"), QStringLiteral("teapot"), 418).toString(),
              QStringLiteral("Server says no"));
    EXPECT_EQ(localizedUserAuthErrorCopy(std::nullopt), std::nullopt);
    // This function gives the translation key for a code, while localizedUserAuthErrorCopy gives
    // the finished text.
    EXPECT_EQ(localizedUserAuthErrorCopyKey(QStringLiteral("no_password")), QStringLiteral("authErrorPasswordChangeUnsupported"));
    EXPECT_EQ(localizedUserAuthErrorCopy(QStringLiteral("qq_verification_failed")), l10n->_translate(QStringLiteral("authErrorQqVerificationFailed")));
    EXPECT_EQ(localizedUserAuthErrorCopy(QStringLiteral("wechat_verification_failed")),
              l10n->_translate(QStringLiteral("authErrorWechatVerificationFailed")));

    // The client's code of a failed server call follows the status.
    EXPECT_EQ(static_cast<const AppException &>(UserAuthError(QStringLiteral("m"), QStringLiteral("x"), 401)).code(),
              QStringLiteral("unauthorized"));
    // Without a server code the client's code still comes from the status: 503 gives
    // "server_error".
    EXPECT_EQ(UserAuthError(QStringLiteral("m"), std::nullopt, 503).clientCode(), QStringLiteral("server_error"));
    // Called on the error itself, code() gives the server's "x"; through an AppException reference
    // the same call gives "unauthorized". Which one a caller gets depends on the type it holds the
    // error by.
    EXPECT_EQ(UserAuthError(QStringLiteral("m"), QStringLiteral("x"), 401).code(), QStringLiteral("x"));
}

} // namespace
