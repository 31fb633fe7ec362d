/*
 * Turns cash earnings records into the cards that show balance, role shares, settlements, ledger
 * and withdrawals. The cash_view functions work without widgets: they map a record to its text,
 * icon name and tone, and the row builders make tiles from those results. A section's constructor
 * runs its row builder once and passes the finished rows to SharedFeatureSectionCard. Nothing here
 * changes the rows afterwards, so new data or another filter needs a newly built section. User
 * actions leave through the callbacks given to the constructors, and amounts stay in whole fen
 * until they become text.
 */
#include "features/wallet/presentation/cash_wallet_sections.h"

#include "app/theme_service.h"
#include "features/wallet/presentation/wallet_page_widgets.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/ledger_timestamp.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_wrap_layout.h"
#include "features/wallet/domain/wallet_records.h"
#include "app/platform/platform_profile.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

QString cashWalletSeparator() { return QStringLiteral(" · "); }

QString yuan(qint64 fen) { return QStringLiteral("¥") + fenToYuan(fen); }

// The new label has no parent yet, so the scheme colour is looked up through context, a widget
// that already exists.
QLabel *mutedText(const QString &text, QWidget *context) {
    QLabel *label = walletLabel(text, "bodySmall");
    walletTint(label, SharedSchemeColors::of(context).onSurfaceVariant);
    return label;
}

// Space above a view inside a section's column.
QWidget *spaced(QWidget *view, int above, int below = 0) {
    // The holder starts without a parent; adding the view to its layout makes the holder the
    // view's parent, so the two are deleted together.
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, above, 0, below);
    column->addWidget(view);
    return holder;
}

// Equal stretches on both sides take up the spare width, so the view is not pulled across the
// whole card.
QWidget *centred(QWidget *view, int above) {
    auto *holder = new QWidget;
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, above, 0, 0);
    row->addStretch(1);
    row->addWidget(view);
    row->addStretch(1);
    return holder;
}

// An empty onClick gives a disabled button, which is how a caller shows an action that is not
// available now. An empty icon leaves the button with text only.
QPushButton *actionButton(const QString &objectName, const QString &text, const char *kind, const QString &icon,
                          std::function<void()> onClick) {
    auto *button = new QPushButton(text);
    button->setObjectName(objectName);
    button->setAccessibleName(text);
    button->setProperty("appButton", QLatin1String(kind));
    button->setCursor(Qt::PointingHandCursor);
    if (!icon.isEmpty()) {
        // Both sides are wrapped so that the characters are compared; comparing the bare pointers
        // would test addresses instead.
        const bool filled = QLatin1String(kind) == QLatin1String("filled");
        // The colour is worked out inside the callback, so each call reads the scheme as it is
        // then. Only the bool is captured, so the kind pointer is not needed after this function
        // returns.
        sharedBindLineIcon(button, icon, [button, filled] {
            const SharedSchemeColors colors = SharedSchemeColors::of(button);
            return filled ? colors.onPrimary : colors.primary;
        }, 18);
    }
    // The button is also the connection's context object, so the connection and the stored
    // callback go away with it.
    if (onClick) QObject::connect(button, &QPushButton::clicked, button, std::move(onClick));
    else button->setEnabled(false);
    return button;
}

// The trailing stretch takes the rest of the row; without it a button placed straight into the
// column could be widened to the full card.
QWidget *leftAligned(QWidget *view) {
    auto *holder = new QWidget;
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(view);
    row->addStretch(1);
    return holder;
}

// A progress ring while the next page loads, else the button that asks for it.
QWidget *loadMoreRow(const QString &prefix, bool loadingMore, std::function<void()> onLoadMore, QWidget *context) {
    // The ring takes the button's place, so this row cannot ask for another page while one is on
    // its way.
    if (loadingMore) {
        auto *ring = new SharedProgressRing(24, SharedSchemeColors::of(context).primary);
        ring->setObjectName(prefix + QStringLiteral("-loading-more"));
        ring->setAccessibleName(appText(MessageKeys::walletLoadMore));
        return centred(ring, 12);
    }
    // The braces pass an empty icon name. An empty onLoadMore would leave the button visible but
    // disabled.
    return centred(actionButton(prefix + QStringLiteral("-load-more"), appText(MessageKeys::walletLoadMore), "tonal", {},
                                std::move(onLoadMore)),
                   12);
}

// A role the server sends as its code ("editor") reads as the catalogue's name for it; a label
// it wrote out stays as sent.
QString roleText(const QString &role) {
    // Trimming and lowercasing serve the comparison only: " Editor " is recognised as editor,
    // while an unknown label is returned exactly as it came, spaces and case included.
    const QString code = role.trimmed().toLower();
    if (code == QLatin1String("owner")) return appText(MessageKeys::communityRoleOwner);
    if (code == QLatin1String("editor")) return appText(MessageKeys::communityRoleEditor);
    if (code == QLatin1String("member")) return appText(MessageKeys::communityRoleMember);
    return role;
}

