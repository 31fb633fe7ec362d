#pragma once

#include "features/call_for_works/domain/call_wire_enums.h"
#include "shared/data/json_support.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace inkvale {

struct PublisherOrganization;

// The records of a call as the server sends it. Every reader is tolerant: a missing or
// ill-typed value takes its default and never fails the read.

// The organization shown on a call.
struct CallPublisherOrganization {
    std::optional<QString> name;
    std::optional<QString> categoryLabel;
    std::optional<QString> roleTitle;
    std::optional<QString> logoUrl;

    // The category label and the name, each when present and not empty, joined with " · ".
    QString badgeLabel() const;

    // None for a value that is not an object, or one with none of the four fields.
    static std::optional<CallPublisherOrganization> fromJson(const Json &json);
    // The four fields of the user's own organization, as they are.
    static CallPublisherOrganization fromOrganization(const PublisherOrganization &organization);

    bool operator==(const CallPublisherOrganization &) const = default;
};

struct CallPublisher {
    QString displayName;
    CallTrustLevel trustLevel = CallTrustLevel::externalSource;
    std::optional<QString> userId;
    std::optional<QString> externalSiteName;
    std::optional<CallPublisherOrganization> organization;

    static CallPublisher fromJson(const Json &json);

    bool operator==(const CallPublisher &) const = default;
};

// What the viewer may do with the call.
struct CallInteraction {
    bool canComment = false;
    bool canReport = false;
    bool canEdit = false;

    static CallInteraction fromJson(const Json &json);

    bool operator==(const CallInteraction &) const = default;
};

struct CallRequirement {
    QStringList genres;
    std::optional<qint64> minWordCount;
    std::optional<qint64> maxWordCount;
    std::optional<QString> compensationKind;
    std::optional<QString> contractKind;
    std::optional<QString> extraNote;

    // No genres, word counts or kinds, and no note or a blank one.
    bool isEmpty() const;

    static CallRequirement fromJson(const Json &json);

    bool operator==(const CallRequirement &) const = default;
};

// One call for works.
struct CallItem {
    QString id;
    CallSource source = CallSource::aggregated;
    CallStatus status = CallStatus::open;
    QString title;
    QString summary;
    std::optional<QString> content;
    CallPublisher publisher;
    std::optional<CallRequirement> requirement;
    std::optional<QDateTime> deadline;
    // The web page an aggregated call was taken from, and when the server fetched it.
    std::optional<QString> sourceUrl;
    std::optional<QDateTime> fetchedAt;
    CallInteraction interaction;
    bool isFavorited = false;

    static CallItem fromJson(const Json &json);

    bool operator==(const CallItem &) const = default;
};

} // namespace inkvale
