/*
 * Two widgets fetch a growth summary in a coroutine and rebuild their child widgets from it. A
 * load takes a number from its widget's generation counter, and once the fetch ends it stores and
 * renders the result only if that number is still current, so a slow answer for earlier inputs
 * cannot replace a newer one. Rendering without a summary hides the widget, which makes loading,
 * failure and an empty answer look alike. A language change renders again from the summary already
 * held, without a fetch.
 */
#include "features/growth/presentation/growth_previews.h"

#include "app/platform/app_foreground_notifier.h"
#include "app/platform/ui_task.h"
#include "app/shell/app_sheet.h"
#include "app/theme_service.h"
#include "features/growth/presentation/growth_level_badge.h"
#include "features/growth/presentation/growth_literary_emblem.h"
#include "l10n/localization_runtime.h"
#include "l10n/retranslate.h"
#include "shared/presentation/shared_line_icons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace inkvale {

namespace {

constexpr QLatin1StringView previewSource{"GrowthMinePreview"};

// Asks the theme service at every call, so a render that follows a theme change picks up the new
// colours.
const AppColorScheme &previewScheme() { return ThemeService::instance()->theme().scheme; }


} // namespace

// The widget starts hidden and begins its first load at once. Returning to the foreground fetches
// again, while a language or theme change only rebuilds from the held summary. The connection made
// with `this` as context ends with the widget.
GrowthMinePreview::GrowthMinePreview(std::shared_ptr<GrowthRepository> repository, QString userId, OnTap onTap, QWidget *parent)
    : QWidget(parent), _repository(std::move(repository)), _userId(std::move(userId)), _onTap(std::move(onTap)) {
    setObjectName(QStringLiteral("growth-mine-preview"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setVisible(false);
    connect(AppForegroundNotifier::shared(), &AppForegroundNotifier::resumed, this, [this] { reload(); });
    connectRetranslate(this, [this] { _render(); });
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] { _render(); });
    reload();
}

void GrowthMinePreview::setInputs(std::shared_ptr<GrowthRepository> repository, QString userId) {
    // Repositories are compared by pointer, so another repository object loads again even for the
    // same user.
    if (repository == _repository && userId == _userId) return;
    _repository = std::move(repository);
    _userId = std::move(userId);
    reload();
}

// Taking the next generation outdates any load still waiting for its answer.
void GrowthMinePreview::reload() { detachTask(this, _load(_generation.next()), previewSource); }

UiTask<> GrowthMinePreview::_load(quint64 generation) {
    // The copy keeps the repository alive through the fetch, even if setInputs() replaces the
    // member meanwhile.
    const std::shared_ptr<GrowthRepository> repository = _repository;
    std::optional<GrowthSummary> summary;
    bool failed = false;
    try {
        if (repository) summary = co_await repository->fetchMe();
    } catch (...) {
        failed = true;
    }
    // Only the newest fetch is shown.
    if (!_generation.isCurrent(generation)) co_return;
    // A failed refresh also clears a summary shown earlier, so the entry disappears instead of
    // keeping old numbers.
    _summary = failed ? std::nullopt : summary;
    _render();
}

UiTask<> GrowthMinePreview::tap() {
    // The copy lives in the coroutine frame, so the callback and its captures outlast the wait
    // below. Without a callback a tap only reloads; if the callback throws, the reload is skipped.
    const OnTap onTap = _onTap;
    if (onTap) co_await onTap();
    reload();
}

QString GrowthMinePreview::progressText() const {
    if (!_summary) return {};
    if (_summary->isTopLevel()) return appText(QStringLiteral("growth.maxLevel"));
    // The range is the width of the current level, not a total: with level totals of 300 and 500
    // it is 200, and 50 XP into the level reads as 50 of 200. Without a next total it is 0.
    const qint64 range = _summary->nextLevelXpTotal ? *_summary->nextLevelXpTotal - _summary->currentLevelXpTotal : 0;
    return appText(QStringLiteral("growth.progressFraction"),
                   {{QStringLiteral("current"), QString::number(_summary->xpIntoLevel)}, {QStringLiteral("range"), QString::number(range)}});
}

