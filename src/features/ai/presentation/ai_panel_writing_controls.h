#pragma once

#include "features/ai/domain/ai_expand_request.h"
#include "features/ai/domain/ai_function_type.h"
#include "features/ai/domain/ai_panel_input.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

namespace inkvale {

class AiPanelSessionController;

// The expand focuses, in the order the chips show them.
enum class AiWritingFocus { detail, action, psychology, dialogue, atmosphere };

QString writingFocusLabel(AiWritingFocus focus);
QString writingScopeLabel(AiPanelInputScope scope);
// The chip texts of an id: its message, or the id itself where none is named.
QString writingSingleFocusLabel(const QString &id);
QString writingRetryLabel(const QString &id);
// "60%" with `asPercent`, else a decimal with at least one digit after the point and "×".
QString writingRatioLabel(double value, bool asPercent);
// The presets whose target fits within the hard maximum, ascending.
QList<double> writingKeptRatioPresets(const AiExpandRequest &request, QList<double> presets, qint64 hardMax);
// The preset nearest to `wanted`; on a tie the smaller. `sorted` ascending and not empty.
double writingNearestPreset(const QList<double> &sorted, double wanted);

// A card whose title row opens and closes its body; it starts closed.
QWidget *aiPanelCollapsibleCard(const QString &title, const QString &trailing, QWidget *body,
                                const QString &objectName, const QString &icon = {});

// Chips of the input targets; choosing one (the selected too) tells the controller, then
// `onScopeChanged`.
QWidget *writingScopeControl(AiPanelSessionController *controller,
                             std::function<void(AiPanelInputScope)> onScopeChanged);
QWidget *writingFocusControl(const QList<AiWritingFocus> &selected, std::function<void(AiWritingFocus, bool)> onToggle);
QWidget *writingSingleFocusControl(AiFunctionType function, const QStringList &ids,
                                   const std::optional<QString> &selectedId, std::function<void(QString)> onSelect);
// Nothing without a ratio request. With one kept preset a single chip stands in for the
// slider, so the one length that fits can be chosen.
QWidget *writingRatioControl(AiPanelSessionController *controller, const QList<double> &presets, bool ratioAsPercent);
QWidget *writingApproximateCharsControl(AiPanelSessionController *controller, const QList<double> &presets);
// A preset chip reports its shown (translated) label.
QWidget *writingRetryPresets(const QStringList &ids, std::function<void(QString)> onPreset,
                             std::function<void()> onCustom);
QWidget *writingAdvancedContext(const QString &summary, QWidget *preview);
QWidget *writingCaretNotice();

} // namespace inkvale
