#pragma once

#include "shared/data/json_support.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace inkvale {

struct GradientLayerData {
    QString gradientType;
    QStringList colors;
    std::optional<QList<double>> stops;
    std::optional<double> angle;
    std::optional<QString> direction;
    std::optional<double> cx;
    std::optional<double> cy;

    bool operator==(const GradientLayerData &) const = default;
};

// One layered gradient of "gradients_parsed.json".
struct GradientPreset {
    QString id;
    // "linear" when the entry names none.
    QString type = QStringLiteral("linear");
    QList<GradientLayerData> gradients;
    std::optional<QStringList> blendModes;
    std::optional<Json> rawData;

    // Strict: a member of the wrong type fails with AppException("cover_catalog_invalid").
    static GradientPreset fromJson(const Json &object);

    bool operator==(const GradientPreset &) const = default;
};

} // namespace inkvale
