#include "legacy_writer_test_support.h"
#include "migration_test_support.h"

#include "app/platform/app_tasks.h"
#include "features/migration/data/legacy_import_file_store_io.h"

#include "test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace inkvale;
using test::failureOf;

namespace {

const QString fingerprintA = QString(64, QLatin1Char('a'));

QString digestOf(const QString &text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

class ImportFileStoreFixture {
public:
    ImportFileStoreFixture()
        : store([root = workspace()]() -> QCoro::Task<QString> { co_return root; }) {}

    QString workspace() const { return root.file(QStringLiteral("plumet_workspace")); }
    QString path(const QString &relative) const { return QDir(workspace()).filePath(relative); }
    QString staging(const QString &fingerprint = fingerprintA) const {
        return path(QStringLiteral(".migration/legacy-import/") + fingerprint + QStringLiteral("/staged"));
    }
    void write(const QString &relative, const QString &text) const {
        QDir().mkpath(QFileInfo(path(relative)).absolutePath());
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }
    std::optional<QString> read(const QString &relative) const {
        QFile file(path(relative));
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        return QString::fromUtf8(file.readAll());
    }

    test::TempDataRoot root;
    LegacyImportFileStoreIo store;
};

QString fileCode(const char *code) { return QStringLiteral("LegacyImportFileException(") + QLatin1String(code) + QLatin1Char(')'); }

LegacyImportChapterFileDraft draft(const char *work, const char *chapter, const QString &body) {
    return {QString::fromLatin1(work), QString::fromLatin1(chapter), body};
}

} // namespace

TEST(LegacyImportFileStoreTest, StagesSortedPublishesByMoveAndRollsBackOnlyItsOwnUnchangedFiles) {
    ImportFileStoreFixture f;
    const QString lone = QStringLiteral("x") + QChar(0xD800) + QStringLiteral("y");
    const LegacyPreparedImportFiles prepared = blockingWait(f.store.stage(
        fingerprintA, {draft("w2", "c1", QStringLiteral("two")), draft("w1", "c9", QStringLiteral("nine")),
                       draft("w1", "c10", QStringLiteral("ten")), draft("w1", "c2", lone)}));
    QStringList order;
    for (const auto &file : prepared.files) order.append(file.workId + QLatin1Char('/') + file.chapterId);
    EXPECT_EQ(order, QStringList({"w1/c10", "w1/c2", "w1/c9", "w2/c1"}));
    EXPECT_EQ(prepared.stagingPath, f.staging());
    EXPECT_EQ(prepared.files[0].relativePath, QStringLiteral("works/w1/chapters/c10.md"));
    EXPECT_EQ(prepared.files[0].contentSha256, digestOf(QStringLiteral("ten")));
    // The digest is of the bytes on disk, where a lone surrogate is U+FFFD.
    EXPECT_EQ(prepared.files[1].contentSha256, digestOf(QStringLiteral("x\uFFFDy")));

    // An identical file already in place is adopted, never moved over and never rolled back.
    f.write(QStringLiteral("works/w2/chapters/c1.md"), QStringLiteral("two"));
    const LegacyPublishedImportFiles published = blockingWait(f.store.publish(prepared));
    ASSERT_EQ(published.files.size(), 4u);
    EXPECT_TRUE(published.files[0].createdByPublish);
    EXPECT_FALSE(published.files[3].createdByPublish);
    EXPECT_EQ(f.read(QStringLiteral("works/w1/chapters/c9.md")), std::optional<QString>(QStringLiteral("nine")));
    EXPECT_FALSE(QFileInfo::exists(f.staging() + QStringLiteral("/works/w1/chapters/c9.md")));
    EXPECT_TRUE(blockingWait(f.store.canonicalFilesMatch(published)));

    // Someone edits one moved file: the rollback leaves it and the adopted one in place.
    f.write(QStringLiteral("works/w1/chapters/c10.md"), QStringLiteral("edited"));
    blockingWait(f.store.rollbackPublished(published));
    EXPECT_EQ(f.read(QStringLiteral("works/w1/chapters/c10.md")), std::optional<QString>(QStringLiteral("edited")));
    EXPECT_FALSE(f.read(QStringLiteral("works/w1/chapters/c9.md")).has_value());
    EXPECT_FALSE(f.read(QStringLiteral("works/w1/chapters/c2.md")).has_value());
    EXPECT_EQ(f.read(QStringLiteral("works/w2/chapters/c1.md")), std::optional<QString>(QStringLiteral("two")));

    blockingWait(f.store.discardStage(prepared));
    EXPECT_FALSE(QFileInfo::exists(f.staging()));
    EXPECT_TRUE(QFileInfo::exists(QFileInfo(f.staging()).absolutePath()));
}

TEST(LegacyImportFileStoreTest, StagingRefusesBadIdsAndDuplicatesAndLeavesNoFolder) {
    struct Row {
        QString fingerprint;
        std::vector<LegacyImportChapterFileDraft> drafts;
        const char *code;
    };
    const std::vector<Row> rows{
        {fingerprintA, {draft("w1", "ok", "a"), draft("w1", ".", "b")}, "invalid_target_identifier"},
        {fingerprintA, {draft("w1", "ok", "a"), draft("w1", "..", "b")}, "invalid_target_identifier"},
        {fingerprintA, {draft("w1", "ok", "a"), draft("w1", "a/b", "b")}, "invalid_target_identifier"},
        {fingerprintA, {draft("w1", "ok", "a"), draft("w1", "a b", "b")}, "invalid_target_identifier"},
        {fingerprintA, {draft("..", "c1", "a")}, "invalid_target_identifier"},
        {fingerprintA, {draft("w1", "c1", "same"), draft("w1", "c1", "same")}, "duplicate_chapter_target"},
        {QString(64, QLatin1Char('A')), {draft("w1", "c1", "a")}, "invalid_plan_fingerprint"},
        {QStringLiteral("abc"), {draft("w1", "c1", "a")}, "invalid_plan_fingerprint"},
    };
    for (const Row &row : rows) {
        ImportFileStoreFixture f;
        EXPECT_EQ(failureOf(f.store.stage(row.fingerprint, row.drafts)), fileCode(row.code)) << row.drafts.back().chapterId.toStdString();
        EXPECT_FALSE(QFileInfo::exists(f.staging()));
    }
}

TEST(LegacyImportFileStoreTest, PublishRefusesForeignTokensCollisionsAndChangedStagedFiles) {
    {
        // Another content in place: the publish fails and takes back what it had moved.
        ImportFileStoreFixture f;
        const auto prepared =
            blockingWait(f.store.stage(fingerprintA, {draft("w1", "c1", "mine"), draft("w1", "c2", "mine too")}));
        f.write(QStringLiteral("works/w1/chapters/c2.md"), QStringLiteral("theirs"));
        EXPECT_EQ(failureOf(f.store.publish(prepared)), fileCode("canonical_file_content_collision"));
        EXPECT_FALSE(f.read(QStringLiteral("works/w1/chapters/c1.md")).has_value());
        EXPECT_EQ(f.read(QStringLiteral("works/w1/chapters/c2.md")), std::optional<QString>(QStringLiteral("theirs")));
    }
    {
        ImportFileStoreFixture f;
        const auto prepared = blockingWait(f.store.stage(fingerprintA, {draft("w1", "c1", "body")}));
        f.write(QStringLiteral(".migration/legacy-import/") + fingerprintA + QStringLiteral("/staged/works/w1/chapters/c1.md"),
                QStringLiteral("tampered"));
        EXPECT_EQ(failureOf(f.store.publish(prepared)), fileCode("staged_file_missing_or_changed"));
        EXPECT_FALSE(f.read(QStringLiteral("works/w1/chapters/c1.md")).has_value());
    }
    {
        // A token pointing at the workspace root neither publishes nor deletes anything.
        ImportFileStoreFixture f;
        auto prepared = blockingWait(f.store.stage(fingerprintA, {draft("w1", "c1", "body")}));
        f.write(QStringLiteral("works/w9/chapters/keep.md"), QStringLiteral("keep"));
        prepared.stagingPath = f.workspace();
        EXPECT_EQ(failureOf(f.store.publish(prepared)), fileCode("invalid_staging_token"));
        EXPECT_EQ(failureOf(f.store.discardStage(prepared)), fileCode("invalid_staging_token"));
        EXPECT_EQ(f.read(QStringLiteral("works/w9/chapters/keep.md")), std::optional<QString>(QStringLiteral("keep")));
        EXPECT_TRUE(QFileInfo::exists(f.staging() + QStringLiteral("/works/w1/chapters/c1.md")));
    }
}

TEST(LegacyImportFileStoreTest, CompletedFilesAreCheckedAndRemovedOnlyWhenAllAreIntact) {
    ImportFileStoreFixture f;
    f.write(QStringLiteral("works/w1/chapters/c1.md"), QStringLiteral("one"));
    f.write(QStringLiteral("works/w1/chapters/c2.md"), QStringLiteral("two"));
    auto record = [](const char *work, const char *chapter, const QString &body, const QString &path) {
        return LegacyPublishedChapterFile{QString::fromLatin1(work), QString::fromLatin1(chapter), digestOf(body), path,
                                          false};
    };
    const LegacyPublishedChapterFile one = record("w1", "c1", "one", "works/w1/chapters/c1.md");
    const LegacyPublishedChapterFile two = record("w1", "c2", "two", "works/w1/chapters/c2.md");

    EXPECT_TRUE(blockingWait(f.store.canonicalFilesMatch({})));
    EXPECT_TRUE(blockingWait(f.store.canonicalFilesMatch({{one, two}})));
    EXPECT_FALSE(blockingWait(f.store.canonicalFilesMatch({{record("w1", "c1", "one", "works/w1/chapters/c1.txt")}})));
    EXPECT_FALSE(blockingWait(f.store.canonicalFilesMatch({{record("w1", "c1", "one", "../../app_loom.sqlite")}})));
    EXPECT_FALSE(blockingWait(f.store.canonicalFilesMatch({{record("w1", "c1", "other", "works/w1/chapters/c1.md")}})));
    EXPECT_EQ(failureOf(f.store.canonicalFilesMatch({{record("..", "c1", "one", "works/../chapters/c1.md")}})),
              fileCode("invalid_target_identifier"));

    EXPECT_EQ(failureOf(f.store.removeCompletedCanonicalFiles({{one, record("w1", "c2", "two", "../../app_loom.sqlite")}})),
              fileCode("invalid_completed_file_path"));
    f.write(QStringLiteral("works/w1/chapters/c2.md"), QStringLiteral("two, edited"));
    EXPECT_EQ(failureOf(f.store.removeCompletedCanonicalFiles({{one, two}})), fileCode("completed_file_missing_or_changed"));
    EXPECT_TRUE(f.read(QStringLiteral("works/w1/chapters/c1.md")).has_value());

    f.write(QStringLiteral("works/w1/chapters/c2.md"), QStringLiteral("two"));
    blockingWait(f.store.removeCompletedCanonicalFiles({{one, two}}));
    EXPECT_FALSE(f.read(QStringLiteral("works/w1/chapters/c1.md")).has_value());
    EXPECT_FALSE(f.read(QStringLiteral("works/w1/chapters/c2.md")).has_value());
}

TEST(LegacyImportFileStoreTest, HeldFilesMoveAsideAndBackOrGoOnceTheReplaceIsDone) {
    ImportFileStoreFixture f;
    f.write(QStringLiteral("works/w1/chapters/c1.md"), QStringLiteral("old"));
    const LegacyPublishedImportFiles recorded{
        {{QStringLiteral("w1"), QStringLiteral("c1"), digestOf(QStringLiteral("old")), QStringLiteral("works/w1/chapters/c1.md"), false}}};
    const auto prepared = blockingWait(f.store.stage(fingerprintA, {draft("w1", "c1", "new")}));
    const QString key = QStringLiteral("migration.legacy.dav_odure.v1");

    blockingWait(f.store.holdCompletedCanonicalFiles(recorded, prepared, key));
    EXPECT_FALSE(f.read(QStringLiteral("works/w1/chapters/c1.md")).has_value());
    EXPECT_EQ(blockingWait(f.store.heldReplacements(key)), QStringList({fingerprintA}));
    EXPECT_TRUE(blockingWait(f.store.heldReplacements(QStringLiteral("another.key"))).isEmpty());

    // Interrupted after the publish: the new file goes, the old one comes back.
    blockingWait(f.store.publish(prepared));
    EXPECT_EQ(f.read(QStringLiteral("works/w1/chapters/c1.md")), std::optional<QString>(QStringLiteral("new")));
    blockingWait(f.store.revertInterruptedReplace(fingerprintA));
    EXPECT_EQ(f.read(QStringLiteral("works/w1/chapters/c1.md")), std::optional<QString>(QStringLiteral("old")));
    EXPECT_TRUE(blockingWait(f.store.heldReplacements(key)).isEmpty());

    // A file that changed since the receipt is never held.
    f.write(QStringLiteral("works/w1/chapters/c1.md"), QStringLiteral("edited"));
    const auto again = blockingWait(f.store.stage(fingerprintA, {draft("w1", "c1", "new")}));
    EXPECT_EQ(failureOf(f.store.holdCompletedCanonicalFiles(recorded, again, key)),
              fileCode("completed_file_missing_or_changed"));
    EXPECT_EQ(f.read(QStringLiteral("works/w1/chapters/c1.md")), std::optional<QString>(QStringLiteral("edited")));
}
