/*
 * These tests run relationship suggestions through the repository's apply step and read back what
 * was stored. A world object sets up one work with a graph, characters, a lane and three events;
 * payload or update then builds the JSON body, suggest stores it as a suggestion bound to the
 * chapter, and apply returns the failure text, empty on success. The tests share the world's
 * helpers but no state, as each builds its own world, and the refusal test builds one for each
 * case. Because an update names the revision it was made from, the moment at which a body is built
 * matters as much as its content.
 */
#include "shared_kit_test_support.h"
#include "outline_apply_test_support.h"

#include "data/database/story_blocks_table.h"
#include "data/database/story_graphs_table.h"
#include "features/story/domain/story_graph_bundle.h"
#include "features/story/domain/story_character_profile.h"

#include <gtest/gtest.h>

#include <functional>

using namespace inkvale;
using namespace inkvale::test;

namespace {

// A work with one relationship graph: 林月 has a lane holding this chapter's AI event, an
// event the author made for this chapter and one of another chapter; 周舟 (a lead) and 阿青
// (a supporting character) have none.
class RelationshipWorld {
public:
    // The order matters. The lane needs its character and graph, and the AI event is applied
    // before the author's event exists, because a suggestion that names no target is refused once
    // the lane has an event for the chapter.
    RelationshipWorld() {
        graph = blockingWait(s.repo->createEmptyBondGraph(s.work.id));
        linYue = character(QStringLiteral("林月"), StoryCharacterRoleTier::secondaryLead);
        zhouZhou = character(QStringLiteral("周舟"), StoryCharacterRoleTier::lead);
        aQing = character(QStringLiteral("阿青"), StoryCharacterRoleTier::supporting);
        lane = blockingWait(s.repo->addBondCharacterColumn(linYue, graph.id, s.work.id));
        // These are the same state, summary and type that payload sends by default, so a default
        // suggestion for 林月 agrees with what the lane already holds.
        blockingWait(s.repo->updateBondCharacter(QStringLiteral("信任"), lane.id, QStringLiteral("互相扶持"),
                                                 QStringLiteral("朋友")));
        const QString first = suggest(payload(Json{{"title", "初遇"}}));
        // A constructor cannot use gtest's ASSERT macros, as they return from the function, so a
        // failed setup throws instead and no test goes on with half a world.
        if (!apply(first).isEmpty()) throw std::runtime_error("arranging failed");
        aiEvent = nodeLabelled(QStringLiteral("初遇"));
        authorEvent = authorsEvent(QStringLiteral("争执"), s.chapter.id);
        otherChapterEvent = authorsEvent(QStringLiteral("旧事"), QStringLiteral("another-chapter"));
    }

    // Without a workId the character joins the world's own work. The refusal cases pass another id
    // to get a character that exists but belongs elsewhere.
    QString character(const QString &name, StoryCharacterRoleTier tier, std::optional<QString> workId = {}) {
        StoryCharacterDraft draft;
        draft.characterName = name;
        draft.roleTier = tier;
        return blockingWait(s.repo->saveCharacter(draft, workId.value_or(s.work.id))).id;
    }

    // The chapter id goes only into the event's JSON, which is why a made-up one such as
    // "another-chapter" will do.
    StoryGraphNode authorsEvent(const QString &title, const QString &chapterId) {
        const StoryGraphNode event = blockingWait(s.repo->addBondEventNode(lane.id, graph.id, s.work.id));
        blockingWait(s.repo->updateBondEvent(QStringLiteral("作者写的"), event.id,
                                             Json{{"sourceChapterId", json::toStd(chapterId)}}, title));
        // The node is read again because event was returned before the title and chapter were
        // written.
        return storedNode(s.fx.db(), event.id);
    }

    // Lanes and events are nodes of the same graph, so the type is matched along with the label.
    // The first match wins, and a missing node throws rather than handing back an empty one.
    StoryGraphNode nodeLabelled(const QString &title, const QString &type = QStringLiteral("bond_event")) {
        for (const StoryGraphNode &node : blockingWait(s.repo->getGraphBundle(graph.id)).nodes) {
            if (node.label == title && node.nodeType == type) return node;
        }
        throw std::runtime_error("no such event");
    }

