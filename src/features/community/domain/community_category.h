#pragma once

#include <QString>

#include <optional>

namespace inkvale {

// The two taxonomies the categories are fetched from.
enum class CommunityCategoryGroup { novel, ebook };

// One category; its name is what academies and works store as their type tag.
struct CommunityCategoryOption {
    QString name;
    // The Chinese title.
    QString title;
    std::optional<QString> titleEn;
    CommunityCategoryGroup group = CommunityCategoryGroup::novel;

    bool operator==(const CommunityCategoryOption &) const = default;
};

} // namespace inkvale
