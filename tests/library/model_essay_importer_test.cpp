// The sample-work import on a real database and workspace: its four states, the locale
// switch, failures part-way and the clean run after them, overlapping runs, and the design
// graphs it completes without ever touching a work of the author's.
#include "app/diagnostics/app_diagnostics.h"
#include "app/modular/app_registry.h"
#include "app/modular/app_service_registry.h"
#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "data/database/app_database.h"
#include "data/database/app_schema_migrator.h"
#include "data/database/app_settings_entries_table.h"
#include "data/database/database_connection.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_graphs_table.h"
#include "shared/domain/library_open_work_closer.h"
#include "features/story/data/chapter_document_store_factory.h"
#include "features/model_essay/data/model_essay_design_graphs.h"
#include "features/model_essay/data/model_essay_importer.h"
#include "features/model_essay/domain/model_essay_semantic_scanner.h"
#include "data/database/story_works_table.h"
#include "features/settings/data/database_app_settings_repository.h"
#include "features/story/domain/story_graph_bundle.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "features/story/domain/story_character_profile.h"
#include "features/story/domain/world_entry_validation.h"
#include "l10n/localization_runtime.h"

#include "library_test_support.h"
#include "test_support.h"

#include <QDir>
#include <QImageReader>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// The fixture stores its own manifests under these two paths. The Chinese one must equal the path
// the importer prefers for a Chinese locale, since the locale test compares them, and the refusal
// test needs it to be a path with a fixed work id.
const QString zhAsset = QStringLiteral("assets/model_essays/shushan.json");
const QString enAsset = QStringLiteral("assets/model_essays/shushan_en.json");

// A small Chinese manifest: three chapters, three formal characters and a temporary one; the
// lead's alias is part of her name.
QByteArray zhManifest(const QString &extra = {}) {
    // The raw literal keeps \n as two characters, so the JSON parser makes the line breaks. The
    // extra text lands inside a JSON string at the end of chapter one, so a quote or backslash in
    // it would have to be escaped by the caller. An empty argument leaves the chapter as it
    // stands, and a non-empty one changes the manifest without touching its id or names.
    return QStringLiteral(R"({"workId": "essay-shushan",
  "work": {"title": "云阶问剑", "summary": "简介", "author": ""},
  "chapters": [
    {"title": "第一章 山门", "markdown": "#云阶山 #雨夜\n沈砚秋说道：有人。\n砚秋背起阿豆。%1"},
    {"title": "第二章 药庐", "markdown": "柳照眠看了砚秋一眼。\n顾长风来了。"},
    {"title": "第三章 禁令", "markdown": "顾长风低声道：走吧。"}
  ],
  "characters": [
    {"name": "沈砚秋", "roleTier": "lead", "aliases": ["砚秋"], "home": " 云阶山 ", "tags": ["剑修"], "description": "守门弟子"},
    {"name": "顾长风", "roleTier": "secondary_lead", "home": "云阶山"},
    {"name": "柳照眠", "aliases": ["照眠"], "tags": ["药师"]},
    {"name": "阿豆", "roleTier": "temporary"}
  ]})")
        .arg(extra)
        .toUtf8();
}

QByteArray enManifest() {
    // It has a work id of its own, so the two samples are separate rows and a locale switch has to
    // remove one and add the other, not rename.
    return QByteArrayLiteral(R"({"workId": "essay-shushan-en", "work": {"title": "The Cloud Stair Sword"},
  "chapters": [{"title": "One", "markdown": "Yanqiu keeps the gate."}],
  "characters": [{"name": "Yanqiu", "roleTier": "lead"}]})");
}

// Each test gets a new data root, database and asset map. The constructor builds from the bottom
// up: texts, database, story repository, then the workspace repository that needs both. Both
// manifests are in the map before a test body runs.
class ModelEssayImporterTest : public ::testing::Test {
protected:
    // The importer reports in the application's language: Chinese here, as the shipped
    // sample's own language.
    ModelEssayImporterTest() : texts(std::make_shared<MemoryAppPreferences>(), AppAssetBundle::shared()) {
        // The texts are loaded before they become the current ones, because the progress lines are
        // compared as finished Chinese sentences.
        blockingWait(texts.initialize(QStringLiteral("zh")));
        LocalizationRuntime::setCurrent(&texts);
        // The worker gets the schema migrator with the file, so the tables the tests query
        // directly are there once ensureOpen has been waited for.
        database = std::make_shared<AppDatabase>(std::make_unique<DatabaseWorker>(
            root.file(QStringLiteral("app_loom.sqlite")), &AppSchemaMigrator::ensureSchema));
        blockingWait(database->ensureOpen());
        story = std::make_shared<StoryRepository>(database, createPlatformChapterDocumentStore());
        workspace = std::make_shared<StoryWorkspaceRepository>(database, story);
        assets->put(zhAsset, zhManifest());
        assets->put(enAsset, enManifest());
    }
    ~ModelEssayImporterTest() override {
        // The database is closed while the data root still exists. The current localization is
        // then cleared, because it points at a member of this fixture that is about to be
        // destroyed.
        blockingWait(database->close());
        LocalizationRuntime::setCurrent(nullptr);
    }

