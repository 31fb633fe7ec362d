/*
 * Turns a novel's metadata into Chinese image prompts and collects the covers generated from them.
 * One call produces one to three variants whose prompts differ only in the visual direction line.
 * Genre wording comes from keyword tables, summaries and world notes are shortened before they go
 * in, and each variant runs as its own coroutine that hands back a failure as data instead of
 * throwing. The results are merged in variant order, while the operation ids stay in the object
 * and are replaced by the next call.
 */
#include "features/ai/data/direct_cover_image_generator.h"

#include "features/ai/data/ai_exceptions.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <QRegularExpression>

#include <qcoro/qcorotask.h>

#include <utility>
#include <vector>

namespace inkvale {

namespace {

using Table = QList<std::pair<QString, QString>>;

// Rows are searched in this order and the first hit wins, so a label naming two genres takes the
// earlier row: "都市言情" gets the 都市 style. Values have no closing full stop because buildPrompt
// appends it.
const Table &styleTable() {
    static const Table table{
        {QStringLiteral("玄幻"), QStringLiteral("东方幻想史诗感：仙山云海、灵气光效、厚重金属感与暗色天空的强对比")},
        {QStringLiteral("仙侠"), QStringLiteral("东方修仙美学：云雾山峦、飘逸长衫、剑光与法阵点缀")},
        {QStringLiteral("武侠"), QStringLiteral("江湖写实质感：水墨留白、劲装与刀剑、落日古道")},
        {QStringLiteral("修真"), QStringLiteral("东方修真好莱坞式场面：洞天福地、符箓光效、法器与灵兽")},
        {QStringLiteral("都市"), QStringLiteral("现代都市写实：城市夜景光影、写实人物、真实生活场景")},
        {QStringLiteral("校园"), QStringLiteral("青春校园质感：明亮自然光、生活化场景、清爽配色")},
        {QStringLiteral("言情"), QStringLiteral("柔和情感基调：暖色光晕、近景人物、留白与花木")},
        {QStringLiteral("悬疑"), QStringLiteral("冷峻悬疑氛围：低饱和冷色、强阴影、局部特写与线索物件")},
        {QStringLiteral("推理"), QStringLiteral("冷峻悬疑氛围：低饱和冷色、强阴影、局部特写与线索物件")},
        {QStringLiteral("灵异"), QStringLiteral("阴森超自然氛围：冷雾、暗部阴影、诡异光源")},
        {QStringLiteral("科幻"), QStringLiteral("未来科技感：冷光、金属与全息界面、宏大结构")},
        {QStringLiteral("末世"), QStringLiteral("末世废土质感：破败城市、尘雾、冷硬光线")},
        {QStringLiteral("历史"), QStringLiteral("古典厚重质感：实景建筑、甲胄或长袍、暖褐色调")},
        {QStringLiteral("军事"), QStringLiteral("硬派军旅质感：装备细节、纪律化构图、烟尘与冷光")},
        {QStringLiteral("游戏"), QStringLiteral("游戏美术风格：高对比光影、装备与技能特效")},
        {QStringLiteral("奇幻"), QStringLiteral("西式奇幻质感：史诗场景、魔法光效、宏大建筑")},
    };
    return table;
}

// Row order decides here too. 灵异 and 游戏 have a style but no row in this table, so a label with
// only one of those gets the generic figure peopleLines passes as fallback.
const Table &characterTable() {
    static const Table table{
        {QStringLiteral("玄幻"), QStringLiteral("一位身着东方幻想服饰的青年修士，身姿挺拔、衣袂翻飞")},
        {QStringLiteral("仙侠"), QStringLiteral("一位青衫修士或仙子，持剑立于云海之上")},
        {QStringLiteral("修真"), QStringLiteral("一位修真者，手持法器、周身灵光")},
        {QStringLiteral("武侠"), QStringLiteral("一位江湖侠客，劲装持剑、风尘仆仆")},
        {QStringLiteral("都市"), QStringLiteral("一位现代都市人物，着装得体、神态坚定")},
        {QStringLiteral("校园"), QStringLiteral("一位青春校园人物，自然光下的半身像")},
        {QStringLiteral("言情"), QStringLiteral("一位气质温润的主角，近景半身、柔光")},
        {QStringLiteral("悬疑"), QStringLiteral("一个背对镜头的人影或侧脸剪影，面部不完全可见")},
        {QStringLiteral("推理"), QStringLiteral("一个背对镜头的人影或侧脸剪影，面部不完全可见")},
        {QStringLiteral("科幻"), QStringLiteral("一位穿着未来装备的探索者")},
        {QStringLiteral("末世"), QStringLiteral("一位带着装备的幸存者")},
        {QStringLiteral("历史"), QStringLiteral("一位身着古装的历史人物")},
        {QStringLiteral("军事"), QStringLiteral("一位身着装备的军人")},
        {QStringLiteral("奇幻"), QStringLiteral("一位身着奇幻装束的冒险者")},
    };
    return table;
}

// Indexed directly by variant, so the list must cover the whole range buildPrompt accepts. Unlike
// the table values, these sentences bring their own full stop.
const QStringList &visualDirections() {
    static const QStringList directions{
        QStringLiteral("以鲜明的主体视觉和强烈的明暗对比建立视觉中心，书名采用大气的立体艺术字。"),
        QStringLiteral("以诗意的场景、留白和精致的装饰元素呈现，书名采用富有韵律的书法艺术字。"),
        QStringLiteral("以符号化意象、现代构成和大胆配色呈现，书名采用高辨识度的设计字体。"),
        QStringLiteral("以宏大的空间纵深和电影级氛围呈现，书名采用富有材质质感的艺术字。"),
    };
    return directions;
}

// The limit counts Unicode code points, not UTF-16 units, so a character outside the basic plane
// counts once and is never split. The ellipsis comes on top of the limit: with 60, a 61-character
// note becomes 60 characters plus "…". Blank input gives an empty string, which callers test to
// leave the line out.
QString clip(const QString &text, qsizetype limit) {
    static const QRegularExpression whitespaceRun(QStringLiteral("[%1]+").arg(TextRules::whitespaceClassBody()));
    const QString collapsed = TextRules::trim(text).replace(whitespaceRun, QStringLiteral(" "));
    const QList<uint> codePoints = collapsed.toUcs4();
    if (codePoints.size() <= limit) return collapsed;
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(codePoints.constData()), limit) + QStringLiteral("…");
}

// A clipped text ends in "…", which is not in this list, so it still receives "。". Callers pass
// non-empty text only; an empty one would come back as a lone "。".
QString sentence(const QString &text) {
    for (const char *end : {"。", ".", "！", "？", "!", "?"}) {
        if (text.endsWith(QString::fromUtf8(end))) return text;
    }
    return text + QStringLiteral("。");
}

// A key matches anywhere inside the trimmed label, so "东方玄幻" finds 玄幻. A blank label and one
// without a known key both give the fallback.
QString anchor(const Table &table, const QString &label, const QString &fallback) {
    const QString trimmed = TextRules::trim(label);
    if (trimmed.isEmpty()) return fallback;
    for (const auto &[key, value] : table) {
        if (trimmed.contains(key)) return value;
    }
    return fallback;
}

// Excluding people wins over any protagonist data. Without a protagonist the figure is derived
// from the work's type.
QStringList peopleLines(bool excludePeople, const CoverPromptInputs &inputs) {
    if (excludePeople) return {QStringLiteral("画面禁止出现任何人物、人形剪影或人物肖像。")};
    if (!inputs.hasProtagonist()) {
        return {QStringLiteral("主体人物：") +
                anchor(characterTable(), inputs.typeLabel, QStringLiteral("一位与书名气质相符的主体人物")) +
                QStringLiteral("。")};
    }
    QStringList details;
    if (const QString gender = TextRules::trim(inputs.protagonistGender); !gender.isEmpty())
        details << gender + QStringLiteral("性");
    // Only the first three tags are used. Tags are joined with "、" and the detail groups with "；",
    // so gender 男 and tags 冷静 and 果断 give "（男性；冷静、果断）".
    if (const QString tags = inputs.protagonistTags.mid(0, 3).join(QStringLiteral("、")); !tags.isEmpty()) details << tags;
    if (const QString stage = TextRules::trim(inputs.protagonistStage); !stage.isEmpty())
        details << QStringLiteral("当前境界：") + stage;
    QString first = QStringLiteral("主体人物：主角「") + TextRules::trim(inputs.protagonistName) + QStringLiteral("」");
    if (!details.isEmpty()) first += QStringLiteral("（") + details.join(QStringLiteral("；")) + QStringLiteral("）");
    QStringList lines{first + QStringLiteral("。")};
    if (const QString temper = clip(inputs.protagonistSummary, 80); !temper.isEmpty())
        lines << QStringLiteral("人物气质：") + sentence(temper);
    lines << QStringLiteral("按上述人物设定绘制，不要画成与本作无关的通用网红脸。");
    return lines;
}

// Either candidates is non-empty and failure is null, or candidates is empty and failure is set.
// generate relies on this when it rethrows.
struct VariantOutcome {
    QList<CoverImageCandidate> candidates;
    std::exception_ptr failure;
};

// The strings are taken by value because the coroutine outlives the call that starts it; the
// service is held by reference and must live until the task ends.
QCoro::Task<VariantOutcome> runVariant(AiImageService &service, QString prompt, QString qualityTier,
                                       std::optional<QString> operationId) {
    VariantOutcome outcome;
    try {
        Json request = Json::object();
        request["prompt"] = json::toStd(prompt);
        request["imageCount"] = 1;
        // 1024 by 1536 is the 2:3 portrait format the prompt text asks for, so change both
        // together.
        request["size"] = "1024x1536";
        const Json answer = co_await service.generateCoverImages(qualityTier, std::move(request), operationId);
        outcome.candidates = CoverImageCandidateParser::parse(answer);
        // An answer without a usable image counts as a failure, which keeps an empty outcome from
        // lacking an exception.
        if (outcome.candidates.isEmpty()) throw StateError(QStringLiteral("No usable cover images returned."));
    } catch (...) {
        outcome.candidates.clear();
        outcome.failure = std::current_exception();
    }
    co_return outcome;
}

} // namespace

