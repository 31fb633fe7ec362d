/*
 * Fills a row of three metric cards from one asynchronous load of the day's figures. The triggers
 * connected in start() go through requestLoad(), which either runs _load() or leaves a note in
 * _followUp for the running load to pick up. _load() keeps its result in _snapshot, and _render()
 * turns that snapshot into card text, so a language change can redraw without loading. Labels and
 * values are matched to the cards by index, so the order writing, check-in, reading must agree in
 * the constructor and in _render(). Placement is separate: _layoutCards() sets the geometry by
 * hand on each resize.
 */
#include "features/library/presentation/library_home_stats_section.h"

#include "app/platform/app_foreground_notifier.h"
#include "app/platform/app_tasks.h"
#include "features/library/presentation/library_labels.h"
#include "shared/presentation/word_count_format.h"
#include "features/stats/application/checkin_streak_cache.h"
#include "features/stats/data/stats_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "features/social_core/domain/user_session_controller.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/presentation/shared_person_cards.h"
#include "shared/presentation/shared_pressable_accessible.h"
#include "shared/presentation/shared_text.h"

#include <QKeyEvent>
#include <QPointer>
#include <QRegularExpression>

namespace inkvale {

// The returned function captures the shared pointer, so it keeps the repository alive for as long
// as the function itself is held. Without a repository it gives an empty connection and onChange
// never runs.
LibraryChangeSignal libraryWritingStatsChanges(std::shared_ptr<StoryWorkspaceRepository> repository) {
    return [repository](QObject *context, std::function<void()> onChange) -> QMetaObject::Connection {
        if (!repository) return {};
        return QObject::connect(repository.get(), &StoryWorkspaceRepository::writingStatsChanges, context,
                                std::move(onChange));
    };
}

namespace {

QString homeStatsDash() { return QString(QChar(0x2014)); }

} // namespace

LibraryHomeStatsSection::LibraryHomeStatsSection(LibraryHomeStatsSectionInputs inputs, QWidget *parent)
    : QWidget(parent), _inputs(std::move(inputs)) {
    setObjectName(QStringLiteral("library-home-stats"));
    // Without a store of its own the section reads the application's statistics.
    if (!_inputs.stats) _inputs.stats = std::make_shared<StatsRepository>();
    SharedMetricCardOptions options;
    options.elevated = true;
    options.compact = _inputs.compact;
    options.dense = _inputs.dense;
    const QStringList keys = {QStringLiteral("library-home-stat-writing"), QStringLiteral("library-home-stat-checkin"),
                              QStringLiteral("library-home-stat-reading")};
    for (const QString &key : keys) {
        std::function<void()> tap;
        // Left empty when there is nothing to open; the test below then skips the button role, the
        // focus and the key filter together.
        if (_inputs.openStatistics) tap = [this] { _inputs.openStatistics(); };
        auto *card = new SharedMetricCard(key, QString(), homeStatsDash(), tap, options, this);
        if (tap) {
            // A figure that opens the statistics is a button to the keyboard and screen readers.
            sharedExposeAsButton(card, tap);
            card->setFocusPolicy(Qt::StrongFocus);
            card->installEventFilter(this);
        }
        _cards << card;
    }
    connectRetranslate(this, [this] { _render(); });
}

LibraryHomeStatsSection::~LibraryHomeStatsSection() = default;

QString LibraryHomeStatsSection::tightenForChinese(const QString &text) {
    // The lookahead leaves the ideograph out of the match, so only the digit is put back. "1 小时 20
    // 分" becomes "1小时 20分": the blank before 20 stays because no digit stands in front of it.
    static const QRegularExpression gap(QStringLiteral("(\\d)\\s+(?=[\\x{4e00}-\\x{9fff}])"));
    QString tightened = text;
    return tightened.replace(gap, QStringLiteral("\\1"));
}

// Gives the cards their keyboard press. Returning true ends the key event here, so the card does
// not handle it as well.
bool LibraryHomeStatsSection::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress && _inputs.openStatistics) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            _inputs.openStatistics();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The guard matters because showEvent() calls this on every show; a second pass would connect each
// trigger again.
void LibraryHomeStatsSection::start() {
    if (_started) return;
    _started = true;
    connect(AppForegroundNotifier::shared(), &AppForegroundNotifier::resumed, this, [this] { requestLoad(); });
    if (_inputs.changes) _inputs.changes(this, [this] { requestLoad(); });
    // A claim made elsewhere (the statistics) moves the streak on here at once.
    if (auto *cache = dynamic_cast<CheckinStreakCache *>(_inputs.checkin.get())) {
        // The cast gives null both for no repository and for one of another type, and the streak
        // then moves only with the other triggers.
        connect(cache, &CheckinStreakCache::claimed, this, [this] { requestLoad(); });
    }
    if (_inputs.session) {
        // Read before connecting, so that the first change has a true status to compare with. With
        // the default, anonymous, the step out of bootstrapping would go unseen, and a session
        // that settles without a token would start no load, its token being equal to the unset
        // _lastToken.
        _lastStatus = _inputs.session->state().status;
        connect(_inputs.session.get(), &UserSessionController::stateChanged, this, [this] { _onSessionChanged(); });
    }
    requestLoad();
}

