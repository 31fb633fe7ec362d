#pragma once

#include "app/app_theme_tokens.h"
#include "features/story/domain/story_character_profile.h"
#include "shared/data/json_support.h"

#include <QColor>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>

class QPainter;
class QWidget;

namespace inkvale {

// The glyphs the avatar view draws when a character has no picture.
struct StoryCharacterAvatarFallback {
    QString leading;
    // May be empty.
    QString trailing;

    bool operator==(const StoryCharacterAvatarFallback &) const = default;
};

// How one character looks everywhere: its tier colour, short tag list, stage name and the
// placeholder glyphs.
class StoryCharacterVisuals {
public:
    // From the theme in force.
    static QColor tierColor(const QWidget *context, StoryCharacterRoleTier tier);
    static QColor tierColor(const AppColorScheme &scheme, StoryCharacterRoleTier tier);
    // Trimmed; none when absent or blank, so no stage chip is shown.
    static std::optional<QString> powerStageName(const StoryCharacterProfile &profile);
    // The first four tags.
    static QStringList compactLabels(const StoryCharacterProfile &profile);
    // The first two user-perceived characters of the trimmed name, blanks skipped; "?" for
    // a name without any.
    static StoryCharacterAvatarFallback buildFallback(const QString &name);
};

// The box of a compact character card: the tier colour at 8 % as fill, a 1-pixel border in
// the full colour, corner radius 14.
struct StoryCharacterCompactDecoration {
    QColor fill;
    QColor border;
    qreal borderWidth = 1;
    qreal radius = 14;

    void paint(QPainter &painter, const QRectF &rect) const;

    bool operator==(const StoryCharacterCompactDecoration &) const = default;
};

class StoryCharacterGraphTokens {
public:
    static StoryCharacterCompactDecoration compactDecoration(const QWidget *context, StoryCharacterRoleTier tier);
    static StoryCharacterCompactDecoration compactDecoration(const AppColorScheme &scheme, StoryCharacterRoleTier tier);
};

// "origin" "ai" or "manual" (trimmed, case-sensitive) decides; otherwise a record is AI-made
// exactly when it names a source suggestion.
bool storyRecordIsAi(const Json &payload);

} // namespace inkvale