QString DirectCoverImageGenerator::buildPrompt(bool drawAuthor, bool excludePeople, const CoverPromptInputs &inputs,
                                               const QString &notes, int variantIndex) {
    const QString title = TextRules::trim(inputs.title);
    if (title.isEmpty()) throw ArgumentError(QStringLiteral("title"), inputs.title, QStringLiteral("Work title is required"));
    // Guards the index into visualDirections. generate itself passes 0 to 2.
    if (variantIndex < 0 || variantIndex > 3)
        throw ArgumentError(QStringLiteral("variantIndex"), QString::number(variantIndex),
                            QStringLiteral("Not in inclusive range 0..3"));

    // Spelling the title out by position gives the image model an exact count and order to copy.
    // "剑来" becomes "第1字「剑」、第2字「来」" with a count of 2.
    const QList<uint> codePoints = title.toUcs4();
    QStringList numbered;
    for (qsizetype i = 0; i < codePoints.size(); ++i) {
        const char32_t c = codePoints[i];
        numbered << QStringLiteral("第%1字「%2」").arg(i + 1).arg(QString::fromUcs4(&c, 1));
    }
    const QString count = QString::number(codePoints.size());
    const QString author = TextRules::trim(inputs.authorName);
    // Decided once because both the signature line and the final text check depend on it, and the
    // two must agree.
    const bool authorDrawn = drawAuthor && !author.isEmpty();

    QStringList lines;
    lines << QStringLiteral("生成一张完整、可直接上架的中文商业小说封面，竖版2:3，适合手机缩略图阅读。");
    lines << QStringLiteral("【书名｜必须逐字照抄】原文：「") + title + QStringLiteral("」，共") + count +
                 QStringLiteral("个字符，按顺序为 ") + numbered.join(QStringLiteral("、")) + QStringLiteral("。");
    lines << QStringLiteral("这些字一个不多一个不少：不得用近形字、同音字、繁体字、异体字、拼音或英文替代，不得增删笔画或改写偏旁。");
    lines << QStringLiteral("书名排版、字体与艺术造型由画面设计自由决定（横排、竖排、变形艺术字都可以），但每个字都必须准确、完整、可辨认；若某种造型会让字形失真，以字形准确为先，改用更规整的字体。");
    QStringList labels;
    for (const QString &label : {TextRules::trim(inputs.typeLabel), TextRules::trim(inputs.genreLabel)}) {
        if (!label.isEmpty()) labels << label;
    }
    if (!labels.isEmpty()) lines << QStringLiteral("【题材与篇幅】") + labels.join(QStringLiteral(" · ")) + QStringLiteral("。");
    lines << QStringLiteral("【风格锚点】") +
                 anchor(styleTable(), inputs.typeLabel,
                        QStringLiteral("中文商业小说主流视觉：清晰主体、强烈明暗对比、电影级氛围")) +
                 QStringLiteral("。");
    if (const QString story = clip(inputs.summary, 240); !story.isEmpty())
        lines << QStringLiteral("【故事内核】") + sentence(story);
    lines << QStringLiteral("【人物】") + peopleLines(excludePeople, inputs).join(QString());
    QStringList world;
    for (const QString &note : inputs.worldNotes) {
        // Counts the notes kept, not those read, so a blank note takes no slot: of five notes with
        // the second blank, the first, third and fourth are used.
        if (world.size() == 3) break;
        if (const QString clipped = clip(note, 60); !clipped.isEmpty()) world << clipped;
    }
    if (!world.isEmpty()) lines << QStringLiteral("【世界设定】") + sentence(world.join(QStringLiteral("；")));
    lines << QStringLiteral("【本方案视觉方向】") + visualDirections()[variantIndex];
    lines << (authorDrawn ? QStringLiteral("在画面中准确绘制作者名：「") + author + QStringLiteral("」，明显小于书名。")
                          : QStringLiteral("不要出现作者名或任何其他署名。"));
    if (const QString extra = TextRules::trim(notes); !extra.isEmpty())
        lines << QStringLiteral("补充要求：") + extra + QStringLiteral("。");
    lines << QStringLiteral("避免无关文字、Logo、水印、界面元素和剧透；主体清晰、视觉完整、书名醒目。");
    lines << (authorDrawn ? QStringLiteral("【文字校验】画面中的书名必须是「") + title + QStringLiteral("」（共") + count +
                                QStringLiteral("字，作者名「") + author +
                                QStringLiteral("」照抄），逐字核对顺序与字形；写错一个字即不合格。")
                          : QStringLiteral("【文字校验】画面中的书名必须是「") + title + QStringLiteral("」（共") + count +
                                QStringLiteral("字），逐字核对顺序与字形；写错一个字即不合格。"));
    return lines.join(QLatin1Char('\n'));
}

