/*
 * Builds the statistics page once, then keeps it current by loading data into fields and copying
 * those fields to the widgets. The constructor lays out a bar, a spinner, an error block and the
 * content, and starts the first refresh(). That coroutine reads today's figures and the chosen
 * months, stores them if no newer refresh has begun, and calls _render(), which also serves
 * settings, language and theme changes. Stepping a month changes a date field and refreshes again.
 * The check-in status loads on its own path with its own generation counter, so either load can be
 * superseded without touching the other.
 */
#include "features/stats/presentation/stats_page.h"

#include "app/app_background.h"
#include "app/desktop/desktop_modal_layer.h"
#include "app/navigation/app_router.h"
#include "app/platform/ui_task.h"
#include "app/shell/app_snack_bar.h"
#include "shared/presentation/word_count_format.h"
#include "features/settings/application/app_settings_notifier.h"
#include "features/stats/data/stats_repository.h"
#include "features/stats/presentation/stats_heatmap.h"
#include "features/stats/presentation/stats_trend_chart.h"
#include "features/social_core/domain/user_session_controller.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/presentation/shared_column_scroll.h"
#include "shared/presentation/shared_feature_page.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_person_cards.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_rounded_box.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"
#include "app/theme_service.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {

constexpr auto statsPageSource = "StatsPage";

// The result is in local time, as the clock's dates are. Both ends of a month's range go through
// here, so January is asked for as 1 January 00:00 to 31 January 00:00.
QDateTime localMidnight(const QDate &date) { return QDateTime(date, QTime(0, 0)); }

// A full-width panel in the surface colour with an outline and rounded corners.
SharedRoundedBox *sectionPanel(const QString &objectName, QVBoxLayout **column) {
    // The panel has no parent until the caller adds it to a layout. The caller fills it through
    // `column`, which belongs to the panel and goes with it.
    auto *panel = new SharedRoundedBox;
    panel->setObjectName(objectName);
    // The colours are read inside the lambda, so each theme change fetches the new ones. Because
    // the panel is also the connection's context, the captured pointer is not used after the panel
    // is gone.
    const auto restyle = [panel] {
        const SharedSchemeColors colors = SharedSchemeColors::current();
        panel->setLook(colors.surface, colors.outlineVariant, 18);
    };
    restyle();
    QObject::connect(ThemeService::instance(), &ThemeService::changed, panel, restyle);
    *column = new QVBoxLayout(panel);
    (*column)->setContentsMargins(16, 14, 16, 16);
    (*column)->setSpacing(12);
    return panel;
}

// The title starts empty; _retranslate() gives it its text, so a language change needs no
// rebuilding.
QLabel *sectionTitle(QWidget *parent) {
    auto *title = new QLabel(parent);
    title->setTextFormat(Qt::PlainText);
    title->setFont(sharedSizedFont(16, 700));
    return title;
}

} // namespace

