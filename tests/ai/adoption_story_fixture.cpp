/*
 * Sets up a one-chapter story in a database and gives tests short blocking calls to propose
 * suggestions, adopt them, roll the run back and compare the stored rows. The constructor fills in
 * the ids that the other methods rely on. A test hands a payload from one of the builders to
 * propose, passes the returned id to adopt, and then reads status, items or dumpStory. Each
 * repository call goes through blockingWait, so one step has finished before the next begins.
 */
#include "adoption_story_fixture.h"

#include "app/platform/app_tasks.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_suggestions_table.h"
#include "features/story/data/chapter_document_store_factory.h"
#include "features/story/data/story_suggestion_draft.h"
#include "features/story/domain/world_graph.h"

namespace inkvale::test {

// The builders' evidence quotes are pieces of these lines: 林舟推开木门, 沈雁站在码头 and 黑潮会的船停在暗礁外.
// Rewording a line means changing its quote too, or the evidence would cite words the chapter does
// not have.
QString adoptionChapterText() {
    return QStringLiteral(
        "# 夜航\n\n"
        "林舟推开木门，海风吹进来。\n"
        "沈雁站在码头，说他来晚了。\n"
        "黑潮会的船停在暗礁外。\n"
        "他们说起筑基与金丹的差别。\n"
        "沉船上的铜铃终于响了。\n");
}

AdoptionStory::AdoptionStory() : clock(std::make_shared<ManualClock>()) {
    // Set before anything is written, so the adopter and the calls made here through
    // story.repository share one manual clock with the runs repository.
    story.repository = std::make_shared<StoryRepository>(story.database, createPlatformChapterDocumentStore(), clock);
    runs = std::make_shared<WholeBookAnalysisRepository>(story.database, clock);
    adopter = std::make_shared<BookAnalysisAutoAdopter>(story.repository, runs);
    work = story.newWork(QStringLiteral("雾港"));
    chapter = story.addChapter(work, QStringLiteral("夜航"), adoptionChapterText());
    leadCharacter = story.addBlock(work, QStringLiteral("character"), QStringLiteral("林舟"), QStringLiteral("船医"),
                                   Json{{"roleTier", "lead"}});
    story.addBlock(work, QStringLiteral("character"), QStringLiteral("沈雁"), QStringLiteral("旧友"),
                   Json{{"roleTier", "secondary_lead"}});
    // The lane needs both the lead's block and this graph, so it comes last of the three. 沈雁 gets
    // a block but no lane.
    bond = blockingWait(story.repository->createEmptyBondGraph(work)).id;
    leadLane = blockingWait(story.repository->addBondCharacterColumn(leadCharacter, bond, work)).id;
    world = blockingWait(story.repository->createWorldGraphSeed(work, QStringLiteral("zh"))).id;
    // Factions and power stages on, as in a sample work: a run may write them.
    setWorldCategories(true);
    WholeBookAnalysisPreflight preflight;
    preflight.workId = work;
    preflight.totalChapters = 1;
    runId = blockingWait(runs->createRun(preflight, work)).id;
}

// Rewrites the stored payload with only the two switches changed, so its other keys survive; an
// unreadable payload starts again from an empty object. The row must exist already, as rows.at(0,
// 0) is read unchecked, so world has to be set before the first call.
void AdoptionStory::setWorldCategories(bool on) {
    const SqlRows rows = blockingWait(
        story.database->select(QStringLiteral("SELECT payload_json FROM story_graphs WHERE id = ?"), {SqlValue(world)}));
    Json payload = json::tryParse(rows.at(0, 0).text()).value_or(Json::object());
    payload["factionEnabled"] = on;
    payload["growthEnabled"] = on;
    story.exec(QStringLiteral("UPDATE story_graphs SET payload_json = ? WHERE id = ?"), {SqlValue(json::dump(payload)), SqlValue(world)});
}

// Takes the hash from the stored row at each call, so evidence built before a chapter edit keeps
// the older sourceVersion. A chapter without a hash gives an empty string. The default quote has
// six characters and gives offsets 0 to 6.
Json AdoptionStory::evidence(const QString &quote) const {
    const StoryChapter row = blockingWait(story.repository->getChapterOrThrow(chapter));
    return Json{{"kind", "chapterRange"},
                {"sourceId", json::toStd(chapter)},
                {"sourceVersion", json::toStd(row.contentHash.value_or(QString()))},
                {"startOffset", 0},
                {"endOffset", quote.size()},
                {"excerptSummary", json::toStd(quote)}};
}

// Only stores the suggestion; nothing is adopted yet. The content hash is the one at this moment,
// so a test that edits the chapter between propose and adopt gets a suggestion bound to the
// earlier text.
QString AdoptionStory::propose(Json payload, const QString &targetType, std::optional<QString> targetId,
                               const QString &kind) {
    StorySuggestionDraft draft;
    draft.workId = work;
    draft.chapterId = chapter;
    draft.kind = kind;
    draft.targetType = targetType;
    draft.targetId = targetId;
    draft.payload = payload;
    draft.sourceContentHash = story.contentHash(chapter);
    return blockingWait(story.repository->createSuggestion(draft)).id;
}

// The name becomes the title, so passing 林舟 or 沈雁 asks for a character the constructor has already
// made, and any other name for a new one. The evidence is the default quote whatever the name.
Json AdoptionStory::characterCreate(const QString &name) const {
    return Json{{"mode", "character_block_create"}, {"blockKind", "character"}, {"analysisRoleTier", "major"},
                {"analysisImportance", "核心"},       {"identityAmbiguous", false}, {"title", json::toStd(name)},
                {"summary", "新出场的人物"},          {"evidence", evidence()},
                {"payload", Json{{"roleTier", "supporting"}, {"aliases", Json::array()}, {"tags", Json::array()}}}};
}

// The participant is given by name, not by id; it has to match the title of the lead's block.
Json AdoptionStory::eventCreate(const QString &title) const {
    return Json{{"mode", "block_create"}, {"blockKind", "event"},    {"title", json::toStd(title)},
                {"summary", "码头上的事"}, {"evidence", evidence()}, {"payload", Json{{"participantNames", {"林舟"}}}}};
}

// Relies on the faction switch that the constructor turns on; setWorldCategories(false) gives the
// opposite setting for the same payload.
Json AdoptionStory::factionCreate(const QString &name, const QString &region) const {
    return Json{{"mode", "faction_create"},      {"blockKind", "world_rule"}, {"category", "faction"},
                {"analysisImportance", "high"},  {"title", json::toStd(name)}, {"summary", "海上势力"},
                {"regionName", json::toStd(region)}, {"alignment", "unknown"}, {"influence", 50},
                {"evidence", evidence(QStringLiteral("黑潮会的船停在暗礁外"))}};
}

// The primary side is fixed to 林舟, the one character with a lane in the bond graph. With 沈雁 as the
// name, the other side has a block but no lane; with an unknown name it has neither.
Json AdoptionStory::relationship(const QString &name, const QString &type, const QString &state) const {
    return Json{{"mode", "relationship_review"},
                {"primaryCharacterName", "林舟"},
                {"secondaryCharacterName", json::toStd(name)},
                {"relationshipIdentityAmbiguous", false},
                {"relationshipType", json::toStd(type)},
                {"currentState", json::toStd(state)},
                {"relationshipSummary", "码头重逢"},
                {"relationshipChange", "疏远"},
                {"eventType", "冲突"},
                {"title", "迟到"},
                {"summary", "沈雁责怪林舟来晚"},
                {"impact", "关系紧张"},
                {"evidence", evidence(QStringLiteral("沈雁站在码头"))}};
}

StoryChapter AdoptionStory::chapterRow() { return blockingWait(story.repository->getChapterOrThrow(chapter)); }

// The word count is replaced in a local copy of the row only. adopt(ids, 50000) shows the adopter
// a chapter of 50,000 words while the stored row keeps its own count.
AutoAdoptOutcome AdoptionStory::adopt(const QStringList &ids, std::optional<qint64> wordCount) {
    StoryChapter row = chapterRow();
    if (wordCount) row.wordCount = *wordCount;
    return blockingWait(adopter->adopt(row, runId, ids));
}

// Works on the run, not on single suggestions: adopt calls made earlier in a test all carry this
// runId.
RollbackReport AdoptionStory::rollback() { return blockingWait(adopter->rollbackRun(runId)); }

QList<AiAnalysisRunItem> AdoptionStory::items() { return blockingWait(runs->listItems(runId)); }

QString AdoptionStory::status(const QString &suggestionId) {
    return blockingWait(story.repository->getSuggestionOrThrow(suggestionId)).status;
}

// Gives a text that can be compared before and after a step. Ids are kept, so a row deleted and
// made again under a new id shows up as a difference.
QString AdoptionStory::dumpStory() {
    static const QStringList tables = {
        QStringLiteral("story_works"),       QStringLiteral("story_chapters"),   QStringLiteral("story_chapter_cards"),
        QStringLiteral("story_blocks"),      QStringLiteral("story_graphs"),     QStringLiteral("story_graph_nodes"),
        QStringLiteral("story_graph_edges")};
    // Update times, the summary's included, are stamped anew by every write.
    static const QStringList ignored = {QStringLiteral("revision"), QStringLiteral("updated_at"),
                                        QStringLiteral("summary_updated_at")};
    QString out;
    for (const QString &table : tables) {
        const SqlRows rows = blockingWait(story.database->select(
            QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table)));
        out += QStringLiteral("== %1\n").arg(table);
        for (qsizetype row = 0; row < rows.size(); ++row) {
            QStringList values;
            for (int column = 0; column < rows.columnCount(); ++column) {
                // Columns are skipped by name in every table. A time stored inside a JSON column
                // is still printed.
                if (ignored.contains(rows.columns().at(column))) continue;
                values << rows.columns().at(column) + QLatin1Char('=') + rows.at(row, column).toDisplayString();
            }
            out += values.join(QStringLiteral(" | ")) + QLatin1Char('\n');
        }
    }
    return out;
}

} // namespace inkvale::test
