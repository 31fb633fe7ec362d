/*
 * Checks how a published revision becomes a gzip-compressed JSON package with a content hash, and
 * how a submission draft and its snapshot are built around that package. Most cases make bundles
 * in memory with the fixed ids w1 and r1, while the first test goes through the repository and
 * spells out the expected text byte for byte. Refusals are compared as error codes through
 * buildFailure. The word count and cover address rules are tested as tables, because the package
 * and the snapshot each apply a cover rule of their own.
 */
#include "story_test_support.h"

#include "app/platform/app_tasks.h"
#include "data/database/story_published_revisions_table.h"
#include "features/story/data/story_chapter_draft.h"
#include "features/story/data/story_published_revision_created.h"
#include "features/story/data/story_work_draft.h"
#include "features/story/data/story_workspace_repository.h"
#include "features/submission/domain/publication_package_builder.h"
#include "features/submission/domain/submission_snapshot_builder.h"
#include "shared/data/gzip.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Leaves the unit's stored wordCount unset, so a count found in a package must come from the body.
// Pass std::nullopt as chapterId to have the package use the unit's own id.
StoryPublishedUnit unitOf(const QString &id, std::optional<QString> chapterId, const QString &body,
                          const QString &title = QStringLiteral("Chapter")) {
    StoryPublishedUnit unit;
    unit.id = id;
    unit.chapterId = std::move(chapterId);
    unit.kind = QStringLiteral("chapter");
    unit.title = title;
    unit.contentMarkdown = body;
    return unit;
}

StoryPublishedRevisionBundle bundleOf(QList<StoryPublishedUnit> units) {
    StoryPublishedRevisionBundle bundle;
    bundle.revision.id = QStringLiteral("r1");
    bundle.revision.revisionNumber = 3;
    bundle.units = std::move(units);
    return bundle;
}

PlumetWork workOf() {
    PlumetWork work;
    work.id = QStringLiteral("w1");
    work.title = QStringLiteral("T");
    return work;
}

// Turns the outcome of a build into one string: the error code on a refusal, or "built" when
// nothing is thrown. An exception of another type is not caught here and fails the test by itself.
QString buildFailure(const StoryPublishedRevisionBundle &bundle) {
    try {
        PublicationPackageBuilder::buildNow(bundle, std::nullopt, workOf());
    } catch (const PublicationPackageError &error) {
        EXPECT_EQ(error.message(), error.code());
        return error.code();
    }
    return QStringLiteral("built");
}

QString sha256Of(const QByteArray &bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QByteArray gunzip(const QByteArray &bytes) { return gzip::inflateBounded(bytes, publicationPackageMaxInflatedBytes).value(); }

class PublicationPackageBuilderTest : public ::testing::Test {
protected:
    // The body is saved second because the save needs the new chapter's id. The returned value
    // dates from before the save, so use it for its id and not for its text.
    StoryChapter addChapter(const QString &workId, const QString &title, const QString &body,
                            PlumetChapterKind kind = PlumetChapterKind::chapter) {
        const StoryChapter chapter = blockingWait(fx.repository->addChapter(StoryChapterDraft{title, kind}, workId));
        blockingWait(fx.repository->saveChapterMarkdown(chapter.id, body));
        return chapter;
    }

    test::StoryFixture fx;
};

} // namespace

