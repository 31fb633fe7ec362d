/*
 * Builds the small widgets the community feed is made of, together with helpers that open a named
 * route, show a ring on a button and shorten a date. The cards take their data once, in the
 * constructor, so changed data means building new ones. They do not navigate themselves: a tap
 * leaves as a signal, and the owner decides what to open. Text gets its colour from functions that
 * read the current scheme, while boxes run a restyle step once at construction and again whenever
 * ThemeService reports a change.
 */
#include "features/community/presentation/community_alliance_views.h"

#include "app/navigation/app_router.h"
#include "app/theme_service.h"
#include "features/community/presentation/community_overview_row.h"
#include "features/community/presentation/community_member_name.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_app_button.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_panels.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"
#include "shared/presentation/user_avatar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// Gives a function instead of a colour, so the scheme is looked up at each call. A stored QColor
// would stay with the theme that was active when the widget was built.
std::function<QColor()> viewsMuted() {
    return [] { return SharedSchemeColors::current().onSurfaceVariant; };
}
std::function<QColor()> viewsOnSurface() {
    return [] { return SharedSchemeColors::current().onSurface; };
}

// A small pill: an icon and a count, or a text alone.
QWidget *viewsPill(const QString &icon, const QString &text, bool highest, const QString &objectName = {}) {
    // Created without a parent; it gets one through the layout the caller puts it in.
    auto *pill = new SharedRoundedBox;
    if (!objectName.isEmpty()) pill->setObjectName(objectName);
    const auto restyle = [pill, highest] {
        const SharedSchemeColors colors = SharedSchemeColors::current();
        pill->setLook(highest ? colors.surfaceContainerHighest : colors.surfaceContainer, Qt::transparent, 999);
    };
    restyle();
    // The pill is the context of the connection, so the connection ends with the pill and the
    // lambda cannot run on a deleted widget.
    QObject::connect(ThemeService::instance(), &ThemeService::changed, pill, restyle);
    auto *row = new QHBoxLayout(pill);
    row->setContentsMargins(8, 3, 8, 3);
    row->setSpacing(4);
    // Without an icon no label is made for it, so the text does not sit behind an empty slot and
    // its spacing. The pinned badge uses this form.
    if (!icon.isEmpty()) {
        auto *glyph = new QLabel(pill);
        sharedBindLineIcon(glyph, icon, viewsMuted(), 14);
        glyph->setFixedSize(14, 14);
        row->addWidget(glyph);
    }
    auto *label = new SharedText(text, sharedTextFont(SharedTextRole::labelSmall, 600), QColor(), 1, pill);
    label->setColorSource(viewsOnSurface());
    row->addWidget(label);
    pill->setAccessibleName(text);
    return pill;
}

} // namespace

// Does nothing when the context has no router. A route that cannot be opened is only logged, so
// callers get no sign of failure.
void communityPushNamed(QWidget *context, const QString &name, const QHash<QString, QString> &pathParameters,
                        const QList<std::pair<QString, QString>> &queryParameters) {
    AppRouter *router = AppRouter::of(context);
    if (!router) return;
    // Callers run inside Qt signal handlers, and Qt does not support exceptions that leave a slot,
    // so they have to stop here.
    try {
        router->pushNamed(name, pathParameters, queryParameters);
    } catch (const std::exception &error) {
        qWarning("community: cannot open %s: %s", qPrintable(name), error.what());
    }
}

