/*
 * Decodes the cooperation page data and the promotion summary, and formats their amounts and rates
 * for display. The two top-level readers first pick out their sections, then fill plain values
 * from them through shared helpers. Shapes and texts are strict: a section or text of the wrong
 * type throws "type_error" and no partial result is returned. Counts and rates are lenient and
 * read 0 when they cannot be understood.
 */
#include "features/community/domain/community_cooperation.h"

#include "shared/domain/fen_amount.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/one_decimal.h"

#include <cmath>
#include <limits>

namespace inkvale {

namespace {

// Never returns, so callers can use the value right after their type check.
[[noreturn]] void cooperationTypeError(const char *key, const char *expected) {
    throw AppException(QStringLiteral("type_error"),
                       QStringLiteral("Cooperation field \"%1\" is not %2.").arg(QLatin1String(key), QLatin1String(expected)));
}

// A text member: absent or null is none; another type fails the read.
std::optional<QString> cooperationText(const Json &object, const char *key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return std::nullopt;
    if (!found->is_string()) cooperationTypeError(key, "a text");
    return json::toQString(found->get<std::string>());
}

QString cooperationTextOr(const Json &object, const char *key) { return cooperationText(object, key).value_or(QString()); }

// A section: absent or null reads as an empty object; another type fails the read.
const Json &cooperationSection(const Json &object, const char *key) {
    // Static, because the function returns a reference that must stay valid after the call.
    // Reading from this empty object gives each field its fallback.
    static const Json empty = Json::object();
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return empty;
    if (!found->is_object()) cooperationTypeError(key, "an object");
    return *found;
}

// The result refers into the object or to the static null, so the object must outlive its use.
const Json &cooperationMember(const Json &object, const char *key) {
    static const Json null = Json(nullptr);
    const auto found = object.find(key);
    return found == object.end() ? null : *found;
}

qint64 cooperationIntOf(const Json &object, const char *key) { return communityCooperationInt(cooperationMember(object, key)); }

} // namespace

qint64 communityCooperationInt(const Json &value) {
    if (value.is_number_integer()) {
        // An unsigned value above the signed maximum would turn negative in the conversion, so
        // 9223372036854775808 reads 0 instead.
        if (value.is_number_unsigned() && value.get<quint64>() > quint64(std::numeric_limits<qint64>::max())) return 0;
        return value.get<qint64>();
    }
    if (value.is_number_float()) {
        // A fraction is refused, not truncated: 12.0 gives 12 and 12.5 gives 0. The bound is
        // checked before the cast, since converting an out-of-range double to an integer is
        // undefined behaviour.
        const double number = value.get<double>();
        // Within ±2^63 and whole: a count some servers send as 12.0.
        if (!std::isfinite(number) || number != std::trunc(number) || std::fabs(number) >= 9.2233720368547758e18) return 0;
        return qint64(number);
    }
    if (!value.is_string()) return 0;
    bool ok = false;
    // Texts must be whole decimal integers after trimming: " 12 " gives 12, but "12.0" gives 0
    // although the number 12.0 is accepted above. Overflow also clears the flag and gives 0.
    const qint64 parsed = json::toQString(value.get<std::string>()).trimmed().toLongLong(&ok, 10);
    return ok ? parsed : 0;
}

// Takes numbers and numeric texts; null, booleans, lists and objects keep the initial 0.
double communityCooperationDouble(const Json &value) {
    double number = 0;
    if (value.is_number()) {
        number = value.get<double>();
    } else if (value.is_string()) {
        bool ok = false;
        number = json::toQString(value.get<std::string>()).trimmed().toDouble(&ok);
        if (!ok) return 0;
    }
    // Qt parses texts such as "inf" and "nan" successfully, so the finite check is needed after
    // the parse as well.
    return std::isfinite(number) ? number : 0;
}

// Anything but a list gives an empty list, with no error.
QStringList communityCooperationStrings(const Json &value) {
    QStringList list;
    if (!value.is_array()) return list;
    for (const Json &element : value) {
        if (element.is_null()) continue;
        // Elements that are not texts are kept as their JSON form: ["a", null, "", 7] becomes "a"
        // and "7".
        const QString text = element.is_string() ? json::toQString(element.get<std::string>()) : json::toQString(element.dump());
        if (!text.isEmpty()) list.append(text);
    }
    return list;
}

QString communityCooperationAmount(qint64 fen) { return QStringLiteral("¥") + fenToYuan(fen); }

// Takes a fraction, not a percentage: 0.07 gives "7%", while 0.125 becomes 12.5 and goes through
// the one-decimal format.
QString communityCooperationPercent(double rate) {
    double product = rate * 100;
    if (!std::isfinite(product)) product = 0;
    // Rounded first, so binary noise (0.07 × 100 = 7.000000000000001) never picks the format.
    const double rounded = std::round(product * 1e9) / 1e9;
    // Scaling a huge product by 1e9 can overflow to infinity, hence the second finite check; such
    // a value falls through to the one-decimal format.
    if (std::isfinite(rounded) && rounded == std::trunc(rounded)) return QString::number(rounded, 'f', 0) + QLatin1Char('%');
    return formatOneDecimal(product) + QLatin1Char('%');
}

// The dean and mentor rates are portions of the community share, so they are multiplied by it
// first. With a community share of 0.2 and an owner share of 0.5, "pool" is "20%" and "dean" is
// "10%". The master rate is shown as sent. The keys are looked up by name, so renaming one affects
// whoever reads the hash.
QHash<QString, QString> communityCooperationRateValues(const CommunitySettlementPolicy &policy) {
    return {{QStringLiteral("pool"), communityCooperationPercent(policy.communityShareRate)},
            {QStringLiteral("dean"), communityCooperationPercent(policy.communityShareRate * policy.ownerShareRate)},
            {QStringLiteral("mentor"), communityCooperationPercent(policy.communityShareRate * policy.mentorSeatRate)},
            {QStringLiteral("maxMentors"), QString::number(policy.maxMentors)},
            {QStringLiteral("master"), communityCooperationPercent(policy.masterShareRate)}};
}

CommunityCooperationOwner CommunityCooperationOwner::fromJson(const Json &json) {
    CommunityCooperationOwner owner;
    owner.id = cooperationTextOr(json, "id");
    owner.nickname = cooperationText(json, "nickname");
    owner.shortId = cooperationText(json, "shortId");
    owner.avatarUrl = cooperationText(json, "avatarUrl");
    owner.bio = cooperationText(json, "bio");
    // The result is dropped; the call is there for its type check, so a cover that is neither text
    // nor null fails the read.
    cooperationText(json, "coverUrl");
    return owner;
}

CommunityCooperationWork CommunityCooperationWork::fromJson(const Json &json) {
    CommunityCooperationWork work;
    work.id = cooperationTextOr(json, "id");
    work.title = cooperationTextOr(json, "title");
    work.summary = cooperationTextOr(json, "summary");
    // These two are checked for type in the same way and not stored.
    cooperationText(json, "workId");
    cooperationText(json, "workKind");
    return work;
}

// Rates and limits that are absent or unreadable become 0, so a 0 here does not prove that the
// server sent one.
CommunitySettlementPolicy CommunitySettlementPolicy::fromJson(const Json &json) {
    CommunitySettlementPolicy policy;
    policy.communityShareRate = communityCooperationDouble(cooperationMember(json, "communityShareRate"));
    policy.ownerShareRate = communityCooperationDouble(cooperationMember(json, "ownerShareRate"));
    policy.mentorSeatRate = communityCooperationDouble(cooperationMember(json, "mentorSeatRate"));
    policy.masterShareRate = communityCooperationDouble(cooperationMember(json, "masterShareRate"));
    policy.maxMentors = cooperationIntOf(json, "maxMentors");
    policy.refundHoldDays = cooperationIntOf(json, "refundHoldDays");
    policy.minWithdrawFen = cooperationIntOf(json, "minWithdrawFen");
    cooperationText(json, "currency");
    return policy;
}

CommunityCooperationData CommunityCooperationData::fromJson(const Json &json) {
    // Checked first, because member lookups on a value that is not an object would find nothing
    // and pass for an empty answer.
    if (!json.is_object()) cooperationTypeError("item", "an object");
    const Json &community = cooperationSection(json, "community");
    const Json &invite = cooperationSection(json, "invite");
    const Json &cooperation = cooperationSection(json, "cooperation");
    CommunityCooperationData data;
    data.id = cooperationTextOr(community, "id");
    data.name = cooperationTextOr(community, "name");
    data.description = cooperationTextOr(community, "description");
    data.memberCount = cooperationIntOf(community, "memberCount");
    data.articleCount = cooperationIntOf(community, "articleCount");
    data.coverUrl = cooperationText(community, "coverUrl");
    data.verificationStatus = cooperationText(community, "verificationStatus");
    // Type checks alone again; neither value reaches the result.
    cooperationText(community, "category");
    cooperationText(community, "avatarUrl");
    data.inviteCode = cooperationTextOr(invite, "code");
    data.copyVersion = cooperationTextOr(cooperation, "copyVersion");
    data.benefitCodes = communityCooperationStrings(cooperationMember(cooperation, "benefitCodes"));
    data.materialCodes = communityCooperationStrings(cooperationMember(cooperation, "materialCodes"));
    // A missing policy section is read as an empty object, which yields a policy of zeros.
    data.settlementPolicy = CommunitySettlementPolicy::fromJson(cooperationSection(cooperation, "settlementPolicy"));
    const Json &works = cooperationMember(json, "representativeWorks");
    if (works.is_array()) {
        for (const Json &work : works) {
            // Entries that are not objects are skipped, and so is a list of the wrong type above.
            // An object entry with a wrongly typed text still fails the whole read.
            if (work.is_object()) data.representativeWorks.append(CommunityCooperationWork::fromJson(work));
        }
    }
    const Json &owner = cooperationMember(json, "owner");
    // An absent or null owner leaves the field as it was initialised; any other value must be an
    // object.
    if (!owner.is_null()) {
        if (!owner.is_object()) cooperationTypeError("owner", "an object");
        data.owner = CommunityCooperationOwner::fromJson(owner);
    }
    return data;
}

// The four sections may be missing, in which case their figures read 0, but a section of another
// type throws before any figure is read.
CommunityPromotionSummary CommunityPromotionSummary::fromJson(const Json &json) {
    if (!json.is_object()) cooperationTypeError("summary", "an object");
    const Json &period = cooperationSection(json, "period");
    const Json &traffic = cooperationSection(json, "traffic");
    const Json &conversion = cooperationSection(json, "conversion");
    const Json &revenue = cooperationSection(json, "revenue");
    CommunityPromotionSummary summary;
    summary.days = cooperationIntOf(period, "days");
    summary.pageViews = cooperationIntOf(traffic, "pageViews");
    summary.inviteClicks = cooperationIntOf(traffic, "inviteClicks");
    summary.joins = cooperationIntOf(conversion, "joins");
    summary.newAttributions = cooperationIntOf(conversion, "newAttributions");
    summary.paidUsers = cooperationIntOf(conversion, "paidUsers");
    summary.paidOrders = cooperationIntOf(conversion, "paidOrders");
    summary.grossFen = cooperationIntOf(conversion, "grossFen");
    summary.refundGrossFen = cooperationIntOf(conversion, "refundGrossFen");
    summary.pendingRevenueFen = cooperationIntOf(revenue, "pendingRevenueFen");
    summary.settledRevenueFen = cooperationIntOf(revenue, "settledRevenueFen");
    summary.refundAdjustmentFen = cooperationIntOf(revenue, "refundAdjustmentFen");
    // The one member here read as a text, so a wrong type throws where the figures above would
    // fall back to 0.
    summary.attributionBasis = cooperationTextOr(json, "attributionBasis");
    return summary;
}

} // namespace inkvale