// Follows one revision from the repository to the packed bytes. Title and summary are stored with
// white space around them on purpose, and the package must hold them trimmed.
TEST_F(PublicationPackageBuilderTest, APublishedRevisionBecomesTheExactCompactTextAndItsHash) {
    StoryWorkDraft draft;
    draft.title = QStringLiteral(" 潮汐 ");
    draft.summary = QStringLiteral("  海边的故事\n");
    draft.primaryGenre = QStringLiteral("long-novel");
    draft.sourceType = QStringLiteral("user");
    const StoryWork row = blockingWait(fx.repository->createWork(draft));
    const StoryChapter preface = addChapter(row.id, QStringLiteral("序"), QStringLiteral("前言。"), PlumetChapterKind::preface);
    const StoryChapter first = addChapter(row.id, QStringLiteral("第一章"), QStringLiteral("三个字\n 两字 hello"));
    const StoryChapter emoji = addChapter(row.id, QStringLiteral("Emoji \"1\""), QStringLiteral("😀"));
    const StoryPublishedRevisionCreated created = blockingWait(fx.repository->createPublishedRevision(row.id));
    const StoryPublishedRevisionBundle bundle =
        blockingWait(fx.repository->getPublishedRevisionBundle(created.bundle.revision.id));
    const PlumetWork work = StoryWorkspaceRepository::_mapWork(fx.work(row.id));

    const std::optional<QString> cover = QStringLiteral(" https://cdn.example.org/c.png?w=200 ");
    const PublicationPackage package = blockingWait(PublicationPackageBuilder::build(bundle, cover, work));

    // These are raw strings, so the backslashes are real text: the expected JSON holds escapes,
    // not a line break. Order starts at 1 and the ids are those of the chapters. White space is
    // not counted, so 三个字, 两字 and hello give 3 + 2 + 5 = 10, and the emoji counts 2 for its
    // surrogate pair.
    const QString body =
        QStringLiteral(R"({"formatVersion":1,"workId":"%1","revisionId":"%2","title":"潮汐","summary":"海边的故事",)"
                       R"("coverUrl":"https://cdn.example.org/c.png?w=200","units":[)"
                       R"({"id":"%3","kind":"preface","order":1,"title":"序","content":{"format":"markdown","body":"前言。","wordCount":3}},)"
                       R"({"id":"%4","kind":"chapter","order":2,"title":"第一章","content":{"format":"markdown","body":"三个字\n 两字 hello","wordCount":10}},)"
                       R"({"id":"%5","kind":"chapter","order":3,"title":"Emoji \"1\"","content":{"format":"markdown","body":"😀","wordCount":2}}]})")
            .arg(row.id, bundle.revision.id, preface.id, first.id, emoji.id);
    const QByteArray withoutHash = body.toUtf8();
    // The hash covers the UTF-8 text before contentHash is added, since a text cannot contain its
    // own hash.
    EXPECT_EQ(package.contentHash, sha256Of(withoutHash));
    QByteArray whole = withoutHash;
    // Drops the closing brace so that contentHash can follow as the last member before the object
    // is closed again.
    whole.chop(1);
    whole += ",\"contentHash\":\"" + package.contentHash.toLatin1() + "\"}";
    EXPECT_TRUE(package.bytes.startsWith("\x1f\x8b"));
    EXPECT_EQ(gunzip(package.bytes), whole);

    // The revision built again gives the same hash (and here the same bytes).
    EXPECT_EQ(PublicationPackageBuilder::buildNow(bundle, cover, work), package);
    // Without a cover URL the work's own reference is taken: a local path is no public address.
    EXPECT_TRUE(gunzip(PublicationPackageBuilder::buildNow(bundle, std::nullopt, work).bytes).contains("\"coverUrl\":null"));
}

// Pins the serialized form with fixed ids and text. A change to the member order or the word count
// rule gives another digest here, even where tests that parse the JSON would still pass.
TEST_F(PublicationPackageBuilderTest, TheGoldenObjectHashesToItsKnownDigest) {
    const PublicationPackage package = PublicationPackageBuilder::buildNow(
        bundleOf({unitOf(QStringLiteral("u1"), QStringLiteral("c1"), QStringLiteral("你好 world\n"), QStringLiteral("第一章"))}),
        std::nullopt, workOf());
    EXPECT_EQ(package.contentHash, QStringLiteral("9d38d0c54d2c9425d99253b3a5eea3cca6bb48d99f985d863fd08ecb13f19428"));
}

