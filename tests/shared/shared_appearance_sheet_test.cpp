/*
 * Drives the appearance sheet, the settings sheet built on it, the background import, the font
 * picker and the select tile, mostly through real widgets, and checks both what they show and what
 * they report. The sheet tests share a fixture whose callbacks write text into one ordered log, so
 * a test clicks a card or moves the slider and then compares the log with the sheet's own state.
 * Results that arrive through coroutines are waited for by polling. Tests that store settings or
 * files set up a temporary data root before touching either.
 */
#include "shared_kit_test_support.h"

#include "app/app_theme_presets.h"
#include "app/platform/app_tasks.h"
#include "app/theme_service.h"
#include "shared/presentation/cover_resolved_image.h"
#include "shared/domain/reader_theme_palette.h"
#include "features/settings/application/app_settings_notifier.h"
#include "features/settings/presentation/settings_appearance_sheet.h"
#include "shared/presentation/shared_appearance_sheet.h"
#include "shared/presentation/shared_font_picker.h"
#include "shared/presentation/shared_setting_select_tile.h"
#include "shared/presentation/shared_text.h"
#include "test_support.h"

#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

QString appearanceTexture(const char *file) { return AppBackgroundTextures::path(QString::fromLatin1(file)); }

// GoogleTest builds a new fixture for each test, so the log starts empty. The callbacks capture
// this fixture, and the sheets are locals of the test body, which ends before the fixture is
// destroyed.
class AppearanceSheetTest : public ::testing::Test {
protected:
    // Gives the parts the sheet tests have in common. Background path, opacity, restore defaults
    // and the custom picker are left at the struct's own values, and a test sets those it needs
    // before it builds the sheet.
    SharedAppearanceSheetConfig config(SharedAppearanceScene scene) {
        SharedAppearanceSheetConfig result;
        result.title = QStringLiteral("Appearance");
        result.scene = scene;
        result.panelColors = SharedPanelColors::fromTheme(ThemeService::instance()->theme());
        result.themeSectionTitle = QStringLiteral("Theme");
        result.backgroundSectionTitle = QStringLiteral("Background");
        result.opacityLabel = QStringLiteral("Opacity");
        result.selectedThemeId = QStringLiteral("warm_paper");
        result.onThemeSelected = [this](const QString &id) { calls << QStringLiteral("theme ") + id; };
        result.onBackgroundPathChanged = [this](const std::optional<QString> &path) {
            calls << QStringLiteral("path ") + path.value_or(QStringLiteral("<none>"));
        };
        // Qt formats the double with up to six significant digits, so small rounding errors stay
        // out of the log: ten slider steps in the system scene read "opacity 0.15".
        result.onBackgroundOpacityChanged = [this](double opacity) { calls << QStringLiteral("opacity %1").arg(opacity); };
        return result;
    }

    // Stops on a null card, since the sheet returns null for an id it does not offer. The
    // assertion returns from this helper only, not from the calling test, which then goes on to
    // its own checks.
    static void tap(QWidget *card) {
        ASSERT_TRUE(card);
        QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
    }

    QStringList calls;
};

