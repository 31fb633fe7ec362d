/*
 * Builds the blocks on characters, relationships, world settings, factions and growth stages. They
 * share one pattern: gather candidates, drop what is disabled or does not belong, put the most
 * relevant first, write up to the configured count and add a line with the number left out. That
 * line keeps the model from taking a shortened list for the full one. Names and tags marked by the
 * author outrank other signs of relevance, and for relationships the chapter order decides what
 * may already be known.
 */
#include "features/ai/data/context_assembler.h"

#include "data/database/story_blocks_table.h"
#include "data/database/story_chapters_table.h"
#include "data/database/story_graphs_table.h"
#include "features/ai/prompt/token_budget.h"
#include "features/story/domain/story_graph_bundle.h"
#include "features/story/data/story_repository.h"
#include "features/story/domain/story_text_length.h"
#include "features/story/domain/world_graph.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace inkvale {

namespace {

// Anything but text reads as empty, null and numbers included. _worldRule does not use it for the
// importance, where a value of the wrong type has to be noticed.
QString textMember(const Json &payload, const char *key) {
    const auto value = payload.find(key);
    return value != payload.end() && value->is_string() ? json::toQString(value->get<std::string>()) : QString();
}

// Matches whole names exactly, case included; an alias counts as much as the main name.
bool isMarked(const StoryCharacterProfile &profile, const QStringList &markerNames) {
    if (markerNames.contains(profile.characterName)) return true;
    for (const QString &alias : profile.aliases) {
        if (markerNames.contains(alias)) return true;
    }
    return false;
}

// A list member compared as text: texts as they are, other values in their JSON form.
QString memberText(const Json &value) {
    // This lets an id stored as a number match: 12 is compared as the text 12 with the ids of the
    // profiles.
    return value.is_string() ? json::toQString(value.get<std::string>()) : json::dump(value);
}

} // namespace

// Has just two values, so a stable sort by it only moves the marked characters forward and leaves
// the order within each group alone.
int ContextAssembler::_markedRank(const StoryCharacterProfile &profile, const QStringList &markerNames) {
    return isMarked(profile, markerNames) ? 1 : 0;
}

QStringList ContextAssembler::_unregisteredMarkedNames(const QList<StoryCharacterProfile> &profiles,
                                                       const QStringList &markerNames) {
    // Without markers nothing can be unregistered, and the set below need not be built.
    if (markerNames.isEmpty()) return {};
    // Aliases go in beside the names; otherwise a character marked by a nickname would be reported
    // as unknown.
    QSet<QString> known;
    for (const StoryCharacterProfile &profile : profiles) {
        known.insert(profile.characterName);
        for (const QString &alias : profile.aliases) known.insert(alias);
    }
    QStringList names;
    for (const QString &name : markerNames) {
        if (!known.contains(name)) names << name;
    }
    // Sorted so that the note reads the same whatever order the marks came in.
    std::sort(names.begin(), names.end());
    return names;
}

// Ends without a line break; the callers add it where they place the note.
QString ContextAssembler::_unregisteredNote(const QStringList &names) {
    return QStringLiteral("（作者用 @ 标注但未登记为角色：") + names.join(QStringLiteral("、")) +
           QStringLiteral("；不要为其编造身份、关系或设定，必要时用称谓）");
}

