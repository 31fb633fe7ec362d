/*
 * Sets up a story in a test database, feeds model output for one of its chapters to the suggestion
 * mapper, and turns the stored rows into text that can be compared between runs. The constructor
 * creates the story and records a readable placeholder for the ids and the hash it knows.
 * fullAnalysis supplies a large sample answer, map stores suggestions from an answer, and describe
 * and describeFacts read the results back. Both pass their text through nameIds, because ids
 * differ from one run to the next.
 */
#include "analysis_mapper_fixture.h"

#include "data/database/story_suggestions_table.h"
#include "features/story/data/story_repository.h"

#include <QRegularExpression>

namespace inkvale::test {

// The evidence quotes in fullAnalysis are written against this text, so changing a sentence here
// can turn a found quote into a missing one. It mixes several quotation marks, bold and italic
// marks, a block quote, a list and full-width letters; the analysis cites the full-width line as
// plain "The tide returns", and 青帮 both with and without its asterisks.
QString analysisChapterText() {
    return QStringLiteral(
        "# 夜航\n"
        "\n"
        "林舟推开木门，海风吹进来。\n"
        "“你来晚了。”沈雁说。\n"
        "他缓缓拔出长剑！众人退后。\n"
        "「灯塔的灯，今晚不会亮。」老周低声道。\n"
        "\n"
        "**青帮**的人守在码头，*黑潮会*的船停在暗礁外。\n"
        "他们说起『筑基』与金丹的差别，林舟只是摇头。\n"
        "小遥把一块灵石塞进他手里：“拿着，能挡一劫。”\n"
        "沉船上的铜铃终于响了，声音传遍雾港。\n"
        "灯塔下的木箱被人挖开，里面空无一物。\n"
        "林舟想起十年前的那封旧信，信上只有一行字：Ｔｈｅ ｔｉｄｅ ｒｅｔｕｒｎｓ！\n"
        "\n"
        "他踩着踏浪步跃上船头，身形轻得像一片叶。\n"
        "雾港城北有一座废弃的望潮楼，楼顶悬着一口铜钟。\n"
        "海面上漂着一口漆黑的铁棺，棺上刻着看不懂的符文。\n"
        "沈雁说，按规矩外人不得登岛，可林舟已经站在岸上。\n"
        "\n"
        "> 潮水回来的时候，旧账也会回来。\n"
        "\n"
        "雨停了，码头上的灯一盏接一盏亮起。\n"
        "老周把船绳系在木桩上，回头看了一眼。\n"
        "“明天，”他说，“明天再说。”\n"
        "林舟没有回答，只是握紧了那块灵石。\n"
        "远处传来‘咚’的一声，像是铜钟，又像是心跳。\n"
        "\n"
        "- 铁棺\n"
        "- 铜铃\n"
        "- 旧信\n"
        "\n"
        "夜色更深了。\n");
}

AnalysisStory::AnalysisStory() {
    work = story.newWork(QStringLiteral("雾港"));
    names.insert(work, QStringLiteral("<work>"));
    // Three filler chapters make the analysed one the fourth, which lies inside both outline
    // ranges below, 3 to 5 and 1 to 10.
    for (int i = 1; i <= 3; ++i) {
        story.addChapter(work, QStringLiteral("第%1章").arg(i), QStringLiteral("第%1章的正文。").arg(i));
    }
    chapter = story.addChapter(work, QStringLiteral("夜航"), analysisChapterText(), QStringLiteral("作者写的概要。"));
    names.insert(chapter, QStringLiteral("<chapter>"));
    // The hash is that of the chapter as first written. If a test changes the chapter, a newer
    // hash in the output no longer matches this key and shows up as it is.
    names.insert(story.contentHash(chapter), QStringLiteral("<hash>"));

    // Adds the character and its placeholder together, so a new character can't be left with a raw
    // id in the output.
    const auto character = [&](const QString &title, const Json &payload) {
        const QString id = story.addBlock(work, QStringLiteral("character"), title, QString(), payload);
        names.insert(id, QStringLiteral("<character:%1>").arg(title));
        return id;
    };
    const QString linZhou = character(QStringLiteral("林舟"), Json{{"roleTier", "lead"}});
    character(QStringLiteral("沈雁"), Json{{"roleTier", "supporting"}});
    // The same name as the character before once the spaces are trimmed, so 沈雁 in an analysis fits
    // two blocks.
    const QString secondShen = character(QStringLiteral(" 沈雁 "), Json{{"roleTier", "supporting"}});
    // Inserting under the same key replaces the placeholder the lambda has just set, which would
    // differ from the first 沈雁 only by its spaces.
    names.insert(secondShen, QStringLiteral("<character:沈雁2>"));
    // The chapter and most of the analysis call this character 小遥, which is found here only as an
    // alias, and with spaces around it.
    character(QStringLiteral("阿遥"), Json{{"roleTier", "supporting"}, {"aliases", Json::array({" 小遥 "})}});

    // One relationship graph: 林舟's lane, with this chapter's event on it.
    const QString bond = story.addGraph(work, QStringLiteral("bond"));
    // The lane is tied to 林舟 twice, by the id in its payload and by the linked block; both must
    // name the same character.
    const QString lane = story.addNode(bond, QStringLiteral("bond_character"), QStringLiteral("林舟"),
                                       Json{{"characterBlockId", json::toStd(linZhou)}, {"relationshipType", "旧友"}},
                                       1, linZhou);
    names.insert(lane, QStringLiteral("<lane:林舟>"));
    // The event points to its lane and to this chapter. The last two bond candidates in
    // fullAnalysis repeat its title, summary and type, so they meet an event that already exists.
    const QString event = story.addNode(bond, QStringLiteral("bond_event"), QStringLiteral("赠石"),
                                        Json{{"characterGraphNodeId", json::toStd(lane)},
                                             {"sourceChapterId", json::toStd(chapter)},
                                             {"description", "小遥把灵石交给林舟"},
                                             {"eventType", "守护"},
                                             {"impact", "信任加深"}},
                                        2);
    names.insert(event, QStringLiteral("<event:赠石>"));

    // The world: a faction, a growth stage and an item entry.
    const QString world = story.addGraph(work, QStringLiteral("world"));
    // No block is passed here, unlike for the outline nodes, so the ids of these entries' blocks
    // are looked up and named after all three have been added.
    const auto entry = [&](const QString &label, const char *category) {
        const QString node = story.addNode(world, QStringLiteral("world_rule"), label,
                                           Json{{"category", category}, {"content", "已有设定"}, {"summary", "已有设定"}}, 0);
        return node;
    };
    // The trailing space is deliberate: the analysis writes 青帮 without it.
    entry(QStringLiteral("青帮 "), "faction");
    entry(QStringLiteral("筑基"), "growth");
    entry(QStringLiteral("灵石"), "item");
    // The placeholders use the stored titles, so they show the title as the database holds it.
    for (const StoryBlock &block : blockingWait(story.repository->listGraphBlocks(*story.database, world))) {
        names.insert(block.id, QStringLiteral("<world:%1>").arg(block.title));
    }

    // The outline: a beat over chapters 3 to 5 and the book over 1 to 10.
    const QString tree = story.addGraph(work, QStringLiteral("rhythm_tree"));
    // The chapter range is kept on the block and not on the node, whose own payload stays empty.
    const QString bookBlock = story.addBlock(work, QStringLiteral("rhythm_book"), QStringLiteral("全书"),
                                             QStringLiteral("全书概要"), Json{{"startChapter", 1}, {"endChapter", 10}});
    // Kept in a member because fullAnalysis needs the id. It gets no placeholder, so a UUID here
    // would appear as a numbered id in the output, while the beat is shown by name.
    bookNode = story.addNode(tree, QStringLiteral("rhythm_book"), QStringLiteral("全书"), Json::object(), 0, bookBlock);
    const QString beatBlock = story.addBlock(work, QStringLiteral("rhythm_minor"), QStringLiteral("夜航篇"),
                                             QStringLiteral("林舟夜航"), Json{{"startChapter", 3}, {"endChapter", 5}});
    beatNode = story.addNode(tree, QStringLiteral("rhythm_minor"), QStringLiteral("夜航篇"), Json::object(), 1, beatBlock);
    names.insert(beatBlock, QStringLiteral("<beat-block>"));
    names.insert(beatNode, QStringLiteral("<beat>"));
    names.insert(tree, QStringLiteral("<rhythm-tree>"));

    // Foreshadowings: two the same (too close to choose between) and one an old letter.
    const auto foreshadowing = [&](const QString &title, const QString &summary) {
        const QString id = story.addBlock(work, QStringLiteral("foreshadowing"), title, summary,
                                          Json{{"schemaVersion", 2}, {"status", "planted"}});
        names.insert(id, QStringLiteral("<foreshadowing:%1>").arg(title));
        return id;
    };
    // The analysis resolves 灯塔下的木箱, which equals the summary of both this entry and the next. Its
    // other resolution, 旧信上的那行字, is close to the third summary without being equal.
    foreshadowing(QStringLiteral("木箱"), QStringLiteral("灯塔下的木箱"));
    foreshadowing(QStringLiteral("木箱二"), QStringLiteral("灯塔下的木箱"));
    foreshadowing(QStringLiteral("旧信"), QStringLiteral("旧信上的字"));

    mapper = std::make_unique<AiSuggestionMapper>(story.repository);
}

// One answer that touches every section at once and puts usable entries beside doubtful ones, so a
// single call covers many cases. The node ids exist only once the constructor has run, so the text
// differs for each fixture.
QString AnalysisStory::fullAnalysis() const {
    // The odd entries are intended: a bare 5 among the characters, null and blank items in lists,
    // shouldCreate as the string "true", a blank summary, and repeated factions and bond events
    // with small differences. Some evidence isn't in the chapter at all, and some only starts like
    // a real sentence: 他缓缓拔出长剑指向敌人 against 他缓缓拔出长剑！众人退后。
    QString text = QStringLiteral(R"({
  "chapter": {"summary": "林舟夜航，铜铃响起。", "function": "推进", "purposes": ["悬念"], "tones": ["冷"],
              "emotionalCurve": "紧张", "endingHook": "铁棺", "arcSignals": {"林舟": "动摇"},
              "openThreads": [{"description": "旧信的来历", "relatedCharacter": "林舟"}, "  ", null]},
  "characters": [
    {"name": "林舟", "evidence": "林舟推开木门，海风吹进来。", "roleTier": "major", "importance": "核心",
     "summary": "寻找证人的船医", "aliases": ["阿舟"], "gender": "male", "story": "十年前离开雾港",
     "job": " 船医 ", "tags": ["剑修", 3, null], "certainty": "characterClaim"},
    {"name": "沈雁", "evidence": "\"你来晚了。\"沈雁说。", "roleType": "secondary_lead", "personalitySummary": "冷静"},
    {"name": "小遥", "evidence": "小遥把一块灵石塞进他手里", "roleTier": " functional "},
    {"name": "老周", "evidence": "这句话从未在正文里出现过", "roleTier": "minor"},
    5
  ],
  "events": [
    {"title": "拔剑", "summary": "林舟拔剑逼退众人", "evidence": "他缓缓拔出长剑指向敌人",
     "participantNames": ["林舟"], "consequence": "众人退后"},
    {"title": "失踪", "summary": "灯塔守人失踪", "evidence": "灯塔守人在夜里消失不见了"}
  ],
  "bondEventCandidates": [
    {"shouldCreate": true, "primaryCharacterName": "林舟", "secondaryCharacterName": "沈雁",
     "summary": "沈雁责怪林舟来晚", "evidence": "“你来晚了。”沈雁说。", "relationshipType": "旧友",
     "eventType": "冲突", "importance": "high", "title": "迟到"},
    {"shouldCreate": "true", "primaryCharacterName": "林舟", "secondaryCharacterName": "阿遥",
     "summary": "小遥送灵石", "evidence": "小遥把一块灵石塞进他手里"},
    {"shouldCreate": true, "primaryCharacterName": "小遥", "secondaryCharacterName": "林舟",
     "summary": "小遥把灵石交给林舟", "evidence": "小遥把一块灵石塞进他手里", "title": "赠石",
     "eventType": "守护", "impact": "信任加深"},
    {"shouldCreate": true, "primaryCharacterName": "小遥", "secondaryCharacterName": "林舟",
     "summary": "小遥把灵石交给林舟", "evidence": "小遥把一块灵石塞进他手里", "title": "赠石",
     "eventType": "守护", "impact": "信任加深，决意同行", "rhythmReason": "转折"}
  ],
  "worldElements": [
    {"name": "雾港", "type": "地点", "summary": "终年有雾的港城", "evidence": "声音传遍雾港", "importance": "高"},
    {"name": "踏浪步", "type": "Skill", "summary": "踏水而行的轻功", "evidence": "他踩着踏浪步跃上船头", "tags": ["轻功"]},
    {"name": "雾港城北那座废弃了整整十年的望潮楼顶上悬着的古铜钟", "type": "artifact",
     "summary": "望潮楼顶的铜钟", "evidence": "雾港城北有一座废弃的望潮楼"},
    {"name": "灵石", "type": "item", "summary": "能挡一劫的石头", "evidence": "小遥把一块灵石塞进他手里"},
    {"name": "登岛之规", "type": "rule", "summary": "外人不得登岛", "evidence": "按规矩外人不得登岛"},
    {"name": "青帮", "type": "organization", "summary": "码头帮派", "evidence": "**青帮**的人守在码头"},
    {"name": "幻影", "type": "rule", "summary": "   ", "evidence": "林舟只是摇头"}
  ],
  "factions": [
    {"name": "青帮", "summary": "码头帮派", "evidence": "青帮的人守在码头"},
    {"name": "黑潮会", "summary": "海上势力", "regionName": " 暗礁 ", "evidence": "黑潮会的船停在暗礁外",
     "alignment": "hostile", "importance": 3},
    {"name": "黑潮会", "summary": "海上势力", "evidence": "黑潮会的船停在暗礁外", "influence": 80}
  ],
  "powerStages": [
    {"name": "筑基", "summary": "入门境界", "evidence": "他们说起筑基与金丹的差别"},
    {"name": "金丹", "summary": "第二境界", "evidence": "他们说起『筑基』与金丹的差别", "belowName": "筑基"}
  ],
  "worldConflicts": [
    {"name": "登岛之规", "reason": "林舟已经站在岸上", "evidence": "可林舟已经站在岸上"},
    {"name": "铁棺", "summary": "铁棺来历不明", "evidence": "不存在的句子出现在这里"}
  ],
  "foreshadowings": [
    {"description": "沉船上的铜铃终于响了，这意味着十年前沉船案的真相即将浮出水面。", "evidence": "沉船上的铜铃终于响了",
     "relatedCharacter": "林舟", "payoffHint": "铜铃"},
    {"description": "  灯塔下的木箱 ", "evidence": "灯塔下的木箱被人挖开"}
  ],
  "resolvedForeshadowings": [
    {"originalDescription": "灯塔下的木箱", "evidence": "灯塔下的木箱被人挖开", "resolution": "箱子空了"},
    {"originalDescription": "旧信上的那行字", "evidence": "信上只有一行字：The tide returns", "resolution": "潮水回来了"}
  ],
  "rhythmAssessment": {"currentPhase": "rising", "pacingFeedback": "节奏紧凑", "evidence": "他缓缓拔出长剑！"},
  "outlineCreates": [{"title": "铁棺现世", "summary": "海上出现铁棺", "evidence": "海面上漂着一口漆黑的铁棺"}],
  "outlineUpdates": [
    {"nodeId": "BEAT", "summary": "林舟夜航，遇见铁棺", "evidence": "海面上漂着一口漆黑的铁棺"},
    {"nodeId": "BOOK", "summary": "全书新概要", "evidence": "海面上漂着一口漆黑的铁棺"}
  ],
  "stateChanges": [{"summary": "林舟拔剑", "evidence": "他缓缓拔出长剑", "who": "林舟"}],
  "continuityChecks": [{"statement": "沈雁本应在岛上", "evidence": "沈雁说，按规矩外人不得登岛"}],
  "graphProposals": [{"title": "林舟与小遥：信任", "evidence": "小遥把一块灵石塞进他手里", "targetType": "relationship",
                      "operation": "add", "uncertainty": 0.3}],
  "unknownSection": {"ignored": true}
})");
    // The quotation marks are part of the search, so only a whole JSON string is replaced and not
    // the same letters inside a longer one.
    text.replace(QStringLiteral("\"BEAT\""), QStringLiteral("\"%1\"").arg(beatNode));
    text.replace(QStringLiteral("\"BOOK\""), QStringLiteral("\"%1\"").arg(bookNode));
    return text;
}

