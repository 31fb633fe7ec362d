/*
 * Checks the works library: turning a stored row into a work record, creating works, listing and
 * finding them, editing draft metadata and renaming authors. The mapping test works on rows built
 * by hand and needs no database; the others use a fixture. Where the repository's own calls would
 * not give the wanted column values, the tests write story_works by SQL and then read through the
 * repository or the raw row. Lists arrive through watches that fill in later, so they are polled
 * until a value is there.
 */
#include "app/platform/app_tasks.h"
#include "data/database/story_works_table.h"
#include "features/settings/domain/local_author_name.h"
#include "data/database/story_work_source_types.h"

#include "story_workspace_test_support.h"

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// The time 42 is easy to recognise when it turns up again as the trashed time. Fields not set here
// keep their defaults.
StoryWork worksTestRow(const QString &genre, const QString &tagsJson, const QString &status) {
    StoryWork row;
    row.id = QStringLiteral("w");
    row.primaryGenre = genre;
    row.tagsJson = tagsJson;
    row.status = status;
    row.updatedAt = 42;
    row.sourceType = QStringLiteral("user");
    return row;
}

TEST(StoryWorkspaceWorksTest, TheWorkRecordReadsGenreTagsAndStatusFromTheRow) {
    // Unreadable tags count as no tags and raise no failure. The record then falls back to
    // defaults: a long novel for the empty genre, no automatic numbering and the Arabic chapter
    // style.
    const PlumetWork broken = StoryWorkspaceRepository::_mapWork(
        worksTestRow(QString(), QStringLiteral("not json"), QStringLiteral("draft")));
    EXPECT_EQ(broken.primaryGenre, QStringLiteral("long-novel"));
    EXPECT_FALSE(broken.typeTag.has_value());
    EXPECT_FALSE(broken.estimatedWords.has_value());
    EXPECT_FALSE(broken.autoChapterNumbering);
    EXPECT_EQ(broken.chapterNumberStyle, QStringLiteral("chapter-arabic"));

    // A type tag with nothing after the colon is passed over, so the second one counts, and its
    // value is trimmed. The tag "free" has no known prefix and changes none of the fields checked.
    const PlumetWork tagged = StoryWorkspaceRepository::_mapWork(worksTestRow(
        QStringLiteral("article"),
        QStringLiteral(R"(["free","type:  ","type: 武侠 ","estimated_words:30万","config:auto_chapter_numbering",)"
                       R"("config:chapter_number_style:hui-chinese"])"),
        QStringLiteral("trash")));
    EXPECT_EQ(tagged.primaryGenre, QStringLiteral("article"));
    EXPECT_EQ(tagged.typeTag, QStringLiteral("武侠"));
    EXPECT_EQ(tagged.estimatedWords, QStringLiteral("30万"));
    EXPECT_TRUE(tagged.autoChapterNumbering);
    EXPECT_EQ(tagged.chapterNumberStyle, QStringLiteral("hui-chinese"));
    // The trashed time is the row's updated_at, reported only while the status is trash. The
    // archived row below has the same 42 and yet no trashed time.
    EXPECT_EQ(tagged.trashedAt, 42);
    EXPECT_FALSE(tagged.isArchived);

    const PlumetWork archived = StoryWorkspaceRepository::_mapWork(
        worksTestRow(QStringLiteral("ebook"), QStringLiteral("[]"), QStringLiteral("archived")));
    EXPECT_TRUE(archived.isArchived);
    EXPECT_FALSE(archived.trashedAt.has_value());

    EXPECT_TRUE(isCloudBackupEligibleSourceType(QStringLiteral("user")));
    EXPECT_TRUE(isCloudBackupEligibleSourceType(QStringLiteral("imported")));
    EXPECT_FALSE(isCloudBackupEligibleSourceType(QStringLiteral("model_essay")));
    EXPECT_FALSE(isCloudBackupEligibleSourceType(QStringLiteral("seed")));
}

