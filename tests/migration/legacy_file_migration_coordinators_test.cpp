/*
 * Checks how old works are imported from an export archive, a single cloud document and a batch of
 * documents. The three flows share one contract: prepare() reads the input and keeps a preview,
 * and importAfterExplicitConfirmation() writes only for the plan fingerprint and session id of the
 * preview it still holds. The inputs are built with the real encoder, decoder and planners, so
 * fingerprints and receipt keys agree with those the coordinators compute. The tests compare error
 * codes, count rows and damage stored receipts to show what each refusal leaves behind. The last
 * two tests cover which platforms get a flow and which cards are offered.
 */
#include "features/migration/application/legacy_file_migration_coordinators.h"
#include "features/migration/application/legacy_ikvx_cloud_batch_migration_coordinator.h"
#include "features/migration/application/legacy_migration_platform_factories.h"
#include "features/migration/data/legacy_backup_archive_codec.h"
#include "features/migration/data/legacy_ikvx_cloud_file_decoder.h"
#include "features/migration/data/legacy_people_materializer.h"
#include "features/migration/data/legacy_snapshot_extractor.h"
#include "features/migration/domain/legacy_import_preflight_planner.h"
#include "features/migration/domain/legacy_people_preflight_planner.h"

#include "fake_legacy_migration_model.h"
#include "legacy_fixtures.h"
#include "legacy_writer_test_support.h"
#include "migration_test_support.h"
#include "test_support.h"

#include "../settings/settings_test_support.h"

#include <QFuture>
#include <QPromise>
#include <QRegularExpression>

#include <qcoro/qcorofuture.h>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// Builds the text that failureOf() is compared with, so a check covers the exception's type as
// well as its code: archiveCode("archive_file_operation_pending") gives
// LegacyArchiveFileMigrationException(archive_file_operation_pending).
QString archiveCode(const char *code) {
    return QStringLiteral("LegacyArchiveFileMigrationException(") + QLatin1String(code) + QLatin1Char(')');
}
QString cloudCode(const char *code) {
    return QStringLiteral("LegacyIkvxCloudFileMigrationException(") + QLatin1String(code) + QLatin1Char(')');
}
QString batchCode(const char *code) {
    return QStringLiteral("LegacyIkvxCloudBatchMigrationException(") + QLatin1String(code) + QLatin1Char(')');
}

// An export archive from the real encoder: one novel with a root, a chapter, two actors and a line.
QByteArray lighthouseArchive(const QString &chapterBody = QStringLiteral("海风")) {
    // The chapter body is the one part that varies, so two calls with the same body describe the
    // same work, and another body has to lead to another plan.
    LegacySnapshotBuilder snapshot;
    snapshot.record("QJ_Books", "w1", Json{{"booktype", "novel"}, {"name", "灯塔"}})
        .record("QJ_Topics", "r", LegacySnapshotBuilder::belongingTo("w1", Json{{"type", "root"}, {"title", "灯塔"}}))
        .record("QJ_Topics", "s1",
                LegacySnapshotBuilder::belongingTo(
                    "w1", Json{{"type", "section"}, {"parentid", "r"}, {"title", "第一章"}, {"body", json::toStd(chapterBody)}}))
        .record("QJ_Actors", "a1", LegacySnapshotBuilder::belongingTo("w1", Json{{"name", "林"}}))
        .record("QJ_Actors", "a2", LegacySnapshotBuilder::belongingTo("w1", Json{{"name", "周"}}))
        .record("QJ_ActorLines", "l1", LegacySnapshotBuilder::belongingTo("w1", Json{{"from", "a1"}, {"to", "a2"}}));
    const LegacySnapshotExtraction extraction = LegacySnapshotExtractor().extract(LegacyBackupSourcePlatform::android, snapshot.text());
    // A fixed UTC time keeps the export time from differing between two calls.
    return LegacyBackupArchiveCodec().encode(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC), extraction);
}

