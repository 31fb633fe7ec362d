/*
 * Checks that sound players come from a separately loaded module, that a missing module merely
 * leaves the sounds off with one warning, and that prepared sounds are cached in the application's
 * folder. The first test captures Qt's warnings and looks at the process's memory map to see what
 * was loaded. The second redirects both the data root and the temporary folder, then prepares the
 * same sound twice with fresh pools.
 */
#include "app/desktop/desktop_typing_sound_pool.h"
#include "app/platform/app_library_module.h"
#include "test_support.h"

#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_tasks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace inkvale;
using inkvale::test::TempDataRoot;

namespace {

// Global because a Qt message handler is a plain function pointer and cannot capture a local list.
QStringList soundModuleWarnings;

// Keeps only warnings that start with "module "; other messages are dropped while this handler is
// installed.
void recordSoundModuleWarning(QtMsgType type, const QMessageLogContext &, const QString &text) {
    if (type == QtWarningMsg && text.startsWith(QStringLiteral("module "))) soundModuleWarnings << text;
}

// Linux lists the files mapped into a process here, so finding the path shows that the library was
// really loaded and not merely present on disk. An unreadable list counts as not mapped.
bool mappedInThisProcess(const QString &path) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && QString::fromUtf8(maps.readAll()).contains(path);
}

TEST(DesktopSoundModuleTest, PlayersComeFromTheModuleBesideTheLibraryElseSoundsStayOff) {
    struct Case {
        const char *name;
        QString module;
        bool present;
    };
    // A module is tried once per process: the missing one is named afresh each run, so a
    // repeated run still sees its one warning.
    static int runs = 0;
    const Case cases[] = {
        {"the sound module", desktopSoundModuleName, true},
        {"a missing module", QStringLiteral("inkvale_missing_sound_%1").arg(++runs), false},
    };
    EXPECT_TRUE(QFileInfo::exists(AppLibraryModule::folder() + QStringLiteral("/libinkvale_app.so")));
    for (const Case &c : cases) {
        soundModuleWarnings.clear();
        // Installed around the factory calls, where loading can warn, and put back before the
        // results are checked.
        const QtMessageHandler previous = qInstallMessageHandler(recordSoundModuleWarning);
        const QString path = AppLibraryModule::path(c.module);
        EXPECT_EQ(QFileInfo::exists(path), c.present) << c.name;

        const DesktopTypingSoundPlayerFactory factory = desktopSoundEffectPlayerFactory(c.module);
        // Two players are requested so that a second attempt at loading a missing module would
        // show up as a second warning.
        const std::unique_ptr<DesktopTypingSoundPlayer> first = factory();
        const std::unique_ptr<DesktopTypingSoundPlayer> second = factory();
        qInstallMessageHandler(previous);

        EXPECT_EQ(first != nullptr && second != nullptr, c.present) << c.name;
        EXPECT_EQ(mappedInThisProcess(path), c.present) << c.name;
        if (c.present) {
            // The class name is compared as text through the meta-object, which needs no link to
            // the module's own class.
            EXPECT_STREQ(first->metaObject()->className(), "inkvale::DesktopSoundEffectPlayer");
        }
        // Tried once: one warning however often players are asked for.
        EXPECT_EQ(soundModuleWarnings.size(), c.present ? 0 : 1) << c.name << soundModuleWarnings.join('\n').toStdString();
        // The emptiness check guards first(), as the size check above does not stop the test when
        // it fails.
        if (!c.present && !soundModuleWarnings.isEmpty()) {
            EXPECT_TRUE(soundModuleWarnings.first().endsWith(path)) << soundModuleWarnings.first().toStdString();
        }
    }
}

// The real players keep one file per sound in the application's cache folder, shared by the
// pool's four players and kept for the next start; nothing lands in the temporary folder.
TEST(DesktopSoundModuleTest, SoundsAreCachedInTheApplicationsFolderNotTheTemporaryOne) {
    ResourceAssetBundle::ensureRegistered();
    const TempDataRoot root;
    QTemporaryDir temporary;
    // A null value means the variable was unset, which the end of the test tells apart from set
    // but empty.
    const QByteArray previousTemporary = qgetenv("TMPDIR");
    qputenv("TMPDIR", temporary.path().toUtf8());
    // Lists names only, directly in the folder; a folder that does not exist gives an empty list.
    const auto wavFiles = [](const QString &folder) {
        return QDir(folder).entryList({QStringLiteral("*.wav")}, QDir::Files);
    };
    // Each round stands for one start of the application: the pool is destroyed at the end of the
    // round, and the next one meets the file left behind. A second file name would show that the
    // cache was not reused.
    for (int start = 0; start < 2; ++start) {
        DesktopTypingSoundPool pool(desktopSoundEffectPlayerFactory(),
                                    [](const QString &path) { return AppAssetBundle::shared()->load(path); });
        blockingWait(pool.prepareAsync(EditorKeySoundStyle::wood));
        EXPECT_TRUE(wavFiles(temporary.path()).isEmpty()) << wavFiles(temporary.path()).join(' ').toStdString();
        EXPECT_EQ(wavFiles(root.file(QStringLiteral("cache/sounds"))), QStringList({"typing-wood.wav"}));
    }
    EXPECT_EQ(wavFiles(root.file(QStringLiteral("cache/sounds"))), QStringList({"typing-wood.wav"}));
    QFile cached(root.file(QStringLiteral("cache/sounds/typing-wood.wav")));
    ASSERT_TRUE(cached.open(QIODevice::ReadOnly));
    // Comparing all bytes rules out a cached file that is empty or cut short.
    EXPECT_EQ(cached.readAll(), AppAssetBundle::shared()->load(QStringLiteral("assets/sounds/typing/wood.wav")));
    if (previousTemporary.isNull()) {
        qunsetenv("TMPDIR");
    } else {
        qputenv("TMPDIR", previousTemporary);
    }
}

} // namespace