// The id list is compared in order, so adding, removing or moving a theme means changing both the
// count and the list here. The size is asserted first because a later line takes the first
// element.
TEST_F(AppearanceSheetTest, CatalogueOptionsAndLookups) {
    const auto &themes = SharedAppearanceCatalog::allThemes();
    ASSERT_EQ(themes.size(), 13);
    QStringList ids;
    for (const auto &option : themes) ids << option.id;
    EXPECT_EQ(ids, QStringList({"follow_app", "classic_light", "warm_paper", "fresh_morning", "green_field", "cherry_rain",
                                "sky_note", "night_voyage", "high_contrast", "reader_gray", "reader_sepia",
                                "reader_solarized", "reader_gruvbox"}));
    // The preview expected for "follow_app" is the reader's follow-app palette computed from the
    // colour scheme of "warm_paper".
    const ReaderThemePalette follow = ReaderThemePalette::fromPreset(
        ReaderThemePreset::followApp, AppThemePresets::byId(QStringLiteral("warm_paper")).colorScheme);
    EXPECT_EQ(themes.first().palette, SharedAppearancePreviewPalette::fromReaderPalette(follow));
    const AppThemePreset &night = AppThemePresets::byId(QStringLiteral("night_voyage"));
    EXPECT_EQ(SharedAppearanceCatalog::byId(QStringLiteral("night_voyage"))->palette.page, night.tokens.pageBackground);
    EXPECT_EQ(SharedAppearanceCatalog::byId(QStringLiteral("night_voyage"))->palette.surface, night.tokens.tileSurface);
    EXPECT_EQ(SharedAppearanceCatalog::byId(QStringLiteral("reader_sepia"))->kind, SharedAppearanceThemeKind::readerOnly);
    // The lookup runs in both directions, and an unknown id gives no preset instead of a default
    // one. Names do not always match: the reader's dark preset belongs to "night_voyage", so the
    // id can't be derived from the preset's name.
    EXPECT_EQ(SharedAppearanceCatalog::readerPresetForThemeId(QStringLiteral("sky_note")), ReaderThemePreset::skyNote);
    EXPECT_EQ(SharedAppearanceCatalog::readerPresetForThemeId(QStringLiteral("nope")), std::nullopt);
    EXPECT_EQ(SharedAppearanceCatalog::themeIdForReaderPreset(ReaderThemePreset::dark), QStringLiteral("night_voyage"));
    EXPECT_EQ(SharedAppearanceCatalog::themeIdForReaderPreset(ReaderThemePreset::gruvbox), QStringLiteral("reader_gruvbox"));
    EXPECT_EQ(SharedAppearanceCatalog::themeIdForReaderPreset(ReaderThemePreset::followApp), QStringLiteral("follow_app"));

    const auto system = SharedAppearanceCatalog::configForScene(SharedAppearanceScene::system);
    // The system scene offers 8 of the 13 themes and one background fewer than the reader, 10
    // against 11. The next test finds no follow-app card there, neither among the themes nor among
    // the backgrounds.
    EXPECT_EQ(system.themeIds.size(), 8);
    EXPECT_DOUBLE_EQ(system.maxBackgroundOpacity, 0.3);
    EXPECT_DOUBLE_EQ(SharedAppearanceCatalog::configForScene(SharedAppearanceScene::reader).maxBackgroundOpacity, 1.0);
    EXPECT_EQ(SharedAppearanceCatalog::themesForScene(SharedAppearanceScene::writer).size(), 13);
    EXPECT_EQ(SharedAppearanceCatalog::backgroundsForScene(SharedAppearanceScene::system).size(), 10);
    EXPECT_EQ(SharedAppearanceCatalog::backgroundsForScene(SharedAppearanceScene::reader).size(), 11);

    // Paths are trimmed before they are compared. A blank path therefore means "none", just like a
    // missing one, and a texture path with a leading space still finds its texture. A path outside
    // the catalogue gives no option at all, which marks it as the user's own picture.
    EXPECT_EQ(SharedAppearanceCatalog::backgroundByPath(QStringLiteral("  "))->id, QStringLiteral("none"));
    EXPECT_EQ(SharedAppearanceCatalog::backgroundByPath(std::nullopt)->id, QStringLiteral("none"));
    EXPECT_EQ(SharedAppearanceCatalog::backgroundByPath(QStringLiteral(" ") + appearanceTexture("moon-sky.webp"))->id,
              QStringLiteral("moon"));
    EXPECT_EQ(SharedAppearanceCatalog::backgroundByPath(QStringLiteral("/home/me/pic.png")), std::nullopt);
    EXPECT_TRUE(SharedAppearanceCatalog::backgroundById(QStringLiteral("follow_app_background"))->isFollowApp());
    EXPECT_TRUE(SharedAppearanceCatalog::backgroundById(QStringLiteral("none"))->isNone());
    EXPECT_FALSE(SharedAppearanceCatalog::backgroundById(QStringLiteral("custom"))->isNone());
    // Following the application is stored as a marker string in the place of a path, and it too is
    // recognised with spaces around it.
    EXPECT_TRUE(SharedAppearanceCatalog::isFollowAppBackgroundPath(QStringLiteral(" __follow_app_background__ ")));
}

