/*
 * Turns windows of chapter summaries into region accounts by asking the model once per window, in
 * order. For each window, generate computes a fingerprint seeded with the previous account's,
 * reuses a matching kept account if there is one, and otherwise builds the prompt, checks its
 * size, calls the model and parses the answer. Because each step needs the account before it,
 * windows cannot run in parallel or out of order. The helpers read the model's JSON leniently:
 * malformed list entries are dropped, and only a missing or blank summary is an error.
 */
#include "features/ai/data/book_region_navigation_service.h"

#include "features/ai/data/ai_service.h"
#include "features/ai/domain/chat_message.h"
#include "features/ai/prompt/token_budget.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <algorithm>

namespace inkvale {

namespace {

// The key names in the JSON shape have to match those regionAccount looks up. A list key renamed
// on one side only would silently give empty lists, and a renamed summary key would make each
// answer fail.
const QString &regionSystemText() {
    static const QString text = QString::fromUtf8(
    R"(你负责长篇小说的临时区域导航，只依据提供的章节概要，不得编造事实或把技术分窗作为正式剧情边界。仅返回JSON：{"summary":"300字以内区域剧情脉络","turns":["关键转折"],"openThreads":["跨窗口未完结情节"],"boundaryChapters":[12,18]}。只在有剧情收束证据时填章号，不能因技术窗口结束而填入。summary描述剧情发展、人物成长、关系和世界变化；未结束的剧情必须写在openThreads。结合前一区域留下的线索判断当前区间是否延续旧弧，但不得对重叠参考章节重复作边界判断。)");
    return text;
}

// Needs a window with at least one chapter, as do the other helpers that call first() and last().
QString regionWindowSpan(const BookRegionWindow &window) {
    return QStringLiteral("第%1～%2章").arg(window.chapters.first().chapterNumber).arg(window.chapters.last().chapterNumber);
}

// A list's text items trimmed, blanks dropped, the first five.
QStringList regionTextItems(const Json &data, const char *key) {
    QStringList items;
    const auto found = data.find(key);
    // A missing key or a value of another type counts as an empty list, so the account is still
    // made.
    if (found == data.end() || !found->is_array()) return items;
    for (const Json &item : *found) {
        // Reading a number or null as a string would throw and lose the whole answer over one bad
        // item.
        if (!item.is_string()) continue;
        const QString text = TextRules::trim(json::toQString(item.get<std::string>()));
        if (text.isEmpty()) continue;
        items << text;
        // Counted after the append, so blank and non-text items do not use up the limit.
        if (items.size() == BookRegionNavigationService::maxListItems) break;
    }
    return items;
}

// Integer chapters from the window's first up to, not including, its last.
QList<qint64> regionBoundaries(const Json &data, qint64 first, qint64 last) {
    // For a window of chapters 10 to 20, the answer [15, 12, 12, 20, 9, "14"] gives [12, 15]: the
    // repeat, the window's last chapter, the chapter before the window and the string are dropped.
    QList<qint64> chapters;
    const auto found = data.find("boundaryChapters");
    if (found == data.end() || !found->is_array()) return chapters;
    for (const Json &item : *found) {
        if (!item.is_number_integer()) continue;
        // An unsigned number above the signed 64-bit maximum has no qint64 equivalent, so it is
        // dropped before the conversion below.
        if (item.is_number_unsigned() && item.get<quint64>() > quint64(INT64_MAX)) continue;
        const qint64 chapter = item.get<qint64>();
        if (chapter >= first && chapter < last && !chapters.contains(chapter)) chapters << chapter;
    }
    std::sort(chapters.begin(), chapters.end());
    return chapters;
}

// The range and fingerprint come from the window and the caller, not from the model, so a wrong
// answer cannot shift them.
BookRegionNavigation regionAccount(const AiJsonResult &answer, const BookRegionWindow &window,
                                 const QString &fingerprint) {
    const qint64 first = window.chapters.first().chapterNumber;
    const qint64 last = window.chapters.last().chapterNumber;
    const auto summary = answer.data.find("summary");
    const QString text = summary != answer.data.end() && summary->is_string()
                             ? TextRules::trim(json::toQString(summary->get<std::string>()))
                             : QString();
    // Thrown out of generate, this ends the whole pass. Accounts already given to the callback
    // stay with the caller and can be handed back as kept ones.
    if (text.isEmpty()) throw StateError(regionWindowSpan(window) + QStringLiteral("导航摘要为空"));
    BookRegionNavigation account;
    account.startChapter = first;
    account.endChapter = last;
    account.summary = text;
    account.turns = regionTextItems(answer.data, "turns");
    account.openThreads = regionTextItems(answer.data, "openThreads");
    account.boundaryChapters = regionBoundaries(answer.data, first, last);
    account.sourceFingerprint = fingerprint;
    account.billedUnits = answer.billing ? answer.billing->billedUnits : 0;
    return account;
}

// The fingerprint is the lookup key. Range and summary are checked again on the stored value, so
// an entry filed under the right key with other chapters or a blank summary is generated anew.
bool regionReusable(const QHash<QString, BookRegionNavigation> &kept, const QString &fingerprint,
              const BookRegionWindow &window) {
    const auto found = kept.constFind(fingerprint);
    return found != kept.constEnd() && found->startChapter == window.chapters.first().chapterNumber &&
           found->endChapter == window.chapters.last().chapterNumber && !TextRules::isBlank(found->summary);
}

} // namespace

// Feeding in the previous fingerprint chains the windows: editing a summary in window 2 changes
// the fingerprint of window 2 and, through it, those of the later windows, whose prompts build on
// what came before. Summaries are trimmed first, so whitespace added at their ends does not force
// new calls.
QString BookRegionNavigationService::fingerprintFor(const BookRegionWindow &window, const QString &previousFingerprint) {
    QStringList parts;
    for (const BookRegionChapter &chapter : window.chapters) {
        parts << chapter.chapterId + QLatin1Char(':') + QString::number(chapter.chapterNumber) + QLatin1Char(':') +
                     TextRules::trim(chapter.summary);
    }
    const QString text = previousFingerprint + QLatin1Char('|') + parts.join(QStringLiteral("\\u001e"));
    // 32-bit FNV-1a over the UTF-16 units; the unsigned multiplication wraps by design. Changing
    // anything here, or the text hashed, makes the kept accounts unusable.
    quint32 hash = 0x811C9DC5u;
    for (const QChar unit : text) {
        hash ^= unit.unicode();
        hash *= 16777619u;
    }
    // Chapters 1 to 12 give "1-12-" followed by the hash in hex, without padding.
    return QString::number(window.chapters.first().chapterNumber) + QLatin1Char('-') +
           QString::number(window.chapters.last().chapterNumber) + QLatin1Char('-') + QString::number(hash, 16);
}

QList<ChatMessage> BookRegionNavigationService::buildPrompt(const BookRegionWindow &window,
                                                           const BookRegionWindow *previousWindow,
                                                           const BookRegionNavigation *previousAccount) {
    QString user = QStringLiteral("技术窗口：") + regionWindowSpan(window) + QStringLiteral("。\n");
    // The first window has neither pointer and gets no carried section.
    if (previousWindow && previousAccount) {
        user += QStringLiteral("前一区域：") + truncateToTokens(previousAccount->summary, carriedSummaryTokens) +
                QStringLiteral("\n尚未收束：") +
                truncateToTokens(previousAccount->openThreads.join(QStringLiteral("；")), carriedThreadTokens) +
                QStringLiteral("\n前一区域末尾章节（仅供衔接，不再判断边界）：\n");
        // With carriedChapters at 3, a previous window of 10 chapters starts at index 7; one of 2
        // chapters would give -1 and is clamped to 0.
        const qsizetype from = std::max<qsizetype>(0, previousWindow->chapters.size() - carriedChapters);
        for (qsizetype i = from; i < previousWindow->chapters.size(); ++i) {
            const BookRegionChapter &chapter = previousWindow->chapters.at(i);
            user += QStringLiteral("第%1章：").arg(chapter.chapterNumber) +
                    truncateToTokens(chapter.summary, carriedChapterTokens) + QLatin1Char('\n');
        }
        user += QLatin1Char('\n');
    }
    user += QStringLiteral("以下仅是当前窗口的顺序章概要，不是已经分好的小节奏：\n");
    // Unlike the carried text, the current summaries go in whole, so their length is what can push
    // a prompt over the budget.
    for (const BookRegionChapter &chapter : window.chapters) {
        user += QStringLiteral("第%1章：").arg(chapter.chapterNumber) + chapter.summary + QLatin1Char('\n');
    }
    return {ChatMessage{QStringLiteral("system"), regionSystemText()}, ChatMessage{QStringLiteral("user"), user}};
}

void BookRegionNavigationService::_requireWithinBudget(const BookRegionWindow &window,
                                                      const QList<ChatMessage> &messages) {
    qint64 tokens = 0;
    for (const ChatMessage &message : messages) tokens += estimateTokens(message.content);
    // A total equal to the limit still passes.
    if (tokens > maxPromptTokens) {
        throw StateError(regionWindowSpan(window) + QStringLiteral("导航输入超预算：%1 tokens").arg(tokens));
    }
}

QCoro::Task<QList<BookRegionNavigation>> BookRegionNavigationService::generate(QList<BookRegionChapter> chapters,
                                                                              QHash<QString, BookRegionNavigation> kept,
                                                                              AccountCallback onAccount) {
    // Held in the coroutine's own frame, so the service outlives each suspension even if this
    // object is destroyed meanwhile; the helpers called below are static.
    const std::shared_ptr<AiService> ai = _ai;
    const QList<BookRegionWindow> windows = BookRegionWindowPlanner::plan(chapters);
    QList<BookRegionNavigation> accounts;
    for (qsizetype index = 0; index < windows.size(); ++index) {
        const BookRegionWindow &window = windows.at(index);
        // Points into accounts, so it must not be used after the append that ends this round.
        const BookRegionNavigation *previous = accounts.isEmpty() ? nullptr : &accounts.last();
        const QString fingerprint = fingerprintFor(window, previous ? previous->sourceFingerprint : QString());
        if (regionReusable(kept, fingerprint, window)) {
            accounts << kept.value(fingerprint);
            continue;
        }
        // Each finished window added exactly one account, so this window and the last account
        // describe the same region.
        const BookRegionWindow *previousWindow = index > 0 ? &windows.at(index - 1) : nullptr;
        const QList<ChatMessage> messages = buildPrompt(window, previousWindow, previous);
        // Checked before the call, so an oversized window costs no model request.
        _requireWithinBudget(window, messages);
        const QString action = QStringLiteral("summarizeChapter");
        const QString tier = QStringLiteral("standard");
        const double temperature = 0.3;
        const AiJsonCallOptions options;
        const AiJsonResult answer = co_await ai->analyzeJsonWithOptions(action, messages, tier, temperature, options);
        const BookRegionNavigation account = regionAccount(answer, window, fingerprint);
        // Awaited before the account is added, so an error in the callback stops the pass before
        // another window is requested.
        if (onAccount) co_await onAccount(account);
        accounts << account;
    }
    co_return accounts;
}

} // namespace inkvale
