/*
 * Shows the author's level, weekly XP, XP rules and ledger history as one page rebuilt from state.
 * Three loaders fetch independently; their change signals, language and theme changes and the
 * paging steps lead to _render(), which replaces the content with a new _body(). A failed or
 * unavailable summary takes the whole page, while rules and history report their own outcomes
 * inside their sections. The first ledger page lives in its loader and further pages in
 * _extraEntries, with _pagingGeneration keeping a late page out of a list that refresh() has
 * restarted.
 */
#include "features/growth/presentation/growth_landing_page.h"

#include "app/platform/ui_task.h"
#include "app/shell/app_snack_bar.h"
#include "app/theme_service.h"
#include "features/growth/presentation/growth_literary_emblem.h"
#include "l10n/localization_runtime.h"
#include "l10n/retranslate.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_progress_ring.h"

#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace inkvale {

namespace {

constexpr QLatin1StringView growthSource{"GrowthLandingPage"};

// Read anew at each call. Colours end up fixed in pixmaps, palettes and style sheets, so widgets
// already built do not follow a theme change; the page rebuilds them.
const AppColorScheme &scheme() { return ThemeService::instance()->theme().scheme; }

QLabel *growthLabel(const QString &text, const char *style, const QString &name = {}) {
    auto *label = new QLabel(text);
    // Server keys may come back as themselves; nothing here is markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setProperty("appText", QLatin1String(style));
    if (!name.isEmpty()) label->setObjectName(name);
    return label;
}

void tint(QLabel *label, const QColor &color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

void bold(QLabel *label, QFont::Weight weight = QFont::Bold) {
    QFont font = label->font();
    font.setWeight(weight);
    label->setFont(font);
}

QFrame *flatCard(const QString &name) {
    auto *card = new QFrame;
    card->setObjectName(name);
    card->setProperty("appCard", true);
    // The selector names this one frame. A plain QFrame rule would also reach the labels inside,
    // since QLabel is a QFrame, and draw the border around each of them.
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 16px; }")
                            .arg(name, ThemeService::instance()->theme().tokens.cardSurface.name(QColor::HexArgb), scheme().outlineVariant.name(QColor::HexArgb)));
    return card;
}

QFrame *divider() {
    auto *line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(scheme().outlineVariant.name(QColor::HexArgb)));
    return line;
}

QLabel *iconLabel(const QString &icon, int size, const QColor &color) {
    auto *label = new QLabel;
    label->setPixmap(sharedLineIcon(icon, color, size).pixmap(size, size));
    label->setFixedSize(size, size);
    return label;
}

QString text(const char *key, const QHash<QString, QString> &named = {}) { return appText(QLatin1String(key), named); }

QPushButton *outlinedButton(const QString &label, const QString &name) {
    auto *button = new QPushButton(label);
    button->setObjectName(name);
    button->setAccessibleName(label);
    button->setProperty("appButton", QStringLiteral("outlined"));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

GrowthLandingPage::GrowthLandingPage(QWidget *parent) : SharedFeatureScaffold(720, parent) {
    setObjectName(QStringLiteral("growth-landing-page"));
    // Lets the page itself take the focus by click or Tab, so that F5 arrives in keyPressEvent().
    setFocusPolicy(Qt::StrongFocus);
    // The provider is asked inside the fetch, not here, so each reload uses the repository
    // installed at that time. If none is installed, the exception it throws is caught by the
    // loader and shown as a failed load.
    _summary = new GrowthSummaryLoader([] { return growthRepositoryProvider()->fetchMe(); }, this);
    _ledger = new GrowthLedgerLoader([] { return growthRepositoryProvider()->fetchLedger(std::nullopt); }, this);
    _rules = new GrowthRulesLoader([] { return growthRepositoryProvider()->fetchRules(); }, this);
    // The summary has its own handler because a rise in level must be noticed; the other two
    // loaders just cause a redraw.
    connect(_summary, &GrowthLoaderBase::changed, this, [this] { _onSummaryChanged(); });
    connect(_ledger, &GrowthLoaderBase::changed, this, [this] { _render(); });
    connect(_rules, &GrowthLoaderBase::changed, this, [this] { _render(); });
    _refreshAction = addAction(QStringLiteral("growth-refresh"), QStringLiteral("restart"), [this] { detachTask(this, refresh(), growthSource); });
    connectRetranslate(this, [this] { _render(); });
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] { _render(); });
    // Drawn before the fetches start, so the page opens with the loading ring. The signals are
    // already connected by then, and no result can arrive unheard.
    _render();
    _summary->invalidate();
    _ledger->invalidate();
    _rules->invalidate();
}

