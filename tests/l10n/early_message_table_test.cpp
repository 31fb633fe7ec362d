/*
 * Checks that a message table whose loading began on a worker before the runtime existed is used
 * by the next initialize, or dropped if it no longer fits. startLoadingTable picks a language from
 * the preferences and the system name and reads through a bundle; initialize makes its own choice
 * and then takes over that result or reads the file itself. The tests tell the two apart by the
 * number of reads per path and by changing the file in between. They wait for the worker's read to
 * be counted first, as otherwise it could still see the changed file.
 */
#include "app/diagnostics/app_diagnostics.h"
#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/startup/app_engine.h"
#include "l10n/localization_runtime.h"
#include "shared/domain/app_exception.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QMutex>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Assets read from files in a folder, counting the reads of each path (from any thread).
class FolderAssetBundle : public AppAssetBundle {
public:
    explicit FolderAssetBundle(QString folder) : _folder(std::move(folder)) {}

    // Counted once the file has been read (or found missing).
    QByteArray load(const QString &path) const override {
        QFile file(QDir(_folder).filePath(path));
        const bool opened = file.open(QIODevice::ReadOnly);
        const QByteArray bytes = opened ? file.readAll() : QByteArray();
        {
            // The lock covers the counter alone, not the file access, so a slow read on one thread
            // does not hold up reads() on another.
            const QMutexLocker lock(&_mutex);
            _reads[path] += 1;
        }
        // Thrown after counting, so a test that waits for the read of a missing file gets its
        // count as well.
        if (!opened) {
            throw AppException(QStringLiteral("asset_missing"), QStringLiteral("Unable to load asset: ") + path);
        }
        return bytes;
    }

    // A path that was never loaded gives 0. The lock is needed because a worker may be inserting
    // into the hash at the same moment.
    int reads(const QString &path) const {
        const QMutexLocker lock(&_mutex);
        return _reads.value(path);
    }

private:
    QString _folder;
    mutable QMutex _mutex;
    mutable QHash<QString, int> _reads;
};

const QString earlyEnglishPath = QStringLiteral("assets/l10n/en.json");
const QString earlyChinesePath = QStringLiteral("assets/l10n/zh.json");

class EarlyMessageTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // Only the English table has the key "only", so a text found under it proves which table
        // is in use.
        put(earlyEnglishPath, R"({"greeting": "Hello", "only": "English"})");
        put(earlyChinesePath, R"({"greeting": "你好"})");
    }

    void put(const QString &path, const QByteArray &bytes) { test::writeFile(folder.filePath(path), bytes); }

    // A runtime over the bundle, initialized as the application does at start.
    std::unique_ptr<LocalizationRuntime> initialized(const QString &system) {
        auto runtime = std::make_unique<LocalizationRuntime>(preferences, bundle);
        inkvale::blockingWait(runtime->initialize(system));
        return runtime;
    }

    // Declared before bundle, whose initializer calls folder.path(); members are initialized in
    // this order.
    QTemporaryDir folder;
    std::shared_ptr<FolderAssetBundle> bundle = std::make_shared<FolderAssetBundle>(folder.path());
    std::shared_ptr<MemoryAppPreferences> preferences = std::make_shared<MemoryAppPreferences>();
    test::ConsoleCapture console;
};