QString demoText() { return QString::fromUtf8(FakeLegacyMigrationModel::demoDocument(false)); }
// The id goes into the document and into its title, so each id gives a work of its own and a batch
// can hold hundreds of them.
QString smallText(const QString &id) { return QString::fromUtf8(FakeLegacyMigrationModel::smallDocument(id, QStringLiteral("短篇 ") + id)); }
// A one-chapter work with two actors and a line between them.
QString castText(const std::string &id) {
    // Has a cast, so the import writes a receipt for people too, which the batch test damages to
    // get a warning.
    LegacyCloudDocumentBuilder document;
    document.book({{"id", id}, {"booktype", "novel"}, {"name", "群像"}});
    document.topic({{"id", "r"}, {"type", "root"}, {"title", "群像"}, {"body", "开篇。"}});
    document.actor({{"id", "a1"}, {"name", "甲"}});
    document.actor({{"id", "a2"}, {"name", "乙"}});
    document.actorLine({{"id", "l1"}, {"from", "a1"}, {"to", "a2"}});
    return document.text();
}
// A poem decodes without an error, but the planner blocks it. That separates a document that
// cannot be imported from one that cannot be read.
QString poemText() {
    LegacyCloudDocumentBuilder poem;
    poem.book({{"id", "fragments"}, {"booktype", "poem"}, {"name", "残篇"}});
    poem.topic({{"id", "r"}, {"type", "root"}, {"title", "残篇"}, {"body", "一行诗。"}});
    return poem.text();
}

// The receipt keys a cloud document's import uses, from the real planners.
std::pair<QString, QString> cloudReceiptKeys(const QString &text) {
    // Takes the same way as an import, from decoding through planning to the fingerprint, so a
    // test can damage a receipt before or after the coordinator uses it. The first key is for the
    // works, the second for the people.
    const LegacySnapshotExtraction extraction = LegacyIkvxCloudFileDecoder().decode(text);
    return {legacyCloudFileWorkReceiptKey(LegacyImportPreflightPlanner().build(extraction.payload(), extraction.source()).fingerprint()),
            legacyCloudFilePeopleReceiptKey(LegacyPeoplePreflightPlanner().build(extraction.payload(), extraction.source()).fingerprint())};
}

bool isHex(const QString &text, int length) {
    // The \A and \z anchors cover the whole text, so a trailing newline does not pass as it could
    // with a dollar sign. Capital digits are refused too.
    static const QRegularExpression hex(QStringLiteral("\\A[0-9a-f]+\\z"));
    return text.size() == length && hex.match(text).hasMatch();
}

class LegacyFileMigrationTest : public ::testing::Test {
protected:
    // Each call makes a new coordinator with no preview, over the same database and workspace.
    // Linux is used because the file flows exist there without a phone's local flow.
    std::shared_ptr<LegacyArchiveFileMigrationCoordinator> archive() {
        return createPlatformLegacyArchiveFileMigrationCoordinator(fx.story.database, settingsPlatform(QStringLiteral("linux")), fx.files,
                                                                   fx.clock);
    }
    std::shared_ptr<LegacyIkvxCloudFileMigrationCoordinator> cloud() {
        return createPlatformLegacyIkvxCloudFileMigrationCoordinator(fx.story.database, settingsPlatform(QStringLiteral("linux")),
                                                                     fx.files, fx.clock);
    }
    // A sum over three tables, used to show that a repeated import adds nothing. It notices added
    // rows but not a row whose content changed.
    qint64 written() { return fx.rows("story_works") + fx.rows("story_chapters") + fx.rows("story_blocks"); }

    LegacyWriterFixture fx;
};

