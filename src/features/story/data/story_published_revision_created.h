#pragma once

#include "data/database/story_published_revisions_table.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace inkvale {

// Why a unit of a new publication holds no text.
enum class StoryPublishedEmptyReason {
    // The chapter's body file is missing.
    bodyMissing,
    // The body is stored in a form that is not Markdown (paragraph JSON).
    bodyNotMarkdown,
    // The body is there and empty (or only whitespace).
    bodyBlank,
};

// A unit of a new publication that came out without text, for the submitting screen to warn about.
struct StoryPublishedEmptyUnit {
    QString unitId;
    QString chapterId;
    QString title;
    StoryPublishedEmptyReason reason = StoryPublishedEmptyReason::bodyMissing;

    bool operator==(const StoryPublishedEmptyUnit &) const = default;
};

// A new published revision with its units, and those of its units that came out empty.
struct StoryPublishedRevisionCreated {
    StoryPublishedRevisionBundle bundle;
    // In unit order.
    QList<StoryPublishedEmptyUnit> emptyUnits;

    bool operator==(const StoryPublishedRevisionCreated &) const = default;
};

// A revision as Markdown, with the titles of its units whose text is blank (they export a bare
// heading), in unit order.
struct StoryPublishedRevisionExport {
    QString markdown;
    QStringList emptyUnitTitles;

    bool operator==(const StoryPublishedRevisionExport &) const = default;
};

} // namespace inkvale