QCoro::Task<ContextBlock> ContextAssembler::_characters(QString workId, QList<StoryCharacterProfile> profiles,
                                                        ContextBlockConfig setting, QStringList markerNames) {
    if (!markerNames.isEmpty()) {
        // Marked characters come along even when the chapter's counts and text miss them.
        const QList<StoryCharacterProfile> all = co_await _repository->listCharacterProfiles(workId);
        // Keyed by block id rather than by name, so two characters with the same name both stay
        // while one already in the list is not added again.
        QSet<QString> present;
        for (const StoryCharacterProfile &profile : profiles) present.insert(profile.characterBlockId);
        for (const StoryCharacterProfile &profile : all) {
            if (!present.contains(profile.characterBlockId) && isMarked(profile, markerNames)) {
                present.insert(profile.characterBlockId);
                profiles << profile;
            }
        }
        // The order matters because the count cuts from the end. With a count of 2, profiles A and
        // B and a marked C, the order becomes C, A, B: C and A are written and B is only counted
        // as left out.
        std::stable_sort(profiles.begin(), profiles.end(),
                         [&](const StoryCharacterProfile &a, const StoryCharacterProfile &b) {
                             return _markedRank(a, markerNames) > _markedRank(b, markerNames);
                         });
    }
    // Must follow the merge above: before it, a registered character who is absent from this
    // chapter's profiles would be reported as unregistered.
    const QStringList unregistered = _unregisteredMarkedNames(profiles, markerNames);
    ContextBlock block;
    block.key = QStringLiteral("character");
    block.label = QStringLiteral("角色");
    block.priority = 85;
    block.required = true;
    block.smartFiltered = true;
    if (profiles.isEmpty()) {
        QString text = QStringLiteral("（本章暂无已知出场角色）");
        if (!unregistered.isEmpty()) text += QLatin1Char('\n') + _unregisteredNote(unregistered) + QLatin1Char('\n');
        block.count = -1;
        // Unlike the other notices this one gets a token estimate, since the names added to it can
        // make it long; no character counts as loaded.
        co_return block.withContent(text, estimateTokens(text), 0);
    }
    block.count = setting.count;
    // A negative count becomes 0 and one above the list size becomes that size. With five profiles
    // and a count of 3, three are written and the line below reports 2.
    const qsizetype written = qsizetype(std::clamp<qint64>(setting.count, 0, profiles.size()));
    QString text = QStringLiteral("当前章出场角色：\n");
    for (qsizetype i = 0; i < written; ++i) {
        const StoryCharacterProfile &profile = profiles[i];
        text += QStringLiteral("- ") + storageValue(profile.roleTier) + QStringLiteral("·") + profile.characterName;
        // Growth stage, tags and story are each left out with their brackets or colon when empty,
        // so a sparse profile shrinks to tier and name.
        if (profile.powerStageName && !profile.powerStageName->isEmpty()) {
            text += QStringLiteral("（") + *profile.powerStageName + QStringLiteral("）");
        }
        if (!profile.tags.isEmpty()) text += QStringLiteral("［") + profile.tags.join(QStringLiteral("、")) + QStringLiteral("］");
        if (profile.story && !profile.story->isEmpty()) text += QStringLiteral("：") + truncateToChars(*profile.story, 100);
        text += QLatin1Char('\n');
    }
    if (written < profiles.size()) {
        text += QStringLiteral("（另有 %1 个相关角色超出上限，未注入）\n").arg(profiles.size() - written);
    }
    // Comes after the list and does not depend on the count, so the warning survives even when
    // characters were cut.
    if (!unregistered.isEmpty()) text += _unregisteredNote(unregistered) + QLatin1Char('\n');
    co_return block.withContent(text, estimateTokens(text), written);
}