// Shows or hides a ring in the middle of the button. The ring is found again by a name built from
// the button's object name, so that name must be set beforehand and stay the same between calls;
// otherwise a second ring is created. The button's text and enabled state are left to the caller.
void communityButtonProgress(QPushButton *button, int size, bool busy) {
    const QString name = button->objectName() + QStringLiteral("-progress");
    auto *ring = button->findChild<SharedProgressRing *>(name, Qt::FindDirectChildrenOnly);
    // The ring is hidden, not deleted, and the next busy call uses it again. If there was none,
    // nothing needs doing.
    if (!busy) {
        if (ring) ring->hide();
        return;
    }
    if (!ring) {
        ring = new SharedProgressRing(size, SharedSchemeColors::current().primary, button);
        ring->setObjectName(name);
        // The ring lies over the button, and without this attribute it would take the mouse events
        // meant for it.
        ring->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // The area is at least as large as the ring, so the offsets cannot turn negative on a button
    // that is still smaller. A button of 80 by 30 with a ring of 14 puts it at 33, 8. The position
    // is worked out only in this call, so the button should have its final size by now.
    const QSize area = button->size().expandedTo(QSize(size, size));
    ring->setGeometry((area.width() - size) / 2, (area.height() - size) / 2, size, size);
    ring->show();
    ring->raise();
}

// Month before day, both padded to two digits and without the year: 5 March becomes 03/05. The
// date is read in the value's own time zone, with no conversion to local time. An invalid value
// gives 00/00.
QString communityShortDate(const QDateTime &value) {
    const QDate date = value.date();
    return QStringLiteral("%1/%2").arg(date.month(), 2, 10, QLatin1Char('0')).arg(date.day(), 2, 10, QLatin1Char('0'));
}

CommunityAllianceSkeleton::CommunityAllianceSkeleton(double topInset, QWidget *parent) : QWidget(parent), _topInset(topInset) {
    setObjectName(QStringLiteral("community-alliance-skeleton"));
    // update has several overloads, so the one without arguments has to be picked by name. The
    // repaint makes paintEvent read the new scheme.
    connect(ThemeService::instance(), &ThemeService::changed, this, qOverload<>(&QWidget::update));
}

// Paints five placeholder blocks of equal size below the top inset. Whatever reaches past the
// widget's lower edge is clipped.
void CommunityAllianceSkeleton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = SharedSchemeColors::current().onSurface;
    // A faint layer of the text colour stands out from both light and dark backgrounds, so no
    // separate placeholder colour is needed.
    fill.setAlphaF(0.06);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    double top = _topInset;
    for (int block = 0; block < 5; ++block) {
        painter.drawRoundedRect(QRectF(16, top, width() - 32, 100), 20, 20);
        // The step is the block height of 100 plus a gap of 16. An inset of 50 puts the tops at
        // 50, 166, 282, 398 and 514.
        top += 116;
    }
}

CommunityAllianceSectionTitle::CommunityAllianceSectionTitle(const QString &title, QWidget *trailing, QWidget *parent)
    : QWidget(parent) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto *text = new SharedText(title, sharedTextFont(SharedTextRole::titleMedium, 700), QColor(), 1, this);
    text->setColorSource(viewsOnSurface());
    text->setAccessibleName(title);
    // The title takes all the spare width, which pushes the trailing widget to the far end of the
    // row. Adding that widget to the layout also makes this title its parent.
    row->addWidget(text, 1);
    if (trailing) row->addWidget(trailing);
}

CommunityAllianceNoticeHeadline::CommunityAllianceNoticeHeadline(const CommunityNoticeItem &notice, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("community-notice-headline"));
    QStringList parts;
    // Blank parts are dropped before joining, so the separator appears only between two real
    // texts. A notice with a subtitle and an empty body shows the subtitle alone.
    for (const QString &part : {TextRules::trim(notice.subtitle), TextRules::trim(notice.body)}) {
        if (!part.isEmpty()) parts << part;
    }
    auto *date = new SharedText(communityShortDate(notice.updatedAt), sharedTextFont(SharedTextRole::labelMedium), QColor(), 1);
    date->setColorSource(viewsMuted());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *card = new SharedPanelCard(notice.title, parts.join(QStringLiteral(" · ")),
                                     sharedLineIcon(QStringLiteral("notifications"), SharedSchemeColors::current().primary, 18),
                                     date, nullptr, this);
    // Notices are the server's text: never read as markup.
    card->titleLabel()->setTextFormat(Qt::PlainText);
    // The subtitle label may be missing, so it is checked before use.
    if (card->subtitleLabel()) card->subtitleLabel()->setTextFormat(Qt::PlainText);
    card->setAccessibleName(notice.title);
    column->addWidget(card);
}

