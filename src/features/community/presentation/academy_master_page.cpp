/*
 * Shows a dean the way to academy master standing and shows a master the figures that come with
 * it. reload() fetches the standing first and, for a master, four further answers; it keeps them
 * in members and calls _render(), which picks a page of the stack and builds the cards from those
 * members. The window selector, the refresh button, F5 and a confirmed application that raises no
 * error lead back to reload(), so the cards follow from stored state. The _loads ticket lets a
 * newer load overrule one still waiting. showPerformance() stands apart: it fetches one academy's
 * figures into a sheet and leaves the members alone.
 */
#include "features/community/presentation/academy_master_page.h"

#include "app/app_background.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_snack_bar.h"
#include "features/community/data/academy_master_repository.h"
#include "features/community/presentation/community_cooperation_views.h"
#include "features/community/presentation/community_failure_text.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/domain/fen_amount.h"
#include "shared/presentation/safe_detail_pop_scope.h"
#include "shared/presentation/shared_choice_chip.h"
#include "shared/presentation/shared_confirm_sheet.h"
#include "shared/presentation/shared_feature_page.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {

// The tag handed to detachTask() with the tasks this page starts; static, so the string is built
// once.
const QString &masterSource() {
    static const QString source = QStringLiteral("academy-master");
    return source;
}

// Looks a key up without failing: a missing key, a JSON null and a parent that is no object all
// come back as null. The result is a reference, either to the static null or into the object
// passed in, so that object must outlive its use.
const Json &masterMember(const Json &object, const char *key) {
    static const Json null = Json(nullptr);
    if (!object.is_object()) return null;
    const auto found = object.find(key);
    return found == object.end() ? null : *found;
}

// A section of an answer: anything but an object reads as an empty one.
const Json &masterSection(const Json &object, const char *key) {
    // Static because a reference to it is returned. Lookups can therefore be chained: if
    // "performance" is missing, its "traffic" is this empty object too, and the counts read from
    // it come out as "0".
    static const Json empty = Json::object();
    const Json &value = masterMember(object, key);
    return value.is_object() ? value : empty;
}

// A value as the page writes it: "0" when absent, text as sent, numbers in their shortest form.
QString masterTextForm(const Json &value) {
    // Null is tested first, so an absent figure reads "0", while an empty text stays empty.
    // Callers for whom absent must not mean zero, such as the academy id, have to test for null
    // before calling.
    if (value.is_null()) return QStringLiteral("0");
    if (value.is_string()) return json::toQString(value.get<std::string>());
    if (value.is_boolean()) return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.is_number_integer()) return json::toQString(value.dump());
    // Formatted from the double and not dumped, so 2.0 is written "2" and 0.5 stays "0.5".
    if (value.is_number_float()) return QString::number(value.get<double>(), 'g', QLocale::FloatingPointShortest);
    // A list or an object where a figure belongs: shown short, never a wall of data.
    return json::toQString(value.dump()).left(40);
}

// Takes the figure as sent, whatever its type: 12 and "12" both read "12".
QString masterCount(const Json &section, const char *key) { return masterTextForm(masterMember(section, key)); }

// Takes the amount in fen, a hundredth of a yuan, and writes it with the yuan sign.
QString masterAmount(qint64 fen) { return QStringLiteral("¥") + fenToYuan(fen); }

// Turns the server's status word into a label. A word outside the three known ones gets the label
// for unknown, so it is not shown raw.
QString masterStatusLabel(const QString &status) {
    if (status == QLatin1String("pending")) return appText(MessageKeys::academyMasterApplicationStatusPending);
    if (status == QLatin1String("approved")) return appText(MessageKeys::academyMasterApplicationStatusApproved);
    if (status == QLatin1String("rejected")) return appText(MessageKeys::academyMasterApplicationStatusRejected);
    return appText(MessageKeys::academyMasterApplicationStatusUnknown);
}

// The application is open to a new one: none yet, or neither pending nor approved.
bool masterMayApply(const AcademyMasterStatus &status) {
    // The server's canApply is a veto, not a permission by itself: with canApply true, a pending
    // application still gives false, while a rejected one gives true. A status word the page does
    // not know counts as open as well.
    if (!status.canApply) return false;
    if (!status.application) return true;
    return status.application->status != QLatin1String("pending") && status.application->status != QLatin1String("approved");
}

// Hands the same label back, so that it can be named in the middle of a list of children.
QLabel *masterNamed(QLabel *label, const QString &objectName) {
    label->setObjectName(objectName);
    return label;
}

} // namespace