    // A new importer is built for each call, so what one run hands to the next lies in the
    // database, the workspace and the asset map. Runs meant to meet each other must be given the
    // same gate object.
    ModelEssayImporter importer(const QString &locale = QStringLiteral("zh_CN"),
                                std::shared_ptr<ModelEssayImportGate> gate = {},
                                std::shared_ptr<LibraryOpenWorkCloser> closer = {}) {
        ModelEssayImporter::Options options;
        options.closer = std::move(closer);
        options.platformLocale = locale;
        options.assets = assets;
        options.gate = std::move(gate);
        return ModelEssayImporter(database, story, workspace, ModelEssayManifestNormalizer::instance(), options);
    }

    // The importer is taken by value and lives until the blocking wait returns, which also keeps
    // the captured list valid for every callback. A failure in the import leaves through this
    // call, before created is set.
    QList<ModelEssayImportProgress> import(ModelEssayImporter runner, bool *created = nullptr,
                                           const QString &asset = zhAsset) {
        QList<ModelEssayImportProgress> seen;
        const std::optional<ModelEssayImportResult> result =
            blockingWait(runner.importFromAsset(asset, [&seen](const ModelEssayImportProgress &p) { seen.append(p); }));
        // A result means that the sample was written, newly or as a refresh. A sample found
        // current and an adopted row both give no result, so created is false for them.
        if (created) *created = result.has_value();
        return seen;
    }

    // Progress is kept as an exact double and compared with ==, so an expected value must be
    // written with arithmetic that rounds the same way.
    static QList<std::pair<QString, double>> steps(const QList<ModelEssayImportProgress> &seen) {
        QList<std::pair<QString, double>> out;
        for (const ModelEssayImportProgress &p : seen) out.append({p.message, p.progress});
        return out;
    }

    QStringList messages(const QList<ModelEssayImportProgress> &seen) {
        QStringList out;
        for (const ModelEssayImportProgress &p : seen) out.append(p.message);
        return out;
    }

    QStringList chapterIds(const QString &workId = QStringLiteral("essay-shushan")) {
        QStringList ids;
        for (const PlumetChapter &chapter : blockingWait(workspace->listChapters(workId))) ids.append(chapter.id);
        return ids;
    }

    // Reads the first column of the first row as an integer, so the statement has to return a row,
    // as SELECT COUNT(*) does even on an empty table.
    qint64 count(const QString &sql) { return blockingWait(database->select(sql)).at(0, 0).integer(); }

    // No value means that the row is absent, which is how the tests see that a run did not finish
    // or that a sample was removed together with its signature.
    std::optional<QString> signature(const QString &workId) {
        const std::optional<AppSettingsEntry> row = blockingWait(
            database->appSettingsEntries().getByKey(*database, ModelEssayImporter::signatureKeyPrefix + workId));
        if (!row) return std::nullopt;
        return row->valueJson;
    }

    // Gives graphs/nodes/edges/blocks as one string, so a single comparison shows a change in any
    // of the four. The counts cover the whole tables, not one work, so a graph left behind by a
    // replaced work would show too.
    QString graphCounts() {
        return QStringLiteral("%1/%2/%3/%4")
            .arg(count(QStringLiteral("SELECT COUNT(*) FROM story_graphs")))
            .arg(count(QStringLiteral("SELECT COUNT(*) FROM story_graph_nodes")))
            .arg(count(QStringLiteral("SELECT COUNT(*) FROM story_graph_edges")))
            .arg(count(QStringLiteral("SELECT COUNT(*) FROM story_blocks")));
    }

    // Returns the first graph of that kind. When there is none the test is marked failed but runs
    // on with an empty bundle, so callers that take the first or last node depend on the graph
    // being there.
    StoryGraphBundle graphOfKind(const QString &workId, const QString &kind) {
        for (const StoryGraph &graph : blockingWait(story->listGraphs(workId))) {
            if (graph.kind == kind) return blockingWait(story->getGraphBundle(graph.id));
        }
        ADD_FAILURE() << "no graph of kind " << kind.toStdString();
        return {};
    }

    // Goes to the table directly and not through the workspace, because the tests need the stored
    // source type and need to see that a row is gone.
    std::optional<StoryWork> work(const QString &id) {
        return blockingWait(database->storyWorks().findByKey(*database, SqlValue(id)));
    }

    // With no id given the caller must use the id of the returned work. Passing the sample's id
    // puts a work of another source in the sample's place, as the adoption test needs.
    PlumetWork ownWork(const QString &title, std::optional<QString> id = std::nullopt) {
        PlumetWorkDraft draft;
        draft.id = id;
        draft.title = title;
        return blockingWait(workspace->createWork(draft));
    }

public:
    // The order matters: members are destroyed from the last to the first, so the repositories and
    // the database go before the localization, and the data root that holds their files goes last.
    TempDataRoot root;
    LocalizationRuntime texts;
    std::shared_ptr<AppDatabase> database;
    std::shared_ptr<StoryRepository> story;
    std::shared_ptr<StoryWorkspaceRepository> workspace;
    std::shared_ptr<MapAssetBundle> assets = std::make_shared<MapAssetBundle>();
};

} // namespace

