#include "features/story/domain/rhythm_node_detail_status.h"

namespace inkvale {

QString memberName(RhythmNodeDetailStatus status) {
    switch (status) {
    case RhythmNodeDetailStatus::missing: return QStringLiteral("missing");
    case RhythmNodeDetailStatus::planned: return QStringLiteral("planned");
    case RhythmNodeDetailStatus::manualLocked: return QStringLiteral("manualLocked");
    case RhythmNodeDetailStatus::derivedStale: return QStringLiteral("derivedStale");
    case RhythmNodeDetailStatus::derivedFresh: return QStringLiteral("derivedFresh");
    case RhythmNodeDetailStatus::blocked: return QStringLiteral("blocked");
    }
    return {};
}

} // namespace inkvale
