/*
 * Runs AI output through the suggestion mapper against a small story and checks what stays in the
 * database: suggestions, the chapter summary, the chapter card and the fact snapshot kept with it.
 * Analysis output must pass a size limit, parse as a JSON object and hold some candidate before
 * its sections are mapped, and a mistyped section undoes the whole run. Repeated analyses are
 * judged by chapter version: the same text leads to refusal or reuse, an edited one to new
 * proposals. A golden file covers one full analysis, and tables cover the edge cases.
 */
#include "ai_test_support.h"
#include "shared_kit_test_support.h"
#include "analysis_mapper_fixture.h"

#include "data/database/story_chapter_cards_table.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_suggestions_table.h"
#include "features/ai/domain/whole_book_analysis_records.h"
#include "features/ai/prompt/ai_suggestion_mapper.h"
#include "features/ai/prompt/chapter_analysis_reads.h"
#include "features/story/data/story_repository.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace inkvale;
using namespace inkvale::test;

namespace inkvale {
// Googletest finds this printer by argument-dependent lookup, so it has to stand in the namespace
// of SuggestionResult and not in the unnamed one below.
void PrintTo(const SuggestionResult &result, std::ostream *out) {
    *out << "ids [" << result.suggestionIds.join(QStringLiteral(", ")).toStdString() << "] error "
         << (result.errorMessage ? result.errorMessage->toStdString() : std::string("none"));
}
} // namespace inkvale

namespace {

// The golden text, rewritten from the run when INKVALE_UPDATE_GOLDEN=1.
void expectGolden(const QString &name, const QString &actual) {
    QFile file(QStringLiteral(INKVALE_AI_GOLDEN_DIR "/") + name);
    // In update mode the run's text replaces the file and nothing is compared, so the check passes
    // whatever the mapper produced; the rewritten file has to be read before it is kept.
    if (qEnvironmentVariableIntValue("INKVALE_UPDATE_GOLDEN") == 1) {
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(actual.toUtf8());
        return;
    }
    // A missing golden file is a failure, not an empty expectation. ASSERT in a helper leaves only
    // the helper: the calling test is marked as failed but goes on.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    EXPECT_EQ(QString::fromUtf8(file.readAll()), actual);
}

// What a failed run must not leave behind.
void expectNothingWritten(AnalysisStory &fixture, const char *what) {
    // The summary check at the end holds only if the caller has blanked the summary first, as the
    // fixture's chapter starts with one written by the author.
    EXPECT_EQ(fixture.suggestionCount(), 0) << what;
    EXPECT_EQ(fixture.story.count(QStringLiteral("SELECT COUNT(*) FROM story_chapter_cards WHERE chapter_id = ?"),
                                  {SqlValue(fixture.chapter)}),
              0)
        << what;
    EXPECT_EQ(blockingWait(fixture.story.repository->getChapterOrThrow(fixture.chapter)).summary, QString()) << what;
}

} // namespace

// One analysis touching every section against a small story: the suggestions it proposes,
// in order, with their payloads, and the fact snapshot it stores.
TEST(AiSuggestionMapperTest, MapsAFullAnalysisAsTheGoldenFileSays) {
    AnalysisStory fixture;
    const SuggestionResult result = fixture.map(fixture.fullAnalysis());
    // The streamed message is built only when the assertion fails, so a good run does not read the
    // empty optional.
    ASSERT_FALSE(result.errorMessage) << result.errorMessage->toStdString();
    // The ids are described in the order the mapper returned them, so proposals that change places
    // alter the golden text just as a changed payload does.
    expectGolden(QStringLiteral("chapter_analysis_suggestions.txt"),
                 fixture.describe(result.suggestionIds) + fixture.describeFacts());
    // The chapter already had a summary: it stays, and the card describes this text.
    EXPECT_EQ(blockingWait(fixture.story.repository->getChapterOrThrow(fixture.chapter)).summary,
              QStringLiteral("作者写的概要。"));
    // The card is measured against the hash of the chapter's present text, so a card made from an
    // older text would not pass.
    EXPECT_TRUE(StoryRepository::chapterCardIsFresh(
        blockingWait(fixture.story.repository->getChapterCard(fixture.chapter)),
        fixture.story.contentHash(fixture.chapter)));
}

