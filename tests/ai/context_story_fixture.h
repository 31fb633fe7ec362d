#pragma once

#include "data/database/app_database.h"
#include "data/database/story_blocks_table.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_works_table.h"
#include "features/story/domain/story_graph_bundle.h"
#include "features/ai/data/context_assembler.h"
#include "features/story/data/story_repository.h"
#include "shared/data/json_support.h"

#include "test_support.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

namespace inkvale::test {

// A story repository over a real database file and real chapter files, with short ways to
// lay out a work for the context assembler.
class ContextStory {
public:
    ContextStory();
    ~ContextStory();

    QString newWork(const QString &title, const QString &summary = {});
    // A chapter with a body file; the summary when one is given.
    QString addChapter(const QString &workId, const QString &title, const QString &markdown,
                       const QString &summary = {}, bool preface = false);
    QString addBlock(const QString &workId, const QString &kind, const QString &title, const QString &summary,
                     const Json &payload, const QString &sourceType = QStringLiteral("manual"));
    QString addGraph(const QString &workId, const QString &kind, const Json &payload = Json::object());
    QString addNode(const QString &graphId, const QString &nodeType, const QString &label, const Json &payload,
                    qint64 sortOrder, std::optional<QString> blockId = std::nullopt);
    // A suggestion of kind "outline" for the chapter, created at `createdAt`.
    void addOutlineSuggestion(const QString &workId, const QString &chapterId, const QString &status,
                              const QString &contextHash, const Json &payload, qint64 createdAt);
    QString contentHash(const QString &chapterId);
    qint64 sortOrder(const QString &chapterId);
    void exec(const QString &sql, const SqlArgs &args = {});
    qint64 count(const QString &sql, const SqlArgs &args = {});
    // Every row the queries give, one line per row, for before-and-after comparisons.
    QString rows(const QStringList &queries);
    // storyRollbackRows of this database.
    QString rollbackRows();

    AssembledContext assemble(const QString &workId, const QString &chapterId, const ContinuePromptConfig &config,
                              bool analysisMode = false);

    TempDataRoot root;
    std::shared_ptr<AppDatabase> database;
    std::shared_ptr<StoryRepository> repository;
};

// Every row the queries give, one line per row, cells joined by '|'.
QString storyRows(AppDatabase &database, const QStringList &queries);
// The story of the database as a rollback must leave it: every row of the story tables (works,
// chapters, their cards, blocks, graphs, nodes, edges and projections) but the times rows were
// last touched and their revisions.
QString storyRollbackRows(AppDatabase &database);
// The rows only one of two such dumps holds ("- " expected, "+ " actual), for a readable failure.
std::string storyRowsDiff(const QString &expected, const QString &actual);

// One line per block (key, label, priority, flags, count, loaded, tokens) followed by its
// content, then the dropped labels and the totals; ids replaced by their names.
QString describeContext(const AssembledContext &context, const QHash<QString, QString> &names = {});

// A body of exactly `length` UTF-16 units: the opening, then a repeated plain sentence.
QString contextBody(const QString &opening, qsizetype length);

} // namespace inkvale::test