TEST_F(AppearanceSheetTest, SystemSceneClampsTheOpacityAndLeavesOutFollowApp) {
    SharedAppearanceSheetConfig settings = config(SharedAppearanceScene::system);
    settings.backgroundPath = appearanceTexture("paper-texture.webp");
    // Above the system scene's limit of 0.3, so the sheet must lower it while it is being built,
    // before the user touches anything.
    settings.backgroundOpacity = 0.5;
    SharedAppearanceSheet sheet(settings);
    sheet.resize(860, 700);
    sheet.show();
    EXPECT_DOUBLE_EQ(sheet.backgroundOpacity(), 0.3);
    EXPECT_EQ(sheet.opacityText(), QStringLiteral("30%"));
    // The slider counts steps, not percent. Step 20 stands for the scene's limit, so one step is
    // 0.3 / 20 = 0.015, and step 10 below gives 0.15, shown as "15%".
    EXPECT_EQ(sheet.slider()->value(), 20);
    EXPECT_EQ(sheet.backgroundCard(QStringLiteral("follow_app_background")), nullptr);
    EXPECT_EQ(sheet.themeCard(QStringLiteral("follow_app")), nullptr);
    EXPECT_EQ(sheet.selectedBackgroundIds(), QStringList({"paper"}));
    EXPECT_TRUE(sheet.isOpacityEnabled());
    // Setting the value in code emits the slider's change signal as a drag would. The callback has
    // run by the time this returns, so the log can be read on the next line.
    sheet.slider()->setValue(10);
    EXPECT_EQ(calls.last(), QStringLiteral("opacity 0.15"));
    EXPECT_EQ(sheet.opacityText(), QStringLiteral("15%"));
    // The config has no restore callback, and without one the sheet makes no restore button.
    EXPECT_EQ(sheet.restoreButton(), nullptr);
}

TEST_F(AppearanceSheetTest, NoneAndFollowAppDisableTheSliderAndReportTheirPaths) {
    SharedAppearanceSheetConfig writer = config(SharedAppearanceScene::writer);
    writer.backgroundPath = appearanceTexture("sand-texture.webp");
    writer.backgroundOpacity = 0.16;
    SharedAppearanceSheet sheet(writer);
    sheet.resize(860, 700);
    sheet.show();
    EXPECT_EQ(sheet.opacityText(), QStringLiteral("16%"));
    // "None" reports an empty path, not an opacity of zero. The slider is switched off because
    // there is no picture for it to act on.
    tap(sheet.backgroundCard(QStringLiteral("none")));
    EXPECT_EQ(calls.last(), QStringLiteral("path <none>"));
    EXPECT_FALSE(sheet.isOpacityEnabled());
    EXPECT_FALSE(sheet.slider()->isEnabled());
    EXPECT_EQ(sheet.selectedBackgroundIds(), QStringList({"none"}));
    // The marker string is reported as the path, so a caller has to recognise it before treating
    // the value as a file. The strength is not set here either, so the slider stays off.
    tap(sheet.backgroundCard(QStringLiteral("follow_app_background")));
    EXPECT_EQ(calls.last(), QStringLiteral("path __follow_app_background__"));
    EXPECT_FALSE(sheet.slider()->isEnabled());
    EXPECT_EQ(sheet.selectedBackgroundIds(), QStringList({"follow_app_background"}));
    tap(sheet.backgroundCard(QStringLiteral("leaves")));
    EXPECT_EQ(calls.last(), QStringLiteral("path ") + appearanceTexture("leaves-pattern.webp"));
    EXPECT_TRUE(sheet.slider()->isEnabled());
    // Choosing a background leaves the opacity alone.
    EXPECT_DOUBLE_EQ(sheet.backgroundOpacity(), 0.16);
    // Searches the whole log, so an opacity report at any of the three taps above would fail this,
    // even one that repeated the old value.
    EXPECT_EQ(calls.filter(QStringLiteral("opacity")).size(), 0);
}