// Only an absent community gets the fallback text; one that is present but empty is filled in as
// it is. Callers therefore decide beforehand whether there is anything to attribute.
QString roleCommunity(const std::optional<QString> &community, const QString &role) {
    return fillTemplate(appText(MessageKeys::cashRoleCommunityTemplate),
                        {{QStringLiteral("community"), community.value_or(appText(MessageKeys::cashRoleUnknownCommunity))},
                         {QStringLiteral("role"), roleText(role)}});
}

// Stands in for the rows of a list with nothing to show, so the card does not end up with a title
// alone. It carries no subtitle and no trailing figure.
SharedFeatureActionTile *emptyTile(const QString &objectName, const QString &icon, const QString &text, QWidget *context) {
    auto *tile = new SharedFeatureActionTile(walletIcon(icon, context), text, {}, nullptr, {});
    tile->setObjectName(objectName);
    return tile;
}

// One figure of the overview: a muted label above a bold value, on a rounded background the tile
// paints itself. The texts are set once in the constructor, so a changed amount needs a new tile.
class CashMetricTile : public QWidget {
public:
    CashMetricTile(const QString &label, const QString &value) {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(12, 10, 12, 10);
        column->setSpacing(4);
        column->addWidget(mutedText(label, this));
        QLabel *figure = walletLabel(value, "titleMedium");
        QFont bold = figure->font();
        bold.setBold(true);
        figure->setFont(bold);
        figure->setObjectName(QStringLiteral("cash-metric-value"));
        column->addWidget(figure);
        // Joins both texts, so assistive tools can announce the tile as one phrase, the label
        // before its value.
        setAccessibleName(label + QStringLiteral(": ") + value);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QColor fill = SharedSchemeColors::of(this).surfaceContainerHighest;
        // Half opacity lets the card behind show through, so the tile stands out only slightly
        // from it.
        fill.setAlphaF(0.5);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
    }
};

// The second tile may be null. A stretch with the same factor then fills its place, so a lone tile
// keeps to about half the row and lines up with the first column of the rows above.
QWidget *metricRow(CashMetricTile *first, CashMetricTile *second) {
    auto *holder = new QWidget;
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(first, 1);
    if (second) row->addWidget(second, 1);
    else row->addStretch(1);
    return holder;
}

CashMetricTile *metric(const char *name, const QString &label, const QString &value) {
    auto *tile = new CashMetricTile(label, value);
    tile->setObjectName(QLatin1String(name));
    return tile;
}

} // namespace

// Replaces named placeholders in a translated text. The pairs go into a hash, so if a name occurs
// twice the later value wins, and the order of the pairs has no other effect.
QString fillTemplate(const QString &text, const QList<std::pair<QString, QString>> &values) {
    QHash<QString, QString> named;
    for (const auto &[name, value] : values) named.insert(name, value);
    return LocalizationRuntime::fillPlaceholders(text, named, {});
}

// Takes a key such as "2025-03" and fills the header with year "2025" and month "3". A key without
// a dash is returned unchanged, a month that is not a number is shown as it stands, and parts
// after the second are ignored.
QString formatMonthKey(const QString &monthKey) {
    const QStringList parts = monthKey.split(QLatin1Char('-'));
    if (parts.size() < 2) return monthKey;
    bool ok = false;
    // Reading the month as a number drops its leading zero; base 10 makes "08" and "09" parse as 8
    // and 9 rather than as octal.
    const int month = parts.at(1).toInt(&ok, 10);
    return fillTemplate(appText(MessageKeys::cashLedgerMonthHeader),
                        {{QStringLiteral("year"), parts.at(0)}, {QStringLiteral("month"), ok ? QString::number(month) : parts.at(1)}});
}

// Decides from the source code of an entry which filter shows it. An entry with a source not named
// here appears under "all" only, so a new kind of source has to be added here as well as in
// cash_view::ledgerTitle().
bool cashLedgerFilterMatches(CashLedgerFilter filter, const CashLedgerItem &item) {
    switch (filter) {
    case CashLedgerFilter::all: return true;
    case CashLedgerFilter::share: return item.source == QLatin1String("revenue_share");
    case CashLedgerFilter::withdraw: return item.source == QLatin1String("withdraw");
    case CashLedgerFilter::adjust:
        return item.source == QLatin1String("refund_reversal") || item.source == QLatin1String("admin_adjust");
    }
    // Reached only if the filter holds a value outside the four cases; nothing matches then.
    return false;
}

