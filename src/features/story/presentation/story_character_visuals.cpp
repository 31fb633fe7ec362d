/*
 * Derives how a character is shown from its profile and the colour scheme, and tells AI-made
 * records from manual ones. The overloads that take a widget read the scheme from the theme
 * service and pass it to the overloads that take a scheme, where the choice is made. The card
 * decoration builds on the tier colour, so a change there reaches border and fill alike.
 */
#include "features/story/presentation/story_character_visuals.h"

#include "app/theme_service.h"
#include "shared/domain/text_rules.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>

namespace inkvale {

namespace {

const AppColorScheme &characterScheme() { return ThemeService::instance()->theme().scheme; }

} // namespace

// The widget plays no part: the colour comes from the application-wide theme.
QColor StoryCharacterVisuals::tierColor(const QWidget *, StoryCharacterRoleTier tier) {
    return tierColor(characterScheme(), tier);
}

QColor StoryCharacterVisuals::tierColor(const AppColorScheme &scheme, StoryCharacterRoleTier tier) {
    switch (tier) {
    case StoryCharacterRoleTier::lead: return scheme.primary;
    case StoryCharacterRoleTier::secondaryLead: return scheme.tertiary;
    case StoryCharacterRoleTier::supporting: return scheme.secondary;
    case StoryCharacterRoleTier::temporary: return scheme.outline;
    }
    // A value that matches no case looks like a supporting character.
    return scheme.secondary;
}

std::optional<QString> StoryCharacterVisuals::powerStageName(const StoryCharacterProfile &profile) {
    if (!profile.powerStageName) return std::nullopt;
    const QString name = TextRules::trim(*profile.powerStageName);
    if (name.isEmpty()) return std::nullopt;
    return name;
}

// A shorter list comes back whole, since mid stops at the end.
QStringList StoryCharacterVisuals::compactLabels(const StoryCharacterProfile &profile) { return profile.tags.mid(0, 4); }

// Works on grapheme clusters, so an accented letter or a joined emoji is never cut in half. "A B"
// gives "A" and "B"; "Li Wei" gives "L" and "i".
StoryCharacterAvatarFallback StoryCharacterVisuals::buildFallback(const QString &name) {
    const QString trimmed = TextRules::trim(name);
    QStringList clusters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
    qsizetype start = 0;
    while (clusters.size() < 2) {
        const qsizetype end = finder.toNextBoundary();
        // The finder answers -1 once the text is used up, which also ends the loop for an empty
        // name.
        if (end < 0) break;
        const QString cluster = trimmed.mid(start, end - start);
        // Moves on before the blank test; otherwise a skipped space would be glued to the next
        // cluster.
        start = end;
        if (!TextRules::isBlank(cluster)) clusters << cluster;
    }
    if (clusters.isEmpty()) return {QStringLiteral("?"), QString()};
    // value(1) yields an empty string for a name with one cluster, where at(1) would be out of
    // range.
    return {clusters.at(0), clusters.value(1)};
}

void StoryCharacterCompactDecoration::paint(QPainter &painter, const QRectF &rect) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The border is drawn inside the box, as the box's own side.
    const QRectF inner = rect.adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2);
    painter.setPen(QPen(border, borderWidth));
    painter.setBrush(fill);
    // The path runs half a border inside the box, so its radius shrinks by the same half: radius
    // 14 and width 1 draw at 13.5, and the stroke's outer edge lands on 14.
    painter.drawRoundedRect(inner, radius - borderWidth / 2, radius - borderWidth / 2);
    painter.restore();
}

StoryCharacterCompactDecoration StoryCharacterGraphTokens::compactDecoration(const QWidget *,
                                                                             StoryCharacterRoleTier tier) {
    return compactDecoration(characterScheme(), tier);
}

StoryCharacterCompactDecoration StoryCharacterGraphTokens::compactDecoration(const AppColorScheme &scheme,
                                                                             StoryCharacterRoleTier tier) {
    const QColor color = StoryCharacterVisuals::tierColor(scheme, tier);
    // A copy, so the alpha set next leaves the border colour untouched. That alpha replaces the
    // scheme colour's own instead of scaling it.
    QColor fill = color;
    fill.setAlphaF(0.08f);
    return {fill, color, 1, 14};
}

bool storyRecordIsAi(const Json &payload) {
    if (!payload.is_object()) return false;
    // A missing field and one that is not a string both read as empty, so a numeric
    // sourceSuggestionId counts as absent.
    const auto text = [&payload](const char *key) -> QString {
        const auto found = payload.find(key);
        return found != payload.end() && found->is_string() ? TextRules::trim(json::toQString(found->get<std::string>()))
                                                            : QString();
    };
    const QString origin = text("origin");
    if (origin == QLatin1String("ai")) return true;
    if (origin == QLatin1String("manual")) return false;
    // Reached for an absent or unknown origin. "AI" in capitals with a suggestion id ends here and
    // gives true, while "manual" with the same id has already returned false.
    return !text("sourceSuggestionId").isEmpty();
}

} // namespace inkvale