TEST_F(LegacyFileMigrationTest, AnArchiveImportsExactlyThePreviewItWasConfirmedFor) {
    const auto coordinator = archive();
    ASSERT_TRUE(coordinator);
    const QByteArray bytes = lighthouseArchive();
    // Nothing has been prepared yet, so even ids of the right length, 64 and 24 characters, are
    // refused.
    EXPECT_EQ(failureOf(coordinator->importAfterExplicitConfirmation(QString(64, 'a'), QString(24, 'a'))),
              archiveCode("archive_file_confirmation_does_not_match_preflight"));

    const LegacyArchiveFileMigrationPreview preview = blockingWait(coordinator->prepare(bytes, QStringLiteral("  灯塔.ivlegacy ")));
    // The spaces around the name are trimmed before it is shown.
    EXPECT_EQ(preview.displayName, QStringLiteral("灯塔.ivlegacy"));
    EXPECT_EQ(preview.readyWorkCount, 1);
    EXPECT_EQ(preview.blockedWorkCount, 0);
    EXPECT_GE(preview.plannedChapterCount, 1);
    EXPECT_EQ(preview.mappedActorCount, 2);
    EXPECT_EQ(preview.mappedRelationshipCount, 1);
    EXPECT_TRUE(isHex(preview.planFingerprint, 64));
    // The session id is the first 24 hex digits of a hash over a prefix and the plan fingerprint.
    // It follows from the content alone, so the name and the time of the preview do not change it.
    EXPECT_EQ(preview.sessionId, sha256Of(QStringLiteral("archive-file|") + preview.planFingerprint).left(24));
    // The same input, the same ids; a blank name is refused first and keeps the preview.
    EXPECT_EQ(blockingWait(coordinator->prepare(bytes, QStringLiteral("other name"))).planFingerprint, preview.planFingerprint);
    for (const QString &blank : {QString(), QStringLiteral(" \t ")}) {
        // The bytes are no archive either, so getting the code for the name shows that the name is
        // checked before the bytes are read.
        EXPECT_EQ(failureOf(coordinator->prepare(QByteArray("not a zip"), blank)), archiveCode("archive_file_display_name_missing"));
    }
    // One id is wrong and the other right, then the reverse: both have to match. Neither refusal
    // drops the preview, since the import below still succeeds.
    EXPECT_EQ(failureOf(coordinator->importAfterExplicitConfirmation(preview.planFingerprint, QString(24, '0'))),
              archiveCode("archive_file_confirmation_does_not_match_preflight"));
    EXPECT_EQ(failureOf(coordinator->importAfterExplicitConfirmation(QString(64, '0'), preview.sessionId)),
              archiveCode("archive_file_confirmation_does_not_match_preflight"));
    EXPECT_EQ(written(), 0);

    const LegacyArchiveFileMigrationResult result =
        blockingWait(coordinator->importAfterExplicitConfirmation(preview.planFingerprint, preview.sessionId));
    EXPECT_FALSE(result.peopleWarningCode);
    EXPECT_EQ(fx.rows("story_works"), 1);
    // Rows and files are noted here, to be compared after the second import of the same archive.
    const qint64 after = written();
    const QStringList files = fx.workspaceFiles();
    // The import dropped the preview.
    EXPECT_EQ(failureOf(coordinator->importAfterExplicitConfirmation(preview.planFingerprint, preview.sessionId)),
              archiveCode("archive_file_confirmation_does_not_match_preflight"));

    // The same file again writes nothing new.
    const LegacyArchiveFileMigrationPreview again = blockingWait(coordinator->prepare(bytes, QStringLiteral("灯塔.ivlegacy")));
    EXPECT_EQ(again.sessionId, preview.sessionId);
    // The preview has the same fingerprint as before, so the receipt of the first import is found
    // and the works are not written twice.
    EXPECT_FALSE(blockingWait(coordinator->importAfterExplicitConfirmation(again.planFingerprint, again.sessionId)).peopleWarningCode);
    EXPECT_EQ(written(), after);
    EXPECT_EQ(fx.workspaceFiles(), files);

    // Other content is another import beside the first; a damaged archive drops the preview.
    const LegacyArchiveFileMigrationPreview other = blockingWait(coordinator->prepare(lighthouseArchive(QStringLiteral("潮声")), QStringLiteral("b")));
    EXPECT_NE(other.planFingerprint, preview.planFingerprint);
    QByteArray damaged = bytes;
    // XOR with a value other than zero is sure to change the byte. The other two bad inputs are
    // the bare signature of a zip entry and no bytes at all.
    damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x5a);
    for (const QByteArray &bad : {damaged, QByteArray("PK\x03\x04"), QByteArray()}) {
        EXPECT_EQ(failureOf(coordinator->prepare(bad, QStringLiteral("x.ivlegacy"))), archiveCode("archive_file_validation_failed"));
    }
    // The preview in other was valid until the damaged input came. Unlike a blank name, a failed
    // validation discards it, so its ids no longer confirm anything.
    EXPECT_EQ(failureOf(coordinator->importAfterExplicitConfirmation(other.planFingerprint, other.sessionId)),
              archiveCode("archive_file_confirmation_does_not_match_preflight"));
}

