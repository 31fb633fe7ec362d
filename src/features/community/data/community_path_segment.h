#pragma once

#include <QString>

namespace inkvale {

// "/" and the value as one percent-encoded segment; a blank, "." or ".." value fails before
// anything is sent ("path_segment_invalid"), so an id from a link or a message can never name
// another path.
QString communitySegment(const QString &value, const QString &label);

} // namespace inkvale
