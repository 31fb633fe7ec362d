#pragma once

#include <QString>

#include <exception>

namespace inkvale {

class SocialApiException;

// What a community screen says about a failed server call: the server's own message as it
// came, the client's sign-in and network texts in the screen's language (they are written in
// Chinese), and the retry text when there is no message at all.
QString communityFailureText(const SocialApiException &error);
// Any failure of a community call: a server call's text as above, one text for an answer the
// client could not use, the message of the application's own failures (an id refused before
// sending), and the retry text for anything else.
QString communityFailureText(const std::exception &error);
// For a load that names no cause of its own: the client's text when no answer came at all (no
// server set, no connection, no answer in time), else the retry text.
QString communityLoadFailureText(const std::exception &error);

} // namespace inkvale
