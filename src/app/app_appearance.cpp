/*
 * Translates background kinds to and from their wire names and builds appearance values. A state
 * is a plain value: a change makes a new one and leaves the old one untouched.
 */
#include "app/app_appearance.h"

#include "shared/domain/text_rules.h"

namespace inkvale {

QString toWire(AppBackgroundKind kind) {
    return kind == AppBackgroundKind::asset ? QStringLiteral("asset") : QStringLiteral("none");
}

AppBackgroundKind appBackgroundKindFromWire(const QString &name) {
    return name == QLatin1String("asset") ? AppBackgroundKind::asset : AppBackgroundKind::none;
}

// The kind alone is not enough: an asset spec with a missing or blank path counts as having no
// image. When this returns true, assetPath may be dereferenced.
bool AppBackgroundSpec::hasImage() const {
    return kind == AppBackgroundKind::asset && assetPath && !TextRules::isBlank(*assetPath);
}

const QStringList &AppBackgroundTextures::fileNames() {
    static const QStringList names = {
        QStringLiteral("concrete-texture.webp"),  QStringLiteral("paper-texture.webp"),
        QStringLiteral("sand-texture.webp"),      QStringLiteral("parchment-paper.webp"),
        QStringLiteral("scrapbook-texture.webp"), QStringLiteral("leaves-pattern.webp"),
        QStringLiteral("moon-sky.webp"),          QStringLiteral("night-sky.webp"),
    };
    return names;
}

AppAppearanceState AppAppearanceState::defaults() {
    return {QStringLiteral("warm_paper"), QStringLiteral("openkai"),
            AppBackgroundSpec::image(AppBackgroundTextures::path(QStringLiteral("concrete-texture.webp")), 0.09),
            false};
}

AppAppearanceState AppAppearanceState::copyWith(const AppAppearanceChanges &changes) const {
    AppAppearanceState copy = *this;
    if (changes.presetId) {
        copy.presetId = *changes.presetId;
    }
    // An absent value in the changes already means "keep the old one", so removing a font needs a
    // flag of its own. The background below works in the same way.
    if (changes.clearFontFamilyId) {
        copy.fontFamilyId.reset();
    } else if (changes.fontFamilyId) {
        copy.fontFamilyId = changes.fontFamilyId;
    }
    if (changes.clearBackground) {
        copy.background.reset();
    } else if (changes.background) {
        copy.background = changes.background;
    }
    return copy;
}

} // namespace inkvale