// Reads the theme from the service instead of from a widget, so callers can ask for a tone before
// any widget exists. The result belongs to the theme of that moment and has to be asked for again
// after a change.
QColor cashToneColor(CashTone tone) {
    const AppTheme &theme = ThemeService::instance()->theme();
    // The scheme counts as dark when its surface is nearer to black than to white: a surface of
    // #121212 has a lightness of about 0.07 and is dark, white has 1.0 and is light.
    const bool dark = theme.scheme.surface.lightnessF() < 0.5;
    switch (tone) {
    case CashTone::green: return walletSuccessColor();
    case CashTone::red: return walletErrorColor();
    case CashTone::orange: return dark ? QColor(0xFF, 0xB7, 0x4D) : QColor(0xE6, 0x51, 0x00);
    case CashTone::deepOrange: return dark ? QColor(0xFF, 0x8A, 0x65) : QColor(0xBF, 0x36, 0x0C);
    case CashTone::blue: return dark ? QColor(0x64, 0xB5, 0xF6) : QColor(0x15, 0x65, 0xC0);
    case CashTone::grey: return dark ? QColor(0xB0, 0xB0, 0xB0) : QColor(0x61, 0x61, 0x61);
    // A theme may leave its outline colour unset, which Qt reports as an invalid QColor; the fixed
    // grey covers that case.
    case CashTone::outline: return theme.scheme.outline.isValid() ? theme.scheme.outline : QColor(0x79, 0x74, 0x7E);
    }
    return {};
}

