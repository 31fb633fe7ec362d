/*
 * Turns message data into what tiles and sheets show: colour roles, picture names, times, titles,
 * bodies and the rows of an action sheet. The mapping functions keep no state; texts are
 * translated when asked for, so they have to be built again after a language change. The widget
 * builders likewise read the theme while they run. A sheet action made by copyMessageAction or
 * deleteMessageAction is drawn as a row by showMessageActionSheet, comes back as an index once the
 * sheet has closed, and its callback is then started as a detached task.
 */
#include "features/message/presentation/message_presentation.h"

#include "app/platform/app_clock.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_clipboard_service.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_snack_bar.h"
#include "app/theme_service.h"
#include "shared/presentation/shared_line_icons.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_confirm_sheet.h"
#include "shared/presentation/shared_text.h"
#include "shared/presentation/shared_wrap_layout.h"

#include <QClipboard>
#include <QTimeZone>
#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// The largest distance from the epoch a date can have.
constexpr qint64 messageLatestMs = 8'640'000'000'000'000;

constexpr QChar fullWidthColon(0xFF1A);

QString messageWholeNumber(qint64 value) { return QString::number(value); }

// A button's text is shown as written: "&" would otherwise mark a shortcut letter.
QString messageButtonText(const QString &text) {
    // The copy is edited because replace works in place: "R&D" becomes "R&&D", which the button
    // draws as "R&D" again.
    QString escaped = text;
    return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

// Neutral shares the primary colour with info. In a theme without a valid tertiary colour, success
// falls back to the secondary one and looks the same as a warning.
QColor messageToneColor(MessageTileTone tone, const AppColorScheme &scheme) {
    switch (tone) {
    case MessageTileTone::neutral:
    case MessageTileTone::info: return scheme.primary;
    case MessageTileTone::success: return scheme.tertiary.isValid() ? scheme.tertiary : scheme.secondary;
    case MessageTileTone::warning: return scheme.secondary;
    case MessageTileTone::danger: return scheme.error;
    }
    // Reached just for a value outside the five enumerators, since each of them returns from the
    // switch.
    return scheme.primary;
}

// Tone and picture are chosen by two separate switches, here and in messageIconFor. An event
// missing from both gets the info tone and the bell; socialCommunityMemberMuted, for instance, has
// a warning tone here but no picture of its own there.
MessageTileTone messageToneFor(MessageEvent event) {
    switch (event) {
    case MessageEvent::socialSubmissionApproved:
    case MessageEvent::socialCommunityJoinApproved:
    case MessageEvent::socialCommunityVerificationApproved:
    case MessageEvent::socialStoreRecommended:
    case MessageEvent::walletFeedbackReward:
    case MessageEvent::walletCreditGranted:
    case MessageEvent::walletPaymentCompleted: return MessageTileTone::success;
    case MessageEvent::socialSubmissionRevisionRequired:
    case MessageEvent::socialCommunityVerificationNeedsMoreInfo:
    case MessageEvent::socialCommunityMemberMuted:
    case MessageEvent::walletPaymentRefunded: return MessageTileTone::warning;
    case MessageEvent::socialSubmissionRejected:
    case MessageEvent::socialCommunityJoinRejected:
    case MessageEvent::socialCommunityVerificationRejected:
    case MessageEvent::socialCommunityMemberRemoved:
    case MessageEvent::socialStoreDelisted: return MessageTileTone::danger;
    default: return MessageTileTone::info;
    }
}

QString messageIconFor(MessageEvent event) {
    switch (event) {
    case MessageEvent::favor:
    case MessageEvent::commentfavor: return QStringLiteral("heart");
    case MessageEvent::follow:
    case MessageEvent::askfollow:
    case MessageEvent::allowfollow: return QStringLiteral("personAdd");
    case MessageEvent::comment:
    case MessageEvent::subcomment:
    case MessageEvent::socialWorkCommented:
    case MessageEvent::socialCommentReplied:
    case MessageEvent::forumArticleCommented: return QStringLiteral("chatBubble");
    case MessageEvent::socialSubmissionCreated:
    case MessageEvent::socialSubmissionReviewing:
    case MessageEvent::socialSubmissionApproved:
    case MessageEvent::socialSubmissionRevisionRequired:
    case MessageEvent::socialSubmissionRejected: return QStringLiteral("assignment");
    case MessageEvent::socialCommunityMemberJoined:
    case MessageEvent::socialCommunityJoinRequested:
    case MessageEvent::socialCommunityJoinApproved:
    case MessageEvent::socialCommunityJoinRejected: return QStringLiteral("group");
    case MessageEvent::socialStoreRecommended:
    case MessageEvent::socialStoreDelisted: return QStringLiteral("storefront");
    case MessageEvent::walletFeedbackReward:
    case MessageEvent::walletCreditGranted: return QStringLiteral("piggyBank");
    case MessageEvent::walletPaymentCompleted: return QStringLiteral("verifiedBadge");
    case MessageEvent::walletPaymentRefunded: return QStringLiteral("currencyExchange");
    default: return QStringLiteral("bell");
    }
}

// Compares calendar days, not elapsed hours. A message from 23:50 read at 00:10 shows "MM-dd"
// although it is twenty minutes old, and across New Year it shows the year as well.
QString formatMessageTime(qint64 created, const QDateTime &now) {
    // Zero and negative times count as unknown. The upper bound is 100,000,000 days of 86,400,000
    // ms, and anything past it also gives an empty string.
    if (created < 1 || created > messageLatestMs) return {};
    // The zone of `now`: the machine's local time unless the caller chose another.
    const QDateTime local = now.timeSpec() == Qt::LocalTime ? QDateTime::fromMSecsSinceEpoch(created)
                                                            : QDateTime::fromMSecsSinceEpoch(created, now.timeZone());
    if (!local.isValid()) return {};
    const QDate day = local.date();
    const QDate today = now.date();
    if (day == today) return local.time().toString(QStringLiteral("HH:mm"));
    if (day.year() == today.year()) return day.toString(QStringLiteral("MM-dd"));
    return QStringLiteral("%1-%2").arg(day.year()).arg(day.toString(QStringLiteral("MM-dd")));
}

QString formatMessageTime(qint64 created, const AppClock &clock) { return formatMessageTime(created, clock.nowLocal()); }

// Title and body are picked by two independent chains. The title chain asks about grouping first,
// the body chain about the event first, so a change to one case has to be checked in both.
MessageTileText messageTileText(const MessageAggregate &aggregate) {
    const MessageItem &message = aggregate.representative();
    // Tests on this value ask whether points are present, not whether they are above zero: a
    // reward of 0 still takes the wording with a number.
    const std::optional<qint64> points = message.rewardPoints();
    const bool payment =
        message.event == MessageEvent::walletPaymentCompleted || message.event == MessageEvent::walletPaymentRefunded;
    MessageTileText text;

    if (aggregate.isGroup()) {
        const QString name = message.fromName.isEmpty() ? appText(MessageKeys::messageUnknownUser) : message.fromName;
        text.title = appText(MessageKeys::messageAggregatedActors,
                             {{QStringLiteral("name"), name}, {QStringLiteral("count"), messageWholeNumber(aggregate.count())}});
    } else if (message.event == MessageEvent::walletCreditGranted) {
        text.title = appText(MessageKeys::messageCreditGrantedTitle);
    } else if (payment) {
        if (TextRules::isBlank(message.message)) {
            text.title = appText(MessageKeys::messagePaymentNoticeTitle);
        } else {
            // The part before the first full-width colon becomes the title: with the colon at
            // index 4, the first four characters are kept. Without one the whole message is the
            // title; the body shows the full text either way.
            const qsizetype colon = message.message.indexOf(fullWidthColon);
            text.title = colon < 0 ? message.message : message.message.left(colon);
        }
    } else if (message.event == MessageEvent::walletFeedbackReward) {
        text.title = appText(MessageKeys::messageFeedbackRewardTitle);
    } else if (!message.fromName.isEmpty()) {
        text.title = message.fromName;
    } else {
        // Without a sender's name the message itself is the title. The body then stays at none, so
        // the same text is not shown twice.
        text.title = message.message;
    }

    if (message.event == MessageEvent::walletCreditGranted) {
        text.body = MessageTileText::Body::text;
        // The body without a number is used when the message carries no points, rather than
        // showing a made-up zero.
        text.bodyText = points ? appText(MessageKeys::messageCreditGrantedBody, {{QStringLiteral("points"), messageWholeNumber(*points)}})
                               : appText(MessageKeys::messageCreditGrantedBodyUnknown);
        text.bodyLines = 3;
    } else if (payment) {
        text.body = MessageTileText::Body::text;
        text.bodyText = message.message;
        text.bodyLines = 3;
    } else if (message.event == MessageEvent::walletFeedbackReward) {
        text.body = MessageTileText::Body::text;
        text.bodyText = points ? appText(MessageKeys::messageFeedbackRewardBody, {{QStringLiteral("points"), messageWholeNumber(*points)}})
                               : message.message;
        text.bodyLines = 2;
    } else if (aggregate.isGroup() || !message.fromName.isEmpty()) {
        text.body = MessageTileText::Body::message;
    }
    return text;
}

// Returns the bare text when there is no named subject, otherwise a wrapping row of text and link.
// The result belongs to `parent`; with a null parent the caller has to place or delete it.
QWidget *buildMessageBody(const MessageItem &message, std::function<void(const QString &)> onSubjectTap, QWidget *parent) {
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
    const QFont bodyFont = sharedTextFont(SharedTextRole::bodyMedium);
    const std::optional<MessageParty> subject = message.payload ? message.payload->subject : std::nullopt;
    // Created without a parent because its place is not known yet: it goes to `parent`, into the
    // row, or is deleted, depending on the branches below.
    auto *text = new SharedText(message.message, bodyFont, scheme.onSurfaceVariant, 2);
    text->setObjectName(QStringLiteral("message-body-text"));
    text->setColorSource([] { return ThemeService::instance()->theme().scheme.onSurfaceVariant; });
    if (!subject || subject->name.isEmpty()) {
        text->setParent(parent);
        return text;
    }
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("message-body"));
    auto *wrap = new SharedWrapLayout(6, 2, row);
    wrap->setContentsMargins(0, 0, 0, 0);
    if (!message.message.isEmpty()) {
        text->setParent(row);
        wrap->addWidget(text);
    } else {
        // An empty message leaves just the link in the row. The text has no parent at this point,
        // so nothing else would free it.
        delete text;
    }
    auto *link = new QPushButton(messageButtonText(subject->name), row);
    link->setObjectName(QStringLiteral("message-body-subject"));
    link->setAccessibleName(subject->name);
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    QFont linkFont = bodyFont;
    linkFont.setWeight(QFont::DemiBold);
    link->setFont(linkFont);
    // The link's colour is written into the style sheet once, unlike the text above with its
    // colour source. A theme change reaches the link when the body is built again.
    link->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 0; background: transparent; text-align: left; }")
                            .arg(AppColors::css(scheme.primary)));
    // Copied out because the click comes long after this function's local subject is gone.
    const QString subjectId = subject->id;
    QObject::connect(link, &QPushButton::clicked, row, [onSubjectTap, subjectId] {
        if (onSubjectTap) onSubjectTap(subjectId);
    });
    wrap->addWidget(link);
    return row;
}

