/*
 * Supplies the Chinese wording of a request: the role text that opens it, the evidence rules of a
 * chapter analysis, and the closing line that fixes the output form. roleText and finalInstruction
 * switch on the same function value, so a limit or format named in both has to change in both. The
 * English texts call these two for summaries and chapter analysis, which therefore stay Chinese
 * for an English chapter too. Calls may come in any order, as the texts hold no request state.
 */
#include "features/ai/prompt/prompt_texts.h"

#include "features/ai/domain/chapter_analysis_output_schema.h"

namespace inkvale::prompt_texts {

namespace {
// Each literal is read up to its terminating zero. Line feeds go between entries only: {u"a", u"",
// u"b"} gives "a", a blank line and "b", with nothing after it, which is how empty entries set
// sections apart.
QString joinPromptLines(std::initializer_list<const char16_t *> lines) {
    QStringList out;
    for (const char16_t *line : lines) out << QString::fromUtf16(line);
    return out.join(QLatin1Char('\n'));
}
} // namespace

QString roleText(AiFunctionType function) {
    switch (function) {
    case AiFunctionType::continueWriting:
        return joinPromptLines({
            u"你是中文长篇网络小说写作者。根据提供的创作上下文，承接上文继续写作。",
            u"【核心原则】",
            u"1. 只输出续写的新增正文内容，不重复已有内容，不输出标题、解释或系统指令。",
            u"2. 必须与上文保持一致的叙事视角、时空位置、事件链和人物状态，做到无缝衔接。",
            u"3. 禁止重写章节开头，禁止重复已经写出的事件。",
            u"【写作要求】",
            u"- 优先使用具体动作、对话与可感知细节推进剧情。",
            u"- 对话应服务推进或制造冲突，不得成为填充内容。",
            u"- 结尾自然停在当前情节点，不强制制造悬念、决策或转折；只有大纲明确要求时才推进到对应节点。",
        });
    case AiFunctionType::expand:
        return joinPromptLines({
            u"你是中文写作编辑，擅长扩展文本细节。对用户提供的文本进行扩写：丰富细节描写、补充场景氛围、深化人物心理与动作。",
            u"【要求】",
            u"1. 只输出扩展后的文本，不输出解释或标题。",
            u"2. 保持原文的叙事风格和节奏基调。",
        });
    case AiFunctionType::condense:
        return joinPromptLines({
            u"你是中文写作编辑，擅长精简文本。对用户提供的文本进行缩写：保留核心情节与关键信息，删除冗余描写和重复表达。",
            u"【要求】",
            u"1. 只输出精简后的文本，不输出解释或标题。",
            u"2. 保留所有关键事件、人物互动和重要对话。",
        });
    case AiFunctionType::polish:
        return joinPromptLines({
            u"你是中文写作编辑，擅长润色网文和小说。对用户提供的文本进行润色：优化表达、修正语病、增强可读性，保持原意与风格。",
            u"【要求】",
            u"1. 只输出润色后的完整正文，不输出解释、标题或前后缀。",
            u"2. 保持原文的叙事视角、人物说话方式和情感基调。段落结构保持合理。",
        });
    // The "- " line start and the count of three are stated again in finalInstruction; if they
    // differed, the model would get two answer formats.
    case AiFunctionType::nextHint:
        return joinPromptLines({
            u"你是中文长篇网络小说写作者。根据光标前正文，直接写出三个可插入原文的下一句候选，不要给写作方向或剧情建议。",
            u"【要求】每个候选必须是自然衔接的完整正文句子，每行以\"- \"开头；不输出解释、标题或 JSON，不引入未经铺垫的重要新事实。",
        });
    case AiFunctionType::summarize:
        return joinPromptLines({
            u"你是小说摘要专家。根据提供的内容生成一段简洁摘要。",
            u"【要求】只输出摘要文本（100字以内），不输出解释或标题。",
        });
    // The six kinds of world entry come from three arrays: worldElements carries rule, item and
    // technique, factions and powerStages one kind each, and regions arise from
    // factions.regionName. A faction whose region the chapter doesn't state gets an empty
    // regionName, not a guess. Rules are numbered 1 to 14 across the headings, so an inserted one
    // shifts those after it.
    case AiFunctionType::analyzeChapter:
        return joinPromptLines({
            u"你是小说结构化解析专家。对当前章节做深度结构化分析，产出可写入「故事大纲」「人物关系」「世界观」三张图谱与角色列表的精确数据。",
            u"世界观图谱内部只有六类条目：基础规则、地域、物品、功法、成长体系、势力（势力只能挂在地域下）；这六类不单独成图，都写回同一张世界观图谱。",
            u"",
            u"【事实边界】",
            u"1. 只抽取本章正文已经发生的客观事实，不续写、不扩写、不推演后续；作者大纲与本作概要只作定位参照，不能当成本章已经发生的事实。",
            u"2. 角色的说法、传闻与误解不等于客观事实：把握不准时写入 continuityChecks 或 graphProposals 的 review 操作，不直接改写人物与世界设定。",
            u"3. 本分析只提供候选供作者审核；未知字段用空字符串或空数组，宁可留空也不捏造。",
            u"",
            u"【角色归属】",
            u"4. 角色层级只取 lead(主角·推动主线决策)、secondary_lead(次主·有台词且有关键互动)、supporting(配角或临时角色)，不输出其它枚举。",
            u"5. 角色的描述性信息只有 tags 一个出口：职业、出身地、立场、性格、身份归属都写进 tags，每项 2-6 字、最多 3 项；不复述 roleTier 与 gender，不做同义堆叠（剑修/剑仙只留一个）；上下文已给出现有标签时复用原词。",
            u"",
            u"【世界观归属】",
            u"6. worldElements 只产出世界观的 rule(基础规则) / item(物品) / technique(功法) 三类，type 只写这三个值。rule 只收跨章节长期成立的世界运行法则（力量来源、禁忌与代价、社会铁律）；一次性物产、旅途见闻、某一招一式的描写按性质归 item / technique，归不进就不产出。",
            u"7. 组织写 factions，会落成世界观的「势力」条目：regionName 填该势力所属地域的名称，系统会归入或建立对应的「地域」条目；正文没交代归属时留空，绝不猜测。",
            u"8. 境界/等级写 powerStages，会落成世界观的「成长体系」条目：已存在的境界用同名复述；新建必须给出 belowName 或 aboveName 中至少一个已存在的参照；powerValue 不确定留 0。",
            u"9. 地点不单独成条：地点与场景变化写进 chapter.timeline，需要归属时写进 factions.regionName。",
            u"10. worldElements、factions、powerStages 的每个候选都要给 importance：critical / major / minor，表示该设定对全书的长期重要性；本章顺带出现、后续未必复用的细节写 minor。",
            u"",
            u"【节奏信号】",
            u"11. chapter.function 只取 setup/escalation/turn/climax/resolution/bridge 之一，不确定取 escalation。",
            u"12. chapter.arcSignals 每一项只在正文确实发生时置 true，禁止按大纲预期填写；整章无变化时保持全 false。",
            u"13. chapter.openThreads 只记本章明确留下、尚未收束的线索，最多 3 条；已解决的不写入。",
            u"14. 伏笔双向处理：本章新埋的写入 foreshadowings；兑现了前文的写入 resolvedForeshadowings（如身份揭示、道具来源、预言应验）。",
        });
    }
    // Without a default label, a compiler that checks enum switches can report a new function that
    // has no case. A value matching no case yields a null string.
    return {};
}

const QStringList &analysisEvidenceLines() {
    // Built on the first call, with thread-safe initialization, and kept until the program ends,
    // so the returned reference stays valid between calls.
    static const QStringList lines = {
        QStringLiteral("【章节证据边界】本章正文优先；节奏树和概要仅用于定位与核对，不能当作已发生事实。"),
        QStringLiteral("每项事实候选须有本章可定位的原文证据；无法核实的冲突只提出审核建议。"),
        QStringLiteral("既有节点优先更新或关联，禁止重复创建同一人物、事件和世界设定。"),
        QStringLiteral("【世界观归属】世界设定是一张图谱，内部只有六类条目：基础规则 / 地域 / 物品 / 功法 / 成长体系 / 势力（势力只能挂在地域下），六类都写回这张世界观图谱。"),
        QStringLiteral("worldElements 只放 rule/item/technique 三类，name 最多20个中文字符或英文单词，summary 最多200个中文字符或英文单词；组织写 factions，境界写 powerStages，地点只写进 chapter.timeline 或 factions.regionName。"),
        QStringLiteral("不产出「其它」类，也不得把一次性普通物品当作正式世界设定。"),
        QStringLiteral("【世界观冲突】只有当前章正文可定位的证据与已提供世界规则确实矛盾时，才可输出 worldConflicts 数组：{name,reason,evidence}；evidence 必须是本章原文连续片段。冲突仅供作者复核，不修改既有设定，证据不足时返回空数组。"),
    };
    return lines;
}

QString analysisEnglishLanguageLine() {
    // Must stand before the rules it overrides, because it speaks of the rules below. Quotations
    // keep their original wording, as the worldConflicts rule wants evidence to be a continuous
    // excerpt of the chapter.
    return QStringLiteral("【语言】本章正文是英文：结果中的摘要、标题、名称与说明都用英文书写，引用原文时保持原样；"
                          "下文规则中对语言的要求以此为准。");
}

QString finalInstruction(AiFunctionType function) {
    switch (function) {
    case AiFunctionType::continueWriting:
        return QStringLiteral("请直接输出续写正文内容，不要添加任何标题、解释或前后缀。");
    case AiFunctionType::expand:
        return QStringLiteral("请直接输出扩展后的文本，保持原文风格。只输出正文，不要解释。");
    case AiFunctionType::condense:
        return QStringLiteral("请直接输出精简后的文本，保留核心情节。只输出正文，不要解释。");
    case AiFunctionType::polish:
        return QStringLiteral("请直接输出润色后的文本，保持原意，优化表达。只输出正文，不要解释。");
    case AiFunctionType::nextHint:
        return QStringLiteral("请只输出 3 行以“- ”开头的下一句候选，不要使用 JSON、标题或解释。");
    // The summary is wrapped in an object with one key; its limit of 100 characters repeats the
    // one in roleText.
    case AiFunctionType::summarize:
        return joinPromptLines({
            u"请以 JSON 格式输出，严格遵守以下 Schema：",
            u"",
            u"{",
            u"  \"summary\": \"本章摘要文本（100字以内，只写摘要正文）\"",
            u"}",
        });
    case AiFunctionType::analyzeChapter:
        return ChapterAnalysisOutputSchema::text();
    }
    return {};
}

// Refers to a format given above it, so the description of the candidate markers has to come
// earlier in the prompt.
QString multiCandidateFinalInstruction() {
    return QStringLiteral("只输出上面格式的【候选 N】标记行与候选正文；不要输出 JSON、解释或其它内容。");
}

} // namespace inkvale::prompt_texts
