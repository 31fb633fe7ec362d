/*
 * Holds a fixed catalogue of faction layouts and the lookups that hand them out, plus the
 * conversion of alignments to and from their stored words. Small helper functions turn UTF-8
 * literals into nested value structs, and one builder assembles them into a list, from template
 * through organization, tiers and role slots on one side and regions and factions on the other.
 * The list is built on the first lookup and then shared read-only, so the pointers and references
 * given out refer to that single copy. Lookups compare the template id alone, and the position of
 * the first entry matters because it serves as the fallback.
 */
#include "features/story/domain/faction_graph.h"

namespace inkvale {

// The switch has no default label, so a compiler that warns about unhandled enumerators can point
// here when one is added. Neutral leaves the switch and shares the final return with any value
// outside the enumerators.
QString factionAlignmentStoredText(FactionAlignment alignment) {
    switch (alignment) {
    case FactionAlignment::righteous:
        return QStringLiteral("righteous");
    case FactionAlignment::evil:
        return QStringLiteral("evil");
    case FactionAlignment::neutral:
        break;
    }
    return QStringLiteral("neutral");
}

// The words must match those written by factionAlignmentStoredText, or a saved alignment would
// come back as neutral. The comparison is exact: "evil" is read as evil, while "Evil" or an empty
// text becomes neutral.
FactionAlignment factionAlignmentFromStored(const QString &text) {
    if (text == QLatin1String("righteous")) return FactionAlignment::righteous;
    if (text == QLatin1String("evil")) return FactionAlignment::evil;
    return FactionAlignment::neutral;
}

namespace {

using A = FactionAlignment;

// The names are Chinese literals, so these helpers decode them explicitly as UTF-8. The list is
// taken by value and moved on, which spares a copy of the nested slots.
FactionTierTemplate tier(const char *name, QList<FactionRoleSlot> roleSlots) {
    return {QString::fromUtf8(name), std::move(roleSlots)};
}

// Duties keep the order in which they are written. A headcount of -1 marks an open number, so code
// that adds up headcounts has to treat it apart from real counts.
FactionRoleSlot slot(const char *name, int headcount, std::initializer_list<const char *> duties) {
    FactionRoleSlot made{QString::fromUtf8(name), headcount, {}};
    for (const char *duty : duties) made.dutyTags << QString::fromUtf8(duty);
    return made;
}

// The values fill the struct by position, so the argument order has to follow the field order of
// FactionSeed. Swapping two texts would still compile and only show up as wrong content.
FactionSeed faction(const char *name, const char *description, int influence, A alignment) {
    return {QString::fromUtf8(name), QString::fromUtf8(description), influence, alignment};
}

FactionRegionSeed region(const char *name, const char *description, QList<FactionSeed> factions) {
    return {QString::fromUtf8(name), QString::fromUtf8(description), std::move(factions)};
}

// The id given here belongs to the organization and is separate from the id of the template around
// it. The tier list may be empty.
FactionOrganizationTemplate organization(const char *id, const char *name, const char *description, const char *note,
                                         QList<FactionTierTemplate> tiers) {
    return {QString::fromUtf8(id), QString::fromUtf8(name), QString::fromUtf8(description), QString::fromUtf8(note),
            std::move(tiers)};
}

// Each template is filled by position: id, name, description, note, organization, regions.
// Reordering the fields of the struct means reordering every entry below. The entry appended first
// is the one used when no template matches, so a new one belongs further down unless the default
// is meant to change.
QList<FactionGraphTemplate> buildTemplates() {
    QList<FactionGraphTemplate> templates;
    templates << FactionGraphTemplate{
        QStringLiteral("immortal_sect"), QStringLiteral("修仙宗门"), QStringLiteral("正魔对立、宗门林立的修真世界"),
        QStringLiteral("东方修真长篇常见的宗门格局：正道宗门、散修联盟与魔道并立。"),
        organization("immortal_sect", "宗门体系", "宗主统御、长老护法、弟子分层", "修真宗门的常见职司",
                     {tier("中枢统御", {slot("宗主", 1, {"统御", "传承"}), slot("太上长老", 2, {"底蕴", "震慑"}),
                                        slot("护法", 2, {"守护", "监察"})}),
                      tier("中层管理", {slot("峰主", 4, {"管理", "教学"}), slot("执事", 8, {"执行", "协调"}),
                                        slot("传功长老", 3, {"传授", "考核"})}),
                      tier("弟子体系", {slot("内门弟子", -1, {"修炼", "任务"}), slot("外门弟子", -1, {"劳务", "历练"}),
                                        slot("记名弟子", -1, {"观望", "杂役"})})}),
        {region("中州", "修炼圣地，宗门林立",
                {faction("青云宗", "正道第一宗门", 85, A::righteous), faction("天剑阁", "剑修圣地", 60, A::righteous)}),
         region("北境", "苦寒之地，藏龙卧虎", {faction("铁血盟", "散修联盟", 38, A::neutral)}),
         region("南泽", "蛮荒之域，魔道横行",
                {faction("天魔教", "魔道魁首", 72, A::evil), faction("血煞殿", "邪修汇聚之地", 45, A::evil)})}};
    // Ids are matched character by character, and the catalogue uses both underscores and hyphens.
    // "imperial_court" is found, "imperial-court" is not.
    templates << FactionGraphTemplate{
        QStringLiteral("imperial_court"), QStringLiteral("朝堂权谋"), QStringLiteral("皇权、藩王、江湖与边军的角力"),
        QStringLiteral("宫廷权谋长篇常见的格局：中枢皇权、军功世家、民间帮会与边塞军镇。"),
        organization("imperial_court", "朝堂体系", "君臣有序、文武分列", "宫廷权谋的常见职司",
                     {tier("中枢", {slot("天子", 1, {"决断"}), slot("宰辅", 2, {"议政", "辅弼"}), slot("枢密使", 1, {"兵权"})}),
                      tier("百官", {slot("尚书", 6, {"政务"}), slot("御史", 4, {"监察"}), slot("将军", 4, {"征伐"})}),
                      tier("地方", {slot("刺史", -1, {"治理"}), slot("县令", -1, {"民政"}), slot("校尉", -1, {"戍守"})})}),
        {region("京城", "天子脚下，权力中枢",
                {faction("皇室", "天家正统", 95, A::righteous), faction("靖北王府", "军功世家", 65, A::righteous)}),
         region("江南", "富庶之地，文风鼎盛", {faction("漕运总舵", "天下第一大帮", 55, A::neutral)}),
         region("边塞", "烽火前线，铁血军镇", {faction("镇远铁骑", "百战精锐", 70, A::righteous)})}};
    // Region names are unique only within one template: 江南 occurs here and in the court layout
    // above. Code that keys on a region name needs the template id as well.
    templates << FactionGraphTemplate{
        QStringLiteral("jianghu_gang"), QStringLiteral("江湖帮派"), QStringLiteral("门派、帮会与世家共处的武林"),
        QStringLiteral("武侠长篇常见的格局：名门正派、塞外秘境、用毒邪派与江南世家。"),
        organization("jianghu_gang", "帮派体系", "掌门统领、长老辅佐、弟子传承", "武林门派的常见职司",
                     {tier("掌舵", {slot("掌门", 1, {"统领"}), slot("副掌门", 1, {"辅佐"}), slot("执法长老", 2, {"门规"})}),
                      tier("堂口", {slot("堂主", 4, {"分管"}), slot("香主", 8, {"执行"}), slot("传功师父", 3, {"传授"})}),
                      tier("门人", {slot("亲传弟子", -1, {"习武"}), slot("记名弟子", -1, {"历练"}), slot("杂役", -1, {"劳务"})})}),
        {region("中原", "武林核心地带",
                {faction("丐帮", "天下第一大帮", 80, A::righteous), faction("少林寺", "武林泰山北斗", 90, A::righteous)}),
         region("西域", "异域风情，白道之外",
                {faction("云渺天宫", "天山神秘势力", 50, A::neutral), faction("赤蝎门", "用毒邪派", 40, A::evil)}),
         region("江南", "水乡泽国，帮会林立", {faction("临水沈家", "宁折不弯，有恩必报", 55, A::neutral)})}};
    templates << FactionGraphTemplate{
        QStringLiteral("academy_order"), QStringLiteral("学院骑士团"), QStringLiteral("学院、骑士团与暗面议会"),
        QStringLiteral("魔法学院题材长篇常见的格局：王都学府、边境骑士团与自由城邦的暗流。"),
        organization("academy_order", "学院与骑士团", "院长与团长分掌学术与武力", "学院骑士题材的常见职司",
                     {tier("领导", {slot("院长", 1, {"统筹"}), slot("骑士团长", 1, {"指挥"}), slot("大导师", 2, {"研究"})}),
                      tier("中坚", {slot("教授", 6, {"授课"}), slot("骑士队长", 6, {"带队"}), slot("书记官", 2, {"记录"})}),
                      tier("学员", {slot("高年级生", -1, {"实践"}), slot("新生", -1, {"学习"}), slot("见习骑士", -1, {"训练"})})}),
        {region("帝都", "王城中心，最高学府所在", {faction("皇家学院", "第一学府", 88, A::righteous)}),
         region("北境", "军事重镇，骑士摇篮",
                {faction("圣殿骑士团", "光明之盾", 75, A::righteous), faction("铁壁骑士团", "北境守护者", 60, A::righteous)}),
         region("自由城邦", "自治领地，暗流涌动", {faction("暗影议会", "地下势力", 45, A::evil)})}};
    // This organization has no tiers, so readers of a template must cope with an empty tier list.
    // Its id, "urban-org-org", also differs from the template id, and looking up a template by it
    // finds nothing.
    templates << FactionGraphTemplate{
        QStringLiteral("urban-org"), QStringLiteral("都市组织"), QStringLiteral("异能者、官方机构与财阀共处的现代都市"),
        QStringLiteral("都市异能长篇常见的格局：官方管理机构、地下组织与商业财团。"),
        organization("urban-org-org", "都市组织", "官方、地下与资本三方", "都市异能题材的常见组织", {}),
        {region("京海市", "异能者最密集的沿海都市",
                {faction("国家异能局", "官方异能管理机构", 90, A::righteous),
                 faction("暗影佣兵团", "地下异能者组织", 65, A::evil), faction("龙门财阀", "掌控异能资源的商业帝国", 75, A::neutral)})}};
    templates << FactionGraphTemplate{
        QStringLiteral("maritime-institutions"), QStringLiteral("港口制度格局"),
        QStringLiteral("群岛港口的议会、灯塔与海关"), QStringLiteral("本应用示例故事的港口群岛：制度表面与被改写的航海记录。"),
        organization("maritime-institutions-org", "港口制度", "议会、灯塔署与海关分权", "港口群岛示例故事的职司",
                     {tier("议会", {slot("议长", 1, {"主持"}), slot("议员", 6, {"表决"}), slot("书记", 2, {"记录"})}),
                      tier("署衙", {slot("灯塔署长", 1, {"夜航"}), slot("税航科长", 1, {"名册"}), slot("巡航官", 4, {"巡查"})}),
                      tier("港民", {slot("船长", -1, {"出航"}), slot("水手", -1, {"劳作"}), slot("守塔人", -1, {"看护"})})}),
        {region("雾港", "日常秩序的表面：议会、灯塔与海关三方共治",
                {faction("群岛议会", "名义上的最高权力，实际在维持旧账", 90, A::righteous),
                 faction("灯塔署", "掌管夜航与检修记录，记录里删过东西", 70, A::neutral),
                 faction("海关税航科", "握有出航名册，被要求把沉船改写成未离港", 60, A::neutral)}),
         region("回流湾", "航道被调偏的水域：禁入区与私航线的交界",
                {faction("特别航务署", "议会下设的隐性执行机构，掌控未登记的巡航艇", 75, A::evil),
                 faction("私航船帮", "绕开税航的运输网络，也是最早知道真相的人", 45, A::evil)}),
         region("风暴眼", "真相现场：旧塔基与刻满船名的铁链木牌",
                {faction("失踪船队家属会", "持续追问名单的民间组织，主角最可靠的外部支持", 40, A::righteous),
                 faction("旧塔基守望者", "长期维护禁区记号的人，身份始终不明", 30, A::neutral)})}};
    templates << FactionGraphTemplate{
        QStringLiteral("survivor-alliance"), QStringLiteral("幸存者联盟"), QStringLiteral("灾变之后的军方、佣兵与变异族群"),
        QStringLiteral("末世求生长篇常见的格局：残存军队、废土佣兵与进化族群。"),
        organization("survivor-org", "幸存者组织", "据点、佣兵与部落", "末世题材的常见组织", {}),
        {region("东部战区", "原国家军队控制的最后防线",
                {faction("军方基地", "拥有最强火力和组织度的幸存者势力", 85, A::righteous),
                 faction("荒野猎人", "在废墟中自由行动的佣兵集团", 55, A::neutral),
                 faction("变异族群", "接受病毒进化的新人类部落", 70, A::evil)})}};
    templates << FactionGraphTemplate{
        QStringLiteral("esports-league"), QStringLiteral("电竞联盟"), QStringLiteral("职业联赛中的豪门、新秀与资本"),
        QStringLiteral("电竞长篇常见的格局：老牌豪门、新晋黑马与资本战队。"),
        organization("esports-org", "电竞俱乐部", "俱乐部、教练组与选手", "电竞题材的常见组织", {}),
        {region("星耀职业联赛", "国内顶级联赛",
                {faction("王朝战队", "历史悠久的老牌豪门", 92, A::righteous), faction("黑马战队", "新崛起的挑战者", 68, A::neutral),
                 faction("资本战队", "财阀投资的银河战舰", 80, A::evil)})}};
    return templates;
}

} // namespace

const QList<FactionGraphTemplate> &factionGraphTemplates() {
    // The static is initialised once, on the first call, and C++ makes that initialisation
    // thread-safe. As the list is const and never rebuilt, addresses of its elements stay valid
    // for later callers.
    static const QList<FactionGraphTemplate> templates = buildTemplates();
    return templates;
}

const FactionGraphTemplate *findFactionTemplate(const QString &templateId) {
    // Iterating over the const list by reference is what makes returning an address possible; a
    // loop variable held by value would leave the pointer dangling. The caller does not own the
    // result and must check it for null.
    for (const FactionGraphTemplate &candidate : factionGraphTemplates()) {
        if (candidate.id == templateId) return &candidate;
    }
    return nullptr;
}

// No id and an unknown id end the same way: both give the first template, "immortal_sect". A
// caller that must tell them apart has to use findFactionTemplate.
const FactionGraphTemplate &findFactionTemplateOrDefault(const std::optional<QString> &templateId) {
    if (templateId) {
        if (const FactionGraphTemplate *found = findFactionTemplate(*templateId)) return *found;
    }
    // Calling first() needs a non-empty list, so the builder must keep at least one template.
    return factionGraphTemplates().first();
}

} // namespace inkvale