namespace cash_view {

// The kind is tested before the status because the two kinds read their statuses differently. For
// a refund adjustment every status other than "applied" counts as open. For other items an unknown
// status becomes the title itself with a neutral icon, so a new server status still shows up.
Look settlementLook(const CashSettlementItem &item) {
    if (item.kind == CashSettlementKind::refundAdjustment) {
        if (item.status == QLatin1String("applied")) {
            return {appText(MessageKeys::cashSettlementAdjustmentApplied), QStringLiteral("restart"), CashTone::grey};
        }
        return {appText(MessageKeys::cashSettlementAdjustmentOpen), QStringLiteral("restart"), CashTone::red};
    }
    if (item.status == QLatin1String("pending_settlement")) return {appText(MessageKeys::cashSettlementPending), QStringLiteral("clock"), CashTone::orange};
    if (item.status == QLatin1String("partial")) return {appText(MessageKeys::cashSettlementPartial), QStringLiteral("warning"), CashTone::deepOrange};
    if (item.status == QLatin1String("settled")) return {appText(MessageKeys::cashSettlementSettled), QStringLiteral("checkCircle"), CashTone::green};
    if (item.status == QLatin1String("reversed")) return {appText(MessageKeys::cashSettlementReversed), QStringLiteral("back"), CashTone::red};
    return {item.status, QStringLiteral("receipt"), CashTone::grey};
}

// A refund adjustment is a deduction, so the minus is written here, ahead of the currency sign,
// and the digits come from the magnitude helper to keep a second sign out.
QString settlementAmount(const CashSettlementItem &item) {
    if (item.kind == CashSettlementKind::refundAdjustment) return QStringLiteral("-¥") + fenToYuanMagnitude(item.amountFen);
    return yuan(item.amountFen);
}

// Collects only the facts the item has and joins them at the end, so no separator is left
// dangling: an order number and a creation time give two parts with one separator, and an item
// with none of the facts gives an empty string.
QString settlementDescription(const CashSettlementItem &item) {
    QStringList parts;
    // Either a community or a role is enough for this part. A missing role is left empty here,
    // unlike in ledgerDescription(), which fills in a text for it.
    if ((item.communityName && !item.communityName->isEmpty()) || (item.roleLabel && !item.roleLabel->isEmpty())) {
        parts << roleCommunity(item.communityName, item.roleLabel.value_or(QString()));
    }
    if (!item.orderNo.isEmpty()) {
        parts << fillTemplate(appText(MessageKeys::cashLedgerOrderLabel), {{QStringLiteral("orderNo"), item.orderNo}});
    }
    // The date from which the share can be settled is added only while the item is pending; the
    // pointer-like tests also protect the dereference below.
    if (item.isPending() && item.eligibleAt && !item.eligibleAt->isEmpty()) {
        parts << fillTemplate(appText(MessageKeys::cashSettlementEligibleAt),
                              {{QStringLiteral("time"), formatLedgerTimestamp(*item.eligibleAt)}});
    }
    // An absent remainder counts as 0 and fails the test, so the dereference below is reached only
    // when a value exists.
    if (item.kind == CashSettlementKind::refundAdjustment && item.remainingFen.value_or(0) > 0) {
        parts << fillTemplate(appText(MessageKeys::cashSettlementRemaining), {{QStringLiteral("amount"), fenToYuan(*item.remainingFen)}});
    }
    // The payable amount is added only where an adjustment has been taken against the share; with
    // adjustmentFen at 0 the line is left out.
    if (item.kind == CashSettlementKind::share && item.adjustmentFen > 0 && item.payableFen) {
        parts << fillTemplate(appText(MessageKeys::cashSettlementPayable), {{QStringLiteral("amount"), fenToYuan(*item.payableFen)}});
    }
    if (!item.createdAt.isEmpty()) parts << formatLedgerTimestamp(item.createdAt);
    return parts.join(cashWalletSeparator());
}

// Covers the same four source codes as cashLedgerFilterMatches(). Any other source is shown as its
// raw code, so the tile still has a title.
QString ledgerTitle(const CashLedgerItem &item) {
    if (item.source == QLatin1String("revenue_share")) return appText(MessageKeys::cashLedgerSourceRevenueShare);
    if (item.source == QLatin1String("withdraw")) return appText(MessageKeys::cashLedgerSourceWithdraw);
    if (item.source == QLatin1String("refund_reversal")) return appText(MessageKeys::cashLedgerSourceRefundReversal);
    if (item.source == QLatin1String("admin_adjust")) return appText(MessageKeys::cashLedgerSourceAdminAdjust);
    return item.source;
}

// The direction comes from isCredit(), not from the sign of amountFen: a credit gets "+" and
// everything else "-", both ahead of the currency sign.
QString ledgerAmount(const CashLedgerItem &item) {
    return (item.isCredit() ? QStringLiteral("+") : QStringLiteral("-")) + yuan(item.amountFen);
}

// Builds the subtitle from the most specific facts available. Attribution and order number come
// first; the server's note is used only without both, and a general text only if the note is not
// shown either. The time always closes the line.
QString ledgerDescription(const CashLedgerItem &item, const QString &languageCode) {
    QStringList parts;
    if (item.hasAttribution()) {
        // Without a role the unknown-academy text fills the role too.
        parts << roleCommunity(item.communityName, item.roleLabel.value_or(appText(MessageKeys::cashRoleUnknownCommunity)));
    }
    if (item.orderNo && !item.orderNo->isEmpty()) {
        parts << fillTemplate(appText(MessageKeys::cashLedgerOrderLabel), {{QStringLiteral("orderNo"), *item.orderNo}});
    }
    // The dereference relies on showServerWalletNote() returning true only for a note that is
    // present. The language code lets that function decide whether the note suits the reader.
    if (parts.isEmpty() && showServerWalletNote(item.note, languageCode)) parts << TextRules::trim(*item.note);
    // Gives the time below something to follow, so the subtitle is never a bare timestamp.
    if (parts.isEmpty()) parts << appText(MessageKeys::walletLedgerCreatedAt);
    parts << formatLedgerTimestamp(item.createdAt);
    return parts.join(cashWalletSeparator());
}

// The first seven characters of a timestamp that starts with year, month and day, such as
// "2025-03-09", give "2025-03", the form formatMonthKey() splits. No time zone is applied, so
// entries are grouped by the month as it was sent.
QString ledgerMonthKey(const CashLedgerItem &item) { return item.createdAt.left(7); }

// Puts the withdrawal state of the month into a title, a subtitle and a tone. The blocked reason
// leads; the status of this month's request only refines it. An absent month key leaves the month
// text empty.
PlanDescription describePlan(const CashWithdrawPlan &plan) {
    const QString month = plan.monthKey ? formatMonthKey(*plan.monthKey) : QString();
    const std::optional<CashWithdrawRequest> &request = plan.currentMonthRequest;
    // Without a request the amount falls back to 0, so the templates below can always be filled.
    const QString amount = yuan(request ? request->amountFen : 0);
    // Supplies month and amount to every hint, plus extra values for a single case. It captures by
    // reference, which is fine as long as it is called only inside this function.
    const auto hint = [&](const QString &key, QList<std::pair<QString, QString>> more = {}) {
        QList<std::pair<QString, QString>> values = {{QStringLiteral("month"), month}, {QStringLiteral("amount"), amount}};
        values.append(more);
        return fillTemplate(appText(key), values);
    };
    switch (plan.blockedReason) {
    case CashWithdrawBlockedReason::none:
        return {fillTemplate(appText(MessageKeys::cashWithdrawReadyHint), {{QStringLiteral("minimum"), fenToYuan(plan.minAmountFen)}}),
                appText(MessageKeys::cashWithdrawHistoryHint), CashTone::green};
    case CashWithdrawBlockedReason::belowMinimum:
        return {fillTemplate(appText(MessageKeys::cashWithdrawShortfallHint), {{QStringLiteral("shortfall"), fenToYuan(plan.shortfallFen)}}),
                appText(MessageKeys::cashWithdrawHistoryHint), CashTone::outline};
    case CashWithdrawBlockedReason::alreadyRequested:
        // The blocked reason says only that a request exists; its status picks the wording. Paid
        // and approved have their own texts, and any other status or a missing request reads as
        // pending.
        if (request && request->status == CashWithdrawStatus::paid) {
            return {appText(MessageKeys::cashWithdrawStatusPaid), hint(MessageKeys::cashWithdrawPaidHint), CashTone::green};
        }
        if (request && request->status == CashWithdrawStatus::approved) {
            return {appText(MessageKeys::cashWithdrawStatusApproved), hint(MessageKeys::cashWithdrawApprovedHint), CashTone::blue};
        }
        return {appText(MessageKeys::cashWithdrawStatusPending), hint(MessageKeys::cashWithdrawPendingHint), CashTone::orange};
    case CashWithdrawBlockedReason::rejectedThisMonth: {
        // A note made up of blanks becomes empty after trimming and is treated like no note, so
        // the fallback reason is shown instead of a gap.
        const QString note = request && request->reviewNote ? TextRules::trim(*request->reviewNote) : QString();
        const QString reason = note.isEmpty() ? appText(MessageKeys::cashWithdrawRejectedReasonFallback) : note;
        // A rejection does not by itself close the month: canSubmit tells whether the closing
        // sentence invites another try or says the month is locked.
        const QString next = appText(plan.canSubmit ? MessageKeys::cashWithdrawRejectedCanRetry : MessageKeys::cashWithdrawRejectedMonthLocked);
        return {appText(MessageKeys::cashWithdrawStatusRejected),
                hint(MessageKeys::cashWithdrawRejectedHint, {{QStringLiteral("reason"), reason}}) + QLatin1Char(' ') + next,
                CashTone::red};
    }
    }
    return {};
}

// There is no default case, so a compiler with switch warnings on can point here when a status is
// added.
QString statusLabel(CashWithdrawStatus status) {
    switch (status) {
    case CashWithdrawStatus::pending: return appText(MessageKeys::cashWithdrawStatusPending);
    case CashWithdrawStatus::approved: return appText(MessageKeys::cashWithdrawStatusApproved);
    case CashWithdrawStatus::rejected: return appText(MessageKeys::cashWithdrawStatusRejected);
    case CashWithdrawStatus::paid: return appText(MessageKeys::cashWithdrawStatusPaid);
    }
    return {};
}

// Uses the same tones as describePlan() does for these states, so the chip and the plan title
// beside it agree in colour. Change them together.
CashTone statusTone(CashWithdrawStatus status) {
    switch (status) {
    case CashWithdrawStatus::pending: return CashTone::orange;
    case CashWithdrawStatus::approved: return CashTone::blue;
    case CashWithdrawStatus::rejected: return CashTone::red;
    case CashWithdrawStatus::paid: return CashTone::green;
    }
    return CashTone::grey;
}

// Leaves out this month's request, which the status section already shows. Requests are matched by
// id and keep their order: ids 9, 8 and 7 with 9 as the current one give 8 and 7. Without a
// current request the list is returned whole.
QList<CashWithdrawRequest> shownHistory(const QList<CashWithdrawRequest> &requests,
                                        const std::optional<CashWithdrawRequest> &currentMonthRequest) {
    if (!currentMonthRequest) return requests;
    QList<CashWithdrawRequest> shown;
    for (const CashWithdrawRequest &request : requests) {
        if (request.id != currentMonthRequest->id) shown << request;
    }
    return shown;
}

} // namespace cash_view

