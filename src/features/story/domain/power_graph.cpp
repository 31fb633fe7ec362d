/*
 * Holds the built-in power ladders and looks them up by id. The table is written as plain C
 * literals, which ladder() turns into Qt values; powerGraphTemplates() builds the list on its
 * first call and keeps it. findPowerTemplateOrDefault() searches that same list and hands out
 * references into it, so nothing is copied per lookup.
 */
#include "features/story/domain/power_graph.h"

namespace inkvale {

namespace {

// One table row before conversion; a null shortName means the stage has no short form.
struct StageRow {
    const char *name;
    int value;
    const char *shortName;
};

// Converts one ladder's literals from UTF-8, which the Chinese names need, and keeps the stages in
// the order given.
PowerGraphTemplate ladder(const char *id, const char *name, const char *description, const char *note,
                          std::initializer_list<StageRow> stages) {
    PowerGraphTemplate made{QString::fromUtf8(id), QString::fromUtf8(name), QString::fromUtf8(description),
                            QString::fromUtf8(note), {}};
    for (const StageRow &row : stages) {
        std::optional<QString> shortName;
        // The null check keeps "no short name" as an empty optional; converting a null pointer
        // would instead give an optional that holds an empty text.
        if (row.shortName) shortName = QString::fromUtf8(row.shortName);
        made.stages << PowerStageTemplate{QString::fromUtf8(row.name), row.value, shortName};
    }
    return made;
}

// In each ladder the values start at 1, rise strictly and end at 100, and the ids are all
// different; keep this when editing. The order of the ladders matters too, as the first is the
// fallback. Ids reach stored data, so a renamed one no longer matches what was saved and its
// lookup falls back to the default.
QList<PowerGraphTemplate> buildLadders() {
    return {
        ladder("xiuxian-classic", "传统修仙", "从炼气到渡劫的九重境界", "东方修真长篇常见的境界阶梯",
               {{"炼气期", 1, "炼气"}, {"筑基期", 8, "筑基"}, {"金丹期", 18, "金丹"}, {"元婴期", 33, "元婴"},
                {"化神期", 55, "化神"}, {"炼虚期", 70, "炼虚"}, {"合体期", 82, "合体"}, {"大乘期", 93, "大乘"},
                {"渡劫期", 100, "渡劫"}}),
        ladder("battle-qi", "斗气体系", "以斗气修炼划分的十个等级", "玄幻长篇常见的斗气等级",
               {{"斗者", 1, nullptr}, {"斗师", 10, nullptr}, {"大斗师", 20, nullptr}, {"斗灵", 30, nullptr},
                {"斗王", 42, nullptr}, {"斗皇", 55, nullptr}, {"斗宗", 68, nullptr}, {"斗尊", 80, nullptr},
                {"斗圣", 91, nullptr}, {"斗帝", 100, nullptr}}),
        ladder("blood-cave-realms", "搬血洞天", "由肉身到神祇的十重境界", "玄幻长篇常见的肉身成神阶梯",
               {{"搬血境", 1, nullptr}, {"洞天境", 11, nullptr}, {"化灵境", 22, nullptr}, {"铭纹境", 33, nullptr},
                {"列阵境", 44, nullptr}, {"尊者境", 56, nullptr}, {"神火境", 67, nullptr}, {"真一境", 78, nullptr},
                {"圣祭境", 89, nullptr}, {"天神境", 100, nullptr}}),
        ladder("soul-ring", "魂环武魂", "以魂环数量划分的十一个称号", "玄幻长篇常见的武魂称号阶梯",
               {{"魂士", 1, nullptr}, {"魂师", 8, nullptr}, {"大魂师", 16, nullptr}, {"魂尊", 25, nullptr},
                {"魂宗", 34, nullptr}, {"魂王", 43, nullptr}, {"魂帝", 53, nullptr}, {"魂圣", 63, nullptr},
                {"魂斗罗", 74, nullptr}, {"封号斗罗", 87, nullptr}, {"神级", 100, nullptr}}),
        ladder("palace-ranks", "宫斗品阶", "后宫位分由低到高", "宫廷长篇常见的后宫位分",
               {{"秀女", 1, nullptr}, {"答应", 10, nullptr}, {"常在", 22, nullptr}, {"贵人", 35, nullptr},
                {"嫔", 48, nullptr}, {"妃", 62, nullptr}, {"贵妃", 76, nullptr}, {"皇贵妃", 88, nullptr},
                {"皇后", 100, nullptr}}),
        ladder("martial-path", "武道通神", "由外劲到神境的武道阶梯", "武侠与武道题材的常见境界",
               {{"外劲", 1, nullptr}, {"内劲", 12, nullptr}, {"化劲", 26, nullptr}, {"先天", 40, nullptr},
                {"宗师", 56, nullptr}, {"大宗师", 72, nullptr}, {"天人境", 86, nullptr}, {"神境", 100, nullptr}}),
        ladder("ability-evolution", "异能进化", "以字母评级的异能等级", "都市异能长篇常见的评级",
               {{"F级", 1, "觉醒者"}, {"E级", 8, "入门者"}, {"D级", 18, "熟练者"}, {"C级", 33, "精英"},
                {"B级", 50, "强者"}, {"A级", 68, "顶尖"}, {"S级", 82, "传说"}, {"SS级", 93, "半神"},
                {"SSS级", 100, "神级"}}),
        ladder("gene-evolution", "基因进化", "由凡人到新人类的进化阶段", "科幻进化题材的常见阶段",
               {{"普通人", 1, nullptr}, {"觉醒者", 10, nullptr}, {"进化者", 22, nullptr}, {"变异体", 38, nullptr},
                {"完美体", 56, nullptr}, {"超体", 72, nullptr}, {"主宰", 86, nullptr}, {"新人类", 100, nullptr}}),
        ladder("esports-rank", "段位制", "竞技排位的段位", "电竞题材与竞技游戏的常见段位",
               {{"青铜", 1, nullptr}, {"白银", 12, nullptr}, {"黄金", 25, nullptr}, {"铂金", 40, nullptr},
                {"钻石", 58, nullptr}, {"大师", 74, nullptr}, {"宗师", 88, nullptr}, {"王者", 100, nullptr}}),
        ladder("points-power", "积分强化", "以积分兑换的强化层级", "无限流题材的常见强化层级",
               {{"普通", 1, nullptr}, {"强化", 14, nullptr}, {"超凡", 28, nullptr}, {"传奇", 44, nullptr},
                {"史诗", 62, nullptr}, {"神话", 80, nullptr}, {"超脱", 100, nullptr}}),
        ladder("evidence-ladder", "证据阶梯", "从传闻到定案的证据强度", "本应用港口群岛示例故事的证据阶梯",
               {{"传闻", 1, "传闻"}, {"旁证", 18, "旁证"}, {"档案原件", 34, "档案"}, {"现场铁证", 52, "现场"},
                {"公开听证", 70, "听证"}, {"正式立案", 86, "立案"}, {"定案公开", 100, "定案"}}),
    };
}

} // namespace

const QList<PowerGraphTemplate> &powerGraphTemplates() {
    // A function-local static is initialised once, even when several threads make the first call,
    // and lives until the program exits. That is what keeps the returned references valid.
    static const QList<PowerGraphTemplate> ladders = buildLadders();
    return ladders;
}

// Compares ids exactly, case included: "soul-ring" finds its ladder, while "Soul-Ring", an unknown
// id or no id at all gives the first one.
const PowerGraphTemplate &findPowerTemplateOrDefault(const std::optional<QString> &templateId) {
    if (templateId) {
        for (const PowerGraphTemplate &candidate : powerGraphTemplates()) {
            if (candidate.id == *templateId) return candidate;
        }
    }
    // first() needs a non-empty list, so the table must keep at least one ladder.
    return powerGraphTemplates().first();
}

} // namespace inkvale
