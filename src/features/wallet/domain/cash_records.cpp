/*
 * Converts the cash endpoints' JSON into records, and typed yuan text into fen. The cashjson
 * readers are lenient: a text value of the wrong type counts as missing, and the parsers then fill
 * in a default or leave the field empty. Withdraw requests are the exception, since
 * parseCashWithdrawRequest rejects the whole object when one of its text keys holds another type.
 * parseCashSummary uses both, because it may contain such a request. Wire words become enums by
 * exact comparison, with a fallback for unknown ones.
 */
#include "features/wallet/domain/cash_records.h"

#include "features/social_core/domain/server_error_codes.h"
#include "features/social_core/domain/social_json_readers.h"
#include "shared/domain/text_rules.h"

#include <QRegularExpression>

namespace inkvale {

namespace {

// Gives a pointer into the object, valid only as long as the object is, or nullptr when the key is
// missing or the value is not an object. A JSON null still gives a pointer, so callers test the
// type themselves.
const Json *cashMember(const Json &object, const char *key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// Accepts a JSON true only: 1 or the text "true" is false, so a malformed flag never switches
// something on.
bool cashTrue(const Json &object, const char *key) {
    const Json *value = cashMember(object, key);
    return value && value->is_boolean() && value->get<bool>();
}

// The request's text keys: a string or null, or the whole read fails.
const char *const requestTextKeys[] = {"id",         "userId",    "status",    "taxNote",   "reviewerId",
                                       "reviewNote", "reviewedAt", "createdAt", "updatedAt", "payeeInfoMasked"};

// Throws the JSON library's type error on a value that is not text, so parseCashWithdrawRequest
// checks its keys first. Unlike readText it keeps an empty string.
std::optional<QString> strictText(const Json &object, const char *key) {
    const Json *value = cashMember(object, key);
    if (!value || value->is_null()) return std::nullopt;
    return json::toQString(value->get<std::string>());
}

} // namespace

namespace cashjson {

qint64 readInt(const Json &object, const char *key, qint64 fallback) { return readNullableInt(object, key).value_or(fallback); }

// The type test comes first, so a value that is not an object reads as missing and never reaches
// readInteger.
std::optional<qint64> readNullableInt(const Json &object, const char *key) {
    if (!object.is_object()) return std::nullopt;
    return socialjson::readInteger(object, key);
}

// Treats an empty string like a missing one, which lets callers apply their default with value_or.
// Text of spaces only is kept.
std::optional<QString> readText(const Json &object, const char *key) {
    const Json *value = cashMember(object, key);
    if (!value || !value->is_string()) return std::nullopt;
    QString text = json::toQString(value->get<std::string>());
    if (text.isEmpty()) return std::nullopt;
    return text;
}

// Drops text of spaces only as well, but does not trim what it returns: " a " keeps its spaces.
std::optional<QString> readNullableText(const Json &object, const char *key) {
    std::optional<QString> text = readText(object, key);
    if (text && TextRules::isBlank(*text)) return std::nullopt;
    return text;
}

} // namespace cashjson

// A status word not listed here, in another letter case or empty, reads as pending.
CashWithdrawStatus cashWithdrawStatusFromWire(const QString &text) {
    if (text == QLatin1String("approved")) return CashWithdrawStatus::approved;
    if (text == QLatin1String("rejected")) return CashWithdrawStatus::rejected;
    if (text == QLatin1String("paid")) return CashWithdrawStatus::paid;
    return CashWithdrawStatus::pending;
}

// An unrecognised reason reads as none. That alone does not mean a withdrawal is possible:
// parseCashSummary reads canSubmit separately.
CashWithdrawBlockedReason cashWithdrawBlockedReasonFromWire(const std::optional<QString> &text) {
    if (!text) return CashWithdrawBlockedReason::none;
    if (*text == QLatin1String("below_minimum")) return CashWithdrawBlockedReason::belowMinimum;
    if (*text == QLatin1String("already_requested")) return CashWithdrawBlockedReason::alreadyRequested;
    if (*text == QLatin1String("rejected_this_month")) return CashWithdrawBlockedReason::rejectedThisMonth;
    return CashWithdrawBlockedReason::none;
}

// One of the two texts is enough; the other may be missing or empty.
bool CashLedgerItem::hasAttribution() const {
    return (roleLabel && !roleLabel->isEmpty()) || (communityName && !communityName->isEmpty());
}

// A partly settled item still counts as pending, so "partial" is matched together with
// "pending_settlement".
bool CashSettlementItem::isPending() const {
    return status == QLatin1String("pending_settlement") || status == QLatin1String("partial");
}

// The message is left empty: the reason is carried by _error and the shared code only says that
// the withdrawal was refused.
CashWithdrawSubmitException::CashWithdrawSubmitException(CashWithdrawSubmitError error, std::optional<int> httpStatus)
    : AppException(QStringLiteral("cash_withdraw_refused"), QString(), httpStatus), _error(error) {}

// An empty code equals none of the words, so a refusal without a readable code ends as unknown,
// just like one with a new code.
CashWithdrawSubmitException CashWithdrawSubmitException::fromErrorCode(const std::optional<QString> &code,
                                                                       std::optional<int> httpStatus) {
    CashWithdrawSubmitError error = CashWithdrawSubmitError::unknown;
    if (code == QLatin1String("amount_below_minimum")) error = CashWithdrawSubmitError::amountBelowMinimum;
    else if (code == QLatin1String("insufficient_balance")) error = CashWithdrawSubmitError::insufficientBalance;
    else if (code == QLatin1String("withdraw_already_requested_this_month")) error = CashWithdrawSubmitError::alreadyRequestedThisMonth;
    return CashWithdrawSubmitException(error, httpStatus);
}

QString CashWithdrawSubmitException::toString() const {
    // Indexed by the enum's numeric value, so the names must keep the enum's order, and a new enum
    // value needs its name here.
    static const char *const names[] = {"amountBelowMinimum", "insufficientBalance", "alreadyRequestedThisMonth", "unknown"};
    return QStringLiteral("CashWithdrawSubmitException(%1)").arg(QLatin1String(names[int(_error)]));
}

CashWithdrawRequest parseCashWithdrawRequest(const Json &json) {
    // Checks the keys before anything is read, including those the record does not store: a number
    // in "payeeInfoMasked" rejects the request just as one in "id" does. The error then names the
    // field, and strictText below cannot meet a wrong type.
    for (const char *key : requestTextKeys) {
        const Json *value = cashMember(json, key);
        if (value && !value->is_null() && !value->is_string()) {
            throw MalformedResponseError(
                QStringLiteral("Withdraw request field \"%1\" must be text or null.").arg(QLatin1String(key)));
        }
    }
    CashWithdrawRequest request;
    request.id = strictText(json, "id").value_or(QString());
    request.amountFen = cashjson::readInt(json, "amountFen");
    // A missing or null status is read as pending, the same result the conversion gives for an
    // unknown word.
    request.status = cashWithdrawStatusFromWire(strictText(json, "status").value_or(QStringLiteral("pending")));
    request.reviewNote = strictText(json, "reviewNote");
    request.createdAt = strictText(json, "createdAt").value_or(QString());
    return request;
}

// A missing section falls back to defaults instead of failing the summary; a malformed current
// request does fail it, through parseCashWithdrawRequest.
CashSummary parseCashSummary(const Json &json) {
    CashSummary summary;
    if (const Json *roles = cashMember(json, "byRole"); roles && roles->is_array()) {
        for (const Json &element : *roles) {
            if (!element.is_object()) continue;
            // The label falls back from "roleLabel" to "role". An entry with neither is dropped,
            // since it could not be named, while a missing community name is kept as empty.
            std::optional<QString> label = cashjson::readNullableText(element, "roleLabel");
            if (!label) label = cashjson::readNullableText(element, "role");
            if (!label) continue;
            summary.byRole.append({cashjson::readNullableText(element, "communityName"), *label,
                                   cashjson::readInt(element, "amountFen")});
        }
    }
    const Json *planValue = cashMember(json, "withdraw");
    // An empty object stands in for a missing plan, so the reads below need no special case and
    // yield their fallbacks.
    const Json plan = planValue && planValue->is_object() ? *planValue : Json::object();
    // Without a minimum from the server, 10000 fen applies, which is 100 yuan.
    summary.withdraw.minAmountFen = cashjson::readInt(plan, "minAmountFen", 10000);
    summary.withdraw.shortfallFen = cashjson::readInt(plan, "shortfallFen");
    summary.withdraw.canSubmit = cashTrue(plan, "canSubmit");
    summary.withdraw.blockedReason = cashWithdrawBlockedReasonFromWire(cashjson::readNullableText(plan, "blockedReason"));
    summary.withdraw.monthKey = cashjson::readNullableText(plan, "monthKey");
    // A missing or null request leaves the field empty; only an object is parsed, and then
    // strictly.
    if (const Json *current = cashMember(plan, "currentMonthRequest"); current && current->is_object()) {
        summary.withdraw.currentMonthRequest = parseCashWithdrawRequest(*current);
    }
    summary.balanceFen = cashjson::readInt(json, "balanceFen");
    summary.lockedFen = cashjson::readInt(json, "lockedFen");
    summary.monthShareFen = cashjson::readInt(json, "monthShareFen");
    summary.pendingShareFen = cashjson::readInt(json, "pendingShareFen");
    // The older-looking choice is made on presence, not on size: an earned total of 0 with a share
    // of 500 gives 0, and 500 is used only when the earned total is missing.
    summary.lifetimeEarnedFen =
        cashjson::readNullableInt(json, "lifetimeEarnedFen").value_or(cashjson::readInt(json, "lifetimeShareFen"));
    summary.openRefundAdjustmentFen = cashjson::readInt(json, "openRefundAdjustmentFen");
    summary.attributionTruncated = cashTrue(json, "attributionTruncated");
    return summary;
}

// Wrong or missing text does not reject the entry: without a type it becomes a "debit", without a
// source "unknown". An empty string counts as missing, so "type": "" is a debit too.
CashLedgerItem parseCashLedgerItem(const Json &json) {
    CashLedgerItem item;
    item.id = cashjson::readText(json, "id").value_or(QString());
    item.type = cashjson::readText(json, "type").value_or(QStringLiteral("debit"));
    item.amountFen = cashjson::readInt(json, "amountFen");
    item.source = cashjson::readText(json, "source").value_or(QStringLiteral("unknown"));
    item.note = cashjson::readText(json, "note");
    item.createdAt = cashjson::readText(json, "createdAt").value_or(QString());
    item.roleLabel = cashjson::readText(json, "roleLabel");
    item.orderNo = cashjson::readText(json, "orderNo");
    item.communityName = cashjson::readText(json, "communityName");
    return item;
}

CashSettlementItem parseCashSettlementItem(const Json &json) {
    CashSettlementItem item;
    item.id = cashjson::readText(json, "id").value_or(QString());
    // Only the exact word makes a refund adjustment; a missing or unknown kind is a share.
    item.kind = cashjson::readText(json, "kind") == QLatin1String("refund_adjustment") ? CashSettlementKind::refundAdjustment
                                                                                       : CashSettlementKind::share;
    item.status = cashjson::readText(json, "status").value_or(QString());
    item.orderNo = cashjson::readText(json, "orderNo").value_or(QString());
    item.communityName = cashjson::readText(json, "communityName");
    item.roleLabel = cashjson::readText(json, "roleLabel");
    item.amountFen = cashjson::readInt(json, "amountFen");
    item.adjustmentFen = cashjson::readInt(json, "adjustmentFen");
    // This and the remaining amount stay optional, so an amount the server left out can be told
    // from a real 0.
    item.payableFen = cashjson::readNullableInt(json, "payableFen");
    item.remainingFen = cashjson::readNullableInt(json, "remainingFen");
    item.eligibleAt = cashjson::readText(json, "eligibleAt");
    item.createdAt = cashjson::readText(json, "createdAt").value_or(QString());
    return item;
}

// Works on digits, never on floating point, so no binary rounding enters the amount. "12.345"
// gives 1200, then 30 and 4 for 1234, and the dropped 5 rounds it to 1235. Signs, thousands
// separators, inner spaces and a point without decimals, as in "5.", give nothing.
std::optional<qint64> parseYuanAmountFen(const QString &text) {
    // [0-9], not \d: other scripts' digits are not amounts.
    static const QRegularExpression amount(QStringLiteral("^([0-9]*)(?:\\.([0-9]+))?\\z"));
    const QString trimmed = TextRules::trim(text);
    const QRegularExpressionMatch match = amount.match(trimmed);
    if (!match.hasMatch()) return std::nullopt;
    const QString whole = match.captured(1);
    const QString fraction = match.captured(2);
    // Both parts of the pattern are optional, so blank text matches it and has to be refused here;
    // ".5" passes and gives 50.
    if (whole.isEmpty() && fraction.isEmpty()) return std::nullopt;
    // Keeps the sum inside qint64: 13 digits times 100, plus decimals and rounding, reach at most
    // 10^15. Leading zeros count towards the limit.
    if (whole.size() > 13) return std::nullopt;
    qint64 fen = 0;
    for (const QChar digit : whole) fen = fen * 10 + (digit.unicode() - u'0');
    fen *= 100;
    // The first decimal is worth 10 fen and the second 1; one not typed counts as 0, so "3.5"
    // gives 350.
    for (int i = 0; i < 2; ++i) fen += (i < fraction.size() ? fraction.at(i).unicode() - u'0' : 0) * (i == 0 ? 10 : 1);
    // Half away from zero on what is dropped: the third decimal decides.
    if (fraction.size() > 2 && fraction.at(2).unicode() >= u'5') ++fen;
    // Rounding up may carry into the yuan: "0.995" is 99 before it and 100 after, while "1.0049"
    // stays at 100 because its third decimal is 4.
    return fen;
}

} // namespace inkvale