TEST(StoryWorkspaceWorksTest, SingleBodyGenresStartWithOneBodyChapter) {
    WorkspaceFixture f;
    for (const PlumetGenre genre :
         {PlumetGenre::longNovel, PlumetGenre::ebook, PlumetGenre::mediumShort, PlumetGenre::article}) {
        const PlumetWork work = f.createWork(enumText(genre), genre);
        // Medium-short works and articles are a single text, so they get their one chapter at
        // creation; novels and e-books start with none.
        const bool single = genre == PlumetGenre::mediumShort || genre == PlumetGenre::article;
        const QList<PlumetChapter> chapters = blockingWait(f.ws().listChapters(work.id));
        // An assertion, because at(0) below needs the entry to exist.
        ASSERT_EQ(chapters.size(), single ? 1 : 0) << enumText(genre).toStdString();
        if (single) {
            EXPECT_EQ(chapters.at(0).title, QStringLiteral("正文"));
        }
        // The record is the row as created, before that chapter.
        EXPECT_EQ(work.chapterCount, 0);
        EXPECT_EQ(work.primaryGenre, toStorage(genre));
        // The default writing norms exist for every new work.
        EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM story_blocks WHERE work_id = ? AND kind = 'world_rule'"),
                          {SqlValue(work.id)}),
                  1);
    }
}

TEST(StoryWorkspaceWorksTest, ABlankAuthorIsResolvedFromTheProfileSettings) {
    struct Case {
        const char *sourceType;
        const char *displayName; // JSON text of the row, or none
        const char *penName;
        QString expected;
    };
    // The first usable name wins: display name, then pen name, then the resolved local name. A row
    // with 42 is valid JSON but not a text, and "{broken" does not parse, so both are passed over.
    // Model essays and seed works keep a blank author even when names are stored.
    const Case cases[] = {
        {"user", R"("账号名")", R"("笔名")", QStringLiteral("账号名")},
        {"user", nullptr, R"("笔名")", QStringLiteral("笔名")},
        // Rows that are not JSON texts are skipped.
        {"user", "42", "{broken", LocalAuthorName::resolve()},
        {"user", nullptr, nullptr, LocalAuthorName::resolve()},
        {"model_essay", R"("账号名")", R"("笔名")", QString()},
        {"seed", R"("账号名")", nullptr, QString()},
    };
    for (const Case &c : cases) {
        // A new fixture per case, so a null entry really means that the setting has no row.
        WorkspaceFixture f;
        if (c.displayName) f.putSetting(QStringLiteral("settings.profile.account_display_name"), QString::fromUtf8(c.displayName));
        if (c.penName) f.putSetting(QStringLiteral("settings.profile.pen_name"), QString::fromUtf8(c.penName));
        // The author is a space and an ideographic space (U+3000), so the blank check has to know
        // more than the ASCII space.
        const PlumetWork work = f.createWork(QStringLiteral("W"), PlumetGenre::longNovel,
                                             QLatin1String(c.sourceType), QStringLiteral(" \u3000"));
        EXPECT_EQ(work.author, c.expected) << c.sourceType;
    }
    WorkspaceFixture f;
    // An author that is given takes precedence over the stored pen name, and is trimmed before it
    // is stored.
    f.putSetting(QStringLiteral("settings.profile.pen_name"), QStringLiteral(R"("笔名")"));
    EXPECT_EQ(f.createWork(QStringLiteral("W"), PlumetGenre::longNovel, QStringLiteral("user"), QStringLiteral(" 本人 "))
                  .author,
              QStringLiteral("本人"));
}

// Waits for the watch's first list and returns its titles in order. On a timeout it returns a
// marker title, so a list that never came cannot be mistaken for an empty one.
QStringList worksTestTitles(const std::unique_ptr<StoryListWatch<PlumetWork>> &watch) {
    QStringList titles;
    if (!waitUntil([&] { return watch->current().has_value(); })) return {QStringLiteral("<no list>")};
    const QList<PlumetWork> works = *watch->current();
    for (const PlumetWork &work : works) titles << work.title;
    return titles;
}

