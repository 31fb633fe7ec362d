/*
 * Parses the server's growth answers strictly into plain records and formats XP amounts and
 * failure lines. The parsers look fields up through member(), which turns a missing key into JSON
 * null, and the require functions throw GrowthFormatException on a bad value, so a half-read
 * record never reaches a caller. Answers with an "enabled" switch are tested for it first and give
 * none when it is not true. Some fields are checked for presence though their values are not kept.
 */
#include "features/growth/domain/growth_records.h"

#include "shared/domain/text_rules.h"

#include <QStringList>

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <typeinfo>

namespace inkvale {

namespace {

const Json &member(const Json &object, const char *key) {
    // One shared null stands in for a missing key, so the returned reference stays valid. A
    // reference to a found member lives no longer than the object it came from.
    static const Json missing;
    if (!object.is_object()) return missing;
    const auto found = object.find(key);
    return found == object.end() ? missing : *found;
}

bool isExactlyTrue(const Json &object, const char *key) {
    const Json &value = member(object, key);
    return value.is_boolean() && value.get<bool>();
}

// A JSON integer that fits 64 bits signed; decimals never count.
std::optional<qint64> integerOf(const Json &value) {
    // Unsigned values must be tested first, because is_number_integer() is true for them too.
    // 9223372036854775808, one above the signed maximum, gives none here instead of wrapping to a
    // negative number.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) return std::nullopt;
        return static_cast<qint64>(number);
    }
    if (value.is_number_integer()) return value.get<qint64>();
    return std::nullopt;
}

std::optional<qint64> optionalProgress(const Json &object, const char *key) {
    const Json &value = member(object, key);
    // A missing key and an explicit null both mean none; a value that is there but is no integer,
    // such as "12" or 1.5, is an error.
    if (value.is_null()) return std::nullopt;
    const std::optional<qint64> number = integerOf(value);
    if (!number) throw GrowthFormatException(QStringLiteral("Invalid XP progress"));
    return number;
}

std::optional<QString> optionalText(const Json &object, const char *key) {
    const Json &value = member(object, key);
    // A value of another type counts as missing and is no error: a nextCursor of 5 reads as no
    // further page.
    if (!value.is_string()) return std::nullopt;
    return json::toQString(value.get<std::string>());
}

} // namespace

namespace growthjson {

QString requireString(const Json &object, const char *key) {
    const Json &value = member(object, key);
    if (value.is_string()) {
        const QString text = json::toQString(value.get<std::string>());
        if (!TextRules::isBlank(text)) return text;
    }
    throw GrowthFormatException(QStringLiteral("Invalid growth API string: ") + QLatin1String(key));
}

qint64 requireInt(const Json &object, const char *key, bool isSigned) {
    const std::optional<qint64> number = integerOf(member(object, key));
    if (!number || (!isSigned && *number < 0)) {
        throw GrowthFormatException(QStringLiteral("Invalid growth API integer: ") + QLatin1String(key));
    }
    return *number;
}

} // namespace growthjson

// With a level running from 100 to 300 and 50 XP into it, the span is 200 and the result 0.25. The
// clamp holds the result at 1.0 if xpIntoLevel exceeds the span.
double GrowthSummary::levelProgress() const {
    if (!nextLevelXpTotal) return 1.0;
    // In doubles: both totals are the server's and may be anything that fits 64 bits.
    const double span = double(*nextLevelXpTotal) - double(currentLevelXpTotal);
    // An empty or reversed span would divide by zero or turn the sign, so it counts as no
    // progress.
    if (span <= 0) return 0.0;
    return std::clamp(double(xpIntoLevel) / span, 0.0, 1.0);
}

std::optional<GrowthSummary> GrowthSummary::tryParse(const Json &object) {
    // Tested before any other field, so an answer that says no more than "enabled": false is none
    // and not a format error.
    if (!isExactlyTrue(object, "enabled")) return std::nullopt;
    GrowthSummary summary;
    const qint64 level = growthjson::requireInt(object, "level");
    // The range is checked on the 64-bit number, before narrowing: 4294967297 is refused here,
    // whereas a cast to int could make it 1.
    if (level < 1 || level > 20) throw GrowthFormatException(QStringLiteral("Invalid level"));
    summary.level = int(level);
    summary.nextLevelXpTotal = optionalProgress(object, "nextLevelXpTotal");
    summary.xpToNextLevel = optionalProgress(object, "xpToNextLevel");
    summary.levelTitleKey = growthjson::requireString(object, "levelTitleKey");
    summary.xpTotal = growthjson::requireInt(object, "xpTotal");
    summary.currentLevelXpTotal = growthjson::requireInt(object, "currentLevelXpTotal");
    summary.xpIntoLevel = growthjson::requireInt(object, "xpIntoLevel");
    summary.recentSevenDaysXp = growthjson::requireInt(object, "recentSevenDaysXp", true);
    // Must be present and not blank for the answer to be accepted, but the record does not keep
    // it.
    growthjson::requireString(object, "updatedAt");
    return summary;
}