TEST_F(LegacyFileMigrationTest, ACloudFileCarriesAuditsRefusesBlockedWorksAndWarnsOfAMissingCast) {
    const auto coordinator = cloud();
    const QString text = demoText();
    const LegacyIkvxCloudFileMigrationPreview preview = blockingWait(coordinator->prepare(QStringLiteral("雾港旧稿.ikvx"), text));
    // The prefix differs from the one for archives, so the same plan fingerprint would still give
    // a different session id in each flow.
    EXPECT_EQ(preview.sessionId, sha256Of(QStringLiteral("cloud-file|") + preview.planFingerprint).left(24));
    EXPECT_EQ(preview.readyWorkCount, 1);
    EXPECT_EQ(preview.mappedActorCount, 3);
    EXPECT_EQ(preview.mappedRelationshipCount, 2);
    ASSERT_EQ(preview.audits.size(), 1u);
    EXPECT_TRUE(preview.audits.front().ready);
    EXPECT_EQ(preview.audits.front().sourceActorCount, 3);
    // The planned total has to equal the chapters listed in the audit; there is one work, so one
    // audit accounts for all of them.
    EXPECT_EQ(preview.plannedChapterCount, qint64(preview.audits.front().chapters.size()));

    // Three ways to fail the decoding: text that is not JSON, an object without content, and a
    // JSON value of the wrong kind. They share one code.
    for (const QString &bad : {QStringLiteral("hello"), QStringLiteral("{}"), QStringLiteral("[1,2]")}) {
        EXPECT_EQ(failureOf(coordinator->prepare(QStringLiteral("x.ikvx"), bad)), cloudCode("cloud_file_decode_failed"));
    }
    EXPECT_EQ(failureOf(coordinator->prepare(QStringLiteral(" "), text)), cloudCode("cloud_file_display_name_missing"));
    // Preparing a blocked work succeeds, so that the preview can show it; the refusal comes at the
    // import, even though both ids match.
    const LegacyIkvxCloudFileMigrationPreview blocked = blockingWait(coordinator->prepare(QStringLiteral("残篇.ikvx"), poemText()));
    EXPECT_EQ(blocked.blockedWorkCount, 1);
    EXPECT_EQ(failureOf(coordinator->importAfterExplicitConfirmation(blocked.planFingerprint, blocked.sessionId)),
              cloudCode("cloud_file_plan_contains_blocked_works"));

    // The cast cannot be written (its receipt is damaged): the works still come in, with a warning.
    const auto [workKey, peopleKey] = cloudReceiptKeys(text);
    // An empty object is readable JSON but not a valid receipt, so it stops the people step and
    // leaves the works step alone.
    fx.putSetting(peopleKey, QStringLiteral("{}"));
    // Prepared again because the poem's preview has taken the place of the first one.
    const LegacyIkvxCloudFileMigrationPreview again = blockingWait(coordinator->prepare(QStringLiteral("雾港旧稿.ikvx"), text));
    const LegacyIkvxCloudFileMigrationResult warned =
        blockingWait(coordinator->importAfterExplicitConfirmation(again.planFingerprint, again.sessionId));
    ASSERT_TRUE(warned.peopleWarningCode);
    EXPECT_FALSE(warned.peopleWarningCode->isEmpty());
    EXPECT_EQ(fx.rows("story_works"), 1);
    // The receipt for the works is stored although the cast failed, so the works count as
    // imported.
    EXPECT_TRUE(fx.setting(workKey));

    // A damaged work receipt fails the next identical import with the writer's code, and the
    // preview stays for another try.
    fx.putSetting(workKey, QStringLiteral("not json"));
    const LegacyIkvxCloudFileMigrationPreview third = blockingWait(coordinator->prepare(QStringLiteral("雾港旧稿.ikvx"), text));
    // The second round is the point: had the first failure dropped the preview, it would report a
    // confirmation mismatch and not the receipt's code.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(failureOf(coordinator->importAfterExplicitConfirmation(third.planFingerprint, third.sessionId)),
                  cloudCode("legacy_import_receipt_invalid"));
    }
}