QCoro::Task<ContextBlock> ContextAssembler::_bondForChapter(SharedChapters shared, QString chapterId,
                                                            ContextBlockConfig setting) {
    const QString workId = shared->workId;
    ContextBlock block;
    block.key = QStringLiteral("bondEvent");
    block.label = QStringLiteral("人物关系");
    block.priority = 78;
    block.count = setting.count;
    const QList<StoryGraph> graphs = co_await _repository->listGraphs(workId);
    QList<StoryGraph> bondGraphs;
    for (const StoryGraph &graph : graphs) {
        if (graph.kind == QLatin1String("bond")) bondGraphs << graph;
    }
    // Exactly one relationship graph is needed: none gives nothing to write, and with several the
    // code does not choose. The check stands before the larger reads, so they are spared in that
    // case.
    if (bondGraphs.size() != 1 || setting.count < 1) {
        co_return block.withContent(QStringLiteral("（暂无可用人物关系）"), 0, 0);
    }
    const StoryGraphBundle bundle = co_await _repository->getGraphBundle(bondGraphs.first().id);
    const StoryChapter current = co_await _repository->getChapterOrThrow(chapterId);
    const QList<StoryChapter> chapters = co_await _chapterList(shared);
    QHash<QString, qint64> sortOrderById;
    for (const StoryChapter &chapter : chapters) sortOrderById.insert(chapter.id, chapter.sortOrder);

    // A chapter later than this one has not happened yet for the text being written.
    const auto laterOrMissing = [&](const QString &id) {
        // With the current order 4, a chapter of order 4 is allowed and one of order 5 is not. An
        // id missing from the list, such as that of a deleted chapter, cannot be placed in time
        // and is treated as later.
        const auto order = sortOrderById.constFind(id);
        return order == sortOrderById.constEnd() || *order > current.sortOrder;
    };
    // What the events tell about one character's line: their texts in bundle order, the sort order
    // of the last dated one, and whether one belongs to this very chapter. The value -1 stands for
    // no dated event and sorts behind every real order, which starts at 0.
    struct Lane {
        QStringList events;
        qint64 latest = -1;
        bool present = false;
    };
    QHash<QString, Lane> lanes;
    for (const StoryGraphNode &node : bundle.nodes) {
        if (node.nodeType != QLatin1String("bond_event")) continue;
        const Json payload = _decodePayloadMap(node.payloadJson);
        const QString laneId = textMember(payload, "characterGraphNodeId");
        // An event that names no lane could not be printed under any character.
        if (laneId.isEmpty()) continue;
        const QString sourceId = textMember(payload, "sourceChapterId");
        // An event without a source chapter has no known time and is kept; only one with a source
        // that is later or unknown is dropped.
        if (!sourceId.isEmpty() && laterOrMissing(sourceId)) continue;
        QStringList parts{node.label};
        const QString change = TextRules::trim(textMember(payload, "relationshipChange"));
        const QString description = TextRules::trim(textMember(payload, "description"));
        if (!change.isEmpty()) parts << change;
        if (!description.isEmpty()) parts << description;
        QString text = parts.join(QStringLiteral("："));
        // Cuts first and adds the ellipsis afterwards, so a shortened event has up to 161 units.
        if (text.size() > 160) text = TextRules::cutUtf16(text, 160) + QStringLiteral("…");
        Lane &lane = lanes[laneId];
        lane.events << text;
        // An undated event adds its text but does not move the lane forward in the sort below.
        if (!sourceId.isEmpty()) {
            // The lookup finds its chapter, because ids missing from the map were already turned
            // away above.
            lane.latest = std::max(lane.latest, sortOrderById.value(sourceId));
            if (sourceId == chapterId) lane.present = true;
        }
    }

    QList<StoryGraphNode> laneNodes;
    for (const StoryGraphNode &node : bundle.nodes) {
        if (node.nodeType == QLatin1String("bond_character")) laneNodes << node;
    }
    // Needs the lanes filled by the loop above. Writing the chapter of order 6, a lane with an
    // event there comes first, then one last touched at order 4, then one with undated events
    // only; ties fall back to the node's own order. A node without any event gets a default lane
    // and ranks with the undated.
    std::stable_sort(laneNodes.begin(), laneNodes.end(), [&](const StoryGraphNode &a, const StoryGraphNode &b) {
        const Lane left = lanes.value(a.id);
        const Lane right = lanes.value(b.id);
        if (left.present != right.present) return left.present;
        if (left.latest != right.latest) return left.latest > right.latest;
        return a.sortOrder < b.sortOrder;
    });

    QString text = QStringLiteral("正式人物关系（最新设定，早期章节写作需注意时间先后）：\n");
    // The count is at least 1 here, as lower values left earlier, so only the upper end needs a
    // limit.
    const qsizetype written = qsizetype(std::min<qint64>(setting.count, laneNodes.size()));
    for (qsizetype i = 0; i < written; ++i) {
        const StoryGraphNode &node = laneNodes[i];
        const Json payload = _decodePayloadMap(node.payloadJson);
        const QString stateSource = TextRules::trim(textMember(payload, "stateSourceChapterId"));
        // A state recorded in a later chapter would reveal what has not happened yet, so type,
        // state and summary are withheld together. The name and the already filtered events
        // remain. A state without a source is shown.
        const bool hidden = !stateSource.isEmpty() && laterOrMissing(stateSource);
        const QString type = hidden ? QString() : TextRules::trim(textMember(payload, "relationshipType"));
        const QString state = hidden ? QString() : TextRules::trim(textMember(payload, "currentState"));
        const QString summary = hidden ? QString() : TextRules::trim(textMember(payload, "relationshipSummary"));
        text += QStringLiteral("- ") + node.label;
        if (!type.isEmpty()) text += QStringLiteral("｜类型：") + type;
        if (!state.isEmpty()) text += QStringLiteral("｜当前：") + state;
        text += QLatin1Char('\n');
        if (!summary.isEmpty()) text += QStringLiteral("  关系概要：") + TextRules::cutUtf16(summary, 180) + QLatin1Char('\n');
        const QStringList events = lanes.value(node.id).events;
        // Writes the last three events in bundle order: of five, those at 2, 3 and 4; of two,
        // both, since the start is kept from going below 0.
        for (qsizetype e = std::max<qsizetype>(0, events.size() - 3); e < events.size(); ++e) {
            text += QStringLiteral("  关键事件：") + events[e] + QLatin1Char('\n');
        }
    }
    if (written < laneNodes.size()) {
        text += QStringLiteral("（另有 %1 条关系线超出上限，未注入）\n").arg(laneNodes.size() - written);
    }
    co_return block.withContent(text, estimateTokens(text), written);
}

