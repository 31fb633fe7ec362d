/*
 * Declares the one place where reader code asks for user-visible text, as static functions that
 * return a finished `QString`. Functions with parameters fill values into a message, the others
 * return a fixed label. Callers need no object and no setup in this class, and should ask again
 * after a language change instead of keeping the returned string.
 */
#pragma once

#include "features/reader/domain/reader_style_state.h"

#include <QString>

namespace inkvale {

// The reader's labels and messages. Every member reads its catalogue text when called, in the
// current language, so a change of language shows at the next rebuild; nothing is cached.
class ReaderCopy {
public:
    // Deleted because the class has no instance state; an attempt to create an object fails at
    // compile time.
    ReaderCopy() = delete;

    // The query appears in the message exactly as passed.
    static QString searchNotFound(const QString &query);
    static QString formatMinutes(int minutes);
    // `minutes` is the rest after whole hours, not the total: 95 minutes is passed as 1 and 35.
    static QString formatHours(int hours, int minutes);
    static QString revisionLabel(int number);
    // What a screen reader says for a page: "<title>, page 3 of 12".
    static QString pageAccessibleName(const QString &title, int page, int count);
    // Gives a text for a value outside the enum as well, namely that of `followApp`.
    static QString themeName(ReaderThemePreset preset);

    // Labels without variable parts follow. Each returns a new lookup result by value, so the
    // caller owns its string.
    static QString settings();
    static QString addBookmark();
    static QString removeBookmark();
    static QString communityActions();
    static QString openComments();
    static QString openAuthor();
    static QString followAuthor();
    static QString unfollowAuthor();
    static QString addFavorite();
    static QString removeFavorite();
    static QString openCommunity();
    static QString copySelection();
    static QString toc();
    static QString readingProgress();
    // `pageSuffix` and `remainingPrefix` are pieces to set beside a number, not whole sentences.
    static QString pageSuffix();
    static QString remainingPrefix();
    static QString empty();
    static QString bookmarks();
    static QString emptyBookmarks();
    static QString position();
    static QString chapterUnavailable();
    static QString search();
    static QString searchHint();
    static QString searchHistory();
    static QString totalReading();
    static QString annotations();
    static QString emptyAnnotations();
    static QString saveAnnotation();
    static QString removeAnnotation();
    static QString annotationHint();
    static QString publishedPreview();
    static QString openReader();
    static QString cachedOffline();
    static QString packageUnverified();
    static QString remoteStore();
    static QString readingPanel();
    static QString immersive();
    static QString pageHeader();
    static QString pageFooter();
    static QString pageSpacingSection();
    static QString marginTop();
    static QString marginBottom();
    static QString marginLeft();
    static QString marginRight();
    static QString detailSection();
    static QString fontWeight();
    static QString letterSpacing();
    static QString wordSpacing();
    static QString textAlign();
    static QString alignLeft();
    static QString alignCenter();
    static QString alignJustify();
    static QString alignRight();
    static QString fontFamily();
    static QString fontSize();
    static QString previousChapter();
    static QString nextChapter();
    static QString theme();
    static QString brightness();
    static QString backgroundPanel();
    static QString backgroundOpacity();
    static QString backgroundSaveFailed();
    // Same wording as `themeName(ReaderThemePreset::followApp)`, since both read one key.
    static QString followAppTheme();
    static QString noBackgroundPreset();
    static QString concreteBackgroundPreset();
    static QString paperBackgroundPreset();
    static QString sandBackgroundPreset();
    static QString parchmentBackgroundPreset();
    static QString scrapbookBackgroundPreset();
    static QString leavesBackgroundPreset();
    static QString moonBackgroundPreset();
    static QString nightSkyBackgroundPreset();
    static QString customBackgroundPreset();
};

} // namespace inkvale
