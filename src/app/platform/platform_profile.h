#pragma once

#include <QLocale>
#include <QString>

#include <optional>

class QWidget;

namespace inkvale {

enum class PlatformFormFactor { mobile, tablet, desktop };

// Which operating system runs the application.
struct PlatformProfile {
    bool isWeb = false;
    bool isAndroid = false;
    bool isIOS = false;
    bool isMacOS = false;
    bool isWindows = false;
    bool isLinux = false;

    static PlatformProfile current();

    // macOS, Windows or Linux, outside the web.
    bool isDesktopPlatform() const { return (isMacOS || isWindows || isLinux) && !isWeb; }
    // The user may choose a workspace folder only here.
    bool supportsWorkspaceDirectory() const { return !isAndroid && !isIOS && !isWeb; }

    // The running platform is a desktop one; widgets always draw the desktop look here.
    static bool isDesktopSurfaceOf(const QWidget *context);
    // By the logical width of the window, or of the desktop utility dialog the widget sits in:
    // desktop from 1100, tablet from 760.
    static PlatformFormFactor formFactorOf(const QWidget *context);
    static PlatformFormFactor formFactorForWidth(double width);

    bool operator==(const PlatformProfile &) const = default;
};

// Whether the current language is Chinese; the root view sets the override on every build.
class AppLanguage {
public:
    static void setOverride(std::optional<QLocale> locale);
    static QLocale current();
    static bool isChinese();
    // Language code with deprecated subtags replaced by their current form, lower-case.
    static QString canonicalLanguageCode(const QString &language);
    // The canonical language code of a locale name ("zh_Hant_TW" or "zh-Hant-TW" -> "zh").
    static QString languageCodeOf(const QString &localeName);
    // The language code of current().
    static QString currentLanguageCode();
};

} // namespace inkvale
