/*
 * Reads the author found for a numeric id leniently, with unusable values becoming "", and checks
 * whether a text has the form of such an id.
 */
#include "features/online_store/domain/online_store_numeric_author_match.h"

#include <QRegularExpression>

namespace inkvale {

namespace {

QString numericAuthorText(const Json &item, const char *key) {
    const auto it = item.find(key);
    if (it == item.end()) return {};
    if (it->is_string()) return json::toQString(it->get<std::string>());
    // Tested before the signed case, which also accepts unsigned numbers: 18446744073709551615
    // would not fit qint64.
    if (it->is_number_unsigned()) return QString::number(it->get<quint64>());
    if (it->is_number_integer()) return QString::number(it->get<qint64>());
    return {};
}

} // namespace

OnlineStoreNumericAuthorMatch OnlineStoreNumericAuthorMatch::fromJson(const Json &item) {
    OnlineStoreNumericAuthorMatch match;
    if (!item.is_object()) return match;
    match.authorId = numericAuthorText(item, "userId");
    match.numericId = numericAuthorText(item, "numericId");
    match.nickname = numericAuthorText(item, "nickname");
    return match;
}

// Checks form only: "007" passes with its zeros, 33 digits or a trailing newline do not.
bool isOnlineStoreNumericId(const QString &text) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,32}\\z"));
    return digits.match(text).hasMatch();
}

} // namespace inkvale
