#include "app/desktop/desktop_typing_sound_pool.h"
#include "app/platform/app_library_module.h"
#include "test_support.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

QStringList soundModuleWarnings;

void recordSoundModuleWarning(QtMsgType type, const QMessageLogContext &, const QString &text) {
    if (type == QtWarningMsg && text.startsWith(QStringLiteral("module "))) soundModuleWarnings << text;
}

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
    const Case cases[] = {
        {"the sound module", desktopSoundModuleName, true},
        {"a missing module", QStringLiteral("inkvale_missing_sound"), false},
    };
    EXPECT_TRUE(QFileInfo::exists(AppLibraryModule::folder() + QStringLiteral("/libinkvale_app.so")));
    for (const Case &c : cases) {
        soundModuleWarnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(recordSoundModuleWarning);
        const QString path = AppLibraryModule::path(c.module);
        EXPECT_EQ(QFileInfo::exists(path), c.present) << c.name;

        const DesktopTypingSoundPlayerFactory factory = desktopSoundEffectPlayerFactory(c.module);
        const std::unique_ptr<DesktopTypingSoundPlayer> first = factory();
        const std::unique_ptr<DesktopTypingSoundPlayer> second = factory();
        qInstallMessageHandler(previous);

        EXPECT_EQ(first != nullptr && second != nullptr, c.present) << c.name;
        EXPECT_EQ(mappedInThisProcess(path), c.present) << c.name;
        if (c.present) {
            EXPECT_STREQ(first->metaObject()->className(), "inkvale::DesktopSoundEffectPlayer");
        }
        // Tried once: one warning however often players are asked for.
        EXPECT_EQ(soundModuleWarnings.size(), c.present ? 0 : 1) << c.name << soundModuleWarnings.join('\n').toStdString();
        if (!c.present && !soundModuleWarnings.isEmpty()) {
            EXPECT_TRUE(soundModuleWarnings.first().endsWith(path)) << soundModuleWarnings.first().toStdString();
        }
    }
}

} // namespace