GrowthLandingPage::~GrowthLandingPage() = default;

std::optional<QString> GrowthLandingPage::cursorInForce() const {
    // Once a further page has loaded, its cursor counts even when it is none, which marks the end
    // of the list. Falling back to the first page's cursor would offer the second page again.
    if (_moreLoaded) return _extraCursor;
    const std::optional<std::optional<GrowthLedgerPage>> &first = _ledger->value();
    if (first && *first) return (*first)->nextCursor;
    return std::nullopt;
}

QList<GrowthLedgerEntry> GrowthLandingPage::historyRows() const {
    QList<GrowthLedgerEntry> rows;
    const std::optional<std::optional<GrowthLedgerPage>> &first = _ledger->value();
    // The outer optional says whether a fetch has succeeded, the inner one whether growth is
    // available; both must hold before there are rows to read.
    if (first && *first) rows = (*first)->items;
    rows += _extraEntries;
    return rows;
}

// Tries ISO with milliseconds, then without. A text neither form can read is returned as it came,
// so the row still shows something. A time with an offset is converted to the device's time zone.
QString GrowthLandingPage::formatOccurredAt(const QString &occurredAt) {
    QDateTime when = QDateTime::fromString(occurredAt, Qt::ISODateWithMs);
    if (!when.isValid()) when = QDateTime::fromString(occurredAt, Qt::ISODate);
    if (!when.isValid()) return occurredAt;
    const QDateTime local = when.toLocalTime();
    // The page's language decides the date's form; the platform's clock setting the hours'.
    const LocalizationRuntime *runtime = LocalizationRuntime::current();
    const QLocale locale = runtime && !runtime->currentLocale().isEmpty() ? QLocale(runtime->currentLocale()) : QLocale();
    // A capital H in the platform's short time format stands for a 24-hour clock. Otherwise the
    // page language's own short form is used.
    const QString timeFormat = QLocale::system().timeFormat(QLocale::ShortFormat).contains(QLatin1Char('H'))
                                   ? QStringLiteral("HH:mm")
                                   : locale.timeFormat(QLocale::ShortFormat);
    // The short date with the whole year: "12/31/2026", not "12/31/26".
    QString dateFormat = locale.dateFormat(QLocale::ShortFormat);
    // The test keeps a format that has the long year already from being widened: in "yyyy" both
    // pairs would be replaced and leave eight letters. "M/d/yy" becomes "M/d/yyyy".
    if (!dateFormat.contains(QLatin1String("yyyy"))) dateFormat.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return locale.toString(local.date(), dateFormat) + QLatin1Char(' ') + locale.toString(local.time(), timeFormat);
}

// Drops the extra pages and fetches the three parts again. Loaded values stay in their loaders
// meanwhile, so the page keeps showing the old summary, rules and first ledger page until the new
// ones arrive.
UiTask<> GrowthLandingPage::refresh() {
    // Makes a loadMore() still waiting discard its page. That call then returns without touching
    // any state, which is why _loadingMore has to be cleared here; left true, it would block
    // further paging.
    _pagingGeneration.invalidate();
    _extraEntries.clear();
    _extraCursor.reset();
    _moreLoaded = false;
    _loadingMore = false;
    _loadMoreFailure.reset();
    _render();
    // All three start at once; each section shows its own outcome.
    QCoro::Task<> summary = _summary->reload();
    QCoro::Task<> ledger = _ledger->reload();
    QCoro::Task<> rules = _rules->reload();
    // A QCoro task runs from the moment it is called, so these lines merely wait for work already
    // begun. A failed fetch stays in its loader and is not thrown here, so it does not cut the
    // other waits short.
    co_await summary;
    co_await ledger;
    co_await rules;
}