TEST(AiSuggestionMapperTest, WritingResultsAndSummariesBecomeOneSuggestionWithoutASourceHash) {
    // Payloads are compared as text, so key order and spacing count. Continuing and hinting add to
    // the chapter with append_markdown; expanding, condensing and polishing use replace_markdown;
    // a summary patches nothing and keeps the reply as rawText.
    const struct {
        AiFunctionType type;
        const char *kind;
        const char *payload;
    } cases[] = {
        {AiFunctionType::continueWriting, "ai_continueWriting",
         R"({"mode":"chapter_patch","applyMode":"append_markdown","text":"正文","actionKind":"ai_continueWriting"})"},
        {AiFunctionType::nextHint, "ai_nextHint",
         R"({"mode":"chapter_patch","applyMode":"append_markdown","text":"正文","actionKind":"ai_nextHint"})"},
        {AiFunctionType::expand, "ai_expand",
         R"({"mode":"chapter_patch","applyMode":"replace_markdown","text":"正文","actionKind":"ai_expand"})"},
        {AiFunctionType::condense, "ai_condense",
         R"({"mode":"chapter_patch","applyMode":"replace_markdown","text":"正文","actionKind":"ai_condense"})"},
        {AiFunctionType::polish, "ai_polish",
         R"({"mode":"chapter_patch","applyMode":"replace_markdown","text":"正文","actionKind":"ai_polish"})"},
        {AiFunctionType::summarize, "ai_summarize", R"({"mode":"analysis","rawText":"正文"})"},
    };
    // One story serves all cases. Rows pile up in it, but each check reads only the id just
    // returned.
    AnalysisStory fixture;
    for (const auto &c : cases) {
        const SuggestionResult result =
            blockingWait(fixture.mapper->createProposedSuggestions(fixture.work, fixture.chapter, c.type,
                                                                   QStringLiteral("正文"), QStringLiteral("提示")));
        ASSERT_EQ(result.suggestionIds.size(), 1) << c.kind;
        const StorySuggestion row = blockingWait(fixture.story.repository->getSuggestionOrThrow(result.suggestionIds[0]));
        EXPECT_EQ(row.kind, QString::fromUtf8(c.kind));
        EXPECT_EQ(row.targetType, QStringLiteral("chapter"));
        EXPECT_EQ(row.targetId, fixture.chapter);
        EXPECT_EQ(row.status, QStringLiteral("proposed"));
        EXPECT_EQ(row.contextHash, std::nullopt) << c.kind;
        EXPECT_EQ(row.payloadJson, QString::fromUtf8(c.payload));
        // mid(3) cuts ai_ off the kind, so ai_expand has to give the functionType expand. A
        // summary's prompt carries no functionType, hence the separate form.
        const QString prompt = c.type == AiFunctionType::summarize
                                   ? QStringLiteral(R"({"prompt":"提示"})")
                                   : QStringLiteral(R"({"prompt":"提示","functionType":"%1"})")
                                         .arg(QString::fromUtf8(c.kind).mid(3));
        EXPECT_EQ(row.promptJson, prompt);
    }
}

