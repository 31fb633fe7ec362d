/*
 * Publishes a work's chapters as numbered revisions and checks what is stored, read back, compared
 * and exported. Every test starts from the work "Tide" with two chapters, and calls the repository
 * through blockingWait because its operations are asynchronous. A publish returns a bundle of the
 * revision and its units plus a list of units left without usable text, and later calls take that
 * bundle or its revision id. Raw SQL and deleted files between the calls create states to publish
 * from or to compare with an earlier bundle.
 */
#include "story_test_support.h"

#include "app/platform/app_tasks.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_published_revisions_table.h"
#include "data/database/story_published_units_table.h"
#include "data/database/story_published_works_table.h"
#include "data/database/story_works_table.h"
#include "features/story/data/story_chapter_draft.h"
#include "features/story/data/story_published_revision_created.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

class StoryPublicationsTest : public ::testing::Test {
public:
    // Also called by hand inside ReadingContentChanges. The fixture is not rebuilt then: a further
    // work is added to the same database, and the members point to the newest one.
    void SetUp() override {
        work = fx.newWork(QStringLiteral("Tide"));
        first = addChapter(QStringLiteral("One"), QStringLiteral("first body"));
        second = addChapter(QStringLiteral("Two"), QStringLiteral("second body"));
    }

    StoryChapter addChapter(const QString &title, const QString &body,
                            PlumetChapterKind kind = PlumetChapterKind::chapter) {
        StoryChapterDraft draft{title, kind};
        const StoryChapter chapter = blockingWait(fx.repository->addChapter(draft, work.id));
        blockingWait(fx.repository->saveChapterMarkdown(chapter.id, body));
        // Read again after the save, since saving a body changes the row and the chapter returned
        // by the insert would be out of date.
        return fx.chapter(chapter.id);
    }
    StoryPublishedRevisionCreated publish() { return blockingWait(fx.repository->createPublishedRevision(work.id)); }
    bool changed(const StoryPublishedRevisionBundle &bundle) {
        return blockingWait(fx.repository->hasReadingContentChanged(bundle, work.id));
    }
    QString exportOf(const QString &revisionId) {
        return blockingWait(fx.repository->exportPublishedRevisionMarkdown(revisionId));
    }
    // Counts whole tables, not just this work's rows, in the order works, revisions, units.
    QList<qint64> tableCounts() {
        return {fx.rows(QStringLiteral("story_published_works")), fx.rows(QStringLiteral("story_published_revisions")),
                fx.rows(QStringLiteral("story_published_units"))};
    }

    test::StoryFixture fx;
    StoryWork work;
    StoryChapter first;
    StoryChapter second;
};

} // namespace

