/*
 * Turns loosely typed wallet JSON into the wallet's value types and picks the message template for
 * a ledger note code. Each fromJson goes through the walletjson readers, which look a key up with
 * member() and convert it with helpers such as intOf or parseDecimal. A field of the wrong type
 * therefore ends as a default or an empty optional, not as an error. The ids of ledger items and
 * capabilities are the exception: without one, fromJson throws AppException. Nothing here keeps
 * state between calls.
 */
#include "features/wallet/domain/wallet_records.h"

#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace inkvale {

namespace {

// The pointer leads into `object` and lives no longer than it does. A key that holds null still
// gives a pointer, to a null value; only an absent key or a non-object gives nullptr.
const Json *member(const Json &object, const char *key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

QString fromStd(const std::string &text) { return QString::fromStdString(text); }

// Digits with an optional sign and fraction: "inf", "nan" and "1e3" are not numbers here.
std::optional<double> parseDecimal(const QString &text) {
    // "5.", ".5" and "-3.25" pass; "." and "" do not, since a digit is required on one side of the
    // point.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    const QString trimmed = text.trimmed();
    if (!decimal.match(trimmed).hasMatch()) return std::nullopt;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    // The pattern sets no limit on length, so a very long run of digits can still overflow a
    // double; that counts as unreadable.
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<int> intOf(const Json &value) {
    if (value.is_number_integer()) {
        // Signed and unsigned values are compared in one type. A double holds every int exactly,
        // so both range limits stay exact even though a huge 64-bit value may be rounded.
        const auto wide = value.is_number_unsigned() ? double(value.get<std::uint64_t>()) : double(value.get<std::int64_t>());
        if (wide > std::numeric_limits<int>::max() || wide < std::numeric_limits<int>::min()) return std::nullopt;
        return int(wide);
    }
    if (value.is_number()) {
        // Truncating comes before the range check: -3.7 gives -3, and 2147483647.9 still fits as
        // 2147483647. NaN and infinity must be turned away before the cast, which is undefined for
        // them.
        const double number = std::trunc(value.get<double>());
        if (!std::isfinite(number) || number > std::numeric_limits<int>::max() || number < std::numeric_limits<int>::min()) {
            return std::nullopt;
        }
        return int(number);
    }
    if (value.is_string()) {
        bool ok = false;
        // Strings are stricter than numbers: " 42 " gives 42, but "4.5" gives nothing, while the
        // number 4.5 gives 4.
        const int parsed = fromStd(value.get<std::string>()).trimmed().toInt(&ok);
        if (ok) return parsed;
    }
    return std::nullopt;
}

// Only a JSON true counts; 1 and "true" read as false.
bool readTrue(const Json &object, const char *key) {
    const Json *value = member(object, key);
    return value && value->is_boolean() && value->get<bool>();
}

// Non-strings become their JSON text, so 7 gives "7" and true gives "true". Null becomes empty,
// which walletNoteTemplate then treats as a missing parameter.
QString paramText(const Json &value) {
    if (value.is_string()) return fromStd(value.get<std::string>());
    if (value.is_null()) return {};
    return fromStd(value.dump());
}

} // namespace

namespace walletjson {

std::optional<QString> readText(const Json &object, const char *key) {
    const Json *value = member(object, key);
    if (!value || !value->is_string()) return std::nullopt;
    QString text = fromStd(value->get<std::string>());
    if (text.isEmpty()) return std::nullopt;
    return text;
}

double readNumber(const Json &object, const char *key) {
    const Json *value = member(object, key);
    if (!value) return 0;
    if (value->is_number()) {
        const double number = value->get<double>();
        return std::isfinite(number) ? number : 0;
    }
    if (value->is_string()) return parseDecimal(fromStd(value->get<std::string>())).value_or(0);
    return 0;
}

int readInt(const Json &object, const char *key, int fallback) {
    const Json *value = member(object, key);
    return value ? intOf(*value).value_or(fallback) : fallback;
}

std::optional<int> readNullableInt(const Json &object, const char *key) {
    const Json *value = member(object, key);
    return value ? intOf(*value) : std::nullopt;
}

// Text is decoded once only: a string whose content is itself a quoted JSON string decodes to a
// string and fails the object check at the end.
std::optional<Json> readNoteParams(const Json &object, const char *key) {
    const Json *value = member(object, key);
    if (!value) return std::nullopt;
    Json decoded;
    if (value->is_string()) {
        const QString text = fromStd(value->get<std::string>());
        if (TextRules::isBlank(text)) return std::nullopt;
        const std::optional<Json> parsed = json::tryParseBytes(text.toUtf8());
        if (!parsed) return std::nullopt;
        decoded = *parsed;
    } else {
        decoded = *value;
    }
    if (!decoded.is_object()) return std::nullopt;
    return decoded;
}

} // namespace walletjson

WalletBalance WalletBalance::fromJson(const Json &json) {
    using namespace walletjson;
    WalletBalance balance;
    balance.balance = readNumber(json, "balance");
    balance.totalIn = readNumber(json, "totalIn");
    balance.totalOut = readNumber(json, "totalOut");
    balance.overdraftUsed = readTrue(json, "overdraftUsed");
    // The fallback given here replaces the struct's own initialiser, so the two have to be changed
    // together. The same holds for the text defaults in the other fromJson methods.
    balance.currencyName = readText(json, "currencyName").value_or(QStringLiteral("砚点"));
    balance.monthSpent = readNumber(json, "monthSpent");
    balance.reserved = readNumber(json, "reserved");
    return balance;
}

QString walletLedgerDirectionWire(WalletLedgerDirection direction) {
    switch (direction) {
    case WalletLedgerDirection::income: return QStringLiteral("income");
    case WalletLedgerDirection::expense: return QStringLiteral("expense");
    case WalletLedgerDirection::all: break;
    }
    // Reached for `all`, which sends no direction.
    return {};
}

bool WalletLedgerItem::isCredit() const { return type == QLatin1String("credit") || type == QLatin1String("release"); }

WalletLedgerItem WalletLedgerItem::fromJson(const Json &json) {
    using namespace walletjson;
    WalletLedgerItem item;
    const std::optional<QString> id = readText(json, "id");
    if (!id) throw AppException(QStringLiteral("bad_state"), QStringLiteral("Missing wallet ledger id."));
    item.id = *id;
    item.type = readText(json, "type").value_or(QStringLiteral("debit"));
    item.amount = readNumber(json, "amount");
    item.balanceAfter = readNumber(json, "balanceAfter");
    item.source = readText(json, "source").value_or(QStringLiteral("unknown"));
    item.note = readText(json, "note");
    item.noteCode = readText(json, "noteCode");
    item.noteParams = readNoteParams(json, "noteParams");
    item.createdAt = readText(json, "createdAt").value_or(QString());
    return item;
}

CreditCapability CreditCapability::fromJson(const Json &json) {
    using namespace walletjson;
    CreditCapability capability;
    const std::optional<QString> id = readText(json, "id");
    if (!id) throw AppException(QStringLiteral("bad_state"), QStringLiteral("Missing credit capability id."));
    capability.id = *id;
    // With the id as fallback, a capability that was read has a non-empty label.
    capability.label = readText(json, "label").value_or(*id);
    capability.labelKey = readText(json, "labelKey");
    capability.enabled = readTrue(json, "enabled");
    capability.mode = readText(json, "mode").value_or(QStringLiteral("per_success"));
    capability.unitPrice = readInt(json, "unitPrice");
    capability.maxReserveUnits = readNullableInt(json, "maxReserveUnits");
    return capability;
}

bool showServerWalletNote(const std::optional<QString> &note, const QString &languageCode) {
    if (!note || TextRules::isBlank(*note)) return false;
    // A prefix test, so "zh", "zh-CN" and "ZH_tw" all match.
    return languageCode.trimmed().toLower().startsWith(QLatin1String("zh"));
}

std::optional<WalletNoteTemplate> walletNoteTemplate(const std::optional<QString> &noteCode,
                                                     const std::optional<Json> &noteParams) {
    // One row for each known code: the message key and the parameters its message needs. An empty
    // list means that noteParams is not looked at.
    struct Entry {
        const char *code;
        const char *key;
        QList<const char *> required;
    };
    static const QList<Entry> table = {
        {"activation_reward", "walletNoteActivationReward", {}},
        {"invite_reward", "walletNoteInviteReward", {}},
        {"invite_reward_effective", "walletNoteInviteRewardEffective", {}},
        {"invite_code_reward", "walletNoteInviteCodeReward", {}},
        {"checkin_reward", "walletNoteCheckinReward", {"day", "streak"}},
        {"feedback_reward", "walletNoteFeedbackReward", {}},
        {"admin_award", "walletNoteAdminAward", {}},
        {"coupon_reward", "walletNoteCouponReward", {"code"}},
        {"ai_consume", "walletNoteAiConsume", {"capability"}},
    };
    const QString code = TextRules::trim(noteCode.value_or(QString()));
    if (code.isEmpty()) return std::nullopt;
    for (const Entry &entry : table) {
        if (code != QLatin1String(entry.code)) continue;
        WalletNoteTemplate result{QLatin1String(entry.key), {}};
        // Returns before noteParams is checked, so "invite_reward" works with none at all.
        if (entry.required.isEmpty()) return result;
        if (!noteParams || !noteParams->is_object()) return std::nullopt;
        // All or nothing: for "checkin_reward", {"day": 3, "streak": 5} gives the params "3" and
        // "5", while a blank or absent streak gives no template. Keys that the row does not name
        // are left out of the result.
        for (const char *required : entry.required) {
            const auto it = noteParams->find(required);
            if (it == noteParams->end()) return std::nullopt;
            const QString value = TextRules::trim(paramText(*it));
            if (value.isEmpty()) return std::nullopt;
            result.params.insert(QLatin1String(required), value);
        }
        return result;
    }
    return std::nullopt;
}

} // namespace inkvale