// A mistyped key or section fails the whole chapter and rolls back everything the run wrote
// before it (the summary, the card and the suggestions of earlier sections).
TEST(AiSuggestionMapperTest, AMistypedKeyOrSectionWritesNothing) {
    // Only the inside of an object, without outer braces, so that a case can splice it in at %1
    // and put a bad section after it. On its own it yields a summary and one character, so their
    // absence after a failure comes from the rollback and not from a lack of content.
    const QString valid = QStringLiteral(
        R"("chapter": {"summary": "夜航。"}, "characters": [{"name": "林舟", "evidence": "林舟推开木门"}])");
    const struct {
        const char *what;
        QString analysis;
        QString error;
    } cases[] = {
        {"a name that is a number", QStringLiteral(R"({"characters": [{"name": 5}]})"),
         QStringLiteral("\"name\" must be a text")},
        {"a chapter that is a list", QStringLiteral(R"({"chapter": [], "characters": [{"name": "林舟", "evidence": "林舟推开木门"}]})"),
         QStringLiteral("\"chapter\" must be")},
        {"a rhythm assessment that is a list", QStringLiteral(R"({%1, "rhythmAssessment": []})").arg(valid),
         QStringLiteral("\"rhythmAssessment\" must be")},
        {"bond candidates that are an object", QStringLiteral(R"({%1, "bondEventCandidates": {}})").arg(valid),
         QStringLiteral("\"bondEventCandidates\" must be")},
        {"a late review note with a mistyped summary",
         QStringLiteral(R"({%1, "graphProposals": [{"summary": ["x"], "evidence": "林舟推开木门"}]})").arg(valid),
         QStringLiteral("\"summary\" must be")},
        {"not JSON", QStringLiteral("{\"chapter\": "), QStringLiteral("Chapter analysis output is not valid JSON.")},
        {"not an object", QStringLiteral("[]"), QStringLiteral("Chapter analysis output is not valid JSON.")},
    };
    for (const auto &c : cases) {
        // A new story for each case keeps rows left by one failure from being blamed on the next.
        AnalysisStory fixture;
        // A run fills an empty summary by itself, so 夜航。 would remain here if the rollback missed
        // it. With the author's summary in place the run would leave the field alone, and the
        // check would say nothing about rollback.
        fixture.story.exec(QStringLiteral("UPDATE story_chapters SET summary = '' WHERE id = ?"),
                           {SqlValue(fixture.chapter)});
        const SuggestionResult result = fixture.map(c.analysis);
        ASSERT_TRUE(result.errorMessage) << c.what;
        // Only part of the message is compared, which leaves its other wording free, but for a
        // mistyped key the name of that key has to appear.
        EXPECT_TRUE(result.errorMessage->contains(c.error)) << c.what << ": " << result.errorMessage->toStdString();
        EXPECT_TRUE(result.suggestionIds.isEmpty()) << c.what;
        expectNothingWritten(fixture, c.what);
        EXPECT_FALSE(blockingWait(fixture.story.repository->getFreshChapterFactSnapshot(fixture.chapter))) << c.what;
    }

    // The outline sections are skipped when they are no lists; the rest is mapped, and an
    // empty chapter summary is filled in place of a proposal.
    AnalysisStory fixture;
    fixture.story.exec(QStringLiteral("UPDATE story_chapters SET summary = '' WHERE id = ?"), {SqlValue(fixture.chapter)});
    const SuggestionResult result =
        fixture.map(QStringLiteral(R"({%1, "outlineCreates": {}, "outlineUpdates": "x"})").arg(valid));
    ASSERT_FALSE(result.errorMessage) << result.errorMessage->toStdString();
    ASSERT_EQ(result.suggestionIds.size(), 1);
    EXPECT_EQ(blockingWait(fixture.story.repository->getSuggestionOrThrow(result.suggestionIds[0])).kind,
              QStringLiteral("character_extract"));
    EXPECT_EQ(blockingWait(fixture.story.repository->getChapterOrThrow(fixture.chapter)).summary, QStringLiteral("夜航。"));
    EXPECT_TRUE(blockingWait(fixture.story.repository->getFreshChapterFactSnapshot(fixture.chapter)));
}