TEST_F(StoryPublicationsTest, RevisionsAreNumberedUnderOneRecord) {
    EXPECT_EQ(blockingWait(fx.repository->getCurrentPublishedRevisionForWork(work.id)), std::nullopt);
    // Added after the two chapters, so its first place among the units below cannot come from the
    // order of adding.
    const StoryChapter preface = addChapter(QStringLiteral("Preface"), QStringLiteral("pre"), PlumetChapterKind::preface);

    const StoryPublishedRevisionCreated one = publish();
    EXPECT_EQ(one.bundle.revision.revisionNumber, 1);
    EXPECT_TRUE(one.emptyUnits.isEmpty());
    const QString publishedWorkId = one.bundle.revision.publishedWorkId;
    // Read straight from the table, because the returned bundle holds just the id of this record.
    std::optional<StoryPublishedWork> record =
        blockingWait(fx.db().storyPublishedWorks().findByWork(fx.db(), work.id));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->id, publishedWorkId);
    EXPECT_EQ(record->status, QStringLiteral("draft"));
    EXPECT_EQ(record->currentRevisionId, one.bundle.revision.id);
    EXPECT_EQ(record->title, QStringLiteral("Tide"));

    // Units follow the chapters' order, preface first, every unit stamped like the revision.
    QStringList order;
    for (const StoryPublishedUnit &unit : one.bundle.units) {
        order << unit.title;
        EXPECT_EQ(unit.createdAt, one.bundle.revision.createdAt);
    }
    EXPECT_EQ(order, (QStringList{QStringLiteral("Preface"), QStringLiteral("One"), QStringLiteral("Two")}));
    EXPECT_EQ(one.bundle.units.at(0).chapterId, preface.id);
    EXPECT_EQ(one.bundle.units.at(0).kind, QStringLiteral("preface"));
    EXPECT_EQ(one.bundle.units.at(1).contentMarkdown, QStringLiteral("first body"));
    // Parsing and dumping again takes the spacing of the stored text out of the comparison, while
    // the key order still matters. The chapter count of 3 includes the preface, and a work without
    // a cover has an explicit null.
    const Json snapshot = Json::parse(one.bundle.revision.snapshotJson.toStdString());
    EXPECT_EQ(json::dump(snapshot), QStringLiteral(R"({"workId":"%1","title":"Tide","summary":"","coverRef":null,)"
                                                   R"("chapterCount":3,"wordCount":%2})")
                                        .arg(work.id)
                                        .arg(fx.work(work.id).wordCount));

    // The new title tells an updated record from an untouched one; the unchanged id and the row
    // count of 1 show that no second record was made.
    fx.exec(QStringLiteral("UPDATE story_works SET title = 'Tide II'"));
    const StoryPublishedRevisionCreated two = publish();
    EXPECT_EQ(two.bundle.revision.revisionNumber, 2);
    EXPECT_EQ(two.bundle.revision.publishedWorkId, publishedWorkId);
    record = blockingWait(fx.db().storyPublishedWorks().findByWork(fx.db(), work.id));
    EXPECT_EQ(record->title, QStringLiteral("Tide II"));
    EXPECT_EQ(record->currentRevisionId, two.bundle.revision.id);
    EXPECT_EQ(fx.rows(QStringLiteral("story_published_works")), 1);

    EXPECT_EQ(blockingWait(fx.repository->getCurrentPublishedRevisionForWork(work.id)), two.bundle.revision);
    // The second publish must not alter the first revision: read by id, it still equals the bundle
    // returned when it was created.
    EXPECT_EQ(blockingWait(fx.repository->getPublishedRevisionBundle(one.bundle.revision.id)), one.bundle);

    // Missing rows fail the reads that need them.
    EXPECT_ANY_THROW(blockingWait(fx.repository->getPublishedRevisionBundle(QStringLiteral("missing"))));
    EXPECT_ANY_THROW(exportOf(QStringLiteral("missing")));
    EXPECT_ANY_THROW(blockingWait(fx.repository->createPublishedRevision(QStringLiteral("missing"))));
    fx.exec(QStringLiteral("UPDATE story_published_works SET current_revision_id = ''"));
    EXPECT_EQ(blockingWait(fx.repository->getCurrentPublishedRevisionForWork(work.id)), std::nullopt);
    fx.exec(QStringLiteral("DELETE FROM story_published_works"));
    // A bundle needs the record as well as the revision: the same id could be read before the
    // record was deleted.
    EXPECT_ANY_THROW(blockingWait(fx.repository->getPublishedRevisionBundle(one.bundle.revision.id)));
}

TEST_F(StoryPublicationsTest, UnitWordCountIgnoresWhitespaceAndCountsCodeUnits) {
    struct Case {
        QString body;
        qint64 words;
    };
    // Counted are UTF-16 code units that are not whitespace. "a b\n c" gives a, b and c, so 3; the
    // emoji is a surrogate pair, so 2; in the third body the wide space, no-break space, byte
    // order mark, line separator and tab all drop out, leaving x, y and z.
    const Case cases[] = {
        {QStringLiteral("a b\n c"), 3},
        {QString::fromUcs4(U"\U0001F600"), 2},
        {QString::fromUcs4(U"\u3000x\u00a0y\ufeff\u2028z\t"), 3},
        {QString(), 0},
    };
    for (const Case &c : cases) EXPECT_EQ(StoryPublishedUnitsTable::wordCountOf(c.body), c.words) << c.body.toStdString();
    blockingWait(fx.repository->saveChapterMarkdown(first.id, QStringLiteral("a b\n c")));
    // The same rule must reach the unit that publishing stores, not just the static helper.
    EXPECT_EQ(publish().bundle.units.at(0).wordCount, 3);
}

