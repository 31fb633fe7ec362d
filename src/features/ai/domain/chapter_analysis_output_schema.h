#pragma once

#include "shared/data/json_support.h"

#include <QString>

namespace inkvale {

// The final instruction of every chapter analysis: one line, an empty line and a JSON
// skeleton whose values describe what each member must hold. The chapter-analysis mapping
// and the review screens rely on its keys.
class ChapterAnalysisOutputSchema {
public:
    static const QString &text();
    // The skeleton as a value, in member order.
    static const Json &skeleton();
};

} // namespace inkvale
