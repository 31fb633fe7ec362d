/*
 * Drives the Android gateway through an in-process method channel and checks how each host answer
 * turns into a value or an exception. ScriptedHost owns both ends: the gateway calls from the
 * application side, and the handler on the host side records the call and returns what the test
 * has scripted. The tests run through rows of answers and compare the resulting text with what the
 * row expects. One host serves all rows of a test, so its recorded calls pile up and a check on
 * the last call belongs after the loop.
 */
#include "features/migration/data/legacy_migration_android_gateway.h"

#include "app/platform/app_tasks.h"
#include "app/platform/method_channel.h"
#include "features/migration/domain/legacy_migration_exceptions.h"
#include "migration_test_support.h"

#include <QVariantMap>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// The Android host's side of the channel in this process, answering each call as scripted.
struct ScriptedHost {
    // Declared before the gateway, whose channel is given this object's address. Members are
    // destroyed in reverse order, so the messenger outlives the gateway.
    MethodChannelMessenger messenger;
    // Looked up anew at each call, so a test may replace it between two calls. The default is a
    // success that carries no value.
    std::function<MethodResult(const MethodCall &)> answer = [](const MethodCall &) { return MethodResult::success(); };
    // Holds the calls in order of arrival. A call is appended before its answer is worked out, so
    // one answered with an error is recorded too.
    QList<MethodCall> calls;
    LegacyMigrationAndroidGateway gateway{std::make_shared<MethodChannel>(legacyMigrationChannelName(), &messenger,
                                                                          MethodChannelMessenger::Side::application)};

    ScriptedHost() {
        // The handler captures this, so a ScriptedHost has to stay where it was built; in a copy,
        // the handler would still write to the old object.
        messenger.setHandler(legacyMigrationChannelName(), MethodChannelMessenger::Side::host,
                             [this](const MethodCall &call) -> QCoro::Task<MethodResult> {
                                 calls.append(call);
                                 co_return answer(call);
                             });
    }
    void answers(QVariant value) {
        answer = [value](const MethodCall &) { return MethodResult::success(value); };
    }
};

// Runs the task to its end and folds the result into text: ok if it returned, the exception's text
// if it threw an AppException. Other exceptions pass through and fail the test. The returned value
// is dropped, so tests that need it wait on the gateway themselves.
template <typename T>
QString outcome(QCoro::Task<T> task) {
    try {
        blockingWait(std::move(task));
    } catch (const AppException &error) {
        return error.toString();
    }
    return QStringLiteral("ok");
}

// Puts the type name before the message, so a row compared with it checks the type of the
// exception as well as its wording.
QString androidExportFailure(const char *message) {
    return QStringLiteral("LegacyMigrationExportException: ") + QLatin1String(message);
}

// A receipt that is accepted as it stands; the rows spoil one key at a time. Its time has an
// offset of eight hours, so 13:06:07.089 here has to come back as 05:06:07.089 UTC.
QVariantMap receiptAnswer() {
    return {{QStringLiteral("uri"), QStringLiteral("content://media/downloads/7")},
            {QStringLiteral("displayName"), QStringLiteral("a.ivlegacy")},
            {QStringLiteral("relativePath"), QStringLiteral("Download/")},
            {QStringLiteral("savedAtUtc"), QStringLiteral("2026-03-04T13:06:07.089+08:00")}};
}

} // namespace