TEST_F(PublicationPackageBuilderTest, UnitIdsFallBackToTheUnitAndLoneSurrogatesAreWrittenAsReplacement) {
    // A high surrogate with no low one after it can stand in a QString but has no UTF-8 form, so
    // U+FFFD has to take its place.
    const QString lone = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b");
    const PublicationPackage package = PublicationPackageBuilder::buildNow(
        bundleOf({unitOf(QStringLiteral("u1"), std::nullopt, lone), unitOf(QStringLiteral("u2"), QStringLiteral("c2"), {})}),
        std::nullopt, workOf());
    const Json object = json::parseBytes(gunzip(package.bytes));
    // The first unit has no chapter id, so its own id is written; in the second, c2 wins over u2.
    EXPECT_EQ(object["units"][0]["id"], "u1");
    EXPECT_EQ(object["units"][1]["id"], "c2");
    // The literal is split because a hex escape takes in all hex digits that follow, and the b
    // would be read as part of it.
    EXPECT_EQ(object["units"][0]["content"]["body"], "a\xEF\xBF\xBD" "b");
    // The a, the lone surrogate and the b are three UTF-16 units, though the body takes five bytes
    // in UTF-8.
    EXPECT_EQ(object["units"][0]["content"]["wordCount"], 3);
    // The hash is that of the text in the file.
    Json withoutHash = object;
    // Dumping the rest must give back the very text that was hashed, which needs Json to keep
    // members in the order they were parsed.
    withoutHash.erase("contentHash");
    EXPECT_EQ(sha256Of(QByteArray::fromStdString(withoutHash.dump())), package.contentHash);
}

TEST_F(PublicationPackageBuilderTest, RefusesDuplicateIdsAndUnitCountsOutsideTheLimits) {
    // Unit and chapter ids are numbered from 0, so they do not collide and the count alone decides
    // the result.
    const auto units = [](int count) {
        QList<StoryPublishedUnit> list;
        for (int i = 0; i < count; ++i) list << unitOf(QStringLiteral("u%1").arg(i), QStringLiteral("c%1").arg(i), QStringLiteral("x"));
        return list;
    };
    EXPECT_EQ(buildFailure(bundleOf({unitOf("u1", QStringLiteral("c1"), "a"), unitOf("u2", QStringLiteral("c1"), "b")})),
              QStringLiteral("publication_package_chapter_duplicate"));
    // A unit's own id may not repeat another unit's chapter id either, and none may be empty.
    EXPECT_EQ(buildFailure(bundleOf({unitOf("u1", QStringLiteral("c1"), "a"), unitOf("c1", std::nullopt, "b")})),
              QStringLiteral("publication_package_chapter_duplicate"));
    // QString() makes an optional that holds an empty id, unlike std::nullopt, so there is no
    // fallback to u1 and the empty id is refused under the duplicate code.
    EXPECT_EQ(buildFailure(bundleOf({unitOf("u1", QString(), "a")})), QStringLiteral("publication_package_chapter_duplicate"));
    EXPECT_EQ(buildFailure(bundleOf({})), QStringLiteral("publication_package_unit_count_invalid"));
    EXPECT_EQ(buildFailure(bundleOf(units(4001))), QStringLiteral("publication_package_unit_count_invalid"));
    EXPECT_EQ(buildFailure(bundleOf(units(4000))), QStringLiteral("built"));
}

TEST_F(PublicationPackageBuilderTest, APackagePastSixteenMebibytesCompressedIsRefused) {
    // Random printable text deflates to about 0.82 of its size: 21 MiB of it stays past the limit.
    QRandomGenerator random(183);
    QList<StoryPublishedUnit> units;
    for (int i = 0; i < 21; ++i) {
        QString body(1024 * 1024, Qt::Uninitialized);
        // bounded(94) gives 0 to 93, so the characters run from 0x21 to 0x7E and take one byte
        // each in UTF-8. The fixed seed gives the same text in each run.
        for (QChar &c : body) c = QChar(char16_t(0x21 + random.bounded(94)));
        units << unitOf(QStringLiteral("u%1").arg(i), std::nullopt, body);
    }
    // About 21 x 0.82 = 17.2 MiB is left after compression, against the limit of 16.
    EXPECT_EQ(buildFailure(bundleOf(units)), QStringLiteral("publication_package_compressed_size_invalid"));
}

