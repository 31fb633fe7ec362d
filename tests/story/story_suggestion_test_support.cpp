/*
 * Supplies the plumbing for suggestion tests: it builds a repository on a manual clock, inserts
 * suggestions in a chosen status and turns failures into plain strings. Suggestions are created
 * through the repository, then their status is written by SQL, and apply() runs the real operation
 * on them.
 */
#include "story_suggestion_test_support.h"

#include "features/story/data/story_chapter_draft.h"

#include <QFile>

namespace inkvale::test {

// StateError is caught first because it is itself an AppException; swapped, its message would be
// lost to the code. Other exceptions pass through to the test.
QString failureOf(QCoro::Task<> task) {
    try {
        blockingWait(std::move(task));
    } catch (const StateError &error) {
        return error.message();
    } catch (const AppException &error) {
        return error.code();
    }
    return QString();
}

std::shared_ptr<TaskOutcome> startCapturing(QCoro::Task<> task) {
    auto outcome = std::make_shared<TaskOutcome>();
    // The lambda captures nothing and takes parameters instead: those live in the coroutine frame,
    // while captures would die with the lambda at the end of this statement.
    detachTask([](QCoro::Task<> task, std::shared_ptr<TaskOutcome> outcome) -> QCoro::Task<> {
        try {
            co_await std::move(task);
        } catch (const StateError &error) {
            outcome->error = error.message();
        } catch (const AppException &error) {
            outcome->error = error.code();
        }
        // Set last, after any error text, so a caller that sees `done` can rely on `error`.
        outcome->done = true;
    }(std::move(task), outcome));
    return outcome;
}

SuggestionFixture::SuggestionFixture() : clock(std::make_shared<ManualClock>()) {
    fx.repository = std::make_shared<StoryRepository>(fx.database, fx.store, clock);
    // A borrowed pointer; fx.repository owns the object. It must be set before addChapter(), which
    // goes through it.
    repo = fx.repository.get();
    work = fx.newWork();
    chapter = addChapter(work.id, QStringLiteral("旧的正文。"));
}

StoryChapter SuggestionFixture::addChapter(const QString &workId, const QString &text) {
    StoryChapterDraft draft{QStringLiteral("第一章"), PlumetChapterKind::chapter};
    const StoryChapter added = blockingWait(repo->addChapter(draft, workId));
    if (!text.isEmpty()) save(added.id, text);
    // Read again because the row from the insert predates the save and its content hash.
    return fx.chapter(added.id);
}

void SuggestionFixture::save(const QString &chapterId, const QString &text) {
    blockingWait(repo->saveChapterMarkdown(chapterId, text));
}

QString SuggestionFixture::body(const StoryChapter &c) const {
    return QString::fromUtf8(readFile(fx.bodyPath(c.workId, c.id)));
}

bool SuggestionFixture::bodyExists(const StoryChapter &c) const { return QFile::exists(fx.bodyPath(c.workId, c.id)); }

QString SuggestionFixture::suggest(Json payload, SuggestionShape shape) {
    StorySuggestionDraft draft;
    draft.workId = work.id;
    draft.chapterId = shape.chapterId;
    draft.kind = shape.kind;
    draft.targetType = shape.targetType;
    draft.targetId = shape.targetId;
    draft.prompt = shape.prompt;
    draft.payload = payload;
    draft.sourceContentHash = shape.contextHash;
    const StorySuggestion created = blockingWait(repo->createSuggestion(draft));
    // "proposed" is left as inserted; any other status is forced in.
    if (shape.status != QStringLiteral("proposed")) setStatus(created.id, shape.status);
    return created.id;
}

void SuggestionFixture::setStatus(const QString &id, const QString &status) {
    fx.exec(QStringLiteral("UPDATE story_suggestions SET status = ? WHERE id = ?"), {SqlValue(status), SqlValue(id)});
}

StorySuggestion SuggestionFixture::row(const QString &id) { return blockingWait(repo->getSuggestionOrThrow(id)); }

QString SuggestionFixture::apply(const QString &id, StorySuggestionApplyHooks hooks) {
    return failureOf(repo->applySuggestion(id, hooks));
}

SuggestionShape SuggestionFixture::boundTo(const StoryChapter &c) {
    SuggestionShape shape;
    shape.kind = QStringLiteral("ai_analyzeChapter");
    shape.chapterId = c.id;
    shape.targetId = c.id;
    // Takes the hash from the stored chapter, so a stale copy in `c` does no harm.
    shape.contextHash = fx.chapter(c.id).contentHash;
    return shape;
}

} // namespace inkvale::test