TEST_F(LegacyFileMigrationTest, OneOperationAtATime) {
    // The import is held inside its writer until the test opens the gate.
    QPromise<void> gate;
    // Until finish() is called the future stays unfinished, and whatever awaits it stays
    // suspended.
    gate.start();
    QFuture<void> opened = gate.future();
    // Stands in for the platform's factory of work writers. It makes the usual materializer for
    // the key it is given and adds the hook.
    const auto held = [this, opened](const QString &key) {
        auto materializer = std::make_shared<LegacyImportMaterializer>(fx.story.database, fx.files, fx.clock, key);
        materializer->setStepHookForTesting([opened](LegacyImportMaterializer::Step step) -> QCoro::Task<> {
            // Copies of a QFuture share one state, so finishing the promise resumes this wait.
            // Steps other than validate pass without stopping.
            if (step == LegacyImportMaterializer::Step::validate) co_await QFuture<void>(opened);
        });
        return materializer;
    };
    // Built directly from two factories, because the platform function offers no place for the
    // hooked writer.
    LegacyArchiveFileMigrationCoordinator coordinator(held, [this](const QString &key) {
        return std::make_shared<LegacyPeopleMaterializer>(fx.story.database, fx.clock, key);
    });
    const QByteArray bytes = lighthouseArchive();
    const LegacyArchiveFileMigrationPreview preview = blockingWait(coordinator.prepare(bytes, QStringLiteral("a")));
    // Runs the import up to its first suspension and returns. The operation is therefore already
    // marked as pending when the next two calls arrive.
    auto importing = startDetached(coordinator.importAfterExplicitConfirmation(preview.planFingerprint, preview.sessionId));
    EXPECT_EQ(failureOf(coordinator.prepare(bytes, QStringLiteral("c"))), archiveCode("archive_file_operation_pending"));
    EXPECT_EQ(failureOf(coordinator.importAfterExplicitConfirmation(preview.planFingerprint, preview.sessionId)),
              archiveCode("archive_file_operation_pending"));
    // Confirms that the refusals came from a running import and not from one that had already
    // ended.
    EXPECT_FALSE(importing->has_value());
    gate.finish();
    ASSERT_TRUE(waitUntil([&] { return importing->has_value(); }));
    EXPECT_FALSE((*importing)->peopleWarningCode);
    // The flag is cleared after a failure too.
    EXPECT_EQ(failureOf(coordinator.prepare(QByteArray("x"), QStringLiteral("c"))), archiveCode("archive_file_validation_failed"));
    EXPECT_EQ(blockingWait(coordinator.prepare(bytes, QStringLiteral("d"))).displayName, QStringLiteral("d"));
}

// Ids count up from s0, so the list has no duplicates: a count of 2 gives s0 and s1, with the
// names s0.ikvx and s1.ikvx.
QList<LegacyIkvxCloudBatchCandidate> smallCandidates(int count) {
    QList<LegacyIkvxCloudBatchCandidate> candidates;
    for (int index = 0; index < count; ++index) {
        const QString id = QStringLiteral("s%1").arg(index);
        candidates.append({id, id + QStringLiteral(".ikvx"), smallText(id)});
    }
    return candidates;
}

