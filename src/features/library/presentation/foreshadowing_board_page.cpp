/*
 * Shows the foreshadowing entries of one work with audit notes, a status filter and buttons that
 * change an entry's status. The first show event, the refresh button and F5 start _refresh(),
 * which loads the board data, stores either the data or a failure text, and has _rebuild() replace
 * the whole content of the scroll area. Filter changes and dismissing the guide go straight to
 * _rebuild() and reuse the data already held. A status action works on its own copy of an entry,
 * asks through a dialog where needed, saves through the repository and refreshes only after the
 * save succeeded. Overlapping loads are told apart by a generation number, so only the newest one
 * may change what is shown.
 */
#include "features/library/presentation/foreshadowing_board_page.h"

#include "app/app_theme_tokens.h"
#include "app/diagnostics/app_diagnostics.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_preferences.h"
#include "app/platform/app_tasks.h"
#include "app/platform/ui_task.h"
#include "app/shell/app_snack_bar.h"
#include "app/theme_service.h"
#include "data/database/app_database.h"
#include "features/library/presentation/foreshadowing_board_dialogs.h"
#include "features/library/presentation/library_theme.h"
#include "features/reader/data/reader_local_state_repository.h"
#include "features/story/data/story_repository.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/one_time_page_notice_card.h"
#include "shared/presentation/shared_action_bar.h"
#include "shared/presentation/shared_app_button.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace inkvale {

namespace {

// Passed along with the page's detached tasks and error reports to say where they come from.
constexpr QLatin1StringView boardSource{"foreshadowing_board"};

QString boardText(QLatin1StringView key, const QHash<QString, QString> &named = {}) { return appText(QString(key), named); }

// Handed to boardLabel as a function, so the colour is looked up when it is applied and not when
// the label is made.
QColor boardErrorColor() { return ThemeService::instance()->theme().scheme.error; }

// A plain text label: titles, summaries and reasons come from the author, the reader and
// the model, and are never read as markup.
QLabel *boardLabel(const QString &text, const QString &key, SharedTextRole role, QWidget *parent,
                   std::function<QColor()> color = {}) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(key);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(sharedTextFont(role));
    // Without a colour function the label uses the muted text colour; a caller that wants emphasis
    // passes its own.
    if (!color) color = [] { return SharedSchemeColors::current().onSurfaceVariant; };
    // The stylesheet is built inside the callback because the scheme can change while the label
    // lives; a colour computed once out here would stay with the old theme.
    libraryFollowTheme(label, [label, color] { label->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(color()))); });
    return label;
}

