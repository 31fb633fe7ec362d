/*
 * Checks how a work's chapters become the snapshot that a reader opens, from two sources: the live
 * workspace and a published revision. The tests write works and chapters through the fixture's
 * workspace, build a source on top and wait for its tasks with blockingWait. A book loaded from
 * the workspace carries the text of the requested chapter alone, while a published revision comes
 * with the text of its units in place. The two sources also differ in where they take the language
 * from and in how they treat an unknown chapter id.
 */
#include "features/reader/data/published_revision_reader_content_source.h"
#include "features/reader/data/story_reader_content_source.h"
#include "features/story/data/story_published_revision_created.h"

#include "shared_kit_test_support.h"
#include "story_workspace_test_support.h"

#include "app/platform/app_tasks.h"
#include "shared/domain/app_exception.h"

#include <QFile>

#include <gtest/gtest.h>

namespace inkvale::test {
namespace {

class ReaderContentSourcesTest : public ::testing::Test {
protected:
    // The language is fixed when the source is made, so a test that needs another language makes
    // another source over the same workspace.
    std::shared_ptr<StoryReaderContentSource> source(const QString &language) {
        return std::make_shared<StoryReaderContentSource>(fixture.workspace, language);
    }
    // An empty body is not saved, so such a chapter has a title and kind but no text written by
    // this helper. The returned value comes from addChapter, before any body is saved; the tests
    // use it for its id.
    PlumetChapter chapter(const QString &workId, const QString &title, PlumetChapterKind kind,
                          const QString &body = QString()) {
        PlumetChapter added = blockingWait(fixture.ws().addChapter(title, workId, kind));
        if (!body.isEmpty()) blockingWait(fixture.ws().saveChapterMarkdownDocument(added.id, body));
        return added;
    }
    // Title and genre are copied from the work as it was created, so an update made here differs
    // only in the two numbering fields.
    void number(const PlumetWork &work, bool on, const QString &style) {
        WorkDraftMetadataUpdate update;
        update.workId = work.id;
        update.title = work.title;
        update.primaryGenre = work.primaryGenre;
        update.autoChapterNumbering = on;
        update.chapterNumberStyle = style;
        blockingWait(fixture.ws().updateWorkDraftMetadata(update));
    }
    // A missing display title prints as a marker, which keeps it apart from one that is present
    // but empty. The untitled chapter with numbering off relies on this: it must give an empty
    // string.
    static QStringList displayTitles(const ReaderBookSnapshot &book) {
        QStringList out;
        for (const ReaderChapterSnapshot &c : book.chapters) out << c.displayTitle.value_or(QStringLiteral("<none>"));
        return out;
    }

