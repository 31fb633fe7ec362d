#pragma once

#include "features/story/domain/story_block_draft.h"

#include <QList>
#include <QString>

namespace inkvale {

// What a template's stages follow through the book; its key is stored under "axis".
enum class RhythmTreeAxis { territory, growth, rank, plot, faction, rule };

// The member's name, as the graph and block payloads store it.
QString rhythmTreeAxisKey(RhythmTreeAxis axis);

// Chapter weights only count among siblings.
struct RhythmMinorTemplate {
    QString name;
    QString summary;
    qint64 chapterWeight = 1;

    bool operator==(const RhythmMinorTemplate &) const = default;
};

struct RhythmMajorTemplate {
    QString name;
    QString summary;
    qint64 chapterWeight = 1;
    QList<RhythmMinorTemplate> beats;

    bool operator==(const RhythmMajorTemplate &) const = default;
};

struct RhythmTreeTemplate {
    QString templateId;
    QString displayName;
    RhythmTreeAxis axis = RhythmTreeAxis::territory;
    QString description;
    QList<RhythmMajorTemplate> stages;

    bool operator==(const RhythmTreeTemplate &) const = default;
};

// The built-in templates in lookup order; the first is the default.
const QList<RhythmTreeTemplate> &rhythmTreeTemplates();

// The template with exactly this id (case-sensitive), else the default "territory-xianxia".
const RhythmTreeTemplate &findRhythmTreeTemplateOrDefault(const QString &templateId);

// The fewest chapters a seed of the template may have: each stage needs one chapter per
// beat and at least one, so no beat shares a chapter or runs past its stage.
qint64 rhythmTemplateMinimumChapters(const RhythmTreeTemplate &rhythmTemplate);


} // namespace inkvale