TEST(StoryWorkspaceWorksTest, TheListsFilterByStatusSourceAndStoredGenre) {
    WorkspaceFixture f;
    qint64 time = 1000;
    // Each call stores a later updated_at than the one before, 1000, 1001 and so on, so newest
    // first is the reverse of the order of the calls. The genre is written by SQL because the enum
    // has no way to say an empty one.
    auto put = [&](const QString &title, const QString &genre, const QString &source, const QString &status) {
        const PlumetWork work = f.createWork(title, PlumetGenre::longNovel, source);
        f.exec(QStringLiteral("UPDATE story_works SET primary_genre = ?, status = ?, updated_at = ? WHERE id = ?"),
               {SqlValue(genre), SqlValue(status), SqlValue(time++), SqlValue(work.id)});
    };
    put(QStringLiteral("novel"), QStringLiteral("long-novel"), QStringLiteral("user"), QStringLiteral("draft"));
    put(QStringLiteral("no genre"), QString(), QStringLiteral("user"), QStringLiteral("draft"));
    put(QStringLiteral("Z essay"), QStringLiteral("long-novel"), QStringLiteral("model_essay"), QStringLiteral("draft"));
    put(QStringLiteral("A essay"), QStringLiteral("long-novel"), QStringLiteral("model_essay"), QStringLiteral("draft"));
    put(QStringLiteral("seeded"), QStringLiteral("long-novel"), QStringLiteral("seed"), QStringLiteral("draft"));
    put(QStringLiteral("shelved"), QStringLiteral("long-novel"), QStringLiteral("user"), QStringLiteral("archived"));
    put(QStringLiteral("binned"), QStringLiteral("long-novel"), QStringLiteral("user"), QStringLiteral("trash"));

    // The active list is the reverse of the calls above without the archived and trashed works.
    // The recent list below also leaves out model essays and seed works.
    EXPECT_EQ(worksTestTitles(f.ws().watchActiveWorks()),
              QStringList({"seeded", "A essay", "Z essay", "no genre", "novel"}));
    EXPECT_EQ(worksTestTitles(f.ws().watchRecentWorks()), QStringList({"no genre", "novel"}));
    // The stored column is compared: an empty genre reads as a long novel but is not listed.
    EXPECT_EQ(worksTestTitles(f.ws().watchWorksByGenre(PlumetGenre::longNovel)), QStringList({"novel"}));
    EXPECT_EQ(worksTestTitles(f.ws().watchModelEssayWorks()), QStringList({"A essay", "Z essay"}));
    EXPECT_EQ(worksTestTitles(f.ws().watchArchivedWorks()), QStringList({"shelved"}));
    EXPECT_EQ(worksTestTitles(f.ws().watchTrashWorks()), QStringList({"binned"}));

    // With a developer seed profile the seed works are visible too.
    DevSeedConfig demo;
    demo.profile = DevSeedProfile::demo;
    // A second repository over the same database, without cover storage; only the seed profile
    // differs, so the extra "seeded" entry comes from that.
    StoryWorkspaceRepository seeded(f.database, f.repository, nullptr, demo);
    EXPECT_EQ(worksTestTitles(seeded.watchRecentWorks()), QStringList({"seeded", "no genre", "novel"}));

    // A watch follows the table.
    const auto trash = f.ws().watchTrashWorks();
    // Waits for the first list before anything changes, so the size of 2 below can only come from
    // an update. It also means that current() holds a value when the poll reads it.
    ASSERT_EQ(worksTestTitles(trash), QStringList({"binned"}));
    const PlumetWork novel = *blockingWait(f.ws().findActiveWorkByTitle(QStringLiteral("novel")));
    blockingWait(f.ws().deleteWork(novel.id));
    // Polled, because the watch need not have its new list yet when deleteWork finishes.
    EXPECT_TRUE(waitUntil([&] { return trash->current()->size() == 2; }));
}