    // Node and block are both read afresh by id, so an old copy of a node still leads to the
    // current summary and revision. The node must still exist and have a block, since both results
    // are dereferenced directly.
    StoryBlock blockOf(const StoryGraphNode &node) {
        return *blockingWait(s.repo->getBlock(*storedNode(s.fx.db(), node.id).blockId));
    }

    // Builds a complete body that names no target event. Overrides replace whole top-level values
    // and are not merged: an evidence override with only a sourceId leaves no sourceVersion or
    // excerptSummary behind.
    Json payload(Json overrides = Json::object()) {
        Json result{{"mode", "relationship_review"},
                    {"secondaryCharacterName", "林月"},
                    {"title", "夜谈"},
                    {"summary", "两人彻夜长谈。"},
                    {"evidence", {{"sourceId", json::toStd(s.chapter.id)},
                                  {"sourceVersion", json::toStd(*s.chapter.contentHash)},
                                  {"excerptSummary", "长谈"}}},
                    {"relationshipType", "朋友"},
                    {"currentState", "信任"},
                    {"relationshipSummary", "互相扶持"},
                    {"eventType", "对话"},
                    {"impact", " 加深 "},
                    {"relationshipChange", "+1"},
                    {"rhythmNodeId", "beat-7"}};
        for (auto it = overrides.begin(); it != overrides.end(); ++it) {
            // A null override means that the key is left out, not that a JSON null is sent. This
            // is how a case can drop secondaryCharacterName altogether.
            if (it->is_null()) {
                result.erase(it.key());
            } else {
                result[it.key()] = it.value();
            }
        }
        return result;
    }

    // An update of the event as it stands now.
    Json update(const StoryGraphNode &event, Json overrides = Json::object()) {
        // The revision is the one stored at the time of this call. A body kept while the event is
        // written again goes stale, which the update test relies on.
        Json result{{"bondEventNodeId", json::toStd(event.id)}, {"expectedTargetRevision", blockOf(event).revision}};
        // Overrides come after the target and revision so that a case can replace either. The
        // merged object then passes through payload, which fills in the remaining fields.
        for (auto it = overrides.begin(); it != overrides.end(); ++it) result[it.key()] = it.value();
        return payload(result);
    }

    QString suggest(Json body) {
        // The shape ties the suggestion to the world's chapter; kind and targetType then mark it
        // as a relationship suggestion.
        SuggestionShape shape = s.boundTo(s.chapter);
        shape.kind = QStringLiteral("relationship_extract");
        shape.targetType = QStringLiteral("relationship");
        return s.suggest(body, shape);
    }

    // The flag stands for an author having looked at the suggestion. It is off by default, so a
    // test must ask for the reviewed path.
    QString apply(const QString &id, bool authorReviewed = false) {
        return failureOf(s.repo->applySuggestion(id, authorReviewed));
    }

