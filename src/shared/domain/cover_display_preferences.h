#pragma once

#include <QString>

namespace inkvale {

class AppPreferences;

enum class CoverSpineMode { off, gradient, perspective, solid };

QString toWire(CoverSpineMode mode);
// Any other text reads as off.
CoverSpineMode coverSpineModeFromWire(const QString &text);

// How finished covers are framed everywhere, from the preferences store.
struct CoverDisplayPreferences {
    static constexpr QLatin1StringView cornerRatioKey{"cover_cornerRatio"};
    static constexpr QLatin1StringView leftCornerRatioKey{"cover_leftCornerRatio"};
    static constexpr QLatin1StringView halfCornerKey{"cover_halfCorner"};
    static constexpr QLatin1StringView spineModeKey{"cover_spineMode"};
    static constexpr QLatin1StringView showGuidesKey{"cover_showGuides"};
    static constexpr QLatin1StringView pageFormatKey{"cover_pageFormat"};
    static constexpr QLatin1StringView aspectRatioKey{"cover_aspectRatio"};

    // Right-hand corners, as a fraction of the cover's width.
    double rightCornerRatio = 0.04;
    // Left-hand (spine side) corners.
    double leftCornerRatio = 0.02;
    CoverSpineMode spineMode = CoverSpineMode::gradient;
    bool showGuides = false;
    QString pageFormat = QStringLiteral("png");
    QString aspectRatio = QStringLiteral("3/4");

    // Reads every key with its type; a key that is not stored takes its default, and a
    // stored value of the wrong type leaves the defaults of the three framing values.
    static CoverDisplayPreferences read(const AppPreferences &preferences);

    bool operator==(const CoverDisplayPreferences &) const = default;
};

} // namespace inkvale