TEST(StoryWorkspaceWorksTest, TheRecentListHoldsEightWorks) {
    WorkspaceFixture f;
    for (int i = 0; i < 10; ++i) {
        // Without the step, works could share one time and the newest would not be certain.
        f.setNowMs(f.nowMs() + 1);
        f.createWork(QStringLiteral("W%1").arg(i));
    }
    // Ten works are two more than the list holds. W9 at the front shows that the limit is applied
    // to the newest ones.
    const QStringList titles = worksTestTitles(f.ws().watchRecentWorks());
    EXPECT_EQ(titles.size(), 8);
    EXPECT_EQ(titles.first(), QStringLiteral("W9"));
}

TEST(StoryWorkspaceWorksTest, FindingAnActiveWorkByItsTrimmedTitle) {
    WorkspaceFixture f;
    const PlumetWork plain = f.createWork(QStringLiteral("山海"));
    // Stored with its spaces. Only the text searched for is trimmed, so the lookup below compares
    // the bare title with the spaced one and finds nothing.
    f.createWork(QStringLiteral(" 风起 "));
    const PlumetWork archived = f.createWork(QStringLiteral("旧作"));
    blockingWait(f.ws().archiveWork(archived.id));

    // The search text ends in an ideographic space, which is trimmed like an ordinary one.
    EXPECT_EQ(blockingWait(f.ws().findActiveWorkByTitle(QStringLiteral("  山海\u3000")))->id, plain.id);
    EXPECT_FALSE(blockingWait(f.ws().findActiveWorkByTitle(QStringLiteral(" 风起 "))).has_value());
    EXPECT_FALSE(blockingWait(f.ws().findActiveWorkByTitle(QStringLiteral("旧作"))).has_value());
    // A title that is blank after trimming finds nothing.
    EXPECT_FALSE(blockingWait(f.ws().findActiveWorkByTitle(QStringLiteral("  "))).has_value());
}

TEST(StoryWorkspaceWorksTest, DraftMetadataRebuildsTheConfigurationTags) {
    WorkspaceFixture f;
    const PlumetWork work = f.createWork(QStringLiteral("W"));
    // Configuration tags are mixed in between the free tags a, b and c, to show that they are
    // picked out wherever they stand. The planned 3000 words are not part of the first update and
    // must survive it.
    f.exec(QStringLiteral("UPDATE story_works SET tags_json = ?, planned_words_per_chapter = 3000 WHERE id = ?"),
           {SqlValue(QStringLiteral(R"(["a","type:old","config:auto_chapter_numbering","b",)"
                                    R"("estimated_words:1","config:chapter_number_style:x","c"])")),
            SqlValue(work.id)});

    WorkDraftMetadataUpdate update;
    update.workId = work.id;
    update.title = QStringLiteral("新题");
    update.summary = QStringLiteral("简介");
    update.primaryGenre = QStringLiteral("ebook");
    // The leading space is written into the tag as it is; the reading side trims it, as the
    // mapping test shows.
    update.typeTag = QStringLiteral(" 悬疑");
    // An empty estimate writes no tag, and the old "estimated_words:1" still has to go.
    update.estimatedWords = QString();
    update.autoChapterNumbering = true;
    update.chapterNumberStyle = QStringLiteral("hui-chinese");
    f.setNowMs(f.nowMs() + 10);
    blockingWait(f.ws().updateWorkDraftMetadata(update));
    StoryWork row = f.work(work.id);
    // Free tags come first in their old order, then the rebuilt ones: type, numbering, style. Old
    // configuration values such as "type:old" are replaced, not added to.
    EXPECT_EQ(row.tagsJson, QStringLiteral(R"(["a","b","c","type: 悬疑","config:auto_chapter_numbering",)"
                                           R"("config:chapter_number_style:hui-chinese"])"));
    EXPECT_EQ(row.title, QStringLiteral("新题"));
    EXPECT_EQ(row.primaryGenre, QStringLiteral("ebook"));
    EXPECT_EQ(row.plannedWordsPerChapter, 3000);
    EXPECT_EQ(row.updatedAt, f.nowMs());

    // Nothing set: all four configuration tags go, the free ones stay in order.
    WorkDraftMetadataUpdate cleared = update;
    cleared.typeTag.reset();
    cleared.autoChapterNumbering = false;
    cleared.chapterNumberStyle.clear();
    // Set this time, so it replaces the 3000 that the first update left alone.
    cleared.plannedWordsPerChapter = 1200;
    blockingWait(f.ws().updateWorkDraftMetadata(cleared));
    row = f.work(work.id);
    EXPECT_EQ(row.tagsJson, QStringLiteral(R"(["a","b","c"])"));
    EXPECT_EQ(row.plannedWordsPerChapter, 1200);

    cleared.workId = QStringLiteral("missing");
    // Updating a work that does not exist must end without an exception.
    blockingWait(f.ws().updateWorkDraftMetadata(cleared));
}

