#pragma once

#include "shared/data/json_support.h"

#include <QString>

namespace inkvale {

// One source of story context for one request, with its prompt text and token estimate.
struct ContextBlock {
    QString key;
    // The heading shown to the author.
    QString label;
    // Higher is more important; the budget drops lower priorities first.
    int priority = 0;
    // Never dropped for the budget.
    bool required = false;
    bool enabled = true;
    // The configured number of records, or -1 where no count applies.
    qint64 count = -1;
    bool smartFiltered = false;
    QString content;
    qint64 loaded = 0;
    qint64 tokens = 0;

    ContextBlock withContent(const QString &newContent, qint64 newTokens, qint64 newLoaded) const;
    // "ContextBlock(<key>, enabled:<flag>, loaded:<n>, tokens:<n>)"
    QString toString() const;

    bool operator==(const ContextBlock &) const = default;
};

// Whether and how much of one source an action gathers.
struct ContextBlockConfig {
    bool enabled = true;
    qint64 count = 5;
    bool smartFilter = false;

    // Missing or null keys take the defaults; a value of another type (a text, or a decimal
    // for "count") raises "json_type_error" and fails the whole read.
    static ContextBlockConfig fromJson(const Json &object);
    Json toJson() const;

    bool operator==(const ContextBlockConfig &) const = default;
};

// A block the context assembler left out.
struct DroppedContextBlock {
    QString label;

    bool operator==(const DroppedContextBlock &) const = default;
};

} // namespace inkvale
