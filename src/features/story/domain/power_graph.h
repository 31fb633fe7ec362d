#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace inkvale {

struct PowerStageTemplate {
    QString name;
    int powerValue = 1;
    std::optional<QString> shortName;
};

// A built-in power ladder, weakest stage first. Only the id and the stages' names and values
// reach stored data.
struct PowerGraphTemplate {
    QString id;
    QString name;
    QString description;
    QString referenceNote;
    QList<PowerStageTemplate> stages;
};

// The eleven built-in ladders; the first is the default.
const QList<PowerGraphTemplate> &powerGraphTemplates();
// Exact match, else the default "xiuxian-classic".
const PowerGraphTemplate &findPowerTemplateOrDefault(const std::optional<QString> &templateId);

} // namespace inkvale
