// The daily check-in section of the statistics page.
#include "features/stats/presentation/stats_page.h"

#include "app/desktop/desktop_modal_layer.h"
#include "app/navigation/app_route_result.h"
#include "app/navigation/app_router.h"
#include "app/platform/ui_task.h"
#include "app/theme_service.h"
#include "features/social_core/domain/server_error_codes.h"
#include "shared/domain/credit_format.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/ledger_timestamp.h"
#include "shared/presentation/shared_app_button.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_rounded_box.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

constexpr auto statsCheckinSource = "StatsPage";

// A pill-shaped label.
QWidget *infoChip(const QString &objectName, const QString &text, std::optional<QColor> background = std::nullopt,
                  std::optional<QColor> ink = std::nullopt) {
    // Background and ink fall back to the theme separately, so a caller can give one without the
    // other. The colours are fixed at building; a theme change replaces the chip when the section
    // is rendered again.
    const SharedSchemeColors colors = SharedSchemeColors::current();
    auto *chip = new SharedRoundedBox;
    chip->setObjectName(objectName);
    chip->setLook(background.value_or(colors.surfaceContainerHighest), QColor(Qt::transparent), 12);
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(10, 4, 10, 4);
    auto *label = new QLabel(text, chip);
    label->setTextFormat(Qt::PlainText);
    label->setFont(sharedTextFont(SharedTextRole::labelMedium, 600));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ink.value_or(colors.onSurfaceVariant));
    label->setPalette(palette);
    row->addWidget(label);
    // The name is set on the box, so the chip can be found as a whole and not just by its inner
    // label.
    chip->setAccessibleName(text);
    // The Maximum policy keeps the chip at the width of its text when the row has room to spare.
    chip->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return chip;
}

// `maxLines` of 0 sets no limit, 1 turns wrapping off, and a larger number wraps within a capped
// height.
QLabel *plainLabel(const QString &objectName, const QString &text, const QFont &font, int maxLines = 0) {
    auto *label = new QLabel(text);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setWordWrap(maxLines != 1);
    // With a line spacing of 20 and one line the cap is 22 pixels; the 2 are spare room below the
    // text. Text beyond the cap is cut off, not shortened with dots.
    if (maxLines > 0) label->setMaximumHeight(QFontMetrics(font).lineSpacing() * maxLines + 2);
    return label;
}

// The title takes the stretch, which pushes the chip to the far end. `chip` may be null, as in the
// loading and unreachable states.
QWidget *titleRow(QWidget *chip) {
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(plainLabel(QStringLiteral("stats-checkin-title"), appText(MessageKeys::statsDailyCheckinTitle),
                                 sharedSizedFont(16, 700), 1),
                      1);
    if (chip) layout->addWidget(chip);
    return row;
}

// An exception_ptr can be examined only by throwing it again, so `error` must not be null. An
// exception of an unrelated type gives an empty text.
QString failureText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const AppException &e) {
        return e.toString();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return {};
    }
}

// Built outside the coroutine: braced lists of literals inside one trip the compiler up.
QString claimFailedText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const AppException &e) {
        // A failed connection gets its own wording. Any other error, of whatever type, leaves the
        // try block and ends in the general message below with its own text filled in.
        if (ServerErrorCodes::isConnectionFailure(e.AppException::code())) return appText(MessageKeys::serverUnreachable);
    } catch (...) {
    }
    return appText(MessageKeys::statsCheckinFailed, {{QStringLiteral("error"), failureText(error)}});
}

// The balance is optional in the result. When it is missing, the placeholder is filled with
// nothing and the message gives the reward alone.
QString claimSucceededText(const CheckinClaimResult &result) {
    const QString balance =
        result.balanceAfter
            ? appText(MessageKeys::statsBalanceSuffix, {{QStringLiteral("balance"), formatCredits(*result.balanceAfter)}})
            : QString();
    return appText(MessageKeys::statsCheckinSuccess,
                   {{QStringLiteral("reward"), QString::number(result.reward.totalReward)}, {QStringLiteral("balance"), balance}});
}

