#pragma once

#include "features/story/domain/foreshadowing.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>

namespace inkvale {

class ReaderLocalStateRepository;
class StoryRepository;
struct StoryChapter;
struct StorySuggestion;

// What one load of the foreshadowing board found.
struct ForeshadowingBoardData {
    // Newest thread first.
    QList<ForeshadowingEntry> entries;
    // Chapter id to "Chapter 3 Title".
    QHash<QString, QString> chapterLabels;
    // Threads this load's annotation import created.
    int importedCount = 0;
    // Entries whose quoted text is no longer in its chapter.
    QSet<QString> staleEntryIds;
    QList<ForeshadowingAuditItem> auditItems;

    bool isEmpty() const { return entries.isEmpty(); }
};

// The unresolved and resolved threads of the newest whole-book analysis.
struct ForeshadowingModelThreads {
    QStringList unresolved;
    QStringList resolved;

    // From suggestions newest first: the first "ai_analyzeBook" one whose payload holds an
    // object under "foreshadowingOverview". Items become text and blank ones are left out
    // (kept ones are not trimmed); a value of "unresolved" or "resolved" that is no list
    // stops the reading there.
    static ForeshadowingModelThreads fromSuggestions(const QList<StorySuggestion> &suggestions);
};

// "Chapter 3 Title": the chapter's place (sort order + 1) and trimmed title.
QString foreshadowingChapterLabel(const StoryChapter &chapter);

// The board's load: imports the reader's underlines (a failure counts as none imported),
// reads the threads and the chapters, finds the stale quotes, reads the model's threads (a
// failure gives none) and audits. A failed read of the threads, the chapters or a chapter's
// text fails the load. Quotes are looked up only in the work's own chapters, each read once.
QCoro::Task<ForeshadowingBoardData> loadForeshadowingBoard(std::shared_ptr<StoryRepository> repository,
                                                           std::shared_ptr<ReaderLocalStateRepository> readerState,
                                                           QString workId);

} // namespace inkvale
