// The sample-work manifest as its reader accepts it, the normaliser, and the signatures that
// decide when the sample work is imported again.
#include "features/model_essay/data/model_essay_importer.h"
#include "features/model_essay/domain/model_essay_analysis_seed.h"
#include "features/model_essay/domain/model_essay_manifest.h"
#include "shared/domain/app_exception.h"

#include <gtest/gtest.h>

using namespace inkvale;

namespace {

// The smallest text the reader accepts. Other cases are made from it by text replacement, so its
// spacing and the single "]}" at its end matter: that pair is where further top-level keys are
// spliced in.
const char *minimal = R"({"workId": "w", "work": {"title": "T"}, "chapters": [{"title": "c", "markdown": "m"}]})";

// Replaces every occurrence of the fragment and returns the text unchanged when there is none. A
// fragment must therefore match the minimal text exactly; a misspelt one leaves a valid manifest,
// which the refusal test reports as read.
QString withMember(const char *replaceFrom, const char *replaceTo) {
    QString text = QString::fromUtf8(minimal);
    text.replace(QString::fromUtf8(replaceFrom), QString::fromUtf8(replaceTo));
    return text;
}

} // namespace

// Each row breaks one rule, and the error must carry the manifest code and name the place. Keys
// inside lists are named by zero-based index: the second alias of the first character is
// "characters[0].aliases[1]". Text that cannot be parsed has no key to name, so "text" stands for
// the whole input.
TEST(ModelEssayManifestTest, MalformedManifestsAreRefusedNamingTheKey) {
    const struct {
        const char *name;
        QString text;
        const char *path;
    } cases[] = {
        {"not JSON", QStringLiteral("{"), "text"},
        {"a top-level array", QStringLiteral("[]"), "top level"},
        {"no workId", withMember(R"("workId": "w", )", ""), "workId"},
        {"a null title", withMember(R"("title": "T")", R"("title": null)"), "work.title"},
        {"a work that is a string", withMember(R"({"title": "T"})", R"("T")"), "work"},
        {"a chapter that is no object", withMember(R"([{"title": "c", "markdown": "m"}])", R"([1])"), "chapters[0]"},
        {"a number as markdown", withMember(R"("markdown": "m")", R"("markdown": 5)"), "chapters[0].markdown"},
        {"an alias that is a number",
         withMember(R"(]})", R"(], "characters": [{"name": "n", "aliases": ["a", 5]}]})"), "characters[0].aliases[1]"},
        {"a graphs entry that is text", withMember(R"(]})", R"(], "graphs": {"world": "x"}})"), "graphs.world"},
        {"a rule without content",
         withMember(R"(]})", R"(], "graphs": {"world": {"rules": [{"summary": "s"}]}}})"), "graphs.world.rules[0].content"},
        {"a rule summary that is a number",
         withMember(R"(]})", R"(], "graphs": {"power": {"rules": [{"summary": 5, "content": "c"}]}}})"),
         "graphs.power.rules[0].summary"},
        {"nesting past the limit", QStringLiteral("{\"workId\":") + QString(600, QLatin1Char('[')), "text"},
    };
    for (const auto &c : cases) {
        try {
            // Returning at all is the failure here, so the next line reports it without stopping
            // the remaining rows.
            ModelEssayManifest::fromJson(c.text);
            ADD_FAILURE() << c.name << ": read";
        } catch (const AppException &error) {
            EXPECT_EQ(error.code(), QStringLiteral("model_essay_manifest_invalid")) << c.name;
            // The path is looked for as a part of the message, which leaves the wording around it
            // free to change.
            EXPECT_TRUE(error.message().contains(QString::fromUtf8(c.path))) << c.name << ": " << error.message().toStdString();
        }
    }
}

// An absent key, a null and an empty object are told apart where it matters. A null gender or
// world reads as absent, an empty bond is a present graph with nothing set, and an unknown key
// such as "extra" is passed over.
TEST(ModelEssayManifestTest, OptionalKeysTakeTheirDefaults) {
    const ModelEssayManifest bare = ModelEssayManifest::fromJson(QString::fromUtf8(minimal));
    // A work with just a title becomes a "long-novel" with its other texts empty.
    EXPECT_EQ(bare.work, (ModelEssayWork{QStringLiteral("T"), QStringLiteral("long-novel"), QString(), QString()}));
    EXPECT_TRUE(bare.characters.isEmpty());
    EXPECT_FALSE(bare.graphs.has_value());

    const ModelEssayManifest full = ModelEssayManifest::fromJson(withMember(
        R"(]})", R"(], "characters": [{"name": "n", "gender": null}], "graphs": {"world": null, "bond": {}}, "extra": 1})"));
    ASSERT_EQ(full.characters.size(), 1);
    EXPECT_EQ(full.characters[0].roleTier, QStringLiteral("supporting"));
    EXPECT_FALSE(full.characters[0].gender.has_value());
    // The optional must hold a value before the lines below look inside it, so this check ends the
    // test when it fails.
    ASSERT_TRUE(full.graphs.has_value());
    EXPECT_FALSE(full.graphs->world.has_value());
    ASSERT_TRUE(full.graphs->bond.has_value());
    EXPECT_FALSE(full.graphs->bond->templateId.has_value());
    EXPECT_FALSE(full.graphs->bond->rules.has_value());
    // An empty graphs object still gives a value, unlike the bare manifest above, where graphs has
    // none.
    EXPECT_EQ(ModelEssayManifest::fromJson(withMember(R"(]})", R"(], "graphs": {}})")).graphs, ModelEssayGraphs{});
}

