#pragma once

#include <QString>

namespace inkvale {

class SocialApiException;

// What a community screen says about a failed server call: the server's own message as it
// came, the client's sign-in and network texts in the screen's language (they are written in
// Chinese), and the retry text when there is no message at all.
QString communityFailureText(const SocialApiException &error);

} // namespace inkvale
