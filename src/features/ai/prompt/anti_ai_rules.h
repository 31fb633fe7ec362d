#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace inkvale {

enum class AntiAiRuleType { forbidden, encouraged };
enum class AntiAiSeverity { high, medium };

// A writing habit the model is steered away from (or towards). Only the type and the
// instruction shape the prompt; severity and patterns travel with the rule.
struct AntiAiRule {
    QString id;
    AntiAiRuleType type = AntiAiRuleType::forbidden;
    AntiAiSeverity severity = AntiAiSeverity::medium;
    // Phrases typical of the habit.
    QStringList patterns;
    QString instruction;

    bool operator==(const AntiAiRule &) const = default;
};

// The built-in rules, in prompt order.
const QList<AntiAiRule> &antiAiRules();

// The rule block of writing prompts: the forbidden instructions under "【禁止事项】", then
// the encouraged ones under "【鼓励做法】", without trailing whitespace.
QString formatAntiAiRules();

} // namespace inkvale