// Builds the manifest by hand rather than from JSON, so the normaliser is tested apart from the
// reader.
TEST(ModelEssayManifestTest, TheNormaliserCleansTextsAndRewritesBodiesKeepingCountAndOrder) {
    ModelEssayManifest manifest;
    manifest.workId = QStringLiteral("  essay-x \n");
    // Outer white space goes in all its forms, including the ideographic space U+3000 and line
    // ends. The last text is one space and becomes empty.
    manifest.work = {QStringLiteral(" 标题\r\n"), QStringLiteral(" article "), QStringLiteral("\u3000简介\r"), QStringLiteral(" ")};
    ModelEssayCharacter lead;
    lead.name = QStringLiteral(" 沈砚秋\r\n");
    lead.roleTier = QStringLiteral(" lead ");
    // An optional text that is blank loses its value altogether, where a plain text would become
    // an empty string.
    lead.gender = QStringLiteral("   ");
    lead.home = QStringLiteral(" 云阶山\r\n");
    // Six aliases go in and three come out: the one equal to the trimmed name and the empty one
    // are dropped, and the two spellings of 砚秋 become one after trimming. Qiu and qiu both stay,
    // because duplicates are compared with case.
    lead.aliases = {QStringLiteral("沈砚秋"), QStringLiteral(""), QStringLiteral(" 砚秋 "), QStringLiteral("砚秋"),
                    QStringLiteral("Qiu"), QStringLiteral("qiu")};
    // Tags follow the same rules as aliases, so the character's own name is dropped and the two 剑修
    // become one.
    lead.tags = {QStringLiteral("沈砚秋"), QStringLiteral("剑修"), QStringLiteral(" 剑修")};
    // A character without a name is kept as an entry, so positions in the list do not shift.
    ModelEssayCharacter nameless;
    nameless.name = QStringLiteral("  ");
    manifest.characters = {lead, nameless};
    // The body mixes "\r\n" and a lone "\r" to show that both become "\n", and its alias 砚秋 is to
    // be replaced by a mention of the full name.
    manifest.chapters = {{QStringLiteral(" 第一章\r\n山门 "), QStringLiteral("砚秋说道：走\r\n砚秋看着山。\r## 雨夜")},
                         {QStringLiteral("空"), QString()}};
    ModelEssayGraphs graphs;
    graphs.world = ModelEssayGraphConfig{QStringLiteral("t"), std::nullopt};
    manifest.graphs = graphs;

    const ModelEssayManifest out = ModelEssayManifestNormalizer::instance().normalize(manifest);
    EXPECT_EQ(out.workId, QStringLiteral("essay-x"));
    EXPECT_EQ(out.work, (ModelEssayWork{QStringLiteral("标题"), QStringLiteral("article"), QStringLiteral("简介"), QString()}));
    ASSERT_EQ(out.characters.size(), 2);
    const ModelEssayCharacter &c = out.characters[0];
    EXPECT_EQ(c.name, QStringLiteral("沈砚秋"));
    EXPECT_EQ(c.roleTier, QStringLiteral("lead"));
    EXPECT_FALSE(c.gender.has_value());
    EXPECT_EQ(c.home, QStringLiteral("云阶山"));
    EXPECT_EQ(c.aliases, (QStringList{QStringLiteral("砚秋"), QStringLiteral("Qiu"), QStringLiteral("qiu")}));
    EXPECT_EQ(c.tags, QStringList{QStringLiteral("剑修")});
    EXPECT_EQ(out.characters[1].name, QString());
    ASSERT_EQ(out.chapters.size(), 2);
    // White space at the ends of a title is cut, but a line break inside it stays as "\n".
    EXPECT_EQ(out.chapters[0].title, QStringLiteral("第一章\n山门"));
    // The first pass marks the alias, the second keeps the marks: "\n" line ends only.
    EXPECT_EQ(out.chapters[0].markdown, QStringLiteral("@沈砚秋 说道：走\n@沈砚秋 看着山。\n#雨夜"));
    EXPECT_EQ(out.chapters[1], (ModelEssayChapter{QStringLiteral("空"), QString()}));
    // Graph settings pass through the normaliser unchanged.
    EXPECT_EQ(out.graphs, manifest.graphs);
}

