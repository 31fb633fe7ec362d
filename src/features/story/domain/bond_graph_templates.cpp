#include "features/story/domain/bond_graph_templates.h"

namespace inkvale {

namespace {

BondEventTemplate bondEvent(const char *id, const char *title, const char *description, const char *rhythmPoint,
                            const char *location = nullptr, const char *chapterRange = nullptr) {
    BondEventTemplate event;
    event.id = QString::fromUtf8(id);
    event.title = QString::fromUtf8(title);
    event.description = QString::fromUtf8(description);
    event.rhythmPoint = QString::fromUtf8(rhythmPoint);
    if (location) event.location = QString::fromUtf8(location);
    if (chapterRange) event.chapterRange = QString::fromUtf8(chapterRange);
    return event;
}

BondCharacterTemplate bondLane(const char *id, const char *name, const char *role, quint32 color,
                               QList<BondEventTemplate> events) {
    return {QString::fromUtf8(id), QString::fromUtf8(name), QString::fromUtf8(role), color, std::move(events)};
}

BondGraphTemplate bondTemplate(const char *id, const char *title, BondGraphAxis axis, const char *description,
                               const char *protagonist, quint32 color, QList<BondCharacterTemplate> lanes) {
    return {QString::fromUtf8(id), QString::fromUtf8(title), axis, QString::fromUtf8(description),
            QString::fromUtf8(protagonist), color, std::move(lanes)};
}

// Rhythm points name beats of the built-in rhythm templates, so seeded events find their beat.
QList<BondGraphTemplate> buildBondTemplates() {
    return {
        bondTemplate(
            "bond_bound_heroine", "长情共渡", BondGraphAxis::growth,
            "适合单女主长情线，主角与女主从相识到成神全程绑定", "陆知遥", 0xFF4A90D9u,
            {bondLane("char_bound_heroine", "苏晚汀", "女主", 0xFFE85D75u,
                      {bondEvent("evt_bound_rain_ferry", "青石渡 · 雨夜相识",
                                 "陆知遥在青石渡的雨夜替苏晚汀挡下追兵，两人结下第一份人情。", "觉醒", "青石渡",
                                 "第1-10章"),
                       bondEvent("evt_bound_academy", "云栖书院 · 同窗共修",
                                 "两人同入云栖书院，在一次次试炼中互相补足短板。", "入门", "云栖书院", "第30-120章"),
                       bondEvent("evt_bound_broken_pass", "断桥关 · 生死离别",
                                 "苏晚汀为守住关隘独自断后，陆知遥第一次尝到失去的滋味。", "问心", "断桥关",
                                 "第250-260章"),
                       bondEvent("evt_bound_star_terrace", "星穹台 · 并肩登顶",
                                 "重逢后的两人在星穹台并肩破境，誓言从此同行不悔。", "封神", "星穹台",
                                 "第280-336章")}),
             bondLane("char_bound_rival", "顾临川", "暗恋者/对手", 0xFF9B59B6u,
                      {bondEvent("evt_bound_pine_duel", "寒松岭 · 论剑交锋",
                                 "顾临川在寒松岭论剑中败给陆知遥，从此既敬且妒。", "争锋", "寒松岭", "第170-190章"),
                       bondEvent("evt_bound_last_truce", "归墟海 · 放下执念",
                                 "决战前夕，顾临川说出藏了多年的心意，随后转身助战。", "天门", "归墟海",
                                 "第310-336章")})}),
        bondTemplate(
            "bond_cultivation_ascent", "问道同行", BondGraphAxis::growth,
            "适合修仙成长流，多条人物关系随境界提升逐层展开", "林问岳", 0xFF2C3E50u,
            {bondLane("char_ascent_heroine", "叶清禾", "女主（第一）", 0xFFE74C3Cu,
                      {bondEvent("evt_ascent_mountain_gate", "落霞峰 · 山门初见",
                                 "林问岳在落霞峰下的入门试炼中被叶清禾顺手救起。", "宗门试炼", "落霞峰", "前期"),
                       bondEvent("evt_ascent_mist_realm", "雾隐秘境 · 同困绝地",
                                 "两人被困雾隐秘境七日，互托后背才一同脱身。", "南荒秘境", "雾隐秘境", "中期"),
                       bondEvent("evt_ascent_thunder", "天衍台 · 同渡雷劫",
                                 "叶清禾以半身修为替林问岳分担雷劫，二人自此道心相系。", "众生赌局", "天衍台",
                                 "后期")}),
             bondLane("char_ascent_confidante", "温如絮", "次主（红颜知己）", 0xFF3498DBu,
                      {bondEvent("evt_ascent_rain_pavilion", "听雨楼 · 琴声知音",
                                 "温如絮在听雨楼以一曲点破林问岳的心魔。", "县城风波", "听雨楼", "前期"),
                       bondEvent("evt_ascent_north_city", "北辰城 · 暗中相助",
                                 "北辰城盟约之争中，温如絮冒险送出密信，助林问岳识破背盟者。", "北境盟约", "北辰城",
                                 "中期")})}),
        bondTemplate(
            "bond_palace_rank", "凤阙沉浮", BondGraphAxis::rank,
            "适合大女主宫斗/职场晋升，人物关系随地位变化而裂变", "沈令仪", 0xFFC2185Bu,
            {bondLane("char_palace_consort", "赵承昀", "夫君→对手", 0xFFFDD835u,
                      {bondEvent("evt_palace_first_audience", "承明殿 · 初次召见",
                                 "沈令仪初入宫门，便在承明殿被赵承昀一眼记住。", "初入宫门", "承明殿", "第1-3集"),
                       bondEvent("evt_palace_favor", "栖凤阁 · 恩宠加身", "赵承昀赐居栖凤阁，沈令仪借恩宠站稳脚跟。",
                                 "恩宠", "栖凤阁", "第25-28集"),
                       bondEvent("evt_palace_rift", "太液池 · 猜忌生隙",
                                 "一桩旧案让赵承昀疑心沈令仪，二人情分出现裂痕。", "旧怨", "太液池", "第40-43集"),
                       bondEvent("evt_palace_showdown", "紫宸殿 · 针锋相对",
                                 "沈令仪在紫宸殿当众与赵承昀对质，从枕边人变成对手。", "换天", "紫宸殿",
                                 "第50-76集")}),
             bondLane("char_palace_guard", "陆怀瑾", "真爱", 0xFF4CAF50u,
                      {bondEvent("evt_palace_garden", "御花园 · 落花相护", "侍卫陆怀瑾在御花园替沈令仪挡下暗算。",
                                 "暗罚", "御花园", "第5集"),
                       bondEvent("evt_palace_snow_letter", "西华门 · 雪夜送信",
                                 "陆怀瑾冒雪出西华门送出密信，救下沈令仪的家人。", "借势", "西华门", "第42-48集"),
                       bondEvent("evt_palace_farewell", "长亭驿 · 余生相望",
                                 "尘埃落定后，陆怀瑾在长亭驿与沈令仪道别，约定余生相望。", "余声", "长亭驿",
                                 "第72集")})}),
        bondTemplate(
            "bond_wandering_sword", "孤剑远行", BondGraphAxis::territory,
            "适合群像多线，主角以剑问道，与多位角色在不同地域产生羁绊", "谢孤行", 0xFF1A1A2Eu,
            {bondLane("char_sword_heroine", "云知意", "女主", 0xFFE91E63u,
                      {bondEvent("evt_sword_ferry", "白鹭渡 · 同舟避雨", "谢孤行负剑离乡，在白鹭渡与云知意同舟避雨。",
                                 "泥巴村", "白鹭渡", "卷一"),
                       bondEvent("evt_sword_sand_city", "流沙城 · 共守孤城",
                                 "两人在流沙城并肩守城三日，彼此的剑意第一次相合。", "北境盟约", "流沙城", "卷三"),
                       bondEvent("evt_sword_homeward", "沧溟海 · 剑心同归", "终局之战后，云知意随谢孤行踏上归途。",
                                 "归途新章", "沧溟海", "卷五")}),
             bondLane("char_sword_friend", "段千山", "挚友/对手", 0xFFFF9800u,
                      {bondEvent("evt_sword_tavern", "醉仙居 · 酒后论剑",
                                 "谢孤行与段千山在醉仙居拼酒论剑，不打不相识。", "县城风波", "醉仙居", "卷一"),
                       bondEvent("evt_sword_duel", "问剑台 · 反目对决", "段千山为夺剑谱，在问剑台与谢孤行拔剑相向。",
                                 "中州问鼎", "问剑台", "卷四")})}),
        bondTemplate(
            "bond_chivalry_ensemble", "侠影群英", BondGraphAxis::plot,
            "适合群像多线，正反派之间交织羁绊，以侠道为内核", "韩照野", 0xFFFF6B35u,
            {bondLane("char_chivalry_heroine", "宋知微", "女主", 0xFFE91E63u,
                      {bondEvent("evt_chivalry_letter", "清河镇 · 一封怪信",
                                 "宋知微带着一封无名怪信找上韩照野，侠义之路由此开始。", "怪信", "清河镇", "第一部"),
                       bondEvent("evt_chivalry_valley", "断龙谷 · 机关同险",
                                 "两人在断龙谷的古阵中互相托命，闯过第一道死关。", "机关", "断龙谷", "第三部"),
                       bondEvent("evt_chivalry_oath", "落星湖 · 侠道同心",
                                 "落星湖畔，宋知微与韩照野立誓以侠道守护一方百姓。", "归档", "落星湖", "第四部")}),
             bondLane("char_chivalry_saintess", "阿兰朵", "女二（南疆圣女）", 0xFF00BCD4u,
                      {bondEvent("evt_chivalry_mole", "百蛊寨 · 识破内鬼", "南疆圣女阿兰朵助韩照野揪出队中内鬼。",
                                 "内鬼", "百蛊寨", "第三部"),
                       bondEvent("evt_chivalry_moon_altar", "祭月坛 · 舍身破阵",
                                 "阿兰朵在祭月坛以圣女之血破开血阵，放众人离去。", "献祭", "祭月坛", "后期")})}),
        bondTemplate("bond_urban", "都市羁绊", BondGraphAxis::growth, "现代都市异能背景下的战友、家人与宿敌关系",
                     "主角", 0xFF1E88E5u,
                     {bondLane("partner", "搭档", "并肩作战的伙伴", 0xFF42A5F5u,
                               {bondEvent("meet", "不打不相识", "第一次见面时因误会交手，最终化敌为友", "初遇同类"),
                                bondEvent("trust", "生死托付", "在一次危险任务中互相信任，成为生死之交", "首次实战")}),
                      bondLane("mentor", "导师", "引导主角的前辈", 0xFF66BB6Au,
                               {bondEvent("discover", "慧眼识珠", "导师在主角第一次展示异能时发现其潜力", "异能觉醒"),
                                bondEvent("sacrifice", "最后教导", "导师为保护主角而牺牲，留下最后的遗言",
                                          "组织邀请")})}),
        bondTemplate("bond_esports", "竞技羁绊", BondGraphAxis::growth, "电竞舞台上的宿敌对决、队友信任与教练栽培",
                     "主角", 0xFF1E88E5u,
                     {bondLane("rival", "宿敌", "一生的对手", 0xFFEF5350u,
                               {bondEvent("first_fight", "初次交锋", "在天梯排位中第一次相遇，被对方操作震惊",
                                          "天梯登顶"),
                                bondEvent("finals", "决赛重逢", "世界赛决赛再次相遇，这一次要分出胜负",
                                          "季后赛首秀")}),
                      bondLane("captain", "队长", "战队灵魂人物", 0xFF42A5F5u,
                               {bondEvent("recruit", "慧眼识人", "队长在青训营看中主角，力排众议签下他", "青训选拔"),
                                bondEvent("pass_torch", "火炬传递", "队长退役时将队长袖标交给主角", "首发之争")})}),
        bondTemplate("bond_family", "家族羁绊", BondGraphAxis::rank, "古代家族中的夫妻情深、婆媳关系和妯娌相处",
                     "女主", 0xFFE91E63u,
                     {bondLane("husband", "夫君", "携手一生的伴侣", 0xFF42A5F5u,
                               {bondEvent("wedding", "新婚燕尔", "两人成婚，开始经营自己的小家", "机缘入手"),
                                bondEvent("crisis", "家族危机", "家族遭遇变故，夫妻同心渡过难关", "应对危机")}),
                      bondLane("mother_in_law", "婆母", "需要争取的长辈", 0xFFFFA726u,
                               {bondEvent("first_meet", "初入家门", "新婚第二天见婆母，第一次感受到深宅规矩",
                                          "破落起步"),
                                bondEvent("approval", "获得认可", "在家族危机中表现出的才能终于获得婆母认可",
                                          "联姻结盟")})}),
    };
}

} // namespace

QString bondGraphAxisName(BondGraphAxis axis) {
    switch (axis) {
    case BondGraphAxis::growth: return QStringLiteral("growth");
    case BondGraphAxis::territory: return QStringLiteral("territory");
    case BondGraphAxis::plot: return QStringLiteral("plot");
    case BondGraphAxis::rank: return QStringLiteral("rank");
    }
    return QStringLiteral("growth");
}

const QList<BondGraphTemplate> &bondGraphTemplates() {
    static const QList<BondGraphTemplate> templates = buildBondTemplates();
    return templates;
}

const BondGraphTemplate &findBondTemplateOrDefault(const std::optional<QString> &templateId) {
    const QList<BondGraphTemplate> &templates = bondGraphTemplates();
    if (templateId) {
        for (const BondGraphTemplate &candidate : templates) {
            if (candidate.id == *templateId) return candidate;
        }
    }
    return templates.first();
}

} // namespace inkvale
