#pragma once

#include <QString>

#include <optional>

namespace inkvale {

// The detail status of an outline node: whether its summary is missing, only planned,
// written by the author, derived and out of date, derived and current, or blocked.
enum class RhythmNodeDetailStatus { missing, planned, derivedFresh, derivedStale, manualLocked, blocked };

// The member name ("derivedFresh"), the stored form.
QString memberName(RhythmNodeDetailStatus status);

// The resolved detail status of one node.
struct RhythmNodeDetailStatusView {
    RhythmNodeDetailStatus status = RhythmNodeDetailStatus::missing;

    bool operator==(const RhythmNodeDetailStatusView &) const = default;
};

struct RhythmTreeOutlineNode;

// Where the node's summary came from and whether it can be trusted. The first rule that
// applies decides: no block (or the placeholder book) is blocked, a blank summary missing,
// the author's own ("manual" origin or source) locked, a top-down plan or a template or
// anything without a fingerprint planned, else derived, stale when the caller found the
// fingerprint outdated. Texts are compared exactly after trimming.
RhythmNodeDetailStatusView resolveRhythmNodeDetailStatus(const RhythmTreeOutlineNode &node,
                                                         const std::optional<QString> &sourceType,
                                                         const std::optional<QString> &summaryFingerprint,
                                                         const std::optional<QString> &summaryOrigin,
                                                         bool isDerivedStale = false);

} // namespace inkvale