void LibraryHomeStatsSection::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    start();
}

// Loads in two cases: the session has left bootstrapping, during which _load() refuses to run, or
// its token differs from the one the last load used. Other session changes pass without a load.
void LibraryHomeStatsSection::_onSessionChanged() {
    const UserSessionState state = _inputs.session->state();
    const bool leftBootstrapping =
        _lastStatus == UserSessionStatus::bootstrapping && state.status != UserSessionStatus::bootstrapping;
    _lastStatus = state.status;
    if (leftBootstrapping || state.jwt != _lastToken) requestLoad();
}

void LibraryHomeStatsSection::requestLoad() {
    if (_loading) {
        // A flag, not a counter: three triggers during one load still give a single further load.
        _followUp = true;
        return;
    }
    detachTask(this, _load(), QStringLiteral("library"));
}

UiTask<> LibraryHomeStatsSection::_load() {
    const UserSessionState state = _inputs.session ? _inputs.session->state() : UserSessionState{UserSessionStatus::anonymous};
    // Returns before any state is touched, so this attempt is not counted and emits no
    // loadFinished. _onSessionChanged() asks again once the status is known.
    if (state.status == UserSessionStatus::bootstrapping) co_return;
    _loading = true;
    // Triggers up to this point are covered by the load now starting; only those that arrive
    // during the wait below need another.
    _followUp = false;
    ++_loadCount;
    // Kept from the state copied before the wait, so a token that changes meanwhile is compared
    // with the one really sent.
    _lastToken = state.jwt;
    const StatsOverviewLoader loader(_inputs.stats, _inputs.checkin, _inputs.checkinBound);
    std::optional<StatsOverviewSnapshot> loaded;
    try {
        loaded = co_await StatsOverviewLoader(loader).loadToday(state.jwt);
    } catch (...) {
        // The last figures stay; nothing is said.
    }
    // Reached after a failure too, since the catch swallows everything. If the flag stayed set,
    // each later trigger would only mark a follow-up and nothing would load again.
    _loading = false;
    if (loaded) {
        // A streak the server could not give keeps the one on screen.
        if (loaded->streakUnknown && _snapshot && !_snapshot->streakUnknown) {
            // For example, with a streak of 5 on screen, a load that brings 1200 words and an
            // unknown streak shows 1200 and still 5. If no earlier streak is known, the flag stays
            // set and the card shows the dash.
            loaded->streakDays = _snapshot->streakDays;
            loaded->streakUnknown = false;
        }
        _snapshot = loaded;
    }
    _render();
    emit loadFinished();
    // Must come after _loading is cleared, or requestLoad() would just set the flag again.
    if (_followUp) {
        _followUp = false;
        requestLoad();
    }
}

