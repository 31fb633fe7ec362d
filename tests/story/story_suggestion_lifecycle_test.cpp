#include "story_suggestion_test_support.h"

#include "shared/domain/open_editor_registry.h"
#include "features/story/domain/story_content_hash.h"

#include "data/database/story_chapter_cards_table.h"
#include "features/story/domain/word_count_calculator.h"

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

using namespace inkvale;
using namespace inkvale::test;

namespace {

Json mode(const char *name) { return Json{{"mode", name}}; }

Json patch(const QString &text, const char *applyMode = "append_markdown") {
    return Json{{"mode", "chapter_patch"}, {"applyMode", applyMode}, {"text", json::toStd(text)}};
}

const QString refused = QStringLiteral("storyRefusal.suggestionStatusRefused");
const QString notAccepted = QStringLiteral("storyRefusal.suggestionNotAccepted");
const QString stale = QStringLiteral("storyRefusal.suggestionStale");

class SuggestionLifecycleTest : public ::testing::Test, public SuggestionFixture {};

// Every starting status against every move; a refusal leaves the row untouched.
TEST_F(SuggestionLifecycleTest, StatusMovesFollowTheirPreconditions) {
    using Move = std::function<QCoro::Task<>(StoryRepository &, QString)>;
    const QList<std::pair<const char *, Move>> moves = {
        {"accept", [](StoryRepository &r, QString id) { return r.acceptSuggestion(id); }},
        {"reject", [](StoryRepository &r, QString id) { return r.rejectSuggestion(id); }},
        {"revert", [](StoryRepository &r, QString id) { return r.revertSuggestionToProposed(id); }},
        {"apply", [](StoryRepository &r, QString id) { return r.applySuggestion(id); }},
    };
    // from -> the status after accept, reject, revert, apply (empty: refused)
    const QList<std::pair<QString, QStringList>> table = {
        {"proposed", {"accepted", "rejected", "", ""}},
        {"accepted", {"", "rejected", "proposed", "applied"}},
        {"rejected", {"accepted", "", "", ""}},
        {"applied", {"", "", "", ""}},
    };
    for (const auto &[from, expected] : table) {
        for (qsizetype m = 0; m < moves.size(); ++m) {
            SCOPED_TRACE((from + QStringLiteral(" / ") + QLatin1String(moves[m].first)).toStdString());
            SuggestionShape shape;
            shape.status = from;
            const QString id = suggest(mode("book_quality"), shape);
            const StorySuggestion before = row(id);
            clock->advance(1000);
            const QString error = failureOf(moves[m].second(*repo, id));
            const StorySuggestion after = row(id);
            if (expected[m].isEmpty()) {
                EXPECT_EQ(error, m == 3 ? notAccepted : refused);
                EXPECT_EQ(after, before);
            } else {
                EXPECT_EQ(error, QString());
                EXPECT_EQ(after.status, expected[m]);
                EXPECT_EQ(after.updatedAt, clock->nowMs());
                EXPECT_EQ(after.appliedAt.has_value(), expected[m] == QStringLiteral("applied"));
            }
        }
    }
    // A missing id: reading moves fail, writing ones change nothing.
    const QString missing = QStringLiteral("missing");
    EXPECT_FALSE(failureOf(repo->acceptSuggestion(missing)).isEmpty());
    EXPECT_FALSE(failureOf(repo->applySuggestion(missing)).isEmpty());
    EXPECT_EQ(failureOf(repo->rejectSuggestion(missing)), QString());
    EXPECT_EQ(failureOf(repo->revertSuggestionToProposed(missing)), QString());
    EXPECT_EQ(failureOf(repo->markSuggestionApplied(missing)), QString());
}

TEST_F(SuggestionLifecycleTest, CreateListRepairAndPayloadPatch) {
    SuggestionShape shape;
    shape.status = QStringLiteral("proposed");
    StorySuggestionDraft draft;
    draft.workId = work.id;
    draft.kind = QStringLiteral("ai_x");
    draft.targetType = QStringLiteral("chapter");
    draft.status = QStringLiteral("applied");
    draft.payload = Json{{"mode", "work_meta"}, {"summary", "a"}};
    const StorySuggestion created = blockingWait(repo->createSuggestion(draft));
    EXPECT_EQ(created.status, QStringLiteral("proposed"));
    EXPECT_EQ(created.createdAt, created.updatedAt);
    EXPECT_FALSE(created.appliedAt);

    const StorySuggestion patched =
        blockingWait(repo->updateSuggestionPayload(created.id, Json{{"summary", "b"}, {"genres", Json::array()}}));
    EXPECT_EQ(patched.payloadJson, QStringLiteral(R"({"mode":"work_meta","summary":"b","genres":[]})"));
    EXPECT_EQ(patched.status, QStringLiteral("proposed"));

    // Equal times: the later row first.
    const QString stuck = suggest(mode("book_quality"));
    const QString fresh = suggest(mode("book_quality"));
    const QString applied = suggest(mode("book_quality"));
    fx.exec(QStringLiteral("UPDATE story_suggestions SET updated_at = ? WHERE id IN (?, ?)"),
            {SqlValue(clock->nowMs() - 60'001), SqlValue(stuck), SqlValue(applied)});
    fx.exec(QStringLiteral("UPDATE story_suggestions SET updated_at = ? WHERE id = ?"),
            {SqlValue(clock->nowMs() - 59'000), SqlValue(fresh)});
    fx.exec(QStringLiteral("UPDATE story_suggestions SET applied_at = 1 WHERE id = ?"), {SqlValue(applied)});
    EXPECT_EQ(blockingWait(repo->repairStuckAcceptedSuggestions(work.id)), 1);
    EXPECT_EQ(row(stuck).status, QStringLiteral("proposed"));
    EXPECT_EQ(row(fresh).status, QStringLiteral("accepted"));
    EXPECT_EQ(row(applied).status, QStringLiteral("accepted"));

    QStringList order;
    for (const StorySuggestion &s : blockingWait(repo->listStorySuggestions(work.id))) order << s.id;
    EXPECT_EQ(order, (QStringList{stuck, created.id, fresh, applied}));
}

TEST_F(SuggestionLifecycleTest, DispatchAnswersByMode) {
    struct Case {
        const char *name;
        QString payloadJson;
        QString error;
    };
    const QList<Case> cases = {
        {"no mode", QStringLiteral(R"({"text":"x"})"), QStringLiteral("storyRefusal.suggestionModeUnsupported")},
        {"not an object", QStringLiteral("[1,2]"), QStringLiteral("storyRefusal.suggestionModeUnsupported")},
        {"title candidates", QStringLiteral(R"({"mode":"chapter_title_candidates"})"),
         QStringLiteral("storyRefusal.suggestionModeUnsupported")},
        {"unknown mode", QStringLiteral(R"({"mode":"outline_beat_remove"})"),
         QStringLiteral("storyRefusal.suggestionModeUnsupported")},
        {"case counts", QStringLiteral(R"({"mode":"Book_quality"})"),
         QStringLiteral("storyRefusal.suggestionModeUnsupported")},
        {"mode not a text", QStringLiteral(R"({"mode":5})"), QStringLiteral("json_type_error")},
        {"payload not JSON", QStringLiteral("{mode"), QStringLiteral("json_invalid")},
        {"read-only note", QStringLiteral(R"({"mode":"book_quality"})"), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = suggest(Json::object());
        fx.exec(QStringLiteral("UPDATE story_suggestions SET payload_json = ? WHERE id = ?"),
                {SqlValue(c.payloadJson), SqlValue(id)});
        EXPECT_EQ(apply(id), c.error);
        const StorySuggestion after = row(id);
        EXPECT_EQ(after.status, c.error.isEmpty() ? QStringLiteral("applied") : QStringLiteral("accepted"));
        EXPECT_EQ(after.appliedAt.has_value(), c.error.isEmpty());
    }
}

TEST_F(SuggestionLifecycleTest, SourceBoundSuggestionsNeedTheirChapterText) {
    const SuggestionShape bound = [&] {
        SuggestionShape shape = boundTo(chapter);
        shape.status = QStringLiteral("proposed");
        return shape;
    }();
    const QString current = suggest(mode("book_quality"), bound);
    EXPECT_EQ(failureOf(repo->acceptSuggestion(current)), QString());
    EXPECT_EQ(apply(current), QString());

    const QString outdated = suggest(mode("book_quality"), bound);
    const QString accepted = suggest(mode("book_quality"), [&] {
        SuggestionShape shape = bound;
        shape.status = QStringLiteral("accepted");
        return shape;
    }());
    SuggestionShape blankHash = bound;
    blankHash.contextHash = QStringLiteral("  ");
    const QString unbound = suggest(mode("book_quality"), blankHash);
    save(chapter.id, QStringLiteral("改过的正文。"));
    EXPECT_EQ(failureOf(repo->acceptSuggestion(outdated)), stale);
    EXPECT_EQ(row(outdated).status, QStringLiteral("proposed"));
    EXPECT_EQ(apply(accepted), stale);
    EXPECT_EQ(row(accepted).status, QStringLiteral("accepted"));
    // A blank context hash binds nothing.
    EXPECT_EQ(failureOf(repo->acceptSuggestion(unbound)), QString());

    // A chapter row that lost its hash proves nothing about its text.
    const QString again = suggest(mode("book_quality"), boundTo(chapter));
    fx.exec(QStringLiteral("UPDATE story_chapters SET content_hash = NULL WHERE id = ?"), {SqlValue(chapter.id)});
    EXPECT_EQ(apply(again), stale);
}

// A lock-order deadlock never ends, and neither would closing the database after it: the
// process ends at once with a failure instead.
void requireNoDeadlock(const std::function<bool()> &finished) {
    if (waitUntil(finished, 10000)) return;
    std::fprintf(stderr, "FAILED: the chapter lock and the database transaction wait for each other\n");
    std::fflush(stderr);
    std::_Exit(1);
}

// A save holds the chapter's lock while its file write waits.
class HeldSave {
public:
    explicit HeldSave(SuggestionFixture &f) {
        f.fx.store->beforeWrite = [this](QString, QString) -> QCoro::Task<> {
            if (!_holdNext) co_return;
            _holdNext = false;
            entered = true;
            while (!_released) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        };
    }
    void release() { _released = true; }
    bool entered = false;

private:
    bool _holdNext = true;
    bool _released = false;
};

TEST_F(SuggestionLifecycleTest, SourceBoundApplyWaitsBehindASaveThenRefusesAsStale) {
    const QString id = suggest(mode("book_quality"), boundTo(chapter));
    HeldSave held(*this);
    auto saving = startCapturing(repo->saveChapterMarkdown(chapter.id, QStringLiteral("新的正文。")));
    ASSERT_TRUE(waitUntil([&] { return held.entered; }));
    auto applying = startCapturing(repo->applySuggestion(id));
    waitUntil([] { return false; }, 100);
    EXPECT_FALSE(applying->done);
    held.release();
    requireNoDeadlock([&] { return saving->done && applying->done; });
    EXPECT_EQ(saving->error, QString());
    EXPECT_EQ(applying->error, stale);
}

TEST_F(SuggestionLifecycleTest, ChapterPatchApplyAndAQueuedSaveBothFinish) {
    const QString id = suggest(patch(QStringLiteral("补上一段。")), [&] {
        SuggestionShape shape;
        shape.targetId = chapter.id;
        return shape;
    }());
    HeldSave held(*this);
    auto first = startCapturing(repo->saveChapterMarkdown(chapter.id, QStringLiteral("第一次保存。")));
    ASSERT_TRUE(waitUntil([&] { return held.entered; }));
    auto applying = startCapturing(repo->applySuggestion(id));
    ASSERT_TRUE(waitUntil([&] { return repo->chapterSourceMutex(chapter.id)->waiting() == 1; }));
    auto second = startCapturing(repo->saveChapterMarkdown(chapter.id, QStringLiteral("第二次保存。")));
    held.release();
    requireNoDeadlock([&] { return first->done && applying->done && second->done; });
    EXPECT_EQ(first->error + applying->error + second->error, QString());
    EXPECT_EQ(row(id).status, QStringLiteral("applied"));
    const StoryChapter stored = fx.chapter(chapter.id);
    EXPECT_EQ(body(stored), QStringLiteral("第二次保存。"));
    EXPECT_EQ(stored.contentHash, storyContentHash(body(stored)));
    EXPECT_EQ(stored.revision, chapter.revision + 3);
}

// The author rejects the suggestion while its apply waits for the chapter's lock: once the
// lock comes, the apply reads the row again and writes nothing.
TEST_F(SuggestionLifecycleTest, ASuggestionRejectedWhileItsApplyWaitsForTheLockIsNotApplied) {
    SuggestionShape shape;
    shape.targetId = chapter.id;
    const QString id = suggest(patch(QStringLiteral("不该出现的一段。")), shape);
    HeldSave held(*this);
    auto saving = startCapturing(repo->saveChapterMarkdown(chapter.id, QStringLiteral("作者的保存。")));
    ASSERT_TRUE(waitUntil([&] { return held.entered; }));
    auto applying = startCapturing(repo->applySuggestion(id));
    ASSERT_TRUE(waitUntil([&] { return repo->chapterSourceMutex(chapter.id)->waiting() == 1; }));
    blockingWait(repo->rejectSuggestion(id));
    held.release();
    requireNoDeadlock([&] { return saving->done && applying->done; });
    EXPECT_EQ(applying->error, QStringLiteral("storyRefusal.suggestionNotAccepted"));
    EXPECT_EQ(row(id).status, QStringLiteral("rejected"));
    EXPECT_EQ(body(fx.chapter(chapter.id)), QStringLiteral("作者的保存。"));
}

// The row's mode changes while the apply waits for the body's lock: it now needs no lock (or
// another one), so the apply refuses rather than run unguarded.
TEST_F(SuggestionLifecycleTest, ApplyRefusesARowThatNowNeedsAnotherLock) {
    SuggestionShape shape;
    shape.targetId = chapter.id;
    const QString id = suggest(patch(QStringLiteral("补上。")), shape);
    HeldSave held(*this);
    auto saving = startCapturing(repo->saveChapterMarkdown(chapter.id, QStringLiteral("保存。")));
    ASSERT_TRUE(waitUntil([&] { return held.entered; }));
    auto applying = startCapturing(repo->applySuggestion(id));
    ASSERT_TRUE(waitUntil([&] { return repo->chapterSourceMutex(chapter.id)->waiting() == 1; }));
    blockingWait(repo->updateSuggestionPayload(id, Json{{"mode", "book_quality"}}));
    held.release();
    requireNoDeadlock([&] { return saving->done && applying->done; });
    EXPECT_EQ(applying->error, QStringLiteral("storyRefusal.suggestionChangedWhileApplying"));
    EXPECT_EQ(row(id).status, QStringLiteral("accepted"));
}

TEST_F(SuggestionLifecycleTest, ChapterPatchWritesFileRowAndStatisticsTogether) {
    struct Case {
        const char *name;
        QString before;
        const char *applyMode;
        QString after;
    };
    const QString text = QStringLiteral("新的一段。");
    const QList<Case> cases = {
        {"append to an empty body", QString(), "append_markdown", text},
        {"append", QStringLiteral("原文。"), "append_markdown", QStringLiteral("原文。\n\n") + text},
        {"replace", QStringLiteral("原文。"), "replace_markdown", text},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const StoryChapter target = addChapter(work.id, c.before);
        SuggestionShape shape;
        shape.targetId = target.id;
        const QString id = suggest(patch(text, c.applyMode), shape);
        clock->advance(1000);
        EXPECT_EQ(apply(id), QString());
        const StoryChapter after = fx.chapter(target.id);
        EXPECT_EQ(body(after), c.after);
        EXPECT_EQ(after.contentHash, storyContentHash(c.after));
        EXPECT_EQ(after.revision, target.revision + 1);
        EXPECT_EQ(after.wordCount, countMixedLanguageWords(c.after));
        const StoryWork stats = fx.work(work.id);
        EXPECT_EQ(stats.updatedAt, clock->nowMs());
        EXPECT_EQ(stats.wordCount,
                  fx.count(QStringLiteral("SELECT SUM(word_count) FROM story_chapters WHERE work_id = ?"),
                           {SqlValue(work.id)}));
    }

    // Nothing is written for a mistyped text or a chapter of another work.
    const StoryWork other = fx.newWork(QStringLiteral("Other"));
    const StoryChapter foreign = addChapter(other.id, QStringLiteral("别的书。"));
    SuggestionShape mistyped;
    mistyped.targetId = chapter.id;
    const QString typeError = suggest(Json{{"mode", "chapter_patch"}, {"text", 5}}, mistyped);
    SuggestionShape elsewhere;
    elsewhere.targetId = foreign.id;
    const QString crossWork = suggest(patch(text), elsewhere);
    EXPECT_EQ(apply(typeError), QStringLiteral("json_type_error"));
    EXPECT_EQ(apply(crossWork), QStringLiteral("storyRefusal.suggestionOfOtherWork"));
    EXPECT_EQ(body(fx.chapter(chapter.id)), QStringLiteral("旧的正文。"));
    EXPECT_EQ(body(fx.chapter(foreign.id)), QStringLiteral("别的书。"));
}

// The "applied" mark fails after the body was written: the file goes back to what it was
// (or away, when there was none) and agrees with its row.
TEST_F(SuggestionLifecycleTest, RolledBackApplyPutsTheBodyFileBack) {
    fx.exec(QStringLiteral("CREATE TRIGGER refuse_mark BEFORE UPDATE OF status ON story_suggestions "
                           "WHEN NEW.status = 'applied' BEGIN SELECT RAISE(ABORT, 'mark refused'); END"));
    const StoryChapter withoutFile = fx.putChapter(work.id, PlumetChapterKind::chapter, 5);
    for (const StoryChapter &target : {chapter, withoutFile}) {
        SCOPED_TRACE(target.id.toStdString());
        const bool hadFile = bodyExists(target);
        SuggestionShape shape;
        shape.targetId = target.id;
        const QString id = suggest(patch(QStringLiteral("不该留下。")), shape);
        EXPECT_FALSE(apply(id).isEmpty());
        const StoryChapter after = fx.chapter(target.id);
        EXPECT_EQ(after, target);
        EXPECT_EQ(bodyExists(after), hadFile);
        if (hadFile) {
            EXPECT_EQ(storyContentHash(body(after)), after.contentHash);
        }
        EXPECT_EQ(row(id).status, QStringLiteral("accepted"));
    }
}

TEST_F(SuggestionLifecycleTest, OpenEditorsAreFlushedBeforeAPatchAndReloadedAfter) {
    auto registry = std::make_shared<OpenEditorRegistry>();
    repo->editorRegistry = registry;
    QStringList events;
    bool flushFails = false;
    const auto flush = [&]() -> QCoro::Task<> {
        events << QStringLiteral("flush");
        if (flushFails) throw StateError(QStringLiteral("disk full"));
        co_return;
    };
    const auto register_ = [&](const QString &name, bool reloadThrows) {
        return registry->registerEditor(
            work.id, flush, [] { return false; }, [] { return std::optional<QString>(); },
            [] { return OpenEditorSaveStatus::clean; },
            [&events, name, reloadThrows](const QString &chapterId) {
                events << name + QStringLiteral(" reload ") + chapterId;
                if (reloadThrows) throw StateError(QStringLiteral("gone"));
            });
    };
    const auto first = register_(QStringLiteral("first"), true);
    const auto second = register_(QStringLiteral("second"), false);
    fx.store->beforeWrite = [&](QString, QString) -> QCoro::Task<> {
        events << QStringLiteral("write");
        co_return;
    };
    SuggestionShape shape;
    shape.targetId = chapter.id;
    const QString id = suggest(patch(QStringLiteral("补充。")), shape);
    EXPECT_EQ(apply(id), QString());
    EXPECT_EQ(events, (QStringList{"flush", "flush", "write", "first reload " + chapter.id,
                                   "second reload " + chapter.id}));

    events.clear();
    flushFails = true;
    const QString refusedPatch = suggest(patch(QStringLiteral("不写。")), shape);
    EXPECT_EQ(apply(refusedPatch), QStringLiteral("storyRefusal.chapterHasUnsavedEdits"));
    EXPECT_EQ(events, QStringList{"flush"});
    EXPECT_EQ(row(refusedPatch).status, QStringLiteral("accepted"));
    // Modes that write no body never wait for the editors.
    EXPECT_EQ(apply(suggest(mode("book_quality"))), QString());
}

TEST_F(SuggestionLifecycleTest, HooksRunInsideTheApplyTransaction) {
    SuggestionShape shape;
    shape.targetId = chapter.id;
    const auto writeSummary = [this](DatabaseExecutor &executor, const StorySuggestion &s) -> QCoro::Task<> {
        EXPECT_EQ(s.status, QStringLiteral("accepted"));
        const SqlArgs args{SqlValue(s.id), SqlValue(work.id)};
        co_await executor.execute(QStringLiteral("UPDATE story_works SET summary = ? WHERE id = ?"), args);
    };
    const auto fail = [](DatabaseExecutor &, const StorySuggestion &) -> QCoro::Task<> {
        throw StateError(QStringLiteral("hook refused"));
        co_return;
    };

    const QString failing = suggest(patch(QStringLiteral("不留。")), shape);
    EXPECT_EQ(apply(failing, {writeSummary, fail}), QStringLiteral("hook refused"));
    EXPECT_EQ(row(failing).status, QStringLiteral("accepted"));
    EXPECT_EQ(fx.work(work.id).summary, work.summary);
    EXPECT_EQ(fx.chapter(chapter.id), chapter);
    EXPECT_EQ(body(chapter), QStringLiteral("旧的正文。"));

    const QString passing = suggest(patch(QStringLiteral("留下。")), shape);
    EXPECT_EQ(apply(passing, {{}, writeSummary}), QString());
    EXPECT_EQ(fx.work(work.id).summary, passing);
    EXPECT_EQ(row(passing).status, QStringLiteral("applied"));
}

TEST_F(SuggestionLifecycleTest, ChapterAndWorkMeta) {
    const Json meta = {{"mode", "chapter_meta"},
                       {"summary", "主角离开了村子。"},
                       {"function", " turning "},
                       {"openThreads", {"一", " ", "二", {{"description", "三"}}, "四", "五"}},
                       {"arcSignals", {{"tension", 3}}}};
    SuggestionShape shape;
    shape.chapterId = chapter.id;
    EXPECT_EQ(apply(suggest(meta, shape)), QString());
    const StoryChapter after = fx.chapter(chapter.id);
    EXPECT_EQ(after.summary, QStringLiteral("主角离开了村子。"));
    EXPECT_EQ(after.summarySource, QStringLiteral("ai"));
    EXPECT_EQ(after.summaryUpdatedAt, clock->nowMs());
    const std::optional<StoryChapterCard> card = blockingWait(repo->getChapterCard(chapter.id));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->functionKind, QStringLiteral("turning"));
    EXPECT_EQ(card->openThreadsJson, QStringLiteral(R"(["一","二","三"])"));
    EXPECT_EQ(card->contentHash, chapter.contentHash);

    Json blank = meta;
    blank.erase("summary");
    EXPECT_EQ(apply(suggest(blank, shape)), QStringLiteral("storyRefusal.suggestionWithoutSummary"));
    EXPECT_EQ(apply(suggest(meta)), QStringLiteral("storyRefusal.suggestionWithoutChapter"));
    EXPECT_EQ(fx.chapter(chapter.id).summary, QStringLiteral("主角离开了村子。"));

    EXPECT_EQ(apply(suggest(Json{{"mode", "work_meta"}, {"summary", "全书"}, {"genres", {" 悬疑 ", "言情"}}})),
              QString());
    EXPECT_EQ(fx.work(work.id).primaryGenre, QStringLiteral("悬疑"));
    EXPECT_EQ(apply(suggest(Json{{"mode", "work_meta"}, {"genres", Json::array()}})), QString());
    EXPECT_EQ(fx.work(work.id).primaryGenre, QStringLiteral("悬疑"));
    EXPECT_EQ(fx.work(work.id).summary, QString());
    SuggestionShape foreign;
    foreign.targetId = fx.newWork(QStringLiteral("Other")).id;
    EXPECT_EQ(apply(suggest(mode("work_meta"), foreign)), QStringLiteral("storyRefusal.suggestionOfOtherWork"));
}

TEST_F(SuggestionLifecycleTest, TitleCandidateRenamesAndRecordsTheChoice) {
    SuggestionShape shape;
    shape.chapterId = chapter.id;
    shape.status = QStringLiteral("proposed");
    const Json payload = {{"mode", "chapter_title_candidates"},
                          {"candidates", {"skip me", {{"title", " 夜行 "}, {"reason", "点题"}}}}};
    const QString id = suggest(payload, shape);
    const StorySuggestion picked = blockingWait(repo->applyChapterTitleSuggestionCandidate(id, QStringLiteral("夜行"), QStringLiteral(" 第一章 夜行 ")));
    EXPECT_EQ(picked.status, QStringLiteral("applied"));
    EXPECT_EQ(fx.chapter(chapter.id).title, QStringLiteral("第一章 夜行"));
    const Json stored = json::parse(picked.payloadJson);
    EXPECT_EQ(stored["selectedTitle"], "第一章 夜行");
    EXPECT_EQ(stored["selectedReason"], "点题");
    EXPECT_EQ(stored["appliedAt"], clock->nowMs());

    // Applied again with a title no candidate has: renamed, no reason.
    blockingWait(repo->applyChapterTitleSuggestionCandidate(id, QStringLiteral("别的"), QStringLiteral("别的")));
    EXPECT_EQ(json::parse(row(id).payloadJson)["selectedReason"], "");
    EXPECT_EQ(fx.chapter(chapter.id).title, QStringLiteral("别的"));

    EXPECT_EQ(failureOf(discard(repo->applyChapterTitleSuggestionCandidate(id, QStringLiteral("x"), QStringLiteral("  ")))),
              QStringLiteral("invalid_argument"));
    const QString other = suggest(mode("chapter_meta"), shape);
    EXPECT_EQ(failureOf(discard(repo->applyChapterTitleSuggestionCandidate(other, QStringLiteral("x"), QStringLiteral("x")))),
              QStringLiteral("storyRefusal.notChapterTitleSuggestion"));
}

} // namespace
