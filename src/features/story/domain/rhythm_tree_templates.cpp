/*
 * Holds the built-in story templates as one constant list and offers lookups on it. Small helpers
 * turn the literals into nested values, from beats to stages to a template, and the list is built
 * once, on first use. The lookup by id and the list accessor both hand out references into that
 * single list, so callers share the same data and must not expect a copy of their own. The minimum
 * chapter count is worked out from a template's stages on each call.
 */
#include "features/story/domain/rhythm_tree_templates.h"

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

// The arguments run name, weight, summary so that the table below reads compactly, while the
// struct takes the summary before the weight. Name and summary are both strings, so swapping them
// in the braces would still compile and silently show the wrong text.
RhythmMinorTemplate tplBeat(const char *name, qint64 weight, const char *summary) {
    return {QString::fromUtf8(name), QString::fromUtf8(summary), weight};
}

// Leaving out the beats gives a stage without any, as the last two stages of "infinite-dungeon"
// do. Code that walks the beats therefore has to cope with an empty list. The list is taken by
// value and moved into the result, which avoids a second copy.
RhythmMajorTemplate tplStage(const char *name, qint64 weight, const char *summary, QList<RhythmMinorTemplate> beats = {}) {
    return {QString::fromUtf8(name), QString::fromUtf8(summary), weight, std::move(beats)};
}

// The id is decoded as Latin-1 and has to stay plain ASCII: a Chinese character in it would turn
// into several unrelated ones, and a lookup with the proper text would miss. The name and the
// description are decoded as UTF-8, which their Chinese text needs.
RhythmTreeTemplate tplTemplate(const char *id, const char *name, RhythmTreeAxis axis, const char *description,
                     QList<RhythmMajorTemplate> stages) {
    return {QString::fromLatin1(id), QString::fromUtf8(name), axis, QString::fromUtf8(description), std::move(stages)};
}

