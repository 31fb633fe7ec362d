#pragma once

#include <QColor>
#include <QString>

namespace inkvale {

enum class CommunityVerificationTone { primary, tertiary, secondary, error, outline };

// The label key and colour of a verification status.
struct CommunityVerificationLook {
    QString labelKey;
    CommunityVerificationTone tone;

    bool operator==(const CommunityVerificationLook &) const = default;
};

// By the academy's own status ("verified", "pending", "rejected", "needs_more_info", else
// not verified).
CommunityVerificationLook communityAcademyVerificationLook(const QString &verificationStatus);
// By an application's status ("approved", "rejected", "needs_more_info", else pending).
CommunityVerificationLook communityApplicationVerificationLook(const QString &status);
// The theme's colour of the tone; tertiary falls back to secondary when the theme has none.
QColor communityVerificationColor(CommunityVerificationTone tone);

} // namespace inkvale
