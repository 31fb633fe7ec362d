#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

#include <functional>

class QAbstractButton;
class QLabel;
class QLineEdit;

namespace inkvale {

// The outline icons of the shared controls, drawn in one colour: "help", "back", "close",
// "search", "check", "chevronRight", "chevronDown", "restart", "paintRoller", "wallpaper",
// "addPhoto", "hideImage", "image", "brokenImage", "heart", "heartFilled", "personOutline",
// "personAdd", "personRemove", "people", "book", "openBook", "article", "notes", "shelf",
// "globe", "lock", "pencil", "forum", "checkCircle", "clock", "password", "chatBubble", "moreVertical", "upload",
// "home", "archive", "delete", "settings", "moreHoriz", "addCircle", "add", "remove", "folderOff", "autoDelete", "sweep", and for the
// desktop rail "chevronLeft", "insights", "queryStats", "autoAwesome", "hub", "timeline", "accountTree", "flag", "tune" and
// "bookmarks", and for the workspace commands "keyboard", "fullscreen", "closeFullscreen", "focus",
// "verticalCenter", "save", "addNote", "reader", "publish" and "qrCode", and for the chapter
// page's menus "bookmarkAdd", "bookmarkRemove", "palette", "textFields", "download", "document",
// "history" and "historyOff", and for the about pages "mail", "openInNew", "share",
// "systemUpdate", "newReleases", "widgets", "video", "privacy" and "apps", and for the feedback
// pages "send", "star", "gift", "hourglass", "info", "error", "storage", "cloud", "devices" and
// "addComment", "undo" and "redo", for the work overview "visibility", "rule", "map", "inventory" and
// "trendingUp", for the cloud space "cloudDone" and "cloudOff", and for the calls "calendar",
// "campaign" and "apartment". Filled draws the solid form where there is one (home, archive, delete, star). An unknown name draws nothing.
QIcon sharedLineIcon(const QString &name, const QColor &color, int size = 24, bool filled = false);

// The invitation and wallet pages add "speed", "redeem", "pause", "verified", "savings",
// "howToReg", "warning", "login", "logout", "notifications", "dashboard", "filterOff", "wallet",
// "trendingDown", "lockClock", "receipt", "copy" and "link"; the message centre "bell",
// "bellActive", "phone", "refresh", "assignment", "group", "storefront", "piggyBank",
// "verifiedBadge", "currencyExchange", "doneAll", "markRead", "approve" and "reject"; the
// canvases "focusFrame", "agenda", "stream", "postAdd" and "numbered"; the reading sheets
// "alignLeft", "alignCenter", "alignRight", "alignJustify", "densitySmall", "densityMedium",
// "densityLarge", "lineHeight", "paragraphSpacing", "speaker", "minus" and "plus"; and
// "backup", "restorePage", "deleteForever", "folder", "pin", "shield", "swap", "visibilityOff",
// "volumeOff" and "volumeUp". "openBook" is "book" and "notes" is "article" under the names
// the pages use.

// A search glyph at the start of the field. Qt draws it as a button of its own, so it gets
// the name a screen reader announces.
void sharedAddSearchGlyph(QLineEdit *field, const QColor &color, int size, const QString &accessibleName);

// Shows the icon on the button or label in the colour the function gives, now and again after
// every theme change, so icons never keep an earlier theme's colours.
void sharedBindLineIcon(QAbstractButton *button, const QString &name, std::function<QColor()> color, int size = 24,
                        bool filled = false);
void sharedBindLineIcon(QLabel *label, const QString &name, std::function<QColor()> color, int size = 24,
                        bool filled = false);

} // namespace inkvale
