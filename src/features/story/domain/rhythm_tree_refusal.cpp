#include "features/story/domain/rhythm_tree_refusal.h"

#include "l10n/localization_runtime.h"

namespace inkvale {

namespace {

QString refusalKey(const QString &code) {
    // The two range refusals were named with the range editor's texts.
    if (code == QLatin1String("startLeavesNoRoom")) return QStringLiteral("rhythmTree.range.startLeavesNoRoom");
    if (code == QLatin1String("rangeTooSmallForBeats")) return QStringLiteral("rhythmTree.range.tooSmallForBeats");
    return QStringLiteral("rhythmTree.refusal.") + code;
}

} // namespace

RhythmTreeRefusal::RhythmTreeRefusal(const QString &code, const QHash<QString, QString> &args)
    : StateError(code, appText(refusalKey(code), args)) {}

} // namespace inkvale
