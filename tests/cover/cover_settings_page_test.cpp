/*
 * Checks the cover settings page against a preferences store filled beforehand: what it shows,
 * what each control writes, how its sample is drawn and what happens when a write fails. PageHost
 * puts the page in a shown window, because grabbing the sample and testing visibility need one.
 * The store has to be filled before the page is made, and page and test then share it, so a click
 * can be checked in the control and in the store. Most tests use a store in memory; the failed
 * write needs a real file.
 */
#include "app/app_appearance.h"
#include "app/platform/app_preferences.h"
#include "app/shell/app_snack_bar.h"
#include "app/theme_service.h"
#include "shared/domain/cover_display_preferences.h"
#include "features/cover/presentation/settings/cover_settings_page.h"
#include "features/cover/presentation/widgets/cover_segmented_choice.h"
#include "shared/presentation/shared_panel_switch.h"

#include "shared_kit_test_support.h"
#include "test_support.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

using Keys = CoverDisplayPreferences;

// The page in a window of its own, as a route shows it.
struct PageHost {
    QWidget window;
    // Owned by the window, which becomes its parent through the layout, so it lives as long as the
    // host does.
    CoverSettingsPage *page;

    explicit PageHost(std::shared_ptr<AppPreferences> preferences) {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        page = new CoverSettingsPage(std::move(preferences));
        layout->addWidget(page);
        window.resize(560, 900);
        window.show();
        // EXPECT and not ASSERT, because a constructor cannot use the returning form.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Grabs only the sample's area, so (0, 0) is the sample's top-left corner. The image is in
    // device pixels, which is why callers multiply their coordinates by devicePixelRatio().
    QImage sample() {
        CoverPreview *preview = page->preview();
        return preview->grab(preview->sampleRect()).toImage();
    }
};

std::shared_ptr<MemoryAppPreferences> store(const QVariantMap &values) {
    auto preferences = std::make_shared<MemoryAppPreferences>();
    for (auto it = values.begin(); it != values.end(); ++it) preferences->setValue(it.key(), it.value());
    return preferences;
}

} // namespace

