/*
 * Turns a layer entry into the name shown to the user by trying the fixed slot ids first, then
 * numbered background items, and falling back to the entry's own label.
 */
#include "features/cover/presentation/designer/cover_layer_label.h"

#include "features/cover/presentation/designer/cover_designer_controller.h"
#include "l10n/localization_runtime.h"

namespace inkvale {

QString coverLayerLabel(const CoverDesignerLayerEntry &entry) {
    static const QList<std::pair<const char *, const char *>> slotKeys = {
        {"background", "coverLayerBackground"}, {"banner", "coverLayerBanner"},
        {"title", "coverLayerTitle"},           {"subtitle", "coverLayerSubtitle"},
        {"author", "coverLayerAuthor"},         {"section", "coverLayerSection"},
        {"extraPicture", "coverLayerExtraPicture"}, {"frame", "coverLayerFrame"},
        {"extraFrame", "coverLayerExtraFrame"}, {"screenshot", "coverLayerScreenshot"},
    };
    for (const auto &[id, key] : slotKeys) {
        if (entry.id == QLatin1String(id)) return appText(QString::fromLatin1(key));
    }
    if (entry.id == QLatin1String("logo")) return QStringLiteral("Logo");
    // Only a label that still starts with this prefix is replaced, so one with other text falls
    // through unchanged. bgIndex counts from zero: index 0 passes this test and is shown as 1.
    if (entry.bgIndex && entry.label.startsWith(QStringLiteral("背景元素"))) {
        return appText(QStringLiteral("coverLayerBgElement")) + QLatin1Char(' ') + QString::number(*entry.bgIndex + 1);
    }
    return entry.label;
}

} // namespace inkvale
