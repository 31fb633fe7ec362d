/*
 * Turns each reader label or message into a lookup of one localized text by key, so no wording
 * lives in the code. A call passes a string key to `appText`, plus a list of name and value pairs
 * when the text has variable parts, and returns the result as it comes. The theme lookup first
 * picks its key by enum value. The functions share no state and need no order of calls. Keys and
 * argument names are plain strings, so the compiler does not notice when one stops matching its
 * catalogue entry.
 */
#include "features/reader/domain/reader_copy.h"

#include "l10n/localization_runtime.h"

namespace inkvale {

// The name "query" is the link to the variable part of the catalogue text, so renaming it here
// means renaming it in each language too. The query goes in as typed, with no trimming or
// shortening.
QString ReaderCopy::searchNotFound(const QString &query) {
    return appText(QStringLiteral("readerSearchNotFound"), {{QStringLiteral("query"), query}});
}

// `QString::number` writes plain digits without group separators, whatever the language: 1234
// becomes "1234". Words and unit around the number belong to the catalogue text.
QString ReaderCopy::formatMinutes(int minutes) {
    return appText(QStringLiteral("readerFormatMinutes"), {{QStringLiteral("minutes"), QString::number(minutes)}});
}

// Both numbers are passed on as they are, with no carry from minutes to hours. A caller holding
// 135 minutes has to split it into 2 and 15 first; passing 0 and 135 hands exactly those values to
// the text.
QString ReaderCopy::formatHours(int hours, int minutes) {
    return appText(QStringLiteral("readerFormatHours"),
                   {{QStringLiteral("hours"), QString::number(hours)}, {QStringLiteral("minutes"), QString::number(minutes)}});
}

// Named arguments let a translation put title, page and count in whatever order its grammar needs.
// The page is not shifted here, so a caller with a zero-based index adds 1 before the call: index
// 2 of 12 pages is passed as 3 and 12.
QString ReaderCopy::pageAccessibleName(const QString &title, int page, int count) {
    return appText(QStringLiteral("readerPageAccessibleName"), {{QStringLiteral("title"), title},
                                                                {QStringLiteral("page"), QString::number(page)},
                                                                {QStringLiteral("count"), QString::number(count)}});
}

// The number is used as given, so any numbering from 1 is the caller's job.
QString ReaderCopy::revisionLabel(int number) {
    return appText(QStringLiteral("readerRevisionLabel"), {{QStringLiteral("number"), QString::number(number)}});
}

// Maps a preset to its display name. The switch has no default case on purpose of coverage:
// compilers that check enum switches can then report a preset added to the enum but not listed
// here. A new preset needs its own case and a catalogue entry.
QString ReaderCopy::themeName(ReaderThemePreset preset) {
    switch (preset) {
    case ReaderThemePreset::followApp:
        return appText(QStringLiteral("writerThemeFollowApp"));
    // From here to `highContrast` the keys start with "theme", while `followApp` above and the
    // presets from `fresh` on use "writerTheme". The prefix cannot be derived from the enumerator
    // name, which is why each key is spelled out.
    case ReaderThemePreset::classicLight:
        return appText(QStringLiteral("themeClassicLight"));
    case ReaderThemePreset::warmPaper:
        return appText(QStringLiteral("themeWarmPaper"));
    case ReaderThemePreset::freshMorning:
        return appText(QStringLiteral("themeFreshMorning"));
    case ReaderThemePreset::greenField:
        return appText(QStringLiteral("themeGreenField"));
    case ReaderThemePreset::cherryRain:
        return appText(QStringLiteral("themeCherryRain"));
    case ReaderThemePreset::skyNote:
        return appText(QStringLiteral("themeSkyNote"));
    case ReaderThemePreset::nightVoyage:
        return appText(QStringLiteral("themeNightVoyage"));
    case ReaderThemePreset::highContrast:
        return appText(QStringLiteral("themeHighContrast"));
    // Similar names stay separate presets with separate keys: `fresh` is not `freshMorning`, and
    // `contrast` is not `highContrast`. Merging two of them would give two choices the same label.
    case ReaderThemePreset::fresh:
        return appText(QStringLiteral("writerThemeFresh"));
    case ReaderThemePreset::warm:
        return appText(QStringLiteral("writerThemeWarm"));
    case ReaderThemePreset::dark:
        return appText(QStringLiteral("writerThemeDark"));
    case ReaderThemePreset::gray:
        return appText(QStringLiteral("writerThemeGray"));
    case ReaderThemePreset::sepia:
        return appText(QStringLiteral("writerThemeSepia"));
    case ReaderThemePreset::grass:
        return appText(QStringLiteral("writerThemeGrass"));
    case ReaderThemePreset::cherry:
        return appText(QStringLiteral("writerThemeCherry"));
    case ReaderThemePreset::sky:
        return appText(QStringLiteral("writerThemeSky"));
    case ReaderThemePreset::solarized:
        return appText(QStringLiteral("writerThemeSolarized"));
    case ReaderThemePreset::gruvbox:
        return appText(QStringLiteral("writerThemeGruvbox"));
    case ReaderThemePreset::contrast:
        return appText(QStringLiteral("writerThemeContrast"));
    }
    // Reached only by a value that matches no enumerator above, for example an integer cast to the
    // enum. It gets the same label as `followApp`, so the function returns a text on every path.
    return appText(QStringLiteral("writerThemeFollowApp"));
}

// From here on the labels take no arguments. The key often differs from the function's name, as
// with `settings` and "settingsTitle", so search by key to find who shares a text.
QString ReaderCopy::settings() { return appText(QStringLiteral("settingsTitle")); }
QString ReaderCopy::addBookmark() { return appText(QStringLiteral("readerAddBookmark")); }
QString ReaderCopy::removeBookmark() { return appText(QStringLiteral("readerRemoveBookmark")); }
QString ReaderCopy::communityActions() { return appText(QStringLiteral("readerCommunityActions")); }
QString ReaderCopy::openComments() { return appText(QStringLiteral("readerOpenComments")); }
QString ReaderCopy::openAuthor() { return appText(QStringLiteral("readerOpenAuthor")); }
QString ReaderCopy::followAuthor() { return appText(QStringLiteral("readerFollowAuthor")); }
QString ReaderCopy::unfollowAuthor() { return appText(QStringLiteral("readerUnfollowAuthor")); }
QString ReaderCopy::addFavorite() { return appText(QStringLiteral("readerAddFavorite")); }
QString ReaderCopy::removeFavorite() { return appText(QStringLiteral("readerRemoveFavorite")); }
QString ReaderCopy::openCommunity() { return appText(QStringLiteral("readerOpenCommunity")); }
QString ReaderCopy::copySelection() { return appText(QStringLiteral("readerCopySelection")); }
QString ReaderCopy::toc() { return appText(QStringLiteral("writerToc")); }
QString ReaderCopy::readingProgress() { return appText(QStringLiteral("readerReadingProgress")); }
// A fragment rather than a full message: no number is passed in, so a caller that shows one beside
// it has to join the two itself. The same holds for `remainingPrefix`.
QString ReaderCopy::pageSuffix() { return appText(QStringLiteral("readerPageSuffix")); }
QString ReaderCopy::remainingPrefix() { return appText(QStringLiteral("readerRemainingPrefix")); }
QString ReaderCopy::empty() { return appText(QStringLiteral("readerEmpty")); }
QString ReaderCopy::bookmarks() { return appText(QStringLiteral("writerBookmarks")); }
QString ReaderCopy::emptyBookmarks() { return appText(QStringLiteral("writerNoBookmarks")); }
QString ReaderCopy::position() { return appText(QStringLiteral("readerPosition")); }
QString ReaderCopy::chapterUnavailable() { return appText(QStringLiteral("readerChapterUnavailable")); }
QString ReaderCopy::search() { return appText(QStringLiteral("writerSearch")); }
QString ReaderCopy::searchHint() { return appText(QStringLiteral("writerSearchHint")); }
QString ReaderCopy::searchHistory() { return appText(QStringLiteral("readerSearchHistory")); }
QString ReaderCopy::totalReading() { return appText(QStringLiteral("readerTotalReading")); }
QString ReaderCopy::annotations() { return appText(QStringLiteral("writerAnnotations")); }
QString ReaderCopy::emptyAnnotations() { return appText(QStringLiteral("writerNoAnnotations")); }
QString ReaderCopy::saveAnnotation() { return appText(QStringLiteral("readerSaveAnnotation")); }
QString ReaderCopy::removeAnnotation() { return appText(QStringLiteral("readerRemoveAnnotation")); }
QString ReaderCopy::annotationHint() { return appText(QStringLiteral("readerAnnotationHint")); }
QString ReaderCopy::publishedPreview() { return appText(QStringLiteral("readerPublishedPreview")); }
QString ReaderCopy::openReader() { return appText(QStringLiteral("readerOpenReader")); }
QString ReaderCopy::cachedOffline() { return appText(QStringLiteral("readerCachedOffline")); }
QString ReaderCopy::packageUnverified() { return appText(QStringLiteral("readerPackageUnverified")); }
QString ReaderCopy::remoteStore() { return appText(QStringLiteral("readerRemoteStore")); }
QString ReaderCopy::readingPanel() { return appText(QStringLiteral("readerReadingPanel")); }
QString ReaderCopy::immersive() { return appText(QStringLiteral("readerImmersive")); }
QString ReaderCopy::pageHeader() { return appText(QStringLiteral("readerPageHeader")); }
QString ReaderCopy::pageFooter() { return appText(QStringLiteral("readerPageFooter")); }
QString ReaderCopy::pageSpacingSection() { return appText(QStringLiteral("readerPageSpacingSection")); }
// The four margins do not follow one key pattern: this one reads "writerTopMargin", the other
// three "readerMargin" plus the side. Building the key from the side's name would therefore miss
// this entry.
QString ReaderCopy::marginTop() { return appText(QStringLiteral("writerTopMargin")); }
QString ReaderCopy::marginBottom() { return appText(QStringLiteral("readerMarginBottom")); }
QString ReaderCopy::marginLeft() { return appText(QStringLiteral("readerMarginLeft")); }
QString ReaderCopy::marginRight() { return appText(QStringLiteral("readerMarginRight")); }
QString ReaderCopy::detailSection() { return appText(QStringLiteral("writerDetail")); }
QString ReaderCopy::fontWeight() { return appText(QStringLiteral("writerFontWeight")); }
// The only label here with an "editor" key. Rewording that entry also changes any other place that
// reads the same key.
QString ReaderCopy::letterSpacing() { return appText(QStringLiteral("editorLetterSpacing")); }
QString ReaderCopy::wordSpacing() { return appText(QStringLiteral("writerWordSpacing")); }
QString ReaderCopy::textAlign() { return appText(QStringLiteral("readerTextAlign")); }
// The four alignment choices read "writer" keys, although their heading `textAlign` reads a
// "reader" key.
QString ReaderCopy::alignLeft() { return appText(QStringLiteral("writerAlignLeft")); }
QString ReaderCopy::alignCenter() { return appText(QStringLiteral("writerAlignCenter")); }
QString ReaderCopy::alignJustify() { return appText(QStringLiteral("writerAlignJustify")); }
QString ReaderCopy::alignRight() { return appText(QStringLiteral("writerAlignRight")); }
QString ReaderCopy::fontFamily() { return appText(QStringLiteral("writerFont")); }
QString ReaderCopy::fontSize() { return appText(QStringLiteral("writerFontSize")); }
QString ReaderCopy::previousChapter() { return appText(QStringLiteral("readerPreviousChapter")); }
QString ReaderCopy::nextChapter() { return appText(QStringLiteral("readerNextChapter")); }
QString ReaderCopy::theme() { return appText(QStringLiteral("writerTheme")); }
QString ReaderCopy::brightness() { return appText(QStringLiteral("writerBrightness")); }
QString ReaderCopy::backgroundPanel() { return appText(QStringLiteral("writerBackground")); }
QString ReaderCopy::backgroundOpacity() { return appText(QStringLiteral("writerBackgroundOpacity")); }
QString ReaderCopy::backgroundSaveFailed() { return appText(QStringLiteral("readerBackgroundSaveFailed")); }
// Reads the same key as `themeName` does for `followApp`, so a switch and a preset list that use
// the two show identical wording. Change both together if the key changes.
QString ReaderCopy::followAppTheme() { return appText(QStringLiteral("writerThemeFollowApp")); }
QString ReaderCopy::noBackgroundPreset() { return appText(QStringLiteral("writerBackgroundNone")); }
QString ReaderCopy::concreteBackgroundPreset() { return appText(QStringLiteral("writerBackgroundConcrete")); }
QString ReaderCopy::paperBackgroundPreset() { return appText(QStringLiteral("writerBackgroundPaper")); }
QString ReaderCopy::sandBackgroundPreset() { return appText(QStringLiteral("writerBackgroundSand")); }
QString ReaderCopy::parchmentBackgroundPreset() { return appText(QStringLiteral("writerBackgroundParchment")); }
// This preset and `customBackgroundPreset` have "reader" keys of their own; the other background
// names read "writerBackground" keys.
QString ReaderCopy::scrapbookBackgroundPreset() { return appText(QStringLiteral("readerScrapbookBackgroundPreset")); }
QString ReaderCopy::leavesBackgroundPreset() { return appText(QStringLiteral("writerBackgroundLeaves")); }
QString ReaderCopy::moonBackgroundPreset() { return appText(QStringLiteral("writerBackgroundMoon")); }
QString ReaderCopy::nightSkyBackgroundPreset() { return appText(QStringLiteral("writerBackgroundNightSky")); }
QString ReaderCopy::customBackgroundPreset() { return appText(QStringLiteral("readerCustomBackgroundPreset")); }

} // namespace inkvale
