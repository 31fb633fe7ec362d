/*
 * Turns a verification status string into a label key and a tone, and a tone into a colour of the
 * current theme. Academies and applications use different status words, so each has its own
 * mapping with its own fallback.
 */
#include "features/community/presentation/community_verification_look.h"

#include "app/theme_service.h"
#include "l10n/message_keys.h"

namespace inkvale {

// Matching is exact and case-sensitive, so "Verified" or an application's "approved" ends up as
// unverified here.
CommunityVerificationLook communityAcademyVerificationLook(const QString &verificationStatus) {
    if (verificationStatus == QLatin1String("verified")) {
        return {MessageKeys::communityVerificationBadgeVerified, CommunityVerificationTone::primary};
    }
    if (verificationStatus == QLatin1String("pending")) {
        return {MessageKeys::communityVerificationBadgePending, CommunityVerificationTone::tertiary};
    }
    if (verificationStatus == QLatin1String("rejected")) {
        return {MessageKeys::communityVerificationBadgeRejected, CommunityVerificationTone::error};
    }
    if (verificationStatus == QLatin1String("needs_more_info")) {
        return {MessageKeys::communityVerificationBadgeNeedsMoreInfo, CommunityVerificationTone::secondary};
    }
    return {MessageKeys::communityVerificationBadgeUnverified, CommunityVerificationTone::outline};
}

// An unknown word, including the academy's "verified", counts as pending here.
CommunityVerificationLook communityApplicationVerificationLook(const QString &status) {
    if (status == QLatin1String("approved")) return {MessageKeys::communityVerificationBadgeVerified, CommunityVerificationTone::primary};
    if (status == QLatin1String("rejected")) return {MessageKeys::communityVerificationBadgeRejected, CommunityVerificationTone::error};
    if (status == QLatin1String("needs_more_info")) {
        return {MessageKeys::communityVerificationBadgeNeedsMoreInfo, CommunityVerificationTone::secondary};
    }
    return {MessageKeys::communityVerificationBadgePending, CommunityVerificationTone::tertiary};
}

// Reads the theme at each call, so a caller that keeps the tone and asks again gets the colour of
// the theme then in use.
QColor communityVerificationColor(CommunityVerificationTone tone) {
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
    switch (tone) {
    case CommunityVerificationTone::primary:
        return scheme.primary;
    case CommunityVerificationTone::tertiary:
        return scheme.tertiary.isValid() ? scheme.tertiary : scheme.secondary;
    case CommunityVerificationTone::secondary:
        return scheme.secondary;
    case CommunityVerificationTone::error:
        return scheme.error;
    // Leaves the switch for the shared return below, which also gives a value outside the enum a
    // colour.
    case CommunityVerificationTone::outline:
        break;
    }
    return scheme.outline;
}

} // namespace inkvale
