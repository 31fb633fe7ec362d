/*
 * Reads writing preferences from JSON, writes them back and makes changed copies. Reading checks
 * each value against the presets of the matching action definition; a missing, wrongly typed or
 * unlisted value takes that field's default and leaves the other fields alone. Only fromJson makes
 * this check: copyWith takes its values as given.
 */
#include "features/ai/domain/ai_writing_preferences.h"

#include "features/ai/domain/ai_writing_action_definition.h"

#include <QList>
#include <QStringList>

#include <limits>

namespace inkvale {

namespace {
// The pointer refers into object, so it is valid only while object lives unchanged. A member that
// is JSON null gives a non-null pointer, and the type checks in the callers turn it away.
const Json *writingPreferenceMember(const Json &object, const char *key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

double allowedRatio(const Json &object, const char *key, const QList<double> &allowed, double fallback) {
    const Json *value = writingPreferenceMember(object, key);
    // is_number also accepts integers, so a stored 2 matches the preset 2.0.
    if (!value || !value->is_number()) return fallback;
    const double ratio = value->get<double>();
    // The comparison is exact, without tolerance: 1.5 is an expand preset, but 1.49 gives the
    // fallback.
    return allowed.contains(ratio) ? ratio : fallback;
}

qint64 allowedCount(const Json &object, const char *key, const QList<double> &allowed, qint64 fallback) {
    const Json *value = writingPreferenceMember(object, key);
    // A decimal such as 500.0 is no count; a value past the signed range is allowed nowhere.
    if (!value || !value->is_number_integer()) return fallback;
    // is_number_integer is true for unsigned values as well, and reading 2^63 as qint64 would wrap
    // to a negative number.
    if (value->is_number_unsigned() && value->get<quint64>() > quint64(std::numeric_limits<qint64>::max())) {
        return fallback;
    }
    const qint64 count = value->get<qint64>();
    // The presets are doubles because ratios and counts share lengthPresets. Counts such as 300,
    // 500 and 800 are exact in a double, so equality is reliable.
    return allowed.contains(static_cast<double>(count)) ? count : fallback;
}

QString allowedText(const Json &object, const char *key, const QStringList &allowed, const QString &fallback) {
    const Json *value = writingPreferenceMember(object, key);
    if (!value || !value->is_string()) return fallback;
    const QString text = json::toQString(value->get<std::string>());
    // Matching is case-sensitive: "natural" is accepted for polishMode, "Natural" is not.
    return allowed.contains(text) ? text : fallback;
}
} // namespace

AiWritingPreferences AiWritingPreferences::fromJson(const Json &object) {
    // The allowed values are the presets of the actions they feed.
    const auto &expand = AiWritingActionSpec::forAction(AiFunctionType::expand);
    const auto &condense = AiWritingActionSpec::forAction(AiFunctionType::condense);
    const auto &polish = AiWritingActionSpec::forAction(AiFunctionType::polish);
    const auto &continueWriting = AiWritingActionSpec::forAction(AiFunctionType::continueWriting);
    // Supplies the fallbacks from the member defaults. They are returned without a check against
    // the presets, so a changed default should also be in the matching list.
    const AiWritingPreferences defaults;
    AiWritingPreferences out;
    out.expandRatio = allowedRatio(object, "expandRatio", expand.lengthPresets, defaults.expandRatio);
    out.condenseRatio = allowedRatio(object, "condenseRatio", condense.lengthPresets, defaults.condenseRatio);
    out.polishMode = allowedText(object, "polishMode", polish.singleFocusIds, defaults.polishMode);
    out.continueChars =
        allowedCount(object, "continueChars", continueWriting.lengthPresets, defaults.continueChars);
    out.continueFocus = allowedText(object, "continueFocus", continueWriting.singleFocusIds, defaults.continueFocus);
    return out;
}

Json AiWritingPreferences::toJson() const {
    Json out = Json::object();
    out["expandRatio"] = expandRatio;
    out["condenseRatio"] = condenseRatio;
    out["polishMode"] = json::string(polishMode);
    out["continueChars"] = continueChars;
    out["continueFocus"] = json::string(continueFocus);
    // Written but not read by fromJson, so editing this value in the JSON has no effect on
    // loading.
    out["nextHintCount"] = nextHintCount;
    return out;
}

AiWritingPreferences AiWritingPreferences::copyWith(const AiWritingPreferencesChanges &changes) const {
    AiWritingPreferences copy = *this;
    // Each test asks whether a change is present, not what it holds, so an empty text would still
    // replace the current one.
    if (changes.expandRatio) copy.expandRatio = *changes.expandRatio;
    if (changes.condenseRatio) copy.condenseRatio = *changes.condenseRatio;
    if (changes.polishMode) copy.polishMode = *changes.polishMode;
    if (changes.continueChars) copy.continueChars = *changes.continueChars;
    if (changes.continueFocus) copy.continueFocus = *changes.continueFocus;
    return copy;
}

} // namespace inkvale
