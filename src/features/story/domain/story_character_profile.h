#pragma once

#include "shared/data/json_support.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace inkvale {

struct StoryBlock;

// A character's weight in the story. The order is the ranking order of every character list
// (lead first). A temporary character exists only at run time and is never stored.
enum class StoryCharacterRoleTier { lead, secondaryLead, supporting, temporary };

// The text written into a character payload's "roleTier".
QString storageValue(StoryCharacterRoleTier tier);
// Underscores, hyphens and whitespace are ignored and case does not count, so "Secondary
// Lead" and "secondary_lead" agree; anything unknown, empty or absent is `supporting`.
StoryCharacterRoleTier storyCharacterRoleTierFromStorageValue(const std::optional<QString> &text);
// Lead, secondary lead and supporting characters are formal; temporary ones are not.
bool isFormalRole(StoryCharacterRoleTier tier);

enum class StoryCharacterGender { male, female, other };

// "male", "female" or "other".
QString genderText(StoryCharacterGender gender);
// The trimmed, lower-cased text when it is exactly one of the three values; else none.
std::optional<StoryCharacterGender> storyCharacterGenderFromValue(const std::optional<QString> &text);

// Which role tiers a character reference admits: formal takes lead, secondary lead and
// supporting characters; core only lead and secondary lead.
enum class StoryCharacterReferenceScope { formal, core };

bool storyCharacterMatchesScope(StoryCharacterRoleTier tier, StoryCharacterReferenceScope scope);

// At most this many tags, of at most this many UTF-16 units each.
inline constexpr int storyCharacterTagLimit = 12;
inline constexpr int storyCharacterTagLength = 12;

// Full-width ASCII folded to half width, whitespace runs made one space, trimmed; empty tags
// and later spellings of a tag (ignoring case) dropped; each cut to 12 units (11 when the
// cut would split a surrogate pair); the first 12 kept.
QStringList normalizeStoryCharacterTags(const QStringList &tags);
// The existing tags plus at most three incoming ones they do not have yet, normalised.
QStringList mergeStoryCharacterTags(const QStringList &existing, const QStringList &incoming);

// What the repository writes for a character (a new one when `characterBlockId` is none).
struct StoryCharacterDraft {
    std::optional<QString> characterBlockId;
    QString characterName;
    StoryCharacterRoleTier roleTier = StoryCharacterRoleTier::supporting;
    // Used only when the block is created.
    std::optional<QString> chapterId;
    // Free text; stored as its normalised gender, or null.
    std::optional<QString> gender;
    std::optional<QString> avatarUri;
    std::optional<QString> story;
    QStringList aliases;
    QStringList tags;
    qint64 mentionCount = 0;
    QMap<QString, qint64> chapterMentionCounts;
    bool promotedFromTemporary = false;
    std::optional<QString> powerStageNodeId;
    std::optional<QString> powerStageName;
    // None stores the empty text.
    std::optional<QString> summary;
    QString sourceType = QStringLiteral("manual");

    bool isFormalRole() const { return inkvale::isFormalRole(roleTier); }

    bool operator==(const StoryCharacterDraft &) const = default;
};

// The values `StoryCharacterProfile::toDraft` puts in place of the profile's own.
struct StoryCharacterDraftOverrides {
    std::optional<QMap<QString, qint64>> chapterMentionCounts;
    std::optional<qint64> mentionCount;
    std::optional<QString> powerStageName;
    std::optional<QString> powerStageNodeId;
    std::optional<QString> sourceType;
};

// A character as every screen and service reads it: a block of kind "character" and its
// decoded payload. A payload value of a type the layout does not use reads as absent.
struct StoryCharacterProfile {
    QString characterBlockId;
    QString workId;
    // The block title, untrimmed.
    QString characterName;
    StoryCharacterRoleTier roleTier = StoryCharacterRoleTier::supporting;
    std::optional<QString> chapterId;
    QString summary;
    // As stored; `genderValue` interprets it.
    std::optional<QString> gender;
    std::optional<QString> avatarUri;
    std::optional<QString> story;
    QStringList aliases;
    // The legacy "job" and "home" labels first, then "tags", normalised.
    QStringList tags;
    // Mentions in the whole work.
    qint64 mentionCount = 0;
    QMap<QString, qint64> chapterMentionCounts;
    bool promotedFromTemporary = false;
    std::optional<QString> powerStageNodeId;
    std::optional<QString> powerStageName;
    QString sourceType;

    // The kind of the block is not checked.
    static StoryCharacterProfile fromBlock(const StoryBlock &block, const Json &payload);

    std::optional<StoryCharacterGender> genderValue() const { return storyCharacterGenderFromValue(gender); }
    // A draft carrying every field, with the given overrides in place.
    StoryCharacterDraft toDraft(const StoryCharacterDraftOverrides &overrides = {}) const;

    bool operator==(const StoryCharacterProfile &) const = default;
};

} // namespace inkvale