    SuggestionFixture s;
    StoryGraph graph;
    QString linYue;
    QString zhouZhou;
    QString aQing;
    // These nodes are copies from construction time. Their ids stay good, but payloads and
    // revisions have to be fetched again after an apply.
    StoryGraphNode lane;
    StoryGraphNode aiEvent;
    StoryGraphNode authorEvent;
    StoryGraphNode otherChapterEvent;
};

TEST(RelationshipReviewApplyTest, CreatesTheLaneItsStateAndTheChaptersEvent) {
    RelationshipWorld w;
    // 林月 already has an event for this chapter, yet this one is accepted: the limit of one event
    // per chapter counts within a lane, and 周舟 has no lane so far.
    const QString id = w.suggest(w.payload(Json{{"secondaryCharacterName", " 周舟 "}, {"relationshipType", "对手"}}));
    ASSERT_EQ(w.apply(id), QString());
    EXPECT_EQ(w.s.row(id).status, QStringLiteral("applied"));

    // Finding the lane under the bare name shows that the spaces around " 周舟 " were trimmed.
    const StoryGraphNode lane = w.nodeLabelled(QStringLiteral("周舟"), QStringLiteral("bond_character"));
    const Json lanePayload = Json::parse(lane.payloadJson.toStdString());
    EXPECT_EQ(lanePayload.value("origin", ""), "ai");
    EXPECT_EQ(lanePayload.value("relationshipType", ""), "对手");
    EXPECT_EQ(lanePayload.value("currentState", ""), "信任");
    EXPECT_EQ(lanePayload.value("stateSourceChapterId", ""), json::toStd(w.s.chapter.id));

    const StoryGraphNode event = w.nodeLabelled(QStringLiteral("夜谈"));
    // An event keeps its details in the block's payload, while a lane's state, checked above, sits
    // in the payload of the graph node itself.
    const StoryBlock block = w.blockOf(event);
    const Json stored = Json::parse(block.payloadJson.toStdString());
    // This link is what places the event in the new lane.
    EXPECT_EQ(stored.value("characterGraphNodeId", ""), json::toStd(lane.id));
    EXPECT_EQ(stored.value("origin", ""), "ai");
    EXPECT_EQ(stored.value("description", ""), "两人彻夜长谈。");
    // Unlike the character name, the impact text is stored with its spaces.
    EXPECT_EQ(stored.value("impact", ""), " 加深 ");
    EXPECT_EQ(stored.value("sourceChapterId", ""), json::toStd(w.s.chapter.id));
    EXPECT_EQ(stored.value("sourceContentHash", ""), json::toStd(*w.s.chapter.contentHash));
    EXPECT_EQ(stored.value("sourceSuggestionId", ""), json::toStd(id));
    EXPECT_EQ(stored["evidence"].value("excerptSummary", ""), "长谈");
    EXPECT_EQ(stored.value("rhythmNodeId", ""), "beat-7");
    EXPECT_EQ(block.summary, QStringLiteral("两人彻夜长谈。"));
}

TEST(RelationshipReviewApplyTest, RefusalsInStepOrderLeaveNothingBehind) {
    // Refusals are told in the interface language.
    const inkvale::test::LocaleScope chinese(QStringLiteral("zh"));
    struct Case {
        const char *name;
        // The body is built inside the finished world, after arrange has run, so it can use real
        // ids and revisions.
        std::function<Json(RelationshipWorld &)> payload;
        const char *message;
        std::function<void(RelationshipWorld &)> arrange = {};
    };
    // Messages that several cases expect are named here; those expected once stand in the table.
    // The table follows the order of the checks, so a body with several faults must report the
    // earliest.
    const char *ambiguous = "Relationship identity is ambiguous; choose a verified character lane.";
    const char *unnamed = "Relationship event needs a named character and evidence.";
    const char *changed = "Bond event changed since analysis; regenerate.";
    const char *noLane = "Select an existing, unambiguous character lane first.";
    const char *oneGraph = "Select a single existing relationship graph first.";
    const Case cases[] = {
        {"ambiguous before anything else",
         [](RelationshipWorld &w) {
             // The blank title and the evidence that is no object would each be refused as well,
             // but the ambiguity has to be reported first.
             return w.payload(Json{{"relationshipIdentityAmbiguous", true}, {"title", ""}, {"evidence", 1}});
         },
         ambiguous},
        {"no name or id",
         [](RelationshipWorld &w) { return w.payload(Json{{"secondaryCharacterName", " "}}); }, unnamed},
        {"no title", [](RelationshipWorld &w) { return w.payload(Json{{"title", " "}}); }, unnamed},
        {"evidence of another chapter",
         [](RelationshipWorld &w) { return w.payload(Json{{"evidence", {{"sourceId", "another-chapter"}}}}); },
         "Relationship evidence does not match this chapter."},
        {"no relationship graph", [](RelationshipWorld &w) { return w.payload(); }, oneGraph,
         [](RelationshipWorld &w) { w.s.fx.exec(QStringLiteral("DELETE FROM story_graphs")); }},
        {"two relationship graphs", [](RelationshipWorld &w) { return w.payload(); }, oneGraph,
         [](RelationshipWorld &w) { blockingWait(w.s.repo->createEmptyBondGraph(w.s.work.id)); }},
        {"lane removed", [](RelationshipWorld &w) { return w.payload(Json{{"characterGraphNodeId", "gone"}}); },
         "Relationship lane was removed; regenerate analysis."},
        {"two lanes by label", [](RelationshipWorld &w) { return w.payload(Json{{"title", "新事"}}); }, noLane,
         [](RelationshipWorld &w) {
             // The twin needs a character of its own to get a second lane, and a lead may have
             // one.
             const QString twin = w.character(QStringLiteral("林月二"), StoryCharacterRoleTier::lead);
             const StoryGraphNode other = blockingWait(w.s.repo->addBondCharacterColumn(twin, w.graph.id, w.s.work.id));
             // The label is changed directly in the table. With its leading space it differs from
             // 林月 as text and still counts as the same name, so two lanes match.
             w.s.fx.exec(QStringLiteral("UPDATE story_graph_nodes SET label = ' 林月' WHERE id = ?"), {SqlValue(other.id)});
         }},
        {"lane identity changed",
         [](RelationshipWorld &w) {
             // The lane exists and belongs to 林月, while the block id names 周舟. Neither id is wrong
             // alone; the refusal comes from the pair.
             return w.payload(Json{{"characterGraphNodeId", json::toStd(w.lane.id)},
                                   {"characterBlockId", json::toStd(w.zhouZhou)}});
         },
         "Relationship lane identity changed; review the character mapping."},
        {"a second event for the chapter", [](RelationshipWorld &w) { return w.payload(); },
         "This chapter already has a relationship event. Review or update it."},
        {"target of another chapter", [](RelationshipWorld &w) { return w.update(w.otherChapterEvent); },
         "The target event is missing or belongs to another chapter."},
        {"revision missing",
         [](RelationshipWorld &w) {
             Json body = w.update(w.aiEvent);
             // update puts the revision in, so it has to be taken out again to test a target
             // without one.
             body.erase("expectedTargetRevision");
             return body;
         },
         changed},
        {"revision as a decimal",
         [](RelationshipWorld &w) {
             // The value is right but its JSON type is floating point, such as 2.0 for 2. Equality
             // of value is not enough; an integer is required.
             return w.update(w.aiEvent, Json{{"expectedTargetRevision", double(w.blockOf(w.aiEvent).revision)}});
         },
         changed},
        {"revision moved on",
         [](RelationshipWorld &w) {
             // One below the current revision looks like an analysis made before the event's
             // latest write.
             return w.update(w.aiEvent, Json{{"expectedTargetRevision", w.blockOf(w.aiEvent).revision - 1}});
         },
         changed},
        {"author's event without review", [](RelationshipWorld &w) { return w.update(w.authorEvent); },
         "Author-owned relationship event requires review."},
        {"target without a lane",
         [](RelationshipWorld &w) { return w.update(w.aiEvent, Json{{"secondaryCharacterName", "周舟"}}); },
         "The target relationship lane is missing."},
        {"new lane without a type",
         [](RelationshipWorld &w) {
             // 周舟 has no lane, so this body would have to create one, and a blank type counts as
             // no type.
             return w.payload(Json{{"secondaryCharacterName", "周舟"}, {"relationshipType", " "}});
         },
         "Creating a relationship from analysis requires relationshipType and currentState."},
        {"unknown character", [](RelationshipWorld &w) { return w.payload(Json{{"secondaryCharacterName", "无名"}}); },
         noLane},
        {"character of another work",
         [](RelationshipWorld &w) {
             const StoryWork other = w.s.fx.newWork(QStringLiteral("Other"));
             const QString stranger = w.character(QStringLiteral("外人"), StoryCharacterRoleTier::lead, other.id);
             // With the name left out, the character can be found only by its block id, which
             // leads to the other work.
             return w.payload(Json{{"secondaryCharacterName", nullptr}, {"characterBlockId", json::toStd(stranger)}});
         },
         "Relationship character belongs to another work."},
        {"supporting character", [](RelationshipWorld &w) { return w.payload(Json{{"secondaryCharacterName", "阿青"}}); },
         "人物关系只允许引用主角或次主角。"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh world for each case keeps one arrangement, such as the deleted graphs, from
        // reaching the next.
        RelationshipWorld w;
        if (c.arrange) c.arrange(w);
        const QString id = w.suggest(c.payload(w));
        // Taken after arranging and suggesting, so a difference can come only from apply.
        const QString before = storyTables(w.s.fx.db());
        EXPECT_EQ(w.apply(id), QString::fromUtf8(c.message));
        EXPECT_EQ(storyTables(w.s.fx.db()), before);
        // A refused suggestion stays accepted instead of turning applied.
        EXPECT_EQ(w.s.row(id).status, QStringLiteral("accepted"));
    }
}

TEST(RelationshipReviewApplyTest, UpdatesTheTargetEventOnceAndOnlyWhenItDiffers) {
    RelationshipWorld w;
    const qint64 revision = w.blockOf(w.aiEvent).revision;
    // This body is used twice. It carries the revision from before the first apply, which makes
    // the second use stale.
    const Json body = w.update(w.aiEvent, Json{{"summary", "误会解开。"}, {"currentState", "和好"}});
    ASSERT_EQ(w.apply(w.suggest(body)), QString());
    const StoryBlock updated = w.blockOf(w.aiEvent);
    EXPECT_EQ(updated.summary, QStringLiteral("误会解开。"));
    EXPECT_EQ(updated.revision, revision + 1);
    EXPECT_EQ(Json::parse(storedNode(w.s.fx.db(), w.lane.id).payloadJson.toStdString()).value("currentState", ""), "和好");
    // The same update proposed again now names a revision that has moved on.
    EXPECT_EQ(w.apply(w.suggest(body)), QStringLiteral("Bond event changed since analysis; regenerate."));

    // Nothing to change on the event: it is not written, the lane state still is, and the
    // suggestion counts as applied.
    const QString same = w.suggest(w.update(w.aiEvent, Json{{"summary", " 误会解开。 "}, {"currentState", "亲密"}}));
    ASSERT_EQ(w.apply(same), QString());
    EXPECT_EQ(w.s.row(same).status, QStringLiteral("applied"));
    // Still one above the starting revision: the first update raised it and this one did not.
    EXPECT_EQ(w.blockOf(w.aiEvent).revision, revision + 1);
    EXPECT_EQ(Json::parse(storedNode(w.s.fx.db(), w.lane.id).payloadJson.toStdString()).value("currentState", ""), "亲密");
}

TEST(RelationshipReviewApplyTest, AnAuthorsEventIsUpdatedOnlyFromReviewAndStaysTheAuthors) {
    RelationshipWorld w;
    // One suggestion serves both attempts, so the refusal must leave it fit to be applied after
    // review.
    const QString id = w.suggest(w.update(w.authorEvent));
    EXPECT_EQ(w.apply(id), QStringLiteral("Author-owned relationship event requires review."));
    ASSERT_EQ(w.apply(id, true), QString());
    const StoryBlock block = w.blockOf(w.authorEvent);
    EXPECT_EQ(block.title, QStringLiteral("夜谈"));
    const Json stored = Json::parse(block.payloadJson.toStdString());
    // The event takes the suggestion's title and records its id, but its origin does not turn to
    // "ai".
    EXPECT_EQ(stored.value("origin", ""), "manual");
    EXPECT_EQ(stored.value("sourceSuggestionId", ""), json::toStd(id));
}

} // namespace