TEST_F(AppearanceSheetTest, ACustomImageSelectsTheCustomCardAndCancelledPicksChangeNothing) {
    test::TempDataRoot root;
    const QString picture = root.file(QStringLiteral("mine.png"));
    SharedAppearanceSheetConfig reader = config(SharedAppearanceScene::reader);
    reader.backgroundPath = picture;
    std::optional<QString> nextPick;
    // The pick is read through the reference when the card is tapped, so the test can change the
    // answer between taps. It is declared before the sheet and so outlives it. An empty optional
    // stands for a cancelled dialog.
    reader.onPickCustomBackground = [&nextPick]() -> QCoro::Task<std::optional<QString>> {
        std::optional<QString> pick = nextPick;
        co_return pick;
    };
    SharedAppearanceSheet sheet(reader);
    sheet.resize(860, 700);
    sheet.show();
    // No card is named in the config: the sheet selects "custom" because the path matches nothing
    // in the catalogue, as the next line shows.
    EXPECT_EQ(sheet.selectedBackgroundIds(), QStringList({"custom"}));
    EXPECT_EQ(SharedAppearanceCatalog::backgroundByPath(picture), std::nullopt);
    auto *image = sheet.backgroundCard(QStringLiteral("custom"))->findChild<CoverResolvedImage *>();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->source(), picture);

    tap(sheet.backgroundCard(QStringLiteral("custom")));
    // The condition is never true, so this is a plain pause. That nothing happens can't be waited
    // for, so a wrong callback is given time to arrive before the log is checked.
    test::waitUntil([] { return false; }, 50);
    EXPECT_TRUE(calls.isEmpty());
    // A pick of nothing but spaces must count as cancelled. Otherwise the picture would be
    // replaced by a path that reads as "none".
    nextPick = QStringLiteral("   ");
    tap(sheet.backgroundCard(QStringLiteral("custom")));
    test::waitUntil([] { return false; }, 50);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(sheet.selectedBackgroundPath(), picture);

    nextPick = root.file(QStringLiteral("other.png"));
    tap(sheet.backgroundCard(QStringLiteral("custom")));
    // Asserted because reading the last entry of an empty log is not allowed.
    ASSERT_TRUE(test::waitUntil([&] { return !calls.isEmpty(); }));
    EXPECT_EQ(calls.last(), QStringLiteral("path ") + *nextPick);
    // This is the image widget found before the picks, so the sheet has to update the custom card
    // in place. If it rebuilt the card on each change, the pointer would be left dangling.
    EXPECT_EQ(image->source(), *nextPick);

    // A stored path equal to a texture's preview selects that texture.
    SharedAppearanceSheetConfig texture = config(SharedAppearanceScene::reader);
    texture.backgroundPath = QStringLiteral(" ") + appearanceTexture("night-sky.webp");
    SharedAppearanceSheet other(texture);
    EXPECT_EQ(other.selectedBackgroundIds(), QStringList({"night_sky"}));
}

TEST_F(AppearanceSheetTest, ThemesRestoreAndCallerUpdates) {
    SharedAppearanceSheetConfig settings = config(SharedAppearanceScene::system);
    settings.backgroundPath = appearanceTexture("moon-sky.webp");
    settings.backgroundOpacity = 0.2;
    bool restored = false;
    settings.onRestoreDefaults = [&restored] { restored = true; };
    SharedAppearanceSheet sheet(settings);
    sheet.resize(860, 700);
    sheet.show();
    ASSERT_TRUE(sheet.restoreButton());
    // The test sets no label for this button, and the text expected on it equals the sheet's
    // title.
    EXPECT_EQ(sheet.restoreButton()->text(), QStringLiteral("Appearance"));
    tap(sheet.themeCard(QStringLiteral("night_voyage")));
    EXPECT_EQ(calls.last(), QStringLiteral("theme night_voyage"));
    // The sheet shows itself in the chosen theme at once.
    EXPECT_EQ(sheet.previewPalette().page, AppThemePresets::byId(QStringLiteral("night_voyage")).tokens.pageBackground);
    // Samples a pixel near the top edge at half the width, where the page colour is expected to
    // show. This proves that the new palette is painted and not just stored.
    const QImage shot = test::screenshot(sheet, QStringLiteral("appearance-sheet-night"));
    EXPECT_EQ(shot.pixelColor(sheet.width() / 2, 3).rgb(), sheet.previewPalette().page.rgb());

    QTest::mouseClick(sheet.restoreButton(), Qt::LeftButton);
    EXPECT_TRUE(restored);
    // With no defaults in the config, restoring falls back to "classic_light", no picture and
    // opacity 0, not to the values the sheet was opened with.
    EXPECT_EQ(sheet.selectedThemeId(), QStringLiteral("classic_light"));
    EXPECT_EQ(sheet.selectedBackgroundPath(), std::nullopt);
    EXPECT_DOUBLE_EQ(sheet.backgroundOpacity(), 0.0);

    // A rebuild takes only the values the caller changed.
    SharedAppearanceSheetConfig next = settings;
    next.backgroundOpacity = 0.1;
    sheet.updateConfig(next);
    EXPECT_EQ(sheet.selectedThemeId(), QStringLiteral("classic_light"));
    EXPECT_EQ(sheet.selectedBackgroundPath(), std::nullopt);
    EXPECT_DOUBLE_EQ(sheet.backgroundOpacity(), 0.1);
    // Differs from the config passed just before, so this time the caller's theme replaces the one
    // shown.
    next.selectedThemeId = QStringLiteral("sky_note");
    sheet.updateConfig(next);
    EXPECT_EQ(sheet.selectedThemeId(), QStringLiteral("sky_note"));

    SharedAppearanceSheetConfig withDefaults = settings;
    withDefaults.defaultThemeId = QStringLiteral("warm_paper");
    withDefaults.defaultBackgroundPath = appearanceTexture("concrete-texture.webp");
    // Defaults obey the scene's limit as well: 0.9 comes out as 0.3 after the restore.
    withDefaults.defaultBackgroundOpacity = 0.9;
    SharedAppearanceSheet defaults(withDefaults);
    defaults.show();
    QTest::mouseClick(defaults.restoreButton(), Qt::LeftButton);
    EXPECT_EQ(defaults.selectedThemeId(), QStringLiteral("warm_paper"));
    EXPECT_EQ(defaults.selectedBackgroundIds(), QStringList({"concrete"}));
    EXPECT_DOUBLE_EQ(defaults.backgroundOpacity(), 0.3);
}