// The query names the place the sign-in was opened from: "/stats" for the full page, "/home" for
// the dialog, which lies over another page.
QList<std::pair<QString, QString>> signInQuery(bool inDialog) {
    return {{QStringLiteral("from"), inDialog ? QStringLiteral("/home") : QStringLiteral("/stats")}};
}

// What the section shows: a column of its parts, 10 apart.
QWidget *checkinColumn(const QString &objectName, QVBoxLayout *&column) {
    auto *content = new QWidget;
    content->setObjectName(objectName);
    column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    return content;
}

// The modal layer the page sits in, if any.
DesktopModalLayer *enclosingLayer(QWidget *page) {
    // The search begins at the parent and climbs until a modal layer is met. A page outside any
    // layer gives null, which the caller allows for.
    for (QWidget *w = page->parentWidget(); w; w = w->parentWidget()) {
        if (auto *layer = qobject_cast<DesktopModalLayer *>(w)) return layer;
    }
    return nullptr;
}

} // namespace

// Loads the status and redraws the section. It has its own generation counter, so asking again
// here does not cancel a refresh() of the figures. A load that fails is turned into text in
// `_checkinFailure` instead of being thrown to the caller.
UiTask<> StatsPage::refreshCheckinStatus() {
    const quint64 generation = _checkinGeneration.next();
    const QString token = _token();
    std::optional<CheckinStatus> status;
    std::exception_ptr failure;
    // When signed out, or without a repository, nothing is awaited and `status` stays empty. The
    // code below then clears the old status, so one user's streak does not stay after signing out.
    if (!token.isEmpty() && _inputs.checkin) {
        // Set before rendering, so that a first load shows the ring. When an older status is held,
        // that stays on screen instead.
        _checkinLoading = true;
        _renderCheckin();
        // The local copy keeps the repository alive during the wait.
        const std::shared_ptr<CheckinRepository> checkin = _inputs.checkin;
        try {
            status = co_await checkin->fetchStatus(token);
        } catch (...) {
            failure = std::current_exception();
        }
        // This must come before the loading flag is cleared: a newer call may still be waiting,
        // and the flag now belongs to it. The outdated result or failure is dropped.
        if (!_checkinGeneration.isCurrent(generation)) co_return;
    }
    _checkinLoading = false;
    if (failure) {
        // Signed in, the author is told the server did not answer, and keeps what was shown.
        _checkinFailure = ServerErrorCodes::reachMessage(failure).value_or(appText(MessageKeys::serverFailed));
    } else {
        // Reached after a successful read and also when signed out; in the second case both fields
        // end up empty, which selects the signed-out view.
        _checkinFailure.reset();
        _checkinStatus = status;
    }
    // The streak figure waits for this status when today's figures came without it.
    if (_today && _today->streakUnknown) {
        // _render() ends in _renderCheckin(), so the section is redrawn on either branch. This one
        // also updates the streak card.
        _render();
    } else {
        _renderCheckin();
    }
}

// One handler serves both the sign-in and the claim button. Without a token it opens the sign-in
// page and ends there, claiming nothing, so the reward needs another press after signing in. With
// a token it claims, reloads the status and reports the outcome.
UiTask<> StatsPage::claimCheckin() {
    const QString token = _token();
    if (token.isEmpty()) {
        AppRouter *router = _router();
        if (!router) co_return;
        // The layer would cover the sign-in page; it steps aside until that page closes.
        const QPointer<DesktopModalLayer> layer(_inputs.inDialog ? enclosingLayer(this) : nullptr);
        // The layer is held by a QPointer. If it is destroyed while the sign-in page is open, the
        // test after the wait fails and nothing is shown or raised.
        if (layer) layer->hide();
        co_await AppRouteResult::pushNamed(router, QStringLiteral("user-login"), {}, signInQuery(_inputs.inDialog));
        if (layer) {
            layer->show();
            layer->raise();
        }
        co_return;
    }
    // A second press while a claim is under way ends here. This works because the flag is set
    // before the first wait of the claim.
    if (_claimingCheckin || !_inputs.checkin) co_return;
    _claimingCheckin = true;
    // Redraws the button disabled and with a ring before the request goes out.
    _renderCheckin();
    const std::shared_ptr<CheckinRepository> checkin = _inputs.checkin;
    std::optional<CheckinClaimResult> result;
    std::exception_ptr error;
    try {
        result = co_await checkin->claimToday(token);
    } catch (...) {
        // The error is kept for later because co_await is not allowed inside a catch block. After
        // the try block either `error` or `result` is set, so `result` may be dereferenced once
        // `error` is ruled out.
        error = std::current_exception();
    }
    if (error) {
        _showSnack(claimFailedText(error));
    } else if (!result->ok) {
        // The call went through but the server did not confirm the claim; the status is not
        // reloaded in this case.
        _showSnack(appText(MessageKeys::statsCheckinIncomplete));
    } else {
        // The status is reloaded before the message appears, so the section already has the new
        // state by then. `_claimingCheckin` is still set during this wait, which keeps a claim
        // button that is still shown disabled.
        co_await refreshCheckinStatus();
        _showSnack(claimSucceededText(*result));
    }
    // The flag goes first and the render second; the other way round the button would be drawn
    // disabled and stay so.
    _claimingCheckin = false;
    _renderCheckin();
}