GrowthLedgerEntry GrowthLedgerEntry::fromJson(const Json &object) {
    GrowthLedgerEntry entry;
    entry.id = growthjson::requireString(object, "id");
    growthjson::requireString(object, "eventType");
    entry.xpDelta = growthjson::requireInt(object, "xpDelta", true);
    entry.occurredAt = growthjson::requireString(object, "occurredAt");
    entry.descriptionKey = growthjson::requireString(object, "descriptionKey");
    entry.reversed = isExactlyTrue(object, "reversed");
    optionalText(object, "reversalOf");
    return entry;
}

GrowthLedgerPage GrowthLedgerPage::fromJson(const Json &object) {
    const Json &items = member(object, "items");
    if (!items.is_array()) throw GrowthFormatException(QStringLiteral("Invalid growth ledger"));
    GrowthLedgerPage page;
    for (const Json &item : items) {
        // One bad row fails the page as a whole: the exception leaves through here and the rows
        // already read are dropped.
        if (!item.is_object()) throw GrowthFormatException(QStringLiteral("Invalid growth ledger row"));
        page.items << GrowthLedgerEntry::fromJson(item);
    }
    page.nextCursor = optionalText(object, "nextCursor");
    return page;
}

GrowthRule GrowthRule::fromJson(const Json &object) {
    GrowthRule rule;
    growthjson::requireString(object, "ruleId");
    rule.descriptionKey = growthjson::requireString(object, "descriptionKey");
    rule.xp = growthjson::requireInt(object, "xp");
    // More lenient than xp above: a missing, decimal or textual cap gives none and does not reject
    // the rule.
    rule.maxPerUtcDay = integerOf(member(object, "maxPerUtcDay"));
    rule.enabled = isExactlyTrue(object, "enabled");
    return rule;
}

std::optional<QList<GrowthRule>> GrowthRule::listFromJson(const Json &object) {
    if (!isExactlyTrue(object, "enabled")) return std::nullopt;
    const Json &rules = member(object, "rules");
    if (!rules.is_array()) throw GrowthFormatException(QStringLiteral("Invalid XP rules"));
    QList<GrowthRule> list;
    for (const Json &item : rules) {
        if (!item.is_object()) throw GrowthFormatException(QStringLiteral("Invalid XP rule item"));
        list << GrowthRule::fromJson(item);
    }
    return list;
}

std::optional<GrowthPublicSummary> GrowthPublicSummary::tryParse(const Json &object) {
    if (!isExactlyTrue(object, "enabled")) return std::nullopt;
    GrowthPublicSummary summary;
    const qint64 level = growthjson::requireInt(object, "level");
    if (level < 1 || level > 20) throw GrowthFormatException(QStringLiteral("Invalid public level"));
    summary.level = int(level);
    growthjson::requireString(object, "userId");
    summary.levelTitleKey = growthjson::requireString(object, "levelTitleKey");
    return summary;
}

QString growthSignedXp(qint64 xp) {
    // QString::number() writes the minus itself, so a sign is added from 1 upwards and zero stays
    // bare.
    return (xp >= 1 ? QStringLiteral("+") : QString()) + QString::number(xp) + QStringLiteral(" XP");
}

QString formatGrowthFailure(const QString &stage, const QString &typeName, const QString &error, const QString &stackTrace) {
    QString line = QStringLiteral("stage=") + stage + QStringLiteral(" type=") + typeName + QStringLiteral(" error=") + error;
    int taken = 0;
    for (const QString &frame : stackTrace.split(QLatin1Char('\n'))) {
        const QString trimmed = TextRules::trim(frame);
        if (trimmed.isEmpty()) continue;
        // Blank frames are skipped before counting. The seventh non-blank frame finds taken at 6
        // and ends the loop.
        if (taken++ == 6) break;
        line += QStringLiteral(" | ") + trimmed;
    }
    return line;
}

// Rethrows the stored exception to learn its type. A null pointer, or something thrown that is
// neither AppException nor std::exception, ends at the last return as type "unknown" with no text.
// An AppException alone brings its own type name and stack trace.
QString formatGrowthFailure(const QString &stage, std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const AppException &failure) {
        int status = 0;
        // The demangled name is allocated with malloc, so it is copied into the QString first and
        // then given to std::free(), which accepts null when demangling failed.
        char *demangled = abi::__cxa_demangle(typeid(failure).name(), nullptr, nullptr, &status);
        QString type = QString::fromLatin1(status == 0 && demangled ? demangled : typeid(failure).name());
        std::free(demangled);
        // Keeps what follows the last "::": "inkvale::GrowthFormatException" becomes
        // "GrowthFormatException".
        type = type.section(QStringLiteral("::"), -1);
        return formatGrowthFailure(stage, type, failure.toString(), failure.stackTrace());
    } catch (const std::exception &failure) {
        return formatGrowthFailure(stage, QStringLiteral("std::exception"), QString::fromUtf8(failure.what()), {});
    } catch (...) {
    }
    return formatGrowthFailure(stage, QStringLiteral("unknown"), {}, {});
}

} // namespace inkvale
