#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace inkvale {

// What a relationship template is organised around; stored in the graph by name.
enum class BondGraphAxis { growth, territory, plot, rank };

QString bondGraphAxisName(BondGraphAxis axis);

struct BondEventTemplate {
    QString id;
    QString title;
    QString description;
    // The title of the rhythm tree's beat the event belongs to.
    QString rhythmPoint;
    std::optional<QString> location;
    std::optional<QString> chapterRange;
};

struct BondCharacterTemplate {
    QString id;
    QString characterName;
    QString role;
    quint32 color = 0;
    QList<BondEventTemplate> events;
};

struct BondGraphTemplate {
    QString id;
    QString title;
    BondGraphAxis axis = BondGraphAxis::growth;
    QString description;
    QString protagonistName;
    quint32 protagonistColor = 0;
    QList<BondCharacterTemplate> characters;
};

// The built-in templates in lookup order; the first is the default.
const QList<BondGraphTemplate> &bondGraphTemplates();

// The template with exactly this id; the default one for none or an unknown id.
const BondGraphTemplate &findBondTemplateOrDefault(const std::optional<QString> &templateId);

} // namespace inkvale
