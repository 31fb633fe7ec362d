#pragma once

#include <QString>

namespace inkvale {

// Which role tiers a character reference admits: formal takes lead, secondary lead and
// supporting characters; core only lead and secondary lead.
enum class StoryCharacterReferenceScope { formal, core };

// A character as the editor inserts it: the title of its character block.
struct StoryCharacterProfile {
    QString characterName;

    bool operator==(const StoryCharacterProfile &) const = default;
};

} // namespace inkvale