// Takes the payload of the first world graph. A work without one and a payload that does not
// decode both give an empty object, so callers can look up members without a check.
QCoro::Task<Json> ContextAssembler::_worldCategoryFlags(QString workId) {
    const QList<StoryGraph> graphs = co_await _repository->listGraphs(workId);
    for (const StoryGraph &graph : graphs) {
        if (graph.kind == QLatin1String("world")) co_return _decodePayloadMap(graph.payloadJson);
    }
    co_return Json::object();
}

QCoro::Task<ContextBlock> ContextAssembler::_worldRule(QString workId, QString chapterId,
                                                       std::optional<QString> plainText, QString hint,
                                                       ContextBlockConfig setting, bool analysisMode,
                                                       QStringList markerTags) {
    try {
        const StoryChapter chapter = co_await _repository->getChapterOrThrow(chapterId);
        // Title and summary come first, so the body gets only what they leave: with a title of 10
        // characters and a summary of 200, about 988 of the 1200. A setting named further down in
        // the chapter does not count as mentioned.
        const QString haystack = truncateToChars(
            (chapter.title + QLatin1Char(' ') + chapter.summary + QLatin1Char(' ') + plainText.value_or(QString()))
                .toLower(),
            1200);
        const QString lowerHint = hint.toLower();
        const QStringList worldRuleKinds{QStringLiteral("world_rule")};
        const QList<StoryBlock> blocks = co_await _blocksOfKinds(workId, worldRuleKinds);

        // Points into the local block list instead of copying it, so that list must stay unchanged
        // until the text has been written.
        struct Ranked {
            const StoryBlock *block;
            QString title;
            WorldEntryCategory category;
            int score;
            bool global;
            bool inHaystack;
        };
        QList<Ranked> ranked;
        for (const StoryBlock &block : blocks) {
            if (_isWritingNorm(block)) continue;
            const Json payload = _decodePayloadMap(block.payloadJson);
            const auto enabled = payload.find("enabled");
            if (!worldEntryIsEnabled(enabled == payload.end() ? Json() : *enabled)) continue;
            const QString title = TextRules::trim(block.title);
            const QString lowerTitle = title.toLower();
            // The emptiness test is needed because every text contains the empty one: an untitled
            // entry would count as mentioned everywhere.
            const bool inHaystack = !lowerTitle.isEmpty() && haystack.contains(lowerTitle);
            const bool inHint = !lowerTitle.isEmpty() && lowerHint.contains(lowerTitle);
            const bool mentioned = inHaystack || inHint;
            QString importance;
            const auto importanceValue = payload.find("importance");
            if (importanceValue != payload.end() && !importanceValue->is_null()) {
                // Null counts as not given. Any other value that is not text throws, and the catch
                // at the end then gives up the whole source, not just this entry.
                if (!importanceValue->is_string()) {
                    throw AppException(QStringLiteral("json_type_error"), QStringLiteral("\"importance\" must be text"));
                }
                importance = json::toQString(importanceValue->get<std::string>()).toLower();
            }
            const bool important = importance == QLatin1String("critical") || importance == QLatin1String("core") ||
                                   importance == QLatin1String("high");
            const QString scope = textMember(payload, "scope");
            const WorldEntryCategory category = _worldCategoryOf(payload);
            int score = 0;
            // The first branch that matches decides, so the order is part of the rule: the
            // author's mark beats everything, even the exclusion of generated entries that
            // follows.
            if (markerTags.contains(title)) {
                score = 100;
            } else if (block.sourceType == QLatin1String("ai") && !mentioned && !important) {
                // Stands before the scope and category tests on purpose of effect: a generated
                // entry with global scope gets 0 when it is neither mentioned nor important, and
                // 90 once its importance is high.
                score = 0;
            } else if (scope == QLatin1String("global")) {
                score = 90;
            } else if (category == WorldEntryCategory::rule && scope != QLatin1String("local")) {
                // A rule counts without being mentioned unless it is marked local. A local one
                // falls through to the last two branches and needs its title in the text for 80 or
                // in the hint for 60.
                score = 85;
            } else if (category == WorldEntryCategory::growth) {
                // A mention lifts growth from 72 to 78, regions from 66 to 72 and factions from 64
                // to 70. All of these stay below the 80 of another entry found in the text.
                score = 72 + (mentioned ? 6 : 0);
            } else if (category == WorldEntryCategory::region) {
                score = 66 + (mentioned ? 6 : 0);
            } else if (category == WorldEntryCategory::faction) {
                score = 64 + (mentioned ? 6 : 0);
            } else if (inHaystack) {
                score = 80;
            } else if (inHint) {
                score = 60;
            }
            // A score of 0 removes the entry altogether: it is neither indexed by name nor
            // included in the number left out.
            if (score > 0) {
                ranked << Ranked{&block, title, category, score, scope == QLatin1String("global"), inHaystack};
            }
        }
        std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked &a, const Ranked &b) { return a.score > b.score; });
        if (analysisMode) {
            QList<Ranked> evidenced;
            for (const Ranked &entry : ranked) {
                // Analysis accepts only settings with evidence: global scope, a mark or the title
                // in the chapter text. A rule's standing 85 or a mention in the hint alone does
                // not suffice.
                if (entry.global || markerTags.contains(entry.title) || entry.inHaystack) evidenced << entry;
            }
            ranked = evidenced;
        }

        // Holds addresses of elements in the ranked list, so sorting and filtering must be
        // finished before this point; changing the list later would leave them dangling.
        QList<const Ranked *> chosen;
        QSet<const Ranked *> chosenSet;
        // Growth stages, regions and factions come in numbers; each may take only a few places.
        QHash<int, int> capOf{{WorldEntryCategory::growth, 4}, {WorldEntryCategory::region, 3},
                              {WorldEntryCategory::faction, 4}};
        QHash<int, int> takenOf;
        for (const Ranked &entry : ranked) {
            if (qint64(chosen.size()) >= setting.count) break;
            const int category = int(WorldEntryCategory::Value(entry.category));
            if (capOf.contains(category)) {
                // Skips rather than stops, so entries of other categories further down still get
                // their turn. Of six growth entries four are taken, and the other two may appear
                // in the name index.
                if (takenOf.value(category) >= capOf.value(category)) continue;
                ++takenOf[category];
            }
            chosen << &entry;
            chosenSet.insert(&entry);
        }
        // Lists up to ten names in rank order, so the model knows that these settings exist
        // without being given their rules.
        QStringList index;
        if (!analysisMode) {
            for (const Ranked &entry : ranked) {
                if (index.size() >= 10) break;
                if (!chosenSet.contains(&entry) && !entry.title.isEmpty()) index << entry.title;
            }
        }

        QString text;
        if (!chosen.isEmpty()) {
            text += QStringLiteral("【已确认的相关世界设定】\n");
            for (const Ranked *entry : chosen) {
                text += QStringLiteral("- ") + entry->block->title + QStringLiteral("：") +
                        StoryTextLength::forPrompt(entry->block->summary) + QLatin1Char('\n');
            }
        }
        if (!index.isEmpty()) {
            text += QStringLiteral("【其他设定名称索引（未提供详情，不得编造规则）】\n") + index.join(QStringLiteral("、")) +
                    QLatin1Char('\n');
        }
        // Counts everything ranked but not chosen, including entries the index names: 12 ranked
        // and 5 chosen give 7.
        if (chosen.size() < ranked.size()) {
            text += QStringLiteral("（另有 %1 条正文命中设定超出上限，未注入）").arg(ranked.size() - chosen.size());
        }
        // When nothing was ranked the text is empty, and the block goes out without content under
        // its own label.
        text = TextRules::trim(text);
        ContextBlock block;
        block.key = QStringLiteral("worldRule");
        block.label = QStringLiteral("世界观设定");
        block.priority = 70;
        block.count = setting.count;
        co_return block.withContent(text, estimateTokens(text), chosen.size());
    } catch (const std::exception &) {
    }
    co_return _failed(QStringLiteral("worldRule"), QStringLiteral("世界观设定"));
}

