#pragma once

#include <QString>

namespace inkvale {

// The detail status of an outline node: whether its summary is missing, only planned,
// written by the author, derived and out of date, derived and current, or blocked.
enum class RhythmNodeDetailStatus { missing, planned, manualLocked, derivedStale, derivedFresh, blocked };

// The member name ("derivedFresh"), the stored form.
QString memberName(RhythmNodeDetailStatus status);

// The resolved detail status of one node.
struct RhythmNodeDetailStatusView {
    RhythmNodeDetailStatus status = RhythmNodeDetailStatus::missing;

    bool operator==(const RhythmNodeDetailStatusView &) const = default;
};

} // namespace inkvale