// A chapter whose text cannot be had still becomes a unit, but the caller learns of it.
TEST_F(StoryPublicationsTest, EmptyUnitsAreReported) {
    const StoryChapter blank = addChapter(QStringLiteral("Blank"), QStringLiteral(" \n\u3000"));
    const StoryChapter paragraphs = addChapter(QStringLiteral("Paragraphs"), QStringLiteral("[]"));
    // The body was saved as Markdown and only the row's format is switched, so the unit is empty
    // because of the format and not because a file is missing.
    fx.exec(QStringLiteral("UPDATE story_chapters SET content_format = 'paragraph_json' WHERE id = ?"),
            {SqlValue(paragraphs.id)});
    ASSERT_TRUE(QFile::remove(fx.bodyPath(work.id, second.id)));

    const StoryPublishedRevisionCreated created = publish();
    ASSERT_EQ(created.bundle.units.size(), 4);
    EXPECT_EQ(created.bundle.units.at(1).contentMarkdown, QString());
    EXPECT_EQ(created.bundle.units.at(1).wordCount, 0);
    EXPECT_EQ(created.bundle.units.at(3).contentMarkdown, QString());
    // Entries follow the order of the units, and chapter "One" has none because its text was
    // found. Units 1 and 3 store empty text, while the blank unit 2 is reported although its text
    // is stored.
    const QList<StoryPublishedEmptyUnit> expected = {
        {created.bundle.units.at(1).id, second.id, QStringLiteral("Two"), StoryPublishedEmptyReason::bodyMissing},
        {created.bundle.units.at(2).id, blank.id, QStringLiteral("Blank"), StoryPublishedEmptyReason::bodyBlank},
        {created.bundle.units.at(3).id, paragraphs.id, QStringLiteral("Paragraphs"),
         StoryPublishedEmptyReason::bodyNotMarkdown},
    };
    EXPECT_EQ(created.emptyUnits, expected);
    // The blank body is kept as it is.
    EXPECT_EQ(created.bundle.units.at(2).contentMarkdown, QStringLiteral(" \n\u3000"));
    // A body that could not be had at publishing and still cannot be had is no change, otherwise
    // such a work would count as changed straight after each publish.
    EXPECT_FALSE(changed(created.bundle));
}

TEST_F(StoryPublicationsTest, AFailingUnitInsertLeavesNothingBehind) {
    // The third unit of any revision cannot be inserted.
    fx.exec(QStringLiteral(
        "CREATE TRIGGER story_publications_fail_third BEFORE INSERT ON story_published_units "
        "WHEN (SELECT COUNT(*) FROM story_published_units WHERE revision_id = NEW.revision_id) >= 2 "
        "BEGIN SELECT RAISE(ABORT, 'injected failure'); END"));
    // With the two chapters from SetUp alone the trigger would never fire.
    addChapter(QStringLiteral("Three"), QStringLiteral("third body"));

    // Without a record yet: no record, revision or unit stays.
    EXPECT_ANY_THROW(publish());
    EXPECT_EQ(tableCounts(), (QList<qint64>{0, 0, 0}));

    // With a record: its title and current revision stay as they were.
    fx.exec(QStringLiteral("DROP TRIGGER story_publications_fail_third"));
    const StoryPublishedRevisionCreated one = publish();
    // One record, one revision and three units at this point.
    const QList<qint64> before = tableCounts();
    const std::optional<StoryPublishedWork> record = blockingWait(fx.db().storyPublishedWorks().findByWork(fx.db(), work.id));
    fx.exec(QStringLiteral(
        "CREATE TRIGGER story_publications_fail_third BEFORE INSERT ON story_published_units "
        "WHEN (SELECT COUNT(*) FROM story_published_units WHERE revision_id = NEW.revision_id) >= 2 "
        "BEGIN SELECT RAISE(ABORT, 'injected failure'); END"));
    // Without the rename, a record update that escaped the rollback would write the old title
    // again and go unnoticed.
    fx.exec(QStringLiteral("UPDATE story_works SET title = 'Renamed'"));
    EXPECT_ANY_THROW(publish());
    EXPECT_EQ(tableCounts(), before);
    EXPECT_EQ(blockingWait(fx.db().storyPublishedWorks().findByWork(fx.db(), work.id)), record);
    EXPECT_EQ(blockingWait(fx.repository->getCurrentPublishedRevisionForWork(work.id)), one.bundle.revision);

    // The next successful revision is number 2: the failed one left no number behind.
    fx.exec(QStringLiteral("DROP TRIGGER story_publications_fail_third"));
    EXPECT_EQ(publish().bundle.revision.revisionNumber, 2);
}

