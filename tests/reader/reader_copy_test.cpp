/*
 * Compares the texts that ReaderCopy returns with the language tables in the asset bundle. A
 * localization runtime is made current, switched to a language and waited for; after that the
 * static getters are called and their results held against the table entry of the expected key.
 * The tables are read a second time as plain JSON, apart from the runtime, so a key bound to the
 * wrong getter shows up as a different text. Formatters are checked the same way, with the
 * placeholders of the raw entry filled in by the test.
 */
#include "features/reader/domain/reader_copy.h"

#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "l10n/localization_runtime.h"

#include "test_support.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Bytes that aren't valid JSON give an empty object rather than an error, so a caller has to check
// for that before it trusts a comparison.
QJsonObject readerCopyTable(const QString &locale) {
    const QByteArray bytes = AppAssetBundle::shared()->load(QStringLiteral("assets/l10n/") + locale + QStringLiteral(".json"));
    return QJsonDocument::fromJson(bytes).object();
}

} // namespace

// Every member against the real tables of both languages, switched without rebuilding anything.
TEST(ReaderCopyTest, EveryTextReadsItsKeyInTheCurrentLanguage) {
    // The getters are static, so a plain function pointer is enough to call them. Keys don't
    // always follow the member's name: toc reads writerToc, and letterSpacing reads
    // editorLetterSpacing. A new getter needs its own row here to be covered.
    const struct {
        QString (*member)();
        const char *key;
    } getters[] = {
        {&ReaderCopy::settings, "settingsTitle"},
        {&ReaderCopy::addBookmark, "readerAddBookmark"},
        {&ReaderCopy::removeBookmark, "readerRemoveBookmark"},
        {&ReaderCopy::communityActions, "readerCommunityActions"},
        {&ReaderCopy::openComments, "readerOpenComments"},
        {&ReaderCopy::openAuthor, "readerOpenAuthor"},
        {&ReaderCopy::followAuthor, "readerFollowAuthor"},
        {&ReaderCopy::unfollowAuthor, "readerUnfollowAuthor"},
        {&ReaderCopy::addFavorite, "readerAddFavorite"},
        {&ReaderCopy::removeFavorite, "readerRemoveFavorite"},
        {&ReaderCopy::openCommunity, "readerOpenCommunity"},
        {&ReaderCopy::copySelection, "readerCopySelection"},
        {&ReaderCopy::toc, "writerToc"},
        {&ReaderCopy::readingProgress, "readerReadingProgress"},
        {&ReaderCopy::pageSuffix, "readerPageSuffix"},
        {&ReaderCopy::remainingPrefix, "readerRemainingPrefix"},
        {&ReaderCopy::empty, "readerEmpty"},
        {&ReaderCopy::bookmarks, "writerBookmarks"},
        {&ReaderCopy::emptyBookmarks, "writerNoBookmarks"},
        {&ReaderCopy::position, "readerPosition"},
        {&ReaderCopy::chapterUnavailable, "readerChapterUnavailable"},
        {&ReaderCopy::search, "writerSearch"},
        {&ReaderCopy::searchHint, "writerSearchHint"},
        {&ReaderCopy::searchHistory, "readerSearchHistory"},
        {&ReaderCopy::totalReading, "readerTotalReading"},
        {&ReaderCopy::annotations, "writerAnnotations"},
        {&ReaderCopy::emptyAnnotations, "writerNoAnnotations"},
        {&ReaderCopy::saveAnnotation, "readerSaveAnnotation"},
        {&ReaderCopy::removeAnnotation, "readerRemoveAnnotation"},
        {&ReaderCopy::annotationHint, "readerAnnotationHint"},
        {&ReaderCopy::publishedPreview, "readerPublishedPreview"},
        {&ReaderCopy::openReader, "readerOpenReader"},
        {&ReaderCopy::cachedOffline, "readerCachedOffline"},
        {&ReaderCopy::remoteStore, "readerRemoteStore"},
        {&ReaderCopy::readingPanel, "readerReadingPanel"},
        {&ReaderCopy::immersive, "readerImmersive"},
        {&ReaderCopy::pageHeader, "readerPageHeader"},
        {&ReaderCopy::pageFooter, "readerPageFooter"},
        {&ReaderCopy::pageSpacingSection, "readerPageSpacingSection"},
        {&ReaderCopy::marginTop, "writerTopMargin"},
        {&ReaderCopy::marginBottom, "readerMarginBottom"},
        {&ReaderCopy::marginLeft, "readerMarginLeft"},
        {&ReaderCopy::marginRight, "readerMarginRight"},
        {&ReaderCopy::detailSection, "writerDetail"},
        {&ReaderCopy::fontWeight, "writerFontWeight"},
        {&ReaderCopy::letterSpacing, "editorLetterSpacing"},
        {&ReaderCopy::wordSpacing, "writerWordSpacing"},
        {&ReaderCopy::textAlign, "readerTextAlign"},
        {&ReaderCopy::alignLeft, "writerAlignLeft"},
        {&ReaderCopy::alignCenter, "writerAlignCenter"},
        {&ReaderCopy::alignJustify, "writerAlignJustify"},
        {&ReaderCopy::alignRight, "writerAlignRight"},
        {&ReaderCopy::fontFamily, "writerFont"},
        {&ReaderCopy::fontSize, "writerFontSize"},
        {&ReaderCopy::previousChapter, "readerPreviousChapter"},
        {&ReaderCopy::nextChapter, "readerNextChapter"},
        {&ReaderCopy::theme, "writerTheme"},
        {&ReaderCopy::brightness, "writerBrightness"},
        {&ReaderCopy::backgroundPanel, "writerBackground"},
        {&ReaderCopy::backgroundOpacity, "writerBackgroundOpacity"},
        {&ReaderCopy::backgroundSaveFailed, "readerBackgroundSaveFailed"},
        {&ReaderCopy::followAppTheme, "writerThemeFollowApp"},
        {&ReaderCopy::noBackgroundPreset, "writerBackgroundNone"},
        {&ReaderCopy::concreteBackgroundPreset, "writerBackgroundConcrete"},
        {&ReaderCopy::paperBackgroundPreset, "writerBackgroundPaper"},
        {&ReaderCopy::sandBackgroundPreset, "writerBackgroundSand"},
        {&ReaderCopy::parchmentBackgroundPreset, "writerBackgroundParchment"},
        {&ReaderCopy::scrapbookBackgroundPreset, "readerScrapbookBackgroundPreset"},
        {&ReaderCopy::leavesBackgroundPreset, "writerBackgroundLeaves"},
        {&ReaderCopy::moonBackgroundPreset, "writerBackgroundMoon"},
        {&ReaderCopy::nightSkyBackgroundPreset, "writerBackgroundNightSky"},
        {&ReaderCopy::customBackgroundPreset, "readerCustomBackgroundPreset"},
    };
    // Theme names have their own table because themeName takes the preset as an argument and
    // doesn't fit the pointer type above. Similar presets have separate keys, such as fresh with
    // writerThemeFresh and freshMorning with themeFreshMorning.
    const struct {
        ReaderThemePreset preset;
        const char *key;
    } themes[] = {
        {ReaderThemePreset::followApp, "writerThemeFollowApp"},
        {ReaderThemePreset::classicLight, "themeClassicLight"},
        {ReaderThemePreset::warmPaper, "themeWarmPaper"},
        {ReaderThemePreset::freshMorning, "themeFreshMorning"},
        {ReaderThemePreset::greenField, "themeGreenField"},
        {ReaderThemePreset::cherryRain, "themeCherryRain"},
        {ReaderThemePreset::skyNote, "themeSkyNote"},
        {ReaderThemePreset::nightVoyage, "themeNightVoyage"},
        {ReaderThemePreset::highContrast, "themeHighContrast"},
        {ReaderThemePreset::fresh, "writerThemeFresh"},
        {ReaderThemePreset::warm, "writerThemeWarm"},
        {ReaderThemePreset::dark, "writerThemeDark"},
        {ReaderThemePreset::gray, "writerThemeGray"},
        {ReaderThemePreset::sepia, "writerThemeSepia"},
        {ReaderThemePreset::grass, "writerThemeGrass"},
        {ReaderThemePreset::cherry, "writerThemeCherry"},
        {ReaderThemePreset::sky, "writerThemeSky"},
        {ReaderThemePreset::solarized, "writerThemeSolarized"},
        {ReaderThemePreset::gruvbox, "writerThemeGruvbox"},
        {ReaderThemePreset::contrast, "writerThemeContrast"},
    };
    // Preferences are held in memory, so the language set by the test doesn't depend on settings
    // saved elsewhere.
    LocalizationRuntime runtime(std::make_shared<MemoryAppPreferences>(), AppAssetBundle::shared());
    // The getters take no runtime argument and reach this one through the current pointer, so it
    // has to be set before the first of them is called.
    LocalizationRuntime::setCurrent(&runtime);
    for (const QString &locale : {QStringLiteral("en"), QStringLiteral("zh")}) {
        // The switch is a task. Waiting for it here makes sure that the getters below answer in
        // the new language and not in the one before.
        blockingWait(runtime.setLocale(locale));
        const QJsonObject table = readerCopyTable(locale);
        // Stops at once when the table is empty, since every row below would fail for that one
        // reason.
        ASSERT_FALSE(table.isEmpty()) << locale.toStdString();
        for (const auto &row : getters) {
            const QString expected = table.value(QLatin1String(row.key)).toString();
            // A key that isn't in the table reads as an empty string. This check comes before the
            // comparison so that a getter which also returns nothing can't pass as a match.
            EXPECT_FALSE(expected.isEmpty()) << row.key << " missing in " << locale.toStdString();
            // The same pointers are called again in the second round of the loop, so a getter that
            // kept its first text would return English where Chinese is expected.
            EXPECT_EQ(row.member(), expected) << row.key;
        }
        for (const auto &row : themes) {
            const QString expected = table.value(QLatin1String(row.key)).toString();
            EXPECT_FALSE(expected.isEmpty()) << row.key << " missing in " << locale.toStdString();
            EXPECT_EQ(ReaderCopy::themeName(row.preset), expected) << row.key;
        }
    }
    // The runtime lives on this function's stack, so the pointer to it is cleared before it goes
    // out of scope.
    LocalizationRuntime::setCurrent(nullptr);
}