// Appends the ledger page behind the cursor. The cursor is taken by value because _render() below
// may replace the button whose handler supplied it. On failure the rows and the cursor in force
// stay as they are, so the same step can be tried again.
UiTask<> GrowthLandingPage::loadMore(QString cursor) {
    // One page at a time: a second call while one is waiting would fetch the same cursor twice.
    if (_loadingMore || cursor.isEmpty()) co_return;
    // Noted before the wait and compared after it, to tell whether refresh() ran in between.
    const quint64 generation = _pagingGeneration.current();
    _loadingMore = true;
    _loadMoreFailure.reset();
    _render();
    std::optional<GrowthLedgerPage> page;
    bool failed = false;
    try {
        // The local pointer keeps this repository alive across the wait, even if another one is
        // installed meanwhile.
        const std::shared_ptr<GrowthRepository> repository = growthRepositoryProvider();
        const std::optional<QString> asked = cursor;
        page = co_await repository->fetchLedger(asked);
    } catch (...) {
        failed = true;
    }
    // A refresh meanwhile started the list again: this page belongs to the old one.
    if (!_pagingGeneration.isCurrent(generation)) co_return;
    if (failed) {
        // A text key, not the text: _buildHistory() looks it up at each drawing, so the message
        // follows a language change.
        _loadMoreFailure = QStringLiteral("growth.loadFailed");
    } else if (!page) {
        _loadMoreFailure = QStringLiteral("growth.unavailable");
    } else {
        // Holds the ids of the first page and the extra pages alike. With a and b on screen, a
        // page of b, c, c adds c once; the insert in the loop catches repeats within the page
        // itself.
        QSet<QString> seen;
        for (const GrowthLedgerEntry &entry : historyRows()) seen.insert(entry.id);
        for (const GrowthLedgerEntry &entry : page->items) {
            if (seen.contains(entry.id)) continue;
            seen.insert(entry.id);
            _extraEntries << entry;
        }
        // Taken over even if each row was a repeat, so the next step moves on and does not ask for
        // this page again.
        _extraCursor = page->nextCursor;
        _moreLoaded = true;
    }
    _loadingMore = false;
    _render();
}

void GrowthLandingPage::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_F5) {
        detachTask(this, refresh(), growthSource);
        return;
    }
    SharedFeatureScaffold::keyPressEvent(event);
}

// Announces a higher level when two successive results both carry a summary. A step from 4 to 5 is
// announced; the first load is not, nor is 4, then a failed load, then 5, because a failure
// empties the loader's value and with it _lastSummary.
void GrowthLandingPage::_onSummaryChanged() {
    const std::optional<std::optional<GrowthSummary>> &value = _summary->value();
    const std::optional<GrowthSummary> next = value ? *value : std::nullopt;
    const std::optional<GrowthSummary> previous = _lastSummary;
    _lastSummary = next;
    _render();
    if (!previous || !next || next->level <= previous->level) return;
    const int level = next->level;
    const QPointer<GrowthLandingPage> self(this);
    // Waits for the event loop to come round, so the notice appears after the redraw has been
    // dealt with. If the page is hidden by then, the notice is dropped, not postponed.
    QTimer::singleShot(0, this, [self, level] {
        if (!self || !self->isVisible()) return;
        AppSnackBar::show(self, text("growth.levelUp", {{QStringLiteral("level"), QString::number(level)}}));
    });
}

// Rebuilds the page from the loaders and the paging fields, so these must be up to date before the
// call. Title and action label are set again too, since the language may have changed.
void GrowthLandingPage::_render() {
    setTitle(text("growth.title"));
    // The page itself takes the keyboard (F5 looks again): read out by its title.
    setAccessibleName(text("growth.title"));
    setActionLabel(_refreshAction, text("growth.retry"));
    setContent(_body());
}