// The painted cards are named for a screen reader and chosen from the keyboard as by a click.
TEST_F(AppearanceSheetTest, CardsAreNamedAndChosenFromTheKeyboard) {
    SharedAppearanceSheetConfig settings = config(SharedAppearanceScene::system);
    // The labels carry the option's id, so an accessible name shows both that the function was
    // used and that it was given the right option.
    settings.themeLabel = [](const SharedAppearanceThemeOption &option) { return QStringLiteral("Theme ") + option.id; };
    settings.backgroundLabel = [](const SharedAppearanceBackgroundOption &option) { return QStringLiteral("Page ") + option.id; };
    SharedAppearanceSheet sheet(settings);
    sheet.resize(860, 700);
    sheet.show();
    QWidget *night = sheet.themeCard(QStringLiteral("night_voyage"));
    ASSERT_TRUE(night);
    EXPECT_EQ(night->accessibleName(), QStringLiteral("Theme night_voyage"));
    // Tests the tab bit alone, so a wider policy that also takes focus on a click passes too.
    EXPECT_NE(night->focusPolicy() & Qt::TabFocus, 0);
    QTest::keyClick(night, Qt::Key_Space);
    // Unlike last(), value() returns an empty string when the log is too short, so a missing
    // report fails the comparison instead of stopping the program.
    EXPECT_EQ(calls.value(0), QStringLiteral("theme night_voyage"));
    EXPECT_EQ(sheet.selectedThemeId(), QStringLiteral("night_voyage"));

    // Finds the card by its object name, which is the prefix followed by the option's id. Return
    // is tried here and Space above, so between them the two kinds of card cover both keys.
    QWidget *none = sheet.findChild<QWidget *>(QStringLiteral("appearance-background-none"));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->accessibleName(), QStringLiteral("Page none"));
    QTest::keyClick(none, Qt::Key_Return);
    EXPECT_EQ(calls.value(1), QStringLiteral("path <none>"));
}