// Writes the debt in yuan with at least one decimal and no padding to two: 1200 fen gives "¥12.0",
// 1250 gives "¥12.5" and 1205 gives "¥12.05". The 'f' format keeps large sums free of an exponent.
QString academyMasterRefundDebtText(const Json &refundDebt) {
    const double yuan = double(academyMasterNumber(refundDebt, "outstandingFen")) / 100.0;
    QString text = QString::number(yuan, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.'))) text += QStringLiteral(".0");
    return QStringLiteral("¥") + text;
}

// Builds the fixed frame once: the bar, the stack of three pages and the F5 key. The content
// column starts empty; _render() fills it whenever there is a standing to show.
AcademyMasterPage::AcademyMasterPage(std::shared_ptr<AcademyMasterRepository> repository, QWidget *parent)
    : QWidget(parent), _repository(std::move(repository)) {
    setObjectName(QStringLiteral("academy-master-page"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new QWidget;
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 6, 12, 6);
    auto *back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("academy-master-back"));
    back->setAutoRaise(true);
    back->setCursor(Qt::PointingHandCursor);
    // The colour is passed as a function, so SharedSchemeColors::current() is read when the icon
    // asks for it and not frozen here.
    sharedBindLineIcon(back, QStringLiteral("back"), [] { return SharedSchemeColors::current().onSurface; }, 22);
    connect(back, &QToolButton::clicked, this, [this] { returnFromDetail(this, QStringLiteral("/community-home")); });
    barRow->addWidget(back);
    auto *title = new QLabel(bar);
    title->setObjectName(QStringLiteral("academy-master-title"));
    title->setTextFormat(Qt::PlainText);
    title->setFont(sharedTextFont(SharedTextRole::titleLarge, 700));
    barRow->addWidget(title, 1);
    _refresh = new QToolButton(bar);
    _refresh->setObjectName(QStringLiteral("academy-master-refresh"));
    _refresh->setAutoRaise(true);
    _refresh->setCursor(Qt::PointingHandCursor);
    sharedBindLineIcon(_refresh, QStringLiteral("refresh"), [] { return SharedSchemeColors::current().onSurface; }, 22);
    connect(_refresh, &QToolButton::clicked, this, [this] { detachTask(this, reload(), masterSource()); });
    barRow->addWidget(_refresh);
    column->addWidget(new AppGlassAppBar(bar, this));

    // The pages go in as loading view, message, scroll area. _render() reaches the scroll area by
    // its index 2, so a page added before it would break that switch.
    _body = new QStackedWidget(this);
    column->addWidget(_body, 1);
    _loadingView = cooperationLoadingView(_body);
    _body->addWidget(_loadingView);
    // One label serves both the failed load and the restricted access; _render() sets its text
    // each time it shows it.
    _message = cooperationLabel(QString(), SharedTextRole::bodyMedium, 400, _body);
    _message->setObjectName(QStringLiteral("academy-master-message"));
    _message->setAlignment(Qt::AlignCenter);
    _message->setContentsMargins(24, 0, 24, 0);
    _body->addWidget(_message);
    auto *scroll = new QScrollArea(_body);
    scroll->setObjectName(QStringLiteral("academy-master-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The slot gets its layout before setWidget(), as QScrollArea requires, and belongs to the
    // scroll area afterwards. The slot stays for the life of the page; what changes is the content
    // of _contentColumn.
    auto *slot = new QWidget;
    _contentColumn = new QVBoxLayout(slot);
    _contentColumn->setContentsMargins(16, 12, 16, 24);
    scroll->setWidget(slot);
    _body->addWidget(scroll);

    auto *reloadKey = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // F5 works while the focus is on this page or inside it, so another page in the same window
    // does not trigger this reload. Unlike the refresh button it is not disabled during a load;
    // the ticket in reload() settles which load counts.
    reloadKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(reloadKey, &QShortcut::activated, this, [this] { detachTask(this, reload(), masterSource()); });

    // The bar's texts are set nowhere else. The cards hold finished strings, so new texts reach
    // them by building them again, which is why _render() is called here. The widgets it touches
    // have to exist before this point.
    connectRetranslate(this, [this, title, back] {
        title->setText(appText(MessageKeys::academyMasterCenterTitle));
        back->setAccessibleName(appText(MessageKeys::commonBack));
        back->setToolTip(appText(MessageKeys::commonBack));
        _refresh->setAccessibleName(appText(MessageKeys::academyMasterRefresh));
        _refresh->setToolTip(appText(MessageKeys::academyMasterRefresh));
        _render();
    });
    // Started last, because reload() goes through _render() and needs the bar and the stack in
    // place.
    detachTask(this, reload(), masterSource());
}

// The newest call wins. Each call draws a ticket and compares it after every fetch: if F5 is
// pressed while a load waits, the older one leaves at its next check without touching the members
// or emitting the signal. Answers are gathered in locals and stored together at the end, so the
// page does not mix figures of two loads.
UiTask<> AcademyMasterPage::reload() {
    const quint64 load = _loads.next();
    _loading = true;
    // _render() looks at _error before _status, so an error left from the last load would hide the
    // content of a successful one.
    _error.reset();
    _render();
    std::optional<AcademyMasterStatus> status;
    try {
        status = co_await _repository->fetchStatus();
    } catch (const std::exception &error) {
        // A failure that arrives late must not cover the result of the newer load, which now owns
        // _loading as well.
        if (!_loads.isCurrent(load)) co_return;
        // What was shown before stays behind the error.
        _error = communityFailureText(error);
        _loading = false;
        _render();
        // The signal marks the end of a load, not its success: a failed load emits it too, an
        // overtaken one does not.
        emit reloadFinished();
        co_return;
    }
    if (!_loads.isCurrent(load)) co_return;
    std::optional<Json> academies;
    std::optional<Json> earnings;
    std::optional<Json> refundDebt;
    std::optional<Json> promotion;
    std::optional<QString> warning;
    // For anyone who is not a master the four answers stay empty, and storing them below clears
    // figures left from an earlier load.
    if (status->isMaster) {
        // One after the other; a failure leaves its card unavailable and the warning names the
        // last one.
        const int days = _days;
        try {
            academies = co_await _repository->fetchDirectAcademies();
        } catch (const std::exception &error) {
            warning = appText(MessageKeys::academyMasterDirectAcademiesLoadFailed, {{QStringLiteral("error"), communityFailureText(error)}});
        }
        // Placed after the catch, so it covers a failed fetch as well as a successful one and
        // spares an overtaken load the remaining requests.
        if (!_loads.isCurrent(load)) co_return;
        try {
            earnings = co_await _repository->fetchEarningsSummary();
        } catch (const std::exception &error) {
            warning = appText(MessageKeys::academyMasterEarningsLoadFailed, {{QStringLiteral("error"), communityFailureText(error)}});
        }
        if (!_loads.isCurrent(load)) co_return;
        try {
            refundDebt = co_await _repository->fetchRefundDebt();
        } catch (const std::exception &error) {
            warning = appText(MessageKeys::academyMasterRefundDebtLoadFailed, {{QStringLiteral("error"), communityFailureText(error)}});
        }
        if (!_loads.isCurrent(load)) co_return;
        try {
            // Uses the window as it was before the first of these fetches. If selectDays() changes
            // _days meanwhile, it also starts a newer load, and this one is dropped at the next
            // check.
            promotion = co_await _repository->fetchPromotionSummary(days);
        } catch (const std::exception &error) {
            warning = appText(MessageKeys::academyMasterPromotionLoadFailed, {{QStringLiteral("error"), communityFailureText(error)}});
        }
        if (!_loads.isCurrent(load)) co_return;
    }
    // From here to the end there is no co_await, so nothing can come between these assignments and
    // _render() sees them as one set. Answers that failed are stored as empty too, which turns
    // their cards to the unavailable text.
    _status = std::move(status);
    _academies = std::move(academies);
    _earnings = std::move(earnings);
    _refundDebt = std::move(refundDebt);
    _promotion = std::move(promotion);
    _warning = std::move(warning);
    // Must be cleared before _render(), which otherwise goes on showing the loading view.
    _loading = false;
    _render();
    emit reloadFinished();
}

// Accepts the three windows the selector offers and ignores any other number. _days is set before
// the reload, which reads it for the promotion request, and the whole page is loaded again, not
// just that card.
void AcademyMasterPage::selectDays(int days) {
    if (days != 7 && days != 30 && days != 90) return;
    _days = days;
    detachTask(this, reload(), masterSource());
}

// Asks for confirmation, checks the standing again, submits and reloads. _applying is held from
// before the sheet opens until after the reload, so a second click in between returns at once. The
// cancelled, stale, failed and successful paths all meet at the end, where the flag is released.
UiTask<> AcademyMasterPage::apply() {
    if (_applying) co_return;
    _applying = true;
    _syncApplyButton();
    try {
        SharedConfirmSheet sheet;
        sheet.title = appText(MessageKeys::academyMasterApplyCta);
        sheet.body = appText(MessageKeys::academyMasterApplyConfirmMessage);
        sheet.confirmText = appText(MessageKeys::academyMasterApplySubmitAction);
        sheet.cancelText = appText(MessageKeys::academyMasterApplyCancelAction);
        sheet.objectPrefix = QStringLiteral("academy-master-apply");
        // The task gets a name of its own before it is awaited, for the reason given in
        // showPerformance().
        QCoro::Task<bool> asking = showSharedConfirmSheet(this, std::move(sheet));
        const bool confirmed = co_await std::move(asking);
        if (confirmed) {
            // The server may have decided meanwhile: only a standing that still allows it applies.
            const AcademyMasterStatus fresh = co_await _repository->fetchStatus();
            // Beyond what masterMayApply() tests, this also stops someone who has become a master.
            // If another application turned pending while the sheet was open, nothing is submitted
            // and the message says the standing is out of date.
            if (fresh.canApply && !fresh.isMaster && masterMayApply(fresh)) {
                // If this throws, the reload below is skipped: the page keeps its cards and the
                // failure is told in the snack bar.
                co_await _repository->submitApplication();
            } else {
                AppSnackBar::show(this, appText(MessageKeys::academyMasterApplyStatusStale));
            }
            // Runs after a submission and after a stale standing alike, so the card shows what the
            // server now says. _applying is still true here, so an apply button built by this
            // reload starts out in its submitting state.
            co_await reload();
        }
    } catch (const std::exception &error) {
        AppSnackBar::show(this, appText(MessageKeys::academyMasterApplyFailed, {{QStringLiteral("error"), communityFailureText(error)}}));
    }
    _applying = false;
    // The reload may have replaced the button or left none, so the member is synced and no earlier
    // pointer is kept across the awaits.
    _syncApplyButton();
}

// Derives text, accessible name and enabled state from _applying. Called when the flag changes and
// when a new button is built; a null pointer means that the current cards have no such button.
void AcademyMasterPage::_syncApplyButton() {
    if (!_applyButton) return;
    _applyButton->setText(appText(_applying ? MessageKeys::academyMasterApplySubmitting : MessageKeys::academyMasterApplyCta));
    _applyButton->setAccessibleName(_applyButton->text());
    _applyButton->setEnabled(!_applying);
}

// Fetches one academy's figures and shows them in a sheet; a failure ends in a snack bar and
// leaves the page as it was. The id is taken by value because the coroutine goes on after its
// caller has returned, and a reload may remove the clicked row meanwhile.
UiTask<> AcademyMasterPage::showPerformance(QString academyId) {
    if (academyId.isEmpty()) co_return;
    Json answer;
    try {
        // Asks for the window selected at the moment of the click.
        answer = co_await _repository->fetchAcademyPromotion(academyId, _days);
    } catch (const std::exception &error) {
        AppSnackBar::show(this, appText(MessageKeys::academyMasterAcademyPerformanceLoadFailed,
                                        {{QStringLiteral("error"), communityFailureText(error)}}));
        co_return;
    }
    // The three references point into answer, or to the static empty object, so they hold as long
    // as this coroutine's answer does. The sheet's builder captures finished texts instead and
    // does not depend on them.
    const Json &performance = masterSection(answer, "performance");
    const Json &traffic = masterSection(performance, "traffic");
    const Json &conversion = masterSection(performance, "conversion");
    const QString trafficText = appText(MessageKeys::academyMasterTrafficSummary, {{QStringLiteral("pageViews"), masterCount(traffic, "pageViews")},
                                                                                  {QStringLiteral("inviteClicks"), masterCount(traffic, "inviteClicks")}});
    const QString conversionText = appText(MessageKeys::academyMasterConversionSummary, {{QStringLiteral("joins"), masterCount(conversion, "joins")},
                                                                                        {QStringLiteral("paidOrders"), masterCount(conversion, "paidOrders")}});
    AppSheetConfig config;
    config.maxWidth = 640;
    config.showDragHandle = true;
    config.showHeader = false;
    config.dismissible = true;
    config.contentKey = QStringLiteral("academy-master-performance");
    // Emitted once the figures are read but before the sheet is created, so a directly connected
    // listener cannot find the sheet's widgets yet.
    emit performanceShown();
    // The builder and the sheet's task are made in their own statements: GCC frees temporaries of
    // a co_await operand twice.
    AppSheet::Builder build = [trafficText, conversionText](AppSheetFrame &) -> QWidget * {
        QLabel *title = cooperationLabel(appText(MessageKeys::academyMasterAcademyPerformanceTitle), SharedTextRole::titleMedium, 700);
        auto *content = cooperationColumn({masterNamed(title, QStringLiteral("academy-master-performance-title")),
                                           masterNamed(cooperationLabel(trafficText), QStringLiteral("academy-master-performance-traffic")),
                                           masterNamed(cooperationLabel(conversionText), QStringLiteral("academy-master-performance-conversion")),
                                           cooperationMuted(appText(MessageKeys::academyMasterAcademyPerformanceReadOnly))},
                                          12);
        content->setObjectName(QStringLiteral("academy-master-performance"));
        content->setContentsMargins(20, 8, 20, 24);
        return content;
    };
    QCoro::Task<std::optional<QVariant>> sheet = AppSheet::show(this, config, std::move(build));
    // Whatever the sheet returns is dropped: it has nothing to choose.
    co_await std::move(sheet);
}

// Maps the stored state to one of the three pages, in order of precedence: loading, error, no
// access, content. The first three return early and leave the old cards where they are, hidden;
// the last one alone takes them down and builds new ones.
void AcademyMasterPage::_render() {
    _refresh->setEnabled(!_loading);
    if (_loading) {
        _body->setCurrentWidget(_loadingView);
        return;
    }
    if (_error) {
        _message->setText(appText(MessageKeys::academyMasterLoadFailed, {{QStringLiteral("error"), *_error}}));
        _body->setCurrentWidget(_message);
        return;
    }
    // Deans and masters may see the page; a missing standing is treated like one that is neither.
    if (!_status || (!_status->isDean && !_status->isMaster)) {
        _message->setText(appText(MessageKeys::academyMasterAccessRestricted));
        _body->setCurrentWidget(_message);
        return;
    }
    // Keep the keyboard on the page while its content is rebuilt under it.
    const bool hadFocus = _contentColumn->parentWidget()->isAncestorOf(QApplication::focusWidget());
    // Forgotten before its widget goes, so that _syncApplyButton() cannot reach a button about to
    // be deleted. _standingCard() sets it again if the new cards have one.
    _applyButton = nullptr;
    // takeAt() gives up the layout item but not its widget, so both are disposed of here; the
    // stretch item has no widget. Hiding and unparenting take effect at once, so a search by
    // object name does not meet old and new cards together. deleteLater() lets a handler of the
    // old widget that is still running finish first.
    while (QLayoutItem *item = _contentColumn->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    auto *content = new SharedFeaturePageBody(_buildContent());
    _contentColumn->addWidget(content);
    // Keeps short content at the top of a tall window. The next rebuild removes this stretch along
    // with the cards.
    _contentColumn->addStretch(1);
    _body->setCurrentIndex(2);
    // Shown now, not a turn later, so what was just loaded is what a reader or a test finds.
    content->show();
    // The widget that had the focus is gone by now. The refresh button sits in the bar, outside
    // what is rebuilt, and is enabled at this point because _loading is false.
    if (hadFocus) _refresh->setFocus(Qt::OtherFocusReason);
}

// Needs _status to be set, which _render() has checked. A warning goes on top; the standing card
// is shown to everyone who gets this far, the other sections to masters.
QWidget *AcademyMasterPage::_buildContent() {
    QList<QWidget *> parts;
    if (_warning) {
        parts << cooperationCard(QStringLiteral("academy-master-warning"), QString(),
                                 {masterNamed(cooperationLabel(*_warning), QStringLiteral("academy-master-warning-text"))});
    }
    parts << _standingCard();
    if (_status->isMaster) {
        parts << _academiesSection() << _windowSelector() << _promotionCard() << _earningsSection();
        parts << masterNamed(cooperationMuted(appText(MessageKeys::academyMasterWalletDisclaimer)), QStringLiteral("academy-master-wallet-disclaimer"));
    }
    return cooperationColumn(parts, 16);
}

// Has two forms. A master sees academy counts and whether earnings are open; a dean sees the
// progress towards the required number, the last application and, where allowed, the button to
// apply.
QWidget *AcademyMasterPage::_standingCard() {
    const AcademyMasterStatus &s = *_status;
    QList<QWidget *> children;
    if (s.isMaster) {
        children << masterNamed(cooperationLabel(appText(MessageKeys::academyMasterDirectAcademiesCount,
                                                         {{QStringLiteral("count"), QString::number(s.directAcademies)}})),
                                QStringLiteral("academy-master-direct-count"));
        children << masterNamed(cooperationLabel(appText(MessageKeys::academyMasterActiveAcademies,
                                                         {{QStringLiteral("active"), QString::number(s.activeAcademies)},
                                                          {QStringLiteral("required"), QString::number(s.requiredActiveAcademies)}})),
                                QStringLiteral("academy-master-active"));
        children << masterNamed(cooperationLabel(appText(s.canEarn ? MessageKeys::academyMasterEarningsEligible
                                                                   : MessageKeys::academyMasterEarningsNotEligible)),
                                QStringLiteral("academy-master-earn"));
    } else {
        const QString progressText = appText(MessageKeys::academyMasterAttributedDeans,
                                             {{QStringLiteral("attributed"), QString::number(s.attributedDeans)},
                                              {QStringLiteral("required"), QString::number(s.requiredDeans)}});
        children << masterNamed(cooperationLabel(progressText), QStringLiteral("academy-master-attributed"));
        auto *bar = new QProgressBar;
        bar->setObjectName(QStringLiteral("academy-master-progress"));
        bar->setRange(0, 1000);
        bar->setTextVisible(false);
        bar->setFixedHeight(6);
        // The bar shows no text, so a screen reader gets the counts from here.
        bar->setAccessibleName(progressText);
        // Empty when nothing is required; never past full.
        const double fraction = s.requiredDeans < 1 ? 0.0 : std::clamp(double(s.attributedDeans) / double(s.requiredDeans), 0.0, 1.0);
        // The range of 1000 gives steps of a tenth of a percent. With 3 of 8 deans the fraction is
        // 0.375 and the value 375; 1 of 3 rounds to 333; 12 of 10 is held at 1000; and with
        // nothing required the division is skipped and the bar stays at 0.
        bar->setValue(int(std::lround(fraction * 1000)));
        children << bar;
        if (s.application) {
            children << masterNamed(cooperationLabel(appText(MessageKeys::academyMasterApplicationStatusLabel,
                                                             {{QStringLiteral("status"), masterStatusLabel(s.application->status)}})),
                                    QStringLiteral("academy-master-application-status"));
            // An absent reason and an empty one are treated alike: no line is shown.
            const QString reason = s.application->reason.value_or(QString());
            if (!reason.isEmpty()) {
                children << masterNamed(cooperationMuted(appText(MessageKeys::academyMasterApplicationReason, {{QStringLiteral("reason"), reason}})),
                                        QStringLiteral("academy-master-application-reason"));
            }
        }
        // Without this permission no button is built, and _applyButton stays null as _render()
        // left it.
        if (masterMayApply(s)) {
            auto *applyButton = new QPushButton;
            applyButton->setObjectName(QStringLiteral("academy-master-apply"));
            applyButton->setCursor(Qt::PointingHandCursor);
            // Stored before the sync, which works on the member and gives the new button its text
            // and state, including the submitting one when the card is rebuilt in the middle of
            // apply().
            _applyButton = applyButton;
            _syncApplyButton();
            connect(applyButton, &QPushButton::clicked, this, [this] { detachTask(this, apply(), masterSource()); });
            auto *row = new QWidget;
            auto *layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 4, 0, 0);
            layout->addWidget(applyButton);
            layout->addStretch(1);
            children << row;
        }
    }
    return cooperationCard(QStringLiteral("academy-master-standing"),
                           appText(s.isMaster ? MessageKeys::academyMasterCertifiedTitle : MessageKeys::academyMasterPromotionHeadline), children);
}

// Tells apart two cases that both leave the list bare: no stored answer gives the unavailable
// text, an answer without usable rows gives the empty text.
QWidget *AcademyMasterPage::_academiesSection() {
    QList<QWidget *> children;
    if (!_academies) {
        children << masterNamed(cooperationMuted(appText(MessageKeys::academyMasterDirectAcademiesUnavailable)),
                                QStringLiteral("academy-master-academies-unavailable"));
    } else {
        const Json &items = masterMember(*_academies, "items");
        int shown = 0;
        if (items.is_array()) {
            for (const Json &item : items) {
                // Skipped entries do not raise the counter, so row names stay consecutive: an
                // object, a number and another object give rows 0 and 1.
                if (!item.is_object()) continue;
                const Json &name = masterMember(item, "name");
                const Json &idValue = masterMember(item, "academyId");
                // Null has to be caught here, since masterTextForm() would make it "0" and the row
                // would ask about an academy of that id. A numeric id such as 42 becomes "42".
                const QString id = idValue.is_null() ? QString() : masterTextForm(idValue);
                QString title = name.is_null() ? QString() : masterTextForm(name);
                // Falls back from name to id to a general name, so no row is left untitled: an
                // empty name with the id 42 shows "42".
                if (title.isEmpty()) title = id;
                if (title.isEmpty()) title = appText(MessageKeys::academyMasterAcademyFallbackName);
                // Just a JSON true counts as active; 1 or "true" reads as inactive.
                const Json &active = masterMember(item, "active");
                const QString subtitle = appText(active.is_boolean() && active.get<bool>() ? MessageKeys::academyMasterAcademyActive
                                                                                           : MessageKeys::academyMasterAcademyInactive);
                auto *row = new QPushButton;
                row->setObjectName(QStringLiteral("academy-master-academy-%1").arg(shown));
                row->setFlat(true);
                row->setCursor(id.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
                // The button has no text of its own, as its labels are child widgets, so title and
                // subtitle are handed to screen readers here.
                row->setAccessibleName(title);
                row->setAccessibleDescription(subtitle);
                row->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; text-align: left; }"
                                                  "QPushButton:hover, QPushButton:focus { background: rgba(127, 127, 127, 28); border-radius: 10px; }"));
                auto *layout = new QHBoxLayout(row);
                layout->setContentsMargins(8, 8, 8, 8);
                layout->addWidget(cooperationColumn({cooperationLabel(title, SharedTextRole::bodyMedium, 600), cooperationMuted(subtitle)}, 2), 1);
                auto *chevron = new QLabel(row);
                sharedBindLineIcon(chevron, QStringLiteral("chevronRight"), [] { return SharedSchemeColors::current().onSurfaceVariant; }, 18);
                layout->addWidget(chevron, 0, Qt::AlignVCenter);
                // Lets clicks and hovering pass through the labels and the icon to the button. It
                // has to run after the last child is added, or that child would swallow the mouse.
                for (QWidget *child : row->findChildren<QWidget *>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
                // A push button sizes itself by its own text and icon, not by a layout set on it;
                // without this the row would be too low for its two lines.
                row->setMinimumHeight(layout->sizeHint().height());
                // Without an id there is nothing to ask about.
                if (id.isEmpty()) {
                    row->setEnabled(false);
                } else {
                    // The id is copied into the handler, because item refers into _academies,
                    // which the next reload replaces.
                    connect(row, &QPushButton::clicked, this, [this, id] { detachTask(this, showPerformance(id), masterSource()); });
                }
                children << row;
                ++shown;
            }
        }
        if (shown == 0) {
            children << masterNamed(cooperationMuted(appText(MessageKeys::academyMasterDirectAcademiesEmpty)),
                                    QStringLiteral("academy-master-academies-empty"));
        }
    }
    return cooperationCard(QStringLiteral("academy-master-academies"), appText(MessageKeys::academyMasterDirectAcademiesTitle), children);
}

// The checked state and style are fixed while building, so the selector relies on the rebuild
// after selectDays() to mark the new window.
QWidget *AcademyMasterPage::_windowSelector() {
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("academy-master-window"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *group = new QButtonGroup(row);
    // Keeps one segment checked; clicking the checked one does not uncheck it.
    group->setExclusive(true);
    const QList<std::pair<int, QString>> segments = {{7, MessageKeys::academyMasterRange7Days},
                                                      {30, MessageKeys::academyMasterRange30Days},
                                                      {90, MessageKeys::academyMasterRange90Days}};
    for (const auto &[days, key] : segments) {
        auto *segment = new QPushButton(appText(key), row);
        segment->setObjectName(QStringLiteral("academy-master-window-%1").arg(days));
        segment->setCheckable(true);
        segment->setChecked(days == _days);
        segment->setAccessibleName(segment->text());
        segment->setCursor(Qt::PointingHandCursor);
        segment->setFlat(true);
        segment->setStyleSheet(sharedChoiceChipStyle(days == _days));
        group->addButton(segment);
        // A plain copy for the handler, which runs long after the loop's own variables are gone.
        const int chosen = days;
        connect(segment, &QPushButton::clicked, this, [this, chosen] {
            // A click on the window already shown would otherwise reload the whole page for
            // nothing.
            if (chosen != _days) selectDays(chosen);
        });
        layout->addWidget(segment);
    }
    layout->addStretch(1);
    return row;
}

// The title names the window the answer says it covers and falls back to the selected one when the
// answer is missing or does not say.
QWidget *AcademyMasterPage::_promotionCard() {
    QString days = QString::number(_days);
    if (_promotion) {
        const Json &sent = masterMember(*_promotion, "days");
        if (!sent.is_null()) days = masterTextForm(sent);
    }
    // The selector offers no window of one day, so the singular title is used just when the answer
    // itself reports 1.
    const QString title = appText(days == QLatin1String("1") ? MessageKeys::academyMasterPromotionWindowTitleOne
                                                             : MessageKeys::academyMasterPromotionWindowTitle,
                                  {{QStringLiteral("days"), days}});
    QList<QWidget *> children;
    if (!_promotion) {
        children << masterNamed(cooperationMuted(appText(MessageKeys::academyMasterPromotionUnavailable)), QStringLiteral("academy-master-promotion-unavailable"));
    } else {
        const Json &traffic = masterSection(*_promotion, "traffic");
        const Json &conversion = masterSection(*_promotion, "conversion");
        const Json &revenue = masterSection(*_promotion, "revenue");
        children << masterNamed(cooperationLabel(appText(MessageKeys::academyMasterTrafficSummary,
                                                         {{QStringLiteral("pageViews"), masterCount(traffic, "pageViews")},
                                                          {QStringLiteral("inviteClicks"), masterCount(traffic, "inviteClicks")}})),
                                QStringLiteral("academy-master-traffic"));
        children << masterNamed(cooperationLabel(appText(MessageKeys::academyMasterConversionOrdersSummary,
                                                         {{QStringLiteral("joins"), masterCount(conversion, "joins")},
                                                          {QStringLiteral("paidOrders"), masterCount(conversion, "paidOrders")}})),
                                QStringLiteral("academy-master-conversion"));
        // Both revenue lines pass the fen figure on as it was sent, without turning it into yuan
        // as the earnings lines do.
        children << masterNamed(cooperationLabel(appText(MessageKeys::academyMasterPendingRevenue,
                                                         {{QStringLiteral("fen"), masterCount(revenue, "pendingRevenueFen")}})),
                                QStringLiteral("academy-master-pending-revenue"));
        children << masterNamed(cooperationLabel(appText(MessageKeys::academyMasterSettledRevenue,
                                                         {{QStringLiteral("fen"), masterCount(revenue, "settledRevenueFen")}})),
                                QStringLiteral("academy-master-settled-revenue"));
    }
    children << cooperationMuted(appText(MessageKeys::academyMasterPromotionDisclaimer));
    QWidget *card = cooperationCard(QStringLiteral("academy-master-promotion"), title, children);
    return card;
}

// Statistics count as incomplete only on an explicit JSON false; a missing or differently typed
// "complete" raises no notice. The type is tested before get<bool>(), which throws on another
// type.
QWidget *AcademyMasterPage::_earningsSection() {
    const bool incomplete = _earnings && masterMember(*_earnings, "complete").is_boolean() && !masterMember(*_earnings, "complete").get<bool>();
    QList<QWidget *> heading{cooperationLabel(appText(MessageKeys::academyMasterEarningsOverviewTitle), SharedTextRole::titleMedium, 700)};
    if (incomplete) {
        heading << masterNamed(cooperationMuted(appText(MessageKeys::academyMasterIncompleteStatsWarning)), QStringLiteral("academy-master-incomplete"));
    }
    QList<QWidget *> children;
    if (!_earnings) {
        children << masterNamed(cooperationMuted(appText(MessageKeys::academyMasterEarningsUnavailable)), QStringLiteral("academy-master-earnings-unavailable"));
    } else {
        const Json &totals = masterSection(*_earnings, "totals");
        // Holds totals by reference, which is fine because the helper is used in this branch and
        // does not outlive it.
        const auto amountLine = [&totals](const QString &key, const char *member, const QString &name) {
            return masterNamed(cooperationLabel(appText(key, {{QStringLiteral("amount"), masterAmount(academyMasterNumber(totals, member))}})), name);
        };
        children << amountLine(MessageKeys::academyMasterCreditedGross, "creditedGrossFen", QStringLiteral("academy-master-credited"));
        children << amountLine(MessageKeys::academyMasterSettlementOffset, "settlementOffsetFen", QStringLiteral("academy-master-offset"));
        children << amountLine(MessageKeys::academyMasterSettledRefundImpact, "settledRefundFen", QStringLiteral("academy-master-settled-refund"));
        // The debt comes from a request of its own, so it can be missing while the earnings are
        // there. The line then says it cannot be verified, which is not the same as a debt of
        // zero, and keeps its place and object name.
        if (_refundDebt) {
            children << masterNamed(cooperationLabel(appText(MessageKeys::academyMasterOutstandingRefundDebt,
                                                             {{QStringLiteral("amount"), academyMasterRefundDebtText(*_refundDebt)}})),
                                    QStringLiteral("academy-master-refund-debt"));
        } else {
            children << masterNamed(cooperationMuted(appText(MessageKeys::academyMasterRefundDebtUnverifiable)), QStringLiteral("academy-master-refund-debt"));
        }
        children << amountLine(MessageKeys::academyMasterNetEarningsSnapshot, "netFen", QStringLiteral("academy-master-net"));
        // Repeats the notice of the heading below the net sum, so the total is not read as final.
        if (incomplete) {
            children << masterNamed(cooperationMuted(appText(MessageKeys::academyMasterPartialOrderData)), QStringLiteral("academy-master-partial"));
        }
    }
    // The card is added in both cases, so the section keeps its heading and place when the
    // earnings could not be loaded.
    heading << cooperationCard(QStringLiteral("academy-master-earnings"), appText(MessageKeys::academyMasterEarningsHistoryTitle), children);
    return cooperationColumn(heading, 8);
}

} // namespace inkvale
