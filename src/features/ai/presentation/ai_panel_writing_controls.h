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
enum class _WritingFocus { detail, action, psychology, dialogue, atmosphere };

QString writingFocusLabel(_WritingFocus focus);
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
QWidget *_WritingScopeControl(AiPanelSessionController *controller,
                              std::function<void(AiPanelInputScope)> onScopeChanged);
QWidget *_WritingFocusControl(const QList<_WritingFocus> &selected, std::function<void(_WritingFocus, bool)> onToggle);
QWidget *_WritingSingleFocusControl(AiFunctionType function, const QStringList &ids,
                                    const std::optional<QString> &selectedId, std::function<void(QString)> onSelect);
// Nothing without a ratio request. With one kept preset a single chip stands in for the
// slider, so the one length that fits can be chosen.
QWidget *_WritingRatioControl(AiPanelSessionController *controller, const QList<double> &presets, bool ratioAsPercent);
QWidget *_WritingApproximateCharsControl(AiPanelSessionController *controller, const QList<double> &presets);
// A preset chip reports its shown (translated) label.
QWidget *_WritingRetryPresets(const QStringList &ids, std::function<void(QString)> onPreset,
                              std::function<void()> onCustom);
QWidget *_WritingAdvancedContext(const QString &summary, QWidget *preview);
QWidget *_WritingCaretNotice();

} // namespace inkvale
