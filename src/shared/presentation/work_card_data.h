#pragma once

#include <QString>

#include <optional>

namespace inkvale {

// One work as the shared work cards show it. Each screen builds these from its own records;
// the cards hand the same value (and its position) back to every callback.
struct WorkCardData {
    QString id;
    QString title;
    std::optional<QString> authorName;
    std::optional<QString> communityName;
    std::optional<QString> summary;
    // 0 when the source has none.
    qint64 chapterCount = 0;
    std::optional<QString> coverUrl;
    // Not shown by the cards; screens read it in their own builders.
    std::optional<qint64> viewCount;
    bool isCollected = false;
    bool isAuthorFollowed = false;

    bool operator==(const WorkCardData &) const = default;
};

enum class WorkCardMode { grid, list, swiper };
enum class WorkCardGridCaption { compact, titled };

} // namespace inkvale
