#pragma once

#include "data/database/story_works_table.h"
#include "features/model_essay/data/model_essay_import_gate.h"
#include "features/model_essay/domain/model_essay_manifest.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace inkvale {

class AppAssetBundle;
class AppDatabase;
class LibraryOpenWorkCloser;
class StoryRepository;
class StoryWorkspaceRepository;

// One shipped sample work: where its manifest lies, its work id and its title.
struct ModelEssayBundledEntry {
    QString assetPath;
    QString workId;
    QString title;
};

// Installs the sample work shipped with the application as an ordinary work of source type
// "model_essay", for the operating system's language: imports it once, re-imports it when
// the shipped data changes (its signature), repairs its design graphs at every run, and
// removes the other language's one. Only the two known sample ids are ever adopted or
// deleted, so no work of the author's is touched. Runs of one work id never overlap: they go
// through the gate, and a deletion first closes whatever shows the work.
class ModelEssayImporter {
public:
    static constexpr QLatin1StringView signatureKeyPrefix{"model_essay.import_signature."};
    static constexpr int pipelineVersion = 5;
    // Manifests above this size are refused before they are decoded.
    static constexpr qsizetype maxManifestBytes = 4 * 1024 * 1024;

    struct Options {
        // The operating system's locale name ("zh_CN"); none asks the system at each call.
        std::optional<QString> platformLocale;
        std::shared_ptr<AppAssetBundle> assets;
        std::shared_ptr<ModelEssayImportGate> gate;
        std::shared_ptr<LibraryOpenWorkCloser> closer;
    };

    ModelEssayImporter(std::shared_ptr<AppDatabase> database, std::shared_ptr<StoryRepository> storyRepository,
                       std::shared_ptr<StoryWorkspaceRepository> workspaceRepository,
                       const ModelEssayManifestNormalizer &normalizer = ModelEssayManifestNormalizer::instance(),
                       Options options = {});

    static const QList<ModelEssayBundledEntry> &bundledEntries();
    // Whether a page build installs the sample work: always in the application; in the test
    // harness only once a test asks for it, so tests of other pages see only their own works.
    static bool installsAtStart();
    static void setInstallsAtStartInTests(bool installs);
    // Chinese when the locale's language code starts with "zh", else English.
    static bool isChineseLocale(const QString &localeName);

    QString preferredBundledAssetPath() const;
    QString preferredBundledWorkTitle() const;

    // Removes the other language's sample work, then imports (or checks) the preferred one.
    QCoro::Task<> ensureBundledImports();
    // None when the existing import was current (or the run had to stop before a deletion).
    QCoro::Task<std::optional<ModelEssayImportResult>> importFromAsset(QString assetPath,
                                                                       ModelEssayImportProgressCallback onProgress = {});
    // The imported sample works, after the other language's one is removed.
    QCoro::Task<QList<StoryWork>> listImported();

    // FNV-1a 64 of the text's UTF-8 bytes, 16 lower-case hexadecimal digits.
    static QString fnv1a64Hex(const QString &text);
    // "pipeline=5|asset=<text>|analysis=<seed signature>".
    static QString signatureText(const QString &assetText, const QString &workId);

    struct Parts {
        std::shared_ptr<AppDatabase> database;
        std::shared_ptr<StoryRepository> storyRepository;
        std::shared_ptr<StoryWorkspaceRepository> workspaceRepository;
        const ModelEssayManifestNormalizer *normalizer = nullptr;
        std::shared_ptr<AppAssetBundle> assets;
        std::shared_ptr<ModelEssayImportGate> gate;
        std::shared_ptr<LibraryOpenWorkCloser> closer;
        std::optional<QString> platformLocale;
    };

private:
    const ModelEssayBundledEntry &_preferred() const;

    Parts _parts;
};

} // namespace inkvale
