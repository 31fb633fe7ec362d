/*
 * Converts an academy header's look between stored cover fields and a kind with a value, and turns
 * preset ids into colours, gradients and image paths. fromCommunityCover and
 * communityCoverPresetId share the prefix and the type words, so a change to one needs the same
 * change in the other. The tint and gradient tables feed both the id lists and the lookups.
 * Parsing does not check a value against them; an unknown tint or gradient id shows up later as an
 * empty lookup result.
 */
#include "shared/domain/community_header_background.h"

#include "shared/domain/text_rules.h"

#include <array>

namespace inkvale {

QString toWire(CommunityHeaderBackgroundKind kind) {
    switch (kind) {
    case CommunityHeaderBackgroundKind::theme:
        return QStringLiteral("theme");
    case CommunityHeaderBackgroundKind::color:
        return QStringLiteral("color");
    case CommunityHeaderBackgroundKind::gradient:
        return QStringLiteral("gradient");
    case CommunityHeaderBackgroundKind::builtInImage:
        return QStringLiteral("builtInImage");
    case CommunityHeaderBackgroundKind::localImage:
        return QStringLiteral("localImage");
    case CommunityHeaderBackgroundKind::onlineImage:
        return QStringLiteral("onlineImage");
    }
    // Reached only for a number outside the enum, which then reads as the default look.
    return QStringLiteral("theme");
}

namespace {

constexpr QLatin1StringView communityPresetPrefix{"preset:"};

// These words belong to cover ids and differ from toWire: a built-in picture is "image" here but
// "builtInImage" there. Case matters.
std::optional<CommunityHeaderBackgroundKind> communityPresetKind(const QString &type) {
    if (type == QLatin1String("color")) return CommunityHeaderBackgroundKind::color;
    if (type == QLatin1String("gradient")) return CommunityHeaderBackgroundKind::gradient;
    if (type == QLatin1String("image")) return CommunityHeaderBackgroundKind::builtInImage;
    return std::nullopt;
}

// Colours are 0xAARRGGBB. The light ones are opaque; the dark ones have alpha 0x4D, 77 of 255 or
// about 30 %, so what lies beneath shows through.
struct CommunityTint {
    const char *id;
    QRgb light;
    QRgb dark;
};

// The order of the rows is the order of tintIds().
constexpr std::array communityTints{
    CommunityTint{"tint1", 0xFFE8E0FF, 0x4D502FD6}, CommunityTint{"tint2", 0xFFFFE7FD, 0x4DBF1CC0},
    CommunityTint{"tint3", 0xFFFFE7EE, 0x4DC42A53}, CommunityTint{"tint4", 0xFFFFEFE3, 0x4DD77922},
    CommunityTint{"tint5", 0xFFFFF2CD, 0x4DC59A1A}, CommunityTint{"tint6", 0xFFF5FFDC, 0x4DA4C824},
    CommunityTint{"tint7", 0xFFDDFFD6, 0x4D23CA2E}, CommunityTint{"tint8", 0xFFDEFFF1, 0x4D19CCAC},
    CommunityTint{"tint9", 0xFFE1FBFF, 0x4D04A9D7},
};

// There is room for three colours and colorCount says how many are real; an unused slot is zero
// and must not become a stop. The count must be at least 2, because the stop positions divide by
// colorCount - 1.
struct CommunityGradient {
    const char *id;
    std::array<QRgb, 3> colors;
    int colorCount;
    QPointF from; // alignment: (-1, -1) top left, (1, 1) bottom right
    QPointF to;
};

const std::array communityGradients{
    CommunityGradient{"gradient1", {0xFF34BDAF, 0xFFB682D4}, 2, {-0.35, -0.94}, {0.35, 0.94}},
    CommunityGradient{"gradient2", {0xFF4CC2CC, 0xFFE17570}, 2, {0, -1}, {0, 1}},
    CommunityGradient{"gradient3", {0xFFAF70E0, 0xFFED7196}, 2, {0, -1}, {0, 1}},
    CommunityGradient{"gradient4", {0xFFA348D6, 0xFF44A7DE}, 2, {0, -1}, {0, 1}},
    CommunityGradient{"gradient5", {0xFF5749C9, 0xFFBB4997}, 2, {0.38, -0.93}, {-0.38, 0.93}},
    CommunityGradient{"gradient6", {0xFF036FFA, 0xFF00B8E5}, 2, {0, -1}, {0, 1}},
    CommunityGradient{"gradient7", {0xFFF0C6CF, 0xFFDECCE2, 0xFFCAD3F9}, 3, {0.62, -0.79}, {-0.62, 0.79}},
};

// Moves from the centre by half the box size. In a 200 by 100 box at the origin, (0, -1) gives
// (100, 0) and (0.62, -0.79) gives (162, 10.5).
QPointF communityAlignmentPoint(const QRectF &box, const QPointF &alignment) {
    return {box.center().x() + alignment.x() * box.width() / 2.0, box.center().y() + alignment.y() * box.height() / 2.0};
}

} // namespace

CommunityHeaderBackground CommunityHeaderBackground::fromCommunityCover(const std::optional<QString> &coverId,
                                                                        const std::optional<QString> &coverSource,
                                                                        const std::optional<QString> &coverUrl) {
    // Compared trimmed and in lower case, so " Custom " counts; a missing source reads as empty
    // and gives the default look.
    if (TextRules::trim(coverSource.value_or(QString())).toLower() != QLatin1String("custom")) {
        return defaultLook();
    }
    const QString id = TextRules::trim(coverId.value_or(QString()));
    // A preset id wins over the address. Once the prefix matches, a malformed id gives the default
    // look and the address is not tried.
    if (id.startsWith(communityPresetPrefix)) {
        const QString rest = id.mid(communityPresetPrefix.size());
        // "preset:color:tint3" leaves "color:tint3" with the colon at 5, so the type is "color"
        // and the value "tint3". No colon (-1) and an empty type (0) are both rejected. Only the
        // first colon splits, so a value may contain more.
        const qsizetype colon = rest.indexOf(QLatin1Char(':'));
        if (colon <= 0) {
            return defaultLook();
        }
        const QString value = TextRules::trim(rest.mid(colon + 1));
        const auto kind = communityPresetKind(rest.left(colon));
        if (value.isEmpty() || !kind) {
            return defaultLook();
        }
        return {*kind, value};
    }
    const QString url = TextRules::trim(coverUrl.value_or(QString()));
    if (url.startsWith(QLatin1String("http://")) || url.startsWith(QLatin1String("https://"))) {
        return {CommunityHeaderBackgroundKind::onlineImage, url};
    }
    return defaultLook();
}

std::optional<QString> CommunityHeaderBackground::communityCoverPresetId() const {
    // An id without a value, such as "preset:color:", would be read back as the default look, so
    // none is made.
    if (value.isEmpty()) {
        return std::nullopt;
    }
    switch (kind) {
    case CommunityHeaderBackgroundKind::color:
        return communityPresetPrefix + QStringLiteral("color:") + value;
    case CommunityHeaderBackgroundKind::gradient:
        return communityPresetPrefix + QStringLiteral("gradient:") + value;
    case CommunityHeaderBackgroundKind::builtInImage:
        return communityPresetPrefix + QStringLiteral("image:") + value;
    // The theme and the owner's own pictures have no preset id; an online picture is read back
    // from the cover address.
    default:
        return std::nullopt;
    }
}

Json CommunityHeaderBackground::toJson() const {
    Json object = Json::object();
    object["kind"] = json::string(toWire(kind));
    if (!value.isEmpty()) {
        object["value"] = json::string(value);
    }
    return object;
}

const QStringList &CommunityHeaderPresets::tintIds() {
    // Built from the table on the first call; the returned reference stays valid for the rest of
    // the run.
    static const QStringList ids = [] {
        QStringList list;
        for (const CommunityTint &tint : communityTints) list.append(QString::fromLatin1(tint.id));
        return list;
    }();
    return ids;
}

const QStringList &CommunityHeaderPresets::gradientIds() {
    static const QStringList ids = [] {
        QStringList list;
        for (const CommunityGradient &gradient : communityGradients) list.append(QString::fromLatin1(gradient.id));
        return list;
    }();
    return ids;
}

const QStringList &CommunityHeaderPresets::builtInImageIds() {
    static const QStringList ids = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                    QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6")};
    return ids;
}

QLinearGradient CommunityHeaderPresets::fallbackGradient(const QRectF &box) {
    // Runs straight down from the top centre to the bottom centre of the box.
    QLinearGradient gradient(communityAlignmentPoint(box, {0, -1}), communityAlignmentPoint(box, {0, 1}));
    gradient.setColorAt(0, QColor(0x33, 0x41, 0x55));
    gradient.setColorAt(1, QColor(0x0F, 0x17, 0x2A));
    return gradient;
}

std::optional<QColor> communityHeaderTintColor(const QString &tintId, bool dark) {
    for (const CommunityTint &tint : communityTints) {
        if (tintId == QLatin1String(tint.id)) {
            // fromRgba keeps the alpha; the QColor constructor taking a QRgb ignores it and would
            // make the dark tints opaque.
            return QColor::fromRgba(dark ? tint.dark : tint.light);
        }
    }
    return std::nullopt;
}

std::optional<QLinearGradient> communityHeaderGradientFor(const QString &gradientId, const QRectF &box) {
    for (const CommunityGradient &preset : communityGradients) {
        if (gradientId != QLatin1String(preset.id)) continue;
        // The end points are coordinates of this very box, so a moved or resized box needs a new
        // gradient.
        QLinearGradient gradient(communityAlignmentPoint(box, preset.from), communityAlignmentPoint(box, preset.to));
        for (int i = 0; i < preset.colorCount; ++i) {
            // Spreads the stops evenly: three colours land at 0, 0.5 and 1, two at 0 and 1.
            // Without the cast, integer division would put the middle stop at 0.
            gradient.setColorAt(double(i) / (preset.colorCount - 1), QColor::fromRgba(preset.colors[i]));
        }
        return gradient;
    }
    return std::nullopt;
}

// "3" becomes "assets/images/built_in_cover_images/m_cover_image_3.webp". The value is not checked
// against builtInImageIds().
QString communityHeaderBuiltInImagePath(const QString &value) {
    if (value.startsWith(QLatin1String("assets/"))) {
        return value;
    }
    return QStringLiteral("assets/images/built_in_cover_images/m_cover_image_") + value + QStringLiteral(".webp");
}

} // namespace inkvale
