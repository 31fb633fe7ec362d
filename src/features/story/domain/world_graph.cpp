/*
 * Turns stored world graph data into usable values: category names, the built-in writing rule, the
 * on/off switches and the title of a mirrored entry. The functions share no mutable state and
 * answer unexpected input with a default instead of an error.
 */
#include "features/story/domain/world_graph.h"

#include "features/story/domain/story_text_length.h"
#include "shared/domain/text_rules.h"

#include <QTextBoundaryFinder>

namespace inkvale {

namespace {

// Indexed by WorldEntryCategory::Value, so the order must match the enum: technique is 3 and
// stands fourth here. A new category needs a name at the same position and a larger bound in
// fromPayload().
const char *const worldCategoryNames[] = {"rule", "region", "item", "technique", "growth", "faction"};

} // namespace

QString WorldEntryCategory::name() const { return QLatin1String(worldCategoryNames[_value]); }

WorldEntryCategory WorldEntryCategory::fromPayload(const Json &value) {
    if (!value.is_string()) return rule;
    const std::string &text = value.get_ref<const std::string &>();
    for (int i = 0; i < 6; ++i) {
        if (text == worldCategoryNames[i]) return static_cast<Value>(i);
    }
    return rule;
}

bool worldRuleLanguageIsEnglish(const QString &languageCode) {
    // Matches by prefix alone: "en", "EN-us" and "en_GB" are all English.
    return languageCode.toLower().startsWith(QLatin1String("en"));
}

QList<WorldRuleTemplate> worldRuleTemplatesForLanguage(const QString &languageCode) {
    if (worldRuleLanguageIsEnglish(languageCode)) {
        return {{QStringLiteral("sys_ai_writing_norms"),
                 QStringLiteral("Follow the outline and canon. Give choices consequences, build up relationships, "
                                "respect power limits and timelines, and resolve clues. Ask before adding lore; never "
                                "skip key plot decisions."),
                 QStringLiteral("AI Writing Rules"),
                 {}}};
    }
    return {{QStringLiteral("sys_ai_writing_norms"),
             QStringLiteral("以长篇连载为前提：先对齐故事大纲、人物弧光与已确认的世界事实，再动笔。人物选择要有动机与代价，"
                            "关系变化需铺垫，能力提升受既有成长边界约束。伏笔要可回收，时间线要可追溯。新设定先作为候选提出，"
                            "经作者确认后写入；不得与既有事实冲突，也不得替作者跳过关键情节。"),
             QStringLiteral("AI写作规范"),
             {}}};
}

bool worldEntryIsEnabled(const Json &value) { return !(value.is_boolean() && !value.get<bool>()); }

bool worldSpecialCategoryEnabled(const Json &graphPayload, const QString &key) {
    if (key != QLatin1String("growthEnabled") && key != QLatin1String("factionEnabled")) return false;
    if (!graphPayload.is_object()) return false;
    const auto found = graphPayload.find(key.toStdString());
    return found != graphPayload.end() && found->is_boolean() && found->get<bool>();
}

QString worldConstraintEntryTitle(const QString &graphTitle, const QString &fallback) {
    const QString trimmed = TextRules::trim(graphTitle);
    QString kept;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
    // Each step adds one whole grapheme and the loop stops at the first prefix over 20 units, so
    // `kept` holds the longest one that fitted. The length is taken after trimming, as
    // worldEntryRefusal() does, so a blank at the cut costs nothing.
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        const QString candidate = trimmed.left(end);
        if (StoryTextLength::count(TextRules::trim(candidate)) > 20) break;
        kept = candidate;
    }
    // The cut may fall right after a blank inside the title, so the result is trimmed once more.
    kept = TextRules::trim(kept);
    return kept.isEmpty() ? fallback : kept;
}

} // namespace inkvale