// The steps build on each other in one database: a first import, a second with the same bytes, a
// third in another screen language and a fourth with changed bytes. Chapter ids and graph counts
// from the first are the measure for the later ones.
TEST_F(ModelEssayImporterTest, AnAbsentSampleIsImportedThenFoundCurrentThenRefreshedWhenItsAssetChanges) {
    bool created = false;
    const QList<ModelEssayImportProgress> first = import(importer(), &created);
    EXPECT_TRUE(created);
    // Chapters share the stretch from 0.45 to 0.85 evenly. With three chapters, chapter i starts
    // at 0.45 + 0.4 * (i - 1) / 3, which gives 0.45, about 0.583 and about 0.717 before the jump
    // to 0.92.
    const QList<std::pair<QString, double>> expected{
        {QStringLiteral("正在读取范文资源"), 0.05},   {QStringLiteral("正在解析《云阶问剑》"), 0.15},
        {QStringLiteral("正在整理旧数据"), 0.2},       {QStringLiteral("正在创建《云阶问剑》"), 0.3},
        {QStringLiteral("正在导入角色"), 0.4},         {QStringLiteral("正在导入章节 1/3"), 0.45},
        {QStringLiteral("正在导入章节 2/3"), 0.45 + 0.4 / 3}, {QStringLiteral("正在导入章节 3/3"), 0.45 + 0.8 / 3},
        {QStringLiteral("正在整理作品结构"), 0.92},    {QStringLiteral("《云阶问剑》已准备完成"), 1.0},
    };
    EXPECT_EQ(steps(first), expected);
    // Each line is its message key with its values, so a screen can show it in another language.
    EXPECT_EQ(first[5].messageKey, QStringLiteral("libraryModelEssayImportChapter"));
    // Numbers travel as strings in the arguments, and the index counts from 1.
    EXPECT_EQ(first[5].messageArgs, (QHash<QString, QString>{{QStringLiteral("index"), QStringLiteral("1")},
                                                             {QStringLiteral("count"), QStringLiteral("3")}}));

    const std::optional<StoryWork> row = work(QStringLiteral("essay-shushan"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->sourceType, QStringLiteral("model_essay"));
    EXPECT_EQ(row->author, QString());
    const QList<PlumetChapter> chapters = blockingWait(workspace->listChapters(QStringLiteral("essay-shushan")));
    ASSERT_EQ(chapters.size(), 3);
    // The manifest gives its chapters no summary. The text comes from the analysis seed, matched
    // by position, so the order of the outlines must follow the order of the chapters.
    EXPECT_EQ(chapters[0].summary, ModelEssayAnalysisSeed::chinese().chapterOutlines[0]);
    // The alias 砚秋 becomes a mention of the full name, while the same two characters inside 沈砚秋
    // are not matched a second time. The temporary 阿豆 is marked as well, although he gets no
    // profile, and the tag line stays untouched.
    EXPECT_EQ(blockingWait(workspace->getChapterMarkdownDocument(chapters[0].id)),
              QStringLiteral("#云阶山 #雨夜\n@沈砚秋 说道：有人。\n@沈砚秋 背起 @阿豆 。"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM story_chapters WHERE summary_source = 'import'")), 3);

    // Temporary characters are left out; the home comes first among the tags; the counts
    // go to the chapters they were made in.
    const QList<StoryCharacterProfile> profiles = blockingWait(story->listCharacterProfiles(QStringLiteral("essay-shushan")));
    ASSERT_EQ(profiles.size(), 3);
    EXPECT_EQ(profiles[0].characterName, QStringLiteral("沈砚秋"));
    EXPECT_EQ(profiles[0].tags, (QStringList{QStringLiteral("云阶山"), QStringLiteral("剑修")}));
    // Aliases count for their owner: chapter one has 沈砚秋 and 砚秋, chapter two has 砚秋 once, so 2 + 1
    // = 3. Chapter three does not name her, and the map must then have no entry for it, not a
    // zero.
    EXPECT_EQ(profiles[0].mentionCount, 3);
    EXPECT_EQ(profiles[0].chapterMentionCounts,
              (QMap<QString, qint64>{{chapters[0].id, 2}, {chapters[1].id, 1}}));
    EXPECT_EQ(profiles[0].sourceType, QStringLiteral("model_essay"));
    // An absent signature turns into an empty string here, which the pattern rejects, so this line
    // checks presence and form together.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{16}$")).match(signature(QStringLiteral("essay-shushan")).value_or(QString())).hasMatch());
    // The settings load passes over the signature row.
    EXPECT_NO_THROW(blockingWait(DatabaseAppSettingsRepository(database).load()));

    // Taken before any repeated run, so that a graph, node, edge or block added twice would show
    // in the later comparisons.
    const QString counts = graphCounts();
    const QList<ModelEssayImportProgress> again = import(importer(), &created);
    EXPECT_FALSE(created);
    EXPECT_EQ(messages(again), (QStringList{QStringLiteral("正在读取范文资源"), QStringLiteral("正在解析《云阶问剑》"),
                                            QStringLiteral("《云阶问剑》已准备完成")}));
    // An English screen gets English lines.
    blockingWait(texts.setLocale(QStringLiteral("en")));
    // The title stays Chinese inside the English sentence, because it is a value from the manifest
    // and the sentence around it comes from the language files.
    EXPECT_EQ(messages(import(importer(), &created)),
              (QStringList{QStringLiteral("Reading the sample work"), QStringLiteral("Unpacking “云阶问剑”"),
                           QStringLiteral("“云阶问剑” is ready")}));
    // Chinese has to be restored here, as the refresh below is recognised by its Chinese message.
    blockingWait(texts.setLocale(QStringLiteral("zh")));
    EXPECT_EQ(chapterIds(), (QStringList{chapters[0].id, chapters[1].id, chapters[2].id}));
    EXPECT_EQ(graphCounts(), counts);

    // One more character in chapter one is enough to make the stored signature differ, while the
    // title, characters and number of chapters stay the same.
    assets->put(zhAsset, zhManifest(QStringLiteral("改")));
    const QList<ModelEssayImportProgress> refreshed = import(importer(), &created);
    EXPECT_TRUE(created);
    EXPECT_TRUE(messages(refreshed).contains(QStringLiteral("正在刷新范文资源")));
    const QStringList newIds = chapterIds();
    EXPECT_EQ(newIds.size(), 3);
    // A refresh replaces the chapters and does not edit them, so an id kept from before it no
    // longer points at one. The number of works and the graph counts must still come out
    // unchanged.
    EXPECT_FALSE(newIds.contains(chapters[0].id));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM story_works")), 1);
    EXPECT_EQ(graphCounts(), counts);
}

// A row with the sample's id but another source type is taken over by marking it: the source type
// changes and a signature is stored. Its title and its empty chapter list stay, which is why the
// run reports nothing created although it ends with the ready message.
TEST_F(ModelEssayImporterTest, AForeignRowUnderTheSampleIdIsAdoptedUnchanged) {
    const PlumetWork foreign = ownWork(QStringLiteral("旧副本"), QStringLiteral("essay-shushan"));
    bool created = true;
    const QStringList seen = messages(import(importer(), &created));
    EXPECT_FALSE(created);
    EXPECT_EQ(seen.last(), QStringLiteral("《云阶问剑》已准备完成"));
    const std::optional<StoryWork> row = work(foreign.id);
    EXPECT_EQ(row->sourceType, QStringLiteral("model_essay"));
    EXPECT_EQ(row->title, QStringLiteral("旧副本"));
    EXPECT_TRUE(chapterIds().isEmpty());
    EXPECT_TRUE(signature(foreign.id).has_value());
}

TEST_F(ModelEssayImporterTest, TheLocaleSwitchReplacesTheSampleAndLeavesTheAuthorsWorksAlone) {
    // The author's two works bear exactly the titles of the two samples, so a removal that went by
    // title would take them along.
    const PlumetWork ownChinese = ownWork(QStringLiteral("云阶问剑"));
    const PlumetWork ownEnglish = ownWork(QStringLiteral("The Cloud Stair Sword"));
    blockingWait(importer(QStringLiteral("zh_CN")).ensureBundledImports());
    const QString chineseFolder = root.file(QStringLiteral("plumet_workspace/works/essay-shushan"));
    EXPECT_TRUE(QDir(chineseFolder).exists());
    // The author's work of the same title is in the database at this point, so a size of 1 shows
    // that it is not listed as an import.
    EXPECT_EQ(blockingWait(importer(QStringLiteral("zh_CN")).listImported()).size(), 1);

    blockingWait(importer(QStringLiteral("en_US")).ensureBundledImports());
    // Removing a sample covers three places: the row, the folder in the workspace and the
    // signature in the settings table. A signature left behind would describe a work that no
    // longer exists.
    EXPECT_FALSE(work(QStringLiteral("essay-shushan")).has_value());
    EXPECT_FALSE(QDir(chineseFolder).exists());
    EXPECT_FALSE(signature(QStringLiteral("essay-shushan")).has_value());
    const QList<StoryWork> listed = blockingWait(importer(QStringLiteral("C")).listImported());
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].id, QStringLiteral("essay-shushan-en"));

    for (const PlumetWork &own : {ownChinese, ownEnglish}) {
        const std::optional<StoryWork> row = work(own.id);
        ASSERT_TRUE(row) << own.title.toStdString();
        EXPECT_EQ(row->sourceType, QStringLiteral("user"));
    }
    EXPECT_EQ(importer(QStringLiteral("en_US")).preferredBundledWorkTitle(), QStringLiteral("The Cloud Stair Sword"));
    // Region does not decide between the samples: zh_TW gets the same asset as zh_CN.
    EXPECT_EQ(importer(QStringLiteral("zh_TW")).preferredBundledAssetPath(), zhAsset);
}

// Stands for the desktop's tabs: a work it shows is closed before a deletion, unless it refuses.
class RecordingCloser final : public LibraryOpenWorkCloser {
public:
    bool refuse = false;
    QStringList asked;
    // The id is recorded before the answer, so refused requests are counted too. True lets the
    // deletion go on and false stops it. The id is taken by value, so the coroutine owns its copy.
    QCoro::Task<bool> closeOpenWork(QString workId) override {
        asked.append(workId);
        co_return !refuse;
    }
};

// A refusal stops the whole switch, not just the deletion: the Chinese sample stays and the
// English one is not added, so there are never two samples side by side. The next run asks again
// and completes the change.
TEST_F(ModelEssayImporterTest, AnOpenSampleIsClosedBeforeItGoesAndStaysWhenClosingIsRefused) {
    blockingWait(importer(QStringLiteral("zh_CN")).ensureBundledImports());
    const auto closer = std::make_shared<RecordingCloser>();
    closer->refuse = true;
    blockingWait(importer(QStringLiteral("en_US"), {}, closer).ensureBundledImports());
    // Comparing the whole list shows that exactly one request was made, for the sample that has to
    // go and not for the one about to come.
    EXPECT_EQ(closer->asked, QStringList{QStringLiteral("essay-shushan")});
    EXPECT_TRUE(work(QStringLiteral("essay-shushan")).has_value());
    EXPECT_FALSE(work(QStringLiteral("essay-shushan-en")).has_value());

    closer->refuse = false;
    blockingWait(importer(QStringLiteral("en_US"), {}, closer).ensureBundledImports());
    EXPECT_FALSE(work(QStringLiteral("essay-shushan")).has_value());
    EXPECT_TRUE(work(QStringLiteral("essay-shushan-en")).has_value());
}

// The failure is raised from the progress callback, so it passes through the importer like an
// error in its own work. The work row is already there by then, and with no signature beside it
// the next run has to rebuild the sample.
TEST_F(ModelEssayImporterTest, AFailedRunLeavesNoSignatureAndTheNextOneImportsCleanly) {
    const struct {
        const char *name;
        std::function<void(ModelEssayImporterTest &, const ModelEssayImportProgress &)> breakIt;
    } cases[] = {
        {"a failure after chapter two",
         [](ModelEssayImporterTest &, const ModelEssayImportProgress &p) {
             // The line for chapter 3/3 comes after the first two chapters have been handled, so
             // the run breaks with the work partly filled.
             if (p.message == QStringLiteral("正在导入章节 3/3")) throw AppException(QStringLiteral("disk_full"), QStringLiteral("full"));
         }},
    };
    for (const auto &c : cases) {
        EXPECT_ANY_THROW(blockingWait(importer().importFromAsset(
            zhAsset, [this, &c](const ModelEssayImportProgress &p) { c.breakIt(*this, p); })))
            << c.name;
        EXPECT_FALSE(signature(QStringLiteral("essay-shushan")).has_value()) << c.name;
        bool created = false;
        const QStringList seen = messages(import(importer(), &created));
        EXPECT_TRUE(created) << c.name;
        // The refresh message shows that the rest of the broken run was found and replaced. The
        // counts of three that follow would be higher if its chapters or profiles had been kept
        // beside the new ones.
        EXPECT_TRUE(seen.contains(QStringLiteral("正在刷新范文资源"))) << c.name;
        EXPECT_EQ(chapterIds().size(), 3) << c.name;
        EXPECT_EQ(blockingWait(story->listCharacterProfiles(QStringLiteral("essay-shushan"))).size(), 3) << c.name;
        // Puts the database back for a further case. The signature is a settings row with its own
        // key, so it is deleted by a separate call.
        blockingWait(workspace->permanentlyDeleteWork(QStringLiteral("essay-shushan")));
        blockingWait(database->appSettingsEntries().deleteKeys(
            *database, {ModelEssayImporter::signatureKeyPrefix + QStringLiteral("essay-shushan")}));
    }
}

TEST_F(ModelEssayImporterTest, RunsAtOnceShareOneImport) {
    // All three runs must be given this one gate, as it is the object through which they learn of
    // each other.
    const auto gate = std::make_shared<ModelEssayImportGate>();
    QStringList firstSeen, secondSeen;
    const auto first = startDetached(importer(QStringLiteral("zh_CN"), gate).importFromAsset(
        zhAsset, [&firstSeen](const ModelEssayImportProgress &p) { firstSeen.append(p.message); }));
    // The run a home page would make is started between the two direct ones, so the gate has to
    // join calls that come in by different entry points.
    const auto home = startDetached(importer(QStringLiteral("zh_CN"), gate).ensureBundledImports());
    const auto second = startDetached(importer(QStringLiteral("zh_CN"), gate).importFromAsset(
        zhAsset, [&secondSeen](const ModelEssayImportProgress &p) { secondSeen.append(p.message); }));
    // For the two imports the outer optional says that the task has ended and the inner one,
    // checked below, whether it gave a result. Waiting for all three also keeps the captured lists
    // alive while callbacks may still write to them.
    ASSERT_TRUE(waitUntil([&] { return first->has_value() && second->has_value() && *home; }));
    EXPECT_TRUE(first->value().has_value());
    // The second caller gets a result too, unlike a later run that finds the sample current. It
    // shares the outcome of the running import and does not start again after it.
    EXPECT_TRUE(second->value().has_value());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM story_works")), 1);
    EXPECT_EQ(chapterIds().size(), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM story_graphs")), 3);
    EXPECT_EQ(secondSeen.last(), QStringLiteral("《云阶问剑》已准备完成"));
    // The gate must let go of the id at the end, or a later run would go on waiting for an import
    // that is over.
    EXPECT_FALSE(gate->isRunning(QStringLiteral("essay-shushan")));
}

TEST_F(ModelEssayImporterTest, TheRepairAddsBackOnlyWhatIsMissing) {
    import(importer());
    const StoryGraphBundle growth = graphOfKind(QStringLiteral("essay-shushan"), QStringLiteral("bond"));
    const StoryGraphBundle rhythm = graphOfKind(QStringLiteral("essay-shushan"), QStringLiteral("rhythm_tree"));
    // The bond graph stores the id of the rhythm tree in its payload, so the tree has to exist
    // before the bond graph is made.
    EXPECT_EQ(growth.graph.payloadJson.contains(rhythm.graph.id), true);
    // Protagonist 0, timeline 1; a growth character missing from the manifest keeps its place.
    QStringList lanes;
    for (const StoryGraphNode &node : growth.nodes) {
        if (node.nodeType != QLatin1String("bond_event")) lanes.append(QStringLiteral("%1:%2").arg(node.label).arg(node.sortOrder));
    }
    EXPECT_EQ(lanes, (QStringList{QStringLiteral("沈砚秋:0"), QStringLiteral("时间轴:1"), QStringLiteral("顾长风:2"),
                                  QStringLiteral("柳照眠:3")}));
    // Each event of the seed must have found its beat in the tree. An event without one would have
    // null here, as the test with the unknown beat shows.
    for (const StoryGraphNode &node : growth.nodes) {
        if (node.nodeType != QLatin1String("bond_event")) continue;
        const Json payload = json::parse(node.payloadJson);
        EXPECT_TRUE(payload["rhythmNodeId"].is_string()) << node.label.toStdString();
    }
    QStringList minorOrders;
    for (const StoryGraphNode &node : rhythm.nodes) minorOrders.append(QString::number(node.sortOrder));
    // Sort orders go up by 100 from group to group and by 1 within a group, so the third node of
    // the second group has 102. The gaps keep the groups apart when sorted.
    EXPECT_EQ(minorOrders.join(QLatin1Char(',')), QStringLiteral("0,1,2,100,101,102,200,201,202"));
    // The payload is compared as text, so key order and spacing count. The planned count is 6
    // although this manifest has three chapters, so it is not a count of the imported ones.
    EXPECT_EQ(rhythm.graph.payloadJson, QStringLiteral(R"({"schemaVersion":1,"sourceType":"model_essay","plannedChapterCount":6})"));

    const QString counts = graphCounts();
    const StoryGraphBundle world = graphOfKind(QStringLiteral("essay-shushan"), QStringLiteral("world"));
    for (const StoryGraphNode &node : world.nodes) {
        if (node.label == QStringLiteral("断碑岭") || node.label == QStringLiteral("内门弟子")) {
            blockingWait(story->deleteGraphNode(node.id));
        }
    }
    // Confirms that nodes were really deleted, as otherwise the check that they come back would
    // prove nothing.
    EXPECT_NE(graphCounts(), counts);
    import(importer());
    import(importer());
    QStringList labels;
    for (const StoryGraphNode &node : graphOfKind(QStringLiteral("essay-shushan"), QStringLiteral("world")).nodes) labels.append(node.label);
    EXPECT_TRUE(labels.contains(QStringLiteral("断碑岭")));
    EXPECT_TRUE(labels.contains(QStringLiteral("内门弟子")));
    // This node was never deleted. After two more runs it must still be there once, which shows
    // that the repair looks for what exists before adding.
    EXPECT_EQ(labels.count(QStringLiteral("黑衣散修")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM story_graphs")), 3);
}

TEST_F(ModelEssayImporterTest, TheRepairRespectsTheAuthorsGraphsAndStopsQuietlyOnABadSeed) {
    const PlumetWork own = ownWork(QStringLiteral("我的书"));
    // The author's own bond graph fills the place of that kind: the repair adds the other two
    // kinds and makes no second bond graph.
    blockingWait(story->createManualGraph(own.id, QStringLiteral("bond"), QStringLiteral("我的关系")));
    ModelEssayDesignGraphs graphs(story);
    blockingWait(graphs.repair(&ModelEssayAnalysisSeed::chinese(), std::nullopt, own.id));
    QStringList kinds;
    for (const StoryGraph &graph : blockingWait(story->listGraphs(own.id))) kinds.append(graph.kind);
    EXPECT_EQ(kinds, (QStringList{QStringLiteral("bond"), QStringLiteral("rhythm_tree"), QStringLiteral("world")}));

    // A rule too long for a world entry ends the repair after the rhythm tree, without a throw.
    ModelEssayAnalysisSeed bad = ModelEssayAnalysisSeed::chinese();
    // The seed is shared, so the long title of 30 characters goes into a local copy and the other
    // tests keep the shipped rules.
    bad.worldRules.append({QString(30, QChar(u'规')), QStringLiteral("内容")});
    const PlumetWork other = ownWork(QStringLiteral("另一本"));
    EXPECT_NO_THROW(blockingWait(ModelEssayDesignGraphs(story).repair(&bad, std::nullopt, other.id)));
    kinds.clear();
    for (const StoryGraph &graph : blockingWait(story->listGraphs(other.id))) kinds.append(graph.kind);
    // The world graph is listed although one of its rules was refused, and bond is missing. The
    // graph is therefore created before its entries, and the bond graph would have come after
    // them.
    EXPECT_EQ(kinds, (QStringList{QStringLiteral("rhythm_tree"), QStringLiteral("world")}));

    // Without seed a world configuration alone seeds a world graph; a bond one needs a tree.
    const PlumetWork templated = ownWork(QStringLiteral("模板"));
    ModelEssayGraphs config;
    config.world = ModelEssayGraphConfig{};
    config.bond = ModelEssayGraphConfig{QStringLiteral("default"), std::nullopt};
    // With a null seed the configuration alone decides. It asks for world and bond, but no rhythm
    // tree exists for this work, so bond is left out without an error.
    blockingWait(ModelEssayDesignGraphs(story).repair(nullptr, config, templated.id));
    kinds.clear();
    for (const StoryGraph &graph : blockingWait(story->listGraphs(templated.id))) kinds.append(graph.kind);
    EXPECT_EQ(kinds, QStringList{QStringLiteral("world")});
}

TEST_F(ModelEssayImporterTest, AnUnknownBeatLeavesTheEventUnanchored) {
    ModelEssayAnalysisSeed seed = ModelEssayAnalysisSeed::chinese();
    // One character with one event, whose beat title occurs nowhere in the rhythm tree that the
    // import below builds from the regular seed.
    seed.growthCharacters = {{QStringLiteral("顾长风"), QStringLiteral("同门"), 0xFF2F9C7Au,
                              {{QStringLiteral("迷路"), QStringLiteral("s"), QStringLiteral("不存在的节拍"), QStringLiteral("L"), QStringLiteral("1")}}}};
    import(importer());
    blockingWait(story->deleteGraphNode(graphOfKind(QStringLiteral("essay-shushan"), QStringLiteral("bond")).nodes.first().id));
    for (const StoryGraph &graph : blockingWait(story->listGraphs(QStringLiteral("essay-shushan")))) {
        // The graph row itself has to go, because the repair leaves an existing bond graph alone
        // and would not use the changed seed. The rhythm tree stays, so the beat is looked up in a
        // real tree.
        if (graph.kind == QLatin1String("bond")) blockingWait(database->execute(QStringLiteral("DELETE FROM story_graphs WHERE id = ?"), SqlArgs{SqlValue(graph.id)}));
    }
    blockingWait(ModelEssayDesignGraphs(story).repair(&seed, std::nullopt, QStringLiteral("essay-shushan")));
    const StoryGraphBundle growth = graphOfKind(QStringLiteral("essay-shushan"), QStringLiteral("bond"));
    const StoryGraphNode &event = growth.nodes.last();
    ASSERT_EQ(event.nodeType, QStringLiteral("bond_event"));
    EXPECT_EQ(event.sortOrder, 100);
    // An unmatched title does not drop the event or stop the repair. The node is stored with no
    // anchor.
    EXPECT_TRUE(json::parse(event.payloadJson)["rhythmNodeId"].is_null());
}

TEST_F(ModelEssayImporterTest, AManifestIdThatIsNoFolderNameOrNotTheShippedOneIsRefusedBeforeAnyWrite) {
    // Each case fails for a different reason. The id names a folder under works, so one like ../x
    // would lead out of it. The second id is well formed but is not the one that belongs to the
    // shipped path. The third manifest is a single byte over the limit, and the byte 0xff cannot
    // occur in UTF-8.
    const struct {
        const char *name;
        QString asset;
        QByteArray text;
    } cases[] = {
        {"a path in the id", QStringLiteral("other.json"),
         QByteArrayLiteral(R"({"workId": " ../x ", "work": {"title": "T"}, "chapters": []})")},
        {"another id in a shipped asset", zhAsset,
         QByteArrayLiteral(R"({"workId": "essay-other", "work": {"title": "T"}, "chapters": []})")},
        {"a manifest past 4 MiB", QStringLiteral("big.json"), QByteArray(4 * 1024 * 1024 + 1, ' ')},
        {"bytes that are not UTF-8", QStringLiteral("bad.json"), QByteArrayLiteral("{\"workId\": \"\xff\"}")},
    };
    for (const auto &c : cases) {
        assets->put(c.asset, c.text);
        EXPECT_ANY_THROW(blockingWait(importer().importFromAsset(c.asset))) << c.name;
        // The throw alone would not be enough: the refusal has to come before the first write, so
        // no work row may exist afterwards.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM story_works")), 0) << c.name;
    }
}

// Runs on the real assets, without the fixture. It checks by hand-written rules what the importer
// and the repair pass over quietly, so a slip in a sample or its seed shows here and not as a
// thinner graph.
TEST(ModelEssayShippedAssetsTest, BothSamplesAreCompleteAndAgreeWithTheirSeeds) {
    for (const ModelEssayBundledEntry &entry : ModelEssayImporter::bundledEntries()) {
        SCOPED_TRACE(entry.workId.toStdString());
        const QString text = QString::fromUtf8(AppAssetBundle::shared()->load(entry.assetPath));
        const ModelEssayManifest raw = ModelEssayManifest::fromJson(text);
        const ModelEssayManifest manifest = ModelEssayManifestNormalizer::instance().normalize(raw);
        EXPECT_EQ(manifest.workId, entry.workId);
        EXPECT_EQ(manifest.work.title, entry.title);
        EXPECT_EQ(manifest.work.author, QString());
        EXPECT_FALSE(manifest.graphs.has_value());
        ASSERT_EQ(manifest.chapters.size(), 6);
        // Length is measured on the manifest as shipped, before the normalizer has handled it.
        // QString counts UTF-16 units, so a Chinese character in common use counts as one, and
        // both languages have the same bounds.
        for (const ModelEssayChapter &chapter : raw.chapters) {
            EXPECT_GE(chapter.markdown.size(), 800) << chapter.title.toStdString();
            EXPECT_LE(chapter.markdown.size(), 1500) << chapter.title.toStdString();
        }
        QStringList names;
        bool lead = false, temporary = false;
        for (const ModelEssayCharacter &character : manifest.characters) {
            names.append(character.name);
            lead = lead || character.roleTier == QLatin1String("lead");
            temporary = temporary || character.roleTier == QLatin1String("temporary");
            EXPECT_TRUE(character.home.has_value()) << character.name.toStdString();
        }
        // Both roles must occur: the flags are gathered over all characters, so which one holds a
        // role does not matter.
        EXPECT_TRUE(lead && temporary);
        EXPECT_GE(names.size(), 5);
        EXPECT_LE(names.size(), 6);
        const ModelEssaySemanticScanResult scan = ModelEssaySemanticScanner(manifest.characters).scanChapters(manifest.chapters);
        // Every character has to be found by the scanner in at least one chapter, the temporary
        // one included.
        for (const QString &name : names) EXPECT_TRUE(scan.characterMentions.contains(name)) << name.toStdString();

        const ModelEssayAnalysisSeed *seed = ModelEssayAnalysisSeed::forWorkId(entry.workId);
        ASSERT_TRUE(seed);
        // Outlines are given to chapters by position, so a missing one would leave a chapter
        // without its summary or shift the rest.
        EXPECT_EQ(seed->chapterOutlines.size(), manifest.chapters.size());
        QStringList minors;
        for (const ModelEssayRhythmMajorSeed &major : seed->rhythmMajors) {
            // Collects the beat titles for the check of the growth events below, which refer to a
            // beat by its exact title.
            for (const ModelEssayRhythmMinorSeed &minor : major.minors) minors.append(minor.title);
        }
        for (const ModelEssayWorldRuleSeed &rule : seed->worldRules) {
            // No value means that the entry is accepted. A refused rule would end the repair early
            // and leave out the bond graph without an error, so the shipped texts are checked
            // beforehand.
            EXPECT_FALSE(validateWorldEntry(rule.title, rule.content).has_value()) << rule.title.toStdString();
        }
        for (const ModelEssayPowerStageSeed &stage : seed->powerStages) {
            EXPECT_FALSE(validateWorldEntry(stage.title, stage.summary).has_value()) << stage.title.toStdString();
        }
        EXPECT_EQ(seed->factionRegions.size(), 2);
        for (const ModelEssayGrowthCharacterSeed &character : seed->growthCharacters) {
            EXPECT_TRUE(names.contains(character.characterName)) << character.characterName.toStdString();
            for (const ModelEssayGrowthEventSeed &event : character.events) {
                // A title that matches no beat would give an event with a null anchor and no
                // failure, so a spelling slip in the seed is caught at this line.
                EXPECT_TRUE(minors.contains(event.rhythmPoint)) << event.rhythmPoint.toStdString();
            }
        }
    }
    QImageReader cover(QStringLiteral(":/assets/model_essays/shushan-cover.webp"));
    // Reads the size from the compiled-in resource. A missing file or an unsupported format gives
    // an invalid size, which fails the comparison as well.
    EXPECT_EQ(cover.size(), QSize(600, 800));
}

TEST(ModelEssayStartInstallTest, TheLibraryPageInstallsTheSampleAndASecondStartKeepsIt) {
    TempDataRoot root;
    // This is a static switch and applies to the whole process, so the last line of the test turns
    // it off again for the tests that follow.
    ModelEssayImporter::setInstallsAtStartInTests(true);
    const auto chapterIdsOfSample = [](AppRuntime &runtime) {
        const auto workspace = runtime.services().get<StoryWorkspaceRepository>();
        const auto database = runtime.services().get<AppDatabase>();
        QStringList ids;
        // Samples are found by source type, so the helper works whichever language the start
        // chose, and a second sample would make the list longer.
        const QList<StoryWork> samples = blockingWait(database->storyWorks().selectWhere(
            *database, QStringLiteral("\"source_type\" = 'model_essay'")));
        for (const StoryWork &sample : samples) {
            for (const PlumetChapter &chapter : blockingWait(workspace->listChapters(sample.id))) ids.append(chapter.id);
        }
        return ids;
    };
    QStringList first;
    {
        const std::shared_ptr<AppRuntime> runtime = bootstrapLibrary();
        // Declared after the runtime, so the window is destroyed first when the block ends.
        QWidget window;
        showRouter(window, *runtime, QSize(900, 700));
        // The import runs beside the page; its signature is written after its last chapter.
        ASSERT_TRUE(waitUntil([&] {
            const auto database = runtime->services().get<AppDatabase>();
            // Both parts are needed: a gate with no run yet is idle too, and the signature tells
            // that a run has really come to its end.
            return runtime->services().get<ModelEssayImportGate>()->isIdle() &&
                   !blockingWait(database->appSettingsEntries().getByPrefix(*database, ModelEssayImporter::signatureKeyPrefix)).isEmpty();
        }));
        first = chapterIdsOfSample(*runtime);
        EXPECT_EQ(first.size(), 6);
        // The first runtime is disposed of before the second is made, so the second start meets
        // finished data and not an open database.
        blockingWait(runtime->dispose());
    }
    {
        const std::shared_ptr<AppRuntime> runtime = bootstrapLibrary();
        QWidget window;
        showRouter(window, *runtime, QSize(900, 700));
        // The page is built and starts its run (which may be over before the first look); the
        // run finds the sample current.
        const auto gate = runtime->services().get<ModelEssayImportGate>();
        // The signature is already there from the first start and cannot serve as the sign this
        // time. The count of started runs tells an idle gate that has done its run from one that
        // has not begun.
        ASSERT_TRUE(waitUntil([&] { return gate->startedRuns() >= 1 && gate->isIdle(); }));
        // A refresh would have given the chapters new ids, so equal lists show that the second run
        // left the sample as it was.
        EXPECT_EQ(chapterIdsOfSample(*runtime), first);
        blockingWait(runtime->dispose());
    }
    ModelEssayImporter::setInstallsAtStartInTests(false);
}