// The order of the tests matters: no failure and no first load together mean that the loader has a
// value, and that makes the dereferences further down valid. _buildRules() and _buildHistory()
// rely on the same order.
QWidget *GrowthLandingPage::_body() {
    if (_summary->failure()) {
        _failureTrace = formatGrowthFailure(QStringLiteral("page.summary"), _summary->failure());
        // Fetches the summary alone again. Rules and ledger keep whatever they have loaded and
        // appear as soon as the summary succeeds.
        return _emptyState(text("growth.loadFailed"), [this] { _summary->invalidate(); });
    }
    if (_summary->isFirstLoad()) {
        auto *holder = new QWidget;
        auto *row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 120, 0, 0);
        auto *ring = new SharedProgressRing(32, scheme().primary);
        ring->setObjectName(QStringLiteral("growth-loading"));
        row->addWidget(ring, 0, Qt::AlignCenter);
        return holder;
    }
    // The fetch succeeded but growth is not available here, so no retry is offered: an empty
    // function leaves the button out.
    if (!*_summary->value()) return _emptyState(text("growth.unavailable"), nullptr);
    const GrowthSummary &summary = **_summary->value();
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 24);
    layout->setSpacing(14);
    layout->addWidget(_heroCard(summary));
    layout->addWidget(_weeklyCard(summary));
    layout->addWidget(_sectionTitle(text("growth.rulesTitle"), QStringLiteral("openBook")));
    layout->addWidget(_buildRules());
    layout->addWidget(_sectionTitle(text("growth.historyTitle"), QStringLiteral("history")));
    layout->addWidget(_buildHistory());
    return column;
}

QWidget *GrowthLandingPage::_heroCard(const GrowthSummary &summary) {
    QFrame *card = flatCard(QStringLiteral("growth-hero-card"));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    auto *top = new QHBoxLayout;
    top->setSpacing(16);
    top->addWidget(new GrowthLiteraryEmblem(summary.level, 76), 0, Qt::AlignTop);
    auto *names = new QVBoxLayout;
    names->setSpacing(4);
    QLabel *path = growthLabel(text("growth.literaryPath"), "labelMedium", QStringLiteral("growth-hero-path"));
    QFont spaced = path->font();
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    path->setFont(spaced);
    tint(path, scheme().onSurfaceVariant);
    names->addWidget(path);
    QLabel *title = growthLabel(appText(summary.levelTitleKey), "titleLarge", QStringLiteral("growth-hero-title"));
    bold(title);
    // Room for two lines of text; a longer title does not stretch the card any further.
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 4);
    names->addWidget(title);
    // The 20 matches the highest level GrowthSummary::tryParse() accepts, so the two have to
    // change together.
    QLabel *levels = growthLabel(QStringLiteral("LV%1 / LV20").arg(summary.level), "bodyMedium", QStringLiteral("growth-hero-level"));
    tint(levels, scheme().onSurfaceVariant);
    names->addWidget(levels);
    top->addLayout(names, 1);
    layout->addLayout(top);

    QLabel *total = growthLabel(text("growth.totalXp", {{QStringLiteral("xp"), QString::number(summary.xpTotal)}}),
                                "headlineSmall", QStringLiteral("growth-hero-total"));
    bold(total);
    layout->addWidget(total);

    const double progress = summary.levelProgress();
    auto *bar = new QProgressBar;
    bar->setObjectName(QStringLiteral("growth-hero-progress"));
    bar->setRange(0, 1000);
    // A thousand steps make the bar finer than the percentage beside it: 0.256 sets the bar to
    // 256, while the text computes floor(25.6 + 0.5) and says 26.
    bar->setValue(int(std::lround(progress * 1000)));
    bar->setTextVisible(false);
    bar->setFixedHeight(7);
    // The texts go by xpToNextLevel, and isTopLevel() being false is what allows it to be
    // dereferenced below. The bar's fill depends on nextLevelXpTotal, which the server sends as a
    // separate field.
    const QString valueText = summary.isTopLevel()
                                  ? text("growth.maxLevel")
                                  : text("growth.progressPercent", {{QStringLiteral("percent"), QString::number(int(std::floor(progress * 100 + 0.5)))}});
    bar->setAccessibleName(text("growth.progress"));
    // The bar draws no text of its own, so the percentage reaches assistive tools through this
    // description.
    bar->setAccessibleDescription(valueText);
    bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 3px; }"
                                      " QProgressBar::chunk { background: %2; border-radius: 3px; }")
                           .arg(scheme().surfaceContainerHigh.name(QColor::HexArgb), scheme().primary.name()));
    layout->addWidget(bar);
    QLabel *under = growthLabel(summary.isTopLevel()
                                    ? text("growth.maxLevel")
                                    : text("growth.toNext", {{QStringLiteral("xp"), QString::number(*summary.xpToNextLevel)}}),
                                "bodySmall", QStringLiteral("growth-hero-next"));
    tint(under, scheme().onSurfaceVariant);
    layout->addWidget(under);
    return card;
}