// The white space left out is that of ECMAScript, which differs from QChar::isSpace: U+FEFF is
// skipped and U+0085 is counted. With isSpace the third row would give 5 instead of 4, and the row
// with U+0085 would give 2 instead of 3.
TEST(PublicationWordCountTest, CountsUtf16UnitsLeftAfterScriptWhitespace) {
    const struct {
        QString text;
        qint64 count;
    } rows[] = {
        {QStringLiteral("三个字\n 两字 hello"), 10},
        {QStringLiteral("😀"), 2},
        {QStringLiteral("a\u3000b\u00A0c\uFEFFd"), 4},
        {QStringLiteral("a\u200Bb"), 3},
        {QStringLiteral("\t\n\v\f\r \u1680\u2000\u200A\u2028\u2029\u202F\u205F"), 0},
        {QStringLiteral("x\u0085y"), 3},
        {QString(), 0},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(publicationWordCount(row.text), row.count) << row.text.toStdString();
    }
}

// Runs each address through both cover rules, where std::nullopt means it is dropped. They differ
// in two rows: an upper-case HTTPS scheme passes for the package but not for the snapshot, and an
// address with no host passes for the snapshot but not for the package. A query name such as
// Expires rules an address out even when it is not the first parameter.
TEST(PublicationCoverRuleTest, PackageAndSnapshotKeepOnlyPublicAddresses) {
    const struct {
        QString text;
        std::optional<QString> package;
        std::optional<QString> snapshot;
    } rows[] = {
        {QStringLiteral(" https://cdn.example.org/c.png?w=1 "), QStringLiteral("https://cdn.example.org/c.png?w=1"),
         QStringLiteral("https://cdn.example.org/c.png?w=1")},
        {QStringLiteral("http://cdn.example.org/c.png"), QStringLiteral("http://cdn.example.org/c.png"),
         QStringLiteral("http://cdn.example.org/c.png")},
        {QStringLiteral("https://b.example.org/c.png?SIGNATURE=x"), std::nullopt, std::nullopt},
        {QStringLiteral("https://b.example.org/c.png?a=1&Expires=99"), std::nullopt, std::nullopt},
        {QStringLiteral("https://b.example.org/c.png?OSSAccessKeyId=k&x=1"), std::nullopt, std::nullopt},
        {QStringLiteral("ftp://cdn.example.org/c.png"), std::nullopt, std::nullopt},
        {QStringLiteral("HTTPS://cdn.example.org/c.png"), QStringLiteral("HTTPS://cdn.example.org/c.png"), std::nullopt},
        {QStringLiteral("https:///c.png"), std::nullopt, QStringLiteral("https:///c.png")},
        {QStringLiteral("/covers/local.png"), std::nullopt, std::nullopt},
        {QStringLiteral(" \u3000"), std::nullopt, std::nullopt},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(PublicationPackageBuilder::packageCoverUrl(row.text), row.package) << row.text.toStdString();
        EXPECT_EQ(SubmissionSnapshotBuilder::snapshotCoverUrl(row.text), row.snapshot) << row.text.toStdString();
    }
}

