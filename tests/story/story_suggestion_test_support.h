#pragma once

#include "story_test_support.h"

#include "app/platform/app_tasks.h"
#include "data/database/story_suggestions_table.h"
#include "features/story/data/story_suggestion_draft.h"
#include "manual_clock.h"

#include <memory>

namespace inkvale::test {

// What a test suggestion is made of; the defaults give a free (not source-bound) one.
struct SuggestionShape {
    QString kind = QStringLiteral("ai_continueWriting");
    std::optional<QString> chapterId;
    QString targetType = QStringLiteral("chapter");
    std::optional<QString> targetId;
    std::optional<QString> contextHash;
    Json prompt = Json::object();
    // Set directly after the insert, so arranging never runs the status rules.
    QString status = QStringLiteral("accepted");
};

// A task run on its own; `error` is the failure's message (a state error) or code (any
// other AppException) once it has finished.
struct TaskOutcome {
    bool done = false;
    QString error;
};

// The failure text of a task as TaskOutcome reports it; empty when it succeeded.
QString failureOf(QCoro::Task<> task);
std::shared_ptr<TaskOutcome> startCapturing(QCoro::Task<> task);
// The task without its result, for failureOf.
template <typename T>
QCoro::Task<> discard(QCoro::Task<T> task) {
    co_await std::move(task);
}

// A story fixture on a manual clock with one work and one chapter holding `body`.
class SuggestionFixture {
public:
    SuggestionFixture();

    StoryChapter addChapter(const QString &workId, const QString &body);
    void save(const QString &chapterId, const QString &body);
    QString body(const StoryChapter &chapter) const;
    bool bodyExists(const StoryChapter &chapter) const;

    QString suggest(Json payload, SuggestionShape shape = {});
    void setStatus(const QString &id, const QString &status);
    StorySuggestion row(const QString &id);
    QString apply(const QString &id, StorySuggestionApplyHooks hooks = {});
    // A suggestion bound to the chapter's current text (kind "ai_analyzeChapter").
    SuggestionShape boundTo(const StoryChapter &chapter);

    StoryFixture fx;
    std::shared_ptr<ManualClock> clock;
    StoryRepository *repo = nullptr;
    StoryWork work;
    StoryChapter chapter;
};

} // namespace inkvale::test