// The position of an entry matters only for the first one, which is also the answer to an unknown
// id; putting another template in front changes that default. Ids must stay unique, because the
// lookup stops at the first match and a second entry with the same id could never be found by it.
// Each axis has at least one template here.
QList<RhythmTreeTemplate> buildRhythmTreeTemplates() {
    // Weights follow no common scale. The stages of "territory-xianxia" add up to 100 (18, 24, 28,
    // 30), and the beats of its first stage add up to that stage's 18 (4, 4, 5, 5). In
    // "infinite-dungeon" the stages add up to 10, and the first has weight 3 although its five
    // beats weigh 2 each. Weights can therefore be compared only between siblings, not across
    // templates or between a stage and its beats.
    return {
        tplTemplate("territory-xianxia", "地域升级：凡土到星海", RhythmTreeAxis::territory, "适合仙侠、玄幻、科幻等以地图扩张推动爽点的长篇。",
          {tplStage("乡土起势", 18, "主角从熟悉的小地方出发，完成身份觉醒与第一轮冲突。",
             {tplBeat("泥巴村", 4, "日常、缺口与天赋端倪。"), tplBeat("县城风波", 4, "第一次进入更大秩序。"),
              tplBeat("宗门试炼", 5, "规则筛选与同辈竞争。"), tplBeat("边境危机", 5, "旧地图的最终压力。")}),
           tplStage("王朝江湖", 24, "势力变多，主角从个人求生进入组织与名望竞争。",
             {tplBeat("凤舞城", 5, "资源、盟友和明面规则登场。"), tplBeat("鬼影派", 5, "暗线敌人与代价浮出。"),
              tplBeat("王都大比", 7, "集中展示成长与排名。"), tplBeat("旧案反噬", 7, "早期选择引发连锁后果。")}),
           tplStage("九州争鸣", 28, "地图升级到多区域格局，主线进入阵营、秘境与历史谜团。",
             {tplBeat("南荒秘境", 6, "探索未知规则。"), tplBeat("北境盟约", 6, "合作与背叛交错。"),
              tplBeat("中州问鼎", 8, "正面对抗主流秩序。"), tplBeat("古战场回声", 8, "揭示世界旧伤。")}),
           tplStage("星海终局", 30, "最终地图打开，个人命运与世界规则合并收束。",
             {tplBeat("天外来客", 7, "外部文明或上层势力入场。"), tplBeat("银河裂隙", 7, "终极危机具象化。"),
              tplBeat("众生赌局", 8, "主角承担全局选择。"), tplBeat("归途新章", 8, "完成收束并留下余味。")})}),
        tplTemplate("coastal-investigation", "悬疑调查：档案与制度对抗", RhythmTreeAxis::plot,
          "适合沿海港口、都市悬疑、制度批判类作品：从一处失序的信号或旧物入手，用封存档案牵出被掩盖的事实，最终与机构正面对抗并决定真相如何公开。",
          {tplStage("疑航入手", 3, "用异象、旧物与封存记录把角色推进主线，并第一次撞上权威的边界。",
             {tplBeat("失序信号", 2, "开场异象：本该规律的信号、班次或记录出现偏差，主角察觉不对劲。"),
              tplBeat("旧档痕迹", 2, "在封存或改写过的记录里找到第一批旁证，线索指向机构内部。"),
              tplBeat("公开质询", 2, "把疑问摆到正式场合，权威第一次出面施压并划出禁区。")}),
           tplStage("真相落地", 2, "角色越界取证，拿到不可辩驳的证据，并决定真相以何种方式公开。",
             {tplBeat("越界取证", 2, "离开安全区，进入被列为禁入的现场，代价与危险同时抬升。"),
              tplBeat("证据归位", 2, "证据链合拢并公开，冲突收束到制度层面的选择与余波。")})}),
        tplTemplate("infinite-dungeon", "副本轮回", RhythmTreeAxis::rule, "在无限副本中轮回挑战，每一关都是生死考验",
          {tplStage("新手副本", 3, "被拉入轮回空间，完成第一个新手副本",
             {tplBeat("轮回降临", 2, "主角被选中进入轮回空间，得知规则"), tplBeat("新手引导", 2, "第一个副本的规则摸索与基础能力获取"),
              tplBeat("首次通关", 2, "凭借机智与勇气通过新手副本"), tplBeat("能力强化", 2, "用奖励点数强化自身，准备下一轮"),
              tplBeat("组队匹配", 2, "与其他轮回者组队，进入更高难度副本")}),
           tplStage("团队磨合", 3, "在连续副本中与队友建立信任与配合",
             {tplBeat("团队首战", 2, "第一次团队副本，分工协作"), tplBeat("背叛与信任", 2, "队友中出现叛徒，团队面临分裂")}),
           tplStage("公会时代", 2, "加入或创建轮回者公会，面对更大格局"),
           tplStage("真相线", 2, "揭开轮回空间的真相，挑战轮回之主")}),
        tplTemplate("homestead-management", "家园建设", RhythmTreeAxis::rule, "从一亩三分地开始的经营之路，建设属于自己的家园",
          {tplStage("落户置业", 3, "获得第一块土地或产业，开始经营",
             {tplBeat("机缘入手", 2, "通过购买/继承/赏赐等方式获得初始产业"), tplBeat("破落起步", 2, "面对荒废的土地和有限的资源，从零开始"),
              tplBeat("初尝收获", 2, "第一季收成或第一笔盈利，看到希望"), tplBeat("邻里关系", 2, "与周边势力建立初步的社交与合作"),
              tplBeat("扩张第一步", 2, "产业规模第一次扩大，雇佣第一批人手")}),
           tplStage("家业初成", 3, "产业步入正轨，在地方上站稳脚跟",
             {tplBeat("应对危机", 2, "天灾或人祸威胁产业，主角奋力化解"), tplBeat("联姻结盟", 2, "通过婚姻或合作巩固地位")}),
           tplStage("入仕参政", 2, "从商贾之家进入权力舞台"),
           tplStage("家族崛起", 2, "从地方小族成长为举国闻名的世家")}),
        tplTemplate("esports-season", "赛季进阶", RhythmTreeAxis::growth, "电竞选手从无名新人到世界冠军的赛季征程",
          {tplStage("新人出道", 3, "主角以新人身份进入职业电竞圈",
             {tplBeat("天梯登顶", 2, "在游戏中打到最高段位，被职业战队发掘"), tplBeat("青训选拔", 2, "参加战队青训营，与全国天才少年竞争"),
              tplBeat("替补登场", 2, "首次作为替补登上职业赛场"), tplBeat("一鸣惊人", 2, "在一场关键比赛中打出精彩操作，一战成名"),
              tplBeat("首发之争", 2, "与队内明星选手争夺首发位置")}),
           tplStage("联赛争霸", 3, "作为首发选手征战职业联赛",
             {tplBeat("常规赛磨合", 2, "与队友建立默契，适应职业赛场节奏"), tplBeat("季后赛首秀", 2, "第一次进入季后赛，面对淘汰压力")}),
           tplStage("世界赛舞台", 2, "代表赛区出征世界赛，与国际顶尖选手交锋"),
           tplStage("传奇退役", 2, "在巅峰之后选择退役，为新一代选手让路")}),
        tplTemplate("apocalypse-survival", "末世生存", RhythmTreeAxis::plot, "灾变降临后的生存之路，从废墟中重建文明",
          {tplStage("灾变降临", 3, "世界在一天之内天翻地覆，幸存者在废墟中苏醒",
             {tplBeat("末日降临", 2, "灾变发生那一刻的混乱与逃生"), tplBeat("集结幸存者", 2, "找到第一批幸存者，组建临时团队"),
              tplBeat("资源争夺", 2, "与另一群幸存者争夺有限的生存资源"), tplBeat("建立据点", 2, "找到或建立一个相对安全的基地"),
              tplBeat("发现进化", 2, "发现灾变不仅毁灭了文明，也改变了人类的体质")}),
           tplStage("基地发展", 3, "据点逐渐壮大，开始面对更系统性的威胁",
             {tplBeat("首次兽潮", 2, "变异兽群的第一次大规模进攻"), tplBeat("联盟与背叛", 2, "与其他幸存者基地结盟，但内部出现叛徒")}),
           tplStage("发现真相", 2, "揭开灾变背后隐藏的宇宙级秘密"),
           tplStage("文明重建", 2, "在废墟之上建立新的人类文明秩序")}),
        tplTemplate("awakening-modern", "觉醒进阶", RhythmTreeAxis::growth, "普通人类觉醒异能，从街头英雄到全球守护者的进阶之路",
          {tplStage("异能觉醒", 3, "主角意外觉醒异能，在平凡生活中发现自己的不凡",
             {tplBeat("意外觉醒", 2, "遭遇突发事件，异能第一次显现"), tplBeat("能力试探", 2, "主角独自测试和摸索自己的能力边界"),
              tplBeat("初遇同类", 2, "第一次遇到其他异能者，了解异能世界"), tplBeat("首次实战", 2, "用异能解决第一个现实危机"),
              tplBeat("组织邀请", 2, "被异能组织关注并收到加入邀请")}),
           tplStage("城市暗战", 3, "加入组织后卷入城市异能势力的地下斗争",
             {tplBeat("组织考验", 2, "新人考核，证明自己的能力与忠诚"), tplBeat("地下势力", 2, "发现城市中隐藏的异能势力网络")}),
           tplStage("全国风暴", 2, "异能者的存在逐渐被世人知晓，引发社会变革"),
           tplStage("全球守护", 2, "主角成为人类对抗超自然威胁的第一道防线")}),
        tplTemplate("rule-sequence", "规则序列：副本法则", RhythmTreeAxis::rule, "适合无限流、系统文、规则怪谈和任务链作品。",
          {tplStage("新手规则", 18, "用低难度场景教会读者基本机制。",
             {tplBeat("任务弹窗", 4, "规则第一次出现。"), tplBeat("安全屋", 4, "定义短暂安全区。"), tplBeat("违规惩罚", 5, "展示规则后果。"),
              tplBeat("首通奖励", 5, "建立收益循环。")}),
           tplStage("规则嵌套", 26, "多个规则彼此矛盾，角色开始主动解法。",
             {tplBeat("双重任务", 6, "目标冲突。"), tplBeat("隐藏条件", 6, "发现规则背面。"), tplBeat("队伍分歧", 7, "不同解法造成冲突。"),
              tplBeat("越级通关", 7, "主角打破预期。")}),
           tplStage("系统裂纹", 28, "规则源头显露异常，故事从通关转向追问系统。",
             {tplBeat("数据残影", 6, "找到系统漏洞。"), tplBeat("管理员", 7, "上层角色出现。"), tplBeat("禁区副本", 7, "进入被隐藏的场景。"),
              tplBeat("身份污染", 8, "主角与系统关系改变。")}),
           tplStage("重写法则", 28, "终局不是通关，而是决定规则如何继续存在。",
             {tplBeat("源代码", 7, "抵达规则核心。"), tplBeat("最终判定", 7, "系统给出终极选择。"), tplBeat("重启", 7, "改写运行方式。"),
              tplBeat("新玩家", 7, "用后日谈证明改变。")})}),
        tplTemplate("faction-power", "势力博弈：群雄棋局", RhythmTreeAxis::faction, "适合朝堂、商战、门派战争和多阵营权谋。",
          {tplStage("入局", 20, "主角被卷入势力争夺，先找到立足点。",
             {tplBeat("引荐", 5, "进入核心圈边缘。"), tplBeat("试局", 5, "小范围判断敌友。"), tplBeat("筹码", 5, "拿到第一张可交易资源。"),
              tplBeat("站队", 5, "做出初始阵营选择。")}),
           tplStage("借势", 26, "通过联盟、交易和情报扩大影响。",
             {tplBeat("暗盟", 6, "建立隐秘合作。"), tplBeat("破局", 6, "破解第一次围剿。"), tplBeat("夺权", 7, "抢占关键位置。"),
              tplBeat("背刺", 7, "盟约代价爆发。")}),
           tplStage("乱战", 28, "多方同时行动，节奏进入高压连锁。",
             {tplBeat("断粮", 6, "资源线被切断。"), tplBeat("换盟", 7, "敌友关系重排。"), tplBeat("决议", 7, "公开会议或战场摊牌。"),
              tplBeat("败局", 8, "主角经历战略低谷。")}),
           tplStage("定鼎", 26, "最终势力格局落定，胜负转化为新秩序。",
             {tplBeat("翻盘", 6, "用伏笔逆转局势。"), tplBeat("清君侧", 6, "解决核心障碍。"), tplBeat("新约", 7, "确立新规则。"),
              tplBeat("余波", 7, "处理牺牲、归属和后续。")})}),
        tplTemplate("plot-expedition", "情节推进：悬疑探险", RhythmTreeAxis::plot, "适合盗墓、探案、冒险等以谜题和地点推进的作品。",
          {tplStage("线索入手", 20, "用异常物、旧案或委托把角色推入主线。",
             {tplBeat("怪信", 5, "触发故事的异常信息。"), tplBeat("旧档", 5, "查到第一层历史。"), tplBeat("组队", 5, "明确队友能力和隐瞒。"),
              tplBeat("启程", 5, "离开安全区。")}),
           tplStage("第一遗址", 25, "完成第一轮探索，建立危险规则。",
             {tplBeat("入口", 6, "找到进入方式。"), tplBeat("机关", 6, "规则杀伤首次展示。"), tplBeat("尸证", 6, "发现前人失败痕迹。"),
              tplBeat("脱困", 7, "以代价换出第一答案。")}),
           tplStage("真相反转", 27, "旧答案被推翻，敌人和目标重定义。",
             {tplBeat("内鬼", 6, "队伍信任被破坏。"), tplBeat("第二地图", 7, "范围升级。"), tplBeat("伪史", 7, "关键历史被证伪。"),
              tplBeat("追猎", 7, "主动权被敌人夺走。")}),
           tplStage("终极墓门", 28, "所有线索回到源头，角色必须决定真相是否公开。",
             {tplBeat("钥匙", 7, "集齐最终条件。"), tplBeat("墓门", 7, "进入最终场景。"), tplBeat("献祭", 7, "做出不可逆选择。"),
              tplBeat("归档", 7, "真相、幸存者和余谜收束。")})}),
        tplTemplate("rank-palace", "职位晋升：后宫位份", RhythmTreeAxis::rank, "适合宫斗、职场、组织晋升等位阶清晰的作品。",
          {tplStage("宫妇", 20, "低位入局，先学会活下来。",
             {tplBeat("初入宫门", 5, "陌生规则与第一批敌友。"), tplBeat("差事试探", 5, "用小任务建立能力感。"),
              tplBeat("暗罚", 5, "第一次被制度伤害。"), tplBeat("求生盟约", 5, "形成最初同盟。")}),
           tplStage("贵人", 26, "开始被看见，也开始被针对。",
             {tplBeat("恩宠", 6, "获得资源和关注。"), tplBeat("流言", 6, "舆论与名声成为战场。"), tplBeat("借势", 7, "借外力解决内斗。"),
              tplBeat("反杀", 7, "赢下第一次大局。")}),
           tplStage("妃位", 28, "从棋子成为棋手，代价和责任同步增加。",
             {tplBeat("掌宫", 6, "拥有可调配的资源。"), tplBeat("旧怨", 7, "早期冲突集中回收。"), tplBeat("立威", 7, "公开确立地位。"),
              tplBeat("夺嫡", 8, "个人命运进入朝局。")}),
           tplStage("凤位", 26, "终局权力收束，胜利不只是谁留下，还包括留下什么秩序。",
             {tplBeat("清算", 6, "清理旧局。"), tplBeat("换天", 6, "推动权力更替。"), tplBeat("封后", 7, "登顶并承担代价。"),
              tplBeat("余声", 7, "情感和主题落点。")})}),
        tplTemplate("growth-cultivation", "成长升级：境界阶梯", RhythmTreeAxis::growth, "适合修炼、竞技、职业成长等以能力阶段驱动的作品。",
          {tplStage("筑基", 22, "确定能力体系、代价和第一批目标。",
             {tplBeat("觉醒", 5, "能力出现但不稳定。"), tplBeat("入门", 5, "学习基础规则。"), tplBeat("破障", 6, "突破第一个瓶颈。"),
              tplBeat("小成", 6, "用能力解决阶段危机。")}),
           tplStage("结婴", 26, "能力从个人技巧变成可影响局势的核心力量。",
             {tplBeat("反噬", 6, "能力代价首次失控。"), tplBeat("问心", 6, "内在信念与路径选择。"), tplBeat("凝核", 7, "形成独特体系。"),
              tplBeat("争锋", 7, "与同层强者碰撞。")}),
           tplStage("化神", 26, "主角开始改写规则，敌人也从人变成制度或天命。",
             {tplBeat("观道", 6, "理解世界底层逻辑。"), tplBeat("夺势", 6, "抢占关键资源和话语权。"), tplBeat("立法", 7, "建立自己的规则。"),
              tplBeat("封神", 7, "完成阶段性登顶。")}),
           tplStage("问天", 26, "终局阶段，成长目标转化为世界答案。",
             {tplBeat("旧神", 6, "面对体系源头。"), tplBeat("天门", 6, "进入最终试炼。"), tplBeat("重铸", 7, "用新规则替代旧秩序。"),
              tplBeat("归真", 7, "给角色与主题收束。")})}),
    };
}

} // namespace