// A small coloured label for a withdrawal status. The status is kept because painting derives the
// background from it; text and text colour are set once here.
CashStatusChip::CashStatusChip(CashWithdrawStatus status, QWidget *parent) : QLabel(parent), _status(status) {
    setObjectName(QStringLiteral("cash-status-chip"));
    // Plain text stops QLabel from guessing at markup in the label.
    setTextFormat(Qt::PlainText);
    setText(cash_view::statusLabel(status));
    // Reads the label's text back, so it has to follow setText().
    setAccessibleName(text());
    // The margins count towards the size hint, which leaves room for the painted background around
    // the text.
    setContentsMargins(8, 4, 8, 4);
    QFont chipFont = font();
    chipFont.setPointSize(12);
    chipFont.setWeight(QFont::DemiBold);
    setFont(chipFont);
    walletTint(this, cashToneColor(cash_view::statusTone(status)));
    // A fixed policy keeps layouts from stretching the chip, which would stretch its background
    // too.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Paints the tinted background first and then lets QLabel draw the text over it; the other way
// round the fill would lie on top of the letters.
void CashStatusChip::paintEvent(QPaintEvent *event) {
    QColor fill = cashToneColor(cash_view::statusTone(_status));
    fill.setAlphaF(0.12);
    {
        // The inner block ends this painter before QLabel::paintEvent() opens its own, since a
        // widget can have only one active painter at a time.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    QLabel::paintEvent(event);
}

namespace {

// Lists balance, withdraw button, divider and metrics in the order shown. The button here does not
// look at canSubmit, unlike the one in statusRows(), so the callback has to deal with a plan that
// is blocked.
QList<QWidget *> overviewRows(const CashSummary &summary, std::function<void()> onWithdraw, QWidget *context) {
    QList<QWidget *> rows;
    rows << mutedText(appText(MessageKeys::cashBalance), context);
    QLabel *balance = walletLabel(yuan(summary.balanceFen), "headlineMedium");
    QFont bold = balance->font();
    bold.setBold(true);
    balance->setFont(bold);
    balance->setObjectName(QStringLiteral("cash-balance"));
    rows << balance;
    rows << leftAligned(actionButton(QStringLiteral("cash-overview-withdraw"), appText(MessageKeys::cashWithdrawAction), "filled",
                                     QStringLiteral("receipt"), std::move(onWithdraw)));
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    QPalette quiet = divider->palette();
    // A plain frame line is drawn in the WindowText colour, so that palette entry is what sets the
    // divider's shade.
    quiet.setColor(QPalette::WindowText, SharedSchemeColors::of(context).outlineVariant);
    divider->setPalette(quiet);
    rows << divider;
    rows << metricRow(metric("cash-metric-earned", appText(MessageKeys::cashEarnedTotal), yuan(summary.lifetimeEarnedFen)),
                      metric("cash-metric-pending", appText(MessageKeys::cashPendingSettlement), yuan(summary.pendingShareFen)));
    rows << metricRow(metric("cash-metric-month", appText(MessageKeys::cashMonthShare), yuan(summary.monthShareFen)),
                      metric("cash-metric-locked", appText(MessageKeys::cashLocked), yuan(summary.lockedFen)));
    // The refund tile appears only while an adjustment is open. Its amount is shown as a
    // deduction, and the null second tile leaves the other half of the row blank.
    if (summary.openRefundAdjustmentFen > 0) {
        rows << metricRow(metric("cash-metric-refund", appText(MessageKeys::cashRefundAdjustment),
                                 QStringLiteral("-¥") + fenToYuanMagnitude(summary.openRefundAdjustmentFen)),
                          nullptr);
    }
    return rows;
}

// Gives one tile per share, in the order of the summary. With no shares there is no placeholder
// tile, so the card may have no rows.
QList<QWidget *> roleRows(const CashSummary &summary, QWidget *context) {
    QList<QWidget *> rows;
    for (const CashRoleShare &share : summary.byRole) {
        auto *tile = new SharedFeatureActionTile(walletIcon(QStringLiteral("people"), context),
                                                 roleCommunity(share.communityName, share.roleLabel),
                                                 appText(MessageKeys::cashLifetimeShare), walletFigure(yuan(share.amountFen), std::nullopt), {});
        tile->setObjectName(QStringLiteral("cash-role-share"));
        rows << tile;
    }
    if (summary.attributionTruncated) {
        // The limit in this note is a fixed text here and is not read from the summary.
        QLabel *note = mutedText(fillTemplate(appText(MessageKeys::cashRoleAttributionTruncated), {{QStringLiteral("limit"), QStringLiteral("5000")}}), context);
        note->setObjectName(QStringLiteral("cash-role-truncated"));
        rows << note;
    }
    return rows;
}

// Order of the rows: placeholder or tiles, then the truncation note, then the paging row. The two
// flags are independent, so note and paging row can appear together. loadingMore has an effect
// only while hasMore is true.
QList<QWidget *> settlementRows(const QList<CashSettlementItem> &items, bool hasMore, bool loadingMore, bool truncated,
                                std::function<void()> onLoadMore, QWidget *context) {
    QList<QWidget *> rows;
    if (items.isEmpty()) rows << emptyTile(QStringLiteral("cash-settlements-empty"), QStringLiteral("clock"), appText(MessageKeys::walletNoRecord), context);
    for (const CashSettlementItem &item : items) {
        const cash_view::Look look = cash_view::settlementLook(item);
        const QColor tone = cashToneColor(look.tone);
        const QString amount = cash_view::settlementAmount(item);
        auto *tile = new SharedFeatureActionTile(walletIcon(look.icon, context, tone), look.title,
                                                 cash_view::settlementDescription(item), walletFigure(amount, tone), {});
        tile->setObjectName(QStringLiteral("cash-settlement"));
        // All settlement tiles share one object name, so the id property is what tells them apart.
        tile->setProperty("settlementId", item.id);
        tile->setAccessibleName(look.title + QLatin1Char(' ') + amount);
        rows << tile;
    }
    if (truncated) {
        QLabel *note = mutedText(appText(MessageKeys::cashSettlementTruncated), context);
        note->setObjectName(QStringLiteral("cash-settlements-truncated"));
        rows << spaced(note, 8);
    }
    if (hasMore) rows << loadMoreRow(QStringLiteral("cash-settlements"), loadingMore, std::move(onLoadMore), context);
    return rows;
}

// The filter works on the entries already loaded and does not affect paging. If 20 entries are
// loaded and none is a withdrawal, that filter shows the placeholder, yet the paging row stays
// because later pages may hold matches.
QList<QWidget *> ledgerRows(const QList<CashLedgerItem> &items, CashLedgerFilter filter,
                            std::function<void(CashLedgerFilter)> onFilterChanged, bool hasMore, bool loadingMore,
                            std::function<void()> onLoadMore, QWidget *context) {
    QList<QWidget *> rows;
    auto *chips = new QWidget;
    chips->setObjectName(QStringLiteral("cash-ledger-filters"));
    auto *wrap = new SharedWrapLayout(8, 8, chips);
    wrap->setContentsMargins(0, 0, 0, 0);
    // The order here is the order of the chips; a new filter needs an entry here and a case in
    // cashLedgerFilterMatches().
    const std::pair<CashLedgerFilter, QString> filters[] = {
        {CashLedgerFilter::all, MessageKeys::cashLedgerFilterAll},
        {CashLedgerFilter::share, MessageKeys::cashLedgerFilterShare},
        {CashLedgerFilter::withdraw, MessageKeys::cashLedgerFilterWithdraw},
        {CashLedgerFilter::adjust, MessageKeys::cashLedgerFilterAdjust},
    };
    for (const auto &[member, key] : filters) {
        const bool selected = member == filter;
        auto *chip = new QPushButton(appText(key), chips);
        // The object name carries the enumerator's number, so reordering the enum renames the
        // chips.
        chip->setObjectName(QStringLiteral("cash-ledger-filter-%1").arg(int(member)));
        chip->setAccessibleName(chip->text());
        chip->setCheckable(true);
        chip->setChecked(selected);
        chip->setProperty("appButton", selected ? QStringLiteral("tonal") : QStringLiteral("outlined"));
        chip->setCursor(Qt::PointingHandCursor);
        // The selected chip reports again too; the page decides.
        QObject::connect(chip, &QPushButton::clicked, chip, [chip, member, onFilterChanged] {
            // A click has already toggled the checkable chip by now, so pressing the selected one
            // would switch it off without this line. setChecked() does not emit clicked, so the
            // handler does not run again. The chip selected before is not cleared here; that takes
            // newly built rows.
            chip->setChecked(true);
            if (onFilterChanged) onFilterChanged(member);
        });
        wrap->addWidget(chip);
    }
    rows << chips;
    // Holds pointers into items, which stay valid because the list is not changed while this
    // function runs; the connections and tiles get none of them.
    QList<const CashLedgerItem *> shown;
    for (const CashLedgerItem &item : items) {
        if (cashLedgerFilterMatches(filter, item)) shown << &item;
    }
    if (shown.isEmpty()) rows << emptyTile(QStringLiteral("cash-ledger-empty"), QStringLiteral("receipt"), appText(MessageKeys::walletNoRecord), context);
    // Starts without a value, which differs from every key, even an empty one, so the first entry
    // always gets a header.
    std::optional<QString> previousKey;
    for (const CashLedgerItem *item : shown) {
        const QString key = cash_view::ledgerMonthKey(*item);
        // A header starts wherever the key differs from the one before, so entries of one month
        // must lie next to each other. Keys 03, 03, 02 give two headers; 03, 02, 03 would give
        // three.
        if (key != previousKey) {
            QLabel *header = walletLabel(formatMonthKey(key), "bodyMedium");
            QFont bold = header->font();
            bold.setWeight(QFont::DemiBold);
            header->setFont(bold);
            walletTint(header, SharedSchemeColors::of(context).onSurfaceVariant);
            header->setObjectName(QStringLiteral("cash-ledger-month"));
            // The first header sits closer to the chips, 8 above it, and later ones get 16 to set
            // the months apart. previousKey must be updated only after this test.
            rows << spaced(header, previousKey ? 16 : 8, 4);
            previousKey = key;
        }
        const bool credit = item->isCredit();
        const QColor tone = cashToneColor(credit ? CashTone::green : CashTone::red);
        const QString title = cash_view::ledgerTitle(*item);
        const QString amount = cash_view::ledgerAmount(*item);
        auto *tile = new SharedFeatureActionTile(walletIcon(credit ? QStringLiteral("addCircle") : QStringLiteral("remove"), context, tone),
                                                 title, cash_view::ledgerDescription(*item, AppLanguage::currentLanguageCode()),
                                                 walletFigure(amount, tone), {});
        tile->setObjectName(QStringLiteral("cash-ledger-item"));
        tile->setProperty("ledgerId", item->id);
        tile->setAccessibleName(title + QLatin1Char(' ') + amount);
        rows << tile;
    }
    if (hasMore) rows << loadMoreRow(QStringLiteral("cash-ledger"), loadingMore, std::move(onLoadMore), context);
    // Follows any filter other than "all", also when nothing matched, and comes after the paging
    // row.
    if (filter != CashLedgerFilter::all) {
        QLabel *hint = mutedText(appText(MessageKeys::cashLedgerFilterHint), context);
        hint->setObjectName(QStringLiteral("cash-ledger-filter-hint"));
        rows << spaced(hint, 8);
    }
    return rows;
}

// Shows the plan's wording in its tone, with a chip if there is a request this month, and a
// withdraw button below that follows the plan.
QList<QWidget *> statusRows(const CashSummary &summary, std::function<void()> onWithdraw, QWidget *context) {
    const cash_view::PlanDescription plan = cash_view::describePlan(summary.withdraw);
    const QColor tone = cashToneColor(plan.tone);
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("cash-withdraw-plan"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    line->addWidget(walletIcon(QStringLiteral("wallet"), context, tone), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *title = walletLabel(plan.title, "titleMedium");
    title->setObjectName(QStringLiteral("cash-withdraw-plan-title"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    walletTint(title, tone);
    texts->addWidget(title);
    QLabel *subtitle = mutedText(plan.subtitle, context);
    subtitle->setObjectName(QStringLiteral("cash-withdraw-plan-subtitle"));
    texts->addWidget(subtitle);
    // The stretch gives the texts the spare width, which pushes the chip to the far edge.
    line->addLayout(texts, 1);
    if (summary.withdraw.currentMonthRequest) {
        line->addWidget(new CashStatusChip(summary.withdraw.currentMonthRequest->status), 0, Qt::AlignVCenter);
    }
    QList<QWidget *> rows{row};
    // When the plan does not allow a request, nullptr becomes an empty callback and actionButton()
    // turns that into a disabled button, so the action stays visible but cannot be used.
    rows << leftAligned(actionButton(QStringLiteral("cash-status-withdraw"), appText(MessageKeys::cashWithdrawAction), "tonal",
                                     QStringLiteral("receipt"), summary.withdraw.canSubmit ? std::move(onWithdraw) : nullptr));
    return rows;
}

// The list is checked for emptiness after this month's request is removed, so an account whose
// only request is the current one sees the placeholder. That branch returns early and leaves out
// the closing hint.
QList<QWidget *> historyRows(const QList<CashWithdrawRequest> &requests, const std::optional<CashWithdrawRequest> &current,
                             QWidget *context) {
    const QList<CashWithdrawRequest> shown = cash_view::shownHistory(requests, current);
    QList<QWidget *> rows;
    if (shown.isEmpty()) {
        rows << emptyTile(QStringLiteral("cash-history-empty"), QStringLiteral("history"), appText(MessageKeys::cashWithdrawNoHistory), context);
        return rows;
    }
    for (const CashWithdrawRequest &request : shown) {
        QString subtitle = formatLedgerTimestamp(request.createdAt);
        // An absent note and a blank one both end up empty, so no separator is added without text
        // behind it.
        const QString note = request.reviewNote ? TextRules::trim(*request.reviewNote) : QString();
        if (!note.isEmpty()) subtitle += cashWalletSeparator() + note;
        auto *tile = new SharedFeatureActionTile(walletIcon(QStringLiteral("history"), context), yuan(request.amountFen), subtitle,
                                                 new CashStatusChip(request.status), {});
        tile->setObjectName(QStringLiteral("cash-history-item"));
        tile->setProperty("requestId", request.id);
        rows << tile;
    }
    rows << spaced(mutedText(appText(MessageKeys::cashWithdrawHistoryHint), context), 8);
    return rows;
}

} // namespace

// The rows are built while the base class is being initialised, before this section can serve as a
// widget. That is why the parent is passed as the context for colours.
CashOverviewSection::CashOverviewSection(const CashSummary &summary, std::function<void()> onWithdraw, QWidget *parent)
    : SharedFeatureSectionCard(appText(MessageKeys::cashOverviewTitle), nullptr, overviewRows(summary, std::move(onWithdraw), parent), parent) {
    setObjectName(QStringLiteral("cash-overview"));
}

CashRoleSection::CashRoleSection(const CashSummary &summary, QWidget *parent)
    : SharedFeatureSectionCard(appText(MessageKeys::cashRoleSectionTitle), nullptr, roleRows(summary, parent), parent) {
    setObjectName(QStringLiteral("cash-roles"));
}

// The name set in the body is also the prefix that settlementRows() gives to its paging controls;
// the two are separate literals and have to be kept in step.
CashSettlementSection::CashSettlementSection(const QList<CashSettlementItem> &items, bool hasMore, bool loadingMore, bool truncated,
                                             std::function<void()> onLoadMore, QWidget *parent)
    : SharedFeatureSectionCard(appText(MessageKeys::cashSettlementTitle), nullptr,
                               settlementRows(items, hasMore, loadingMore, truncated, std::move(onLoadMore), parent), parent) {
    setObjectName(QStringLiteral("cash-settlements"));
}

// The filter is passed in and only reported back through onFilterChanged; the section does not
// change it, so whoever builds the section owns the choice.
CashLedgerSection::CashLedgerSection(const QList<CashLedgerItem> &items, CashLedgerFilter filter,
                                     std::function<void(CashLedgerFilter)> onFilterChanged, bool hasMore, bool loadingMore,
                                     std::function<void()> onLoadMore, QWidget *parent)
    : SharedFeatureSectionCard(appText(MessageKeys::cashLedgerTitle), nullptr,
                               ledgerRows(items, filter, std::move(onFilterChanged), hasMore, loadingMore, std::move(onLoadMore), parent),
                               parent) {
    setObjectName(QStringLiteral("cash-ledger"));
}

// The callback is passed on even when the plan is blocked; statusRows() decides whether the button
// may use it.
CashWithdrawStatusSection::CashWithdrawStatusSection(const CashSummary &summary, std::function<void()> onWithdraw, QWidget *parent)
    : SharedFeatureSectionCard(appText(MessageKeys::cashWithdrawSectionTitleStatus), nullptr,
                               statusRows(summary, std::move(onWithdraw), parent), parent) {
    setObjectName(QStringLiteral("cash-withdraw-status"));
}

// Takes this month's request only to leave it out of the list, so it should come from the same
// load as the status section to avoid showing a request twice.
CashWithdrawHistorySection::CashWithdrawHistorySection(const QList<CashWithdrawRequest> &requests,
                                                       const std::optional<CashWithdrawRequest> &currentMonthRequest, QWidget *parent)
    : SharedFeatureSectionCard(appText(MessageKeys::cashWithdrawHistoryTitle), nullptr,
                               historyRows(requests, currentMonthRequest, parent), parent) {
    setObjectName(QStringLiteral("cash-withdraw-history"));
}

} // namespace inkvale