TEST(LegacyAndroidGatewayTest, SnapshotAnswers) {
    ScriptedHost host;
    // A number is refused like a missing answer and not turned into text, which differs from the
    // backup receipt, where a number for the uri is accepted.
    const QList<std::tuple<const char *, QVariant, QString>> rows{
        {"null", QVariant(), androidExportFailure("Android returned an empty legacy snapshot.")},
        {"a number", QVariant(7), androidExportFailure("Android returned an empty legacy snapshot.")},
        {"blank", QVariant(QStringLiteral("  ")), androidExportFailure("Android returned an empty legacy snapshot.")},
        {"a snapshot", QVariant(QStringLiteral("{\"schemaVersion\":1}")), QStringLiteral("ok")},
    };
    for (const auto &[name, answer, expected] : rows) {
        host.answers(answer);
        EXPECT_EQ(outcome(host.gateway.captureSnapshot()), expected) << name;
    }
    EXPECT_EQ(host.calls.last().method, QStringLiteral("captureSnapshot"));
    // The script of the last row is still in place, so this call gets the good snapshot again and
    // can check that its text comes back unchanged.
    EXPECT_EQ(blockingWait(host.gateway.captureSnapshot()), QStringLiteral("{\"schemaVersion\":1}"));
    EXPECT_EQ(host.gateway.sourcePlatform(), LegacyBackupSourcePlatform::android);

    // The host's own errors pass unchanged; a host without a handler says so.
    host.answer = [](const MethodCall &) { return MethodResult::error(QStringLiteral("PERMISSION"), QStringLiteral("denied")); };
    try {
        blockingWait(host.gateway.captureSnapshot());
        // Reached only if nothing was thrown; without it a capture that succeeds would pass
        // unnoticed. It is not fatal, so the check for a host without a handler still runs.
        ADD_FAILURE() << "captured";
    } catch (const LegacyMigrationPlatformException &error) {
        EXPECT_EQ(error.code(), QStringLiteral("PERMISSION"));
        EXPECT_EQ(error.message(), QStringLiteral("denied"));
    }
    host.answer = [](const MethodCall &) { return MethodResult::notImplemented(); };
    EXPECT_THROW(blockingWait(host.gateway.captureSnapshot()), LegacyMigrationPlatformException);
}

TEST(LegacyAndroidGatewayTest, BackupReceiptAnswers) {
    ScriptedHost host;
    // Gives the good receipt with one key replaced, or removed if the value is an invalid
    // QVariant. For example, uri with QVariant() leaves a map of three keys.
    const auto with = [](const char *key, QVariant value) {
        QVariantMap map = receiptAnswer();
        if (value.isValid()) {
            map.insert(QLatin1String(key), value);
        } else {
            map.remove(QLatin1String(key));
        }
        return QVariant(map);
    };
    const QString incomplete = androidExportFailure("Durable legacy backup receipt is incomplete.");
    // A missing time is reported as an invalid timestamp, while a missing uri or a blank path is
    // reported as an incomplete receipt.
    const QList<std::tuple<const char *, QVariant, QString>> rows{
        {"no map", QVariant(QStringLiteral("saved")), androidExportFailure("Android returned no durable backup receipt.")},
        {"nothing", QVariant(), androidExportFailure("Android returned no durable backup receipt.")},
        {"time that does not parse", with("savedAtUtc", QStringLiteral("yesterday")), androidExportFailure("Android returned an invalid backup timestamp.")},
        {"no time", with("savedAtUtc", QVariant()), androidExportFailure("Android returned an invalid backup timestamp.")},
        {"blank relative path", with("relativePath", QStringLiteral("  ")), incomplete},
        {"missing uri", with("uri", QVariant()), incomplete},
        {"complete", receiptAnswer(), QStringLiteral("ok")},
    };
    for (const auto &[name, answer, expected] : rows) {
        host.answers(answer);
        EXPECT_EQ(outcome(host.gateway.saveBackupToDownloads(QByteArray("zip"), QStringLiteral("a.ivlegacy"))), expected) << name;
    }
    // The gateway sends its arguments as a map, and the bytes have to arrive just as they were
    // passed in.
    const QVariantMap sent = host.calls.last().arguments.toMap();
    EXPECT_EQ(host.calls.last().method, QStringLiteral("saveBackupToDownloads"));
    EXPECT_EQ(sent.value(QStringLiteral("fileName")).toString(), QStringLiteral("a.ivlegacy"));
    EXPECT_EQ(sent.value(QStringLiteral("bytes")).toByteArray(), QByteArray("zip"));

    // Other values become text; the time comes back in UTC.
    QVariantMap numeric = receiptAnswer();
    numeric.insert(QStringLiteral("uri"), 42);
    host.answers(numeric);
    const LegacyBackupDownloadsReceipt receipt = blockingWait(host.gateway.saveBackupToDownloads(QByteArray("zip"), QStringLiteral("a.ivlegacy")));
    EXPECT_EQ(receipt.uri(), QStringLiteral("42"));
    // Comparing two QDateTime values compares instants, so the next check alone would also pass
    // for a time still held at +08:00.
    EXPECT_EQ(receipt.savedAtUtc().timeSpec(), Qt::UTC);
    EXPECT_EQ(receipt.savedAtUtc(), QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89), Qt::UTC));

    // A host clock writing microseconds, as phones' time libraries do.
    QVariantMap micro = receiptAnswer();
    // Six fractional digits: the expected time keeps 89 milliseconds and loses the 123
    // microseconds, since QDateTime holds whole milliseconds.
    micro.insert(QStringLiteral("savedAtUtc"), QStringLiteral("2026-03-04T05:06:07.089123Z"));
    host.answers(micro);
    EXPECT_EQ(blockingWait(host.gateway.saveBackupToDownloads(QByteArray("zip"), QStringLiteral("a.ivlegacy"))).savedAtUtc(),
              QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89), Qt::UTC));
}

