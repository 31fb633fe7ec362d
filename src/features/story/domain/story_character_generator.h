#pragma once

#include "features/story/domain/story_character_profile.h"

#include <QStringList>

#include <memory>

namespace inkvale {

enum class StoryCharacterGenerationStyle { xianxia, palace, urban, campus, sciFi, fantasy };

enum class StoryCharacterGenderTendency { balanced, male, female };

struct StoryCharacterGenerationRequest {
    // How many drafts the caller wants; one call still makes one.
    int count = 1;
    StoryCharacterRoleTier roleTier = StoryCharacterRoleTier::supporting;
    StoryCharacterGenerationStyle style = StoryCharacterGenerationStyle::urban;
    StoryCharacterGenderTendency genderTendency = StoryCharacterGenderTendency::balanced;

    bool operator==(const StoryCharacterGenerationRequest &) const = default;
};

// The uniform draws of the generator; replaceable so tests can script them.
class StoryCharacterRandomSource {
public:
    virtual ~StoryCharacterRandomSource() = default;
    // 0 <= n < bound (bound >= 1).
    virtual int nextInt(int bound) = 0;
    virtual bool nextBool() = 0;

    // Seeded from the system's entropy: drafts differ between runs.
    static std::shared_ptr<StoryCharacterRandomSource> unseeded();
    static std::shared_ptr<StoryCharacterRandomSource> seeded(quint64 seed);
};

// Offline drafts of new characters: a Chinese name for the gender and a role, a trait and a
// place from the style's word pack. Names are not checked against existing characters.
class StoryCharacterGenerator {
public:
    explicit StoryCharacterGenerator(std::shared_ptr<StoryCharacterRandomSource> random =
                                         StoryCharacterRandomSource::unseeded());

    StoryCharacterDraft generateSingleDraft(const StoryCharacterGenerationRequest &request);

    // "male" or "female"; never "other".
    QString _pickGender(StoryCharacterGenderTendency tendency);
    // 18 in 100 compound surnames, 35 in 100 one-character given names; the female tables
    // for "female", the male ones for anything else.
    QString _buildChineseName(const QString &gender);
    QString _pick(const QStringList &list);

private:
    std::shared_ptr<StoryCharacterRandomSource> _random;
};

} // namespace inkvale
