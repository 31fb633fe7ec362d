#pragma once

#include "shared/data/json_support.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace inkvale {

// The category of a world entry, stored by name in the entry payload's "category".
class WorldEntryCategory {
public:
    enum Value { rule, region, item, technique, growth, faction };

    constexpr WorldEntryCategory(Value value = rule) : _value(value) {}
    constexpr operator Value() const { return _value; }

    // The member whose name equals the value exactly; `rule` for anything else, null included.
    static WorldEntryCategory fromPayload(const Json &value);
    QString name() const;

private:
    Value _value;
};

// A built-in world rule.
struct WorldRuleTemplate {
    QString templateId;
    QString content;
    QString title;
    QStringList referenceWorks;

    bool operator==(const WorldRuleTemplate &) const = default;
};

// English when the lower-cased code begins with "en", else Chinese; one rule either way.
QList<WorldRuleTemplate> worldRuleTemplatesForLanguage(const QString &languageCode);
bool worldRuleLanguageIsEnglish(const QString &languageCode);

// Only the boolean false switches an entry off.
bool worldEntryIsEnabled(const Json &value);
// True only for "growthEnabled" or "factionEnabled" holding the boolean true.
bool worldSpecialCategoryEnabled(const Json &graphPayload, const QString &key);

// The title of an automatic entry that mirrors a graph: the graph title trimmed and cut at a
// grapheme boundary to what a world entry may hold, else `fallback` when nothing is left.
QString worldConstraintEntryTitle(const QString &graphTitle, const QString &fallback);

} // namespace inkvale
