// The sample work: the normaliser's two scans over a large manifest (200 chapters of 5,000
// characters, 50 characters with 3 aliases each, and twice that text), the first import of a
// shipped manifest into a fresh database, and the "current" run every start makes.
#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_paths.h"
#include "app/platform/app_tasks.h"
#include "data/database/app_database.h"
#include "data/database/app_schema_migrator.h"
#include "data/database/database_connection.h"
#include "features/story/data/chapter_document_store_factory.h"
#include "features/model_essay/data/model_essay_importer.h"
#include "features/model_essay/domain/model_essay_manifest.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_workspace_repository.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <random>

using namespace inkvale;

namespace {

// The seed is fixed and std::mt19937 is fully specified, so each run gets the same text. Names and
// aliases are collected in terms, 50 × 4 = 200 entries, for the chapter bodies to draw on.
ModelEssayManifest largeManifest(int chapterUnits) {
    std::mt19937 random(148);
    ModelEssayManifest manifest;
    manifest.workId = QStringLiteral("essay-bench");
    manifest.work.title = QStringLiteral("Bench");
    QStringList terms;
    for (int i = 0; i < 50; ++i) {
        ModelEssayCharacter character;
        character.name = QStringLiteral("角色%1号").arg(i);
        for (int a = 0; a < 3; ++a) character.aliases.append(QStringLiteral("别名%1%2").arg(i).arg(QChar(u'甲' + a)));
        terms.append(character.name);
        terms.append(character.aliases);
        manifest.characters.append(character);
    }
    for (int c = 0; c < 200; ++c) {
        QString body;
        while (body.size() < chapterUnits) {
            // Of 100 values, 0 to 5 insert a name or alias, 6 and 7 a line break, 8 a line of
            // tags, and the rest one character from U+4E00 to U+7DFF. That filler has no digits,
            // so it cannot spell a name by chance.
            const unsigned pick = random() % 100;
            if (pick < 6) body += terms[random() % terms.size()];
            else if (pick < 8) body += QStringLiteral("\n");
            else if (pick < 9) body += QStringLiteral("\n#山门 #夜\n");
            else body += QChar(static_cast<char16_t>(0x4E00 + random() % 0x3000));
        }
        // The last piece may overshoot the length. Cutting can split a name but not a character,
        // as all the text used here takes one UTF-16 unit per character.
        body.truncate(chapterUnits);
        manifest.chapters.append({QStringLiteral("第%1章").arg(c + 1), body});
    }
    return manifest;
}

void BM_NormalizeLargeManifest(benchmark::State &state) {
    const ModelEssayManifest manifest = largeManifest(int(state.range(0)));
    for (auto _ : state) {
        // The manifest is built once, outside the loop. The two arguments give 1,000,000 and
        // 2,000,000 characters in all, so a linear scan should take about twice as long on the
        // second.
        benchmark::DoNotOptimize(ModelEssayManifestNormalizer::instance().normalize(manifest));
    }
}
BENCHMARK(BM_NormalizeLargeManifest)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(2);

// Points the process-wide data root at its own temporary directory, so only one rig may live at a
// time. root is declared first and therefore removed last, after the database has closed.
struct ImportRig {
    QTemporaryDir root;
    std::shared_ptr<AppDatabase> database;
    std::shared_ptr<StoryRepository> story;
    std::shared_ptr<StoryWorkspaceRepository> workspace;

    ImportRig() {
        AppPaths::setDataRoot(root.path());
        database = std::make_shared<AppDatabase>(std::make_unique<DatabaseWorker>(
            root.filePath(QStringLiteral("app_loom.sqlite")), &AppSchemaMigrator::ensureSchema));
        blockingWait(database->ensureOpen());
        story = std::make_shared<StoryRepository>(database, createPlatformChapterDocumentStore());
        workspace = std::make_shared<StoryWorkspaceRepository>(database, story);
    }
    ~ImportRig() {
        // Both repositories are released before the close is awaited, and the data root is cleared
        // only after that.
        workspace.reset();
        story.reset();
        blockingWait(database->close());
        AppPaths::setDataRoot({});
    }
    ModelEssayImporter importer() {
        ModelEssayImporter::Options options;
        options.platformLocale = QStringLiteral("zh_CN");
        return ModelEssayImporter(database, story, workspace, ModelEssayManifestNormalizer::instance(), options);
    }
};

void BM_FirstImportOfTheShippedSample(benchmark::State &state) {
    ResourceAssetBundle::ensureRegistered();
    for (auto _ : state) {
        state.PauseTiming();
        auto rig = std::make_unique<ImportRig>();
        state.ResumeTiming();
        // The temporary importer lives until the end of this full statement, and so through the
        // whole wait.
        blockingWait(rig->importer().ensureBundledImports());
        state.PauseTiming();
        // Destroyed while timing is paused, and before the next rig sets the data root that this
        // destructor clears.
        rig.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstImportOfTheShippedSample)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CurrentRunAtStart(benchmark::State &state) {
    ResourceAssetBundle::ensureRegistered();
    ImportRig rig;
    // The untimed first import leaves the works in place, so each timed call finds them already
    // imported.
    blockingWait(rig.importer().ensureBundledImports());
    for (auto _ : state) blockingWait(rig.importer().ensureBundledImports());
}
BENCHMARK(BM_CurrentRunAtStart)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