// The list is taken by value since the coroutine waits for the sheet: the index that comes back is
// looked up in this same copy.
QCoro::Task<> showMessageActionSheet(QWidget *context, QList<MessageSheetAction> actions) {
    if (actions.isEmpty() || !context) co_return;
    AppSheetConfig config;
    config.showHeader = false;
    config.maxWidth = 640;
    config.showDragHandle = true;
    config.dismissible = true;
    config.dragEnabled = true;
    config.headerSpacing = 12;
    config.contentKey = QStringLiteral("message-action-sheet");
    AppSheet::Builder builder = [actions](AppSheetFrame &frame) {
        const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
        auto *content = new QWidget;
        content->setObjectName(QStringLiteral("message-action-sheet"));
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(12, 8, 12, 16);
        column->setSpacing(2);
        // Guards the frame for the click handlers, which could otherwise use it after its
        // destruction.
        const QPointer<AppSheetFrame> owner(&frame);
        for (qsizetype index = 0; index < actions.size(); ++index) {
            const MessageSheetAction &action = actions.at(index);
            // Destructive wins over primary for the colour, while the bold font below depends on
            // isPrimary alone. A row that is both would be bold in the error colour.
            const QColor ink = action.isDestructive ? scheme.error : action.isPrimary ? scheme.primary : scheme.onSurface;
            auto *row = new QPushButton(sharedLineIcon(action.icon, ink, 22), messageButtonText(action.label), content);
            // Rows without a name are numbered by position, so the first one becomes
            // "message-action-0".
            row->setObjectName(action.name.isEmpty() ? QStringLiteral("message-action-%1").arg(index) : action.name);
            row->setAccessibleName(action.label);
            row->setFlat(true);
            row->setCursor(Qt::PointingHandCursor);
            row->setIconSize(QSize(22, 22));
            QFont font = row->font();
            if (action.isPrimary) font.setWeight(QFont::DemiBold);
            row->setFont(font);
            row->setStyleSheet(QStringLiteral("QPushButton { color: %1; text-align: left; padding: 12px 12px; border: none; "
                                              "border-radius: 10px; background: transparent; }"
                                              "QPushButton:hover, QPushButton:focus { background: %2; }")
                                   .arg(AppColors::css(ink), AppColors::css(AppColors::atAlpha(scheme.onSurface, 0.08))));
            // A click closes the sheet with the row's index and does not run the action here, so
            // that an action which opens another sheet, such as the delete confirmation, starts
            // after this one has gone.
            QObject::connect(row, &QPushButton::clicked, content, [owner, index] {
                if (owner) owner->pop(int(index));
            });
            column->addWidget(row);
        }
        return content;
    };
    const std::optional<QVariant> chosen = co_await AppSheet::show(context, config, builder);
    // No value, or an invalid one, means that no row was chosen, and nothing runs.
    if (!chosen || !chosen->isValid()) co_return;
    const int index = chosen->toInt();
    if (index < 0 || index >= actions.size() || !actions.at(index).onSelected) co_return;
    // The sheet is closed: the action runs on by itself.
    detachTask(actions.at(index).onSelected(), QStringLiteral("message"));
}