TEST(CoverSettingsPageTest, ShowsWhatIsStoredAndNeverFreezesOnOddValues) {
    test::LocaleScope locale(QStringLiteral("en"));
    struct Row {
        const char *name;
        QVariantMap stored;
        const char *format;
        const char *right;
        const char *left;
        const char *spine;
        bool guides;
    };
    // The left figure is not half of the right one: 0, 12 and 100 % on the right all go with 2 %
    // on the left. A stored left ratio comes first; without one, half corners set to false copies
    // the right ratio, so 0.06 gives 6 % twice; otherwise the left keeps its default.
    const Row rows[] = {
        {"empty store", {}, "png", "4%", "2%", "gradient", false},
        {"half corners off copies the right ratio",
         {{Keys::cornerRatioKey, 0.06}, {Keys::halfCornerKey, false}}, "png", "6%", "6%", "gradient", false},
        {"the left key wins over half corners",
         {{Keys::cornerRatioKey, 0.06}, {Keys::halfCornerKey, false}, {Keys::leftCornerRatioKey, 0.01}}, "png", "6%",
         "1%", "gradient", false},
        {"everything set",
         {{Keys::pageFormatKey, QStringLiteral("jpeg")}, {Keys::spineModeKey, QStringLiteral("solid")},
          {Keys::showGuidesKey, true}, {Keys::cornerRatioKey, 0.0}},
         "jpeg", "0%", "2%", "solid", true},
        {"a whole number is a ratio too", {{Keys::cornerRatioKey, 1}}, "png", "100%", "2%", "gradient", false},
        {"text under a ratio keeps the defaults", {{Keys::cornerRatioKey, QStringLiteral("wide")}}, "png", "4%", "2%",
         "gradient", false},
        {"a ratio beyond the slider keeps its figure", {{Keys::cornerRatioKey, 0.12}}, "png", "12%", "2%", "gradient",
         false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        PageHost host(store(row.stored));
        CoverSettingsPage &page = *host.page;
        EXPECT_TRUE(page.loaded());
        EXPECT_EQ(page.formatChoice()->selected(), QString::fromLatin1(row.format));
        EXPECT_TRUE(page.formatChoice()->segment(QString::fromLatin1(row.format))->isChecked());
        // No row stores an aspect ratio, so this is the same throughout.
        EXPECT_EQ(page.aspectRatioBox()->currentText(), QStringLiteral("3/4"));
        EXPECT_EQ(page.rightHint()->text(), QString::fromLatin1(row.right));
        EXPECT_EQ(page.leftHint()->text(), QString::fromLatin1(row.left));
        EXPECT_EQ(page.spineChoice()->selected(), QString::fromLatin1(row.spine));
        EXPECT_EQ(page.guidesSwitch()->isChecked(), row.guides);
        EXPECT_LE(page.rightSlider()->value(), page.rightSlider()->maximum());
    }
    // Out of range sits at the end of the slider.
    PageHost wide(store({{Keys::cornerRatioKey, 0.12}}));
    // The hint still says 12 % while the handle rests at the end, which stands for 8 %.
    EXPECT_EQ(wide.page->rightSlider()->value(), wide.page->rightSlider()->maximum());
}

TEST(CoverSettingsPageTest, EachControlWritesItsKey) {
    test::LocaleScope locale(QStringLiteral("en"));
    // Starts with half corners off and no left ratio, so the left side follows the right until its
    // own slider is moved.
    auto preferences = store({{Keys::cornerRatioKey, 0.06}, {Keys::halfCornerKey, false}});
    PageHost host(preferences);
    CoverSettingsPage &page = *host.page;

    QTest::mouseClick(page.formatChoice()->segment(QStringLiteral("jpeg")), Qt::LeftButton);
    // Written by the click itself; the page has no separate step for saving.
    EXPECT_EQ(preferences->getString(Keys::pageFormatKey), QStringLiteral("jpeg"));
    EXPECT_EQ(page.format(), QStringLiteral("jpeg"));

    QTest::mouseClick(page.guidesSwitch(), Qt::LeftButton);
    EXPECT_EQ(preferences->getBool(Keys::showGuidesKey), true);

    // The sliders' ends, each written as it goes.
    page.rightSlider()->setValue(page.rightSlider()->maximum());
    EXPECT_EQ(page.rightHint()->text(), QStringLiteral("8%"));
    // The ratio is worked out from a whole slider position, so it is compared with the tolerance
    // for doubles.
    EXPECT_DOUBLE_EQ(*preferences->getDouble(Keys::cornerRatioKey), 0.08);
    page.leftSlider()->setValue(0);
    EXPECT_EQ(page.leftHint()->text(), QStringLiteral("0%"));
    EXPECT_DOUBLE_EQ(*preferences->getDouble(Keys::leftCornerRatioKey), 0.0);
    // Half corners is left alone, and no longer read.
    EXPECT_EQ(preferences->getBool(Keys::halfCornerKey), false);
    // With half corners on and no left ratio stored, the result would be the default 0.02. Reading
    // 0.0 shows that the stored left ratio decides.
    preferences->setValue(Keys::halfCornerKey, true);
    EXPECT_DOUBLE_EQ(CoverDisplayPreferences::read(*preferences).leftCornerRatio, 0.0);

    QTest::mouseClick(page.spineChoice()->segment(QStringLiteral("solid")), Qt::LeftButton);
    EXPECT_EQ(preferences->getString(Keys::spineModeKey), QStringLiteral("solid"));
    EXPECT_EQ(page.preview()->summary(), appText(QStringLiteral("coverSettingsSpineSolid")));

    // The aspect ratio can be neither opened nor written.
    EXPECT_FALSE(page.aspectRatioBox()->isEnabled());
    // Clicked although it is disabled, to show that the click leaves no key behind.
    QTest::mouseClick(page.aspectRatioBox(), Qt::LeftButton);
    EXPECT_FALSE(preferences->containsKey(Keys::aspectRatioKey));
}

TEST(CoverSettingsPageTest, TheSampleDrawsEachSpine) {
    test::LocaleScope locale(QStringLiteral("en"));
    // No corners, so the strip reaches the sample's top and bottom.
    auto preferences = store({{Keys::cornerRatioKey, 0.0}, {Keys::leftCornerRatioKey, 0.0}});
    PageHost host(preferences);
    CoverSettingsPage &page = *host.page;
    // Takes a fresh grab and compares two points of the same row, so the sample's own change from
    // top to bottom cancels out. Column 60 lies well away from the strip and serves as the base.
    const auto darkening = [&](int x) {
        const QImage shot = host.sample();
        const double ratio = shot.devicePixelRatio();
        const QColor base = shot.pixelColor(int(60 * ratio), int(150 * ratio));
        const QColor probe = shot.pixelColor(int(x * ratio), int(150 * ratio));
        // The red lost at column x. On a red of 240, black at alpha 66 takes away about 62 (240 ×
        // 66 / 255) and at alpha 97 about 91, so a limit of 40 still holds where the gradient has
        // begun to fade.
        return base.red() - probe.red();
    };
    struct Row {
        const char *mode;
        int inside;  // column inside the strip
        int outside; // column just past it
    };
    const Row rows[] = {{"gradient", 1, 7}, {"solid", 2, 5}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.mode);
        QTest::mouseClick(page.spineChoice()->segment(QString::fromLatin1(row.mode)), Qt::LeftButton);
        // Black at alpha 66 (gradient, at its start) or 97 (solid) over the sample.
        EXPECT_GT(darkening(row.inside), 40);
        // A small difference is allowed, since the sample need not have one flat colour across the
        // row.
        EXPECT_LT(std::abs(darkening(row.outside)), 6);
    }
    QTest::mouseClick(page.spineChoice()->segment(QStringLiteral("off")), Qt::LeftButton);
    // Column 1 again, the one that the gradient had to darken by more than 40.
    EXPECT_LT(std::abs(darkening(1)), 6);
    EXPECT_EQ(page.preview()->summary(), appText(QStringLiteral("coverSettingsSpineOff")));

    // Corners: with a right ratio of 8 % the top-right corner shows the box behind the sample,
    // with a left ratio of 0 the top-left corner is the sample's own.
    page.rightSlider()->setValue(page.rightSlider()->maximum());
    const QImage rounded = host.sample();
    const double ratio = rounded.devicePixelRatio();
    // Read from the theme in use, so the check does not depend on which theme that is.
    const QRgb box = ThemeService::instance()->theme().scheme.surfaceContainerHighest.rgb();
    // Column 119 in the top row is the sample's right end, so this number has to follow the width
    // of sampleRect().
    EXPECT_EQ(rounded.pixelColor(int(119 * ratio), 0).rgb(), box);
    EXPECT_NE(rounded.pixelColor(0, 0).rgb(), box);
    // Differing from the box is not enough, as a stray dark pixel would differ too; the high red
    // ties the corner to the sample.
    EXPECT_GT(rounded.pixelColor(0, 0).red(), 240) << "the sample's warm top";
}