TEST_F(AppearanceSheetTest, TheSheetAsksForItsWholeHeightSoItOpensWithoutScrolling) {
    SharedAppearanceSheetConfig settings = config(SharedAppearanceScene::system);
    settings.showTitle = true;
    settings.onRestoreDefaults = [] {};
    SharedAppearanceSheet sheet(settings);
    // The sheet is first shown far too low, then given the height it asks for at this width. The
    // events are processed afterwards so that the layout and the scroll bar's range are up to date
    // before they are read.
    sheet.resize(860, 300);
    sheet.show();
    sheet.resize(860, sheet.sizeHint().height());
    QCoreApplication::processEvents();
    QScrollArea *body = nullptr;
    // The sheet may hold several scroll areas. The body is the one whose content contains the
    // restore button.
    for (QScrollArea *area : sheet.findChildren<QScrollArea *>()) {
        if (area->widget() && area->widget()->isAncestorOf(sheet.restoreButton())) body = area;
    }
    ASSERT_TRUE(body);
    EXPECT_EQ(body->verticalScrollBar()->maximum(), 0);
    // The visible region is clipped by the parents, so its full height means the button is not cut
    // off at the bottom.
    EXPECT_TRUE(sheet.restoreButton()->visibleRegion().boundingRect().height() == sheet.restoreButton()->height());
}

TEST_F(AppearanceSheetTest, TheSettingsSheetWritesThroughTheSettingsNotifier) {
    // Comes before the notifier, so settings are read from and written to the temporary folder,
    // and it is destroyed after the notifier and the sheet.
    test::TempDataRoot root;
    test::LocaleScope locale(QStringLiteral("en"));
    AppSettingsNotifier notifier;
    const SharedAppearanceSheetConfig settings = settingsAppearanceSheetConfig(&notifier, nullptr);
    // Nothing has been stored yet, so these are the application's starting values. The restore at
    // the end has to arrive back at them.
    EXPECT_EQ(settings.selectedThemeId, QStringLiteral("warm_paper"));
    EXPECT_EQ(settings.backgroundPath, appearanceTexture("concrete-texture.webp"));
    EXPECT_DOUBLE_EQ(settings.backgroundOpacity, 0.09);
    EXPECT_EQ(settings.defaultThemeId, QStringLiteral("warm_paper"));
    EXPECT_EQ(settings.title, QStringLiteral("Appearance"));

    SharedAppearanceSheet sheet(settings);
    sheet.resize(860, 700);
    sheet.show();
    tap(sheet.themeCard(QStringLiteral("sky_note")));
    // The notifier is polled, since its value need not have changed by the time the click returns.
    ASSERT_TRUE(test::waitUntil([&] { return notifier.value().appearance.presetId == QLatin1String("sky_note"); }));
    sheet.slider()->setValue(20);
    // Step 20 is the top of the slider, worth the system limit. The exact comparison requires the
    // stored value to be that limit itself, while the line below checks that the picture was kept.
    ASSERT_TRUE(test::waitUntil([&] { return notifier.value().appearance.background->opacity == 0.3; }));
    EXPECT_EQ(notifier.value().appearance.background->assetPath, appearanceTexture("concrete-texture.webp"));
    tap(sheet.backgroundCard(QStringLiteral("none")));
    ASSERT_TRUE(test::waitUntil([&] { return !notifier.value().appearance.background->hasImage(); }));
    // A picture chosen after "no background" is not invisible: "sky_note" has no picture of
    // its own, so the application's default strength applies.
    tap(sheet.backgroundCard(QStringLiteral("paper")));
    ASSERT_TRUE(test::waitUntil([&] { return notifier.value().appearance.background->hasImage(); }));
    // The strength of 0.3 set before the picture was removed does not come back.
    EXPECT_DOUBLE_EQ(notifier.value().appearance.background->opacity, 0.09);
    QTest::mouseClick(sheet.restoreButton(), Qt::LeftButton);
    // Compares the whole appearance state, so a field left over from the steps above would keep
    // this from becoming true.
    ASSERT_TRUE(test::waitUntil([&] { return notifier.value().appearance == AppAppearanceState::defaults(); }));
}