MessageSheetAction copyMessageAction(QWidget *context, QString text, std::shared_ptr<AppClipboardService> clipboard) {
    MessageSheetAction action;
    action.label = appText(MessageKeys::messageCopyContent);
    action.icon = QStringLiteral("copy");
    action.name = QStringLiteral("message-action-copy");
    const QPointer<QWidget> guarded(context);
    action.onSelected = [guarded, text, clipboard]() -> QCoro::Task<> {
        if (clipboard) {
            co_await clipboard->copyText(text);
        } else {
            QGuiApplication::clipboard()->setText(text);
        }
        if (guarded) AppSnackBar::show(guarded, appText(MessageKeys::messageCopied));
    };
    return action;
}

// A null context counts as a refusal, so a caller that deletes on true alone does nothing when
// there is no widget to ask on.
QCoro::Task<bool> confirmMessageDelete(QWidget *context) {
    if (!context) co_return false;
    SharedConfirmSheet sheet;
    sheet.body = appText(MessageKeys::messageDeleteConfirm);
    sheet.cancelText = appText(MessageKeys::messageCancel);
    sheet.confirmText = appText(MessageKeys::messageDelete);
    sheet.objectPrefix = QStringLiteral("message-delete");
    sheet.confirmName = QStringLiteral("confirm");
    sheet.contentKey = QStringLiteral("message-delete-confirm");
    co_return co_await showSharedConfirmSheet(context, sheet);
}

MessageSheetAction deleteMessageAction(std::function<QCoro::Task<>()> run) {
    MessageSheetAction remove;
    remove.label = appText(MessageKeys::messageDelete);
    remove.icon = QStringLiteral("delete");
    remove.isDestructive = true;
    remove.name = QStringLiteral("message-action-delete");
    remove.onSelected = std::move(run);
    return remove;
}

} // namespace inkvale
