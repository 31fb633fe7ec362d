#pragma once

#include <QString>

namespace inkvale {

// What an invite field, a paste or a link gives as an academy invite code: a link's "code"
// query value (its "inviteCode" only when "code" is absent), else the first run of eight
// characters of the code alphabet (A to Z without I and O, 2 to 9) in the upper-cased text,
// else the trimmed text upper-cased; "" for a blank text.
QString normalizeCommunityInviteCodeInput(const QString &raw);

} // namespace inkvale
