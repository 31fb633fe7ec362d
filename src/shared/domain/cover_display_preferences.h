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
    static inline const QString cornerRatioKey = QStringLiteral("cover_cornerRatio");
    static inline const QString leftCornerRatioKey = QStringLiteral("cover_leftCornerRatio");
    static inline const QString halfCornerKey = QStringLiteral("cover_halfCorner");
    static inline const QString spineModeKey = QStringLiteral("cover_spineMode");
    static inline const QString showGuidesKey = QStringLiteral("cover_showGuides");
    static inline const QString pageFormatKey = QStringLiteral("cover_pageFormat");
    static inline const QString aspectRatioKey = QStringLiteral("cover_aspectRatio");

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