// One list holds every outcome: imported, unreadable, blocked, imported with a warning, and
// failed. A bad document must not stop its neighbours, and each gets its own result in the order
// of the list.
TEST_F(LegacyFileMigrationTest, ABatchPreparesAndImportsEachDocumentOnItsOwn) {
    LegacyIkvxCloudBatchMigrationCoordinator batch(cloud());
    const QList<LegacyIkvxCloudBatchCandidate> mixed = {
        {QStringLiteral("doc-1"), QStringLiteral("雾港旧稿.ikvx"), demoText()},
        {QStringLiteral("doc-2"), QStringLiteral("notes.ikvx"), QStringLiteral("no document")},
        {QStringLiteral("doc-3"), QStringLiteral("残篇.ikvx"), poemText()},
        {QStringLiteral("doc.4_x-y"), QStringLiteral("短篇.ikvx"), smallText(QStringLiteral("w4"))},
        {QStringLiteral("doc-5"), QStringLiteral("warned.ikvx"), castText("w5")},
        {QStringLiteral("doc-6"), QStringLiteral("broken.ikvx"), smallText(QStringLiteral("w6"))},
    };
    const LegacyIkvxCloudBatchPreview preview = blockingWait(batch.prepare(mixed));
    ASSERT_EQ(preview.files.size(), 6);
    EXPECT_EQ(preview.sessionId, sha256Of(QStringLiteral("cloud-batch|") + preview.planFingerprint).left(24));
    // The four importable files are doc-1, doc.4_x-y, doc-5 and doc-6. Of the blocked ones, doc-2
    // cannot be decoded and doc-3 is a poem.
    EXPECT_EQ(preview.importableFileCount(), 4);
    EXPECT_EQ(preview.blockedFileCount(), 2);
    EXPECT_EQ(preview.workCount(), 4);
    EXPECT_EQ(preview.files.at(1).errorCode, QStringLiteral("cloud_file_decode_failed"));
    // A document that cannot be decoded has no preview, just its error code.
    EXPECT_FALSE(preview.files.at(1).preview);
    EXPECT_FALSE(preview.files.at(2).canImport());

    // A cast that cannot be written, and a work receipt damaged since the preview.
    fx.putSetting(cloudReceiptKeys(castText("w5")).second, QStringLiteral("{}"));
    fx.putSetting(cloudReceiptKeys(smallText(QStringLiteral("w6"))).first, QStringLiteral("[1]"));
    // A wrong session id leaves the prepared batch in place; the next call confirms the same one.
    EXPECT_EQ(failureOf(batch.importAfterExplicitConfirmation(preview.planFingerprint, QString(24, '0'))),
              batchCode("cloud_batch_confirmation_does_not_match_preflight"));
    const LegacyIkvxCloudBatchMigrationResult result =
        blockingWait(batch.importAfterExplicitConfirmation(preview.planFingerprint, preview.sessionId));
    using Status = LegacyIkvxCloudBatchFileResultStatus;
    // The warning code of doc-5 is compared with itself because its text belongs to the people
    // writer; the check after the comparison makes sure that there is one.
    EXPECT_EQ(result.files,
              (QList<LegacyIkvxCloudBatchFileResult>{
                  {QStringLiteral("doc-1"), QStringLiteral("雾港旧稿.ikvx"), Status::imported, std::nullopt},
                  {QStringLiteral("doc-2"), QStringLiteral("notes.ikvx"), Status::skipped, QStringLiteral("cloud_file_decode_failed")},
                  {QStringLiteral("doc-3"), QStringLiteral("残篇.ikvx"), Status::skipped, QStringLiteral("cloud_file_plan_contains_blocked_works")},
                  {QStringLiteral("doc.4_x-y"), QStringLiteral("短篇.ikvx"), Status::imported, std::nullopt},
                  {QStringLiteral("doc-5"), QStringLiteral("warned.ikvx"), Status::importedWithPeopleWarning,
                   result.files.at(4).code},
                  {QStringLiteral("doc-6"), QStringLiteral("broken.ikvx"), Status::failed, QStringLiteral("legacy_import_receipt_invalid")},
              }));
    EXPECT_TRUE(result.files.at(4).code);
    // Documents imported with a warning count as imported: doc-1, doc.4_x-y and doc-5 make 3, and
    // the same three appear as rows in story_works.
    EXPECT_EQ(result.importedCount(), 3);
    EXPECT_EQ(result.peopleWarningCount(), 1);
    EXPECT_EQ(fx.rows("story_works"), 3);
    // A confirmed import drops the batch, whatever its documents' outcomes.
    EXPECT_EQ(failureOf(batch.importAfterExplicitConfirmation(preview.planFingerprint, preview.sessionId)),
              batchCode("cloud_batch_confirmation_does_not_match_preflight"));

    // The same backups again: the same fingerprint, imported again, nothing new written.
    const QList<LegacyIkvxCloudBatchCandidate> good = mixed.mid(0, 1) + mixed.mid(3, 1);
    const LegacyIkvxCloudBatchPreview first = blockingWait(batch.prepare(good));
    blockingWait(batch.importAfterExplicitConfirmation(first.planFingerprint, first.sessionId));
    // Counted after this pair has been imported once more, so the comparison at the end covers the
    // second round alone.
    const qint64 after = written();
    const LegacyIkvxCloudBatchPreview second = blockingWait(batch.prepare(good));
    EXPECT_EQ(second.planFingerprint, first.planFingerprint);
    EXPECT_EQ(blockingWait(batch.importAfterExplicitConfirmation(second.planFingerprint, second.sessionId)).importedCount(), 2);
    EXPECT_EQ(written(), after);
}