TEST(AiSuggestionMapperTest, AnAnalysisWithoutCandidatesWritesNothing) {
    AnalysisStory fixture;
    // Factions alone do not pass the pre-check; a chapter holding an empty list does.
    const SuggestionResult factionsOnly = fixture.map(
        QStringLiteral(R"({"factions": [{"name": "黑潮会", "summary": "海上势力", "evidence": "黑潮会的船停在暗礁外"}]})"));
    // Equality with a default result means no ids and also no error: having nothing to propose is
    // a normal outcome.
    EXPECT_EQ(factionsOnly, SuggestionResult{});
    EXPECT_EQ(fixture.suggestionCount(), 0);
    EXPECT_FALSE(blockingWait(fixture.story.repository->getChapterCard(fixture.chapter)));

    const SuggestionResult emptyPurposes = fixture.map(QStringLiteral(R"({"chapter": {"purposes": []}})"));
    EXPECT_EQ(emptyPurposes, SuggestionResult{});
    // Past the pre-check, the card and the snapshot are stored although nothing is proposed. The
    // result equals that of the first run, so only the database tells the two outcomes apart.
    EXPECT_TRUE(blockingWait(fixture.story.repository->getChapterCard(fixture.chapter)));
    EXPECT_TRUE(blockingWait(fixture.story.repository->getFreshChapterFactSnapshot(fixture.chapter)));
}

TEST(AiSuggestionMapperTest, OneChapterVersionIsProposedOnce) {
    // The refusal below is compared with its Chinese text, so this locale has to last for the
    // whole test.
    const LocaleScope chinese(QStringLiteral("zh"));
    AnalysisStory fixture;
    const QString analysis = fixture.fullAnalysis();
    const SuggestionResult first = fixture.map(analysis);
    ASSERT_FALSE(first.errorMessage);
    // Rejecting every proposal does not free this chapter version for another analysis; rejected
    // rows still count as existing ones.
    for (const QString &id : first.suggestionIds) blockingWait(fixture.story.repository->rejectSuggestion(id));

    const SuggestionResult again = fixture.map(analysis);
    // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(again, (SuggestionResult{{}, QStringLiteral("当前正文版本已存在章节分析建议。")}));
    // A whole-book run does not take over an analysis made from the panel.
    EXPECT_EQ(fixture.map(analysis, wholeBookAnalysisPromptMarker()), again);

    // One added line gives the text another hash and so makes it a new version. The quoted
    // evidence is still in it, so the same number of proposals is expected again.
    blockingWait(fixture.story.repository->saveChapterMarkdown(fixture.chapter, analysisChapterText() + QStringLiteral("\n尾声。\n")));
    const SuggestionResult edited = fixture.map(analysis);
    ASSERT_FALSE(edited.errorMessage);
    EXPECT_EQ(edited.suggestionIds.size(), first.suggestionIds.size());
}

TEST(AiSuggestionMapperTest, AWholeBookRunReusesItsEarlierProposals) {
    AnalysisStory fixture;
    // The marker in the prompt makes this a whole-book run, whose repeat gets its earlier ids back
    // where a repeat from the panel is refused.
    const QString prompt = wholeBookAnalysisPromptMarker() + QStringLiteral("\n分析本章。");
    const SuggestionResult first = fixture.map(fixture.fullAnalysis(), prompt);
    ASSERT_FALSE(first.errorMessage);
    // The first three ids each get a new status below, so a fourth is needed to have one that is
    // still proposed.
    ASSERT_GE(first.suggestionIds.size(), 4);
    StoryRepository &repository = *fixture.story.repository;
    // Rejected, accepted and applied, in this order. Of these three only the accepted one is
    // expected back from the second run.
    blockingWait(repository.rejectSuggestion(first.suggestionIds[0]));
    blockingWait(repository.acceptSuggestion(first.suggestionIds[1]));
    blockingWait(repository.markSuggestionApplied(first.suggestionIds[2]));
    // The snapshot went missing meanwhile.
    fixture.story.exec(QStringLiteral("UPDATE story_chapter_cards SET signals_json = '{}' WHERE chapter_id = ?"),
                       {SqlValue(fixture.chapter)});
    // Confirms that the snapshot is gone, so that finding it at the end shows the second run
    // stored it again.
    ASSERT_FALSE(blockingWait(repository.getFreshChapterFactSnapshot(fixture.chapter)));

    // An equal count after the second run shows that existing rows were handed back and no copies
    // were added.
    const qint64 before = fixture.suggestionCount();
    const SuggestionResult reused = fixture.map(fixture.fullAnalysis(), prompt);
    ASSERT_FALSE(reused.errorMessage);
    // mid(3) drops the first three ids, and putting the accepted one in front keeps the order of
    // the first run: of ids 0 to 5, the expected list is 1, 3, 4, 5.
    QStringList expected = first.suggestionIds.mid(3);
    expected.prepend(first.suggestionIds[1]);
    EXPECT_EQ(reused.suggestionIds, expected);
    EXPECT_EQ(fixture.suggestionCount(), before);
    const std::optional<ChapterFactSnapshot> stored = blockingWait(repository.getFreshChapterFactSnapshot(fixture.chapter));
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->facts.isEmpty());
}

