// The sample work's scanner: mentions, speakers and scene tags as the editor writes them,
// and the mention counts; a second scan of its own output changes nothing.
#include "features/model_essay/domain/model_essay_semantic_scanner.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// The stray spaces, the empty alias and the repeated one are there on purpose: the scanner gets
// them without the normaliser in front and has to cope by itself. The last character's name is
// blank, so its alias has no name to be replaced by.
QList<ModelEssayCharacter> cast() {
    ModelEssayCharacter qing;
    qing.name = QStringLiteral(" 李青云 ");
    qing.aliases = {QStringLiteral("青云"), QStringLiteral(" 李师兄 "), QStringLiteral(""), QStringLiteral("青云")};
    ModelEssayCharacter ling;
    ling.name = QStringLiteral("赵灵儿");
    ling.aliases = {QStringLiteral("灵儿")};
    ModelEssayCharacter nameless;
    nameless.name = QStringLiteral("  ");
    nameless.aliases = {QStringLiteral("无名")};
    return {qing, ling, nameless};
}

// Scans one line as the body of a single chapter and returns the rewritten body. The scanner is
// built anew for each call, so no row depends on an earlier one.
QString scanLine(const QString &line, bool canonicalOnly = false) {
    return ModelEssaySemanticScanner(cast(), canonicalOnly).scanChapters({{QStringLiteral("t"), line}}).chapters.first().markdown;
}

TEST(ModelEssaySemanticScannerTest, LinesBecomeMentionsSpeakersAndTags) {
    const struct {
        const char *name;
        QString in;
        QString out;
        // False unless a row says otherwise. When true, aliases in running text are left alone,
        // but a speaker before a verb of saying is still resolved through them.
        bool canonicalOnly = false;
    } cases[] = {
        {"a heading stays", QStringLiteral("# 李青云出山"), QStringLiteral("# 李青云出山")},
        {"two hashes are a tag line", QStringLiteral("## 山门"), QStringLiteral("#山门")},
        {"tags by commas and spaces", QStringLiteral("  #山门，清晨,细雨   #  ##雾"), QStringLiteral("#山门 #清晨 #细雨 #雾")},
        {"a lone hash stays", QStringLiteral("#"), QStringLiteral("#")},
        {"the name, not the alias inside it", QStringLiteral("李青云走了。"), QStringLiteral("@李青云 走了。")},
        {"an alias marks the name", QStringLiteral("他想起青云的话"), QStringLiteral("他想起 @李青云 的话")},
        {"a mention stays", QStringLiteral("@李青云 走了。"), QStringLiteral("@李青云 走了。")},
        {"glued to Latin letters", QStringLiteral("abc李青云 x灵儿_"), QStringLiteral("abc李青云 x灵儿_")},
        {"called out in quotes", QStringLiteral("“灵儿！”他喊。“青云"), QStringLiteral("“灵儿！”他喊。“青云")},
        {"in quotes before a verb", QStringLiteral("“灵儿来了”"), QStringLiteral("“ @赵灵儿 来了”")},
        {"a speaker", QStringLiteral("李师兄说道：走吧"), QStringLiteral("@李青云 说道：走吧")},
        {"an unknown speaker", QStringLiteral("王五说道：走吧"), QStringLiteral("王五说道：走吧")},
        {"canonical only keeps aliases in the text", QStringLiteral("他想起青云的话"), QStringLiteral("他想起青云的话"), true},
        {"canonical only still resolves a speaker", QStringLiteral("灵儿笑道：好"), QStringLiteral("@赵灵儿 笑道：好"), true},
        {"a nameless character marks nothing", QStringLiteral("无名走了"), QStringLiteral("无名走了")},
    };
    for (const auto &c : cases) {
        // The output is fed back in because a marked text may be scanned again. "@李青云 走了。" must
        // not gain a second mark or another space.
        const QString once = scanLine(c.in, c.canonicalOnly);
        EXPECT_EQ(once, c.out) << c.name;
        EXPECT_EQ(scanLine(once, c.canonicalOnly), once) << c.name << " (second scan)";
    }
}

// Both "\r\n" and a lone "\r" become "\n", and a chapter with an empty body keeps its place and
// title.
TEST(ModelEssaySemanticScannerTest, LineEndsAndEmptyBodies) {
    const ModelEssaySemanticScanResult result = ModelEssaySemanticScanner(cast()).scanChapters(
        {{QStringLiteral("一"), QStringLiteral("a\r\nb\rc")}, {QStringLiteral("二"), QString()}});
    ASSERT_EQ(result.chapters.size(), 2);
    EXPECT_EQ(result.chapters.at(0).markdown, QStringLiteral("a\nb\nc"));
    EXPECT_EQ(result.chapters.at(1).markdown, QString());
    EXPECT_EQ(result.chapters.at(1).title, QStringLiteral("二"));
}

// Counts are taken from the rewritten text. The first body becomes "@赵灵儿 看着 @李青云 。" and a second
// line with a mention at its very end, so each name counts once there. The third body adds two for
// 赵灵儿, one by name and one by alias, giving three in all.
TEST(ModelEssaySemanticScannerTest, MentionsCountOnlyWithWhitespaceAfterThem) {
    const ModelEssaySemanticScanResult result = ModelEssaySemanticScanner(cast()).scanChapters(
        {{QStringLiteral("一"), QStringLiteral("灵儿看着青云。\n@李青云")},
         {QStringLiteral("二"), QStringLiteral("路过")},
         {QStringLiteral("三"), QStringLiteral("赵灵儿 与 @灵儿 同行，@王五 不在")}});
    // 赵灵儿 comes first although the cast lists 李青云 before her, so this list does not follow the
    // cast.
    EXPECT_EQ(result.mentionedNames, (QStringList{QStringLiteral("赵灵儿"), QStringLiteral("李青云")}));
    // The mention at the line's end has nothing after it and does not count.
    EXPECT_EQ(result.characterMentions.value(QStringLiteral("李青云")), (CharacterMentionAggregate{1, {{0, 1}}}));
    // The pairs are a zero-based chapter index and the count in it. Chapter 1 has no mention and
    // therefore no pair.
    EXPECT_EQ(result.characterMentions.value(QStringLiteral("赵灵儿")), (CharacterMentionAggregate{3, {{0, 1}, {2, 2}}}));
    // This mention has a space after it but names nobody in the cast.
    EXPECT_FALSE(result.characterMentions.contains(QStringLiteral("王五")));
}

// The same alias maps to the character given last, and the lookup trims its input.
TEST(ModelEssaySemanticScannerTest, TheLaterCharacterWinsASharedAlias) {
    ModelEssayCharacter first;
    first.name = QStringLiteral("甲");
    first.aliases = {QStringLiteral("阿大")};
    ModelEssayCharacter second;
    second.name = QStringLiteral("乙");
    second.aliases = {QStringLiteral("阿大")};
    const ModelEssayCharacterResolver resolver({first, second}, false);
    EXPECT_EQ(resolver.resolve(QStringLiteral(" 阿大 ")), QStringLiteral("乙"));
    // The two-character alias stands before the one-character names although 甲 was given first.
    // Such an order lets a long name match before a shorter term inside it, as 李青云 does before 青云.
    EXPECT_EQ(resolver.candidates().first().term, QStringLiteral("阿大"));
    // The shared alias is listed once for each character, so two names and two aliases make four.
    EXPECT_EQ(resolver.candidates().size(), 4);
    EXPECT_EQ(resolver.resolve(QStringLiteral("丙")), std::nullopt);
}

} // namespace
