/*
 * Grades an AI result by fixed rules, without another model call. Each review collects signals
 * about what is thin, missing or repeated, and finishQualityReview turns the list into one level,
 * a summary with its catalogue key and, when a retry is advised, hints for the next attempt. The
 * worst signal decides the level, and a list without signals means good. Hints are found by
 * searching the signal titles for text fragments, so the titles and the hint rules must be changed
 * together.
 */
#include "features/ai/data/ai_quality_review_service.h"

#include "features/ai/domain/ai_prompt_recipe_catalog.h"
#include "l10n/message_keys.h"
#include "shared/domain/text_rules.h"

#include <QSet>

namespace inkvale {

namespace {
struct QualityLevelTexts {
    // The catalogue keys of the three summaries, good, caution and retry.
    QLatin1StringView goodKey;
    QLatin1StringView cautionKey;
    QLatin1StringView retryKey;
    // These pointers and the keys above own nothing, so they must refer to text that outlives the
    // review call, such as string literals.
    const char16_t *good;
    const char16_t *caution;
    const char16_t *retry;
};

// The label is put into the user-visible signal detail and the retry hint. There is no default
// case, so a compiler can warn about a new function type; a value outside the list gives an empty
// label.
QString qualityActionLabel(AiFunctionType function) {
    switch (function) {
    case AiFunctionType::continueWriting: return QStringLiteral("续写");
    case AiFunctionType::expand: return QStringLiteral("扩写");
    case AiFunctionType::condense: return QStringLiteral("缩写");
    case AiFunctionType::polish: return QStringLiteral("润色");
    case AiFunctionType::nextHint: return QStringLiteral("下一句");
    case AiFunctionType::analyzeChapter: return QStringLiteral("章分析");
    case AiFunctionType::summarize: return QStringLiteral("总结");
    }
    return {};
}

// UTF-16 units below which a writing result counts as short.
qsizetype qualityMinimumLength(AiFunctionType function) {
    switch (function) {
    case AiFunctionType::nextHint: return 12;
    case AiFunctionType::condense: return 16;
    case AiFunctionType::polish: return 24;
    case AiFunctionType::continueWriting: return 28;
    case AiFunctionType::expand: return 36;
    case AiFunctionType::analyzeChapter:
    case AiFunctionType::summarize:
        break;
    }
    // Chapter analysis and summaries have no limit of their own and share this one.
    return 20;
}

bool hasRetrySignal(const QList<AiQualitySignal> &signalList) {
    for (const AiQualitySignal &signal : signalList) {
        if (signal.level == AiQualityLevel::retryRecommended) return true;
    }
    return false;
}

// Hint lines apply by a fragment of a signal's title, in the order given.
struct QualityHintRule {
    // Must occur literally in the title of the signal it is meant for; rewording that title
    // silently switches the hint off.
    const char16_t *fragment;
    const char *code;
    // Owned text, unlike the fragment, because a line can be assembled at run time with the action
    // label.
    QString line;
};

// Works in two passes: the signals first settle the level, then the hint rules run only if that
// level is a retry. A review with nothing but cautions therefore carries no hints.
AiQualityReview finishQualityReview(QList<AiQualitySignal> signalList, const QualityLevelTexts &summaries,
                                    const QList<QualityHintRule> &hintRules) {
    AiQualityReview review;
    const bool retry = hasRetrySignal(signalList);
    bool caution = false;
    for (const AiQualitySignal &signal : signalList) caution = caution || signal.level == AiQualityLevel::caution;
    review.level = retry ? AiQualityLevel::retryRecommended : caution ? AiQualityLevel::caution : AiQualityLevel::good;
    // Retry is tested before caution, so one retry signal outweighs any number of cautions. The
    // key below uses the same order, which keeps the text and its key on the same summary.
    review.summary = QString::fromUtf16(retry ? summaries.retry : caution ? summaries.caution : summaries.good);
    review.summaryKey = QString(retry ? summaries.retryKey : caution ? summaries.cautionKey : summaries.goodKey);
    if (retry) {
        QStringList lines;
        for (const QualityHintRule &rule : hintRules) {
            const QString needle = QString::fromUtf16(rule.fragment);
            // Signals of every level are searched, so a caution can add its hint once another
            // signal has forced the retry: thin context plus a short result gives both "Context"
            // and "Short".
            for (const AiQualitySignal &signal : signalList) {
                if (signal.title.contains(needle)) {
                    lines << rule.line;
                    review.retryHintCodes << QString::fromLatin1(rule.code);
                    // One match is enough; without the break, two matching titles would add the
                    // same line and code twice.
                    break;
                }
            }
        }
        // A retry may match no rule, as with "没有可用候选" alone; the hint then keeps its initial value
        // and the code list stays empty.
        if (!lines.isEmpty()) review.retryHint = lines.join(QStringLiteral("；"));
    }
    review.qualitySignals = std::move(signalList);
    return review;
}
} // namespace

AiQualityReview AiQualityReviewService::reviewWriting(const QStringList &candidates, bool hasEnoughContext,
                                                      const QString &text, AiFunctionType function) {
    const QString label = qualityActionLabel(function);
    QList<AiQualitySignal> signalList;
    if (!hasEnoughContext) {
        signalList.append({AiQualityLevel::caution, QStringLiteral("ContextThin"), QStringLiteral("上下文资料偏少"),
                           QStringLiteral("当前喂给模型的正文或图谱资料不足，结果更容易偏泛或偏空。")});
    }
    // The length is taken after trimming and the limit itself passes: a polish result of 23 units
    // is reported, one of 24 is not.
    if (TextRules::trim(text).size() < qualityMinimumLength(function)) {
        signalList.append({AiQualityLevel::retryRecommended, QStringLiteral("ResultShort"), QStringLiteral("结果偏短"),
                           QStringLiteral("当前输出长度不足，难以稳定承担“") + label + QStringLiteral("”动作。")});
    }
    // Checked independently of the length, so an empty text without candidates yields two retry
    // signals.
    if (candidates.isEmpty()) {
        signalList.append({AiQualityLevel::retryRecommended, QStringLiteral("NoCandidates"), QStringLiteral("没有可用候选"),
                           QStringLiteral("当前结果没有抽出可审核候选，建议补充约束后重新生成。")});
    } else if (candidates.size() == 1) {
        // Continuations, expansions and analyses ask for one candidate; a lone candidate only
        // narrows the choice where the recipe asked for several.
        if (AiPromptRecipeCatalog::defaultsForFunction(function).outputContract.candidateCount > 1) {
            signalList.append({AiQualityLevel::caution, QStringLiteral("CandidatesNarrow"), QStringLiteral("候选分歧不足"),
                               QStringLiteral("本次只产出 1 个可用候选，比较空间偏小。")});
        }
    } else {
        // Candidates are compared after trimming, and blank ones are left out. "A", "A" and ""
        // leave one distinct entry and advise a retry, as do candidates that are all blank, which
        // leave none.
        QSet<QString> distinct;
        for (const QString &candidate : candidates) {
            const QString trimmed = TextRules::trim(candidate);
            if (!trimmed.isEmpty()) distinct.insert(trimmed);
        }
        if (distinct.size() <= 1) {
            signalList.append({AiQualityLevel::retryRecommended, QStringLiteral("CandidatesSame"), QStringLiteral("多候选实质重复"),
                               QStringLiteral("虽然返回了多条候选，但内容几乎没有差异，建议重试以拉开方向分歧。")});
        }
    }
    return finishQualityReview(
        std::move(signalList),
        {MessageKeys::aiQualitySummaryWritingGood, MessageKeys::aiQualitySummaryWritingCaution,
         MessageKeys::aiQualitySummaryWritingRetry, u"当前结果可直接进入人工审核。", u"当前结果可用，但建议带着警惕感审核。",
         u"当前结果可信度偏低，建议补充约束后重试。"},
        {{u"上下文", "Context", QStringLiteral("优先补充更明确的正文上下文、角色状态或节奏约束")},
         {u"偏短", "Short", QStringLiteral("明确要求输出更完整的") + label + QStringLiteral("结果，不要只给一句概括")},
         {u"重复", "Repeat", QStringLiteral("强调候选之间要明显分叉，不要只换字面表达")}});
}

namespace {
// Items of a list member; anything but a list has none.
const Json *analysisList(const Json &object, const char *key) {
    // The returned pointer refers into the object passed in, so it is valid only while that object
    // lives unchanged.
    const auto it = object.find(key);
    return it != object.end() && it->is_array() ? &*it : nullptr;
}

qsizetype analysisObjectItems(const Json &analysis, const char *key) {
    const Json *list = analysisList(analysis, key);
    if (!list) return 0;
    qsizetype count = 0;
    // Entries of another type are not counted: ["A", {"name": "B"}] gives 1.
    for (const Json &item : *list) count += item.is_object() ? 1 : 0;
    return count;
}
} // namespace

AiQualityReview AiQualityReviewService::reviewChapterAnalysis(bool hasEnoughContext, const Json &analysis) {
    // Anything but an object is treated as an empty one, so a malformed analysis needs no branch
    // of its own and ends as a retry for its missing summary and fields.
    const Json root = analysis.is_object() ? analysis : Json::object();
    // Kept as a named local because the purposes and tones pointers below refer into it.
    const Json chapter = json::readObject(root, "chapter");
    const QString summary = TextRules::trim(json::strictString(chapter, "summary"));
    const Json *purposes = analysisList(chapter, "purposes");
    const Json *tones = analysisList(chapter, "tones");
    // A list that is present but empty counts as missing.
    const bool hasPurposes = purposes && !purposes->empty();
    const bool hasTones = tones && !tones->empty();
    const bool hasCharacters = analysisObjectItems(root, "characters") > 0;
    const bool hasWorldElements = analysisObjectItems(root, "worldElements") > 0;
    const bool hasRhythm = !json::readObject(root, "rhythmAssessment").empty();

    QList<AiQualitySignal> signalList;
    if (!hasEnoughContext) {
        signalList.append({AiQualityLevel::caution, QStringLiteral("AnalysisInputThin"), QStringLiteral("输入资料不足"),
                           QStringLiteral("当前章分析缺少足够的正文或图谱资料，结论可能偏空。")});
    }
    if (summary.isEmpty()) {
        signalList.append({AiQualityLevel::retryRecommended, QStringLiteral("AnalysisNoSummary"), QStringLiteral("缺少章节总述"),
                           QStringLiteral("章分析没有提炼出稳定摘要，结构化结果可信度偏低。")});
    }
    // The emptier case has to be tested first, since it can also meet the second condition. With
    // tones alone the second branch gives a caution; world elements alone do not prevent the
    // retry.
    if (!hasPurposes && !hasTones && !hasCharacters && !hasRhythm) {
        signalList.append({AiQualityLevel::retryRecommended, QStringLiteral("AnalysisFieldsEmpty"), QStringLiteral("结构字段整体偏空"),
                           QStringLiteral("当前章分析几乎没有抽出人物、节奏或叙事目的，建议重试。")});
    } else if (!hasCharacters && !hasWorldElements && !hasRhythm) {
        signalList.append({AiQualityLevel::caution, QStringLiteral("AnalysisCoverageNarrow"), QStringLiteral("结构覆盖偏窄"),
                           QStringLiteral("当前章分析只覆盖了很少的结构字段，后续审核时要特别注意遗漏。")});
    }
    return finishQualityReview(
        std::move(signalList),
        {MessageKeys::aiQualitySummaryAnalysisGood, MessageKeys::aiQualitySummaryAnalysisCaution,
         MessageKeys::aiQualitySummaryAnalysisRetry, u"当前章分析结构完整度正常，可进入审核。", u"当前章分析可用，但结构覆盖略窄。",
         u"当前章分析可信度偏低，建议补充正文或约束后重试。"},
        {{u"总述", "Summary", QStringLiteral("提醒模型必须先给出章节摘要，再补人物和节奏字段")},
         {u"资料不足", "Material", QStringLiteral("先补正文到足够字数，或补齐当前章相关图谱资料")}});
}

} // namespace inkvale