// The saved language picks the table read early, and initialize uses that read instead of
// reading the file again (the file changed since); the result is only taken once.
TEST_F(EarlyMessageTableTest, TableStartedEarlyIsTakenOverOnce) {
    // The saved "en" has to win over the system's zh_CN, both for the early read and in
    // initialize.
    preferences->setValue(LocalizationRuntime::savedLocaleKey, QStringLiteral("en"));
    LocalizationRuntime::startLoadingTable(*preferences, bundle, QStringLiteral("zh_CN"));
    // Once this count is 1 the old bytes are in memory, so the file can be rewritten without a
    // race.
    ASSERT_TRUE(test::waitUntil([&] { return bundle->reads(earlyEnglishPath) == 1; }));
    put(earlyEnglishPath, R"({"greeting": "Changed"})");
    const auto runtime = initialized(QStringLiteral("zh_CN"));
    EXPECT_EQ(runtime->currentLocale(), QStringLiteral("en"));
    EXPECT_FALSE(runtime->loadError().has_value());
    EXPECT_EQ(runtime->lookup(QStringLiteral("greeting")), QStringLiteral("Hello"));
    EXPECT_EQ(runtime->lookup(QStringLiteral("only")), QStringLiteral("English"));
    EXPECT_EQ(bundle->reads(earlyEnglishPath), 1);
    // Chinese, the system's language, is not loaded at all, not even as a fallback.
    EXPECT_EQ(bundle->reads(earlyChinesePath), 0);

    // A new runtime finds no early result left and reads the file itself: "Changed" instead of
    // "Hello", and a second read.
    const auto second = initialized(QStringLiteral("zh_CN"));
    EXPECT_EQ(second->lookup(QStringLiteral("greeting")), QStringLiteral("Changed"));
    EXPECT_EQ(bundle->reads(earlyEnglishPath), 2);
}

// An early table for another language or another bundle is dropped: initialize reads the
// table it chose, and the dropped one is not picked up later.
TEST_F(EarlyMessageTableTest, EarlyTableOfAnotherChoiceIsDropped) {
    preferences->setValue(LocalizationRuntime::savedLocaleKey, QStringLiteral("en"));
    LocalizationRuntime::startLoadingTable(*preferences, bundle, QStringLiteral("en_US"));
    // The early read is for English; changing the saved language now makes initialize choose
    // Chinese, so the two disagree.
    preferences->setValue(LocalizationRuntime::savedLocaleKey, QStringLiteral("zh"));
    const auto chinese = initialized(QStringLiteral("en_US"));
    EXPECT_EQ(chinese->currentLocale(), QStringLiteral("zh"));
    EXPECT_EQ(chinese->lookup(QStringLiteral("greeting")), QStringLiteral("你好"));
    EXPECT_EQ(bundle->reads(earlyChinesePath), 1);
    // The dropped worker still reads its file once.
    ASSERT_TRUE(test::waitUntil([&] { return bundle->reads(earlyEnglishPath) == 1; }));

    // Same path and same language, so the bundle is the only difference. The text "other" would
    // give away a table taken from the wrong one.
    QTemporaryDir otherFolder;
    test::writeFile(QDir(otherFolder.path()).filePath(earlyChinesePath), R"({"greeting": "other"})");
    LocalizationRuntime::startLoadingTable(*preferences, std::make_shared<FolderAssetBundle>(otherFolder.path()),
                                           QStringLiteral("en_US"));
    const auto own = initialized(QStringLiteral("en_US"));
    EXPECT_EQ(own->lookup(QStringLiteral("greeting")), QStringLiteral("你好"));
    // One read for each of the two runtimes so far: neither could use the early table.
    EXPECT_EQ(bundle->reads(earlyChinesePath), 2);

    preferences->setValue(LocalizationRuntime::savedLocaleKey, QStringLiteral("en"));
    const auto english = initialized(QStringLiteral("en_US"));
    EXPECT_EQ(english->lookup(QStringLiteral("greeting")), QStringLiteral("Hello"));
    // The dropped worker's read plus this runtime's own. Had the English table been kept for
    // later, the count would still be 1.
    EXPECT_EQ(bundle->reads(earlyEnglishPath), 2);
}

