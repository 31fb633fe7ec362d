#pragma once

#include "features/ai/domain/book_region_navigation.h"
#include "features/ai/domain/book_region_window_planner.h"

#include <QHash>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace inkvale {

class AiService;
struct ChatMessage;

// Reads a long book without outline in windows of consecutive chapter summaries and asks the
// AI, window by window, for a region account; each prompt carries the previous account and
// the previous window's last chapters, so the regions chain across window edges. Keeps
// nothing: the caller stores the accounts and hands back those it kept.
class BookRegionNavigationService {
public:
    using AccountCallback = std::function<QCoro::Task<>(BookRegionNavigation account)>;

    static constexpr qint64 maxPromptTokens = 6000;
    static constexpr qint64 carriedSummaryTokens = 400;
    static constexpr qint64 carriedThreadTokens = 240;
    static constexpr qint64 carriedChapterTokens = 160;
    static constexpr qsizetype carriedChapters = 3;
    static constexpr qsizetype maxListItems = 5;

    explicit BookRegionNavigationService(std::shared_ptr<AiService> ai) : _ai(std::move(ai)) {}

    // One account per window, in order. A kept account is reused (no call, no callback) while
    // its fingerprint, range and non-blank summary match; every new one is handed to
    // `onAccount`, awaited, before the next window starts.
    QCoro::Task<QList<BookRegionNavigation>> generate(QList<BookRegionChapter> chapters,
                                                      QHash<QString, BookRegionNavigation> kept,
                                                      AccountCallback onAccount);

    static QString fingerprintFor(const BookRegionWindow &window, const QString &previousFingerprint);
    // The system and user messages of a window's request.
    static QList<ChatMessage> buildPrompt(const BookRegionWindow &window, const BookRegionWindow *previousWindow,
                                          const BookRegionNavigation *previousAccount);
    // Refuses a request whose two messages together exceed 6,000 estimated tokens. The
    // planner's window limits keep every prompt it makes below that; the check stays so a
    // change of limits cannot send an oversized request.
    static void _requireWithinBudget(const BookRegionWindow &window, const QList<ChatMessage> &messages);

private:
    std::shared_ptr<AiService> _ai;
};

} // namespace inkvale
