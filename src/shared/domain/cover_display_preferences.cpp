/*
 * Translates spine modes to and from their stored text, and builds one set of cover framing values
 * from the preferences store. read() starts from the defaults of the struct, asks the store for
 * each key by type, and overwrites only what it may. The guides flag, page format and aspect ratio
 * are independent of the framing values and fall back one by one.
 */
#include "shared/domain/cover_display_preferences.h"

#include "app/platform/app_preferences.h"

namespace inkvale {

QString toWire(CoverSpineMode mode) {
    switch (mode) {
    case CoverSpineMode::gradient:
        return QStringLiteral("gradient");
    case CoverSpineMode::perspective:
        return QStringLiteral("perspective");
    case CoverSpineMode::solid:
        return QStringLiteral("solid");
    case CoverSpineMode::off:
        // Leaves the switch for the shared last return, so a value outside the enumeration also
        // yields a text.
        break;
    }
    return QStringLiteral("off");
}

CoverSpineMode coverSpineModeFromWire(const QString &text) {
    if (text == QLatin1String("gradient")) {
        return CoverSpineMode::gradient;
    }
    if (text == QLatin1String("perspective")) {
        return CoverSpineMode::perspective;
    }
    if (text == QLatin1String("solid")) {
        return CoverSpineMode::solid;
    }
    return CoverSpineMode::off;
}

CoverDisplayPreferences CoverDisplayPreferences::read(const AppPreferences &preferences) {
    CoverDisplayPreferences result;
    // A key that exists but gives no value through its typed getter counts as the wrong type; an
    // absent key does not.
    const auto wrongType = [&preferences](const QString &key, bool present) {
        return preferences.containsKey(key) && !present;
    };
    const auto right = preferences.getDouble(cornerRatioKey);
    const auto left = preferences.getDouble(leftCornerRatioKey);
    const auto half = preferences.getBool(halfCornerKey);
    const auto spine = preferences.getString(spineModeKey);
    // The framing values are read together: one unreadable value keeps all their defaults.
    if (!wrongType(cornerRatioKey, right.has_value()) && !wrongType(halfCornerKey, half.has_value()) &&
        !wrongType(spineModeKey, spine.has_value())) {
        result.rightCornerRatio = right.value_or(0.04);
        if (preferences.containsKey(leftCornerRatioKey)) {
            result.leftCornerRatio = left.value_or(0.02);
        } else if (half.has_value() && !*half) {
            // With no left ratio stored and half corners switched off, both sides match: a stored
            // right ratio of 0.08 gives 0.08 on the left too. With half corners on or not stored,
            // the left keeps 0.02.
            result.leftCornerRatio = result.rightCornerRatio;
        }
        // Without a stored mode the default gradient stays, whereas a stored but unknown text
        // becomes off.
        if (spine) {
            result.spineMode = coverSpineModeFromWire(*spine);
        }
    }
    result.showGuides = preferences.getBool(showGuidesKey).value_or(false);
    result.pageFormat = preferences.getString(pageFormatKey).value_or(QStringLiteral("png"));
    result.aspectRatio = preferences.getString(aspectRatioKey).value_or(QStringLiteral("3/4"));
    return result;
}

} // namespace inkvale