// Replaces the whole content of the section instead of updating it, so each state is built from
// the fields alone. Until today's figures are loaded it does nothing: a status that arrives
// earlier waits in its field, and _render() draws it once the page has content.
void StatsPage::_renderCheckin() {
    if (!_checkinColumn || !_today) return;
    if (_checkinContent) {
        // The pressed button may be inside the old content.
        _checkinContent->hide();
        // Losing its parent takes the old widget out of the column at once, so two contents are
        // not laid out together. Its deletion waits for the event loop, by which time the click
        // handler has returned.
        _checkinContent->setParent(nullptr);
        _checkinContent->deleteLater();
    }
    QWidget *content = nullptr;
    // The order of these cases decides what wins. A known status is shown even during a reload or
    // after a failure. Without one, loading comes before the failure text, and the signed-out view
    // is left for when neither applies.
    if (_checkinLoading && !_checkinStatus) {
        content = new QWidget;
        content->setObjectName(QStringLiteral("stats-checkin-loading"));
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(titleRow(nullptr));
        auto *box = new QWidget(content);
        box->setFixedHeight(72);
        auto *centre = new QHBoxLayout(box);
        centre->addWidget(new SharedProgressRing(24, SharedSchemeColors::current().primary, box), 0, Qt::AlignCenter);
        column->addWidget(box);
    } else if (!_checkinStatus && _checkinFailure) {
        content = _checkinUnreachable();
    } else if (!_checkinStatus) {
        content = _checkinUnauthorized();
    } else {
        content = _checkinStatusContent(*_checkinStatus);
        // Position 1 is just below the title row. This relies on _checkinStatusContent() using a
        // QVBoxLayout and adding the title row first.
        if (_checkinFailure) static_cast<QVBoxLayout *>(content->layout())->insertWidget(1, _checkinFailureLabel());
    }
    // Kept so that the next render can remove exactly this widget. Being a QPointer, it turns null
    // if the widget is destroyed some other way.
    _checkinContent = content;
    _checkinColumn->addWidget(content);
}

QLabel *StatsPage::_checkinFailureLabel() const {
    auto *label = plainLabel(QStringLiteral("stats-checkin-failure"), _checkinFailure.value_or(QString()),
                             sharedTextFont(SharedTextRole::bodyMedium));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, SharedSchemeColors::current().onSurfaceVariant);
    label->setPalette(palette);
    label->setAccessibleName(label->text());
    return label;
}

// Shown when a read failed and no earlier status is held. With an earlier one, the same failure
// label is placed inside the normal view.
QWidget *StatsPage::_checkinUnreachable() {
    QVBoxLayout *column = nullptr;
    QWidget *content = checkinColumn(QStringLiteral("stats-checkin-unreachable"), column);
    column->addWidget(titleRow(nullptr));
    column->addWidget(_checkinFailureLabel());
    QPushButton *retry = sharedAppButton(appText(MessageKeys::retry), QStringLiteral("stats-checkin-retry"), QStringLiteral("tonal"), content);
    // Asks for the status only, not for the page's other figures.
    connect(retry, &QPushButton::clicked, this, [this] { detachTask(this, refreshCheckinStatus(), statsCheckinSource); });
    column->addWidget(retry, 0, Qt::AlignLeft);
    return content;
}

