/*
 * Draws the catalogue's names one after another and compares the pictures byte for byte. drawn()
 * turns a name into an image of fixed format, isBlank() tells whether anything was painted, and
 * the test keeps a map from pixel bytes to the name that last produced them. Because a repeat is
 * looked up in that map, the order of the catalogue matters for the aliases.
 */
#include "shared/presentation/shared_line_icons.h"

#include <QImage>
#include <QSet>

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// Every name the catalogue draws.
const QStringList catalogue{
    "help", "back", "close", "search", "check", "chevronRight", "chevronDown", "restart", "paintRoller", "wallpaper",
    "addPhoto", "hideImage", "image", "brokenImage", "heart", "heartFilled", "personOutline", "personAdd",
    "personRemove", "people", "book", "openBook", "article", "notes", "shelf", "globe", "lock", "pencil", "forum",
    "checkCircle", "clock", "password", "chatBubble", "moreVertical", "upload", "home", "archive", "delete",
    "settings", "moreHoriz", "addCircle", "add", "remove", "folderOff", "autoDelete", "sweep", "chevronLeft",
    "insights", "queryStats", "autoAwesome", "hub", "timeline", "accountTree", "flag", "tune", "bookmarks",
    "keyboard", "fullscreen", "closeFullscreen", "focus", "verticalCenter", "save", "addNote", "reader", "publish",
    "qrCode", "bookmarkAdd", "bookmarkRemove", "palette", "textFields", "download", "document", "history",
    "historyOff", "mail", "openInNew", "share", "systemUpdate", "newReleases", "widgets", "video", "privacy", "apps",
    "send", "star", "gift", "hourglass", "info", "error", "storage", "cloud", "devices", "addComment", "undo",
    "redo", "visibility", "rule", "map", "inventory", "trendingUp", "cloudDone", "cloudOff", "calendar", "campaign",
    "apartment", "speed", "redeem", "pause", "verified", "savings", "howToReg", "warning", "login", "logout",
    "notifications", "dashboard", "filterOff", "wallet", "trendingDown", "lockClock", "receipt", "copy", "link",
    "bell", "bellActive", "phone", "refresh", "assignment", "group", "storefront", "piggyBank", "verifiedBadge",
    "currencyExchange", "doneAll", "markRead", "approve", "reject", "focusFrame", "agenda", "stream", "postAdd",
    "numbered", "alignLeft", "alignCenter", "alignRight", "alignJustify", "densitySmall", "densityMedium",
    "densityLarge", "lineHeight", "paragraphSpacing", "speaker",
    "minus", "plus", "backup", "deleteForever", "folder", "pin", "restorePage", "shield", "swap", "visibilityOff",
    "volumeOff", "volumeUp"};

QImage drawn(const QString &name) {
    // A device pixel ratio of 2 gives up to 48 by 48 pixels. The fixed 32-bit format leaves no
    // padding between rows, so equal pictures have equal bytes.
    return sharedLineIcon(name, Qt::black, 24).pixmap(QSize(24, 24), 2.0).toImage().convertToFormat(QImage::Format_ARGB32);
}

bool isBlank(const QImage &image) {
    // An image without pixels runs no loop and counts as blank.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0) return false;
        }
    }
    return true;
}

} // namespace

// One name per glyph: every name draws something, no two names draw the same picture but the
// two the pages use as aliases, and a name it does not know draws nothing.
TEST(SharedLineIconsTest, EachNameDrawsItsOwnGlyph) {
    // The key is the later name in the catalogue and the value the earlier one: book is drawn
    // before openBook, article before notes.
    const QHash<QString, QString> aliases{{"openBook", "book"}, {"notes", "article"}};
    QHash<QByteArray, QString> seen;
    for (const QString &name : catalogue) {
        SCOPED_TRACE(name.toStdString());
        const QImage image = drawn(name);
        EXPECT_FALSE(isBlank(image));
        // The constructor copies the bytes, so the key outlives the image of this round.
        const QByteArray pixels(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes());
        const QString earlier = seen.value(pixels);
        // Both lookups yield an empty string when they find nothing, so one comparison covers new
        // glyphs and aliases: for openBook both sides are book.
        EXPECT_EQ(earlier, aliases.value(name)) << "same glyph as " << earlier.toStdString();
        seen.insert(pixels, name);
    }
    EXPECT_TRUE(isBlank(drawn(QStringLiteral("noSuchGlyph"))));
}
