/*
 * Runs the legacy import end to end against a real database and workspace folder, and checks that
 * rows, chapter files and the stored receipt agree after success, failure, crash and restart.
 * Plans come either from a raw novel payload passed through the preflight planner or from small
 * hand-built works; a materializer then stages the files, publishes them and commits the rows with
 * the receipt in a transaction. The receipt, kept as a setting under a key, links the runs: a
 * later import, a replace and the mapping read all start from it. Step hooks throw at a named
 * point, either as an ordinary error that the materializer cleans up after or as a simulated crash
 * that leaves the disk as it stands. Settling, called directly or through the migration module,
 * must then bring files and rows back into agreement before the workspace is used.
 */
#include "legacy_plan_test_support.h"
#include "legacy_writer_test_support.h"
#include "migration_test_support.h"

#include "app/modular/app_service_registry.h"
#include "features/story/data/chapter_document_store_factory.h"
#include "features/migration/domain/legacy_import_preflight_planner.h"
#include "features/migration/legacy_migration_app_module.h"
#include "features/story/domain/word_count_calculator.h"
#include "features/story/domain/rhythm_tree_outline.h"
#include "features/story/domain/story_content_hash.h"


#include <gtest/gtest.h>

using namespace inkvale;
using test::bodyChapter;
using test::failureOf;
using test::importCode;
using test::legacyChapter;
using test::legacyPlanOf;
using test::legacyWork;
using test::LegacyWriterFixture;