// No status is at hand in this view, so the base reward is a fixed "1" and not a figure from the
// server.
QWidget *StatsPage::_checkinUnauthorized() {
    QVBoxLayout *column = nullptr;
    QWidget *content = checkinColumn(QStringLiteral("stats-checkin-signed-out"), column);
    column->addWidget(titleRow(infoChip(QStringLiteral("stats-checkin-login-chip"), appText(MessageKeys::statsLoginToClaim))));
    column->addWidget(plainLabel(QStringLiteral("stats-checkin-base-reward"),
                                 appText(MessageKeys::statsBaseRewardChip, {{QStringLiteral("count"), QStringLiteral("1")}}),
                                 sharedTextFont(SharedTextRole::bodyMedium, 600)));
    auto *hint = plainLabel(QStringLiteral("stats-checkin-hint"), appText(MessageKeys::statsLoginToClaimHint),
                            sharedTextFont(SharedTextRole::bodySmall));
    QPalette palette = hint->palette();
    palette.setColor(QPalette::WindowText, SharedSchemeColors::current().onSurfaceVariant);
    hint->setPalette(palette);
    column->addWidget(hint);
    auto *button = new QPushButton(appText(MessageKeys::statsCheckinAction), content);
    button->setObjectName(QStringLiteral("stats-checkin-sign-in"));
    button->setAccessibleName(button->text());
    button->setProperty("appButton", QStringLiteral("filled"));
    button->setCursor(Qt::PointingHandCursor);
    sharedBindLineIcon(button, QStringLiteral("login"), [button] { return SharedSchemeColors::of(button).onPrimary; }, 18);
    // The same handler as for claiming: with an empty token it takes the sign-in path.
    connect(button, &QPushButton::clicked, this, [this] { detachTask(this, claimCheckin(), statsCheckinSource); });
    column->addWidget(button);
    return content;
}

// Chooses the wording from the total first, then from the streak part. A total of 0 gives the zero
// text; total 1 with base 1 and streak 0 names only the base; total 3 with base 1 and streak 2
// names all three. The total is shown as the status gives it, not added up here.
QString StatsPage::_rewardReceivedText(const CheckinStatus &status) const {
    if (status.reward < 1) return appText(MessageKeys::statsTodayRewardZero);
    if (status.rewardDetail.streakReward < 1) {
        return appText(MessageKeys::statsRewardReceivedBaseOnly,
                       {{QStringLiteral("total"), QString::number(status.reward)},
                        {QStringLiteral("base"), QString::number(status.rewardDetail.baseReward)}});
    }
    return appText(MessageKeys::statsRewardReceivedWithStreak,
                   {{QStringLiteral("total"), QString::number(status.reward)},
                    {QStringLiteral("base"), QString::number(status.rewardDetail.baseReward)},
                    {QStringLiteral("streak"), QString::number(status.rewardDetail.streakReward)}});
}

