/*
 * Reports, source by source, what context a request carries, with a localized reason, a token
 * count and a short preview. The builder indexes the blocks by key and then sends each source
 * through one of three helpers: anchors and required sources follow their block's content,
 * configured sources follow their setting first, and the author's texts count when not blank.
 * Entries are appended in a fixed order whether or not a block exists, so an absent source shows
 * up as excluded instead of vanishing. The query methods only filter or sum the finished entries.
 */
#include "features/ai/domain/ai_context_manifest.h"

#include "features/ai/prompt/token_budget.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/text_rules.h"

#include <QHash>

namespace inkvale {

namespace {

constexpr qint64 manifestPreviewUnits = 120;

// The text is resolved at this moment, so a manifest kept across a language change still shows the
// old language until it is built again.
QString manifestReason(QLatin1StringView key) { return appText(QString(key)); }

QString manifestPreview(const QString &text) { return truncateToChars(text, manifestPreviewUnits); }

// Used when no block exists to supply its own label. These labels are fixed text and do not go
// through appText(); a key without an entry is returned as its own label.
QString manifestFallbackLabel(const QString &key) {
    static const QHash<QString, QString> labels = {
        {QStringLiteral("workInfo"), QStringLiteral("作品信息")},
        {QStringLiteral("chapterSummaries"), QStringLiteral("前章摘要")},
        {QStringLiteral("chapterFulltext"), QStringLiteral("前章全文")},
        {QStringLiteral("prevChapterTail"), QStringLiteral("前章末尾")},
        {QStringLiteral("nextChapterSummary"), QStringLiteral("后章概要")},
        {QStringLiteral("currentChapterFulltext"), QStringLiteral("本章全文")},
        {QStringLiteral("outlineTargets"), QStringLiteral("已关联大纲节点")},
        {QStringLiteral("unresolvedForeshadowing"), QStringLiteral("未回收伏笔")},
        {QStringLiteral("chapterPrompt"), QStringLiteral("图谱创作约束")},
        {QStringLiteral("character"), QStringLiteral("角色")},
        {QStringLiteral("rhythm"), QStringLiteral("节奏")},
        {QStringLiteral("rhythmNeighbors"), QStringLiteral("相邻节奏")},
        {QStringLiteral("bondEvent"), QStringLiteral("情感/关系")},
        {QStringLiteral("faction"), QStringLiteral("势力")},
        {QStringLiteral("powerStage"), QStringLiteral("能力成长")},
        {QStringLiteral("worldRule"), QStringLiteral("世界规则")},
        {QStringLiteral("writingNorms"), QStringLiteral("写作规范")},
    };
    return labels.value(key, key);
}

// A true result also guarantees a non-null block, which callers use before dereferencing it. The
// test is for emptiness only, so a block of spaces counts as content, unlike the author's texts,
// which are trimmed first.
bool manifestHasContent(const ContextBlock *block) { return block && !block->content.isEmpty(); }

// Rules A and B: an anchor or required source is in exactly when its block has content.
AiContextManifestEntry anchoredManifestEntry(const QString &key, const ContextBlock *block, const QString &fallbackLabel,
                                             QLatin1StringView includedReason, QLatin1StringView missingReason) {
    AiContextManifestEntry entry;
    entry.key = key;
    entry.label = block ? block->label : fallbackLabel;
    entry.included = manifestHasContent(block);
    entry.reason = manifestReason(entry.included ? includedReason : missingReason);
    // Without a block the entry keeps its initial zero counts and empty preview.
    if (block) {
        entry.tokens = block->tokens;
        entry.loaded = block->loaded;
        entry.smartFiltered = block->smartFiltered;
        entry.preview = manifestPreview(block->content);
    }
    return entry;
}

// Rule C: a configured source follows its setting; the block's own switch is not consulted.
AiContextManifestEntry configuredManifestEntry(const QString &key, const ContextBlock *block,
                                               const ContextBlockConfig &setting) {
    AiContextManifestEntry entry;
    entry.key = key;
    entry.label = block ? block->label : manifestFallbackLabel(key);
    // Checked before the content, so a disabled source is reported as disabled even if a block
    // with text was passed in. Its block then contributes nothing but the label.
    if (!setting.enabled) {
        entry.reason = manifestReason(MessageKeys::aiManifestReasonDisabled);
        entry.smartFiltered = setting.smartFilter;
        return entry;
    }
    // Either side is enough: the setting asks for filtering, or the block says it was filtered.
    entry.smartFiltered = setting.smartFilter || (block && block->smartFiltered);
    if (!manifestHasContent(block)) {
        entry.reason = manifestReason(MessageKeys::aiManifestReasonNoContent);
        // The block's record count is kept although the entry is excluded, while tokens stay at 0.
        entry.loaded = block ? block->loaded : 0;
        return entry;
    }
    entry.included = true;
    // The order of the tests matters. Text with no loaded records is a fallback note even if the
    // block is marked filtered: loaded 0 gives the note, loaded 3 and filtered gives the filtered
    // reason. This looks at the block's flag alone, so a source set to be filtered whose block was
    // not filtered reads as plain records.
    entry.reason = manifestReason(block->loaded < 1         ? MessageKeys::aiManifestReasonFallbackNote
                                  : block->smartFiltered ? MessageKeys::aiManifestReasonSmartFiltered
                                                         : MessageKeys::aiManifestReasonEnabledRecords);
    entry.tokens = block->tokens;
    entry.loaded = block->loaded;
    entry.preview = manifestPreview(block->content);
    return entry;
}

// Rules D and E: a text of the author's, in when it is not blank.
AiContextManifestEntry authorTextManifestEntry(const QString &key, const QString &label, const QString &rawText,
                                               QLatin1StringView includedReason, QLatin1StringView missingReason) {
    // Tokens and preview are taken from the trimmed text as well, so surrounding blanks add
    // nothing to the estimate. A text that is only blanks is excluded with 0 tokens.
    const QString text = TextRules::trim(rawText);
    AiContextManifestEntry entry;
    entry.key = key;
    entry.label = label;
    entry.included = !text.isEmpty();
    entry.reason = manifestReason(entry.included ? includedReason : missingReason);
    if (entry.included) {
        entry.tokens = estimateTokens(text);
        // An author's text is one piece, so it counts as a single loaded item whatever its length.
        entry.loaded = 1;
        entry.preview = manifestPreview(text);
    }
    return entry;
}

} // namespace

QList<AiContextManifestEntry> AiContextManifest::includedEntries() const {
    QList<AiContextManifestEntry> out;
    for (const AiContextManifestEntry &entry : entries) {
        if (entry.included) out << entry;
    }
    return out;
}

QList<AiContextManifestEntry> AiContextManifest::excludedEntries() const {
    QList<AiContextManifestEntry> out;
    for (const AiContextManifestEntry &entry : entries) {
        if (!entry.included) out << entry;
    }
    return out;
}

// Excluded entries are skipped. The sum covers the selection, the nearby text and the user's input
// as well as the blocks.
qint64 AiContextManifest::includedTokenEstimate() const {
    qint64 total = 0;
    for (const AiContextManifestEntry &entry : entries) {
        if (entry.included) total += entry.tokens;
    }
    return total;
}

// Appends one anchor, three required sources, fourteen configured sources and three author texts,
// 21 entries in all. A new source has to be added to one of these groups to be reported.
AiContextManifest AiContextManifestBuilder::build(const QList<ContextBlock> &blocks, const ContinuePromptConfig &config,
                                                  const std::optional<QString> &selectedText, AiFunctionType function,
                                                  const QString &userInput,
                                                  const std::optional<AiSelectionLocalContext> &localContext) {
    // A later block of the same key wins.
    QHash<QString, const ContextBlock *> byKey;
    // The index stores pointers into the caller's list, so it must not outlive this call. The
    // entries copy what they need, and the finished manifest does not refer to the blocks.
    for (const ContextBlock &block : blocks) byKey.insert(block.key, &block);
    // An unknown key gives a null pointer, which the entry helpers accept as "no block".
    const auto blockOf = [&](const QString &key) { return byKey.value(key, nullptr); };

    AiContextManifest manifest;
    manifest.entries << anchoredManifestEntry(QStringLiteral("currentChapter"), blockOf(QStringLiteral("currentChapter")),
                                              QStringLiteral("当前章节"),
                                              MessageKeys::aiManifestReasonChapterAnchor,
                                              MessageKeys::aiManifestReasonChapterAnchorMissing);
    // The config is not consulted for these three. Even if it has "currentChapterFulltext"
    // switched off, the entry is included when its block has content.
    for (const char *key : {"currentChapterFulltext", "outlineTargets", "unresolvedForeshadowing"}) {
        const QString sourceKey = QString::fromLatin1(key);
        manifest.entries << anchoredManifestEntry(sourceKey, blockOf(sourceKey), manifestFallbackLabel(sourceKey),
                                                  MessageKeys::aiManifestReasonRequired,
                                                  MessageKeys::aiManifestReasonRequiredEmpty);
    }
    for (const char *key : {"workInfo", "chapterSummaries", "chapterFulltext", "prevChapterTail", "nextChapterSummary",
                            "chapterPrompt", "character", "rhythm", "rhythmNeighbors", "bondEvent", "faction",
                            "powerStage", "worldRule", "writingNorms"}) {
        const QString sourceKey = QString::fromLatin1(key);
        // The lookup result is dereferenced directly, so each key in this list must be one that
        // ContinuePromptConfig knows. Add a key there before adding it here.
        manifest.entries << configuredManifestEntry(sourceKey, blockOf(sourceKey), *config[sourceKey]);
    }
    // These three functions work on the selection, so an empty one is reported as missing; for
    // other functions it is merely reported as unused.
    const bool rewritesSelection = function == AiFunctionType::expand || function == AiFunctionType::condense ||
                                   function == AiFunctionType::polish;
    manifest.entries << authorTextManifestEntry(QStringLiteral("selectedText"), QStringLiteral("选中文本"),
                                                selectedText.value_or(QString()), MessageKeys::aiManifestReasonSelection,
                                                rewritesSelection ? MessageKeys::aiManifestReasonSelectionMissing
                                                                  : MessageKeys::aiManifestReasonSelectionUnused);
    // The prompt carries the text around the caret or selection as well; so does the account.
    const AiSelectionLocalContext around = localContext.value_or(AiSelectionLocalContext{});
    // The line break is added only when both sides have text: "ab" and "cd" give "ab", a break,
    // then "cd", while "ab" alone stays "ab". An absent context gives an empty string and so an
    // excluded entry.
    const QString nearby = around.before.isEmpty() || around.after.isEmpty() ? around.before + around.after
                                                                              : around.before + QLatin1Char('\n') + around.after;
    manifest.entries << authorTextManifestEntry(QStringLiteral("nearbyText"), QStringLiteral("选区前后文"), nearby,
                                                MessageKeys::aiManifestReasonNearbyText,
                                                MessageKeys::aiManifestReasonNearbyTextMissing);
    manifest.entries << authorTextManifestEntry(QStringLiteral("userInput"), QStringLiteral("用户补充要求"), userInput,
                                                MessageKeys::aiManifestReasonUserInput,
                                                MessageKeys::aiManifestReasonUserInputMissing);
    return manifest;
}

} // namespace inkvale