// Fixes the limits of a batch: 1 to 500 documents, and ids of 1 to 512 characters without spaces,
// slashes or accented letters.
TEST_F(LegacyFileMigrationTest, ABatchRefusesBadListsAndKeepsTheEarlierOne) {
    LegacyIkvxCloudBatchMigrationCoordinator batch(cloud());
    // One more than the largest list allowed; its first 500 entries are accepted below.
    const QList<LegacyIkvxCloudBatchCandidate> many = smallCandidates(501);
    EXPECT_EQ(failureOf(batch.prepare({})), batchCode("cloud_batch_size_invalid"));
    EXPECT_EQ(failureOf(batch.prepare(many)), batchCode("cloud_batch_size_invalid"));
    EXPECT_EQ(blockingWait(batch.prepare(many.mid(0, 500))).importableFileCount(), 500);
    // Replaces the batch of 500 and is the one that has to survive the refused lists that follow.
    const LegacyIkvxCloudBatchPreview kept = blockingWait(batch.prepare(many.mid(0, 2)));

    const LegacyIkvxCloudBatchCandidate good{QStringLiteral("ok"), QStringLiteral("ok.ikvx"), smallText(QStringLiteral("ok"))};
    // In turn: a space, a slash, one character too many, an empty id, the id that good already
    // uses, and a letter outside ASCII. One bad entry refuses the whole list, although good alone
    // would pass.
    for (const QString &id : {QStringLiteral("a b"), QStringLiteral("a/b"), QString(513, 'x'), QString(), QStringLiteral("ok"),
                              QStringLiteral("é")}) {
        SCOPED_TRACE(id.left(20).toStdString());
        EXPECT_EQ(failureOf(batch.prepare({good, {id, QStringLiteral("n"), smallText(QStringLiteral("n"))}})),
                  batchCode("cloud_batch_candidate_invalid"));
    }
    // The refused lists left the earlier batch in place; while it imports, another call is refused.
    auto held = startDetached(batch.importAfterExplicitConfirmation(kept.planFingerprint, kept.sessionId));
    EXPECT_EQ(failureOf(batch.prepare(many.mid(0, 1))), batchCode("cloud_batch_operation_pending"));
    ASSERT_TRUE(waitUntil([&] { return held->has_value(); }));
    EXPECT_EQ((*held)->importedCount(), 2);
    // An id of 512 characters is the longest accepted; 513 was refused above.
    EXPECT_EQ(blockingWait(batch.prepare({good, {QString(512, 'x'), QStringLiteral("n"), smallText(QStringLiteral("n"))}})).files.size(), 2);
}