TEST_F(AppearanceSheetTest, CustomBackgroundsAreCheckedAndCopiedIntoTheAppFolder) {
    test::TempDataRoot root;
    QImage picture(6, 4, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray jpeg;
    {
        // The inner scope destroys the buffer before the bytes are used, so nothing is still
        // writing to them.
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "JPEG");
    }
    const auto stored = blockingWait(importAppearanceBackgroundImage(jpeg));
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->startsWith(root.path() + QStringLiteral("/appearance/backgrounds/")));
    // Only bytes are passed in, with no file name, so the extension has to come from the content.
    EXPECT_TRUE(stored->endsWith(QStringLiteral(".jpg")));
    EXPECT_EQ(test::readFile(*stored), jpeg);
    // Importing the same bytes again gives the same path, so choosing a picture twice does not
    // pile up copies.
    EXPECT_EQ(blockingWait(importAppearanceBackgroundImage(jpeg)), stored);
    // Content that is not an accepted picture, and empty content, give no path instead of
    // throwing.
    EXPECT_EQ(blockingWait(importAppearanceBackgroundImage(QByteArray("<svg/>"))), std::nullopt);
    EXPECT_EQ(blockingWait(importAppearanceBackgroundImage(QByteArray())), std::nullopt);
}

TEST(SharedFontPickerTest, PreviewByLanguageAndCardWidths) {
    // The last three values are the general, the Chinese and the English preview, in that order.
    SharedFontSwiperOption both{QStringLiteral("a"), QStringLiteral("A"), std::nullopt, false,
                                QStringLiteral("generic.svg"), QStringLiteral("zh.svg"), QStringLiteral("en.svg")};
    SharedFontSwiperOption zhOnly = both;
    zhOnly.previewAssetEn.reset();
    SharedFontSwiperOption none{QStringLiteral("b"), QStringLiteral("B"), std::nullopt, false, std::nullopt, std::nullopt, std::nullopt};
    // Case and anything after the language are ignored, so "zh_Hant" and "ZH" both find the
    // Chinese preview. A language without a preview of its own, such as "ja", gets the general
    // one, and with no preview at all the result is an empty string.
    EXPECT_EQ(both.previewAssetForLanguageCode(QStringLiteral("zh_Hant")), QStringLiteral("zh.svg"));
    EXPECT_EQ(both.previewAssetForLanguageCode(QStringLiteral("ZH")), QStringLiteral("zh.svg"));
    EXPECT_EQ(both.previewAssetForLanguageCode(QStringLiteral("en")), QStringLiteral("en.svg"));
    EXPECT_EQ(zhOnly.previewAssetForLanguageCode(QStringLiteral("ja")), QStringLiteral("generic.svg"));
    EXPECT_EQ(none.previewAssetForLanguageCode(QStringLiteral("zh")), QString());
    // The two inputs do not simply add up: the flag takes 10 off the Chinese width (100 to 90) but
    // 4 off the English one (108 to 104).
    EXPECT_EQ(SharedFontCard::previewWidth(true, QStringLiteral("zh")), 90);
    EXPECT_EQ(SharedFontCard::previewWidth(true, QStringLiteral("en")), 104);
    EXPECT_EQ(SharedFontCard::previewWidth(false, QStringLiteral("zh")), 100);
    EXPECT_EQ(SharedFontCard::previewWidth(false, QStringLiteral("en")), 108);
}