QWidget *GrowthLandingPage::_weeklyCard(const GrowthSummary &summary) {
    QFrame *card = flatCard(QStringLiteral("growth-weekly-card"));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(18, 14, 18, 14);
    row->setSpacing(12);
    row->addWidget(iconLabel(QStringLiteral("pencil"), 22, scheme().primary));
    row->addWidget(growthLabel(text("growth.weeklyTitle"), "bodyLarge"), 1);
    // Seven days may sum to less than zero, for which the parser allows a negative number, so the
    // sign is written out. Without wrapping the amount stays on one line.
    QLabel *xp = growthLabel(growthSignedXp(summary.recentSevenDaysXp), "titleMedium", QStringLiteral("growth-weekly-xp"));
    xp->setWordWrap(false);
    bold(xp);
    tint(xp, scheme().primary);
    row->addWidget(xp);
    return card;
}

QWidget *GrowthLandingPage::_sectionTitle(const QString &title, const QString &icon) {
    auto *holder = new QWidget;
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(4, 6, 4, 0);
    row->setSpacing(8);
    row->addWidget(iconLabel(icon, 19, scheme().primary));
    QLabel *label = growthLabel(title, "titleMedium");
    bold(label);
    row->addWidget(label, 1);
    return holder;
}

QWidget *GrowthLandingPage::_loadingCard(const QString &name) {
    QFrame *card = flatCard(name);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 24, 16, 24);
    row->addWidget(new SharedProgressRing(22, scheme().primary), 0, Qt::AlignCenter);
    return card;
}

// A card with a centred message, used by both the rules and the history section. The given name
// also forms the names of the text and the button, as in "growth-rules-message-retry". An empty
// retry function, which is what nullptr becomes, leaves the button out.
QWidget *GrowthLandingPage::_sectionMessage(const QString &name, const QString &message, std::function<void()> retry) {
    QFrame *card = flatCard(name);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 18, 16, 18);
    column->setSpacing(10);
    QLabel *label = growthLabel(message, "bodyMedium", name + QStringLiteral("-text"));
    label->setAlignment(Qt::AlignCenter);
    tint(label, scheme().onSurfaceVariant);
    column->addWidget(label);
    if (retry) {
        QPushButton *button = outlinedButton(text("growth.retry"), name + QStringLiteral("-retry"));
        connect(button, &QPushButton::clicked, this, [retry] { retry(); });
        column->addWidget(button, 0, Qt::AlignCenter);
    }
    return card;
}