// Takes the output as plain text, so a test can pass fullAnalysis or an answer of its own. The
// suggestions are stored as they are made, and a second call on the same fixture meets the rows of
// the first.
SuggestionResult AnalysisStory::map(const QString &output, const QString &prompt) {
    return blockingWait(
        mapper->createProposedSuggestions(work, chapter, AiFunctionType::analyzeChapter, output, prompt));
}

// Rows appear in the order of the given ids, and the numbered placeholders depend on that order
// too. An id without a row throws instead of being left out.
QString AnalysisStory::describe(const QStringList &ids) {
    QString out;
    for (const QString &id : ids) {
        const StorySuggestion row = blockingWait(story.repository->getSuggestionOrThrow(id));
        // All five values go into one arg call, which fills the places in a single pass; with
        // chained calls a "%2" inside a value would be taken for a place to fill. A missing target
        // or hash is written as null, which keeps it apart from an empty one.
        out += QStringLiteral("== %1 | %2 | %3 | %4 | %5\n")
                   .arg(row.kind, row.targetType, row.targetId.value_or(QStringLiteral("null")), row.status,
                        row.contextHash.value_or(QStringLiteral("null")));
        out += QStringLiteral("prompt ") + row.promptJson + QLatin1Char('\n');
        out += QStringLiteral("payload ") + row.payloadJson + QLatin1Char('\n');
    }
    // Replaced once over the whole text, so an id shared by two rows gets the same number in both.
    return nameIds(out);
}