TEST(LegacyAndroidGatewayTest, IdentityEvidenceAnswersNeverQuoteTheCredentials) {
    ScriptedHost host;
    const QString invalid = androidExportFailure("Android returned invalid legacy identity evidence.");
    const QString social = androidExportFailure("Android returned invalid legacy social identity evidence.");
    // The expected column is either the kind of evidence found or the full exception text. An
    // absent or blank answer means no evidence and is not an error. The wechat row has its fields
    // filled and is still refused, with the same message as a missing token, while qq passes. A
    // password of two spaces counts as missing.
    const QList<std::tuple<const char *, QVariant, QString>> rows{
        {"nothing", QVariant(), QStringLiteral("none")},
        {"blank", QVariant(QStringLiteral(" ")), QStringLiteral("none")},
        {"a list", QVariant(QStringLiteral("[1]")), invalid},
        {"not json", QVariant(QStringLiteral("email=me@x.cn password=hunter2")), invalid},
        {"no kind", QVariant(QStringLiteral("{}")), androidExportFailure("Android returned an unsupported legacy identity evidence kind.")},
        {"wechat", QVariant(QStringLiteral(R"({"kind":"social","provider":"wechat","uid":"u","accessToken":"t"})")), social},
        {"social without token", QVariant(QStringLiteral(R"({"kind":"social","provider":"qq","uid":"u"})")), social},
        {"local without password",
         QVariant(QStringLiteral(R"({"kind":"local","email":"me@x.cn","password":"  "})")),
         androidExportFailure("Android returned incomplete legacy local identity evidence.")},
        {"local", QVariant(QStringLiteral(R"({"kind":"local","email":" me@x.cn ","password":"hunter2"})")), QStringLiteral("password")},
        {"qq", QVariant(QStringLiteral(R"({"kind":"social","provider":"qq","uid":"u","accessToken":"t"})")), QStringLiteral("social")},
    };
    for (const auto &[name, answer, expected] : rows) {
        host.answers(answer);
        QString got;
        try {
            const std::optional<LegacyDavOdureIdentityEvidence> evidence = blockingWait(host.gateway.captureDavOdureIdentityEvidence());
            // The optional is tested first, because reading the variant through an empty optional
            // is undefined.
            got = !evidence ? QStringLiteral("none")
                  : std::holds_alternative<LegacyDavOdurePasswordIdentityEvidence>(*evidence) ? QStringLiteral("password")
                                                                                              : QStringLiteral("social");
        } catch (const AppException &error) {
            got = error.toString();
            // The rows named not json and local without password carry one or both of these
            // strings in their input, so an exception that quoted its input would be caught here.
            EXPECT_FALSE(got.contains(QLatin1String("hunter2")) || got.contains(QLatin1String("me@x.cn"))) << name;
        }
        EXPECT_EQ(got, expected) << name;
    }
    host.answers(QStringLiteral(R"({"kind":"local","email":" me@x.cn ","password":"hunter2"})"));
    const auto evidence = blockingWait(host.gateway.captureDavOdureIdentityEvidence());
    // std::get throws if the variant holds the other kind, so this line also checks that password
    // evidence came back.
    const auto &password = std::get<LegacyDavOdurePasswordIdentityEvidence>(*evidence);
    // The address was sent with a space on each side and has to come back trimmed.
    EXPECT_EQ(password.email().reveal(), QStringLiteral("me@x.cn"));
    EXPECT_EQ(host.calls.last().method, QStringLiteral("captureIdentityEvidence"));
}