// Builds a full draft for each genre. The poem row shows that a genre without a kind of its own is
// sent as novel.
TEST(SubmissionSnapshotBuilderTest, TheDraftCarriesTheWorkKindRevisionSnapshotAndPackage) {
    const struct {
        QString genre;
        QString kind;
    } rows[] = {
        {QStringLiteral("long-novel"), QStringLiteral("novel")},
        {QStringLiteral("medium-short"), QStringLiteral("mediumShort")},
        {QStringLiteral("ebook"), QStringLiteral("ebook")},
        {QStringLiteral("article"), QStringLiteral("article")},
        {QStringLiteral("poem"), QStringLiteral("novel")},
    };
    StoryPublishedRevisionBundle bundle =
        bundleOf({unitOf("u1", QStringLiteral("c1"), "一二三"), unitOf("u2", QStringLiteral("c2"), "四五")});
    // countWords adds up the counts stored in the units, 1200 + 34 = 1234, and not the bodies,
    // which hold 3 and 2 characters.
    bundle.units[0].wordCount = 1200;
    bundle.units[1].wordCount = 34;
    EXPECT_EQ(SubmissionSnapshotBuilder::countWords(bundle), 1234);
    for (const auto &row : rows) {
        PlumetWork work = workOf();
        work.primaryGenre = row.genre;
        work.title = QStringLiteral(" 潮汐 ");
        work.summary = QStringLiteral(" 海 ");
        // Declared before the draft because the callback refers to it, and the draft, which has an
        // onStage of its own, must not outlive it.
        QList<PublicationUploadStage> stages;
        const SubmissionCreateDraft draft = blockingWait(SubmissionSnapshotBuilder::buildDraft(
            QStringLiteral(" 笔名 "), bundle, QStringLiteral("academy-1"), QStringLiteral("https://cdn.example.org/c.png"),
            [&stages](PublicationUploadStage stage) { stages << stage; }, work));
        EXPECT_EQ(draft.kind, row.kind) << row.genre.toStdString();
        EXPECT_EQ(stages, QList<PublicationUploadStage>{PublicationUploadStage::preparing});
        EXPECT_EQ(draft.communityId, QStringLiteral("academy-1"));
        EXPECT_EQ(draft.communityKind, QStringLiteral("novel_circle"));
        EXPECT_EQ(draft.policyId, QStringLiteral("default"));
        EXPECT_EQ(draft.id, QStringLiteral("w1"));
        EXPECT_EQ(draft.revisionId, QStringLiteral("r1"));
        EXPECT_EQ(draft.sourceVersion, QStringLiteral("3"));
        EXPECT_EQ(draft.title, QStringLiteral("潮汐"));
        EXPECT_EQ(toWire(draft.status), QStringLiteral("submitted"));
        EXPECT_FALSE(draft.authorNote);
        EXPECT_EQ(draft.package, PublicationPackageBuilder::buildNow(bundle, QStringLiteral("https://cdn.example.org/c.png"), work));
        EXPECT_EQ(draft.snapshot, (Json{{"title", "潮汐"}, {"author", "笔名"}, {"summary", "海"},
                                        {"coverUrl", "https://cdn.example.org/c.png"}}));
        ASSERT_TRUE(draft.onStage);
    }
}

// A name made of blanks, here a space and U+3000, counts as no name, so the second row moves on to
// the signed-in one. The name taken is trimmed, and with neither present the snapshot holds an
// empty string, not null.
TEST(SubmissionSnapshotBuilderTest, TheAuthorIsTheWorksThenTheSignedInNameThenEmpty) {
    const StoryPublishedRevisionBundle bundle = bundleOf({unitOf("u1", QStringLiteral("c1"), "x")});
    const PublicationPackage package;
    const struct {
        QString workAuthor;
        std::optional<QString> authorName;
        const char *author;
    } rows[] = {
        {QStringLiteral(" 林 "), QStringLiteral("笔名"), "林"},
        {QStringLiteral(" \u3000"), QStringLiteral(" 笔名 "), "笔名"},
        {QString(), std::nullopt, ""},
    };
    for (const auto &row : rows) {
        PlumetWork work = workOf();
        work.author = row.workAuthor;
        // A local path is not a public address, so with no cover URL passed in, the snapshot's
        // coverUrl is null.
        work.coverUri = QStringLiteral("/local/cover.png");
        const Json snapshot = SubmissionSnapshotBuilder::buildSnapshot(row.authorName, bundle, std::nullopt, package, work);
        EXPECT_EQ(snapshot["author"], row.author);
        EXPECT_TRUE(snapshot["coverUrl"].is_null());
    }
}
