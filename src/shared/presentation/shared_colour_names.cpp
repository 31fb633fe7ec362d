/*
 * Turns a colour into a localized name from its HSL values: near-white and near-black are settled
 * first, then grey or a hue family, and last a light or dark wording around that name.
 */
#include "shared/presentation/shared_colour_names.h"

#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"

namespace inkvale {

namespace {

QLatin1StringView colourHueKey(int hue, double lightness) {
    // Orange that is dark reads as brown.
    if (hue < 15 || hue >= 335) return MessageKeys::colourNameRed;
    if (hue < 45) return lightness < 0.4 ? MessageKeys::colourNameBrown : MessageKeys::colourNameOrange;
    if (hue < 70) return MessageKeys::colourNameYellow;
    if (hue < 165) return MessageKeys::colourNameGreen;
    if (hue < 195) return MessageKeys::colourNameTeal;
    if (hue < 255) return MessageKeys::colourNameBlue;
    if (hue < 290) return MessageKeys::colourNamePurple;
    return MessageKeys::colourNamePink;
}

} // namespace

QString sharedColourName(const QColor &colour) {
    const QColor hsl = colour.toHsl();
    const double lightness = hsl.lightnessF();
    const double saturation = hsl.hslSaturationF();
    if (lightness >= 0.93) return appText(MessageKeys::colourNameWhite);
    if (lightness <= 0.1) return appText(MessageKeys::colourNameBlack);
    QString name;
    // Qt reports hue -1 for a colour without one, which would otherwise fall into the red range.
    if (saturation < 0.15 || hsl.hslHue() < 0) {
        name = appText(MessageKeys::colourNameGrey);
    } else {
        name = appText(colourHueKey(hsl.hslHue(), lightness));
    }
    // The finished name is inserted into the message: hue 210 at lightness 0.8 is first blue, then
    // light blue.
    if (lightness >= 0.72) return appText(MessageKeys::colourNameLight, {{QStringLiteral("colour"), name}});
    if (lightness <= 0.28) return appText(MessageKeys::colourNameDark, {{QStringLiteral("colour"), name}});
    return name;
}

} // namespace inkvale
