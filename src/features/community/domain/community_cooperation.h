#pragma once

#include "shared/data/json_support.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace inkvale {

// The records of an academy's public cooperation page and of its promotion results. Numbers
// are read leniently, texts strictly: a text field holding another type, or a section that is
// not an object, fails the whole read with an AppException "type_error".

// The academy's owner (the dean).
struct CommunityCooperationOwner {
    QString id;
    std::optional<QString> nickname;
    std::optional<QString> shortId;
    std::optional<QString> avatarUrl;
    std::optional<QString> bio;

    static CommunityCooperationOwner fromJson(const Json &json);
    bool operator==(const CommunityCooperationOwner &) const = default;
};

// One representative work, an item of the online store.
struct CommunityCooperationWork {
    // The store item id; empty for a work the store cannot open.
    QString id;
    QString title;
    QString summary;

    static CommunityCooperationWork fromJson(const Json &json);
    bool operator==(const CommunityCooperationWork &) const = default;
};

// The revenue-sharing parameters; rates are fractions of 1, money in fen.
struct CommunitySettlementPolicy {
    double communityShareRate = 0;
    double ownerShareRate = 0;
    double mentorSeatRate = 0;
    double masterShareRate = 0;
    qint64 maxMentors = 0;
    qint64 refundHoldDays = 0;
    qint64 minWithdrawFen = 0;

    static CommunitySettlementPolicy fromJson(const Json &json);
    bool operator==(const CommunitySettlementPolicy &) const = default;
};

// The cooperation page of one academy, from the answer's "item".
struct CommunityCooperationData {
    QString id;
    QString name;
    QString description;
    qint64 memberCount = 0;
    qint64 articleCount = 0;
    QString inviteCode;
    QString copyVersion;
    QStringList benefitCodes;
    QStringList materialCodes;
    CommunitySettlementPolicy settlementPolicy;
    QList<CommunityCooperationWork> representativeWorks;
    std::optional<QString> coverUrl;
    std::optional<QString> verificationStatus;
    std::optional<CommunityCooperationOwner> owner;

    bool isVerified() const { return verificationStatus == QStringLiteral("verified"); }
    // Only copy versions of this family carry rates the screens may show.
    bool showsRates() const { return copyVersion.startsWith(QStringLiteral("academy-cooperation-")); }

    static CommunityCooperationData fromJson(const Json &json);
    bool operator==(const CommunityCooperationData &) const = default;
};

// The promotion results over a window of days, from the answer's "summary".
struct CommunityPromotionSummary {
    qint64 days = 0;
    qint64 pageViews = 0;
    qint64 inviteClicks = 0;
    qint64 joins = 0;
    qint64 newAttributions = 0;
    qint64 paidUsers = 0;
    qint64 paidOrders = 0;
    qint64 grossFen = 0;
    qint64 refundGrossFen = 0;
    qint64 pendingRevenueFen = 0;
    qint64 settledRevenueFen = 0;
    qint64 refundAdjustmentFen = 0;
    QString attributionBasis;

    bool isBusinessTruth() const { return attributionBasis == QStringLiteral("business_truth"); }

    static CommunityPromotionSummary fromJson(const Json &json);
    bool operator==(const CommunityPromotionSummary &) const = default;
};

// The number readers of these records, open for their tests. An integer as is, a real that is
// a whole number as that number, a decimal integer text (surrounding blanks allowed); anything
// else, or a value beyond 64 bits, is 0.
qint64 communityCooperationInt(const Json &value);
// Any finite number, or a text holding one; anything else is 0.
double communityCooperationDouble(const Json &value);
// The text form of each element of a list, empty ones (and nulls) dropped; not a list: empty.
QStringList communityCooperationStrings(const Json &value);

// "¥" and the amount in yuan with two decimals (-150 → "¥-1.50").
QString communityCooperationAmount(qint64 fen);
// A rate as a percentage: whole when the product, rounded to nine decimals, is whole ("7%"),
// else with one decimal ("12.5%").
QString communityCooperationPercent(double rate);

// The values of the rates line, by placeholder: "pool" (the academy's pool), "dean" (pool ×
// owner share), "mentor" (pool × seat rate), "maxMentors" and "master", as percentages.
QHash<QString, QString> communityCooperationRateValues(const CommunitySettlementPolicy &policy);

} // namespace inkvale
