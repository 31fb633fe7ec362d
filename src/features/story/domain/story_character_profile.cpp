/*
 * Converts stored character blocks into profiles and profiles into editable drafts, and holds the
 * text rules for tiers, genders and tags. Reading is lenient: fromBlock takes the plain columns
 * from the block and the rest from its JSON payload, where a missing or mistyped value falls back
 * to a default instead of failing. Tags pass through one normalizer both when a profile is read
 * and when lists are merged, so both paths share the same folding, length and count limits.
 * toDraft then copies the profile, letting the caller replace a few fields.
 */
#include "features/story/domain/story_character_profile.h"

#include "data/database/story_blocks_table.h"
#include "shared/domain/text_rules.h"

#include <QSet>

#include <cmath>
#include <limits>

namespace inkvale {

namespace {

// The parser tries only the tiers listed here, so a new enumerator must be added as well or its
// stored text reads back as supporting.
constexpr StoryCharacterRoleTier characterTiers[] = {StoryCharacterRoleTier::lead, StoryCharacterRoleTier::secondaryLead,
                                                     StoryCharacterRoleTier::supporting,
                                                     StoryCharacterRoleTier::temporary};
// Likewise, a gender left out here would parse as no gender.
constexpr StoryCharacterGender characterGenders[] = {StoryCharacterGender::male, StoryCharacterGender::female,
                                                     StoryCharacterGender::other};

// Lower case without underscores, hyphens or whitespace.
QString characterTierKey(const QString &text) {
    QString key;
    key.reserve(text.size());
    for (const QChar c : text) {
        // Makes "secondary_lead", "Secondary Lead" and "secondary-lead" the same key,
        // "secondarylead".
        if (c == u'_' || c == u'-' || TextRules::isWhitespace(c.unicode())) continue;
        key.append(c);
    }
    return key.toLower();
}

// Full-width ASCII to half width, the ideographic space to a space; whitespace runs become
// one space; trimmed.
QString characterTagFold(const QString &text) {
    QString folded;
    folded.reserve(text.size());
    bool inSpace = false;
    for (const QChar c : text) {
        char16_t unit = c.unicode();
        if (unit == 0x3000) {
            unit = u' ';
        } else if (unit >= 0xFF01 && unit <= 0xFF5E) {
            // The full-width forms lie 0xFEE0 above their ASCII counterparts: 0xFF21 becomes 0x41,
            // "A".
            unit = char16_t(unit - 0xFEE0);
        }
        // Tests the converted unit, so an ideographic space next to an ordinary one collapses into
        // the same single space.
        if (TextRules::isWhitespace(unit)) {
            if (!inSpace) folded.append(QChar(u' '));
            inSpace = true;
        } else {
            folded.append(QChar(unit));
            inSpace = false;
        }
    }
    return TextRules::trim(folded);
}

// A string as it is; a value of another JSON type is absent.
std::optional<QString> characterPayloadText(const Json &payload, const char *key) {
    // An empty string counts as present here; only a missing key or another type gives nullopt.
    const auto found = payload.find(key);
    if (found == payload.end() || !found->is_string()) return std::nullopt;
    return json::toQString(found->get<std::string>());
}

// The text form of a list element: a string as it is, anything else as its JSON text.
QString characterElementText(const Json &value) {
    return value.is_string() ? json::toQString(value.get<std::string>()) : json::dump(value);
}

// A missing key or a value that is not an array gives an empty list. Elements that are not strings
// are kept as text, so ["a", 7] gives "a" and "7".
QStringList characterPayloadTexts(const Json &payload, const char *key) {
    QStringList texts;
    const auto found = payload.find(key);
    if (found == payload.end() || !found->is_array()) return texts;
    for (const Json &item : *found) texts << characterElementText(item);
    return texts;
}

// An integer as it is, a decimal truncated toward zero (saturating), anything else 0.
qint64 characterCount(const Json &value) {
    // is_number_integer is also true for unsigned values, which are left to the next branch
    // because they may exceed the signed range.
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<qint64>();
    if (value.is_number_unsigned()) {
        const auto count = value.get<quint64>();
        return count > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(count);
    }
    if (value.is_number_float()) {
        const double number = std::trunc(value.get<double>());
        // The literal is 2^63, one more than the largest qint64, which a double cannot hold
        // exactly. The comparison must include equality, since converting 2^63 itself would
        // overflow.
        if (number >= 9.2233720368547758e18) return std::numeric_limits<qint64>::max();
        if (number <= -9.2233720368547758e18) return std::numeric_limits<qint64>::min();
        return qint64(number);
    }
    return 0;
}

} // namespace

// These spellings are what storyCharacterRoleTierFromStorageValue matches against, so changing one
// makes text stored under the old spelling read as supporting.
QString storageValue(StoryCharacterRoleTier tier) {
    switch (tier) {
    case StoryCharacterRoleTier::lead: return QStringLiteral("lead");
    case StoryCharacterRoleTier::secondaryLead: return QStringLiteral("secondary_lead");
    case StoryCharacterRoleTier::supporting: return QStringLiteral("supporting");
    case StoryCharacterRoleTier::temporary: return QStringLiteral("temporary");
    }
    return QStringLiteral("supporting");
}

// Absent, blank and unknown text all give supporting, so a caller cannot tell them from a stored
// "supporting".
StoryCharacterRoleTier storyCharacterRoleTierFromStorageValue(const std::optional<QString> &text) {
    const QString key = characterTierKey(text.value_or(QString()));
    if (key.isEmpty()) return StoryCharacterRoleTier::supporting;
    for (const StoryCharacterRoleTier tier : characterTiers) {
        // The storage value is folded too, because its underscore is already gone from the key.
        if (characterTierKey(storageValue(tier)) == key) return tier;
    }
    return StoryCharacterRoleTier::supporting;
}

bool isFormalRole(StoryCharacterRoleTier tier) { return tier != StoryCharacterRoleTier::temporary; }

QString genderText(StoryCharacterGender gender) {
    switch (gender) {
    case StoryCharacterGender::male: return QStringLiteral("male");
    case StoryCharacterGender::female: return QStringLiteral("female");
    case StoryCharacterGender::other: return QStringLiteral("other");
    }
    return QStringLiteral("other");
}

// Stricter than the tier lookup: only outer whitespace and case are ignored, and unknown text
// gives nullopt rather than a default.
std::optional<StoryCharacterGender> storyCharacterGenderFromValue(const std::optional<QString> &text) {
    if (!text) return std::nullopt;
    const QString key = TextRules::trim(*text).toLower();
    if (key.isEmpty()) return std::nullopt;
    for (const StoryCharacterGender gender : characterGenders) {
        if (genderText(gender) == key) return gender;
    }
    return std::nullopt;
}

// The core scope is a subset of the formal one, which also admits supporting characters.
bool storyCharacterMatchesScope(StoryCharacterRoleTier tier, StoryCharacterReferenceScope scope) {
    switch (scope) {
    case StoryCharacterReferenceScope::formal: return isFormalRole(tier);
    case StoryCharacterReferenceScope::core:
        return tier == StoryCharacterRoleTier::lead || tier == StoryCharacterRoleTier::secondaryLead;
    }
    return false;
}

// Keeps the order of the input and the first spelling of each tag: "Ｑ" followed by "q" leaves just
// "Q". Blank and repeated tags do not count toward the limit.
QStringList normalizeStoryCharacterTags(const QStringList &tags) {
    QStringList result;
    QSet<QString> seen;
    for (const QString &tag : tags) {
        if (result.size() >= storyCharacterTagLimit) break;
        QString folded = characterTagFold(tag);
        if (folded.isEmpty()) continue;
        // Never half a surrogate pair: that would be stored as U+FFFD.
        folded = TextRules::cutUtf16(folded, storyCharacterTagLength);
        // Built after the cut, so two long tags that differ only beyond the length limit count as
        // duplicates.
        const QString key = folded.toLower();
        if (seen.contains(key)) continue;
        seen.insert(key);
        result << folded;
    }
    return result;
}

// Existing tags keep their places and at most three new ones follow: A, B merged with b, C, D, E,
// F gives A, B, C, D, E if the tag limit allows it.
QStringList mergeStoryCharacterTags(const QStringList &existing, const QStringList &incoming) {
    const QStringList kept = normalizeStoryCharacterTags(existing);
    QSet<QString> known;
    for (const QString &tag : kept) known.insert(tag.toLower());
    QStringList merged = kept;
    int added = 0;
    for (const QString &tag : normalizeStoryCharacterTags(incoming)) {
        if (added == 3) break;
        // A tag that is already known does not use up one of the three additions.
        if (known.contains(tag.toLower())) continue;
        merged << tag;
        ++added;
    }
    // Applies the tag limit to the joined list. The new tags stand last, so they are the ones
    // dropped when the existing tags leave too little room.
    return normalizeStoryCharacterTags(merged);
}

StoryCharacterProfile StoryCharacterProfile::fromBlock(const StoryBlock &block, const Json &payload) {
    // Static because map may refer to it. A payload that is not an object is read as an empty one,
    // and the fields taken from the block are still filled.
    static const Json emptyObject = Json::object();
    const Json &map = payload.is_object() ? payload : emptyObject;
    StoryCharacterProfile profile;
    profile.characterBlockId = block.id;
    profile.workId = block.workId;
    profile.characterName = block.title;
    profile.chapterId = block.chapterId;
    profile.summary = block.summary;
    profile.sourceType = block.sourceType;
    profile.roleTier = storyCharacterRoleTierFromStorageValue(characterPayloadText(map, "roleTier"));
    // Kept as the stored text without parsing, so a value storyCharacterGenderFromValue does not
    // know survives into the draft.
    profile.gender = characterPayloadText(map, "gender");
    profile.avatarUri = characterPayloadText(map, "avatarUri");
    profile.story = characterPayloadText(map, "story");
    profile.powerStageNodeId = characterPayloadText(map, "powerStageNodeId");
    profile.powerStageName = characterPayloadText(map, "powerStageName");
    profile.aliases = characterPayloadTexts(map, "aliases");

    // The legacy labels come first, so they survive as tags and the next save moves them there.
    QStringList tags;
    for (const char *legacy : {"job", "home"}) {
        const std::optional<QString> label = characterPayloadText(map, legacy);
        if (label && !TextRules::isBlank(*label)) tags << *label;
    }
    tags << characterPayloadTexts(map, "tags");
    profile.tags = normalizeStoryCharacterTags(tags);

    // A missing key keeps the field's default, while a present value that is not a number sets 0.
    if (const auto found = map.find("mentionCount"); found != map.end()) profile.mentionCount = characterCount(*found);
    if (const auto found = map.find("chapterMentionCounts"); found != map.end() && found->is_object()) {
        for (auto it = found->begin(); it != found->end(); ++it) {
            // A chapter whose count is not a number stays in the map with 0.
            profile.chapterMentionCounts.insert(json::toQString(it.key()), characterCount(it.value()));
        }
    }
    // Only a JSON boolean counts; 1 or "true" leaves the default.
    if (const auto found = map.find("promotedFromTemporary"); found != map.end() && found->is_boolean()) {
        profile.promotedFromTemporary = found->get<bool>();
    }
    return profile;
}

StoryCharacterDraft StoryCharacterProfile::toDraft(const StoryCharacterDraftOverrides &overrides) const {
    StoryCharacterDraft draft;
    draft.characterBlockId = characterBlockId;
    draft.characterName = characterName;
    draft.roleTier = roleTier;
    draft.chapterId = chapterId;
    draft.gender = gender;
    draft.avatarUri = avatarUri;
    draft.story = story;
    draft.aliases = aliases;
    draft.tags = tags;
    // An override of 0 still replaces the count, because only an unset override falls back to the
    // profile.
    draft.mentionCount = overrides.mentionCount.value_or(mentionCount);
    draft.chapterMentionCounts = overrides.chapterMentionCounts.value_or(chapterMentionCounts);
    draft.promotedFromTemporary = promotedFromTemporary;
    // An unset override means keep, so it cannot clear the stage. The id and the name are chosen
    // separately, so a caller changing the stage should set both.
    draft.powerStageNodeId = overrides.powerStageNodeId ? overrides.powerStageNodeId : powerStageNodeId;
    draft.powerStageName = overrides.powerStageName ? overrides.powerStageName : powerStageName;
    draft.summary = summary;
    draft.sourceType = overrides.sourceType.value_or(sourceType);
    return draft;
}

} // namespace inkvale
