/*
 * Builds the JSON body of a call, with its deadline rendered as fixed-width text. Set members are
 * written first, and the cleared ones are then filled in as null.
 */
#include "features/call_for_works/domain/call_draft.h"

#include <array>

namespace inkvale {

namespace {
// The optional members in the order they are written.
constexpr std::array<const char *, 7> optionalKeys = {"content",      "minWordCount", "maxWordCount", "compensationKind",
                                                      "contractKind", "extraNote",    "deadline"};
} // namespace

QString callDeadlineText(const QDateTime &deadline) {
    const bool local = deadline.timeSpec() == Qt::LocalTime;
    // A local value keeps its wall clock time and gets no suffix. Anything else is converted
    // first: 08:00 at +08:00 becomes 00:00 with "Z".
    const QDateTime value = local ? deadline : deadline.toUTC();
    const QDate date = value.date();
    const QTime time = value.time();
    // Pads with zeros to a minimum width: month 3 at width 2 gives "03", 7 ms at width 3 gives
    // "007".
    const auto padded = [](int number, int width) { return QStringLiteral("%1").arg(number, width, 10, QLatin1Char('0')); };
    QString text = padded(date.year(), 4) + QLatin1Char('-') + padded(date.month(), 2) + QLatin1Char('-') +
                   padded(date.day(), 2) + QLatin1Char('T') + padded(time.hour(), 2) + QLatin1Char(':') +
                   padded(time.minute(), 2) + QLatin1Char(':') + padded(time.second(), 2) + QLatin1Char('.') +
                   padded(time.msec(), 3);
    if (!local) text += QLatin1Char('Z');
    return text;
}

Json CallDraft::toJson() const {
    Json body = Json::object();
    body["title"] = json::toStd(title);
    body["summary"] = json::toStd(summary);
    if (content) body["content"] = json::toStd(*content);
    Json list = Json::array();
    for (const QString &genre : genres) list.push_back(json::toStd(genre));
    // Written even when there are no genres, as [].
    body["genres"] = std::move(list);
    if (minWordCount) body["minWordCount"] = *minWordCount;
    if (maxWordCount) body["maxWordCount"] = *maxWordCount;
    if (compensationKind) body["compensationKind"] = json::toStd(*compensationKind);
    if (contractKind) body["contractKind"] = json::toStd(*contractKind);
    if (extraNote) body["extraNote"] = json::toStd(*extraNote);
    if (deadline) body["deadline"] = json::toStd(callDeadlineText(*deadline));
    for (const char *key : optionalKeys) {
        // Runs after the members above because a set value wins over its cleared key. A key
        // outside optionalKeys, such as "title", is ignored.
        if (clearedFields.contains(QLatin1String(key)) && !body.contains(key)) body[key] = nullptr;
    }
    return body;
}

} // namespace inkvale