// Gives each axis a fixed ASCII word that does not depend on the interface language. The words are
// spelled out one by one, so renaming an enumerator leaves its key unchanged.
QString rhythmTreeAxisKey(RhythmTreeAxis axis) {
    switch (axis) {
    case RhythmTreeAxis::territory: return QStringLiteral("territory");
    case RhythmTreeAxis::growth: return QStringLiteral("growth");
    case RhythmTreeAxis::rank: return QStringLiteral("rank");
    case RhythmTreeAxis::plot: return QStringLiteral("plot");
    case RhythmTreeAxis::faction: return QStringLiteral("faction");
    case RhythmTreeAxis::rule: return QStringLiteral("rule");
    }
    // Reached only by a value outside the enumerators, such as a number cast to the enum. The
    // switch has no default, so compilers that check switches over enums can warn when a new axis
    // lacks a case.
    return QStringLiteral("territory");
}

const QList<RhythmTreeTemplate> &rhythmTreeTemplates() {
    // A local static is initialised when control first passes here, and the language makes that
    // safe when several threads arrive together. Later calls return the same list. It is const and
    // lives until the program ends, so references to its elements stay valid in between.
    static const QList<RhythmTreeTemplate> templates = buildRhythmTreeTemplates();
    return templates;
}

// Compares ids exactly, including case: "coastal-investigation" finds its template, while
// "Coastal-Investigation" or an empty id gets the first entry, "territory-xianxia". The result
// does not tell a miss from a real request for that first entry; a caller who needs to know has to
// compare `templateId` with the id it asked for.
const RhythmTreeTemplate &findRhythmTreeTemplateOrDefault(const QString &templateId) {
    const QList<RhythmTreeTemplate> &templates = rhythmTreeTemplates();
    // The loop variable has to remain a reference. With a copy, the return below would hand out a
    // reference to a local that is gone once the function ends.
    for (const RhythmTreeTemplate &candidate : templates) {
        if (candidate.templateId == templateId) return candidate;
    }
    // first() needs a non-empty list, which the literal table guarantees as long as it keeps at
    // least one template.
    return templates.first();
}

// Counts one chapter per beat, and one for a stage that has no beats. "infinite-dungeon" has
// stages with 5, 2, 0 and 0 beats and so needs 5 + 2 + 1 + 1 = 9 chapters; "territory-xianxia"
// with four stages of four beats needs 16. Weights play no part in it, and a template without
// stages gives 0.
qint64 rhythmTemplateMinimumChapters(const RhythmTreeTemplate &rhythmTemplate) {
    qint64 total = 0;
    // The type is spelled out because the literal 1 is an int and the list size is not, so
    // std::max could not deduce a common type.
    for (const RhythmMajorTemplate &stage : rhythmTemplate.stages) total += std::max<qint64>(1, stage.beats.size());
    return total;
}

} // namespace inkvale