// Change after publishing -> whether the reading content counts as changed.
TEST_F(StoryPublicationsTest, ReadingContentChanges) {
    struct Case {
        const char *name;
        std::function<void(StoryPublicationsTest &)> change;
        bool changed;
    };
    // The changes get the test as an argument instead of capturing ids, because SetUp replaces the
    // work and its chapters for every case after this list is built.
    const QList<Case> cases = {
        {"nothing", [](StoryPublicationsTest &) {}, false},
        {"work word count only",
         [](StoryPublicationsTest &t) { t.fx.exec(QStringLiteral("UPDATE story_works SET word_count = 999")); }, false},
        {"chapter title",
         [](StoryPublicationsTest &t) {
             blockingWait(t.fx.repository->renameChapter(t.second.id, QStringLiteral("Two!")));
         },
         true},
        {"new chapter", [](StoryPublicationsTest &t) { t.addChapter(QStringLiteral("Three"), QString()); }, true},
        {"chapters reordered",
         [](StoryPublicationsTest &t) {
             t.fx.exec(QStringLiteral("UPDATE story_chapters SET sort_order = 100 WHERE id = ?"), {SqlValue(t.first.id)});
         },
         true},
        {"body edit",
         [](StoryPublicationsTest &t) {
             // Only a trailing space is added, so the count of non-whitespace characters stays 10
             // and the text itself has to be compared.
             blockingWait(t.fx.repository->saveChapterMarkdown(t.second.id, QStringLiteral("second body ")));
         },
         true},
        {"body file lost",
         [](StoryPublicationsTest &t) { QFile::remove(t.fx.bodyPath(t.work.id, t.second.id)); }, true},
        {"new cover",
         [](StoryPublicationsTest &t) { t.fx.exec(QStringLiteral("UPDATE story_works SET cover_uri = 'covers/c.png'")); },
         true},
        {"new summary",
         [](StoryPublicationsTest &t) { t.fx.exec(QStringLiteral("UPDATE story_works SET summary = 'At sea.'")); }, true},
        {"work title",
         [](StoryPublicationsTest &t) { t.fx.exec(QStringLiteral("UPDATE story_works SET title = 'Ebb'")); }, true},
        {"chapter kind",
         [](StoryPublicationsTest &t) {
             t.fx.exec(QStringLiteral("UPDATE story_chapters SET kind = 'appendix' WHERE id = ?"), {SqlValue(t.second.id)});
         },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new work for every case keeps earlier changes out. The updates without a WHERE also
        // hit the works of earlier cases, which are not looked at again.
        SetUp();
        const StoryPublishedRevisionBundle bundle = publish().bundle;
        // Checked before the change too, so that a later true can only come from the change.
        EXPECT_FALSE(changed(bundle));
        c.change(*this);
        EXPECT_EQ(changed(bundle), c.changed);
    }

    // A snapshot that cannot be read counts as changed rather than failing.
    SetUp();
    StoryPublishedRevisionBundle bundle = publish().bundle;
    // The first is no JSON at all; the second parses but is an array where an object is expected.
    for (const char *snapshot : {"not json", "[1]"}) {
        bundle.revision.snapshotJson = QString::fromUtf8(snapshot);
        EXPECT_TRUE(changed(bundle)) << snapshot;
    }
    // The bundle still carries the unreadable snapshot here, yet a missing work throws instead of
    // counting as changed.
    EXPECT_ANY_THROW(blockingWait(fx.repository->hasReadingContentChanged(bundle, QStringLiteral("missing"))));
}

TEST_F(StoryPublicationsTest, MarkdownExport) {
    const StoryPublishedRevisionCreated two = publish();
    // One line break separates a body from the next heading, so a body without a final break is
    // followed directly by "## Two".
    EXPECT_EQ(exportOf(two.bundle.revision.id),
              QStringLiteral("# Tide\n\n## One\n\nfirst body\n## Two\n\nsecond body"));

    // A body ending in line breaks keeps them; an empty last body leaves no trailing lines.
    blockingWait(fx.repository->saveChapterMarkdown(first.id, QStringLiteral("first body\n\n")));
    blockingWait(fx.repository->saveChapterMarkdown(second.id, QString()));
    // The two breaks of the first body plus the one separator give three before "## Two". The
    // blank line that would follow the last heading is cut.
    EXPECT_EQ(exportOf(publish().bundle.revision.id), QStringLiteral("# Tide\n\n## One\n\nfirst body\n\n\n## Two"));

    // A work without chapters can still be published, and its export is the title heading alone.
    fx.exec(QStringLiteral("DELETE FROM story_chapters"));
    EXPECT_EQ(exportOf(publish().bundle.revision.id), QStringLiteral("# Tide"));
}
