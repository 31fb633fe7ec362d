/*
 * Makes up character drafts offline by drawing words from fixed Chinese tables. Each draft takes a
 * gender, then a role, a trait and a place from the pack of the requested style, and finally a
 * surname and a given name. Every draw goes through the one random source the generator holds, so
 * the order of the draws is part of the result: with the same seed or script, moving a draw
 * changes the values that follow it.
 */
#include "features/story/domain/story_character_generator.h"

#include <algorithm>
#include <random>

namespace inkvale {

namespace {

// One style's vocabulary. No list may be empty, because _pick takes an element from each.
struct StyleWordPack {
    QStringList roles;
    QStringList traits;
    QStringList places;
};

// The literals are UTF-16 and end in a zero unit, which is where fromUtf16 stops without a length.
QStringList generatorWords(std::initializer_list<const char16_t *> words) {
    QStringList list;
    for (const char16_t *word : words) list << QString::fromUtf16(word);
    return list;
}

// All six packs are built on the first call, whichever style is asked for, and live until the
// program ends, so the returned reference stays valid.
const StyleWordPack &styleWordPack(StoryCharacterGenerationStyle style) {
    static const StyleWordPack xianxia{
        generatorWords({u"外门弟子", u"散修", u"丹师", u"剑修", u"灵植师", u"执事弟子"}),
        generatorWords({u"清冷", u"隐忍", u"锋利", u"谨慎", u"机敏", u"执拗"}),
        generatorWords({u"青崖峰", u"北冥海", u"白鹿州", u"雾隐谷", u"流云城", u"九曲山"})};
    static const StyleWordPack palace{
        generatorWords({u"女官", u"宫女", u"贵人", u"内侍", u"掌事嬷嬷", u"少卿之子"}),
        generatorWords({u"沉稳", u"圆融", u"克制", u"谨严", u"敏感", u"善察言色"}),
        generatorWords({u"长乐宫", u"承乾殿", u"尚仪局", u"礼部府邸", u"昭阳宫", u"掖庭"})};
    static const StyleWordPack urban{
        generatorWords({u"记者", u"律师", u"产品经理", u"咖啡馆主理人", u"刑警", u"创业者"}),
        generatorWords({u"利落", u"温和", u"嘴硬心软", u"克己", u"理性", u"外冷内热"}),
        generatorWords({u"临江城", u"旧城区", u"科技园", u"港口新区", u"电视台", u"律所"})};
    static const StyleWordPack campus{
        generatorWords({u"学生会干部", u"竞赛生", u"转学生", u"社团主理人", u"校队成员", u"班长"}),
        generatorWords({u"明亮", u"要强", u"敏感", u"迟钝", u"热血", u"嘴贫"}),
        generatorWords({u"实验班", u"图书馆", u"旧操场", u"艺术楼", u"宿舍区", u"附中"})};
    static const StyleWordPack sciFi{
        generatorWords({u"星舰领航员", u"系统工程师", u"殖民地医生", u"勘探员", u"安保官", u"档案分析员"}),
        generatorWords({u"冷静", u"高敏", u"警觉", u"克制", u"冒险", u"偏执"}),
        generatorWords({u"晨星站", u"外环殖民带", u"深空舰桥", u"火卫二基地", u"第七观测站", u"冰海穹顶"})};
    static const StyleWordPack fantasy{
        generatorWords({u"见习法师", u"王城侍卫", u"遗迹猎人", u"吟游诗人", u"圣殿学徒", u"雇佣兵"}),
        generatorWords({u"倔强", u"机警", u"浪漫", u"寡言", u"温柔", u"野性"}),
        generatorWords({u"白塔城", u"灰烬荒原", u"月潮港", u"迷雾森林", u"群星圣殿", u"王都下城"})};
    switch (style) {
    case StoryCharacterGenerationStyle::xianxia: return xianxia;
    case StoryCharacterGenerationStyle::palace: return palace;
    case StoryCharacterGenerationStyle::urban: return urban;
    case StoryCharacterGenerationStyle::campus: return campus;
    case StoryCharacterGenerationStyle::sciFi: return sciFi;
    case StoryCharacterGenerationStyle::fantasy: return fantasy;
    }
    // Reached only by a value outside the enum; urban is also the default style of a request.
    return urban;
}

const QStringList &singleSurnames() {
    static const QStringList list =
        generatorWords({u"沈", u"顾", u"陆", u"裴", u"谢", u"苏", u"程", u"萧", u"江", u"宋", u"姜", u"闻",
                        u"宁", u"祁", u"许", u"白", u"乔", u"唐", u"林", u"周", u"纪", u"崔", u"韩", u"秦"});
    return list;
}

const QStringList &compoundSurnames() {
    static const QStringList list =
        generatorWords({u"司徒", u"上官", u"慕容", u"欧阳", u"诸葛", u"夏侯", u"东方", u"尉迟"});
    return list;
}

// The one-character tables are separate lists, not shortened forms of the two-character names.
const QStringList &givenNames(bool female, bool oneCharacter) {
    static const QStringList femaleTwo = generatorWords(
        {u"清禾", u"知夏", u"月宁", u"书音", u"星遥", u"若岚", u"晚棠", u"云舒", u"雨桐", u"安澄", u"念初", u"景溪"});
    static const QStringList maleTwo = generatorWords(
        {u"景行", u"知远", u"承川", u"予安", u"星野", u"之衡", u"柏舟", u"叙白", u"修远", u"凌川", u"言澈", u"少谦"});
    static const QStringList femaleOne =
        generatorWords({u"宁", u"遥", u"岚", u"音", u"禾", u"月", u"澄", u"溪", u"夏", u"棠", u"芷", u"霁"});
    static const QStringList maleOne =
        generatorWords({u"川", u"野", u"舟", u"衡", u"骁", u"策", u"峤", u"彻", u"朔", u"闻", u"澈", u"尧"});
    if (oneCharacter) return female ? femaleOne : maleOne;
    return female ? femaleTwo : maleTwo;
}

class MersenneRandomSource final : public StoryCharacterRandomSource {
public:
    explicit MersenneRandomSource(quint64 seed) : _engine(seed) {}
    // The distribution includes both ends, hence the minus one: a bound of 6 gives 0 to 5. A bound
    // below 1 is raised to 1 and gives 0, since a range ending at -1 would be undefined.
    int nextInt(int bound) override { return std::uniform_int_distribution<int>(0, std::max(bound, 1) - 1)(_engine); }
    bool nextBool() override { return std::bernoulli_distribution(0.5)(_engine); }

private:
    // Both kinds of draw advance this engine, so a nextBool also shifts the numbers that later
    // nextInt calls return.
    std::mt19937_64 _engine;
};

} // namespace

std::shared_ptr<StoryCharacterRandomSource> StoryCharacterRandomSource::unseeded() {
    std::random_device device;
    // The device yields 32 bits a call, so two calls fill the upper and lower halves. The cast
    // must come before the shift, as shifting a 32-bit value by 32 is undefined.
    const quint64 seed = (quint64(device()) << 32) ^ quint64(device());
    return std::make_shared<MersenneRandomSource>(seed);
}

std::shared_ptr<StoryCharacterRandomSource> StoryCharacterRandomSource::seeded(quint64 seed) {
    return std::make_shared<MersenneRandomSource>(seed);
}

// A null source is replaced by an unseeded one, so the other methods use _random without checking
// it.
StoryCharacterGenerator::StoryCharacterGenerator(std::shared_ptr<StoryCharacterRandomSource> random)
    : _random(random ? std::move(random) : StoryCharacterRandomSource::unseeded()) {}

// The list must not be empty: the index would be 0 and at() needs a valid one.
QString StoryCharacterGenerator::_pick(const QStringList &list) { return list.at(_random->nextInt(int(list.size()))); }

QString StoryCharacterGenerator::_pickGender(StoryCharacterGenderTendency tendency) {
    switch (tendency) {
    case StoryCharacterGenderTendency::male: return QStringLiteral("male");
    case StoryCharacterGenderTendency::female: return QStringLiteral("female");
    case StoryCharacterGenderTendency::balanced: break;
    }
    // Only the balanced tendency uses up a draw here; a fixed gender leaves the source untouched.
    return _random->nextBool() ? QStringLiteral("male") : QStringLiteral("female");
}

QString StoryCharacterGenerator::_buildChineseName(const QString &gender) {
    // Draws 0 to 17 choose the compound table and 18 to 99 the single one. With 8 and 24 entries,
    // one compound surname comes up in about 2.3% of names and one single surname in about 3.4%.
    const QString surname = _random->nextInt(100) < 18 ? _pick(compoundSurnames()) : _pick(singleSurnames());
    const bool oneCharacter = _random->nextInt(100) < 35;
    const QString given = _pick(givenNames(gender == QLatin1String("female"), oneCharacter));
    return surname + given;
}

StoryCharacterDraft StoryCharacterGenerator::generateSingleDraft(const StoryCharacterGenerationRequest &request) {
    // A scripted source needs one nextBool if the tendency is balanced, then seven nextInt values:
    // role, trait, place, surname kind, surname, given name length, given name.
    const QString gender = _pickGender(request.genderTendency);
    const StyleWordPack &pack = styleWordPack(request.style);
    const QString role = _pick(pack.roles);
    const QString trait = _pick(pack.traits);
    const QString place = _pick(pack.places);
    StoryCharacterDraft draft;
    draft.characterName = _buildChineseName(gender);
    draft.roleTier = request.roleTier;
    draft.gender = gender;
    draft.tags = QStringList{role, trait, place};
    // For example 记者, 利落 and 临江城 give "记者，利落，来自临江城。", the same three words that become the tags.
    draft.summary = role + QStringLiteral("，") + trait + QStringLiteral("，来自") + place + QStringLiteral("。");
    draft.sourceType = QStringLiteral("batch_generated");
    return draft;
}

} // namespace inkvale
