#pragma once

#include <QString>

namespace inkvale {

// Length and format rules of what users type into the account, profile, community, forum,
// comment, message and feedback forms. Each rule only answers yes or no; the form that asks
// picks the message. Lengths count user-perceived characters of the trimmed text, and every
// bound is inclusive.
struct FormInputRules {
    // Extended grapheme clusters of the text without its surrounding white space.
    static qsizetype visibleLength(const QString &text);

    static bool isPenName(const QString &text);              // 1..30
    // At most 254 UTF-16 units once trimmed, and local part, "@", a domain holding a dot.
    static bool isEmail(const QString &text);
    static bool isBio(const QString &text);                  // 0..200
    static bool isPrivateMessage(const QString &text);       // 1..1000
    static bool isComment(const QString &text);              // 1..500
    static bool isForumTitle(const QString &text);           // 2..50
    static bool isForumContent(const QString &text);         // 1..10000
    static bool isCommunityName(const QString &text);        // 2..8
    static bool isCommunityDescription(const QString &text); // 12..48
    static bool isFeedbackTitle(const QString &text);        // 1..200
    static bool isFeedbackDetails(const QString &text);      // 1..4000
    static bool isFeedbackContent(const QString &text);      // 1..5000
};

} // namespace inkvale