QCoro::Task<ContextBlock> ContextAssembler::_faction(QString workId, QList<StoryCharacterProfile> profiles,
                                                     ContextBlockConfig setting) {
    try {
        // Factions come from two places: blocks of their own kinds, and world settings whose
        // category is faction. The filter below lets only those world settings through.
        const QStringList kinds{QStringLiteral("faction_faction"), QStringLiteral("faction_region"),
                                QStringLiteral("world_rule")};
        const QList<StoryBlock> blocks = co_await _blocksOfKinds(workId, kinds);
        struct Entry {
            QString title;
            QString summary;
            bool related;
        };
        QSet<QString> profileIds;
        for (const StoryCharacterProfile &profile : profiles) profileIds.insert(profile.characterBlockId);
        QList<Entry> kept;
        QSet<QString> titles;
        for (const StoryBlock &block : blocks) {
            const Json payload = _decodePayloadMap(block.payloadJson);
            if (block.kind == QLatin1String("world_rule") && _worldCategoryOf(payload) != WorldEntryCategory::faction) {
                continue;
            }
            const auto enabled = payload.find("enabled");
            if (!worldEntryIsEnabled(enabled == payload.end() ? Json() : *enabled)) continue;
            const QString title = TextRules::trim(block.title);
            // The first entry with a title wins, in storage order. Disabled entries were skipped
            // before this point, so they do not block an enabled one of the same name. Blank
            // titles count as one title.
            if (titles.contains(title)) continue;
            titles.insert(title);
            bool related = false;
            const auto members = payload.find("characterIds");
            if (members != payload.end() && members->is_array()) {
                for (const Json &member : *members) {
                    // One member among the given profiles is enough to make the faction related.
                    if (profileIds.contains(memberText(member))) {
                        related = true;
                        break;
                    }
                }
            }
            kept << Entry{block.title, block.summary, related};
        }
        ContextBlock block;
        block.key = QStringLiteral("faction");
        block.label = QStringLiteral("势力");
        block.priority = 75;
        block.count = setting.count;
        block.smartFiltered = true;
        if (kept.isEmpty()) co_return block.withContent(QStringLiteral("（暂无势力数据）"), 0, 0);
        QList<Entry> pool;
        for (const Entry &entry : kept) {
            if (entry.related) pool << entry;
        }
        // Related factions push out all others; only when there are none does the whole list
        // serve. With five kept, two related and a count of 3, two are written and the remaining
        // three are not mentioned at all.
        if (pool.isEmpty()) pool = kept;
        // Measured against the chosen pool, so the line on left-out factions never counts
        // unrelated ones that were set aside.
        const qsizetype written = qsizetype(std::clamp<qint64>(setting.count, 0, pool.size()));
        QString text = QStringLiteral("势力信息：\n");
        for (qsizetype i = 0; i < written; ++i) {
            text += QStringLiteral("- ") + pool[i].title;
            if (!pool[i].summary.isEmpty()) text += QStringLiteral("：") + truncateToChars(pool[i].summary, 80);
            text += QLatin1Char('\n');
        }
        if (written < pool.size()) {
            text += QStringLiteral("（另有 %1 个相关势力超出上限，未注入）\n").arg(pool.size() - written);
        }
        co_return block.withContent(text, estimateTokens(text), written);
    } catch (const std::exception &) {
    }
    co_return _failed(QStringLiteral("faction"), QStringLiteral("势力"));
}