// A table that cannot be read or decoded on the worker ends with the same error as one
// loaded directly, reported once.
TEST_F(EarlyMessageTableTest, FailedEarlyTableGivesTheSameError) {
    const std::vector<std::pair<const char *, std::optional<QByteArray>>> cases = {
        {"missing", std::nullopt},
        {"notJson", QByteArray("{\"greeting\": ")},
        {"notAnObject", QByteArray("[\"greeting\"]")},
    };
    for (const auto &[name, bytes] : cases) {
        // Clears the file left by SetUp or by the case before, so that "missing" really has no
        // file.
        QFile::remove(folder.filePath(earlyChinesePath));
        if (bytes) put(earlyChinesePath, *bytes);
        // No early load is pending here, so this error is the yardstick for the one that comes by
        // way of the worker.
        const auto direct = initialized(QStringLiteral("zh_CN"));
        ASSERT_TRUE(direct->loadError().has_value()) << name;

        // Both counts are taken after the direct load, which keeps its report and its read out of
        // the checks below.
        const int linesBefore = console.lines().size();
        const int readsBefore = bundle->reads(earlyChinesePath);
        LocalizationRuntime::startLoadingTable(*preferences, bundle, QStringLiteral("zh_CN"));
        ASSERT_TRUE(test::waitUntil([&] { return bundle->reads(earlyChinesePath) == readsBefore + 1; })) << name;
        const auto early = initialized(QStringLiteral("zh_CN"));
        EXPECT_EQ(early->loadError(), direct->loadError()) << name;
        EXPECT_EQ(early->lookup(QStringLiteral("greeting")), QStringLiteral("greeting")) << name;
        // The failure itself is taken over: initialize does not try the file a second time.
        EXPECT_EQ(bundle->reads(earlyChinesePath), readsBefore + 1) << name;
        EXPECT_EQ(console.lines().mid(linesBefore).filter(QStringLiteral("[l10n] ") + *direct->loadError()).size(), 1)
            << name;
        if (!bytes) {
            EXPECT_EQ(early->loadError(), QStringLiteral("Unable to load asset: ") + earlyChinesePath);
        }
    }
}

// The engine's start takes over a table started before it; a missing one still ends on the
// error view, with the error's text.
TEST(EarlyMessageTableEngineTest, MissingTableStartedEarlyEndsOnTheErrorView) {
    test::TempDataRoot root;
    QTemporaryDir emptyFolder;
    const auto bundle = std::make_shared<FolderAssetBundle>(emptyFolder.path());
    const QString system = QLocale::system().name();
    // The table's name depends on the machine's language, so it is worked out by the runtime's own
    // selection, with nothing saved, instead of being fixed to one language.
    const QString table = QStringLiteral("assets/l10n/") +
                          LocalizationRuntime::selectSupportedLocale(std::nullopt, system) + QStringLiteral(".json");
    LocalizationRuntime::startLoadingTable(*AppPreferences::shared(), bundle, system);
    ASSERT_TRUE(test::waitUntil([&] { return bundle->reads(table) == 1; }));
    // The shared bundle is process-wide. It is put back at the end, or later tests would load from
    // the empty folder.
    const std::shared_ptr<AppAssetBundle> shipped = AppAssetBundle::shared();
    AppAssetBundle::setShared(bundle);
    AppDiagnostics::resetForTesting();
    {
        // The inner scope destroys the engine before the shared bundle is restored.
        AppEngine engine;
        engine.run();
        QLabel *error = nullptr;
        EXPECT_TRUE(test::waitUntil([&] {
            // Searched anew at each poll, because the view only appears once the start has failed.
            error = engine.findChild<QLabel *>(QStringLiteral("appLocalizationErrorView"));
            return error != nullptr;
        }));
        // EXPECT_TRUE does not stop the test. The check avoids a null pointer and still lets the
        // shutdown and the restoring below run.
        if (error) {
            EXPECT_EQ(error->text(), QStringLiteral("Unable to load asset: ") + table);
        }
        EXPECT_EQ(engine.rootView(), nullptr);
        // Still the worker's single read, so the engine used the early failure and did not load
        // again.
        EXPECT_EQ(bundle->reads(table), 1);
        inkvale::blockingWait(engine.shutdown());
    }
    AppAssetBundle::setShared(shipped);
    AppDiagnostics::resetForTesting();
}

} // namespace