TEST(CoverSettingsPageTest, AFailedWriteSpringsBackAndSaysSo) {
    test::LocaleScope locale(QStringLiteral("en"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("preferences.ini"));
    {
        // In a block of its own, so this object is gone and its values are on disk before a second
        // one opens the same file.
        FileAppPreferences seed(path);
        seed.setValue(Keys::spineModeKey, QStringLiteral("gradient"));
        seed.setValue(Keys::cornerRatioKey, 0.05);
        seed.sync();
    }
    auto preferences = std::make_shared<FileAppPreferences>(path);
    PageHost host(preferences);
    CoverSettingsPage &page = *host.page;
    // Shows that the page did read the file, so the value it later returns to is the stored one
    // and not the default of 4 %.
    EXPECT_EQ(page.rightHint()->text(), QStringLiteral("5%"));
    // The file turns into a folder: nothing can be written any more.
    ASSERT_TRUE(QFile::remove(path));
    // A folder of the same name keeps the path taken, so a write cannot simply create the file
    // anew.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("preferences.ini")));

    test::ConsoleCapture console;
    QTest::mouseClick(page.spineChoice()->segment(QStringLiteral("solid")), Qt::LeftButton);
    EXPECT_EQ(page.spineMode(), QStringLiteral("gradient"));
    // The click has already moved the check mark to the new segment, so the page has to move it
    // back; both segments are looked at.
    EXPECT_TRUE(page.spineChoice()->segment(QStringLiteral("gradient"))->isChecked());
    EXPECT_FALSE(page.spineChoice()->segment(QStringLiteral("solid"))->isChecked());
    EXPECT_EQ(preferences->getString(Keys::spineModeKey), QStringLiteral("gradient")) << "the store keeps its value";
    // The message may take some turns of the event loop to appear, and a label can exist while
    // hidden, so this waits for a visible one.
    EXPECT_TRUE(test::waitUntil([&] {
        for (QLabel *label : host.window.findChildren<QLabel *>()) {
            if (label->text() == QStringLiteral("Couldn't save this setting.") && label->isVisible()) return true;
        }
        return false;
    }));

    page.rightSlider()->setValue(page.rightSlider()->maximum());
    EXPECT_EQ(page.rightHint()->text(), QStringLiteral("5%"));
    // Uses the page's own conversion from ratio to position, so the test holds no copy of the
    // slider's scale.
    EXPECT_EQ(page.rightSlider()->value(), CoverSettingsPage::sliderPosition(0.05));
    // The log names the key, never the value.
    const QString log = console.lines().join(QLatin1Char('\n'));
    EXPECT_TRUE(log.contains(QStringLiteral("CoverSettingsPage: could not save")));
    EXPECT_TRUE(log.contains(Keys::cornerRatioKey));
    // 0.08 is the ratio the slider tried to write, being its maximum, so this is the text a log of
    // the value would contain.
    EXPECT_FALSE(log.contains(QStringLiteral("0.08")));
}

TEST(CoverSettingsPageTest, LooksRightInBothThemesAndLanguages) {
    for (const QString &preset : {QStringLiteral("warm_paper"), QStringLiteral("night_voyage")}) {
        ThemeService::instance()->apply(AppAppearanceState::defaults().copyWith(
            {.presetId = preset, .background = AppBackgroundSpec::noBackground()}));
        for (const QString &language : {QStringLiteral("en"), QStringLiteral("zh")}) {
            test::LocaleScope locale(language);
            // A new page for each theme and language, built after both are set.
            PageHost host(store({{Keys::spineModeKey, QStringLiteral("solid")}}));
            test::windowWithSheets(host.window, QStringLiteral("cover-settings-%1-%2").arg(preset, language));
            // Segments are named by their labels; no key shows.
            EXPECT_EQ(host.page->spineChoice()->segment(QStringLiteral("solid"))->accessibleName(),
                      appText(QStringLiteral("coverSettingsSpineSolid")));
            for (QLabel *label : host.window.findChildren<QLabel *>()) {
                // The page's text keys begin with this word, so a label that starts with it would
                // be showing a key instead of its text.
                EXPECT_FALSE(label->text().startsWith(QStringLiteral("coverSettings"))) << label->text().toStdString();
            }
        }
    }
    // Later tests in the same process share this service, so they get the default theme back.
    ThemeService::instance()->apply(AppAppearanceState::defaults());
}
