#pragma once

#include "context_story_fixture.h"
#include "manual_clock.h"

#include "data/database/ai_analysis_run_items_table.h"
#include "features/ai/data/book_analysis_auto_adopter.h"
#include "features/ai/data/whole_book_analysis_repository.h"
#include "features/ai/domain/auto_adopt_outcome.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace inkvale::test {

// A work with one analysed chapter on a real database file and chapter files, a world graph,
// a relationship graph with the lead's lane, a manual clock and a whole-book run, with the
// runs repository and the adopter over them.
struct AdoptionStory {
    AdoptionStory();

    // Evidence from this chapter's current text.
    Json evidence(const QString &quote = QStringLiteral("林舟推开木门")) const;
    // A proposed suggestion of the chapter, bound to its current text.
    QString propose(Json payload, const QString &targetType = QStringLiteral("block"),
                    std::optional<QString> targetId = std::nullopt,
                    const QString &kind = QStringLiteral("ai_analyzeChapter"));
    // Payloads the mapper would write.
    Json characterCreate(const QString &name) const;
    Json eventCreate(const QString &title) const;
    Json factionCreate(const QString &name, const QString &region) const;
    Json relationship(const QString &name, const QString &type, const QString &state) const;

    StoryChapter chapterRow();
    AutoAdoptOutcome adopt(const QStringList &ids, std::optional<qint64> wordCount = std::nullopt);
    RollbackReport rollback();
    QList<AiAnalysisRunItem> items();
    QString status(const QString &suggestionId);
    // Every row of the story tables, ids as they are, revisions and update times left out.
    QString dumpStory();

    // The world graph's faction and growth switches, both at once.
    void setWorldCategories(bool on);
    ContextStory story;
    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<WholeBookAnalysisRepository> runs;
    std::shared_ptr<BookAnalysisAutoAdopter> adopter;
    QString work;
    QString chapter;
    QString leadCharacter;
    QString bond;
    QString leadLane;
    QString world;
    QString runId;
};

// The analysed chapter's body.
QString adoptionChapterText();

} // namespace inkvale::test
