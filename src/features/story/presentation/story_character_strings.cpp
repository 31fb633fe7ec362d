/*
 * Turns enum values, names and counts into a message key plus named arguments and hands both to
 * appText at each call. The accessors of both classes meet in _text, and no text is stored on the
 * way. The enum labels switch without a default and return a fallback after the switch, so a value
 * outside the listed cases still gets a message.
 */
#include "features/story/presentation/story_character_strings.h"

#include "l10n/localization_runtime.h"

namespace inkvale {

// Keys are read as Latin-1, so a key has to stay within that set to arrive unchanged at the
// lookup.
QString StoryCharacterStrings::_text(const char *key, const QHash<QString, QString> &named) {
    return appText(QString::fromLatin1(key), named);
}

// The widget is ignored and the returned object has no data members, so a null widget works and a
// copy costs nothing.
StoryCharacterStrings StoryCharacterStrings::of(const QWidget *) { return {}; }

QString StoryCharacterStrings::tierLabel(StoryCharacterRoleTier tier) const {
    switch (tier) {
    case StoryCharacterRoleTier::lead: return _t("storyCharacterTierLead");
    case StoryCharacterRoleTier::secondaryLead: return _t("storyCharacterTierSecondaryLead");
    case StoryCharacterRoleTier::supporting: return _t("storyCharacterTierSupporting");
    case StoryCharacterRoleTier::temporary: return _t("storyCharacterTierTemporary");
    }
    // Reached only by a value that matches no case, such as a number cast to the enum; it is then
    // labelled as supporting.
    return _t("storyCharacterTierSupporting");
}

QString StoryCharacterStrings::genderLabel(StoryCharacterGender gender) const {
    switch (gender) {
    case StoryCharacterGender::male: return _t("storyCharacterGenderMale");
    case StoryCharacterGender::female: return _t("storyCharacterGenderFemale");
    case StoryCharacterGender::other: return _t("storyCharacterGenderOther");
    }
    return _t("storyCharacterGenderOther");
}

QString StoryCharacterStrings::styleLabel(StoryCharacterGenerationStyle style) const {
    switch (style) {
    case StoryCharacterGenerationStyle::xianxia: return _t("storyCharacterStyleXianxia");
    case StoryCharacterGenerationStyle::palace: return _t("storyCharacterStylePalace");
    case StoryCharacterGenerationStyle::urban: return _t("storyCharacterStyleUrban");
    case StoryCharacterGenerationStyle::campus: return _t("storyCharacterStyleCampus");
    case StoryCharacterGenerationStyle::sciFi: return _t("storyCharacterStyleSciFi");
    case StoryCharacterGenerationStyle::fantasy: return _t("storyCharacterStyleFantasy");
    }
    return _t("storyCharacterStyleUrban");
}

QString StoryCharacterStrings::genderTendencyLabel(StoryCharacterGenderTendency tendency) const {
    switch (tendency) {
    case StoryCharacterGenderTendency::balanced: return _t("storyCharacterGenderTendencyBalanced");
    case StoryCharacterGenderTendency::male: return _t("storyCharacterGenderTendencyMale");
    case StoryCharacterGenderTendency::female: return _t("storyCharacterGenderTendencyFemale");
    }
    return _t("storyCharacterGenderTendencyBalanced");
}

// The name travels as a named argument instead of being joined on here, which leaves its place in
// the sentence to each language's message.
QString StoryCharacterStrings::saveSuccess(const QString &name) const {
    return _t("storyCharacterSaveSuccess", {{QStringLiteral("name"), name}});
}

QString StoryCharacterStrings::deleteSuccess(const QString &name) const {
    return _t("storyCharacterDeleteSuccess", {{QStringLiteral("name"), name}});
}

QString StoryCharacterStrings::deleteConfirmTitle(const QString &name) const {
    return _t("storyCharacterDeleteConfirmTitle", {{QStringLiteral("name"), name}});
}

QString StoryCharacterStrings::powerStageLabel(const QString &stageName) const {
    return _t("storyCharacterPowerStage", {{QStringLiteral("stage"), stageName}});
}

// Exactly 1 takes the singular key; 0 and larger counts share the general one. A count of 3 gives
// storyCharacterBatchGeneratedCount with "3", and the number is passed in the singular case too.
QString StoryCharacterStrings::batchGeneratedCount(int count) const {
    return _t(count == 1 ? "storyCharacterBatchGeneratedCountOne" : "storyCharacterBatchGeneratedCount",
              {{QStringLiteral("count"), QString::number(count)}});
}

// Scope and number together choose one of four keys: core with 1 selected gives the CoreOne key,
// core with 0 or 2 the Core key. Any scope other than core gets the formal wording.
QString StoryCharacterStrings::pickerSubtitle(StoryCharacterReferenceScope scope, int selectedCount) const {
    const bool core = scope == StoryCharacterReferenceScope::core;
    const bool one = selectedCount == 1;
    const char *key = core ? (one ? "storyCharacterPickerSubtitleCoreOne" : "storyCharacterPickerSubtitleCore")
                           : (one ? "storyCharacterPickerSubtitleFormalOne" : "storyCharacterPickerSubtitleFormal");
    return _t(key, {{QStringLiteral("count"), QString::number(selectedCount)}});
}

StoryCharacterLibraryStrings StoryCharacterLibraryStrings::of(const QWidget *) { return {}; }

// The title "Leads" with 3 gives "Leads · 3". QString::number writes plain digits without
// grouping, so 1200 shows as "1200".
QString StoryCharacterLibraryStrings::sectionCount(const QString &title, int count) {
    return title + QStringLiteral(" · ") + QString::number(count);
}

} // namespace inkvale