QWidget *GrowthLandingPage::_emptyState(const QString &message, std::function<void()> retry) {
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("growth-empty-state"));
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(24, 96, 24, 24);
    column->setSpacing(14);
    column->addWidget(iconLabel(QStringLiteral("openBook"), 48, scheme().primary), 0, Qt::AlignCenter);
    QLabel *label = growthLabel(message, "bodyLarge", QStringLiteral("growth-empty-text"));
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
    if (retry) {
        QPushButton *button = outlinedButton(text("growth.retry"), QStringLiteral("growth-empty-retry"));
        connect(button, &QPushButton::clicked, this, [retry] { retry(); });
        column->addWidget(button, 0, Qt::AlignCenter);
    }
    return holder;
}

QWidget *GrowthLandingPage::_buildRules() {
    if (_rules->failure()) {
        // _failureTrace holds one line only. History is built after the rules, so if both fail in
        // the same drawing the ledger's line is the one that remains.
        _failureTrace = formatGrowthFailure(QStringLiteral("section.rules"), _rules->failure());
        return _sectionMessage(QStringLiteral("growth-rules-message"), text("growth.loadFailed"), [this] { _rules->invalidate(); });
    }
    if (_rules->isFirstLoad()) return _loadingCard(QStringLiteral("growth-rules-loading"));
    if (!*_rules->value()) return _sectionMessage(QStringLiteral("growth-rules-message"), text("growth.unavailable"), nullptr);
    QList<GrowthRule> shown;
    for (const GrowthRule &rule : **_rules->value()) {
        // Of three rules, enabled with 10 XP, enabled with 0 and disabled with 5, just the first
        // is shown. If nothing passes, the section says so in place of an empty card.
        if (rule.enabled && rule.xp > 0) shown << rule;
    }
    if (shown.isEmpty()) return _sectionMessage(QStringLiteral("growth-rules-message"), text("growth.rulesEmpty"), nullptr);
    QFrame *card = flatCard(QStringLiteral("growth-rules-card"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(0);
    for (int index = 0; index < shown.size(); ++index) {
        if (index > 0) column->addWidget(divider());
        column->addWidget(_ruleRow(shown.at(index)));
    }
    return card;
}

QWidget *GrowthLandingPage::_ruleRow(const GrowthRule &rule) {
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("growth-rule-row"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(12);
    layout->addWidget(growthLabel(appText(rule.descriptionKey), "bodyMedium", QStringLiteral("growth-rule-description")), 1);
    auto *end = new QVBoxLayout;
    end->setSpacing(2);
    // The fixed plus is right because _buildRules() lets through no rule below 1 XP.
    QLabel *xp = growthLabel(QStringLiteral("+%1 XP").arg(rule.xp), "titleSmall", QStringLiteral("growth-rule-xp"));
    xp->setAlignment(Qt::AlignRight);
    bold(xp);
    tint(xp, scheme().primary);
    end->addWidget(xp);
    // A rule without a cap gets no second line. One per day has its own wording, while other caps
    // put their number into the shared text.
    if (rule.maxPerUtcDay) {
        const QString cap = *rule.maxPerUtcDay == 1
                                ? text("growth.dailyCapOne")
                                : text("growth.dailyCap", {{QStringLiteral("count"), QString::number(*rule.maxPerUtcDay)}});
        QLabel *capLabel = growthLabel(cap, "bodySmall", QStringLiteral("growth-rule-cap"));
        capLabel->setAlignment(Qt::AlignRight);
        capLabel->setMaximumHeight(capLabel->fontMetrics().lineSpacing() * 2 + 2);
        tint(capLabel, scheme().onSurfaceVariant);
        end->addWidget(capLabel);
    }
    layout->addLayout(end);
    return row;
}

QWidget *GrowthLandingPage::_buildHistory() {
    if (_ledger->failure()) {
        _failureTrace = formatGrowthFailure(QStringLiteral("section.ledger"), _ledger->failure());
        return _sectionMessage(QStringLiteral("growth-history-message"), text("growth.loadFailed"), [this] { _ledger->invalidate(); });
    }
    if (_ledger->isFirstLoad()) return _loadingCard(QStringLiteral("growth-history-loading"));
    if (!*_ledger->value()) return _sectionMessage(QStringLiteral("growth-history-message"), text("growth.unavailable"), nullptr);
    const QList<GrowthLedgerEntry> rows = historyRows();
    if (rows.isEmpty()) return _sectionMessage(QStringLiteral("growth-history-message"), text("growth.historyEmpty"), nullptr);
    // Taken once, so the retry card and the button below ask for the same page. An empty cursor
    // counts as none, just as loadMore() would ignore it.
    const std::optional<QString> cursor = cursorInForce();
    const bool hasCursor = cursor && !cursor->isEmpty();

    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    QFrame *card = flatCard(QStringLiteral("growth-history-card"));
    auto *list = new QVBoxLayout(card);
    list->setContentsMargins(0, 4, 0, 4);
    list->setSpacing(0);
    for (int index = 0; index < rows.size(); ++index) {
        if (index > 0) list->addWidget(divider());
        list->addWidget(_ledgerRow(rows.at(index)));
    }
    column->addWidget(card);
    // The rows already loaded stay above this card. The cursor did not move when the load failed,
    // so retrying asks for the very page that is missing.
    if (_loadMoreFailure) {
        std::function<void()> retry;
        if (hasCursor) retry = [this, next = *cursor] { detachTask(this, loadMore(next), growthSource); };
        column->addWidget(_sectionMessage(QStringLiteral("growth-load-more-failure"), appText(*_loadMoreFailure), retry));
    }
    if (hasCursor) {
        // While a page is on its way the ring takes the place of the label. The button is then
        // disabled against a second press, keeps its accessible name for screen readers and has a
        // minimum width, as there is no text left to give it one.
        QPushButton *more = outlinedButton(_loadingMore ? QString() : text("growth.loadMore"), QStringLiteral("growth-load-more"));
        more->setAccessibleName(text("growth.loadMore"));
        more->setEnabled(!_loadingMore);
        if (_loadingMore) {
            auto *spin = new QHBoxLayout(more);
            spin->setContentsMargins(0, 0, 0, 0);
            spin->addWidget(new SharedProgressRing(16, scheme().primary), 0, Qt::AlignCenter);
            more->setMinimumWidth(96);
        }
        // The handler carries the cursor of this drawing. After a page has loaded, _render()
        // builds a new button with the next cursor, or none at the end of the list.
        connect(more, &QPushButton::clicked, this, [this, next = *cursor] { detachTask(this, loadMore(next), growthSource); });
        column->addWidget(more, 0, Qt::AlignCenter);
    }
    return holder;
}

QWidget *GrowthLandingPage::_ledgerRow(const GrowthLedgerEntry &entry) {
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("growth-ledger-row"));
    // Ties the widget to its ledger entry, since the id does not appear in any of the row's texts.
    row->setProperty("entryId", entry.id);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *description = growthLabel(appText(entry.descriptionKey), "bodyMedium", QStringLiteral("growth-ledger-description"));
    bold(description, QFont::DemiBold);
    texts->addWidget(description);
    QLabel *when = growthLabel(formatOccurredAt(entry.occurredAt), "bodySmall", QStringLiteral("growth-ledger-time"));
    tint(when, scheme().onSurfaceVariant);
    texts->addWidget(when);
    // A reversed entry keeps its place and its own XP amount; the extra line alone marks it.
    if (entry.reversed) {
        QLabel *reversed = growthLabel(text("growth.reversed"), "bodySmall", QStringLiteral("growth-ledger-reversed"));
        tint(reversed, scheme().error);
        texts->addWidget(reversed);
    }
    layout->addLayout(texts, 1);
    QLabel *xp = growthLabel(growthSignedXp(entry.xpDelta), "titleSmall", QStringLiteral("growth-ledger-xp"));
    xp->setWordWrap(false);
    bold(xp);
    // Only a loss takes the error colour; a change of zero looks like a gain but reads "0 XP"
    // without a sign.
    tint(xp, entry.xpDelta < 0 ? scheme().error : scheme().primary);
    layout->addWidget(xp);
    return row;
}

} // namespace inkvale