// Works on its own copy of the text. Known ids go first, so that they get their readable names and
// are not numbered with the rest.
QString AnalysisStory::nameIds(QString text) const {
    for (auto it = names.constBegin(); it != names.constEnd(); ++it) text.replace(it.key(), it.value());
    // Ids the story did not name (rows made on the way) by order of appearance.
    static const QRegularExpression uuid(QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"));
    // The numbers start again with each call, so <id1> in two separate descriptions need not be
    // the same row.
    QHash<QString, QString> others;
    QRegularExpressionMatch match;
    // Searches from the start each time, since the replacement shifts the positions. The loop ends
    // because each pass removes every occurrence of one id and a placeholder doesn't fit the
    // pattern. With unknown ids A, B, A the text becomes <id1>, <id2>, <id1>.
    while ((match = uuid.match(text)).hasMatch()) {
        const QString id = match.captured(0);
        // The size is read before the insert, so the first unknown id gets 1.
        if (!others.contains(id)) others.insert(id, QStringLiteral("<id%1>").arg(others.size() + 1));
        text.replace(id, others.value(id));
    }
    return text;
}

// Describes the facts stored for the chapter in the order of the snapshot, one JSON object per
// line.
QString AnalysisStory::describeFacts() {
    const std::optional<ChapterFactSnapshot> snapshot =
        blockingWait(story.repository->getFreshChapterFactSnapshot(chapter));
    // A missing snapshot gives a fixed line and not an empty string, so a test can compare for it
    // like any other result.
    if (!snapshot) return QStringLiteral("== no fact snapshot\n");
    QString out = QStringLiteral("== facts of %1 at %2\n").arg(snapshot->chapterId, snapshot->sourceHash);
    for (const ChapterFact &fact : snapshot->facts) out += json::dump(fact.toJson()) + QLatin1Char('\n');
    return nameIds(out);
}

// Counts the chapter's rows whatever their status, including those of earlier map calls; a test
// for one call has to compare the counts before and after it.
qint64 AnalysisStory::suggestionCount() {
    return story.count(QStringLiteral("SELECT COUNT(*) FROM story_suggestions WHERE chapter_id = ?"),
                       {SqlValue(chapter)});
}

} // namespace inkvale::test