TEST(ReaderCopyTest, FormattersPassPlainDecimalDigits) {
    LocalizationRuntime runtime(std::make_shared<MemoryAppPreferences>(), AppAssetBundle::shared());
    LocalizationRuntime::setCurrent(&runtime);
    blockingWait(runtime.setLocale(QStringLiteral("en")));
    const QJsonObject table = readerCopyTable(QStringLiteral("en"));
    // Builds the expected text from the raw table entry and named values that are already strings.
    // The digits a formatter must produce are thus written out in the test, and the wording can
    // change without breaking it.
    const auto filled = [&table](const char *key, const QHash<QString, QString> &named) {
        return LocalizationRuntime::fillPlaceholders(table.value(QLatin1String(key)).toString(), named, {});
    };
    EXPECT_EQ(ReaderCopy::formatHours(2, 5),
              filled("readerFormatHours", {{QStringLiteral("hours"), QStringLiteral("2")}, {QStringLiteral("minutes"), QStringLiteral("5")}}));
    // 125 minutes stay 125: this formatter doesn't carry full hours over, which would have given 2
    // hours and 5 minutes.
    EXPECT_EQ(ReaderCopy::formatMinutes(125), filled("readerFormatMinutes", {{QStringLiteral("minutes"), QStringLiteral("125")}}));
    EXPECT_EQ(ReaderCopy::revisionLabel(7), filled("readerRevisionLabel", {{QStringLiteral("number"), QStringLiteral("7")}}));
    // An empty query still yields the whole sentence, with nothing in the place of the query.
    EXPECT_EQ(ReaderCopy::searchNotFound(QString()), filled("readerSearchNotFound", {{QStringLiteral("query"), QString()}}));
    // The minutes are not padded to two digits, so 5 must not turn into 05 as it would on a clock.
    EXPECT_FALSE(ReaderCopy::formatHours(2, 5).contains(QStringLiteral("05")));
    // Both presets are dark by name but belong to different keys, and a user who picks from a list
    // has to be able to tell them apart.
    EXPECT_NE(ReaderCopy::themeName(ReaderThemePreset::dark), ReaderCopy::themeName(ReaderThemePreset::nightVoyage));
    // Cleared here as well, so that no later test finds a pointer to a runtime that has gone.
    LocalizationRuntime::setCurrent(nullptr);
}