// The order of the steps matters. _buildContent() adds to _body and ends in _retranslate(), which
// writes to the title, the error text and the retry button, so these must exist before it runs.
// The connections and the first refresh come last because their handlers reach the finished
// widgets. Read `_inputs` here, since `inputs` has been moved from.
StatsPage::StatsPage(StatsPageInputs inputs, QWidget *parent) : QWidget(parent), _inputs(std::move(inputs)) {
    setObjectName(QStringLiteral("stats-page"));
    // Without a focus policy the page would not take the keyboard, and F5 would not reach
    // keyPressEvent().
    setFocusPolicy(Qt::StrongFocus);
    // A caller may pass a null clock in place of the default. It has to be replaced before the
    // next line, as _currentMonth() dereferences it.
    if (!_inputs.clock) _inputs.clock = AppClock::system();
    // Both months start equal, so the first refresh needs a single month read.
    _heatmapMonth = _trendMonth = _currentMonth();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("stats-app-bar"));
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 6, 12, 6);
    barRow->setSpacing(4);
    // The page has either a back arrow or a close button. In a dialog `_back` stays null, which is
    // why _retranslate() tests it.
    if (!_inputs.inDialog) {
        _back = new QToolButton(bar);
        _back->setObjectName(QStringLiteral("stats-back"));
        _back->setAutoRaise(true);
        _back->setCursor(Qt::PointingHandCursor);
        sharedBindLineIcon(_back, QStringLiteral("back"), [back = _back] { return SharedSchemeColors::of(back).onSurface; }, 22);
        connect(_back, &QToolButton::clicked, this, [this] { _handleBack(); });
        barRow->addWidget(_back);
        barRow->addSpacing(4);
    }
    _title = new QLabel(bar);
    _title->setObjectName(QStringLiteral("stats-title"));
    _title->setTextFormat(Qt::PlainText);
    _title->setFont(sharedTextFont(SharedTextRole::titleLarge, 700));
    barRow->addWidget(_title, 1);
    if (_inputs.inDialog) {
        _close = desktopDialogCloseButton(QStringLiteral("desktop-stats-close"), bar);
        // The page does not close itself; it passes the click on as a signal, and whoever holds
        // the dialog acts on it.
        connect(_close, &QToolButton::clicked, this, &StatsPage::closeRequested);
        barRow->addWidget(_close);
    }
    layout->addWidget(new AppGlassAppBar(bar, this));

    auto *scroll = sharedColumnScrollArea(new QScrollArea(this), QStringLiteral("stats-scroll"));
    auto *holder = new QWidget;
    holder->setAutoFillBackground(false);
    auto *column = new QWidget;
    _body = new QVBoxLayout(column);
    _body->setContentsMargins(16, 16, 16, 24);
    _body->setSpacing(0);
    auto *centred = new QVBoxLayout(holder);
    centred->setContentsMargins(0, 0, 0, 0);
    centred->addWidget(new SharedFeaturePageBody(column, 760), 1);
    scroll->setWidget(holder);
    layout->addWidget(scroll, 1);

    // The spinner, the error block and the content share one column. _render() shows exactly one
    // of the three at a time.
    _spinner = new QWidget(column);
    auto *spinnerRow = new QHBoxLayout(_spinner);
    spinnerRow->setContentsMargins(0, 120, 0, 0);
    auto *ring = new SharedProgressRing(32, SharedSchemeColors::current().primary, _spinner);
    ring->setObjectName(QStringLiteral("stats-loading"));
    spinnerRow->addWidget(ring, 0, Qt::AlignCenter);
    _body->addWidget(_spinner);

    _error = new QWidget(column);
    _error->setObjectName(QStringLiteral("stats-error"));
    auto *errorColumn = new QVBoxLayout(_error);
    errorColumn->setContentsMargins(0, 100, 0, 0);
    errorColumn->setSpacing(12);
    auto *errorIcon = new QLabel(_error);
    sharedBindLineIcon(errorIcon, QStringLiteral("error"), [errorIcon] { return SharedSchemeColors::of(errorIcon).onSurfaceVariant; }, 40);
    errorColumn->addWidget(errorIcon, 0, Qt::AlignHCenter);
    _errorText = new QLabel(_error);
    _errorText->setObjectName(QStringLiteral("stats-error-text"));
    _errorText->setTextFormat(Qt::PlainText);
    _errorText->setAlignment(Qt::AlignCenter);
    errorColumn->addWidget(_errorText);
    _retry = new QPushButton(_error);
    _retry->setObjectName(QStringLiteral("stats-retry"));
    _retry->setProperty("appButton", QStringLiteral("tonal"));
    _retry->setCursor(Qt::PointingHandCursor);
    // A retry reloads everything. `_failed` stays set until the new load ends, so the error block
    // remains on screen meanwhile instead of giving way to the spinner.
    connect(_retry, &QPushButton::clicked, this, [this] { detachTask(this, refresh(), statsPageSource); });
    errorColumn->addWidget(_retry, 0, Qt::AlignHCenter);
    _body->addWidget(_error);

    _buildContent();
    // The stretch takes the spare height, so a short page stays at the top.
    _body->addStretch(1);

    // A change of session asks for the check-in status again; the charts and today's figures stay
    // as they were loaded.
    if (_inputs.session) {
        connect(_inputs.session.get(), &UserSessionController::stateChanged, this,
                [this] { detachTask(this, refreshCheckinStatus(), statsPageSource); });
    }
    // The notice's visibility is read from the settings in _render(), so a change made elsewhere
    // shows here without a reload.
    if (_inputs.settings) connect(_inputs.settings.get(), &AppSettingsNotifier::changed, this, [this] { _render(); });
    // Both calls are needed: _retranslate() sets the fixed texts, while _render() sets those that
    // carry a figure or a month.
    connectRetranslate(this, [this] {
        _retranslate();
        _render();
        // The calendar's weekday names are painted.
        _heatmap->update();
    });
    // The month arrows and the check-in section take their colours when they are made, so a new
    // theme needs them made again. _render() does both.
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] { _render(); });
    detachTask(this, refresh(), statsPageSource);
}