TEST(SharedFontPickerTest, SwiperAndGridShowSelectionLoadingAndTheTintedPreview) {
    test::LocaleScope locale(QStringLiteral("zh"));
    // The bundle is shared by the whole process, so the earlier one is kept here and put back at
    // the end.
    const auto previous = AppAssetBundle::shared();
    auto bundle = std::make_shared<test::MapAssetBundle>();
    // A black rectangle covering the whole drawing, so the centre pixel sampled below is certain
    // to lie on something painted.
    bundle->put(QStringLiteral("assets/fonts/kai.svg"),
                R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20"><rect width="40" height="20" fill="#000"/></svg>)");
    AppAssetBundle::setShared(bundle);
    const SharedPanelColors colors{Qt::white, Qt::black, Qt::gray, QColor(0x33, 0x66, 0xcc), Qt::lightGray};
    const QList<SharedFontSwiperOption> options = {
        {QStringLiteral("system-default"), QStringLiteral("系统字体"), std::nullopt, true, std::nullopt, std::nullopt, std::nullopt},
        {QStringLiteral("kai"), QStringLiteral("楷体"), QStringLiteral("kai"), false, QStringLiteral("assets/fonts/kai.svg"),
         std::nullopt, std::nullopt},
        {QStringLiteral("song"), QStringLiteral("宋体"), QStringLiteral("song"), false, std::nullopt, std::nullopt, std::nullopt},
    };
    QStringList picked;
    const auto onSelected = [&picked](const SharedFontSwiperOption &option) { picked << option.id; };
    // "kai" is the selected font and "song" the one still loading, which the checks on cards 1 and
    // 2 rely on.
    SharedFontSwiper swiper(options, QStringLiteral("kai"), QStringLiteral("song"), colors, onSelected);
    swiper.resize(500, 76);
    swiper.show();
    ASSERT_EQ(swiper.cards().size(), 3);
    EXPECT_EQ(swiper.cards().at(0)->size(), QSize(110, 68));
    EXPECT_EQ(swiper.cards().at(1)->size(), QSize(120, 68));
    EXPECT_TRUE(swiper.cards().at(1)->isSelected());
    EXPECT_TRUE(swiper.cards().at(2)->isLoading());
    // The selected card's preview is drawn in the accent colour.
    const QImage preview = swiper.cards().at(1)->preview();
    ASSERT_FALSE(preview.isNull());
    // The drawing is black, so finding the exact accent colour means the tint replaces the
    // original colour and keeps only the shape.
    EXPECT_EQ(preview.pixelColor(preview.width() / 2, preview.height() / 2).rgb(), colors.accent.rgb());
    // A card that is loading still reports a click.
    QTest::mouseClick(swiper.cards().at(2), Qt::LeftButton);
    EXPECT_EQ(picked, QStringList({"song"}));

    SharedFontGrid grid(options, QStringLiteral("song"), colors, onSelected);
    // Two columns of 210 with a gap of 10 fill the width of 430. Three cards need two rows, 98 +
    // 10 + 98 = 206, so the second card starts at x 220 and the third at y 108.
    EXPECT_EQ(grid.heightForWidth(430), 206);
    grid.resize(430, grid.heightForWidth(430));
    grid.show();
    EXPECT_EQ(grid.cards().at(1)->geometry(), QRect(220, 0, 210, 98));
    EXPECT_EQ(grid.cards().at(2)->geometry().top(), 108);
    for (const SharedFontCard *card : grid.cards()) EXPECT_FALSE(card->isLoading());
    AppAssetBundle::setShared(previous);
}

TEST(SharedSettingSelectTileTest, ShowsADashWithoutAValueAndReportsEveryPick) {
    const QVariantList options = {QStringLiteral("small"), QStringLiteral("large")};
    const auto labelOf = [](const QVariant &value) { return value.toString().toUpper(); };
    QVariantList changes;
    SharedSettingSelectTile empty(QStringLiteral("Size"), std::nullopt, options, labelOf,
                                  [&changes](const QVariant &value) { changes << value; });
    EXPECT_EQ(empty.valueText(), QStringLiteral("—"));
    QWidget window;
    window.resize(600, 500);
    auto *tile = new SharedSettingSelectTile(QStringLiteral("Size"), QVariant(QStringLiteral("large")), options, labelOf,
                                             [&changes](const QVariant &value) { changes << value; }, &window);
    tile->setGeometry(20, 20, 400, 52);
    window.show();
    // The label function changes only what is shown. The value reported at the end is the raw
    // "large", not "LARGE".
    EXPECT_EQ(tile->valueText(), QStringLiteral("LARGE"));
    QTest::mouseClick(tile, Qt::LeftButton);
    SharedSettingPickerList *picker = nullptr;
    // The picker opens in a top-level widget the test has no pointer to, so they are searched
    // until one contains it. The search also stores the pointer for the steps below.
    ASSERT_TRUE(test::waitUntil([&] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if ((picker = top->findChild<SharedSettingPickerList *>())) return top->isVisible();
        }
        return false;
    }));
    EXPECT_EQ(picker->findChildren<QLabel *>(QStringLiteral("sharedSettingOptionCheck")).size(), 1);
    // Picking the option already selected still reports it.
    QWidget *row = picker->findChild<QWidget *>(QStringLiteral("sharedSettingOption-1"));
    ASSERT_TRUE(row);
    // Before the layout has run the row may have no width, and a click at its centre would miss.
    ASSERT_TRUE(test::waitUntil([&] { return row->isVisible() && row->width() > 0; }));
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    ASSERT_TRUE(test::waitUntil([&] { return !changes.isEmpty(); }));
    EXPECT_EQ(changes, QVariantList({QStringLiteral("large")}));
}

} // namespace