// Sends two separate signals: a tap on the card means opened, the button means greeted. Neither
// carries the member, so the owner has to remember which person the card stands for.
CommunityMeetPersonCard::CommunityMeetPersonCard(const CommunityMemberItem &member, const QString &communityName, QWidget *parent)
    : SharedInkBox(parent) {
    setObjectName(QStringLiteral("community-meet-person-") + member.userId);
    const auto restyle = [this] {
        const SharedSchemeColors colors = SharedSchemeColors::current();
        setLook(colors.surface, colors.outlineVariant, 14);
    };
    restyle();
    connect(ThemeService::instance(), &ThemeService::changed, this, restyle);
    setTappable(true);
    // Lets the card take focus by Tab as well as by click.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(communityMemberName(member));
    connect(this, &SharedInkBox::tapped, this, &CommunityMeetPersonCard::opened);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 12, 8, 10);
    column->setSpacing(4);
    auto *initial = new QLabel(communityMemberGivenName(member).left(1));
    // QLabel guesses by default whether its text is markup; member data has to be shown as it is.
    initial->setTextFormat(Qt::PlainText);
    initial->setAlignment(Qt::AlignCenter);
    initial->setFixedSize(44, 44);
    auto *avatar = new UserAvatar(member.avatarUrl, 22, initial, this);
    avatar->setFixedSize(44, 44);
    column->addWidget(avatar, 0, Qt::AlignHCenter);
    auto *name = new SharedText(communityMemberName(member), sharedTextFont(SharedTextRole::labelLarge, 700), QColor(), 1, this);
    name->setColorSource(viewsOnSurface());
    name->setAlignment(Qt::AlignHCenter);
    column->addWidget(name);
    auto *community = new SharedText(communityName, sharedTextFont(SharedTextRole::labelSmall), QColor(), 1, this);
    community->setColorSource(viewsMuted());
    community->setAlignment(Qt::AlignHCenter);
    column->addWidget(community);
    auto *meta = new SharedText(appText(MessageKeys::communityMeetPeopleMeta, {},
                                        {QString::number(member.workCount), QString::number(member.followerCount)}),
                                sharedTextFont(SharedTextRole::labelSmall), QColor(), 2, this);
    meta->setObjectName(QStringLiteral("community-meet-person-meta"));
    meta->setColorSource(viewsMuted());
    meta->setAlignment(Qt::AlignHCenter);
    column->addWidget(meta);
    // Takes up the spare height, so the greet buttons of neighbouring cards line up at the bottom
    // even when one meta text needs more lines than another.
    column->addStretch(1);
    _greet = sharedAppButton(appText(MessageKeys::communityMeetPeopleGreet), QStringLiteral("community-meet-person-greet"),
                             QStringLiteral("outlined"), this);
    _greet->setFixedHeight(30);
    // Every card has the same button text, so the person's name is added to tell the buttons apart
    // in a screen reader.
    _greet->setAccessibleName(appText(MessageKeys::communityMeetPeopleGreet) + QStringLiteral(" ") + communityMemberName(member));
    connect(_greet, &QPushButton::clicked, this, &CommunityMeetPersonCard::greeted);
    column->addWidget(_greet, 0, Qt::AlignHCenter);
}

// Shows the article as it was when the card was built. The tap signal carries no topic, so the
// owner binds the topic when it connects.
CommunityAllianceTopicCard::CommunityAllianceTopicCard(const ForumArticleItem &article, const QString &communityName,
                                                       QWidget *parent)
    : SharedInkBox(parent) {
    setObjectName(QStringLiteral("community-topic-") + article.id);
    const auto restyle = [this] { setLook(SharedSchemeColors::current().surface, Qt::transparent, 12); };
    restyle();
    connect(ThemeService::instance(), &ThemeService::changed, this, restyle);
    setTappable(true);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(article.title);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(6);
    auto *title = new SharedText(article.title, sharedTextFont(SharedTextRole::titleSmall, 700), QColor(), 2, this);
    title->setColorSource(viewsOnSurface());
    column->addWidget(title);
    // A blank text gets no label at all, because an empty one would still add the column's spacing
    // of 6.
    if (!TextRules::isBlank(article.content)) {
        auto *content = new SharedText(article.content, sharedTextFont(SharedTextRole::bodyMedium), QColor(), 3, this);
        content->setColorSource(viewsMuted());
        column->addWidget(content);
    }
    // Made without a parent; the column takes it over, along with the widgets in it, when it is
    // added below.
    auto *communityRow = new QHBoxLayout;
    communityRow->setSpacing(6);
    auto *community = new SharedText(communityName, sharedTextFont(SharedTextRole::labelSmall), QColor(), 1, this);
    community->setColorSource(viewsMuted());
    communityRow->addWidget(community, 1);
    if (article.isPinned) communityRow->addWidget(viewsPill({}, appText(MessageKeys::communityForumBadgePinned), true));
    column->addLayout(communityRow);
    auto *metrics = new QHBoxLayout;
    metrics->setSpacing(14);
    auto *date = new SharedText(communityShortDate(article.createdAt), sharedTextFont(SharedTextRole::labelSmall), QColor(), 1, this);
    date->setColorSource(viewsMuted());
    metrics->addWidget(date);
    metrics->addWidget(viewsPill(QStringLiteral("heart"), QString::number(article.likeCount), false));
    // Shows commentCount, the field the page overwrites with the number of top-level comments once
    // that is known. The object name with the article id sets this pill apart from the likes pill,
    // which has none.
    metrics->addWidget(viewsPill(QStringLiteral("forum"), QString::number(article.commentCount), false,
                                 QStringLiteral("community-topic-comments-") + article.id));
    // Keeps the date and pills together at the start of the row instead of spreading them over its
    // width.
    metrics->addStretch(1);
    column->addLayout(metrics);
}

} // namespace inkvale