StatsPage::~StatsPage() = default;

// No session, no token and a token of spaces all give an empty string, which the check-in code
// reads as signed out.
QString StatsPage::_token() const {
    if (!_inputs.session) return {};
    return _inputs.session->state().jwt.value_or(QString()).trimmed();
}

// Months are held as their first day: on 17 March 2025 this gives 1 March 2025. The clock is asked
// on each call, so a page left open past the end of a month counts the new one.
QDate StatsPage::_currentMonth() const {
    const QDate today = _inputs.clock->nowLocal().date();
    return QDate(today.year(), today.month(), 1);
}

// Only year and month are compared, and the year goes first. With January 2025 as the current
// month, December 2024 may move on although 12 is greater than 1, while January 2025 may not.
bool StatsPage::canMoveToNextMonth(QDate month) const {
    const QDate current = _currentMonth();
    return month.year() < current.year() || (month.year() == current.year() && month.month() < current.month());
}

// The router handed in wins while it exists. It is held by a QPointer, so once it is destroyed the
// lookup from the page's own surroundings takes over. Callers test the result for null.
AppRouter *StatsPage::_router() const {
    if (_inputs.router) return _inputs.router.data();
    return AppRouter::of(this);
}

// When there is no earlier route to return to, the back arrow leads to the library instead of
// doing nothing.
void StatsPage::_handleBack() {
    AppRouter *router = _router();
    if (!router) return;
    if (router->canPop()) {
        router->maybePop();
    } else {
        router->goNamed(QStringLiteral("library-mine"));
    }
}

// Loads run side by side and are published together, so the page does not mix figures of two
// refreshes. The sequence is: take a generation number, copy the inputs, render, load, check the
// number, store, render again. Every co_await lets other code run, including another refresh(),
// which is why fields are written only after the check.
UiTask<> StatsPage::refresh() {
    const quint64 generation = _generation.next();
    const QString token = _token();
    // The copied pointer keeps the repository alive while the coroutine waits, and the copied
    // dates keep the ranges and the calendar's month in step with each other.
    const std::shared_ptr<StatsRepository> stats = _inputs.stats;
    const QDate trend = _trendMonth;
    const QDate heat = _heatmapMonth;
    // This first render moves the month labels and arrows at once. The charts keep their old data
    // until the new data arrives.
    _render();
    // The check-in runs as a separate task: a slow or failing service neither holds back the
    // charts nor sets `_failed`.
    detachTask(this, refreshCheckinStatus(), statsPageSource);

    // A page without a repository goes straight to the error state.
    bool failed = !stats;
    StatsOverviewSnapshot today;
    QList<StatSnapshot> reading;
    QList<StatSnapshot> writing;
    QList<StatSnapshot> heatmap;
    if (!failed) {
        // Both charts show the same month, and the calendar often too: each distinct month is
        // read once (a read scans every key of the store). The loads start at once and each is
        // awaited, so none outlives the page's reach.
        StatsOverviewLoader loader(stats, _inputs.checkin, _inputs.checkinBound);
        QCoro::Task<StatsOverviewSnapshot> todayTask = loader.loadToday(token);
        // The last day is found by going a month ahead and a day back, which copes with months of
        // any length: 1 February 2024 becomes 1 March, then 29 February.
        QCoro::Task<QList<StatSnapshot>> trendTask =
            stats->loadRangeAggregated(localMidnight(trend), localMidnight(trend.addMonths(1).addDays(-1)));
        std::optional<QCoro::Task<QList<StatSnapshot>>> heatmapTask;
        // With both on May the optional stays empty and one month is read. With the trend on May
        // and the calendar on April, April gets its own task.
        if (heat != trend) {
            heatmapTask = stats->loadRangeAggregated(localMidnight(heat), localMidnight(heat.addMonths(1).addDays(-1)));
        }
        // Each await has its own try block. In a shared one, the first exception would skip the
        // remaining awaits and leave their tasks running unobserved.
        try {
            today = co_await std::move(todayTask);
        } catch (...) {
            failed = true;
        }
        try {
            reading = co_await std::move(trendTask);
            // Writing and reading come from the same snapshots; each chart picks its own metric
            // from them. QList shares its data between copies, so this costs little.
            writing = reading;
            if (!heatmapTask) heatmap = reading;
        } catch (...) {
            failed = true;
        }
        // This task is awaited even when an earlier load has already failed, as it is already
        // running.
        if (heatmapTask) {
            try {
                heatmap = co_await std::move(*heatmapTask);
            } catch (...) {
                failed = true;
            }
        }
    }
    // A newer refresh() has started, so this result is dropped, be it a success or a failure.
    // Without the check a slow load for April could overwrite May, or raise an error over good
    // data.
    if (!_generation.isCurrent(generation)) co_return;
    // A success clears an earlier failure. After a failure the old figures stay in their fields,
    // but _render() shows the error block in their place.
    _failed = failed;
    if (!failed) {
        _today = today;
        _readingData = reading;
        _writingData = writing;
        _heatmapData = heatmap;
        // The calendar receives its month along with the data, so its grid of days and its minutes
        // change in one step.
        _heatmap->setMonth(heat, _heatmapData);
        _writingChart->setSnapshots(_writingData);
        _readingChart->setSnapshots(_readingData);
    }
    _render();
}