QCoro::Task<QList<CoverImageCandidate>> DirectCoverImageGenerator::generate(int count, bool drawAuthor,
                                                                            bool excludePeople, CoverPromptInputs inputs,
                                                                            QString qualityTier, QString notes,
                                                                            QStringList retryOperationIds) {
    if (count < 1 || count > 3)
        throw ArgumentError(QStringLiteral("count"), QString::number(count), QStringLiteral("Not in inclusive range 1..3"));
    _pendingOperationIds.clear();
    QStringList prompts;
    // All prompts are built before any request starts, so a blank title throws without a request
    // being sent and leaves the previous _lastOperationIds in place.
    for (int i = 0; i < count; ++i) prompts << buildPrompt(drawAuthor, excludePeople, inputs, notes, i);

    // Every variant gets its own key now, so a timed-out one can be found again.
    QStringList keys;
    // A retry list may be shorter than count: with two ids and three variants, the third gets a
    // new id.
    for (int i = 0; i < count; ++i) keys << (i < retryOperationIds.size() ? retryOperationIds[i] : newOperationId());
    _lastOperationIds = keys;
    std::vector<QCoro::Task<VariantOutcome>> running;
    // A QCoro task starts running when it is created, so this loop puts all requests in flight
    // before the first one is awaited.
    for (int i = 0; i < count; ++i) running.push_back(runVariant(_service, prompts[i], qualityTier, keys[i]));
    QList<VariantOutcome> outcomes;
    // Awaiting in start order keeps outcomes[i] matched to variant i whichever finishes first.
    // Since runVariant captures its exceptions, one failed variant does not cut off the wait for
    // the others.
    for (auto &task : running) outcomes.append(co_await std::move(task));

    QList<CoverImageCandidate> candidates;
    for (int i = 0; i < count; ++i) {
        if (outcomes[i].failure) {
            // Rethrowing is the way to learn the type behind an exception_ptr. Timeouts leave
            // their operation id; other failures are passed over here and surface only if no
            // variant delivered.
            try {
                std::rethrow_exception(outcomes[i].failure);
            } catch (const AiImageTimeoutException &timeout) {
                _pendingOperationIds << timeout.operationId();
            } catch (...) {
            }
        }
        for (CoverImageCandidate candidate : outcomes[i].candidates) {
            // Variants are parsed separately and may yield equal ids, so the prefix keeps them
            // distinct: id "a" from the second variant becomes "v2-a".
            candidate.candidateId = QStringLiteral("v%1-%2").arg(i + 1).arg(candidate.candidateId);
            candidates.append(std::move(candidate));
        }
    }
    // With no candidates at all, every outcome holds a failure, and count is at least 1, so
    // outcomes[0].failure is set. The pending ids are already recorded, so the caller can read
    // them after catching this.
    if (candidates.isEmpty()) std::rethrow_exception(outcomes[0].failure);
    co_return candidates;
}

} // namespace inkvale
