/*
 * Draws a coloured circle with a name's leading characters and hands it to the shared avatar as
 * its placeholder. The text and font size are worked out once, on construction, while paintEvent
 * looks up the scheme colours at each repaint.
 */
#include "features/community/presentation/community_avatar.h"

#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace inkvale {

CommunityAvatarInitials::CommunityAvatarInitials(const QString &name, double radius, QWidget *parent)
    : QWidget(parent), _initials(initialsFor(name, radius)), _fontSize(fontSizeFor(radius)) {
    setObjectName(QStringLiteral("community-avatar-initials"));
    // The diameter is rounded to whole pixels and kept at 1 or more: radius 16.3 gives 32.6, so
    // 33, and radius 0 gives 1.
    const int size = std::max(1, int(std::lround(2 * radius)));
    setFixedSize(size, size);
}

QString CommunityAvatarInitials::initialsFor(const QString &name, double radius) {
    // Trimming comes first, so leading spaces do not use up the one or two characters.
    return TextRules::graphemePrefix(TextRules::trim(name), radius <= 16 ? 1 : 2);
}

// Radius 10 gives 8, raised to 9; radius 16 gives 12.8; radius 24 gives 19.2, cut to 16.
double CommunityAvatarInitials::fontSizeFor(double radius) { return std::clamp(0.8 * radius, 9.0, 16.0); }

void CommunityAvatarInitials::paintEvent(QPaintEvent *) {
    const SharedSchemeColors colors = SharedSchemeColors::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.primaryContainer);
    painter.drawEllipse(QRectF(rect()));
    if (_initials.isEmpty()) return;
    painter.setPen(colors.onPrimaryContainer);
    painter.setFont(sharedSizedFont(_fontSize, 700));
    painter.drawText(QRectF(rect()), Qt::AlignCenter, _initials);
}

CommunityAvatar::CommunityAvatar(const QString &name, const std::optional<QString> &avatarUrl, double radius, QWidget *parent)
    : UserAvatar(avatarUrl, radius, new CommunityAvatarInitials(name, radius), parent) {
    setAccessibleName(TextRules::trim(name));
}

CommunityAvatarInitials *CommunityAvatar::initials() const { return qobject_cast<CommunityAvatarInitials *>(placeholder()); }

} // namespace inkvale