    // Declared before the workspace fixture, since members are built in order of declaration: the
    // English locale is in place while the fixture is set up, and goes only after the fixture has
    // been torn down.
    LocaleScope locale{QStringLiteral("en")};
    WorkspaceFixture fixture;
};

// Display titles by kinds, numbering style and the language the source was made with.
TEST_F(ReaderContentSourcesTest, NumbersBodyChaptersByStyleAndLanguage) {
    const PlumetWork work = fixture.createWork(QStringLiteral("长安"));
    // The spaces around the titles are deliberate: display titles must come out trimmed, while the
    // stored title keeps them.
    chapter(work.id, QStringLiteral(" 序 "), PlumetChapterKind::preface);
    chapter(work.id, QStringLiteral(" 起点 "), PlumetChapterKind::chapter);
    chapter(work.id, QString(), PlumetChapterKind::chapter);
    chapter(work.id, QStringLiteral("附录"), PlumetChapterKind::appendix);

    // The preface and appendix take no number, so the second of the four chapters is number 1 and
    // the untitled third is number 2, shown as the bare number with no trailing space. The rows
    // also cover a language code in capitals, an unknown style, which reads like chapter-arabic,
    // and a style that is set but has no effect because numbering is off.
    const struct {
        bool autoNumbering;
        QString style;
        QString language;
        QStringList titles;
    } cases[] = {
        {true, QStringLiteral("chapter-arabic"), QStringLiteral("zh-Hans"),
         {QStringLiteral("序"), QStringLiteral("第1章 起点"), QStringLiteral("第2章"), QStringLiteral("附录")}},
        {true, QStringLiteral("hui-arabic"), QStringLiteral("en"),
         {QStringLiteral("序"), QStringLiteral("Part 1 起点"), QStringLiteral("Part 2"), QStringLiteral("附录")}},
        {true, QStringLiteral("chapter-cn"), QStringLiteral("ZH"),
         {QStringLiteral("序"), QStringLiteral("第一章 起点"), QStringLiteral("第二章"), QStringLiteral("附录")}},
        {true, QStringLiteral("no-such-style"), QStringLiteral("zh"),
         {QStringLiteral("序"), QStringLiteral("第1章 起点"), QStringLiteral("第2章"), QStringLiteral("附录")}},
        {false, QStringLiteral("chapter-arabic"), QStringLiteral("zh"),
         {QStringLiteral("序"), QStringLiteral("起点"), QString(), QStringLiteral("附录")}},
    };
    for (const auto &row : cases) {
        number(work, row.autoNumbering, row.style);
        // An empty chapter id asks for no particular chapter; the titles must be filled in all the
        // same.
        const ReaderBookSnapshot book = blockingWait(source(row.language)->loadBook(QString(), work.id));
        EXPECT_EQ(displayTitles(book), row.titles) << row.style.toStdString() << " " << row.language.toStdString();
        // Numbering and trimming go into displayTitle only. The raw title must stay as the author
        // typed it, spaces included.
        EXPECT_EQ(book.chapters.at(1).title, QStringLiteral(" 起点 "));
        EXPECT_EQ((QList<bool>{book.chapters.at(0).isSpecial, book.chapters.at(1).isSpecial,
                               book.chapters.at(2).isSpecial, book.chapters.at(3).isSpecial}),
                  (QList<bool>{true, false, false, true}));
    }
}

TEST_F(ReaderContentSourcesTest, ReadsOnlyTheRequestedChapterAndNormalisesNovels) {
    const PlumetWork work = fixture.createWork(QStringLiteral("长安"));
    const PlumetChapter first = chapter(work.id, QStringLiteral("一"), PlumetChapterKind::chapter, QStringLiteral("甲"));
    // The body holds the script marks that a novel drops: the at sign, the full-width brackets and
    // the space go, and the two hash tags are joined by a full-width comma.
    const PlumetChapter second =
        chapter(work.id, QStringLiteral("二"), PlumetChapterKind::chapter, QStringLiteral("@主角 （笑）你好\n\n#客厅 #深夜"));

    // Creating the chapters may have touched the store too, so the count starts again from zero
    // just before the load.
    fixture.store->reads = 0;
    const ReaderBookSnapshot book = blockingWait(source(QStringLiteral("en"))->loadBook(second.id, work.id));
    // One read for two chapters shows that the first chapter's text was not fetched. Its
    // isContentLoaded flag stays false, which tells a chapter not yet loaded from one that is
    // really empty.
    EXPECT_EQ(fixture.store->reads, 1);
    EXPECT_EQ(book.initialChapterIndex(), 1);
    EXPECT_FALSE(book.chapters.at(0).isContentLoaded);
    EXPECT_TRUE(book.chapters.at(0).content.isEmpty());
    EXPECT_TRUE(book.chapters.at(1).isContentLoaded);
    EXPECT_EQ(book.chapters.at(1).content, QStringLiteral("主角笑你好\n\n客厅，深夜"));
    EXPECT_EQ(book.workId, work.id);
    EXPECT_EQ(book.title, QStringLiteral("长安"));
    EXPECT_EQ(book.accessMode, ReaderAccessMode::authoring);
    EXPECT_EQ(book.profile, ReaderProfile::novel);
    EXPECT_EQ(book.commentTarget, CommentTarget::localWork(QStringLiteral("长安"), work.id));
    EXPECT_FALSE(book.badgeLabel || book.subtitle || book.storeItemId);

    fixture.store->reads = 0;
    const ReaderBookSnapshot unknown = blockingWait(source(QStringLiteral("en"))->loadBook(QStringLiteral("nope"), work.id));
    // No chapter matches, so no text is read at all. The index falls back to 0, yet the unknown id
    // is kept as it was asked for.
    EXPECT_EQ(fixture.store->reads, 0);
    EXPECT_EQ(unknown.initialChapterIndex(), 0);
    EXPECT_EQ(unknown.initialChapterId, QStringLiteral("nope"));

    // The chapter skipped by loadBook can be fetched later on its own, by its id and that of its
    // work.
    EXPECT_EQ(blockingWait(source(QStringLiteral("en"))->loadChapterContent(first.id, work.id)), QStringLiteral("甲"));
}

TEST_F(ReaderContentSourcesTest, ChapterTextFallsBackToTheNewestSnapshotThenToNothing) {
    const PlumetWork work = fixture.createWork(QStringLiteral("Book"), PlumetGenre::ebook);
    const PlumetChapter snapshotOnly = chapter(work.id, QStringLiteral("S"), PlumetChapterKind::chapter, QStringLiteral("now"));
    // Two snapshots in a known order: only the second has a heading mark and the word newer, so
    // the text read back shows which one was chosen.
    blockingWait(fixture.ws().saveChapterSnapshot(snapshotOnly.id, QStringLiteral("old **text**")));
    blockingWait(fixture.ws().saveChapterSnapshot(snapshotOnly.id, QStringLiteral("# newer **text**")));
    const PlumetChapter bare = chapter(work.id, QStringLiteral("B"), PlumetChapterKind::chapter, QStringLiteral("x"));
    // Their bodies go; the snapshots stay.
    for (const QString &file : fixture.chapterFiles(work.id)) {
        // Body files start with the chapter id and a dot, and snapshot files of the same chapter
        // do too, so the name must also be free of the snapshot part. Without that second test the
        // loop would delete the very files the fallback needs.
        const bool body = (file.startsWith(snapshotOnly.id + QLatin1Char('.')) || file.startsWith(bare.id + QLatin1Char('.'))) &&
                          !file.contains(QStringLiteral(".snapshot."));
        if (body) {
            ASSERT_TRUE(QFile::remove(fixture.chaptersFolder(work.id) + QLatin1Char('/') + file));
        }
    }
    const auto reader = source(QStringLiteral("en"));
    // A document keeps its Markdown as it is.
    const ReaderBookSnapshot book = blockingWait(reader->loadBook(snapshotOnly.id, work.id));
    EXPECT_EQ(book.profile, ReaderProfile::document);
    EXPECT_EQ(book.chapters.at(0).content, QStringLiteral("# newer **text**"));
    // With neither body nor snapshot the result is an empty string, not an error.
    EXPECT_EQ(blockingWait(reader->loadChapterContent(bare.id, work.id)), QString());
    // Without its work a chapter reads as a novel.
    EXPECT_EQ(blockingWait(reader->loadChapterContent(snapshotOnly.id, QStringLiteral("gone"))), QStringLiteral("newer text"));
}

TEST_F(ReaderContentSourcesTest, AMissingWorkIsAStateError) {
    // Caught by hand because the message is checked as well as the type; it must name the id that
    // was not found.
    try {
        blockingWait(source(QStringLiteral("en"))->loadBook(QString(), QStringLiteral("w-missing")));
        FAIL() << "no error";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Work not found: w-missing"));
    }
}

TEST_F(ReaderContentSourcesTest, PublishedRevisionsReadEveryUnitWithTheirNumberInTheInterfaceLanguage) {
    const PlumetWork work = fixture.createWork(QStringLiteral("长安"));
    const PlumetChapter one = chapter(work.id, QStringLiteral("一"), PlumetChapterKind::chapter, QStringLiteral("@Hero (smiling) Hi"));
    const PlumetChapter two = chapter(work.id, QStringLiteral("二"), PlumetChapterKind::chapter, QStringLiteral("第二章"));
    QString revisionId;
    // Publishing three times and keeping the last id gives a revision whose number is 3, the
    // number expected in the subtitle below.
    for (int i = 0; i < 3; ++i) revisionId = blockingWait(fixture.repository->createPublishedRevision(work.id)).bundle.revision.id;

    for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh")}) {
        // This source takes no language argument. The label follows the locale in force, so the
        // scope has to be set before the reader is made and the book loaded.
        LocaleScope scope(language);
        PublishedRevisionReaderContentSource reader(fixture.repository, revisionId);
        const ReaderBookSnapshot book = blockingWait(reader.loadBook(two.id, QStringLiteral("reader-work")));
        EXPECT_EQ(book.subtitle, language == QStringLiteral("en") ? QStringLiteral("Revision 3") : QStringLiteral("第 3 版"));
        EXPECT_EQ(book.badgeLabel, language == QStringLiteral("en") ? QStringLiteral("Published version")
                                                                    : QStringLiteral("已发布版本"));
        EXPECT_EQ(book.initialChapterId, two.id);
        // The work id is whatever the caller passed to loadBook, not the id of the work that was
        // published.
        EXPECT_EQ(book.workId, QStringLiteral("reader-work"));
        EXPECT_EQ(book.accessMode, ReaderAccessMode::publishedPreview);
        EXPECT_FALSE(book.commentTarget);
        ASSERT_EQ(book.chapters.size(), 2);
        EXPECT_EQ(book.chapters.at(0).id, one.id);
        // Novel clean-up applies here too: the at sign, the brackets and the spaces between the
        // Latin words are all dropped.
        EXPECT_EQ(book.chapters.at(0).content, QStringLiteral("HerosmilingHi"));
        EXPECT_TRUE(book.chapters.at(0).isContentLoaded && book.chapters.at(1).isContentLoaded);
        EXPECT_FALSE(book.chapters.at(0).displayTitle);
    }
    PublishedRevisionReaderContentSource reader(fixture.repository, revisionId);
    // Here an unknown chapter id is replaced by that of the first unit, whereas the workspace
    // source hands the unknown id back.
    EXPECT_EQ(blockingWait(reader.loadBook(QStringLiteral("nope"), work.id)).initialChapterId, one.id);
    PublishedRevisionReaderContentSource missing(fixture.repository, QStringLiteral("no-revision"));
    EXPECT_ANY_THROW(blockingWait(missing.loadBook(QString(), work.id)));
}

} // namespace
} // namespace inkvale::test