// Rebuilds everything below `_content`. Deleting that widget also deletes the entry and the bar,
// so their pointers are cleared with it, and callers must not keep what entry() or bar() returned
// across a render.
void GrowthMinePreview::_render() {
    delete _content;
    _content = nullptr;
    _entry = nullptr;
    _bar = nullptr;
    if (!_summary) {
        setVisible(false);
        return;
    }
    const GrowthSummary &summary = *_summary;
    _content = new QWidget(this);
    layout()->addWidget(_content);
    auto *column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(4);
    auto *line = new QFrame(_content);
    line->setFixedHeight(1);
    QColor lineColor = previewScheme().outlineVariant;
    lineColor.setAlphaF(0.75);
    // HexArgb keeps the alpha set above; the default form of name() would drop it and paint an
    // opaque line.
    line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(lineColor.name(QColor::HexArgb)));
    auto *inset = new QHBoxLayout;
    inset->setContentsMargins(18, 0, 18, 0);
    inset->addWidget(line);
    column->addLayout(inset);

    _entry = new QPushButton(_content);
    _entry->setObjectName(QStringLiteral("mine-growth-entry"));
    _entry->setCursor(Qt::PointingHandCursor);
    _entry->setFlat(true);
    QColor hover = previewScheme().onSurface;
    hover.setAlphaF(0.06);
    // The selector matches the object name set above, which keeps this style off other buttons;
    // both must change together.
    _entry->setStyleSheet(QStringLiteral("QPushButton#mine-growth-entry { border: none; border-radius: 12px; text-align: left; }"
                                         " QPushButton#mine-growth-entry:hover { background: %1; }")
                              .arg(hover.name(QColor::HexArgb)));
    auto *row = new QHBoxLayout(_entry);
    row->setContentsMargins(12, 6, 8, 6);
    row->setSpacing(12);
    const QString title = appText(summary.levelTitleKey);
    auto *badge = new GrowthLevelBadge(summary.level, title, nullptr, true, _entry);
    // Mouse events pass through the badge to the button around it, so the whole row acts as one
    // target. The bar, numbers and chevron below do the same.
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The badge keeps its title whole where the row has room; the bar takes what is left.
    badge->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    row->addWidget(badge);
    auto *progress = new QVBoxLayout;
    progress->setSpacing(4);
    _bar = new QProgressBar(_entry);
    _bar->setObjectName(QStringLiteral("mine-growth-progress"));
    // QProgressBar takes integers, so the fraction is shown in thousandths: 0.4567 becomes 457. A
    // value outside the range would be ignored.
    _bar->setRange(0, 1000);
    _bar->setValue(int(std::lround(summary.levelProgress() * 1000)));
    _bar->setTextVisible(false);
    _bar->setFixedHeight(4);
    _bar->setAccessibleName(appText(QStringLiteral("growth.progress")));
    _bar->setAttribute(Qt::WA_TransparentForMouseEvents);
    _bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 2px; }"
                                       " QProgressBar::chunk { background: %2; border-radius: 2px; }")
                            .arg(previewScheme().surfaceContainerHigh.name(QColor::HexArgb), previewScheme().primary.name()));
    progress->addWidget(_bar);
    auto *numbers = new QLabel(progressText(), _entry);
    numbers->setObjectName(QStringLiteral("mine-growth-numbers"));
    numbers->setTextFormat(Qt::PlainText);
    numbers->setWordWrap(true);
    // Caps the wrapped text at two lines: a line spacing of 16 gives 16 * 2 + 2 = 34 pixels.
    numbers->setMaximumHeight(numbers->fontMetrics().lineSpacing() * 2 + 2);
    numbers->setProperty("appText", QStringLiteral("bodySmall"));
    numbers->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette muted = numbers->palette();
    muted.setColor(QPalette::WindowText, previewScheme().onSurfaceVariant);
    numbers->setPalette(muted);
    progress->addWidget(numbers);
    row->addLayout(progress, 1);
    auto *chevron = new QLabel(_entry);
    chevron->setPixmap(sharedLineIcon(QStringLiteral("chevronRight"), previewScheme().onSurfaceVariant, 18).pixmap(18, 18));
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(chevron);
    // The button has no text of its own, so its accessible name is put together from the badge's
    // label and the numbers.
    _entry->setAccessibleName(badge->label() + QStringLiteral(", ") + progressText());
    _entry->setMinimumHeight(46);
    connect(_entry, &QPushButton::clicked, this, [this] { detachTask(this, tap(), previewSource); });
    column->addWidget(_entry);
    setVisible(true);
    // Emitted last, when the new entry is complete and visible; a render that hides the widget
    // returns earlier and emits nothing.
    emit rendered();
}