void LibraryHomeStatsSection::_render() {
    const QString language = libraryLanguageCode();
    const bool chinese = language == QLatin1String("zh");
    const auto shown = [chinese](const QString &value) { return chinese ? tightenForChinese(value) : value; };
    // Dashes are the starting point: without a snapshot all three remain, and with an unknown
    // streak only the middle one does. A known streak of 0 is shown as a number.
    QStringList values = {homeStatsDash(), homeStatsDash(), homeStatsDash()};
    if (_snapshot) {
        const QString locale = LocalizationRuntime::current() ? LocalizationRuntime::current()->currentLocale() : language;
        values[0] = shown(appText(MessageKeys::statsWordCountValue,
                                  {{QStringLiteral("count"), formatWordCountCompact(_snapshot->wordCount, locale)}}));
        if (!_snapshot->streakUnknown) {
            values[1] = shown(appText(MessageKeys::statsDaysValue, {{QStringLiteral("count"), QString::number(_snapshot->streakDays)}}));
        }
        values[2] = shown(appText(MessageKeys::statsReadingMinutesValue,
                                  {{QStringLiteral("count"), QString::number(_snapshot->readingMinutes)}}));
    }
    const QStringList labels = {appText(MessageKeys::libraryHomeStatWriting), appText(MessageKeys::libraryHomeStatCheckin),
                                appText(MessageKeys::libraryHomeStatReading)};
    for (int i = 0; i < _cards.size(); ++i) {
        _cards.at(i)->labelText()->setText(labels.at(i));
        _cards.at(i)->valueText()->setText(values.at(i));
        // Joins label and value so that a screen reader speaks both for one card.
        _cards.at(i)->setAccessibleName(labels.at(i) + QStringLiteral(": ") + values.at(i));
    }
    // New texts can change the cards' size hints, from which this widget's own hints are computed,
    // so the parent layout has to ask again.
    updateGeometry();
}

QSize LibraryHomeStatsSection::sizeHint() const {
    int height = 0;
    for (const SharedMetricCard *card : _cards) height = std::max(height, card->sizeHint().height());
    // Three wide cards and two gaps: 3 * 148 + 2 * 10 = 464.
    return {3 * wideCardWidth + 2 * wideSpacing, height};
}

QSize LibraryHomeStatsSection::minimumSizeHint() const {
    int height = 0;
    for (const SharedMetricCard *card : _cards) height = std::max(height, card->minimumSizeHint().height());
    return {3 * 40 + 2 * narrowSpacing, height};
}

void LibraryHomeStatsSection::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    _layoutCards();
}

// From wideFrom on, the cards keep their fixed width and are centred: at 600 the row takes 464, so
// they start at 68, 226 and 384. Below that they share the width: at 400 each share is (400 - 24)
// / 3 = 125, they start at 0, 137 and 274, and the last is 126 wide. The constructor always makes
// three cards, so the division by count is sound.
void LibraryHomeStatsSection::_layoutCards() {
    const int count = int(_cards.size());
    const int w = width();
    const int h = height();
    if (w >= wideFrom) {
        const int total = count * wideCardWidth + (count - 1) * wideSpacing;
        int x = (w - total) / 2;
        for (SharedMetricCard *card : _cards) {
            card->setGeometry(x, 0, wideCardWidth, h);
            x += wideCardWidth + wideSpacing;
        }
        return;
    }
    // Below 24 pixels the gaps alone exceed the width; the floor of 0 keeps the card widths from
    // going negative.
    const int share = std::max(0, (w - (count - 1) * narrowSpacing) / count);
    int x = 0;
    for (int i = 0; i < count; ++i) {
        // The last card takes what rounding left over, so the row fills the width.
        const int cardWidth = i == count - 1 ? std::max(0, w - x) : share;
        _cards.at(i)->setGeometry(x, 0, cardWidth, h);
        x += share + narrowSpacing;
    }
}

} // namespace inkvale
