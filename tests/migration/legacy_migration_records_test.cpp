/*
 * Checks the value types and exceptions that legacy migration passes around: backup sources,
 * download receipts, identity evidence and error texts. Refusals are tested by exact text or by
 * argument name, so rewording a message in the domain code breaks these cases. Most refusal cases
 * start from a valid value and spoil one part of it, so the failure can be traced to that part. No
 * database or fixture is involved, and the tests can run in any order.
 */
#include "migration_test_support.h"
#include "features/migration/domain/legacy_backup_downloads_receipt.h"
#include "features/migration/domain/legacy_backup_source.h"
#include "features/migration/domain/legacy_identity_evidence.h"
#include "features/migration/domain/legacy_migration_exceptions.h"

#include <gtest/gtest.h>

#include <functional>

using namespace inkvale;

namespace {
// Turns a refusal into text so that a table row can hold the expected outcome as a plain string.
// Only the contract exception is caught; another exception type leaves this helper and fails the
// calling test. A call that does not throw yields "accepted", which matches none of the expected
// messages.
QString contractFailure(const std::function<void()> &run) {
    try {
        run();
    } catch (const LegacyBackupContractException &error) {
        return error.toString();
    }
    return QStringLiteral("accepted");
}

// Goes through the constructor and toJson without fromJson, so it can also build objects that
// reading back must refuse. The cloud-file row below depends on this: its mismatched origin has to
// get through here and be rejected later.
Json sourceJson(LegacyBackupSourcePlatform platform, const char *origin) {
    return LegacyBackupSource(QStringLiteral("dav_odure"), platform, QStringLiteral("com.quorle.penmoor"), QStringLiteral("3.4.0"),
                              QString::fromUtf8(origin))
        .toJson();
}
} // namespace