TEST_F(LegacyFileMigrationTest, TheBatchFingerprintFollowsContentErrorsAndOrder) {
    // Makes a file preview with a plan fingerprint, an error or both, without decoding a document,
    // so that the hash can be checked on known text.
    const auto file = [](const char *id, std::optional<QString> fingerprint, std::optional<QString> error) {
        LegacyIkvxCloudBatchFilePreview preview{QString::fromLatin1(id), QStringLiteral("n"), std::nullopt, std::move(error)};
        if (fingerprint) {
            preview.preview = LegacyIkvxCloudFileMigrationPreview{};
            preview.preview->planFingerprint = *fingerprint;
        }
        return preview;
    };
    const QString base = LegacyIkvxCloudBatchMigrationCoordinator::batchFingerprint(
        {file("a", QString(64, '1'), std::nullopt), file("b", std::nullopt, QStringLiteral("cloud_file_decode_failed"))});
    // Spells out the hashed text: one line per file with its id, a bar and then its fingerprint,
    // or its error code when there is none, joined by a newline. The display name is not part of
    // it.
    EXPECT_EQ(base, sha256Of(QStringLiteral("a|") + QString(64, '1') + QStringLiteral("\nb|cloud_file_decode_failed")));
    // Each variant changes one thing from the base: the content of a, the error of b, or the order
    // of the two.
    for (const QString &changed :
         {LegacyIkvxCloudBatchMigrationCoordinator::batchFingerprint(
              {file("a", QString(64, '2'), std::nullopt), file("b", std::nullopt, QStringLiteral("cloud_file_decode_failed"))}),
          LegacyIkvxCloudBatchMigrationCoordinator::batchFingerprint(
              {file("a", QString(64, '1'), std::nullopt), file("b", std::nullopt, QStringLiteral("cloud_file_preflight_failed"))}),
          LegacyIkvxCloudBatchMigrationCoordinator::batchFingerprint(
              {file("b", std::nullopt, QStringLiteral("cloud_file_decode_failed")), file("a", QString(64, '1'), std::nullopt)})}) {
        EXPECT_NE(changed, base);
    }
}

// A flow that the platform does not support comes back as a null pointer, so callers test the
// result before using it.
TEST(LegacyMigrationFactoriesTest, FileFlowsEverywhereButTheWebAndTheLocalFlowOnPhones) {
    LegacyWriterFixture fx;
    struct Row {
        const char *platform;
        bool fileFlows;
        bool local;
    };
    // The web gets none of the flows, computers get the two file flows, and Android and iOS get
    // the local flow as well.
    for (const Row &row : std::vector<Row>{{"web", false, false}, {"android", true, true}, {"ios", true, true}, {"macos", true, false},
                                           {"windows", true, false}, {"linux", true, false}}) {
        SCOPED_TRACE(row.platform);
        const PlatformProfile platform = settingsPlatform(QString::fromLatin1(row.platform));
        EXPECT_EQ(bool(createPlatformLegacyArchiveFileMigrationCoordinator(fx.story.database, platform)), row.fileFlows);
        EXPECT_EQ(bool(createPlatformLegacyIkvxCloudFileMigrationCoordinator(fx.story.database, platform)), row.fileFlows);
        EXPECT_EQ(bool(createPlatformLegacyMigrationCoordinator(fx.story.database, platform, nullptr, fx.files)), row.local);
    }
    const auto cloud = createPlatformLegacyIkvxCloudFileMigrationCoordinator(fx.story.database, settingsPlatform(QStringLiteral("linux")));
    // A receipt key must not be empty, blank or padded. The last case is a usable key with a
    // leading space: it is refused and not trimmed.
    for (const QString &key : {QString(), QStringLiteral("  "), QStringLiteral(" key")}) {
        EXPECT_THROW(cloud->importMaterializerFactory()(key), ArgumentError);
        EXPECT_THROW(cloud->peopleMaterializerFactory()(key), ArgumentError);
    }
    EXPECT_EQ(cloud->importMaterializerFactory()(QStringLiteral("k"))->receiptKey(), QStringLiteral("k"));
}

// Read across the rows, the first card follows the third input alone. The second appears when
// signed out, whatever the link says; when signed in, a linked account gets the third card and an
// unlinked one the fourth.
TEST(LegacyMigrationEligibilityTest, CardsFollowSignInLinkAndLocalSupport) {
    struct Row {
        LegacyMigrationEligibilityInput input;
        LegacyMigrationEligibility cards;
    };
    for (const Row &row : std::vector<Row>{
             {{false, false, false}, {false, true, false, false}},
             {{false, true, true}, {true, true, false, false}},
             {{true, true, false}, {false, false, true, false}},
             {{true, false, true}, {true, false, false, true}},
         }) {
        EXPECT_EQ(resolveLegacyMigrationEligibility(row.input), row.cards);
    }
}

} // namespace