// One date drives both the writing and the reading chart, so the arrows of either move both. No
// limit is checked here; the next button is disabled by _renderMonthHeader(). As the date is a
// first of the month, addMonths() has no day to clip: 1 January less one is 1 December of the year
// before.
void StatsPage::shiftTrendMonth(int delta) {
    _trendMonth = _trendMonth.addMonths(delta);
    detachTask(this, refresh(), statsPageSource);
}

// The calendar has its own month and can differ from the charts. The refresh still reloads all the
// figures.
void StatsPage::shiftHeatmapMonth(int delta) {
    _heatmapMonth = _heatmapMonth.addMonths(delta);
    detachTask(this, refresh(), statsPageSource);
}

// F5 is consumed here. Other keys go to the base class, which lets the parent widget have them.
void StatsPage::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_F5) {
        detachTask(this, refresh(), statsPageSource);
        return;
    }
    QWidget::keyPressEvent(event);
}

// Builds one header and hands its parts back through the pointers, which the caller aims at member
// fields. The labels are empty and the arrows have no icons at this point: _retranslate() sets
// title and tool tips, and _renderMonthHeader() sets month and icons.
QWidget *StatsPage::_monthHeader(const QString &objectName, QLabel **title, QLabel **label, QToolButton **previous,
                                 QToolButton **next, std::function<void(int)> shift) {
    auto *header = new QWidget;
    header->setObjectName(objectName);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    *title = sectionTitle(header);
    row->addWidget(*title);
    row->addStretch(1);
    // `shift` is captured by value, so each button holds its own copy after this method returns.
    // Object names are derived from the header's, as in "stats-heatmap-month-previous".
    const auto button = [header, shift](const QString &name, int delta) {
        auto *b = new QToolButton(header);
        b->setObjectName(name);
        b->setAutoRaise(true);
        b->setFixedSize(28, 28);
        b->setIconSize(QSize(18, 18));
        b->setCursor(Qt::PointingHandCursor);
        QObject::connect(b, &QToolButton::clicked, header, [shift, delta] { shift(delta); });
        return b;
    };
    *previous = button(objectName + QStringLiteral("-previous"), -1);
    row->addWidget(*previous);
    *label = new QLabel(header);
    (*label)->setObjectName(objectName + QStringLiteral("-label"));
    (*label)->setTextFormat(Qt::PlainText);
    (*label)->setFont(sharedTextFont(SharedTextRole::labelLarge, 600));
    row->addWidget(*label);
    *next = button(objectName + QStringLiteral("-next"), 1);
    row->addWidget(*next);
    return header;
}