// Loads once here and again only when setInputs() brings a change.
GrowthPublicBadge::GrowthPublicBadge(std::shared_ptr<GrowthRepository> repository, QString userId, QWidget *parent)
    : QWidget(parent), _repository(std::move(repository)), _userId(std::move(userId)) {
    setObjectName(QStringLiteral("growth-public-badge"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    setVisible(false);
    connectRetranslate(this, [this] { _render(); });
    detachTask(this, _load(_generation.next()), QStringLiteral("GrowthPublicBadge"));
}

void GrowthPublicBadge::setInputs(std::shared_ptr<GrowthRepository> repository, QString userId) {
    if (repository == _repository && userId == _userId) return;
    _repository = std::move(repository);
    _userId = std::move(userId);
    detachTask(this, _load(_generation.next()), QStringLiteral("GrowthPublicBadge"));
}

UiTask<> GrowthPublicBadge::_load(quint64 generation) {
    // Both inputs are copied into the coroutine frame, so a setInputs() call during the fetch
    // cannot alter the request under way.
    const std::shared_ptr<GrowthRepository> repository = _repository;
    const QString userId = _userId;
    std::optional<GrowthPublicSummary> summary;
    try {
        if (repository) summary = co_await repository->fetchPublicSummary(userId);
    } catch (...) {
        summary.reset();
    }
    if (!_generation.isCurrent(generation)) co_return;
    _summary = summary;
    _render();
}

// Replaces the badge widget on each call, so a pointer from badge() is valid only until the next
// render.
void GrowthPublicBadge::_render() {
    delete _badge;
    _badge = nullptr;
    if (!_summary) {
        setVisible(false);
        return;
    }
    _badge = new GrowthLevelBadge(_summary->level, std::nullopt, [this] { detachTask(this, openSheet(), QStringLiteral("GrowthPublicBadge")); },
                                  true, this);
    // The cast holds because the constructor installs a QVBoxLayout; it is needed for the
    // addWidget() overload that takes an alignment.
    static_cast<QVBoxLayout *>(layout())->addWidget(_badge, 0, Qt::AlignLeft);
    setVisible(true);
}

// Does nothing before a summary has arrived. The sheet works on a copy, so a later load neither
// changes nor empties what it is built from.
UiTask<> GrowthPublicBadge::openSheet() {
    if (!_summary) co_return;
    const GrowthPublicSummary summary = *_summary;
    AppSheetConfig config;
    config.title = appText(QStringLiteral("growth.publicTitle"));
    config.maxWidth = 640;
    config.showDragHandle = true;
    config.showHeader = true;
    config.dismissible = true;
    config.dragEnabled = true;
    config.headerSpacing = 12;
    config.contentKey = QStringLiteral("growth-public-sheet");
    // Captures the summary by value and not the badge. The widgets made without a parent are
    // adopted by `content` as they join its layout.
    const AppSheet::Builder builder = [summary](AppSheetFrame &) -> QWidget * {
        auto *content = new QWidget;
        content->setObjectName(QStringLiteral("growth-public-sheet-content"));
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(20, 0, 20, 20);
        column->setSpacing(14);
        column->addWidget(new GrowthLiteraryEmblem(summary.level, 80), 0, Qt::AlignHCenter);
        column->addWidget(new GrowthLevelBadge(summary.level, appText(summary.levelTitleKey), nullptr, false), 0, Qt::AlignHCenter);
        auto *description = new QLabel(appText(QStringLiteral("growth.publicDescription")));
        description->setObjectName(QStringLiteral("growth-public-description"));
        description->setTextFormat(Qt::PlainText);
        description->setWordWrap(true);
        description->setProperty("appText", QStringLiteral("bodyMedium"));
        column->addWidget(description);
        return content;
    };
    QWidget *context = this;
    co_await AppSheet::show(context, config, builder);
}

} // namespace inkvale
