#pragma once

#include "shared/data/json_support.h"

namespace inkvale {

// The object under `key` of a successful answer; MalformedResponseError "Missing item: <key>"
// when there is none, whatever the status said.
const Json &callAnswerObject(const Json &answer, const char *key);

} // namespace inkvale
