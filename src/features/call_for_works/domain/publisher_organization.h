#pragma once

#include "shared/data/json_support.h"

#include <QList>
#include <QString>

#include <optional>

namespace inkvale {

// A verification status of a publisher organization, in declaration order.
enum class PublisherOrganizationStatus { unverified, pending, verified, rejected, needsMoreInfo, revoked, unknown };

QString toWire(PublisherOrganizationStatus status);
// The member whose wire text equals the text; `unknown` for any other text.
PublisherOrganizationStatus publisherOrganizationStatusFromWire(const QString &text);

// The records below are read strictly: a missing or null member is absent, a string is kept as
// sent (untrimmed, empty stays empty), and any other type fails the whole read with
// MalformedResponseError "Publisher organization field is not text: <key>".

// The user's organization as the server holds it.
struct PublisherOrganization {
    PublisherOrganizationStatus status = PublisherOrganizationStatus::unknown;
    std::optional<QString> name;
    std::optional<QString> categoryCode;
    std::optional<QString> categoryLabel;
    std::optional<QString> roleTitle;
    std::optional<QString> contactName;
    std::optional<QString> contactPhone;
    std::optional<QString> contactEmail;
    std::optional<QString> logoUrl;
    std::optional<QString> proofUrl;
    // The reviewer's note.
    std::optional<QString> reviewNote;

    // "submittedAt" and "verifiedAt" are checked the same way but not kept.
    static PublisherOrganization fromJson(const Json &json);

    bool operator==(const PublisherOrganization &) const = default;
};

// The server's draft of the user's request.
struct PublisherOrganizationDraft {
    std::optional<QString> name;
    std::optional<QString> categoryCode;
    std::optional<QString> roleTitle;

    // None for a value that is not an object or an object without any of the three; its
    // "categoryLabel" is checked but not kept.
    static std::optional<PublisherOrganizationDraft> fromJson(const Json &json);

    bool operator==(const PublisherOrganizationDraft &) const = default;
};

struct PublisherOrganizationState {
    std::optional<PublisherOrganization> organization;
    std::optional<PublisherOrganizationDraft> draft;

    // "organization" when it is an object, and "draft", of the whole answer.
    static PublisherOrganizationState fromJson(const Json &json);

    bool operator==(const PublisherOrganizationState &) const = default;
};

// One past review request; its times are the server's text, not parsed.
struct PublisherOrganizationRequest {
    QString id;
    QString status;
    std::optional<QString> reason;
    std::optional<QString> reviewedAt;
    std::optional<QString> createdAt;

    static PublisherOrganizationRequest fromJson(const Json &json);
    // The object elements of the answer's "items", in order; none when it is not a list.
    static QList<PublisherOrganizationRequest> listFromJson(const Json &json);

    bool operator==(const PublisherOrganizationRequest &) const = default;
};

// One organization category: its code and the text shown.
struct PublisherCategoryOption {
    QString name;
    QString title;

    // The object elements of the answer's "data" in the server's order, without those whose
    // name is absent or empty or whose title is absent; none when "data" is not a list.
    static QList<PublisherCategoryOption> listFromJson(const Json &json);

    bool operator==(const PublisherCategoryOption &) const = default;
};

// A request for verification as the user sends it.
struct PublisherOrganizationSubmission {
    QString name;
    QString categoryCode;
    QString logoUrl;
    QString proofUrl;
    QString roleTitle;
    QString contactName;
    QString contactPhone;
    QString contactEmail;

    // All eight keys, always, in this order.
    Json toJson() const;

    bool operator==(const PublisherOrganizationSubmission &) const = default;
};

} // namespace inkvale