// Text with a line limit, for titles and summaries of unknown length; boardLabel, by contrast,
// wraps without a limit. The colour is again a function that reads the current scheme.
SharedText *boardLines(const QString &text, const QString &key, SharedTextRole role, int weight, int lines, bool muted,
                       QWidget *parent) {
    auto *label = new SharedText(text, sharedTextFont(role, weight), QColor(), lines, parent);
    label->setObjectName(key);
    label->setColorSource([muted] {
        const SharedSchemeColors colors = SharedSchemeColors::current();
        return muted ? colors.onSurfaceVariant : colors.onSurface;
    });
    // The text's own width is ignored horizontally, so a long title takes the width the card
    // offers instead of forcing the card wider.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

// A card of the board: the surface colour in a rounded outline.
class BoardCard : public QWidget {
public:
    explicit BoardCard(const QString &key, QWidget *parent = nullptr) : QWidget(parent) {
        setObjectName(key);
        setAttribute(Qt::WA_StyledBackground, false);
        // paintEvent reads the scheme on each paint, so a repaint is all a theme change needs.
        libraryFollowTheme(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const SharedSchemeColors colors = SharedSchemeColors::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(colors.outlineVariant, 1));
        painter.setBrush(colors.surface);
        // A one-pixel pen is centred on its path. Moving the path in by half a pixel puts the
        // stroke on whole pixels inside the widget: a 100 by 40 card is outlined from 0.5 to 99.5
        // and from 0.5 to 39.5, and no edge is cut off.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    }
};

// The planted status leaves the switch and takes the return at the end, which is also the fallback
// for a value outside the enum. There is no default case, so a compiler can warn when a new status
// is not handled.
QString boardStatusLabel(ForeshadowingStatus status) {
    switch (status) {
    case ForeshadowingStatus::paidOff:
        return boardText(MessageKeys::foreshadowingPaidOff);
    case ForeshadowingStatus::abandoned:
        return boardText(MessageKeys::foreshadowingAbandoned);
    case ForeshadowingStatus::planted:
        break;
    }
    return boardText(MessageKeys::foreshadowingUnresolved);
}

// Each kind passes just the placeholders its message uses: an overdue item its title and count, a
// repeated thread the thread name and count. The names in the map have to match the placeholders
// in the localized messages.
QString boardAuditText(const ForeshadowingAuditItem &item) {
    const QString count = QString::number(item.count);
    switch (item.kind) {
    case ForeshadowingAuditKind::overdue:
        return boardText(MessageKeys::foreshadowingAuditOverdue, {{QStringLiteral("title"), item.title}, {QStringLiteral("count"), count}});
    case ForeshadowingAuditKind::chapterDeleted:
        return boardText(MessageKeys::foreshadowingAuditChapterDeleted, {{QStringLiteral("title"), item.title}});
    case ForeshadowingAuditKind::modelUnresolvedMissing:
        return boardText(MessageKeys::foreshadowingAuditModelUnresolved, {{QStringLiteral("text"), item.text}});
    case ForeshadowingAuditKind::modelResolvedButPlanted:
        return boardText(MessageKeys::foreshadowingAuditModelResolved,
                         {{QStringLiteral("title"), item.title}, {QStringLiteral("text"), item.text}});
    case ForeshadowingAuditKind::duplicateThread:
        return boardText(MessageKeys::foreshadowingAuditDuplicateThread,
                         {{QStringLiteral("thread"), item.thread}, {QStringLiteral("count"), count}});
    }
    // Reached only by a value outside the enum, which then gives a row without text.
    return QString();
}

// Fixed, untranslated names that become part of the buttons' object names, such as
// "foreshadowing-filter-paidOff". They stay the same in each language, unlike boardFilterLabel.
QString boardFilterName(ForeshadowingBoardFilter filter) {
    switch (filter) {
    case ForeshadowingBoardFilter::unresolved:
        return QStringLiteral("unresolved");
    case ForeshadowingBoardFilter::paidOff:
        return QStringLiteral("paidOff");
    case ForeshadowingBoardFilter::abandoned:
        return QStringLiteral("abandoned");
    case ForeshadowingBoardFilter::all:
        break;
    }
    return QStringLiteral("all");
}

QString boardFilterLabel(ForeshadowingBoardFilter filter) {
    switch (filter) {
    case ForeshadowingBoardFilter::unresolved:
        return boardText(MessageKeys::foreshadowingUnresolved);
    case ForeshadowingBoardFilter::paidOff:
        return boardText(MessageKeys::foreshadowingPaidOff);
    case ForeshadowingBoardFilter::abandoned:
        return boardText(MessageKeys::foreshadowingAbandoned);
    case ForeshadowingBoardFilter::all:
        break;
    }
    return boardText(MessageKeys::foreshadowingFilterAll);
}

} // namespace

// Opens the board as a route and finishes only when that page is destroyed, so a caller can await
// it and then act on what may have changed. Without a context or a router it returns at once.
QCoro::Task<> showForeshadowingBoardPage(QWidget *context, QString workId) {
    AppRouter *router = context ? AppRouter::of(context) : nullptr;
    if (!router) co_return;
    router->pushNamed(QStringLiteral("library-foreshadowing"), {{QStringLiteral("workId"), workId}});
    // The router owns the page; the guarded pointer notices if it goes away early.
    const QPointer<QWidget> page = router->currentPage();
    // If the current page is still the calling one, no new page was opened. Waiting would then
    // mean waiting for the caller's own destruction.
    if (!page || page == context) co_return;
    co_await qCoro(page.data(), &QObject::destroyed);
}

// The repository must not be null, because the reader state is built from its database and clock
// right here. That initialiser reads the member, not the parameter that has been moved from, so
// _repository has to be declared before _readerState in the class. Preferences may be null, in
// which case the shared ones are used.
ForeshadowingBoardPage::ForeshadowingBoardPage(std::shared_ptr<StoryRepository> repository, QString workId, bool embedded,
                                               std::shared_ptr<AppPreferences> preferences, QWidget *parent)
    : QWidget(parent), _repository(std::move(repository)),
      _readerState(std::make_shared<DatabaseReaderLocalStateRepository>(_repository->sharedDatabase(), _repository->clock())),
      _preferences(preferences ? std::move(preferences) : AppPreferences::shared()), _workId(std::move(workId)),
      _embedded(embedded) {
    setObjectName(QStringLiteral("foreshadowing-board-page"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("foreshadowing-board-bar"));
    auto *row = new QHBoxLayout(bar);
    // On its own the page needs a back button and a title. Embedded, the bar keeps only the
    // refresh button, pushed to the right by a stretch.
    if (!_embedded) {
        bar->setFixedHeight(56);
        row->setContentsMargins(8, 0, 8, 0);
        auto *back = new SharedAppBarBackButton([this] { _goBack(); }, std::nullopt, bar);
        back->setObjectName(QStringLiteral("foreshadowing-board-back"));
        back->setAccessibleName(back->toolTip());
        row->addWidget(back);
        auto *title = new QLabel(boardText(MessageKeys::foreshadowingBoardTitle), bar);
        title->setObjectName(QStringLiteral("foreshadowing-board-title"));
        title->setTextFormat(Qt::PlainText);
        title->setProperty("appText", QStringLiteral("titleLarge"));
        row->addWidget(title, 1);
    } else {
        row->setContentsMargins(12, 4, 8, 0);
        row->addStretch(1);
    }
    // Pull-to-refresh has no gesture here: a button and F5 stand in for it.
    _refreshButton = new QToolButton(bar);
    _refreshButton->setObjectName(QStringLiteral("foreshadowing-board-refresh"));
    _refreshButton->setAutoRaise(true);
    _refreshButton->setToolTip(boardText(MessageKeys::foreshadowingRefresh) + QStringLiteral(" (F5)"));
    _refreshButton->setAccessibleName(boardText(MessageKeys::foreshadowingRefresh));
    _refreshButton->setCursor(Qt::PointingHandCursor);
    sharedBindLineIcon(_refreshButton, QStringLiteral("restart"), [] { return SharedSchemeColors::current().onSurface; }, 20);
    connect(_refreshButton, &QToolButton::clicked, this, [this] { detachTask(this, _refresh(), boardSource); });
    row->addWidget(_refreshButton);
    outer->addWidget(bar);
    // The shortcut works only while the focus is in this page or one of its children, so an
    // embedded board leaves the key alone when the focus is elsewhere in the window.
    auto *refreshKey = new QShortcut(QKeySequence::Refresh, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(refreshKey, &QShortcut::activated, this, [this] { detachTask(this, _refresh(), boardSource); });

    _scroll = new QScrollArea(this);
    _scroll->setObjectName(QStringLiteral("foreshadowing-board-scroll"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(_scroll, 1);
    // Read before the first build, since _buildList decides by this flag whether to show the guide
    // card.
    _restoreGuideDismissed();
    _rebuild();
}

void ForeshadowingBoardPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Show events come again whenever the page is hidden and shown. Only the first one loads, so
    // returning to the page keeps the data and the filter; a page that is never shown starts no
    // load from here.
    if (_started) return;
    _started = true;
    detachTask(this, _refresh(), boardSource);
}

void ForeshadowingBoardPage::_restoreGuideDismissed() {
    // A preference that was never stored counts as not dismissed.
    _guideDismissed = _preferences->getBool(guideDismissedKey).value_or(false);
}

// The card disappears first and the choice is stored afterwards. If storing throws, the error is
// logged and the card stays hidden on this page, but a page created later may show it again
// because it reads the stored value.
void ForeshadowingBoardPage::_dismissGuide() {
    _guideDismissed = true;
    _rebuild();
    try {
        _preferences->setValue(guideDismissedKey, true);
        _preferences->sync();
    } catch (const std::exception &) {
        AppDiagnostics::logError(std::current_exception(), std::nullopt, boardSource);
    }
}

// Loads the board and shows the outcome. Each call takes a new generation number: if F5 is pressed
// during a load, the first call holds for example 4 and the second 5. When the first one resumes,
// 4 is no longer current, so it leaves without touching the state and without emitting
// loadFinished, even if it failed.
UiTask<> ForeshadowingBoardPage::_refresh() {
    const quint64 generation = _generation.next();
    _state = LoadState::loading;
    // Swaps the list for the progress bar straight away, which also removes the cards and buttons
    // that may have started this refresh.
    _rebuild();
    std::optional<ForeshadowingBoardData> data;
    // The exception is kept rather than handled in the catch block, so that the generation check
    // below comes before either outcome can change the page.
    std::exception_ptr failure;
    try {
        data = co_await loadForeshadowingBoard(_repository, _readerState, _workId);
    } catch (...) {
        failure = std::current_exception();
    }
    // A newer load runs: its result is the one shown.
    if (!_generation.isCurrent(generation)) co_return;
    if (failure) {
        reportDetachedFailure(failure, boardSource);
        _state = LoadState::failed;
        // Earlier data is left in _data, but the failed state is tested first in _rebuild(), so
        // the message is what appears.
        _failure = describeException(failure);
    } else {
        _state = LoadState::loaded;
        _data = std::move(data);
    }
    _rebuild();
    emit loadFinished();
}

void ForeshadowingBoardPage::_setFilter(ForeshadowingBoardFilter filter) {
    // Clicking the active filter again changes nothing, so the rebuild is skipped.
    if (_filter == filter) return;
    _filter = filter;
    _rebuild();
}

// Used both for choosing the cards and for counting in _buildFilter, which keeps the number on a
// button equal to the cards it leads to.
bool ForeshadowingBoardPage::_matchesFilter(ForeshadowingBoardFilter filter, const ForeshadowingEntry &entry) {
    switch (filter) {
    case ForeshadowingBoardFilter::unresolved:
        return entry.status == ForeshadowingStatus::planted;
    case ForeshadowingBoardFilter::paidOff:
        return entry.status == ForeshadowingStatus::paidOff;
    case ForeshadowingBoardFilter::abandoned:
        return entry.status == ForeshadowingStatus::abandoned;
    case ForeshadowingBoardFilter::all:
        break;
    }
    return true;
}

// Gives the chapter label, a dot and whether the quote's place in the text is known. An id missing
// from the loaded labels, for instance of a chapter that is gone, gets the "unknown chapter" text
// instead.
QString ForeshadowingBoardPage::_anchorLabel(const ForeshadowingBoardData &data, const std::optional<ForeshadowingAnchor> &anchor) {
    if (!anchor) return QString();
    const QString chapter = data.chapterLabels.contains(anchor->chapterId) ? data.chapterLabels.value(anchor->chapterId)
                                                                           : boardText(MessageKeys::foreshadowingChapterUnknown);
    // A position needs both ends; an anchor with a start but no end counts as missing.
    const bool located = anchor->startOffset.has_value() && anchor->endOffset.has_value();
    return chapter + QStringLiteral(" · ") +
           boardText(located ? MessageKeys::foreshadowingAnchorLocated : MessageKeys::foreshadowingAnchorMissing);
}

// Throws away the current content and builds one of four views: loading, failed, empty or the
// list. Nothing is updated in place, so any pointer to a widget inside the content is only good
// until the next call.
void ForeshadowingBoardPage::_rebuild() {
    const QPointer<QWidget> old = _scroll->takeWidget();
    // takeWidget() hands ownership back, so the old content must be deleted here. It is deferred
    // because this call can come from a click on a button inside that content, and deleting at
    // once would destroy the button while its signal is still being delivered.
    if (old) old->deleteLater();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("foreshadowing-board-content"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(12);
    if (_state == LoadState::loading) {
        auto *progress = new QProgressBar(content);
        progress->setObjectName(QStringLiteral("foreshadowing-board-loading"));
        // An empty range turns the bar into a busy indicator, as the length of a load is not
        // known.
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setFixedWidth(160);
        progress->setAccessibleName(boardText(MessageKeys::foreshadowingBoardTitle));
        column->addStretch(1);
        column->addWidget(progress, 0, Qt::AlignCenter);
        column->addStretch(1);
    } else if (_state == LoadState::failed) {
        column->setContentsMargins(32, 32, 32, 32);
        QLabel *error = boardLabel(_failure, QStringLiteral("foreshadowing-board-error"), SharedTextRole::bodyMedium, content);
        error->setAlignment(Qt::AlignCenter);
        column->addStretch(1);
        column->addWidget(error);
        column->addStretch(1);
    } else if (!_data || _data->isEmpty()) {
        // This branch takes both missing data and data that reports itself empty, so the list
        // branch below can dereference _data.
        auto *empty = new QWidget(content);
        empty->setObjectName(QStringLiteral("foreshadowing-board-empty"));
        auto *emptyColumn = new QVBoxLayout(empty);
        emptyColumn->setSpacing(10);
        auto *icon = new QLabel(empty);
        sharedBindLineIcon(icon, QStringLiteral("book"), [] { return SharedSchemeColors::current().onSurfaceVariant; }, 48);
        emptyColumn->addWidget(icon, 0, Qt::AlignHCenter);
        QLabel *title = boardLabel(boardText(MessageKeys::foreshadowingEmptyTitle), QStringLiteral("foreshadowing-empty-title"),
                                   SharedTextRole::titleMedium, empty, [] { return SharedSchemeColors::current().onSurface; });
        title->setAlignment(Qt::AlignCenter);
        emptyColumn->addWidget(title);
        QLabel *hint = boardLabel(boardText(MessageKeys::foreshadowingEmptyHint), QStringLiteral("foreshadowing-empty-hint"),
                                  SharedTextRole::bodyMedium, empty);
        hint->setAlignment(Qt::AlignCenter);
        emptyColumn->addWidget(hint);
        column->addStretch(1);
        column->addWidget(empty);
        // Twice the stretch of the one above, which puts the block a little over the middle: 300
        // spare pixels are split into 100 above and 200 below.
        column->addStretch(2);
    } else {
        column->addWidget(_buildList(*_data));
        column->addStretch(1);
    }
    // Comes last because a scroll area needs its widget to have a layout by the time it is set.
    // The area takes ownership and starts at the top again, so each rebuild resets the scroll
    // position.
    _scroll->setWidget(content);
}

// Stacks the parts from top to bottom: the guide, the import note, the audit card, the filter
// strip and the matching cards. The first three appear only when there is something to tell.
QWidget *ForeshadowingBoardPage::_buildList(const ForeshadowingBoardData &data) {
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("foreshadowing-board-list"));
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (!_guideDismissed) {
        // The card keeps this callback itself instead of a connection bound to the page, so the
        // callback checks that the page still exists.
        const QPointer<ForeshadowingBoardPage> self(this);
        const SharedSchemeColors colors = SharedSchemeColors::current();
        auto *guide = new OneTimePageNoticeCard(
            sharedLineIcon(QStringLiteral("bookmarks"), colors.primary, 20),
            boardText(MessageKeys::foreshadowingGuideTitle), boardText(MessageKeys::foreshadowingGuideBody),
            {},
            [self] {
                if (self) self->_dismissGuide();
            },
            std::nullopt, list);
        guide->setObjectName(QStringLiteral("foreshadowing-guide-card"));
        column->addWidget(guide);
    }
    if (data.importedCount > 0) {
        column->addWidget(boardLabel(boardText(MessageKeys::foreshadowingImported,
                                               {{QStringLiteral("count"), QString::number(data.importedCount)}}),
                                     QStringLiteral("foreshadowing-imported"), SharedTextRole::bodySmall, list));
    }
    if (!data.auditItems.isEmpty()) column->addWidget(_buildAudit(data.auditItems));
    // Gets the full list and not the filtered one, so the counts describe the whole board
    // whichever filter is active.
    column->addWidget(_buildFilter(data.entries));
    int shown = 0;
    for (const ForeshadowingEntry &entry : data.entries) {
        if (!_matchesFilter(_filter, entry)) continue;
        column->addWidget(_buildCard(data, entry));
        ++shown;
    }
    // Entries exist but none passes the filter, for example three planted ones under the abandoned
    // filter. The strip above stays visible, so the reader can switch back.
    if (shown == 0) {
        column->addWidget(boardLabel(boardText(MessageKeys::foreshadowingFilterEmpty), QStringLiteral("foreshadowing-filter-empty"),
                                     SharedTextRole::bodyMedium, list));
    }
    return list;
}

// Lists the audit findings with one row each. The caller leaves the card out when there are none.
QWidget *ForeshadowingBoardPage::_buildAudit(const QList<ForeshadowingAuditItem> &items) {
    auto *card = new BoardCard(QStringLiteral("foreshadowing-audit"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    qsizetype counted = 0;
    // Threads the model reports but the board lacks are information, not problems, so they get a
    // row but are not counted: two overdue items and one of these give a title with 2 above three
    // rows.
    for (const ForeshadowingAuditItem &item : items) counted += item.kind != ForeshadowingAuditKind::modelUnresolvedMissing ? 1 : 0;
    column->addWidget(boardLabel(boardText(MessageKeys::foreshadowingAuditTitle, {{QStringLiteral("count"), QString::number(counted)}}),
                                 QStringLiteral("foreshadowing-audit-title"), SharedTextRole::titleSmall, card,
                                 [] { return SharedSchemeColors::current().onSurface; }));
    for (const ForeshadowingAuditItem &item : items) {
        const bool information = item.kind == ForeshadowingAuditKind::modelUnresolvedMissing;
        auto *line = new QHBoxLayout;
        line->setSpacing(8);
        auto *icon = new QLabel(card);
        // Follows the same split as the count: a muted info icon for information and an error icon
        // in the error colour for the rest.
        sharedBindLineIcon(icon, information ? QStringLiteral("info") : QStringLiteral("error"), [information] {
            return information ? SharedSchemeColors::current().onSurfaceVariant : boardErrorColor();
        }, 14);
        line->addWidget(icon, 0, Qt::AlignTop);
        line->addWidget(boardLabel(boardAuditText(item), QStringLiteral("foreshadowing-audit-item"), SharedTextRole::bodySmall, card,
                                   [] { return SharedSchemeColors::current().onSurface; }),
                        1);
        column->addLayout(line);
    }
    return card;
}

// Builds one checkable button per filter, each with the number of entries it would show.
QWidget *ForeshadowingBoardPage::_buildFilter(const QList<ForeshadowingEntry> &entries) {
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("foreshadowing-filter-group"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The strip scrolls sideways when the window is too narrow for the four buttons, and never
    // vertically.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *strip = new QWidget;
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Parented to the strip, so it is deleted together with the buttons at the next rebuild.
    auto *group = new QButtonGroup(strip);
    group->setExclusive(true);
    for (const ForeshadowingBoardFilter filter : {ForeshadowingBoardFilter::all, ForeshadowingBoardFilter::unresolved, ForeshadowingBoardFilter::paidOff, ForeshadowingBoardFilter::abandoned}) {
        qsizetype count = 0;
        // Counted separately for each filter. Five entries with three planted, one paid off and
        // one abandoned give 5, 3, 1 and 1.
        for (const ForeshadowingEntry &entry : entries) count += _matchesFilter(filter, entry) ? 1 : 0;
        auto *button = sharedAppButton(boardFilterLabel(filter) + QLatin1Char(' ') + QString::number(count),
                                   QStringLiteral("foreshadowing-filter-") + boardFilterName(filter), QStringLiteral("outlined"),
                                   strip);
        button->setCheckable(true);
        // The buttons are new after each rebuild, so the active one has to be marked again from
        // _filter.
        button->setChecked(filter == _filter);
        group->addButton(button);
        row->addWidget(button);
        // Listens to clicked and not to toggled: setting the check mark in code, or the group
        // clearing it on another button, does not call _setFilter.
        connect(button, &QPushButton::clicked, this, [this, filter] { _setFilter(filter); });
    }
    row->addStretch(1);
    scroll->setWidget(strip);
    // Measured after the buttons are in the row, since the hint of an empty strip would be too
    // small. A strip of 36 pixels gives a height of 40.
    scroll->setFixedHeight(strip->sizeHint().height() + 4);
    return scroll;
}

// Shows one entry with the actions its status allows. Empty fields get no row, and the entry id in
// the object names keeps the cards and buttons distinguishable.
QWidget *ForeshadowingBoardPage::_buildCard(const ForeshadowingBoardData &data, const ForeshadowingEntry &entry) {
    auto *card = new BoardCard(QStringLiteral("foreshadowing-card-") + entry.id);
    card->setAccessibleName(entry.title);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 12);
    column->setSpacing(6);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    // The title takes the spare width and at most two lines, while the status beside it keeps to a
    // single line.
    head->addWidget(boardLines(entry.title, QStringLiteral("foreshadowing-card-title"), SharedTextRole::titleSmall, 600, 2, false, card), 1);
    QLabel *status = boardLabel(boardStatusLabel(entry.status), QStringLiteral("foreshadowing-card-status"), SharedTextRole::labelSmall,
                                card, [] { return SharedSchemeColors::current().primary; });
    status->setWordWrap(false);
    head->addWidget(status, 0, Qt::AlignTop);
    column->addLayout(head);
    if (!entry.thread.isEmpty()) {
        column->addWidget(boardLabel(boardText(MessageKeys::foreshadowingThreadValue, {{QStringLiteral("thread"), entry.thread}}),
                                     QStringLiteral("foreshadowing-card-thread"), SharedTextRole::bodySmall, card));
    }
    if (!entry.summary.isEmpty()) {
        column->addWidget(boardLines(entry.summary, QStringLiteral("foreshadowing-card-summary"), SharedTextRole::bodyMedium, 400, 3, false, card));
    }
    if (entry.plant) {
        column->addWidget(boardLabel(boardText(MessageKeys::foreshadowingPlantedAt, {{QStringLiteral("anchor"), _anchorLabel(data, entry.plant)}}),
                                     QStringLiteral("foreshadowing-card-planted"), SharedTextRole::bodySmall, card));
    }
    if (entry.payoff) {
        column->addWidget(boardLabel(boardText(MessageKeys::foreshadowingPayoffAt, {{QStringLiteral("anchor"), _anchorLabel(data, entry.payoff)}}),
                                     QStringLiteral("foreshadowing-card-payoff"), SharedTextRole::bodySmall, card));
    }
    // A reason still held by an entry with another status is not shown.
    if (entry.status == ForeshadowingStatus::abandoned && !entry.abandonedReason.isEmpty()) {
        column->addWidget(boardLabel(boardText(MessageKeys::foreshadowingAbandonReason, {{QStringLiteral("reason"), entry.abandonedReason}}),
                                     QStringLiteral("foreshadowing-card-reason"), SharedTextRole::bodySmall, card, boardErrorColor));
    }
    // The set comes from the last load, so the mark can change only with a refresh.
    if (data.staleEntryIds.contains(entry.id)) {
        column->addWidget(boardLabel(boardText(MessageKeys::foreshadowingAnchorStale), QStringLiteral("foreshadowing-card-stale"),
                                     SharedTextRole::bodySmall, card, boardErrorColor));
    }
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    const QPointer<ForeshadowingBoardPage> self(this);
    // A planted entry can be abandoned or paid off; the other two statuses can only be reopened.
    // Moving from paid off to abandoned therefore goes through planted.
    if (entry.status == ForeshadowingStatus::planted) {
        auto *abandon = sharedAppButton(boardText(MessageKeys::foreshadowingAbandon), QStringLiteral("foreshadowing-abandon-") + entry.id,
                                    QStringLiteral("text"), card);
        auto *paidOff = sharedAppButton(boardText(MessageKeys::foreshadowingMarkPaidOff), QStringLiteral("foreshadowing-paid-off-") + entry.id,
                                    QStringLiteral("tonal"), card);
        // The entry is captured by value because the card, and the loaded data it was built from,
        // can be replaced while the task is still running.
        connect(abandon, &QPushButton::clicked, this, [self, entry] {
            if (self) detachTask(self, self->_abandon(entry), boardSource);
        });
        connect(paidOff, &QPushButton::clicked, this, [self, entry] {
            if (self) detachTask(self, self->_markPaidOff(entry), boardSource);
        });
        actions->addWidget(abandon);
        actions->addWidget(paidOff);
    } else {
        auto *reopen = sharedAppButton(boardText(MessageKeys::foreshadowingReopen), QStringLiteral("foreshadowing-reopen-") + entry.id,
                                   QStringLiteral("text"), card);
        connect(reopen, &QPushButton::clicked, this, [self, entry] {
            if (self) detachTask(self, self->_reopen(entry), boardSource);
        });
        actions->addWidget(reopen);
    }
    column->addLayout(actions);
    return card;
}

// Saves one entry and answers whether it worked. A failure has already been shown when false comes
// back, so callers just stop.
UiTask<bool> ForeshadowingBoardPage::_save(ForeshadowingEntry entry, QString action) {
    // The local share keeps the repository alive until the awaited save has returned.
    const std::shared_ptr<StoryRepository> repository = _repository;
    std::exception_ptr failure;
    try {
        co_await repository->saveForeshadowingEntry(entry);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        _showFailure(action, failure);
        co_return false;
    }
    co_return true;
}

// Tells both sides: the failure is reported under the board's source, and the reader sees a snack
// bar naming the action and the error.
void ForeshadowingBoardPage::_showFailure(const QString &action, std::exception_ptr error) {
    reportDetachedFailure(error, boardSource);
    AppSnackBar::show(this, boardText(MessageKeys::libraryWorkActionFailed,
                                      {{QStringLiteral("action"), action}, {QStringLiteral("error"), describeException(error)}}));
}

// Loads the chapters, asks for the payoff, saves and refreshes. The chapters are fetched on each
// call, so the dialog offers the current ones; if that fails, the message appears and no dialog
// opens.
UiTask<> ForeshadowingBoardPage::_markPaidOff(ForeshadowingEntry entry) {
    const std::shared_ptr<StoryRepository> repository = _repository;
    const QString action = boardText(MessageKeys::foreshadowingMarkPaidOff);
    QList<StoryChapter> chapters;
    try {
        chapters = co_await repository->listChapters(_workId);
    } catch (...) {
        _showFailure(action, std::current_exception());
        co_return;
    }
    // If the entry already holds a payoff, its chapter and quote fill the dialog in advance.
    // Otherwise the dialog falls back to the first chapter and an empty quote.
    const std::optional<QString> chapterId = entry.payoff ? std::optional<QString>(entry.payoff->chapterId) : std::nullopt;
    const QString excerpt = entry.payoff ? entry.payoff->excerpt : QString();
    const std::optional<ForeshadowingPayoffDraft> draft = co_await ForeshadowingPayoffDialog::open(this, chapters, chapterId, excerpt);
    if (!draft) co_return;
    // Only the chapter and the quote are known here; the offsets keep their default values.
    ForeshadowingAnchor payoff;
    payoff.chapterId = draft->chapterId;
    payoff.excerpt = draft->excerpt;
    // The second argument is the place where _abandon passes its reason; here it is left out and
    // the payoff follows as the third.
    const ForeshadowingEntry paid = entry.copyWith(ForeshadowingStatus::paidOff, std::nullopt, payoff);
    // After a failed save the board is not reloaded, so the card stays as it was and the action
    // can be tried again.
    if (!co_await _save(paid, action)) co_return;
    co_await _refresh();
}

UiTask<> ForeshadowingBoardPage::_abandon(ForeshadowingEntry entry) {
    const std::optional<QString> reason = co_await ForeshadowingReasonDialog::open(this);
    // None covers Cancel, a dismissed sheet and a blank reason, so an entry is never abandoned
    // from here without a reason.
    if (!reason) co_return;
    const ForeshadowingEntry abandoned = entry.copyWith(ForeshadowingStatus::abandoned, *reason);
    const QString action = boardText(MessageKeys::foreshadowingAbandon);
    if (!co_await _save(abandoned, action)) co_return;
    co_await _refresh();
}

// Needs no dialog: only the status is passed to copyWith, and then the entry takes the same save
// and refresh path as the other actions.
UiTask<> ForeshadowingBoardPage::_reopen(ForeshadowingEntry entry) {
    const ForeshadowingEntry planted = entry.copyWith(ForeshadowingStatus::planted);
    const QString action = boardText(MessageKeys::foreshadowingReopen);
    if (!co_await _save(planted, action)) co_return;
    co_await _refresh();
}

// Returns to the previous page when there is one. If the board is the first page in the router
// there is nothing to pop, so it goes to the library instead.
void ForeshadowingBoardPage::_goBack() {
    AppRouter *router = AppRouter::of(this);
    if (!router) return;
    if (router->canPop()) {
        router->pop();
        return;
    }
    router->goNamed(QStringLiteral("library"));
}

} // namespace inkvale
