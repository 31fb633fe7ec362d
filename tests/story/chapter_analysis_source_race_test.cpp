#include "story_test_support.h"

#include "data/database/story_chapters_table.h"
#include "features/ai/prompt/ai_suggestion_mapper.h"
#include "features/story/data/story_chapter_draft.h"
#include "features/story/domain/story_content_hash.h"

#include <gtest/gtest.h>

#include <optional>

using namespace inkvale;

namespace {

// Changes the chapter's body and row hash behind the source lock, one statement after it
// is called: late enough that the analysis has finished reading the source, early enough
// to land before its transaction opens.
QCoro::Task<> editBehindTheLock(test::StoryFixture &fx, QString workId, QString chapterId, QString markdown) {
    const QString probe = QStringLiteral("SELECT 1");
    co_await fx.db().select(probe);
    test::writeFile(fx.bodyPath(workId, chapterId), markdown.toUtf8());
    const QString sql = QStringLiteral("UPDATE story_chapters SET content_hash = ? WHERE id = ?");
    const SqlArgs args{SqlValue(storyContentHash(markdown)), SqlValue(chapterId)};
    co_await fx.db().execute(sql, args);
}

} // namespace

TEST(ChapterAnalysisSourceRaceTest, AChapterEditedBetweenTheReadAndTheTransactionIsNotMapped) {
    test::StoryFixture fx;
    const StoryWork work = fx.newWork();
    StoryChapterDraft draft;
    draft.title = QStringLiteral("夜航");
    const StoryChapter chapter = blockingWait(fx.repository->addChapter(draft, work.id));
    blockingWait(fx.repository->saveChapterMarkdown(chapter.id, QStringLiteral("林舟推开木门，海风吹进来。")));
    const QString analysis = QStringLiteral(
        R"({"chapter": {"summary": "夜航。"}, "characters": [{"name": "林舟", "evidence": "林舟推开木门"}]})");

    AiSuggestionMapper mapper(fx.repository);
    std::optional<QCoro::Task<>> edit;
    // Only after the first read: the analysis reads the source once before its transaction.
    fx.store->afterRead = [&](QString) -> QCoro::Task<> {
        if (!edit) edit.emplace(editBehindTheLock(fx, work.id, chapter.id, QStringLiteral("林舟关上木门。")));
        co_return;
    };
    const SuggestionResult result = blockingWait(mapper.createProposedSuggestions(
        work.id, chapter.id, AiFunctionType::analyzeChapter, analysis, QStringLiteral("分析")));
    ASSERT_TRUE(edit);
    blockingWait(std::move(*edit));
    fx.store->afterRead = nullptr;
    EXPECT_EQ(result, (SuggestionResult{{}, QStringLiteral("章节正文已更新，请重新分析。")}));
    EXPECT_EQ(fx.count(QStringLiteral("SELECT COUNT(*) FROM story_suggestions")), 0);
    EXPECT_EQ(fx.chapter(chapter.id).summary, QString());

    // Read again, the edited text maps.
    const SuggestionResult again = blockingWait(mapper.createProposedSuggestions(
        work.id, chapter.id, AiFunctionType::analyzeChapter, analysis, QStringLiteral("分析")));
    EXPECT_FALSE(again.errorMessage);
    EXPECT_EQ(fx.chapter(chapter.id).summary, QStringLiteral("夜航。"));
}