TEST(StoryWorkspaceWorksTest, AuthorRenamingTouchesOnlyTheAuthorsOwnWorksWithFormerNamesAndKeepsTheTime) {
    WorkspaceFixture f;
    const PlumetWork old1 = f.createWork(QStringLiteral("1"), PlumetGenre::longNovel, QStringLiteral("user"),
                                         QStringLiteral("旧名"));
    // Its author is among the former names passed below, yet the name must stay: the work is a
    // model essay, and it is in the trash by then.
    const PlumetWork old2 = f.createWork(QStringLiteral("2"), PlumetGenre::longNovel, QStringLiteral("model_essay"),
                                         QStringLiteral("匿名"));
    const PlumetWork spaced = f.createWork(QStringLiteral("3"), PlumetGenre::longNovel, QStringLiteral("user"),
                                           QStringLiteral("other"));
    // Written by SQL to store a name with a leading space. The names passed in are trimmed but the
    // stored column is not, so this work does not match.
    f.exec(QStringLiteral("UPDATE story_works SET author = ' 旧名' WHERE id = ?"), {SqlValue(spaced.id)});
    blockingWait(f.ws().deleteWork(old2.id));
    const qint64 before = f.work(old1.id).updatedAt;

    // A blank new name changes nothing, even though a work with the former name exists.
    EXPECT_EQ(blockingWait(f.ws().syncLocalWorkAuthors(QStringLiteral("  "), {QStringLiteral("旧名")})), 0);
    // After trimming, the former names are blank or equal to the new name, so there is nothing
    // left to rename.
    EXPECT_EQ(blockingWait(f.ws().syncLocalWorkAuthors(QStringLiteral("新名"),
                                                        {QStringLiteral(" "), QStringLiteral(" 新名 ")})),
              0);
    // The clock moves on by a second; if the renaming set updated_at, the comparison with `before`
    // would show it.
    f.setNowMs(f.nowMs() + 1000);
    // The result is the number of works changed: of the three, only old1 matches.
    EXPECT_EQ(blockingWait(f.ws().syncLocalWorkAuthors(QStringLiteral(" 新名 "),
                                                        {QStringLiteral(" 旧名 "), QStringLiteral("匿名")})),
              1);
    EXPECT_EQ(f.work(old1.id).author, QStringLiteral("新名"));
    EXPECT_EQ(f.work(old2.id).author, QStringLiteral("匿名"));
    EXPECT_EQ(f.work(spaced.id).author, QStringLiteral(" 旧名"));
    EXPECT_EQ(f.work(old1.id).updatedAt, before);
    // The form for a single former name takes the new name first and the former one second. It
    // finds old1 under the name that the call above gave it.
    EXPECT_EQ(blockingWait(f.ws().syncLocalWorkAuthor(QStringLiteral("再改"), QStringLiteral("新名"))), 1);
}

} // namespace