TEST(LegacyBackupSourceTest, PlatformsHaveDistinctWireStringsAndTheSourceReadsBackValidated) {
    // The list is written by hand, so a new platform has to be added here before its round trip is
    // covered.
    for (const auto platform : {LegacyBackupSourcePlatform::android, LegacyBackupSourcePlatform::ios, LegacyBackupSourcePlatform::cloudFile}) {
        EXPECT_EQ(parseLegacyBackupSourcePlatform(legacyBackupSourcePlatformWire(platform)), platform);
    }
    EXPECT_EQ(legacyBackupSourcePlatformWire(LegacyBackupSourcePlatform::cloudFile), QStringLiteral("cloud_file"));
    // Matching is case-sensitive: "android" is the wire form, while "Android" is refused and
    // quoted unchanged in the message.
    EXPECT_EQ(contractFailure([] { parseLegacyBackupSourcePlatform(QStringLiteral("Android")); }),
              QStringLiteral("LegacyBackupContractException: Unsupported legacy source platform: Android"));

    const Json android = sourceJson(LegacyBackupSourcePlatform::android, "file:///android_asset/www/index.html");
    // Comparing the dumped text pins the key order as well as the values. The keys are not
    // alphabetical, so a Json type that sorted them would fail here.
    EXPECT_EQ(json::dump(android), QStringLiteral(R"({"product":"dav_odure","platform":"android","packageName":"com.quorle.penmoor",)"
                                                  R"("appVersion":"3.4.0","origin":"file:///android_asset/www/index.html"})"));
    EXPECT_EQ(LegacyBackupSource::fromJson(android).toJson(), android);
    // An upper-case scheme is accepted for iOS, and the origin comes back as it was given, not
    // lower-cased.
    EXPECT_EQ(LegacyBackupSource::fromJson(sourceJson(LegacyBackupSourcePlatform::ios, "IONIC://localhost")).origin(),
              QStringLiteral("IONIC://localhost"));

    // Works on a copy with one key replaced, so each row differs from the accepted Android object
    // in a single field and the rows cannot affect one another.
    const auto changed = [&android](const char *key, Json value) {
        Json copy = android;
        copy[key] = std::move(value);
        return copy;
    };
    const QString prefix = QStringLiteral("LegacyBackupContractException: ");
    // A wrong type is reported like a missing value: version 3 and an absent origin both give
    // "Missing or invalid string". The origin rows show two levels of refusal: https or no scheme
    // gives the general WebView message, while a file URL with the wrong path passes that step and
    // gets the Android-specific one.
    const struct {
        const char *name;
        Json object;
        QString failure;
    } cases[] = {
        {"a blank product", changed("product", " "), prefix + "Missing or invalid string: product"},
        {"a numeric version", changed("appVersion", 3), prefix + "Missing or invalid string: appVersion"},
        {"no origin", [&] { Json c = android; c.erase("origin"); return c; }(), prefix + "Missing or invalid string: origin"},
        {"another product", changed("product", "penmoor"), prefix + "Unsupported legacy source product: penmoor"},
        {"another package", changed("packageName", "com.example"), prefix + "Unexpected legacy package name: com.example"},
        {"an origin over https", changed("origin", "https://example.org"), prefix + "Unsupported legacy WebView origin: https://example.org"},
        {"an origin without a scheme", changed("origin", "localhost"), prefix + "Unsupported legacy WebView origin: localhost"},
        {"another Android origin", changed("origin", "file:///sdcard/index.html"),
         prefix + "Unexpected Android legacy origin: file:///sdcard/index.html"},
        {"a cloud file from elsewhere", sourceJson(LegacyBackupSourcePlatform::cloudFile, "file:///x.ikvx"),
         prefix + "Unexpected legacy cloud-file origin: file:///x.ikvx"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(contractFailure([&] { LegacyBackupSource::fromJson(c.object); }), c.failure);
    }
}

TEST(LegacyBackupDownloadsReceiptTest, ABlankStringOrATimeThatIsNotUtcIsIncomplete) {
    // The value has a fraction of 89 ms, so a receipt that cut the time to whole seconds would
    // fail the equality check below.
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(1'772'600'767'089, Qt::UTC);
    const LegacyBackupDownloadsReceipt receipt(QStringLiteral("content://1"), QStringLiteral("a.ivlegacy"), QStringLiteral("Download/a.ivlegacy"), utc);
    EXPECT_EQ(receipt.savedAtUtc(), utc);
    // Blank covers more than the empty string: U+3000, the ideographic space, counts too. The
    // local-time row holds the same instant as utc and differs only in its time spec, so comparing
    // instants would not be enough to refuse it.
    const struct {
        const char *name;
        std::function<void()> make;
    } incomplete[] = {
        {"blank uri", [&] { LegacyBackupDownloadsReceipt(QStringLiteral("\u3000"), QStringLiteral("a"), QStringLiteral("b"), utc); }},
        {"blank name", [&] { LegacyBackupDownloadsReceipt(QStringLiteral("u"), QString(), QStringLiteral("b"), utc); }},
        {"blank path", [&] { LegacyBackupDownloadsReceipt(QStringLiteral("u"), QStringLiteral("a"), QStringLiteral(" "), utc); }},
        {"local time", [&] { LegacyBackupDownloadsReceipt(QStringLiteral("u"), QStringLiteral("a"), QStringLiteral("b"), utc.toLocalTime()); }},
        {"no time", [&] { LegacyBackupDownloadsReceipt(QStringLiteral("u"), QStringLiteral("a"), QStringLiteral("b"), QDateTime()); }},
    };
    for (const auto &c : incomplete) {
        SCOPED_TRACE(c.name);
        try {
            c.make();
            // ADD_FAILURE records the problem without leaving the test, so the remaining rows
            // still run.
            ADD_FAILURE() << "accepted";
        } catch (const LegacyMigrationExportException &error) {
            EXPECT_EQ(error.toString(), QStringLiteral("LegacyMigrationExportException: Durable legacy backup receipt is incomplete."));
        }
    }
}

TEST(LegacyIdentityEvidenceTest, EvidenceIsTrimmedRefusesBlanksWithoutNamingValuesAndIsNeverText) {
    // Stored as the variant type, so the std::get below also proves which alternative the password
    // evidence becomes; another alternative would make it throw.
    const LegacyDavOdureIdentityEvidence password = LegacyDavOdurePasswordIdentityEvidence(QStringLiteral(" lin@example.org "),
                                                                                           QStringLiteral("hunter2\t"));
    const auto &kind = std::get<LegacyDavOdurePasswordIdentityEvidence>(password);
    // Spaces on both sides of the email and the trailing tab of the password are removed before
    // the values are stored.
    EXPECT_EQ(kind.email().reveal(), QStringLiteral("lin@example.org"));
    EXPECT_EQ(kind.password().reveal(), QStringLiteral("hunter2"));
    const LegacyDavOdureSocialIdentityEvidence social(QStringLiteral("weixin"), QStringLiteral("u1"), QStringLiteral("tok"));
    EXPECT_EQ(social.accessToken().reveal(), QStringLiteral("tok"));
    EXPECT_EQ(LegacyDavOdureAppleIdentityEvidence(QStringLiteral("000123.abc")).uid().reveal(), QStringLiteral("000123.abc"));
    try {
        // The email is valid and the two-space password trims to nothing, so the error must name
        // the password field. Its text must not repeat the email that was passed beside it.
        LegacyDavOdurePasswordIdentityEvidence(QStringLiteral("lin@example.org"), QStringLiteral("  "));
        FAIL() << "a blank password was accepted";
    } catch (const ArgumentError &error) {
        EXPECT_EQ(error.name(), QStringLiteral("password"));
        EXPECT_FALSE(error.toString().contains(QStringLiteral("lin@example.org")));
    }
    // Provider names are matched against fixed spellings: "weixin" is accepted above, "wechat" is
    // not.
    EXPECT_THROW(LegacyDavOdureSocialIdentityEvidence(QStringLiteral("wechat"), QStringLiteral("u"), QStringLiteral("t")), ArgumentError);
    // Checked at compile time: a SecretText does not turn into a QString implicitly, so code that
    // needs the text has to ask for it through reveal().
    static_assert(!std::is_convertible_v<SecretText, QString>);
}

TEST(LegacyMigrationExceptionsTest, TextFormsNameTheTypeAndTheMessageOrCode) {
    EXPECT_EQ(LegacySnapshotExtractionException(QStringLiteral("m")).toString(), QStringLiteral("LegacySnapshotExtractionException: m"));
    EXPECT_EQ(LegacyBackupContractException(QStringLiteral("m")).toString(), QStringLiteral("LegacyBackupContractException: m"));
    EXPECT_EQ(LegacyBackupCodecException(QStringLiteral("m")).toString(), QStringLiteral("LegacyBackupCodecException: m"));
    EXPECT_EQ(LegacyMigrationExportException(QStringLiteral("m")).toString(), QStringLiteral("LegacyMigrationExportException: m"));
    // This type carries a code instead of a message, so it is printed in parentheses and can also
    // be read through code().
    EXPECT_EQ(LegacyIkvxCloudFileException(QStringLiteral("invalid_book")).toString(), QStringLiteral("LegacyIkvxCloudFileException(invalid_book)"));
    EXPECT_EQ(LegacyIkvxCloudFileException(QStringLiteral("invalid_book")).code(), QStringLiteral("invalid_book"));
}