namespace {

using Kind = LegacyImportTargetChapterKind;

// Extra fields are copied after the defaults, so a key in extra replaces the default of the same
// name. An empty parent leaves parentid out altogether instead of storing an empty string, which
// is how the root topic is built.
Json novelTopic(const std::string &id, const std::string &type, const std::string &parent, Json extra = Json::object()) {
    Json data{{"bid", "w1"}, {"type", type}};
    if (!parent.empty()) data["parentid"] = parent;
    for (auto it = extra.begin(); it != extra.end(); ++it) data[it.key()] = it.value();
    return test::legacyPlanRecord(id, std::move(data));
}

// One novel with a preface, two volumes of three and seven chapters, an afterword and an idea.
Json novelPayload(const std::string &tag = " 悬疑 ", const std::string &cover = " https://img.example.org/c.png ") {
    // The tag and the cover link have spaces around them on purpose. The work row must hold them
    // trimmed while the receipt's metadata keeps them exactly as they came, so a fixture without
    // the spaces could not tell the two apart.
    Json book = test::legacyPlanRecord(
        "w1", Json{{"bid", "w1"}, {"booktype", "novel"}, {"name", "Tide"}, {"author", "Lin"}, {"summary", "A sea."},
                   {"shortsummary", "Short"}, {"note", "n"}, {"tag", tag}, {"template", "t"}, {"status", "s"},
                   {"coverpicturelink", cover}, {"created", 1000}, {"updated", 2000}});
    // The primer has a title of two spaces, so its name in the outline has to come from the
    // importer's default, and its sort of 0 puts it ahead of the volumes.
    Json topics = Json::array({novelTopic("r", "root", ""), novelTopic("p", "primer", "r", {{"title", "  "}, {"body", "Before"}, {"sort", 0}}),
                               novelTopic("v1", "manage", "r", {{"title", "Rise"}, {"sort", 1}}),
                               novelTopic("v2", "manage", "r", {{"title", "Fall"}, {"sort", 2}})});
    // Chapters 1 to 3 hang under v1 and 4 to 10 under v2. Seven chapters in the second volume are
    // enough to make the importer split it into two beats, which the sort order 201 checked later
    // depends on.
    for (int i = 1; i <= 10; ++i) {
        const std::string id = "s" + std::to_string(i);
        topics.push_back(novelTopic(id, "section", i <= 3 ? "v1" : "v2",
                               {{"title", "Chapter " + std::to_string(i)}, {"body", "Body " + std::to_string(i) + " 字"},
                                {"sort", i}, {"created", 10 * i}, {"updated", 20 * i}}));
    }
    topics.push_back(novelTopic("after", "section", "r", {{"title", "后记"}, {"body", "The end"}, {"sort", 30}}));
    topics.push_back(novelTopic("i1", "idea", "r", {{"title", "Spark"}, {"summary", "S"}, {"body", "Idea body"}, {"sort", 40}}));
    return test::legacyPlanPayload(Json{{"QJ_Books", Json::array({book})}, {"QJ_Topics", topics}});
}

// The payload goes through the real planner, so a test that uses this covers how topics become
// chapters, volumes and ideas as well as how the plan is written.
LegacyImportPlan plannedNovel(const std::string &tag = " 悬疑 ", const std::string &cover = " https://img.example.org/c.png ") {
    return LegacyImportPreflightPlanner().build(novelPayload(tag, cover), test::legacyPlanSource());
}

// Whether a stage or a held folder is left under the migration folder.
bool anyStageLeft(const LegacyWriterFixture &f) {
    // The walk is recursive because the stage folders may lie at any depth below .migration. A
    // missing .migration folder yields no entries, so the answer is then false.
    QDirIterator folders(f.path(QStringLiteral(".migration")), QDir::Dirs | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (folders.hasNext()) {
        const QString name = QFileInfo(folders.next()).fileName();
        // Just these two folder names count. Other folders that remain under .migration do not
        // make the result true.
        if (name == QLatin1String("staged") || name == QLatin1String("replaced")) return true;
    }
    return false;
}

} // namespace

TEST(LegacyImportMaterializerTest, WritesEveryRowAndFileThatTheApplicationThenReads) {
    LegacyWriterFixture f;
    const LegacyImportPlan plan = plannedNovel();
    ASSERT_EQ(plan.works().size(), 1u);
    const LegacyWorkImportPlan &work = plan.works()[0];
    ASSERT_EQ(work.status, LegacyImportWorkStatus::ready);
    const QString workId = work.targetWorkId;

    QSet<QString> tables;
    // Connected before the import starts, since a signal sent earlier would be lost. The set
    // gathers table names over every signal, so the test does not depend on whether the changes
    // arrive in one batch or in several.
    QObject::connect(f.story.database.get(), &AppDatabase::tablesUpdated, [&tables](const TableUpdates &updates) {
        for (const TableUpdate &update : updates) tables.insert(update.table);
    });
    const auto materializer = f.materializer();
    EXPECT_EQ(blockingWait(materializer->materialize(plan)).status, LegacyImportMaterializationStatus::materialized);

    qint64 words = 0;
    // The expected total is recomputed from the planned markdown with the application's own
    // counter, so chapter titles and the idea's text add nothing to word_count.
    for (const auto &chapter : work.chapters) words += countMixedLanguageWords(chapter.markdown);
    Json workRow = f.row(QStringLiteral("story_works"), workId);
    // The whole row is compared, so a column that is added or filled differently fails here. The
    // times 1000 and 2000 are those of the source book and not the clock's, the tag is trimmed and
    // followed by the numbering flag, and the three planning columns stay null because the source
    // has no such figures.
    EXPECT_EQ(workRow, (Json{{"id", workId.toStdString()}, {"title", "Tide"}, {"author", "Lin"}, {"subtitle", "Short"},
                             {"summary", "A sea."}, {"cover_uri", "https://img.example.org/c.png"}, {"status", "draft"},
                             {"primary_genre", "long-novel"}, {"tags_json", R"(["悬疑","config:auto_chapter_numbering"])"},
                             {"word_count", words}, {"chapter_count", qint64(work.chapters.size())},
                             {"planned_word_count", nullptr}, {"planned_words_per_chapter", nullptr},
                             {"planned_chapter_count", nullptr}, {"revision", 1}, {"last_opened_at", nullptr},
                             {"source_type", "user"}, {"created_at", 1000}, {"updated_at", 2000}}));

    // Every chapter: a row naming its file, whose bytes hash as the receipt and the row say.
    const Json receipt = json::parse(*f.setting(legacyLocalWorkReceiptKey()));
    // The equal size matters for the search in the loop below: each expected entry must be found,
    // and with the counts equal there is no room for an extra one.
    ASSERT_EQ(receipt["files"].size(), work.chapters.size());
    EXPECT_EQ(receipt["workIds"], Json::array({workId.toStdString()}));
    EXPECT_EQ(receipt["metadataByWorkId"][workId.toStdString()],
              (Json{{"legacyWorkId", "w1"}, {"shortSummary", "Short"}, {"note", "n"}, {"tag", " 悬疑 "}, {"template", "t"},
                    {"sourceStatus", "s"}, {"sourceBookType", "novel"},
                    {"coverReference", " https://img.example.org/c.png "}}));
    // The keys are collected in the order they are stored and compared as a list, so this fixes
    // the order of the receipt's members as well as their names.
    QStringList members;
    for (const auto &[key, value] : receipt.items()) members.append(QString::fromStdString(key));
    EXPECT_EQ(members, QStringList({"schemaVersion", "state", "fingerprint", "completedAtMillis", "workIds", "files",
                                    "metadataByWorkId"}));
    // The receipt's time comes from the injected clock, which must still give the same value here
    // as it did during the import.
    EXPECT_EQ(receipt["completedAtMillis"], f.clock->nowMs());
    for (const auto &chapter : work.chapters) {
        const Json row = f.row(QStringLiteral("story_chapters"), chapter.targetChapterId);
        const QString relative = QStringLiteral("works/") + workId + QStringLiteral("/chapters/") + chapter.targetChapterId +
                                 QStringLiteral(".md");
        EXPECT_EQ(row["content_path"], relative.toStdString());
        EXPECT_EQ(row["content_format"], "markdown");
        // The row and the receipt are compared through different functions: the row's hash with
        // storyContentHash, the receipt's contentSha256 with a SHA-256 of the same markdown. A
        // change to one of them must not be carried over to the other.
        EXPECT_EQ(row["content_hash"], storyContentHash(chapter.markdown).toStdString());
        EXPECT_EQ(row["summary_source"], "import");
        EXPECT_EQ(row["kind"], legacyImportChapterKindStorage(chapter.kind).toStdString());
        // Volumes do not become parent chapters. The chapter list stays flat, and the grouping is
        // held by the rhythm graph checked further down.
        EXPECT_EQ(row["parent_id"], nullptr);
        EXPECT_EQ(row["last_edited_at"], chapter.updatedAt);
        EXPECT_EQ(f.read(relative), std::optional<QString>(chapter.markdown));
        const Json expectedFile{{"workId", workId.toStdString()}, {"chapterId", chapter.targetChapterId.toStdString()},
                                {"contentSha256", test::sha256Of(chapter.markdown).toStdString()},
                                {"relativePath", relative.toStdString()}};
        // Entries are searched for and not compared by index, so the order of files in the receipt
        // is left open.
        EXPECT_NE(std::find(receipt["files"].begin(), receipt["files"].end(), expectedFile), receipt["files"].end());
        // The application reads what the import wrote.
        EXPECT_EQ(blockingWait(f.story.repository->readChapterMarkdown(chapter.targetChapterId)),
                  std::optional<QString>(chapter.markdown));
    }
    ASSERT_EQ(work.ideas.size(), 1u);
    const Json idea = f.row(QStringLiteral("story_blocks"), work.ideas[0].targetBlockId);
    EXPECT_EQ(idea["kind"], "idea");
    // The payload is compared as text, so the order of its members and the absence of spaces count
    // too. The topic's sort of 40 is carried over as sortOrder, and its id is kept so the idea can
    // be traced to its source.
    EXPECT_EQ(idea["payload_json"], R"({"content":"Idea body","legacyMigration":{"legacyTopicId":"i1","sortOrder":40}})");
    EXPECT_EQ(idea["source_type"], "legacy_import");
    EXPECT_EQ(idea["source_ref_json"], R"(["legacy_work:w1","legacy_topic:i1"])");
    EXPECT_EQ(idea["source_hash"], nullptr);

    // Reads go through the repository here, because a row can hold the right values and still fail
    // to load as a work.
    const StoryWork listed = blockingWait(f.story.repository->getWorkOrThrow(workId));
    EXPECT_EQ(listed.title, QStringLiteral("Tide"));
    EXPECT_EQ(blockingWait(f.story.repository->listChapters(workId)).size(), qsizetype(work.chapters.size()));

    // The volumes became the rhythm tree the outline screens read.
    const std::optional<StoryGraph> graph = blockingWait(f.story.repository->findRhythmGraph(workId));
    ASSERT_TRUE(graph.has_value());
    EXPECT_EQ(graph->id, QStringLiteral("migration-rhythm-") + workId);
    const RhythmTreeOutline outline = RhythmTreeOutline::fromData(
        blockingWait(f.story.repository->listGraphBlocks(graph->id)),
        blockingWait(f.story.repository->getGraphBundle(graph->id)), listed);
    EXPECT_EQ(outline.root.title, QStringLiteral("Tide"));
    QStringList children;
    for (const auto &child : outline.root.children) children.append(child.title);
    // The primer's blank title has become 序, the volumes appear by their titles and not by their
    // chapters', and the afterword comes last. The comparison is ordered, so it also proves the
    // sort orders of the nodes.
    EXPECT_EQ(children, QStringList({"序", "Rise", "Fall", "后记"}));
    EXPECT_EQ(f.row(QStringLiteral("story_graph_nodes"),
                    QStringLiteral("migration-rhythm-node-migration-rhythm-beat-1-1-") + workId)["sort_order"],
              201);

    // Announced after the commit, so the bookshelf and chapter tree refresh.
    for (const char *table : {"story_works", "story_chapters", "story_blocks", "story_graphs", "story_graph_nodes",
                              "story_graph_edges", "app_settings_entries"}) {
        EXPECT_TRUE(tables.contains(QString::fromLatin1(table))) << table;
    }
    EXPECT_FALSE(anyStageLeft(f));
}

TEST(LegacyImportMaterializerTest, TheSamePlanTwiceWritesNothingAndReceiptsFollowTheRowsNotTheFiles) {
    const LegacyImportPlan plan =
        legacyPlanOf({legacyWork(QStringLiteral("a"), {bodyChapter(QStringLiteral("a1"), 0)}),
                      legacyWork(QStringLiteral("b"), {bodyChapter(QStringLiteral("b1"), 0)})});
    const LegacyImportPlan other = legacyPlanOf({legacyWork(QStringLiteral("c"), {bodyChapter(QStringLiteral("c1"), 0)})}, 'c');
    struct Row {
        const char *name;
        // Runs after the first import and before the second one, to change rows or files in the
        // way the row's name says.
        std::function<void(LegacyWriterFixture &)> between;
        // Points at one of the two plans declared above, which outlive the table of rows.
        const LegacyImportPlan *second;
        QString outcome;
        qint64 worksAfter;
    };
    const QString done = QStringLiteral("alreadyCompleted");
    // The outcome follows from the fingerprint and from how many of the receipt's rows are left.
    // With all of them present, the same plan is done and another plan is refused. With no work
    // left, the receipt is stale and either plan is imported. With a part missing, as when one of
    // two works or a single chapter row is gone, the import is refused, because importing again
    // would collide with what remains.
    const std::vector<Row> rows{
        {"the same plan again", [](LegacyWriterFixture &) {}, &plan, done, 2},
        {"another plan under the key", [](LegacyWriterFixture &) {}, &other,
         importCode("different_legacy_import_already_completed"), 2},
        {"an imported chapter edited since",
         [](LegacyWriterFixture &f) { f.write(QStringLiteral("works/work-a/chapters/a1.md"), QStringLiteral("edited")); },
         &plan, done, 2},
        {"both works deleted: imported anew",
         [](LegacyWriterFixture &f) {
             // The same plan brings the same ids back, so its chapter rows have to go too, or the
             // second run would stop at a chapter id collision. The SQL touches no files: the
             // bodies from the first import are still on disk, and the import must cope with
             // finding them there.
             f.story.exec(QStringLiteral("DELETE FROM story_chapters"));
             f.story.exec(QStringLiteral("DELETE FROM story_graphs"));
             f.story.exec(QStringLiteral("DELETE FROM story_works"));
         },
         &plan, QStringLiteral("materialized"), 2},
        {"both works deleted, another plan", [](LegacyWriterFixture &f) { f.story.exec(QStringLiteral("DELETE FROM story_works")); },
         &other, QStringLiteral("materialized"), 1},
        {"one of two works deleted",
         [](LegacyWriterFixture &f) { f.story.exec(QStringLiteral("DELETE FROM story_works WHERE id = 'work-a'")); }, &plan,
         importCode("legacy_import_receipt_rows_missing"), 1},
        {"a chapter row deleted",
         [](LegacyWriterFixture &f) { f.story.exec(QStringLiteral("DELETE FROM story_chapters WHERE id = 'b1'")); }, &plan,
         importCode("legacy_import_receipt_rows_missing"), 2},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        LegacyWriterFixture f;
        const auto materializer = f.materializer();
        blockingWait(materializer->materialize(plan));
        row.between(f);
        // Taken after the change and not before it, so that the comparison below measures what the
        // second run did and not what the change did.
        const QStringList filesBefore = f.workspaceFiles();
        QString outcome;
        try {
            const auto result = blockingWait(materializer->materialize(*row.second));
            // A status other than materialized is read as already completed. A refusal arrives as
            // an exception, whose text carries the code, so all three kinds of outcome end up in
            // one string to compare.
            outcome = result.status == LegacyImportMaterializationStatus::materialized ? QStringLiteral("materialized") : done;
        } catch (const AppException &error) {
            outcome = error.toString();
        }
        EXPECT_EQ(outcome, row.outcome);
        EXPECT_EQ(f.rows("story_works"), row.worksAfter);
        EXPECT_FALSE(anyStageLeft(f));
        if (outcome != QStringLiteral("materialized")) EXPECT_EQ(f.workspaceFiles(), filesBefore);
        const Json receipt = json::parse(*f.setting(legacyLocalWorkReceiptKey()));
        // The receipt must name the import whose rows are in the database: the second plan's
        // fingerprint if it was written, otherwise still the first one's. A refused import that
        // overwrote the receipt would be caught here.
        EXPECT_EQ(receipt["fingerprint"].get<std::string>(),
                  (outcome == QStringLiteral("materialized") ? *row.second : plan).fingerprint().toStdString());
    }
}

TEST(LegacyImportMaterializerTest, ADamagedReceiptIsRefusedWithItsCodeAndNothingIsWritten) {
    const LegacyImportPlan plan = legacyPlanOf({legacyWork(QStringLiteral("a"), {bodyChapter(QStringLiteral("a1"), 0)})});
    const std::string fp = plan.fingerprint().toStdString();
    // Builds a receipt of the right form and lets the caller spoil one thing, so a refusal can be
    // put down to that one change. That the unspoiled form is readable shows further down, where
    // receipts with a bad path or work id get past the parsing and fail at the file checks.
    auto receipt = [&fp](const std::function<void(Json &)> &change) {
        Json value{{"schemaVersion", 1},
                   {"state", "completed"},
                   {"fingerprint", fp},
                   {"completedAtMillis", 5},
                   {"workIds", Json::array({"work-a"})},
                   {"files", Json::array({Json{{"workId", "work-a"},
                                               {"chapterId", "a1"},
                                               {"contentSha256", test::sha256Of(QStringLiteral("text")).toStdString()},
                                               {"relativePath", "works/work-a/chapters/a1.md"}}})},
                   {"metadataByWorkId", Json{{"work-a", Json{{"legacyWorkId", "a"}}}}}};
        change(value);
        return QString::fromStdString(value.dump());
    };
    // Brackets that balance, so the depth itself is what is tested. A parser that recursed once
    // per level could run out of stack, and the expected result is the ordinary code for an
    // invalid receipt, not a crash.
    const QString deep = QString(100000, QLatin1Char('[')) + QString(100000, QLatin1Char(']'));
    const QString invalid = importCode("legacy_import_receipt_invalid");
    struct Row {
        const char *name;
        QString stored;
        QString code;
    };
    // Covers text that does not parse as well as receipts that parse but have a wrong version,
    // state, type, missing member or blank fingerprint. All of them share one code, so a caller
    // need not tell them apart.
    const std::vector<Row> rows{
        {"not JSON", QStringLiteral("{receipt"), invalid},
        {"nested 100,000 deep", deep, invalid},
        {"schema 2", receipt([](Json &v) { v["schemaVersion"] = 2; }), invalid},
        {"pending", receipt([](Json &v) { v["state"] = "pending"; }), invalid},
        {"time as text", receipt([](Json &v) { v["completedAtMillis"] = "1"; }), invalid},
        {"numeric work id", receipt([](Json &v) { v["workIds"] = Json::array({1}); }), invalid},
        {"file without its path", receipt([](Json &v) { v["files"][0].erase("relativePath"); }), invalid},
        {"metadata not text", receipt([](Json &v) { v["metadataByWorkId"]["work-a"]["note"] = 3; }), invalid},
        {"blank fingerprint", receipt([](Json &v) { v["fingerprint"] = ""; }), invalid},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        LegacyWriterFixture f;
        // The work that the receipt names exists, so the receipt cannot be taken for a stale one
        // whose works have been deleted, which would be imported anew.
        f.story.exec(QStringLiteral("INSERT INTO story_works (id, title, created_at, updated_at) VALUES ('work-a', 'Kept', 1, 1)"));
        f.putSetting(legacyLocalWorkReceiptKey(), row.stored);
        const auto materializer = f.materializer();
        // Import, replace and mapping must agree on what a readable receipt is. If one of them
        // were more lenient, it could act on a receipt that the others refuse.
        EXPECT_EQ(failureOf(materializer->materialize(plan)), row.code);
        EXPECT_EQ(failureOf(materializer->replaceCompletedImport(plan)), row.code);
        EXPECT_EQ(failureOf(materializer->readCompletedWorkMapping()), row.code);
        EXPECT_EQ(f.rows("story_chapters"), 0);
        // The damaged text is kept character for character. It is the remaining record of an
        // earlier import, so a refusal must not erase or rewrite it.
        EXPECT_EQ(f.setting(legacyLocalWorkReceiptKey()), std::optional<QString>(row.stored));
        EXPECT_TRUE(f.workspaceFiles().isEmpty());
    }

    // Paths and ids that only matter once files are about to move: the replace checks them.
    struct FileRow {
        const char *name;
        std::function<void(Json &)> change;
        QString code;
    };
    // The first entry has a path that leaves the workspace and names a database file, and gets the
    // same code as a missing or changed body. The second has a work id of two dots and gets the
    // file store's own exception, so the two are stopped by different checks.
    const std::vector<FileRow> fileRows{
        {"a path out of the workspace", [](Json &v) { v["files"][0]["relativePath"] = "../../app_loom.sqlite"; },
         importCode("legacy_import_receipt_files_missing_or_changed")},
        {"a work id ..", [](Json &v) { v["files"][0]["workId"] = ".."; },
         QStringLiteral("LegacyImportFileException(invalid_target_identifier)")},
    };
    for (const FileRow &row : fileRows) {
        SCOPED_TRACE(row.name);
        LegacyWriterFixture f;
        const auto materializer = f.materializer();
        // A real import comes first, so that the rows and the body file exist and the altered file
        // entry is what stands in the way of the replace.
        blockingWait(materializer->materialize(plan));
        const QString stored = receipt(row.change);
        f.putSetting(legacyLocalWorkReceiptKey(), stored);
        EXPECT_EQ(failureOf(materializer->replaceCompletedImport(plan)), row.code);
        // A replace moves the earlier files aside before it publishes new ones. The body, the
        // database file and the chapter row must all be untouched, which shows that the check
        // comes before any move.
        EXPECT_EQ(f.read(QStringLiteral("works/work-a/chapters/a1.md")), std::optional<QString>(QStringLiteral("text")));
        EXPECT_TRUE(QFileInfo::exists(f.story.database->filePath()));
        EXPECT_EQ(f.rows("story_chapters"), 1);
    }
}

TEST(LegacyImportMaterializerTest, TheMappingNeedsOneDistinctLegacyWorkPerWork) {
    LegacyWriterFixture f;
    const auto materializer = f.materializer();
    // No receipt is an ordinary state and gives an empty result, unlike a damaged receipt, which
    // throws.
    EXPECT_EQ(blockingWait(materializer->readCompletedWorkMapping()), std::nullopt);
    const LegacyImportPlan plan =
        legacyPlanOf({legacyWork(QStringLiteral("a"), {bodyChapter(QStringLiteral("a1"), 0)}),
                      legacyWork(QStringLiteral("b"), {bodyChapter(QStringLiteral("b1"), 0)})});
    blockingWait(materializer->materialize(plan));
    const auto mapping = blockingWait(materializer->readCompletedWorkMapping());
    ASSERT_TRUE(mapping.has_value());
    // The map runs from the legacy id to the target id, the reverse of the receipt's metadata,
    // which is keyed by the target work.
    EXPECT_EQ(mapping->targetWorkIdByLegacyWorkId,
              (QMap<QString, QString>{{QStringLiteral("a"), QStringLiteral("work-a")}, {QStringLiteral("b"), QStringLiteral("work-b")}}));
    // An edited chapter still maps: the file belongs to the author now.
    f.write(QStringLiteral("works/work-a/chapters/a1.md"), QStringLiteral("edited"));
    EXPECT_TRUE(blockingWait(materializer->readCompletedWorkMapping()).has_value());

    Json receipt = json::parse(*f.setting(legacyLocalWorkReceiptKey()));
    // Both works now claim the legacy id a. In a map keyed by legacy id one of them would
    // overwrite the other, so the receipt is refused instead of giving a mapping that has quietly
    // lost a work.
    receipt["metadataByWorkId"]["work-b"]["legacyWorkId"] = "a";
    f.putSetting(legacyLocalWorkReceiptKey(), QString::fromStdString(receipt.dump()));
    EXPECT_EQ(failureOf(materializer->readCompletedWorkMapping()), importCode("legacy_import_receipt_invalid"));
    // The receipt still lists two works but has metadata for one, so work-b has no legacy id to
    // map from. A partial mapping would hide that, and the whole receipt is refused.
    receipt["metadataByWorkId"].erase("work-b");
    f.putSetting(legacyLocalWorkReceiptKey(), QString::fromStdString(receipt.dump()));
    EXPECT_EQ(failureOf(materializer->readCompletedWorkMapping()), importCode("legacy_import_receipt_invalid"));
}

TEST(LegacyImportMaterializerTest, WorkRowsKeepTrimmedTagsRemoteCoversAndEveryChapterKind) {
    struct Row {
        const char *tag;
        const char *cover;
        Json tags;
        Json coverUri;
    };
    // A cover is kept when it is an http or https address with a host, after trimming. The ftp
    // address, the local path, the https address without a host and the plain text all become
    // null. A blank tag adds no entry, so such a work has the numbering flag as its one tag.
    const std::vector<Row> rows{
        {"  悬疑  ", " http://img.example.org/a.png ", Json::array({"悬疑", "config:auto_chapter_numbering"}),
         "http://img.example.org/a.png"},
        {"   ", "ftp://img.example.org/a.png", Json::array({"config:auto_chapter_numbering"}), nullptr},
        {"", "/sdcard/cover.png", Json::array({"config:auto_chapter_numbering"}), nullptr},
        {"", "https:///nohost.png", Json::array({"config:auto_chapter_numbering"}), nullptr},
        {"", "not a uri at all", Json::array({"config:auto_chapter_numbering"}), nullptr},
    };
    std::vector<LegacyWorkImportPlan> works;
    // The index is part of every id, since work ids and chapter ids must each be distinct within a
    // plan. Work w0 gets the chapters w0p, w0c and w0x and becomes the row work-w0.
    for (size_t i = 0; i < rows.size(); ++i) {
        const QString id = QStringLiteral("w") + QString::number(i);
        LegacyWorkImportPlan work = legacyWork(
            id, {legacyChapter(id + QStringLiteral("p"), Kind::preface, -1, QStringLiteral("序"), QStringLiteral("one two")),
                 bodyChapter(id + QStringLiteral("c"), 0, QStringLiteral("三个字")),
                 legacyChapter(id + QStringLiteral("x"), Kind::appendix, 1, QStringLiteral("附录"), QStringLiteral("end"))});
        work.preservedMetadata.tag = QString::fromUtf8(rows[i].tag);
        work.preservedMetadata.coverReference = QString::fromUtf8(rows[i].cover);
        // One work differs in genre, so the value stored for each genre is checked within the same
        // import.
        if (i == 1) work.genre = LegacyImportTargetGenre::ebook;
        works.push_back(std::move(work));
    }
    // A blocked work beside ready ones is left out without failing the others. A plan in which no
    // work is ready is refused, as the next test shows.
    LegacyWorkImportPlan blocked = legacyWork(QStringLiteral("blocked"), {});
    blocked.status = LegacyImportWorkStatus::blocked;
    works.push_back(blocked);
    LegacyWriterFixture f;
    blockingWait(f.materializer()->materialize(legacyPlanOf(works)));
    for (size_t i = 0; i < rows.size(); ++i) {
        const Json work = f.row(QStringLiteral("story_works"), QStringLiteral("work-w") + QString::number(i));
        EXPECT_EQ(json::parse(QString::fromStdString(work["tags_json"].get<std::string>())), rows[i].tags) << i;
        EXPECT_EQ(work["cover_uri"], rows[i].coverUri) << i;
        EXPECT_EQ(work["chapter_count"], 3) << i;
        // Prefaces and appendices count like body chapters: two words in "one two", three for the
        // three Chinese characters and one for "end" make 6. The chapter titles are not included.
        EXPECT_EQ(work["word_count"], 2 + 3 + 1) << i;
        EXPECT_EQ(work["primary_genre"], i == 1 ? "ebook" : "long-novel") << i;
    }
    EXPECT_EQ(f.row(QStringLiteral("story_works"), QStringLiteral("work-blocked")), nullptr);
}

TEST(LegacyImportMaterializerTest, PlansAndTargetsAreCheckedBeforeAnyFileIsWritten) {
    LegacyWorkImportPlan blocked = legacyWork(QStringLiteral("a"), {bodyChapter(QStringLiteral("a1"), 0)});
    blocked.status = LegacyImportWorkStatus::blocked;
    const LegacyWorkImportPlan a = legacyWork(QStringLiteral("a"), {bodyChapter(QStringLiteral("a1"), 0)});
    LegacyWorkImportPlan sameTarget = legacyWork(QStringLiteral("b"), {bodyChapter(QStringLiteral("b1"), 0)});
    // The legacy works differ but would land on the same row, which must be noticed within the
    // plan, before the database is consulted.
    sameTarget.targetWorkId = a.targetWorkId;
    // The chapter id a1 is used by two different works. Chapter ids are unique across all works
    // and not just within one, so this is refused although the two files would lie in different
    // folders.
    const LegacyWorkImportPlan sameChapter = legacyWork(QStringLiteral("b"), {bodyChapter(QStringLiteral("a1"), 0)});
    struct Row {
        const char *name;
        LegacyImportPlan plan;
        // SQL to run before the import, or an empty string for none.
        const char *existing;
        QString code;
    };
    // The first three plans are wrong in themselves and fail on an empty database. The last two
    // are sound and fail because of a row that is already there. The existing chapter belongs to
    // another work, x, and still collides, since the chapter id alone decides.
    const std::vector<Row> rows{
        {"all blocked", legacyPlanOf({blocked}), "", importCode("legacy_import_no_ready_works")},
        {"two works, one target", legacyPlanOf({a, sameTarget}), "", importCode("duplicate_target_work_id")},
        {"one chapter id twice", legacyPlanOf({a, sameChapter}), "", importCode("duplicate_target_chapter_id")},
        {"the work exists", legacyPlanOf({a}),
         "INSERT INTO story_works (id, title, created_at, updated_at) VALUES ('work-a', 'Mine', 1, 1)",
         importCode("target_work_id_collision")},
        {"the chapter exists", legacyPlanOf({a}),
         "INSERT INTO story_chapters (id, work_id, title, sort_order, created_at, updated_at) VALUES ('a1', 'x', 'Mine', 0, 1, 1)",
         importCode("target_chapter_id_collision")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        LegacyWriterFixture f;
        // Looks at the first character, so an empty string skips the statement.
        if (*row.existing) f.story.exec(QString::fromLatin1(row.existing));
        EXPECT_EQ(failureOf(f.materializer()->materialize(row.plan)), row.code);
        // Files are written before the transaction begins, so a collision found late would mean
        // taking them back. An empty workspace is what is wanted after each refusal, but on its
        // own it would also fit a write that was undone.
        EXPECT_TRUE(f.workspaceFiles().isEmpty());
        EXPECT_EQ(f.setting(legacyLocalWorkReceiptKey()), std::nullopt);
    }

    // The key ends in the plan's fingerprint, which must be 64 hexadecimal digits in lower case.
    // The same digits in upper case are refused, because they would otherwise make a second key
    // for the same import.
    EXPECT_EQ(legacyCloudFileWorkReceiptKey(QString(64, QLatin1Char('f'))),
              QStringLiteral("migration.legacy.dav_odure.cloud-file.work.") + QString(64, QLatin1Char('f')));
    EXPECT_THROW(legacyCloudFileWorkReceiptKey(QString(64, QLatin1Char('F'))), ArgumentError);
    LegacyWriterFixture f;
    // The key is refused when the materializer is created, before any import runs. A key with a
    // leading space is refused too and not trimmed, as a trimmed key would differ from the one the
    // caller goes on to use.
    for (const QString &key : {QString(), QStringLiteral("  "), QStringLiteral(" key")}) {
        try {
            f.materializer(key);
            // Reached if no exception came. Without this line a key that was accepted would let
            // the test pass.
            ADD_FAILURE() << "accepted a bad key";
        } catch (const ArgumentError &error) {
            EXPECT_EQ(error.name(), QStringLiteral("receiptKey"));
            EXPECT_EQ(error.message(), QStringLiteral("must be a non-empty key"));
        }
    }
}

namespace {

using Step = LegacyImportMaterializer::Step;

const char *stepName(Step step) {
    // The switch has no default, so a compiler can warn when a new step lacks a name here. The
    // return after it serves values outside the enumeration.
    switch (step) {
    case Step::validate: return "validate";
    case Step::readReceipt: return "readReceipt";
    case Step::afterReceiptRead: return "afterReceiptRead";
    case Step::checkTargets: return "checkTargets";
    case Step::stage: return "stage";
    case Step::hold: return "hold";
    case Step::publish: return "publish";
    case Step::buildReceipt: return "buildReceipt";
    case Step::transaction: return "transaction";
    case Step::commit: return "commit";
    case Step::finish: return "finish";
    }
    return "?";
}

// Makes a hook that fails at one step with an ordinary error, which the materializer is expected
// to clean up after. The step is held by the lambda and not by the coroutine's frame, so the
// stored hook must live until the call it started has finished. The co_return is needed to make
// the lambda a coroutine.
LegacyImportMaterializer::StepHook failAt(Step target) {
    return [target](Step step) -> QCoro::Task<> {
        if (step == target) throw StateError(QStringLiteral("injected"));
        co_return;
    };
}

// Built like failAt, but what it throws stands for the process ending: the materializer does no
// cleaning up for it, so staged, held and published files stay where they are until something
// settles them.
LegacyImportMaterializer::StepHook crashAt(Step target) {
    return [target](Step step) -> QCoro::Task<> {
        if (step == target) throw LegacyImportMaterializer::SimulatedCrash{};
        co_return;
    };
}

// A real store whose file rollbacks fail.
class FailingRollbackStore : public LegacyImportFileStoreIo {
public:
    using LegacyImportFileStoreIo::LegacyImportFileStoreIo;
    // Chooses which of the two ways back is broken. When false, taking back published files throws
    // and restoring held ones works; when true, it is the other way round. A test thus breaks one
    // of them while the other still runs the real code.
    bool failRestore = false;
    QCoro::Task<> rollbackPublished(LegacyPublishedImportFiles published) override {
        if (!failRestore) throw StateError(QStringLiteral("disk gone"));
        co_await LegacyImportFileStoreIo::rollbackPublished(std::move(published));
    }
    QCoro::Task<> restoreHeldFiles(QString planFingerprint) override {
        if (failRestore) throw StateError(QStringLiteral("disk gone"));
        co_await LegacyImportFileStoreIo::restoreHeldFiles(std::move(planFingerprint));
    }
};

// The earlier of two imports with the same work and chapter ids. Compared with newImport, a1 has
// another body, a2 is identical and a3 is missing, so a replace has to change one file, keep the
// content of another and add a third.
LegacyImportPlan oldImport() {
    LegacyWorkImportPlan work = legacyWork(QStringLiteral("a"), {bodyChapter(QStringLiteral("a1"), 0, QStringLiteral("old body"), QStringLiteral("V")),
                                                                 bodyChapter(QStringLiteral("a2"), 1, QStringLiteral("same"), QStringLiteral("V"))});
    work.title = QStringLiteral("Old");
    return legacyPlanOf({work}, 'a');
}

// The differing title lets importState tell from the work row which import it is looking at.
LegacyImportPlan newImport() {
    LegacyWorkImportPlan work = legacyWork(QStringLiteral("a"), {bodyChapter(QStringLiteral("a1"), 0, QStringLiteral("new body"), QStringLiteral("V")),
                                                                 bodyChapter(QStringLiteral("a2"), 1, QStringLiteral("same"), QStringLiteral("V")),
                                                                 bodyChapter(QStringLiteral("a3"), 2, QStringLiteral("added"), QStringLiteral("V"))});
    work.title = QStringLiteral("New");
    return legacyPlanOf({work}, 'b');
}

// Which import the workspace and database hold, whole: "old", "new", or what is wrong.
QString importState(LegacyWriterFixture &f) {
    // The row and the receipt are read first, since they decide what everything else is compared
    // with. If either is missing, there is no import to judge.
    const Json work = f.row(QStringLiteral("story_works"), QStringLiteral("work-a"));
    const std::optional<QString> receipt = f.setting(legacyLocalWorkReceiptKey());
    if (work.is_null() || !receipt) return QStringLiteral("rows missing");
    // The title picks the expected plan, and then the receipt, every body, every row's hash and
    // both counts must match that plan. A mixture, such as a new title with an old body, therefore
    // gives a message and never "old" or "new".
    const bool isNew = work["title"] == "New";
    const LegacyImportPlan plan = isNew ? newImport() : oldImport();
    if (json::parse(*receipt)["fingerprint"].get<std::string>() != plan.fingerprint().toStdString()) {
        return QStringLiteral("receipt of the other import");
    }
    QStringList expectedFiles;
    for (const auto &chapter : plan.works()[0].chapters) {
        const QString relative = QStringLiteral("works/work-a/chapters/") + chapter.targetChapterId + QStringLiteral(".md");
        expectedFiles.append(relative);
        if (f.read(relative) != std::optional<QString>(chapter.markdown)) return relative + QStringLiteral(" differs");
        if (f.row(QStringLiteral("story_chapters"), chapter.targetChapterId)["content_hash"] !=
            storyContentHash(chapter.markdown).toStdString()) {
            return chapter.targetChapterId + QStringLiteral(" row differs");
        }
    }
    // Counts the whole table, so a chapter row left over from the other import is noticed although
    // the loop above looks up just the expected ids.
    if (f.rows("story_chapters") != qint64(expectedFiles.size())) return QStringLiteral("chapter rows differ");
    // The lists must be equal and not merely contain each other's entries. A body such as a3.md
    // left over after a return to the old import shows up here.
    if (f.workspaceFiles() != expectedFiles) return QStringLiteral("files: ") + f.workspaceFiles().join(QLatin1Char(' '));
    return isNew ? QStringLiteral("new") : QStringLiteral("old");
}

} // namespace

TEST(LegacyImportMaterializerTest, AFailedImportLeavesNoRowReceiptFileOrStage) {
    const LegacyImportPlan plan = newImport();
    // The finish step is left out because the rows are committed by then, and an import that ends
    // there counts as done. The commit step is included: its hook runs before the commit itself,
    // so a failure there must still undo everything.
    for (Step step : {Step::validate, Step::readReceipt, Step::afterReceiptRead, Step::checkTargets, Step::stage,
                      Step::publish, Step::buildReceipt, Step::transaction, Step::commit}) {
        SCOPED_TRACE(stepName(step));
        LegacyWriterFixture f;
        const auto materializer = f.materializer();
        materializer->setStepHookForTesting(failAt(step));
        EXPECT_EQ(failureOf(materializer->materialize(plan)), QStringLiteral("injected"));
        // One sum over the tables: counts cannot be negative, so a total of 0 means that each of
        // them is empty.
        EXPECT_EQ(f.rows("story_works") + f.rows("story_chapters") + f.rows("story_graphs") + f.rows("app_settings_entries"), 0);
        EXPECT_TRUE(f.workspaceFiles().isEmpty()) << f.workspaceFiles().join(QLatin1Char(' ')).toStdString();
    }

    {
        // An idea id that is taken fails the transaction; every published file goes again.
        LegacyWorkImportPlan work = legacyWork(QStringLiteral("a"), {bodyChapter(QStringLiteral("a1"), 0)});
        // The idea's block id is not among the targets checked in advance, so the clash with the
        // existing row appears when the idea is inserted, after the chapter file has been
        // published.
        work.ideas.push_back(LegacyIdeaImportPlan{QStringLiteral("taken"), QStringLiteral("t1"), QStringLiteral("Idea"), {}, {}, 0, 1, 1});
        LegacyWriterFixture f;
        f.story.exec(QStringLiteral("INSERT INTO story_blocks (id, work_id, kind, created_at, updated_at) VALUES ('taken', 'x', 'idea', 1, 1)"));
        // The text of the error comes from the database, so the test asks just that there was a
        // failure and does not fix its wording.
        EXPECT_NE(failureOf(f.materializer()->materialize(legacyPlanOf({work}))), QStringLiteral("no failure"));
        EXPECT_EQ(f.rows("story_works") + f.rows("story_chapters") + f.rows("app_settings_entries"), 0);
        EXPECT_TRUE(f.workspaceFiles().isEmpty());

        // The same, when the files cannot be taken back: they stay, and the code says so.
        LegacyWriterFixture g;
        // The store is exchanged before the materializer is made from the fixture, so that the
        // import uses it. With failRestore left false, it is the taking back of published files
        // that throws. The root is copied into the lambda, which therefore needs no reference to
        // the fixture.
        g.files = std::make_shared<FailingRollbackStore>(
            [root = g.story.workspaceRoot()]() -> QCoro::Task<QString> { co_return root; });
        g.story.exec(QStringLiteral("INSERT INTO story_blocks (id, work_id, kind, created_at, updated_at) VALUES ('taken', 'x', 'idea', 1, 1)"));
        // Two things have gone wrong, and this code replaces the database's own error, because it
        // tells the caller that files without rows may remain in the workspace.
        EXPECT_EQ(failureOf(g.materializer()->materialize(legacyPlanOf({work}))),
                  importCode("database_commit_and_file_rollback_failed"));
        EXPECT_EQ(g.rows("story_works") + g.rows("app_settings_entries"), 0);
        EXPECT_TRUE(g.workspaceFiles().contains(QStringLiteral("works/work-a/chapters/a1.md")));
        // They stay noted, and the next start takes back the body no row names.
        const auto store = std::make_shared<LegacyImportFileStoreIo>(
            [root = g.story.workspaceRoot()]() -> QCoro::Task<QString> { co_return root; });
        // Uses a store that works, on the same folder and database, as a restart would. The
        // chapter table has no row for a1, so its body is removed.
        blockingWait(settleInterruptedLegacyImports(g.story.database, store, g.clock));
        EXPECT_TRUE(g.workspaceFiles().isEmpty()) << g.workspaceFiles().join(QLatin1Char(' ')).toStdString();
    }
    {
        // Another import completes under the key between the first read and the transaction.
        LegacyWriterFixture f;
        const auto materializer = f.materializer();
        // The first read has found no receipt by this point, and the hook then writes one that is
        // well formed but belongs to another import. The import can notice this only by reading
        // the receipt again within the transaction; relying on the first read, it would overwrite
        // the other import's receipt.
        materializer->setStepHookForTesting([&f](Step step) -> QCoro::Task<> {
            if (step == Step::afterReceiptRead) {
                f.putSetting(legacyLocalWorkReceiptKey(),
                             QStringLiteral(R"({"schemaVersion":1,"state":"completed","fingerprint":"x","completedAtMillis":1,)"
                                            R"("workIds":["elsewhere"],"files":[],"metadataByWorkId":{}})"));
            }
            co_return;
        });
        EXPECT_EQ(failureOf(materializer->materialize(plan)), importCode("legacy_import_completed_concurrently"));
        EXPECT_EQ(f.rows("story_works") + f.rows("story_chapters"), 0);
        EXPECT_TRUE(f.workspaceFiles().isEmpty());
    }
}

TEST(LegacyImportMaterializerTest, AReplaceLandsWholeOrLeavesTheEarlierImportWholeAfterAnyFailureOrCrash) {
    const QString peopleReceipt = QStringLiteral(R"({"kept":"until the replace commits"})");
    // Leaves the fixture with the old import, a people receipt and a block that no plan contains,
    // and confirms the starting state so that a later "old" is known to mean unchanged.
    auto prepared = [&peopleReceipt](LegacyWriterFixture &f) {
        blockingWait(f.materializer()->materialize(oldImport()));
        f.putSetting(legacyLocalPeopleReceiptKey(), peopleReceipt);
        // Rows the author added later go with the replace, as the warning says.
        f.story.exec(QStringLiteral("INSERT INTO story_blocks (id, work_id, kind, created_at, updated_at) VALUES ('note', 'work-a', 'idea', 1, 1)"));
        EXPECT_EQ(importState(f), QStringLiteral("old"));
    };
    {
        LegacyWriterFixture f;
        prepared(f);
        EXPECT_EQ(blockingWait(f.materializer()->replaceCompletedImport(newImport())).status,
                  LegacyImportMaterializationStatus::materialized);
        EXPECT_EQ(importState(f), QStringLiteral("new"));
        // The people receipt belongs to the import that was replaced, so it goes with it. The
        // failure rows below check the other side, that it stays as long as the replace has not
        // committed.
        EXPECT_EQ(f.setting(legacyLocalPeopleReceiptKey()), std::nullopt);
        EXPECT_EQ(f.row(QStringLiteral("story_blocks"), QStringLiteral("note")), nullptr);
        // Both imports have a volume and so a rhythm graph. A count of one means that the earlier
        // graph was removed and not left beside the new one.
        EXPECT_EQ(f.rows("story_graphs"), 1);
    }
    struct Row {
        Step step;
        bool crash;
        // The state expected after settling, for failures as well as for crashes.
        const char *afterRestart;
    };
    // The commit is the dividing line. A failure or crash at any listed step up to and including
    // the commit hook gives the old import back, since that hook runs before the commit. A crash
    // at finish comes after it, so the new import stands and settling just has to clear the held
    // files away.
    const std::vector<Row> rows{
        {Step::checkTargets, false, "old"}, {Step::stage, false, "old"},      {Step::hold, false, "old"},
        {Step::publish, false, "old"},      {Step::buildReceipt, false, "old"}, {Step::transaction, false, "old"},
        {Step::commit, false, "old"},       {Step::hold, true, "old"},          {Step::publish, true, "old"},
        {Step::transaction, true, "old"},   {Step::commit, true, "old"},        {Step::finish, true, "new"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(stepName(row.step)) + (row.crash ? " crash" : " failure"));
        LegacyWriterFixture f;
        prepared(f);
        const auto materializer = f.materializer();
        materializer->setStepHookForTesting(row.crash ? crashAt(row.step) : failAt(row.step));
        // After a crash the state is not checked at once, as held and published files may be mixed
        // at that point. After an ordinary failure it must be "old" straight away, before any
        // settling, because the materializer itself has to put things back.
        if (row.crash) {
            EXPECT_THROW(blockingWait(materializer->replaceCompletedImport(newImport())), LegacyImportMaterializer::SimulatedCrash);
        } else {
            EXPECT_EQ(failureOf(materializer->replaceCompletedImport(newImport())), QStringLiteral("injected"));
            EXPECT_EQ(importState(f), QStringLiteral("old"));
            EXPECT_EQ(f.setting(legacyLocalPeopleReceiptKey()), std::optional<QString>(peopleReceipt));
        }
        // The next start settles what a crash left held.
        blockingWait(f.materializer()->settleInterruptedReplaces());
        // For the failure rows this also shows that settling a workspace with nothing left to
        // settle changes nothing.
        EXPECT_EQ(importState(f), QString::fromLatin1(row.afterRestart));
        EXPECT_FALSE(anyStageLeft(f));
    }
    {
        // Moving the held files back fails: they stay held, and the next start restores them.
        LegacyWriterFixture f;
        prepared(f);
        auto failing = std::make_shared<FailingRollbackStore>(
            [root = f.story.workspaceRoot()]() -> QCoro::Task<QString> { co_return root; });
        // Breaks the restoring of held files while the taking back of new ones still works, so the
        // failure leaves the old bodies in the held folder.
        failing->failRestore = true;
        LegacyImportMaterializer materializer(f.story.database, failing, f.clock, legacyLocalWorkReceiptKey());
        // At the commit step the old files are held and the new ones published, so there is
        // something to undo on disk. An earlier step such as checkTargets would have no held
        // files.
        materializer.setStepHookForTesting(failAt(Step::commit));
        EXPECT_EQ(failureOf(materializer.replaceCompletedImport(newImport())),
                  importCode("database_commit_and_file_rollback_failed"));
        // Here a folder left behind is what is wanted: it holds the only copies of the old bodies,
        // and deleting it after the failed restore would lose them.
        EXPECT_TRUE(anyStageLeft(f));
        blockingWait(f.materializer()->settleInterruptedReplaces());
        EXPECT_EQ(importState(f), QStringLiteral("old"));
    }
    {
        // An edited chapter is never replaced: the author's words stay.
        LegacyWriterFixture f;
        prepared(f);
        f.write(QStringLiteral("works/work-a/chapters/a1.md"), QStringLiteral("my edit"));
        // The file's hash no longer matches the one in the receipt. A repeated import ignores such
        // an edit because it writes nothing, but a replace would overwrite the words, so for a
        // replace the edit is a reason to stop.
        EXPECT_EQ(failureOf(f.materializer()->replaceCompletedImport(newImport())),
                  importCode("legacy_import_receipt_files_missing_or_changed"));
        EXPECT_EQ(f.read(QStringLiteral("works/work-a/chapters/a1.md")), std::optional<QString>(QStringLiteral("my edit")));
    }
    {
        // Without a receipt a replace is an import.
        LegacyWriterFixture f;
        // Nothing has been imported here, so there is nothing to hold aside, and the call must end
        // in the same state as a first import.
        blockingWait(f.materializer()->replaceCompletedImport(newImport()));
        EXPECT_EQ(importState(f), QStringLiteral("new"));
    }
}

TEST(LegacyImportMaterializerTest, VolumesBecomeARhythmTreeWithItsIdsOrdersAndDefaults) {
    const QString v1 = QStringLiteral("Rise");
    const QString v2 = QStringLiteral("Fall");
    std::vector<LegacyChapterImportPlan> volumes;
    // Indexes 0 to 2 go to the first volume and 3 to 9 to the second, which gives stages of three
    // and seven chapters.
    for (int i = 0; i < 10; ++i) volumes.push_back(bodyChapter(QStringLiteral("v") + QString::number(i), i, QStringLiteral("x"), i < 3 ? v1 : v2));
    LegacyWorkImportPlan twoVolumes = legacyWork(QStringLiteral("vol"), volumes);

    // Holds the cases for titles and counts: a title of spaces, a null title, a title with spaces
    // around it, a code block and an ideographic space. The two body chapters share one volume, so
    // a tree is built.
    LegacyWorkImportPlan ancillary = legacyWork(
        QStringLiteral("anc"),
        {legacyChapter(QStringLiteral("p"), Kind::preface, -1, QStringLiteral("   "), QStringLiteral("before")),
         bodyChapter(QStringLiteral("b1"), 0, QStringLiteral("ab c\n```\ncode here\n```\n字"), v1),
         bodyChapter(QStringLiteral("b2"), 1, QStringLiteral(" d\u3000e "), v1),
         legacyChapter(QStringLiteral("x1"), Kind::appendix, 2, QString(), QStringLiteral("after")),
         legacyChapter(QStringLiteral("x2"), Kind::appendix, 3, QStringLiteral(" 附录 "), QStringLiteral("after"))});
    // Its one chapter names no volume, so there is nothing to build a tree from.
    LegacyWorkImportPlan plain = legacyWork(QStringLiteral("plain"), {bodyChapter(QStringLiteral("n1"), 0)});
    // The preface names a volume, but there is no body chapter in it. Ancillary chapters alone do
    // not make a tree.
    LegacyWorkImportPlan onlyAncillary = legacyWork(
        QStringLiteral("only"), {legacyChapter(QStringLiteral("o1"), Kind::preface, -1, QStringLiteral("P"), QStringLiteral("x"), v1)});
    LegacyWorkImportPlan hasTree = legacyWork(QStringLiteral("tree"), {bodyChapter(QStringLiteral("t1"), 0, QStringLiteral("x"), v1)});

    LegacyWriterFixture f;
    // A rhythm graph for work-tree is there before the work itself is imported. The import must
    // keep it and must not add a second one, although the work has a volume.
    f.story.exec(QStringLiteral("INSERT INTO story_graphs (id, work_id, kind, title, created_at, updated_at) "
                                "VALUES ('mine', 'work-tree', 'rhythm_tree', 'Mine', 1, 1)"));
    // Read before the import, and compared with the graph's times afterwards: the graph is new and
    // takes the clock's time, while the work rows keep the times of the source.
    const qint64 now = f.clock->nowMs();
    blockingWait(f.materializer()->materialize(legacyPlanOf({twoVolumes, ancillary, plain, onlyAncillary, hasTree})));

    // A node's id is a fixed prefix followed by its block's id, so one block id is enough to look
    // up both the node and the block.
    auto node = [&f](const QString &block) {
        return f.row(QStringLiteral("story_graph_nodes"), QStringLiteral("migration-rhythm-node-") + block);
    };
    auto payload = [&f](const QString &block) {
        return json::parse(QString::fromStdString(f.row(QStringLiteral("story_blocks"), block)["payload_json"].get<std::string>()));
    };
    const QString volGraph = QStringLiteral("migration-rhythm-work-vol");
    EXPECT_EQ(f.row(QStringLiteral("story_graphs"), volGraph),
              (Json{{"id", volGraph.toStdString()}, {"work_id", "work-vol"}, {"kind", "rhythm_tree"}, {"title", "节奏树"},
                    {"status", "active"}, {"revision", 1}, {"active_snapshot_id", nullptr},
                    {"payload_json", R"({"schemaVersion":1,"layoutVersion":1,"source":"legacy_import","legacyWorkId":"vol","stageCount":2})"},
                    {"created_at", now}, {"updated_at", now}}));
    struct Item {
        QString block;
        // The position among the graph's nodes, whereas the next field is the position in the
        // block's payload, counted from 0 within the parent.
        qint64 sortOrder;
        qint64 order;
        qint64 start;
        qint64 end;
    };
    // Chapters are numbered from 1, and a beat takes up to five. The second volume covers 4 to 10
    // and is split into 4 to 8 and 9 to 10, while the first fits in one beat. Stages sort as 1 and
    // 2, and beats as the stage's number times 100 plus the beat's index: the second beat of the
    // second stage gets 200 + 1 = 201.
    const std::vector<Item> items{
        {QStringLiteral("migration-rhythm-stage-0-work-vol"), 1, 0, 1, 3},
        {QStringLiteral("migration-rhythm-stage-1-work-vol"), 2, 1, 4, 10},
        {QStringLiteral("migration-rhythm-beat-0-0-work-vol"), 100, 0, 1, 3},
        {QStringLiteral("migration-rhythm-beat-1-0-work-vol"), 200, 0, 4, 8},
        {QStringLiteral("migration-rhythm-beat-1-1-work-vol"), 201, 1, 9, 10},
    };
    for (const Item &item : items) {
        SCOPED_TRACE(item.block.toStdString());
        EXPECT_EQ(node(item.block)["sort_order"], item.sortOrder);
        const Json p = payload(item.block);
        EXPECT_EQ(p["order"], item.order);
        EXPECT_EQ(p["startChapter"], item.start);
        EXPECT_EQ(p["endChapter"], item.end);
        // Both ends belong to the range, hence the added 1: chapters 9 to 10 are two chapters.
        EXPECT_EQ(p["chapterCount"], item.end - item.start + 1);
    }
    EXPECT_EQ(node(QStringLiteral("migration-rhythm-beat-1-1-work-vol"))["payload_json"], R"({"source":"block","level":"minor"})");
    // An edge's id is a prefix followed by the ids of both nodes, source first, so the id itself
    // shows which stage leads to which beat.
    const Json edge = f.row(QStringLiteral("story_graph_edges"),
                            QStringLiteral("migration-rhythm-edge-migration-rhythm-node-migration-rhythm-stage-1-work-vol-"
                                           "migration-rhythm-node-migration-rhythm-beat-1-1-work-vol"));
    EXPECT_EQ(edge["edge_type"], "major_to_minor");
    EXPECT_EQ(edge["label"], "");
    EXPECT_EQ(edge["payload_json"], "{}");
    EXPECT_EQ(f.row(QStringLiteral("story_blocks"), QStringLiteral("migration-rhythm-book-work-vol"))["source_ref_json"],
              R"(["legacy_work:vol","graph:migration-rhythm-work-vol"])");

    // Prefaces and appendices: their ids count them from 0, and blank titles get defaults.
    struct Ancillary {
        const char *block;
        const char *title;
        qint64 sortOrder;
        qint64 order;
        qint64 chapter;
    };
    // The preface sorts as 0 with order -1, ahead of the stages. The appendices share the order
    // 1000 and sort as 900 plus their index, 901 and 902, behind the beats. The start chapter is
    // the planned order plus 1, so -1 becomes 0 and 2 becomes 3. A blank title becomes 序 for a
    // preface and 附注 for an appendix, and 附录 merely loses its spaces.
    for (const Ancillary &item : {Ancillary{"migration-rhythm-ancillary-0-work-anc", "序", 0, -1, 0},
                                  Ancillary{"migration-rhythm-ancillary-1-work-anc", "附注", 901, 1000, 3},
                                  Ancillary{"migration-rhythm-ancillary-2-work-anc", "附录", 902, 1000, 4}}) {
        SCOPED_TRACE(item.block);
        const QString block = QString::fromLatin1(item.block);
        EXPECT_EQ(f.row(QStringLiteral("story_blocks"), block)["title"], item.title);
        EXPECT_EQ(node(block)["sort_order"], item.sortOrder);
        EXPECT_EQ(payload(block)["order"], item.order);
        EXPECT_EQ(payload(block)["startChapter"], item.chapter);
    }
    const Json book = payload(QStringLiteral("migration-rhythm-book-work-anc"));
    // The book covers the two body chapters and leaves the preface and the appendices out. The
    // planned count is of characters and not of words: "ab c" and 字 give 4, with the fenced code
    // skipped, and the second body gives 2, as the ideographic space is not counted either.
    EXPECT_EQ(book, (Json{{"level", "book"}, {"graphId", "migration-rhythm-work-anc"}, {"startChapter", 1}, {"endChapter", 2},
                          {"chapterCount", 2}, {"plannedWordCount", 4 + 2}, {"order", 0}}));

    // Looked up through the repository, so a work without a tree is shown to give an empty result
    // and not an error.
    EXPECT_EQ(blockingWait(f.story.repository->findRhythmGraph(QStringLiteral("work-plain"))), std::nullopt);
    EXPECT_EQ(blockingWait(f.story.repository->findRhythmGraph(QStringLiteral("work-only"))), std::nullopt);
    // One graph and no row under the id the import would have used: the existing tree was neither
    // doubled nor replaced.
    EXPECT_EQ(f.story.count(QStringLiteral("SELECT COUNT(*) FROM story_graphs WHERE work_id = 'work-tree'")), 1);
    EXPECT_EQ(f.row(QStringLiteral("story_graphs"), QStringLiteral("migration-rhythm-work-tree")), nullptr);
}

// 40,000 ids are more than SQLite's usual default of 32,766 bound parameters in one statement, so
// a query that bound the whole list at once would fail. The repeated calls below take the other
// paths that handle such lists.
TEST(LegacyImportMaterializerTest, FortyThousandChaptersPassEveryListOfIds) {
    std::vector<LegacyChapterImportPlan> chapters;
    chapters.reserve(40000);
    // Each body is its own index as text, so reading a single file later shows that it holds its
    // own chapter's content.
    for (int i = 0; i < 40000; ++i) chapters.push_back(bodyChapter(QStringLiteral("c") + QString::number(i), i, QString::number(i)));
    const LegacyImportPlan plan = legacyPlanOf({legacyWork(QStringLiteral("big"), std::move(chapters))});
    LegacyWriterFixture f;
    const auto materializer = f.materializer();
    EXPECT_EQ(blockingWait(materializer->materialize(plan)).status, LegacyImportMaterializationStatus::materialized);
    EXPECT_EQ(f.rows("story_chapters"), 40000);
    // The receipt's rows are counted in chunks, and the targets of a new plan checked so.
    EXPECT_EQ(blockingWait(materializer->materialize(plan)).status, LegacyImportMaterializationStatus::alreadyCompleted);
    // The missing row lies in the middle of the list, so the check must add up all the chunks;
    // looking at the first or the last one would not find it.
    f.story.exec(QStringLiteral("DELETE FROM story_chapters WHERE id = 'c20000'"));
    EXPECT_EQ(failureOf(materializer->materialize(plan)), importCode("legacy_import_receipt_rows_missing"));
    // Under another key there is no receipt, so the call gets as far as the target check. The work
    // and its chapters are all taken, and the code shows that the work is reported first.
    EXPECT_EQ(failureOf(f.materializer(QStringLiteral("another.key"))->materialize(plan)),
              importCode("target_work_id_collision"));
    EXPECT_EQ(f.read(QStringLiteral("works/work-big/chapters/c39999.md")), std::optional<QString>(QStringLiteral("39999")));
    EXPECT_FALSE(anyStageLeft(f));
}

TEST(LegacyImportMaterializerTest, TheMigrationModuleSettlesAReplaceACrashInterruptedAtStart) {
    LegacyWriterFixture f;
    // The module's store works on the chapter store's folder, which is this fixture's workspace.
    ASSERT_EQ(chapterWorkspaceRoot(), f.story.workspaceRoot());
    blockingWait(f.materializer()->materialize(oldImport()));
    {
        // The inner scope ends the crashed materializer before the start-up is played through, so
        // nothing it held in memory can help. What remains is the files and the database.
        const auto crashing = f.materializer();
        crashing->setStepHookForTesting(crashAt(Step::commit));
        EXPECT_THROW(blockingWait(crashing->replaceCompletedImport(newImport())), LegacyImportMaterializer::SimulatedCrash);
    }
    // Confirms that the crash did damage. The new bodies are published but the transaction was not
    // committed, so files and rows disagree; without this check the final comparison could pass
    // with nothing settled.
    EXPECT_NE(importState(f), QStringLiteral("old"));
    AppServiceRegistry registry;
    // The database is the one service registered in advance, and the module is given no receipt
    // key or store. It has to find the interrupted replace from the database and the workspace
    // folder.
    registry.registerSingleton<AppDatabase>(f.story.database);
    LegacyMigrationAppModule module;
    // Waits until registration has finished, because the settling is part of it. Code that reads
    // chapters before then could still see the mixed state.
    blockingWait(module.registerServices(registry));
    EXPECT_EQ(importState(f), QStringLiteral("old"));
    EXPECT_FALSE(anyStageLeft(f));
}

TEST(LegacyImportMaterializerTest, AFirstImportACrashCutShortLeavesNoUnnamedBodyAfterTheNextStart) {
    const LegacyImportPlan plan = newImport();
    // An archive import or a cloud recovery, whose receipt key only the note on disk names.
    const QString key = legacyCloudFileWorkReceiptKey(plan.fingerprint());
    struct Row {
        Step step;
        // Whether a receipt for the same plan, under the same key, is already stored although its
        // works are gone.
        bool staleReceipt;
        bool imported;
    };
    // Before the commit no body may survive the next start, and after it all of them must. The
    // stale receipt row is the hard case: it has the right key and fingerprint, so a settling that
    // took the receipt alone as proof would keep bodies that no row names.
    const std::vector<Row> rows{{Step::publish, false, false},     {Step::buildReceipt, false, false},
                                {Step::transaction, false, false}, {Step::commit, false, false},
                                {Step::commit, true, false},       {Step::finish, false, true}};
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(stepName(row.step)) + (row.staleReceipt ? " over a stale receipt" : ""));
        LegacyWriterFixture f;
        ASSERT_EQ(chapterWorkspaceRoot(), f.story.workspaceRoot());
        if (row.staleReceipt) {
            // The same plan imported before, its works deleted since: its receipt is stale.
            blockingWait(f.materializer(key)->materialize(plan));
            f.story.exec(QStringLiteral("DELETE FROM story_chapters"));
            f.story.exec(QStringLiteral("DELETE FROM story_works"));
            // The bodies of the first import are removed as well, so those found after the crash
            // come from the interrupted run. The loop goes over a list made beforehand, so
            // deleting files does not disturb it.
            for (const QString &file : f.workspaceFiles()) QFile::remove(f.path(file));
        }
        {
            // As in the replace test, the materializer that crashed is gone before the module
            // starts.
            const auto crashing = f.materializer(key);
            crashing->setStepHookForTesting(crashAt(row.step));
            EXPECT_THROW(blockingWait(crashing->materialize(plan)), LegacyImportMaterializer::SimulatedCrash);
        }
        AppServiceRegistry registry;
        registry.registerSingleton<AppDatabase>(f.story.database);
        LegacyMigrationAppModule module;
        blockingWait(module.registerServices(registry));
        const QStringList bodies{"works/work-a/chapters/a1.md", "works/work-a/chapters/a2.md", "works/work-a/chapters/a3.md"};
        // All or nothing: either the three bodies are there or the workspace is empty. Comparing
        // whole lists also catches a single body that was left behind.
        EXPECT_EQ(f.workspaceFiles(), row.imported ? bodies : QStringList());
        EXPECT_EQ(f.rows("story_chapters"), row.imported ? 3 : 0);
        // The import runs again whole, or finds itself done.
        EXPECT_NO_THROW(blockingWait(f.materializer(key)->materialize(plan)));
        // Where the bodies had been taken back, the import writes them again, and after a crash at
        // finish it finds the work done. Either way the result is the same three files and rows,
        // so a leftover note or receipt does not block a retry.
        EXPECT_EQ(f.workspaceFiles(), bodies);
        EXPECT_EQ(f.rows("story_chapters"), 3);
    }
}