TEST(AiSuggestionMapperTest, OutsideInputIsReadThroughLimits) {
    const qsizetype limit = AiSuggestionMapper::maxAnalysisOutputBytes;
    // {"x":"aaa…"} of an exact byte length: no candidate, so an accepted one maps to nothing.
    const auto ofBytes = [](qsizetype bytes) {
        // The text around the filler takes 8 bytes, 6 before it and 2 after. The filler is ASCII,
        // so one character is one byte in UTF-8 and the total hits a byte limit exactly.
        return QStringLiteral("{\"x\":\"") + QString(bytes - 8, QLatin1Char('a')) + QStringLiteral("\"}");
    };
    const auto nested = [](int depth) {
        // The outer object is the first level, so depth - 1 lists go inside it: depth 3 gives
        // {"chapter":[[]]}.
        return QStringLiteral("{\"chapter\":") + QString(depth - 1, QLatin1Char('[')) + QString(depth - 1, QLatin1Char(']')) +
               QLatin1Char('}');
    };
    // Nesting at the limit gives an empty result although chapter is a list, which is an error
    // when characters stand beside it: with no candidate, the run ends before that type matters.
    // The 100,000 levels have to come back as an ordinary error and not exhaust the stack.
    const struct {
        const char *what;
        QString output;
        SuggestionResult expected;
    } cases[] = {
        {"exactly the size limit", ofBytes(limit), {}},
        {"one byte more", ofBytes(limit + 1), {{}, QStringLiteral("Chapter analysis output is too large.")}},
        {"nested to the limit", nested(json::maxNestingDepth), {}},
        {"one level past it", nested(json::maxNestingDepth + 1),
         {{}, QStringLiteral("Chapter analysis output is not valid JSON.")}},
        {"100,000 levels", nested(100'000), {{}, QStringLiteral("Chapter analysis output is not valid JSON.")}},
    };
    AnalysisStory fixture;
    for (const auto &c : cases) {
        EXPECT_EQ(fixture.map(c.output), c.expected) << c.what;
    }
    EXPECT_EQ(fixture.suggestionCount(), 0);

    // A 10,000-unit alias is stored cut to 4,000 units, never through a surrogate pair.
    const QString alias = QString(3999, QLatin1Char('a')) + QStringLiteral("😀") + QString(5999, QLatin1Char('b'));
    // The long text goes in as a list entry, as an object key and as an object value, since each
    // of the three has to be cut.
    Json analysis = Json::object();
    analysis["characters"] = Json::array({Json{{"name", "林舟"},
                                               {"evidence", "林舟推开木门"},
                                               {"aliases", Json::array({json::string(alias)})},
                                               {"story", Json{{json::toStd(alias), json::string(alias)}}}}});
    const SuggestionResult result = fixture.map(json::dump(analysis));
    ASSERT_EQ(result.suggestionIds.size(), 1);
    const Json payload =
        json::parse(blockingWait(fixture.story.repository->getSuggestionOrThrow(result.suggestionIds[0])).payloadJson);
    const QString stored = json::toQString(payload["payload"]["aliases"][0].get<std::string>());
    // Counted from zero, the two halves of 😀 are units 3,999 and 4,000. A cut after 4,000 units
    // would keep the first half alone, so the whole character is dropped and 3,999 units remain.
    EXPECT_EQ(stored, QString(3999, QLatin1Char('a')));
    const Json story = payload["payload"]["story"];
    // ASSERT, because begin() below may not be read on an empty object.
    ASSERT_EQ(story.size(), 1u);
    EXPECT_EQ(json::toQString(story.begin().key()).size(), 3999);
    EXPECT_EQ(json::toQString(story.begin().value().get<std::string>()).size(), 3999);
}

TEST(AiSuggestionMapperTest, ReadsKeysAsTextTextFormOrRaw) {
    const Json element = Json::parse(R"({"s":" a ","n":1,"d":1.5,"b":false,"l":[1,"x",null,[]],"o":{"k":{"j":[true]}},"z":null})");
    // The text form leaves out JSON quotes but keeps brackets, also inside nested values. A null
    // within a list is written as null, while a null member reads as empty and counts as having no
    // text, just like a missing key.
    const struct {
        const char *key;
        const char *textForm;
        bool hasText;
    } cases[] = {
        {"s", " a ", true},          {"n", "1", true},      {"d", "1.5", true}, {"b", "false", true},
        {"l", "[1, x, null, []]", true}, {"o", "{k: {j: [true]}}", true}, {"z", "", false}, {"missing", "", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(analysisTextForm(element, c.key), QString::fromUtf8(c.textForm)) << c.key;
        const Json *value = analysisMember(element, c.key);
        // A missing key has no value to point to, so the pointer is tested before it is read.
        EXPECT_EQ(value != nullptr && analysisHasText(*value), c.hasText) << c.key;
    }
    // analysisText is the strict reader: it keeps the spaces and reads null as empty, but throws
    // on the number that analysisTextForm turns into 1.
    EXPECT_EQ(analysisText(element, "s"), QStringLiteral(" a "));
    EXPECT_EQ(analysisText(element, "z"), QString());
    EXPECT_THROW(analysisText(element, "n"), AppException);
    // An empty list counts as having text, unlike null.
    EXPECT_EQ(analysisHasText(Json::array()), true);
}

// Each chapter version is indexed once; at most five versions stay cached.
TEST(AiSuggestionMapperTest, KeepsTheIndexesOfAtMostFiveChapterVersions) {
    AnalysisStory fixture;
    const QString analysis = QStringLiteral(R"({"characters": [{"name": "林舟", "evidence": "林舟推开木门"}]})");
    // Seven versions against a limit of five, so the sixth and the seventh each have to push an
    // older index out.
    for (int version = 1; version <= 7; ++version) {
        // The draft number changes the text and with it the hash that keys the cache. The evidence
        // sentence stays, so every version still yields one suggestion.
        blockingWait(fixture.story.repository->saveChapterMarkdown(
            fixture.chapter, analysisChapterText() + QStringLiteral("第%1稿。").arg(version)));
        const SuggestionResult result = fixture.map(analysis);
        ASSERT_EQ(result.suggestionIds.size(), 1) << version;
        const AiSuggestionMapper::EvidenceIndexes &indexes = fixture.mapper->evidenceIndexes();
        EXPECT_LE(indexes.size(), AiSuggestionMapper::maxCachedIndexes) << version;
        // The index of the current version has to survive the eviction; which older one goes is
        // not fixed here.
        EXPECT_TRUE(indexes.contains(fixture.story.contentHash(fixture.chapter))) << version;
    }
}
