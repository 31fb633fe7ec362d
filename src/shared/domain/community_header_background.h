#pragma once

#include "shared/data/json_support.h"

#include <QColor>
#include <QHashFunctions>
#include <QLinearGradient>
#include <QString>
#include <QStringList>

#include <optional>

namespace inkvale {

enum class CommunityHeaderBackgroundKind { theme, color, gradient, builtInImage, localImage, onlineImage };

QString toWire(CommunityHeaderBackgroundKind kind);

// An academy's header look: the theme's default art, a preset tint, gradient or built-in
// picture, or a picture of the owner's own. Kept in the academy record's three cover fields.
struct CommunityHeaderBackground {
    CommunityHeaderBackgroundKind kind = CommunityHeaderBackgroundKind::theme;
    QString value;

    static CommunityHeaderBackground defaultLook() { return {}; }

    // The look of an academy record: presets from a "preset:<type>:<value>" cover id, else an
    // http(s) cover address, when the source is "custom"; the default look otherwise.
    static CommunityHeaderBackground fromCommunityCover(const std::optional<QString> &coverId,
                                                        const std::optional<QString> &coverSource,
                                                        const std::optional<QString> &coverUrl);

    // The cover id a preset look is stored under ("preset:color:tint3"); nothing for the
    // other kinds and for an empty value.
    std::optional<QString> communityCoverPresetId() const;
    // {"kind": <name>} with "value" only when it is not empty.
    Json toJson() const;

    bool operator==(const CommunityHeaderBackground &) const = default;
};

inline size_t qHash(const CommunityHeaderBackground &background, size_t seed = 0) {
    return qHashMulti(seed, int(background.kind), background.value);
}

// The preset catalogue.
struct CommunityHeaderPresets {
    static const QStringList &tintIds();     // "tint1" .. "tint9"
    static const QStringList &gradientIds(); // "gradient1" .. "gradient7"
    static const QStringList &builtInImageIds(); // "1" .. "6"

    // Drawn wherever a tint or gradient id is not in the catalogue.
    static QColor fallbackTint() { return QColor(0x1F, 0x29, 0x37); }
    static QLinearGradient fallbackGradient(const QRectF &box);
};

// The tint's light colour in a light theme, its 30 % dark colour in a dark theme; nothing for
// an id outside the catalogue.
std::optional<QColor> communityHeaderTintColor(const QString &tintId, bool dark);
// The preset gradient laid over a box; nothing for an id outside the catalogue.
std::optional<QLinearGradient> communityHeaderGradientFor(const QString &gradientId, const QRectF &box);
// The value itself when it begins with "assets/", else the built-in picture of that number.
QString communityHeaderBuiltInImagePath(const QString &value);

} // namespace inkvale