// Works on the given profiles alone, without a read. Their order decides which stages survive the
// count, so characters sorted to the front are kept first.
ContextBlock ContextAssembler::_power(const QList<StoryCharacterProfile> &profiles, const ContextBlockConfig &setting) {
    QStringList all;
    for (const StoryCharacterProfile &profile : profiles) {
        if (profile.powerStageName && !profile.powerStageName->isEmpty()) {
            all << profile.characterName + QStringLiteral("：") + *profile.powerStageName;
        }
    }
    ContextBlock block;
    block.key = QStringLiteral("powerStage");
    block.label = QStringLiteral("成长体系");
    block.priority = 72;
    block.count = setting.count;
    block.smartFiltered = true;
    const qsizetype kept = qsizetype(std::clamp<qint64>(setting.count, 0, all.size()));
    // Covers both no stage at all and a count of 0 or less; the notice then reports no limit.
    if (kept == 0) {
        block.count = -1;
        return block.withContent(QStringLiteral("（本章角色暂无成长阶段数据）"), 0, 0);
    }
    QStringList lines;
    for (qsizetype i = 0; i < kept; ++i) lines << QStringLiteral("- ") + all[i];
    QString text = QStringLiteral("角色当前成长阶段：\n") + lines.join(QLatin1Char('\n'));
    // Follows the joined lines, which end without a break, and so brings its own. With seven
    // stages and a count of 5 it reports 2.
    if (kept < all.size()) text += QStringLiteral("\n（另有 %1 名命中角色超出上限，未注入）").arg(all.size() - kept);
    return block.withContent(text, estimateTokens(text), kept);
}

} // namespace inkvale
