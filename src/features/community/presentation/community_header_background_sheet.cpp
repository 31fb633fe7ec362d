/*
 * Sets up the cover picker for choosing a header look and turns its answer back into a look.
 * Presets travel through the picker as tokens of the form word, colon, id, and one table of words
 * serves both directions. The sheet function builds the configuration from the current look,
 * awaits the picker and reads the result; the conversions are separate functions without any
 * state.
 */
#include "features/community/presentation/community_header_background_sheet.h"

#include "shared/presentation/community_header_background_renderer.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/text_rules.h"

namespace inkvale {

namespace {

struct CommunityHeaderPresetType {
    const char *word;
    CommunityHeaderBackgroundKind kind;
};

// Writing and reading tokens both search this table. The words must also match the ones given to
// communityHeaderPresetGroup in the picker configuration, or a chosen tile could not be read back.
// Online pictures have no row because they travel as an address.
constexpr CommunityHeaderPresetType communityHeaderPresetTypes[] = {
    {"color", CommunityHeaderBackgroundKind::color},
    {"gradient", CommunityHeaderBackgroundKind::gradient},
    {"image", CommunityHeaderBackgroundKind::builtInImage},
};

// Makes one titled group with a tile for each id, in the order of `ids`; an empty list gives a
// group without tiles.
CoverPickerPresetGroup communityHeaderPresetGroup(const QString &title, CoverPresetLayout layout, const char *word,
                                                  CommunityHeaderBackgroundKind kind, const QStringList &ids) {
    CoverPickerPresetGroup group;
    group.title = title;
    group.layout = layout;
    for (qsizetype index = 0; index < ids.size(); ++index) {
        const QString id = ids.at(index);
        CoverPickerPresetItem item;
        item.id = id;
        item.token = QString::fromLatin1(word) + QLatin1Char(':') + id;
        // The renderer draws each preset as the header shows it; the tile clips it.
        const CommunityHeaderBackground look{kind, id};
        // Captures the look by value, since the picker may call this after the loop has ended.
        // Each call makes a new renderer.
        item.preview = [look] { return new CommunityHeaderBackgroundRenderer(look); };
        // Numbers the tiles from 1, so the id at index 0 is labelled with the group's title and 1.
        item.label = QStringLiteral("%1 %2").arg(title).arg(index + 1);
        group.items.append(item);
    }
    return group;
}

} // namespace

std::optional<QString> communityHeaderBackgroundToken(const CommunityHeaderBackground &background) {
    for (const CommunityHeaderPresetType &type : communityHeaderPresetTypes) {
        if (type.kind == background.kind) return QString::fromLatin1(type.word) + QLatin1Char(':') + background.value;
    }
    return std::nullopt;
}

// The order decides when a result carries several answers: a reset wins over an address, and an
// address over a token. A blank address counts as none and falls through to the token.
std::optional<CommunityHeaderBackground> communityHeaderBackgroundFromResult(const std::optional<CoverPickerResult> &result) {
    if (!result) return std::nullopt;
    if (result->reset) return CommunityHeaderBackground::defaultLook();
    if (result->imageUrl && !TextRules::isBlank(*result->imageUrl)) {
        return CommunityHeaderBackground{CommunityHeaderBackgroundKind::onlineImage, *result->imageUrl};
    }
    const QString token = result->presetToken.value_or(QString());
    const qsizetype colon = token.indexOf(QLatin1Char(':'));
    // Needs text on both sides of the colon. A missing token becomes an empty string, where the
    // search gives -1; ":tint3" gives 0, and in "color:" the colon is the last character. All
    // three name no look.
    if (colon <= 0 || colon == token.size() - 1) return std::nullopt;
    const QString type = token.left(colon);
    for (const CommunityHeaderPresetType &preset : communityHeaderPresetTypes) {
        // For "color:tint3" the colon is at 5, so the word is "color" and the id starts at 6. Only
        // the first colon splits, and the id is not checked against the known presets.
        if (type == QLatin1String(preset.word)) return CommunityHeaderBackground{preset.kind, token.mid(colon + 1)};
    }
    return std::nullopt;
}

CoverPickerConfig communityHeaderBackgroundPickerConfig(const CommunityHeaderBackground &current, CoverUploadCallback upload) {
    CoverPickerConfig config;
    config.title = appText(MessageKeys::communityHeaderBackgroundTitle);
    config.onUpload = std::move(upload);
    config.description = appText(MessageKeys::communityHeaderBackgroundDescription);
    config.presetGroups = {
        communityHeaderPresetGroup(appText(MessageKeys::communityHeaderBackgroundColors), CoverPresetLayout::swatches, "color",
                                   CommunityHeaderBackgroundKind::color, CommunityHeaderPresets::tintIds()),
        communityHeaderPresetGroup(appText(MessageKeys::communityHeaderBackgroundGradients), CoverPresetLayout::swatches,
                                   "gradient", CommunityHeaderBackgroundKind::gradient, CommunityHeaderPresets::gradientIds()),
        communityHeaderPresetGroup(appText(MessageKeys::communityHeaderBackgroundImages), CoverPresetLayout::grid, "image",
                                   CommunityHeaderBackgroundKind::builtInImage, CommunityHeaderPresets::builtInImageIds()),
    };
    config.presetsHint = appText(MessageKeys::communityHeaderBackgroundPresetsHint);
    config.preview = [current] {
        return new CommunityHeaderBackgroundRenderer(current, QString(), std::nullopt, true);
    };
    // Stays empty for a look outside the table, such as an online picture, so no preset is named
    // as chosen.
    config.selectedPresetToken = communityHeaderBackgroundToken(current);
    config.allowReset = true;
    config.resetLabel = appText(MessageKeys::communityHeaderBackgroundRemove);
    return config;
}

QCoro::Task<std::optional<CommunityHeaderBackground>> showCommunityHeaderBackgroundSheet(
    QWidget *context, CommunityHeaderBackground current, CoverUploadCallback upload,
    std::shared_ptr<AppFilePicker> filePicker) {
    CoverPickerConfig config = communityHeaderBackgroundPickerConfig(current, std::move(upload));
    // Set here and not in the configuration function, which leaves the picker's file dialog
    // untouched.
    config.filePicker = std::move(filePicker);
    const std::optional<CoverPickerResult> result = co_await showCoverPickerSheet(context, std::move(config));
    co_return communityHeaderBackgroundFromResult(result);
}

} // namespace inkvale