// Builds the signed-in view from `status` and `_claimingCheckin`. Keep the title row as the first
// item of the column, since _renderCheckin() inserts the failure label right after it.
QWidget *StatsPage::_checkinStatusContent(const CheckinStatus &status) {
    const SharedSchemeColors colors = SharedSchemeColors::current();
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("stats-checkin-status"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // A theme may lack the tertiary colours. An invalid colour is passed as none, and infoChip()
    // then uses its own default for that part.
    QWidget *chip = status.checkedIn
                        ? infoChip(QStringLiteral("stats-checkin-state-chip"), appText(MessageKeys::statsCheckedInToday),
                                   scheme.tertiaryContainer.isValid() ? std::optional<QColor>(scheme.tertiaryContainer) : std::nullopt,
                                   scheme.onTertiaryContainer.isValid() ? std::optional<QColor>(scheme.onTertiaryContainer)
                                                                        : std::nullopt)
                        : infoChip(QStringLiteral("stats-checkin-state-chip"), appText(MessageKeys::statsNotCheckedInToday));
    column->addWidget(titleRow(chip));

    auto *figures = new QHBoxLayout;
    figures->setSpacing(12);
    auto *streak = new QVBoxLayout;
    streak->setSpacing(2);
    auto *days = new SharedText(appText(MessageKeys::statsDaysValue, {{QStringLiteral("count"), QString::number(status.streakDays)}}),
                                sharedSizedFont(30, 800), colors.primary, 1);
    days->setObjectName(QStringLiteral("stats-checkin-streak"));
    days->setAccessibleName(days->text());
    streak->addWidget(days);
    auto *caption = plainLabel(QStringLiteral("stats-checkin-streak-caption"), appText(MessageKeys::statsCheckinStreak),
                               sharedTextFont(SharedTextRole::bodySmall), 1);
    streak->addWidget(caption);
    // The stretch at the foot of each column keeps both at the top when their heights differ.
    streak->addStretch(1);
    figures->addLayout(streak, 1);

    auto *reward = new QVBoxLayout;
    reward->setSpacing(6);
    // Before the claim the text gives the base reward, and the chip below adds any streak part:
    // base 1 and streak 2 show as a line with 1 and a chip with 2. Afterwards the text covers both
    // parts and the chip is left out.
    const QString rewardText =
        status.canClaim
            ? appText(MessageKeys::statsTodayRewardBaseOnly, {{QStringLiteral("base"), QString::number(status.rewardDetail.baseReward)}})
            : _rewardReceivedText(status);
    auto *rewardLabel = new SharedText(rewardText, sharedTextFont(SharedTextRole::bodyMedium, 600), colors.onSurface, 3);
    rewardLabel->setObjectName(QStringLiteral("stats-checkin-reward"));
    rewardLabel->setAccessibleName(rewardText);
    reward->addWidget(rewardLabel);
    if (status.canClaim && status.rewardDetail.streakReward > 0) {
        reward->addWidget(infoChip(QStringLiteral("stats-checkin-streak-chip"),
                                   appText(MessageKeys::statsStreakRewardChip,
                                           {{QStringLiteral("count"), QString::number(status.rewardDetail.streakReward)}})));
    }
    reward->addStretch(1);
    figures->addLayout(reward, 1);
    column->addLayout(figures);

    if (status.canClaim) {
        auto *button = new QPushButton(appText(MessageKeys::statsClaimTodayReward), content);
        button->setObjectName(QStringLiteral("stats-checkin-claim"));
        button->setAccessibleName(button->text());
        button->setProperty("appButton", QStringLiteral("filled"));
        button->setCursor(Qt::PointingHandCursor);
        // The section is rebuilt on each render, so the busy state has to come from the field; a
        // change made to the button itself would be lost. The ring takes the place of the icon.
        if (_claimingCheckin) {
            button->setEnabled(false);
            auto *row = new QHBoxLayout(button);
            row->setContentsMargins(16, 0, 0, 0);
            auto *ring = new SharedProgressRing(14, colors.onPrimary, button);
            ring->setObjectName(QStringLiteral("stats-checkin-claiming"));
            row->addWidget(ring, 0, Qt::AlignLeft | Qt::AlignVCenter);
        } else {
            sharedBindLineIcon(button, QStringLiteral("redeem"), [button] { return SharedSchemeColors::of(button).onPrimary; }, 18);
        }
        connect(button, &QPushButton::clicked, this, [this] { detachTask(this, claimCheckin(), statsCheckinSource); });
        column->addWidget(button);
    }
    // The line is left out when the status holds no earlier check-in.
    if (status.lastCheckinAt) {
        auto *last = new SharedText(appText(MessageKeys::statsLastCheckinAt, {{QStringLiteral("time"), formatLedgerTimestamp(*status.lastCheckinAt)}}),
                                    sharedTextFont(SharedTextRole::bodySmall), colors.onSurfaceVariant, 1);
        last->setObjectName(QStringLiteral("stats-checkin-last"));
        last->setAccessibleName(last->text());
        column->addWidget(last);
    }
    return content;
}

} // namespace inkvale