TEST(ModelEssayManifestTest, SignaturesFollowTheTextExactly) {
    // Known FNV-1a digests pin the algorithm itself and its form of sixteen lower-case hex digits.
    // Comparing the function only with its own results would miss a change to either.
    const struct {
        const char *text;
        const char *digest;
    } vectors[] = {{"", "cbf29ce484222325"}, {"a", "af63dc4c8601ec8c"}, {"foobar", "85944171f73967e8"}};
    for (const auto &v : vectors) {
        EXPECT_EQ(ModelEssayImporter::fnv1a64Hex(QString::fromUtf8(v.text)), QString::fromLatin1(v.digest)) << v.text;
    }

    // A small seed with an entry in every section, and two where the text between neighbours has
    // to show.
    ModelEssayAnalysisSeed toy;
    toy.chapterOutlines = {QStringLiteral("一"), QStringLiteral("二")};
    toy.rhythmMajors = {{QStringLiteral("M"), QStringLiteral("ms"), 1, 2,
                         {{QStringLiteral("a"), QStringLiteral("as"), 1, 1}, {QStringLiteral("b"), QStringLiteral("bs"), 2, 2}}}};
    toy.worldRules = {{QStringLiteral("R"), QStringLiteral("rc")}};
    toy.powerStages = {{QStringLiteral("S"), QStringLiteral("ss"), 10, {QStringLiteral("x"), QStringLiteral("y")}}};
    toy.factionRegions = {{QStringLiteral("G"), QStringLiteral("gs"), {{QStringLiteral("F"), QStringLiteral("fs"), FactionAlignment::evil, 7}}}};
    toy.growthCharacters = {{QStringLiteral("x"), QStringLiteral("r"), 0xFF5B8DEFu,
                             {{QStringLiteral("E"), QStringLiteral("es"), QStringLiteral("a"), QStringLiteral("L"), QStringLiteral("1-2")}}}};
    const QString english = modelEssaySeedSignature(&toy, modelEssayEnglishWorkId);
    // The exact text is spelled out because any change in separators, order or number format
    // changes the signature. For example, the colour 0xFF5B8DEF is written in decimal as
    // 4284190191, and the chapters M spans appear as "1-2". The summary label is taken from the
    // label table, so rewording it does not fail this test.
    const QString expected =
        QStringLiteral("labels=Rhythm Tree|World Rules|Power Ladder|Faction Map|Growth Arc|Timeline|") +
        ModelEssayAnalysisLabels::forWorkId(modelEssayEnglishWorkId).rhythmSummary +
        QStringLiteral("||chapters=一|二||rhythm=M:ms:1-2[a:as:1-1;b:bs:2-2;]||world=R:rc;||power=S:ss:10:x,y;"
                       "||faction=G:gs[F:fs:evil:7;]||growth=x:r:4284190191[E:es:a:L:1-2;]");
    EXPECT_EQ(english, expected);
    // Labels are part of the signature, so a new label text gives a new signature. A work id other
    // than the English one gets the Chinese labels.
    EXPECT_TRUE(modelEssaySeedSignature(&toy, QStringLiteral("other")).startsWith(QStringLiteral("labels=节奏树|世界观|成长阶梯|阵营格局|成长线|时间轴|")));
    EXPECT_EQ(modelEssaySeedSignature(nullptr, QStringLiteral("x")), QStringLiteral("none"));
    // The pipeline number stands in the text, so raising it changes the signature even when the
    // asset and the analysis stay the same; this expectation must then be raised too.
    EXPECT_EQ(ModelEssayImporter::signatureText(QStringLiteral("{}"), QStringLiteral("x")),
              QStringLiteral("pipeline=5|asset={}|analysis=none"));
    // One byte of the asset more is another signature.
    EXPECT_NE(ModelEssayImporter::fnv1a64Hex(ModelEssayImporter::signatureText(QStringLiteral("{} "), QStringLiteral("x"))),
              ModelEssayImporter::fnv1a64Hex(ModelEssayImporter::signatureText(QStringLiteral("{}"), QStringLiteral("x"))));
}

// The language part decides, whatever its case and whatever region, script or encoding follows it.
// Traditional Chinese locales count as Chinese, while "C" and an empty locale do not.
TEST(ModelEssayManifestTest, TheOperatingSystemLocaleChoosesTheSample) {
    const struct {
        const char *locale;
        bool chinese;
    } cases[] = {{"zh_CN", true}, {"zh_TW", true}, {"ZH-hant", true}, {"zh_CN.UTF-8", true},
                 {"en_US", false}, {"C", false},      {"", false},        {"fr_FR", false}};
    for (const auto &c : cases) {
        EXPECT_EQ(ModelEssayImporter::isChineseLocale(QString::fromLatin1(c.locale)), c.chinese) << c.locale;
    }
}
