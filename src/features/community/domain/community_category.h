#pragma once

#include "shared/data/json_support.h"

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

    // A term of the group's taxonomy: "name", "title" and "titleEn" trimmed (a blank English
    // title is none). Each must be a string or null; any other value fails the read with a
    // MalformedResponseError.
    static CommunityCategoryOption fromTermJson(const Json &json, CommunityCategoryGroup group);

    bool operator==(const CommunityCategoryOption &) const = default;
};

} // namespace inkvale