// Runs once, from the constructor, and fills the fields that _retranslate() and _render() use
// without null checks. A widget added to either of those must be created here before the closing
// _retranslate() call.
void StatsPage::_buildContent() {
    _content = new QWidget;
    _content->setObjectName(QStringLiteral("stats-content"));
    auto *column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    _notice = new SharedRoundedBox;
    _notice->setObjectName(QStringLiteral("stats-overview-notice"));
    {
        // The field is a plain QWidget pointer; the cast holds because the object was created as a
        // SharedRoundedBox just above.
        auto *notice = static_cast<SharedRoundedBox *>(_notice);
        const auto restyle = [notice] {
            // A neutral tone: an informative note, not a warning (the warm themes' primary
            // container is the pink of their errors).
            const SharedSchemeColors colors = SharedSchemeColors::current();
            notice->setLook(colors.surfaceContainerHighest, QColor(Qt::transparent), 16);
        };
        restyle();
        connect(ThemeService::instance(), &ThemeService::changed, notice, restyle);
        auto *row = new QHBoxLayout(notice);
        row->setContentsMargins(14, 12, 8, 12);
        row->setSpacing(12);
        auto *icon = new QLabel(notice);
        sharedBindLineIcon(icon, QStringLiteral("info"), [icon] { return SharedSchemeColors::of(icon).primary; }, 22);
        row->addWidget(icon, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(4);
        _noticeTitle = new QLabel(notice);
        _noticeTitle->setTextFormat(Qt::PlainText);
        _noticeTitle->setFont(sharedTextFont(SharedTextRole::titleSmall, 700));
        _noticeText = new QLabel(notice);
        _noticeText->setTextFormat(Qt::PlainText);
        _noticeText->setWordWrap(true);
        _noticeText->setFont(sharedTextFont(SharedTextRole::bodySmall));
        texts->addWidget(_noticeTitle);
        texts->addWidget(_noticeText);
        row->addLayout(texts, 1);
        _noticeClose = new QToolButton(notice);
        _noticeClose->setObjectName(QStringLiteral("stats-overview-notice-close"));
        _noticeClose->setAutoRaise(true);
        _noticeClose->setCursor(Qt::PointingHandCursor);
        sharedBindLineIcon(_noticeClose, QStringLiteral("close"),
                           [close = _noticeClose] { return SharedSchemeColors::of(close).onSurfaceVariant; }, 18);
        // The note is hidden before the setting is updated, so the click takes effect at once.
        // Later renders follow the setting.
        connect(_noticeClose, &QToolButton::clicked, this, [this] {
            _notice->hide();
            if (_inputs.settings) detachTask(_inputs.settings->updateShowStatsOverviewCard(), statsPageSource);
        });
        row->addWidget(_noticeClose, 0, Qt::AlignTop);
    }
    column->addWidget(_notice);

    auto *dashboard = new QWidget;
    dashboard->setObjectName(QStringLiteral("stats-dashboard"));
    auto *cards = new QHBoxLayout(dashboard);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(10);
    // The cards start blank and get label, value and accessible name together in _render().
    _readingCard = new SharedMetricCard(QStringLiteral("stats-reading-metric-card"), QString(), QString());
    _writingCard = new SharedMetricCard(QStringLiteral("stats-writing-metric-card"), QString(), QString());
    _streakCard = new SharedMetricCard(QStringLiteral("stats-streak-metric-card"), QString(), QString());
    for (SharedMetricCard *card : {_readingCard, _writingCard, _streakCard}) cards->addWidget(card, 1);
    column->addWidget(dashboard);

    QVBoxLayout *checkin = nullptr;
    column->addWidget(sectionPanel(QStringLiteral("stats-checkin-section"), &checkin));
    // Unlike the other panels, this one is refilled: _renderCheckin() swaps its content on each
    // change, so only the column is kept.
    _checkinColumn = checkin;

    QVBoxLayout *heat = nullptr;
    column->addWidget(sectionPanel(QStringLiteral("stats-heatmap-section"), &heat));
    heat->addWidget(_monthHeader(QStringLiteral("stats-heatmap-month"), &_heatmapTitle, &_heatmapMonthLabel, &_heatmapPrevious,
                                 &_heatmapNext, [this](int delta) { shiftHeatmapMonth(delta); }));
    _heatmap = new StatsHeatmap;
    _heatmap->setObjectName(QStringLiteral("stats-heatmap"));
    heat->addWidget(_heatmap);

    QVBoxLayout *writing = nullptr;
    column->addWidget(sectionPanel(QStringLiteral("stats-writing-section"), &writing));
    // This header and the reading one below both call shiftTrendMonth(), which keeps the two
    // charts on one month.
    writing->addWidget(_monthHeader(QStringLiteral("stats-writing-month"), &_writingTitle, &_writingMonthLabel,
                                    &_writingPrevious, &_writingNext, [this](int delta) { shiftTrendMonth(delta); }));
    _writingChart = new StatsTrendChart(QStringLiteral("word_count"));
    _writingChart->setObjectName(QStringLiteral("stats-writing-chart"));
    writing->addWidget(_writingChart);

    QVBoxLayout *reading = nullptr;
    column->addWidget(sectionPanel(QStringLiteral("stats-reading-section"), &reading));
    reading->addWidget(_monthHeader(QStringLiteral("stats-reading-month"), &_readingTitle, &_readingMonthLabel,
                                    &_readingPrevious, &_readingNext, [this](int delta) { shiftTrendMonth(delta); }));
    // The snapshots hold seconds and the chart shows minutes: 5400 seconds are plotted as 90.
    _readingChart = new StatsTrendChart(QStringLiteral("reading_seconds"), [](double seconds) { return seconds / 60; });
    _readingChart->setObjectName(QStringLiteral("stats-reading-chart"));
    reading->addWidget(_readingChart);

    _body->addWidget(_content);
    _retranslate();
}

// Sets the texts that do not depend on loaded data, so it can run before the first load. It
// touches nearly every widget, so it must not be called until _buildContent() has created them.
void StatsPage::_retranslate() {
    const QString title = appText(MessageKeys::statsPageTitle);
    _title->setText(title);
    setWindowTitle(title);
    // The page itself takes the keyboard (F5 refreshes): a screen reader names it too.
    setAccessibleName(title);
    if (_back) {
        const QString back = appText(QStringLiteral("appRouteStandInBack"));
        _back->setToolTip(sharedPlainToolTip(back));
        _back->setAccessibleName(back);
    }
    _errorText->setText(appText(MessageKeys::statsLoadFailed));
    _retry->setText(appText(MessageKeys::retry));
    _retry->setAccessibleName(_retry->text());
    _noticeTitle->setText(appText(MessageKeys::statsOverviewNoticeTitle));
    _noticeText->setText(appText(MessageKeys::statsOverviewNoticeDescription));
    _noticeClose->setToolTip(sharedPlainToolTip(appText(MessageKeys::statsDismissTooltip)));
    _noticeClose->setAccessibleName(appText(MessageKeys::statsDismissTooltip));
    _heatmapTitle->setText(appText(MessageKeys::statsReadingHeatmapTitle));
    _heatmap->setAccessibleName(_heatmapTitle->text());
    _writingTitle->setText(appText(MessageKeys::statsWritingTrendTitle));
    _writingChart->setAccessibleName(_writingTitle->text());
    _readingTitle->setText(appText(MessageKeys::statsReadingDurationTitle));
    _readingChart->setAccessibleName(_readingTitle->text());
    // Three charts step through months: each arrow says whose months it steps.
    const std::tuple<QToolButton *, QToolButton *, QString> steppers[] = {
        {_heatmapPrevious, _heatmapNext, _heatmapTitle->text()},
        {_writingPrevious, _writingNext, _writingTitle->text()},
        {_readingPrevious, _readingNext, _readingTitle->text()},
    };
    // The tool tip names only the step, while the accessible name adds the chart's title; without
    // it three pairs of buttons would sound alike to a screen reader.
    for (const auto &[previous, next, chart] : steppers) {
        for (const auto &[button, step] : {std::pair{previous, appText(MessageKeys::statsPreviousMonth)},
                                           std::pair{next, appText(MessageKeys::statsNextMonth)}}) {
            button->setToolTip(sharedPlainToolTip(step));
            button->setAccessibleName(
                appText(MessageKeys::statsMonthStepFor, {{QStringLiteral("step"), step}, {QStringLiteral("chart"), chart}}));
        }
    }
}

// The icons are drawn in a fixed colour, so they are made anew on each render to follow the theme
// and the enabled state. Going back has no limit; going forward ends at the current month, where
// the arrow is disabled and drawn at 35% opacity.
void StatsPage::_renderMonthHeader(QLabel *label, QToolButton *previous, QToolButton *next, QDate month) {
    label->setText(appText(MessageKeys::statsMonthLabel,
                           {{QStringLiteral("year"), QString::number(month.year())},
                            {QStringLiteral("month"), QString::number(month.month())}}));
    const QColor ink = SharedSchemeColors::of(this).onSurface;
    QColor faded = ink;
    faded.setAlphaF(0.35);
    previous->setIcon(sharedLineIcon(QStringLiteral("chevronLeft"), ink, 18));
    const bool forward = canMoveToNextMonth(month);
    next->setEnabled(forward);
    next->setIcon(sharedLineIcon(QStringLiteral("chevronRight"), forward ? ink : faded, 18));
}

// Copies the fields to the widgets and loads nothing, so it can be called at any time. With
// nothing loaded it shows the spinner, after a failure the error block, otherwise the content. A
// failure wins over older figures that are still held.
void StatsPage::_render() {
    const bool loaded = _today.has_value();
    _spinner->setVisible(!loaded && !_failed);
    _error->setVisible(_failed);
    _content->setVisible(loaded && !_failed);
    // The code below dereferences `_today`, so it must not run without it.
    if (!loaded || _failed) return;

    const bool notice = _inputs.settings && _inputs.settings->value().showStatsOverviewCard;
    _notice->setVisible(notice);

    const QString locale = LocalizationRuntime::current() ? LocalizationRuntime::current()->currentLocale() : QString();
    // The accessible name joins label and value, so a screen reader gets a card as one phrase.
    const auto setCard = [](SharedMetricCard *card, const QString &label, const QString &value) {
        card->labelText()->setText(label);
        card->valueText()->setText(value);
        card->setAccessibleName(label + QStringLiteral(": ") + value);
    };
    setCard(_readingCard, appText(MessageKeys::statsTodayReading),
            appText(MessageKeys::statsReadingMinutesValue, {{QStringLiteral("count"), QString::number(_today->readingMinutes)}}));
    setCard(_writingCard, appText(MessageKeys::statsTodayWriting),
            appText(MessageKeys::statsWordCountValue,
                    {{QStringLiteral("count"), formatWordCountCompact(_today->wordCount, locale)}}));
    // A streak the server could not give is none the page knows: the check-in's own is used,
    // else a dash, never a 0 the author did not earn.
    const std::optional<qint64> streak = !_today->streakUnknown ? std::optional<qint64>(_today->streakDays)
                                         : _checkinStatus       ? std::optional<qint64>(_checkinStatus->streakDays)
                                                                : std::nullopt;
    // A known streak of 0 is shown as 0. If it is unknown and the check-in status says 5, the card
    // shows 5; with no status either, it shows the dash.
    setCard(_streakCard, appText(MessageKeys::statsCheckinStreak),
            streak ? appText(MessageKeys::statsDaysValue, {{QStringLiteral("count"), QString::number(*streak)}})
                   : QString(QChar(0x2014)));

    _renderMonthHeader(_heatmapMonthLabel, _heatmapPrevious, _heatmapNext, _heatmapMonth);
    _renderMonthHeader(_writingMonthLabel, _writingPrevious, _writingNext, _trendMonth);
    _renderMonthHeader(_readingMonthLabel, _readingPrevious, _readingNext, _trendMonth);
    // This rebuilds the check-in section, which gives it the current language and theme.
    _renderCheckin();
}

void StatsPage::_showSnack(const QString &text) { AppSnackBar::show(this, text); }

} // namespace inkvale
