/*
 * Shows one list of works as rows or grid cells and runs the menu entries chosen on them. Works
 * come from a watched query, or from the configuration for the static list, and each new list goes
 * through one rebuild that refills the lookup by id, the cards, the count line and the empty
 * state. The card view calls back into this class for covers, tags and menu buttons, which find
 * their work by the card's id. Cover widgets are kept across rebuilds and move between the cards
 * and a hidden keeper. A menu entry changes the repository only; the screen follows when the query
 * reports the new list.
 */
#include "features/library/presentation/library_work_list_body.h"

#include "app/app_theme_tokens.h"
#include "app/diagnostics/app_diagnostics.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_snack_bar.h"
#include "shared/domain/library_open_work_closer.h"
#include "shared/presentation/library_confirm_dialog.h"
#include "features/library/presentation/library_labels.h"
#include "features/library/presentation/library_widgets.h"
#include "features/library/presentation/library_work_card_view.h"
#include "features/cover/presentation/library_work_cover.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/domain/app_exception.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"
#include "shared/presentation/shared_work_card_list.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace inkvale {

namespace {

constexpr QLatin1StringView workListSource{"library_work_list"};

// A small tag of a row: one line of 9 pixels on a faint pill, cut with an ellipsis when the
// row is short of room. Its text is its accessible name.
class LibraryWorkListTag : public QWidget {
public:
    LibraryWorkListTag(const QString &text, QWidget *parent) : QWidget(parent), _text(text) {
        setObjectName(QStringLiteral("library-work-tag"));
        setAccessibleName(text);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Maximum lets the tag shrink under its hint when the row is tight but never grow past it.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        const QFontMetrics metrics(sharedSizedFont(9));
        // The 12 is the padding of 6 on each side that paintEvent takes off again, and the extra
        // pixel leaves the full text a little room so that it is not elided at its natural size.
        // The height is the line of 9 * 1.4 = 12.6 rounded up to 13, plus 4, so 17.
        return {metrics.horizontalAdvance(_text) + 12 + 1, int(std::ceil(9 * 1.4)) + 4};
    }
    QSize minimumSizeHint() const override { return {16, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override {
        const SharedSchemeColors colors = SharedSchemeColors::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppColors::atAlpha(colors.onSurface, 0.06));
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        const QFont font = sharedSizedFont(9);
        painter.setFont(font);
        painter.setPen(colors.onSurfaceVariant);
        // The insets must match the padding counted in sizeHint. At the minimum width of 16 only 4
        // pixels are left for the text.
        const QRectF inner = QRectF(rect()).adjusted(6, 2, -6, -2);
        painter.drawText(inner, Qt::AlignCenter, QFontMetrics(font).elidedText(_text, Qt::ElideRight, int(inner.width())));
    }

private:
    QString _text;
};

// The cover's box: 3 wide for 4 high, the cover filling it.
class LibraryWorkListCoverBox : public QWidget {
public:
    explicit LibraryWorkListCoverBox(QWidget *parent = nullptr) : QWidget(parent) {}
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return int(std::lround(width / 0.75)); }
};

QString libraryWorkActionLabel(const AppLocalizations &l10n, LibraryWorkAction action) {
    switch (action) {
    case LibraryWorkAction::archive:
        return l10n.actionArchiveWork();
    case LibraryWorkAction::restore:
        return l10n.actionRestoreWork();
    case LibraryWorkAction::moveToTrash:
        return l10n.actionMoveToTrash();
    case LibraryWorkAction::deletePermanently:
        return l10n.actionDeletePermanently();
    }
    return {};
}

// These keys are the object names of the menu entries. They also stand in for the label in the
// failure message when no localizations are found.
QString libraryWorkActionKey(LibraryWorkAction action) {
    switch (action) {
    case LibraryWorkAction::archive:
        return QStringLiteral("work-action-archive");
    case LibraryWorkAction::restore:
        return QStringLiteral("work-action-restore");
    case LibraryWorkAction::moveToTrash:
        return QStringLiteral("work-action-trash");
    case LibraryWorkAction::deletePermanently:
        return QStringLiteral("work-action-delete");
    }
    return {};
}

} // namespace

LibraryWorkListBody::LibraryWorkListBody(LibraryWorkListBodyConfig config, QWidget *parent)
    : QWidget(parent), _config(std::move(config)), _actions(_actionSetFor(_config.mode)) {
    setObjectName(QStringLiteral("libraryWorkListBody"));
    // The same rule is applied in setGrid, so a static list stays a list whatever the
    // configuration asks.
    _grid = _config.mode != LibraryWorkListMode::staticList && _config.grid;
    // The keeper is a child of this body, so covers parked in it are destroyed with the body, and
    // since it is hidden they do not show while parked.
    _coverKeeper = new QWidget(this);
    _coverKeeper->hide();
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    _count = new SharedText(QString(), sharedTextFont(SharedTextRole::bodySmall), QColor(), 1, this);
    _count->setObjectName(QStringLiteral("library-work-count"));
    _count->setColorSource([] { return SharedSchemeColors::current().onSurfaceVariant; });
    _column->addWidget(_count);
    _column->addSpacing(16);
    _empty = new LibraryEmptyState(QString(), this);
    _empty->setObjectName(QStringLiteral("library-work-list-empty"));
    _column->addWidget(_empty);
    _cards = new LibraryWorkCardView(this);
    _cards->hide();
    _column->addWidget(_cards);
    // Connected before the first _rebuild, so cards built while the view is being reset are named
    // as well.
    connect(_cards, &LibraryWorkCardView::cardBuilt, this, [this](QWidget *card, const WorkCardData &item) {
        // A row or cell opens its work: it is named by the work's title.
        card->setAccessibleName(item.title);
        // A cover kept from an earlier row was hidden by its move into this one.
        if (const QPointer<LibraryWorkCover> cover = _covers.value(item.id)) cover->setVisible(true);
    });

    connectRetranslate(this, [this] { _retranslate(); });
    // The static list has no query behind it: _watch stays null and the works are set once, here.
    if (_config.mode == LibraryWorkListMode::staticList) {
        _works = _config.fixedWorks;
        _rebuild();
        return;
    }
    switch (_config.mode) {
    case LibraryWorkListMode::active:
        _watch = _config.repository->watchWorksByGenre(_config.genre);
        break;
    case LibraryWorkListMode::archive:
        _watch = _config.repository->watchArchivedWorks();
        break;
    case LibraryWorkListMode::trash:
    // The static list has already returned above; its label only completes the switch.
    case LibraryWorkListMode::staticList:
        _watch = _config.repository->watchTrashWorks();
        break;
    }
    _watch->onChanged(this, [this](const QList<PlumetWork> &works) { _onWorks(works); });
    // A failed run keeps the last list on screen.
    connect(&_watch->source(), &DatabaseWatch::failed, this, [](const QString &message) {
        AppDiagnostics::debugConsole(QStringLiteral("[") + workListSource + QStringLiteral("] list not read: ") + message);
    });
    // Builds with whatever has arrived so far. While _works is still none it counts as an empty
    // list, so the body has its layout from the start.
    _rebuild();
}

LibraryWorkListBody::~LibraryWorkListBody() = default;

WorkListActions LibraryWorkListBody::_actionSetFor(LibraryWorkListMode mode) {
    switch (mode) {
    case LibraryWorkListMode::active:
        return WorkListActions::active;
    case LibraryWorkListMode::archive:
        return WorkListActions::archive;
    case LibraryWorkListMode::trash:
        return WorkListActions::trash;
    case LibraryWorkListMode::staticList:
        return WorkListActions::none;
    }
    return WorkListActions::none;
}

// Archive and trash both offer the restore entry, but it stands for two different repository
// calls. _runAction tells them apart by the action set, not by the entry.
QList<LibraryWorkAction> LibraryWorkListBody::_entriesFor(WorkListActions actions) {
    switch (actions) {
    case WorkListActions::none:
        return {};
    case WorkListActions::active:
        return {LibraryWorkAction::archive, LibraryWorkAction::moveToTrash};
    case WorkListActions::archive:
        return {LibraryWorkAction::restore, LibraryWorkAction::moveToTrash};
    case WorkListActions::trash:
        return {LibraryWorkAction::restore, LibraryWorkAction::deletePermanently};
    }
    return {};
}

void LibraryWorkListBody::setGrid(bool grid) {
    // The request is reduced to what the mode allows before it is compared, so asking a static
    // list for a grid changes nothing and causes no rebuild.
    grid = grid && _config.mode != LibraryWorkListMode::staticList;
    if (grid == _grid) return;
    _grid = grid;
    _rebuild();
}

void LibraryWorkListBody::_onWorks(const QList<PlumetWork> &works) {
    // Each save of an open work re-runs the query; an unchanged list is left as it is.
    if (_works && *_works == works) return;
    // An empty list is stored as a value, so works() can tell a list that was read and is empty
    // from one not yet read.
    _works = works;
    _rebuild();
}

QString LibraryWorkListBody::_emptyText() const {
    const auto l10n = AppLocalizations::of(this);
    if (!l10n) return {};
    switch (_config.mode) {
    case LibraryWorkListMode::active:
        return l10n->noGenreWorks(plumetGenreLabel(_config.genre, *l10n));
    case LibraryWorkListMode::archive:
        return l10n->noArchiveWorks();
    case LibraryWorkListMode::trash:
        return l10n->trashEmpty();
    case LibraryWorkListMode::staticList:
        return l10n->modelEssaysDescription();
    }
    return {};
}

// Runs on a language change and at the end of each rebuild, so the count line and the empty text
// are set in this one place.
void LibraryWorkListBody::_retranslate() {
    const auto l10n = AppLocalizations::of(this);
    if (!l10n) return;
    const qint64 works = _works ? _works->size() : 0;
    // Only exactly one work takes the singular text; zero takes the general one.
    _count->setText(works == 1 ? l10n->libraryWorkCountSummaryOne(works) : l10n->libraryWorkCountSummary(works));
    _empty->setText(_emptyText());
}

void LibraryWorkListBody::_rebuild() {
    const QList<PlumetWork> works = _works.value_or(QList<PlumetWork>());
    const auto l10n = AppLocalizations::of(this);
    // Refilled before the cards are reset, because the builders given to the card view look up the
    // full work here by the card's id.
    _byId.clear();
    QList<WorkCardData> cards;
    cards.reserve(works.size());
    for (const PlumetWork &work : works) {
        _byId.insert(work.id, work);
        WorkCardData card;
        card.id = work.id;
        card.title = work.title;
        // An article's card leaves the summary unset, so it does not get the text for a missing
        // introduction either.
        if (work.primaryGenre != QLatin1String("article")) {
            // Only an empty summary counts as none; one of blanks is shown as it is.
            card.summary = work.summary.isEmpty() ? (l10n ? l10n->noIntro() : QString()) : work.summary;
        }
        card.chapterCount = work.chapterCount;
        cards << card;
    }

    // The covers wait in the keeper while the old cards go.
    for (const auto &cover : std::as_const(_covers)) {
        // A child widget is deleted with its parent, so a cover left inside an old card would be
        // lost along with the thumbnail it has read.
        if (cover) cover->setParent(_coverKeeper);
    }
    // These buttons belong to the cards about to go. They are dropped before the reset, since
    // building the new cards adds their own buttons to the same table.
    _menuButtons.clear();
    SharedWorkCardListConfig config;
    // With no works the configuration keeps its defaults and no builder is set, as there is no
    // card to build.
    if (!works.isEmpty()) {
        // The tap and caption callbacks hold a guarded pointer: once the body is gone a tap does
        // nothing and a caption falls back to the bare chapter count.
        const QPointer<LibraryWorkListBody> self(this);
        config.mode = _grid ? WorkCardMode::grid : WorkCardMode::list;
        config.keyBuilder = [](const WorkCardData &card) { return QStringLiteral("work-card-") + card.id; };
        config.onTap = [self](const WorkCardData &card, qsizetype) {
            if (self && self->_config.onOpen) self->_config.onOpen(card.id);
        };
        config.coverBuilder = [this](const WorkCardData &card) { return _cover(card); };
        if (_grid) {
            config.gridCrossAxisCount = 2;
            config.gridCaption = WorkCardGridCaption::compact;
            const bool chinese = libraryIsChinese();
            config.metaTextBuilder = [self, chinese](const WorkCardData &card) -> std::optional<QString> {
                const auto texts = self ? AppLocalizations::of(self) : std::nullopt;
                return texts ? chapterCountText(*texts, card.chapterCount, chinese) : QString::number(card.chapterCount);
            };
            // A grid cell without actions gets no badge at all. The list branch sets its builder
            // even then, because a row needs an empty widget to replace its default end.
            if (_actions != WorkListActions::none) {
                config.bottomRightBadgeBuilder = [this](const WorkCardData &card) { return _workActions(card, true); };
            }
        } else {
            config.outlined = true;
            config.metaBuilder = [this](const WorkCardData &card) { return _metaTags(card); };
            config.actionsBuilder = [this](const WorkCardData &card) { return _workActions(card, false); };
        }
    }
    _cards->setVisible(!works.isEmpty());
    _cards->reset(cards, std::move(config));
    // Covers of works no longer listed go with their thumbnails; the others were hidden by
    // their move and show again with their new cards.
    for (auto it = _covers.begin(); it != _covers.end();) {
        // Runs after the reset. With covers for A and B and a new list of B and C, A's cover is
        // deleted and B's stays; C gets one when _cover is called for it. An entry whose widget is
        // already gone is dropped too, and deleting its null pointer does nothing.
        if (!_byId.contains(it.key()) || !it.value()) {
            delete it.value();
            it = _covers.erase(it);
        } else {
            ++it;
        }
    }
    _empty->setVisible(works.isEmpty());
    _retranslate();
    // Emitted last, so a listener that measures or reads the body finds the new cards, count and
    // empty state in place.
    emit contentChanged();
}

// Gives a work the same cover widget for as long as the work stays listed. The inputs are passed
// again each time, because the genre or an address may have changed since the last list.
QWidget *LibraryWorkListBody::_cover(const WorkCardData &card) {
    const PlumetWork work = _byId.value(card.id);
    LibraryWorkCoverInputs inputs;
    inputs.genre = plumetGenreFromStorage(work.primaryGenre);
    inputs.repository = _config.repository;
    inputs.workId = work.id;
    inputs.coverUri = work.coverUri;
    inputs.coverImageUrl = work.remoteCoverUrl;
    if (const QPointer<LibraryWorkCover> cached = _covers.value(work.id)) {
        // A new address reads again; the same one reads nothing.
        cached->setInputs(inputs);
        return cached;
    }
    // Created inside the keeper, so the cover has an owner before a card takes it.
    auto *cover = new LibraryWorkCover(inputs, _coverKeeper);
    cover->setObjectName(QStringLiteral("library-work-cover"));
    _covers.insert(work.id, cover);
    return cover;
}

QWidget *LibraryWorkListBody::_metaTags(const WorkCardData &card) {
    const PlumetWork work = _byId.value(card.id);
    const auto l10n = AppLocalizations::of(this);
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("library-work-tags"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    if (l10n) {
        if (work.isModelEssay) layout->addWidget(new LibraryWorkListTag(l10n->navModelEssays(), row));
        layout->addWidget(
            new LibraryWorkListTag(l10n->libraryWorkProgressChapters(work.currentChapterCount, work.chapterCount), row));
    }
    // The stretch takes the spare width, which keeps the tags together at the start of the row.
    layout->addStretch(1);
    return row;
}

// Builds the menu button of one card, in a round dark form over a grid cover or a plain one at a
// row's end. The menu itself is made anew on each click.
QWidget *LibraryWorkListBody::_workActions(const WorkCardData &card, bool overCover) {
    if (_actions == WorkListActions::none) {
        // Nothing at the row's end, not even the chevron of an openable row.
        auto *nothing = new QWidget;
        nothing->setFixedSize(0, 0);
        return nothing;
    }
    // Copied, because the click comes long after the reference to the card has ended.
    const QString workId = card.id;
    auto *button = new QToolButton;
    button->setObjectName(QStringLiteral("work-actions-") + workId);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoRaise(true);
    button->setIconSize(QSize(20, 20));
    // The 28 pixel side goes with the 14 pixel radius in the style sheet below: half the side
    // makes a circle. Changing one means changing the other.
    button->setFixedSize(overCover ? 28 : 36, overCover ? 28 : 36);
    sharedBindLineIcon(button, QStringLiteral("moreHoriz"), [overCover] {
        const SharedSchemeColors colors = SharedSchemeColors::current();
        // White over a cover in every theme, as the dark disc behind it does not change with the
        // theme.
        return overCover ? QColor(Qt::white) : colors.onSurfaceVariant;
    }, 20);
    button->setStyleSheet(overCover ? QStringLiteral("QToolButton { border: none; border-radius: 14px; "
                                                     "background: rgba(0, 0, 0, 90); }")
                                    : QStringLiteral("QToolButton { border: none; background: transparent; }"));
    if (const auto l10n = AppLocalizations::of(this)) {
        button->setToolTip(appText(QString(MessageKeys::libraryMoreActions)));
        button->setAccessibleName(button->toolTip());
    }
    const QPointer<LibraryWorkListBody> self(this);
    const QList<LibraryWorkAction> entries = _entriesFor(_actions);
    // The button is the context object, so the connection ends with the button when its card is
    // replaced.
    connect(button, &QToolButton::clicked, button, [self, button, workId, entries] {
        if (!self) return;
        const auto l10n = AppLocalizations::of(self);
        // popup returns at once, so the menu has to outlive this slot. It deletes itself on
        // closing, and as a child of the button it also goes when the button does.
        auto *menu = new QMenu(button);
        menu->setObjectName(QStringLiteral("work-actions-menu"));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: 48px; padding: 0 24px 0 16px; }"));
        for (const LibraryWorkAction entry : entries) {
            QAction *action = menu->addAction(l10n ? libraryWorkActionLabel(*l10n, entry) : QString());
            action->setObjectName(libraryWorkActionKey(entry));
            QObject::connect(action, &QAction::triggered, menu, [self, menu, workId, entry] {
                // The entry runs once the menu has gone.
                menu->close();
                // Closing a widget with WA_DeleteOnClose defers the deletion to the event loop, so
                // what this lambda captured can still be read here.
                if (self) detachTask(self, self->_runAction(entry, workId), workListSource);
            });
        }
        menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    });
    // A card built again for the same work replaces the earlier button under that id.
    _menuButtons.insert(workId, button);
    return button;
}

LibraryWorkCardView *LibraryWorkListBody::cardList() const { return _cards->items().isEmpty() ? nullptr : _cards; }

// Null for an unknown id, and also when the button has been destroyed with its card, as the table
// holds guarded pointers.
QToolButton *LibraryWorkListBody::actionsButton(const QString &workId) const { return _menuButtons.value(workId); }

// Sums over the covers still alive, so the total drops when a work leaves the list and its cover
// is deleted.
int LibraryWorkListBody::thumbnailReads() const {
    int reads = 0;
    for (const auto &cover : _covers) {
        if (cover) reads += cover->thumbnailReads();
    }
    return reads;
}

// Asks, closes the editors, then changes the repository, in that order: a refused question leaves
// the editors open, and editors that do not close leave the work unchanged. The id is taken by
// value because the coroutine goes on after the caller's argument has gone.
UiTask<> LibraryWorkListBody::_runAction(LibraryWorkAction action, QString workId) {
    const std::shared_ptr<StoryWorkspaceRepository> repository = _config.repository;
    const std::shared_ptr<LibraryOpenWorkCloser> closer = _config.closer;
    // Taken before the first wait; it later decides what the restore entry means.
    const WorkListActions actions = _actions;
    const auto l10n = AppLocalizations::of(this);
    const QString label = l10n ? libraryWorkActionLabel(*l10n, action) : libraryWorkActionKey(action);
    if (action == LibraryWorkAction::deletePermanently) {
        const QString title = l10n ? l10n->actionDeletePermanently() : label;
        const QString body = l10n ? l10n->workDeletePermanentlyConfirmBody() : QString();
        const bool confirmed =
            co_await libraryConfirmPermanentDeletion(this, title, body, QStringLiteral("library-delete-work-dialog"));
        if (!confirmed) {
            emit actionFinished();
            co_return;
        }
    }
    // An editor still open on the work would save into it after the change.
    if (closer) {
        bool closed = false;
        try {
            closed = co_await closer->closeOpenWork(workId);
        } catch (...) {
            reportDetachedFailure(std::current_exception(), workListSource);
            // A closer that throws counts as one that refused, so the run stops before the
            // repository is touched.
            closed = false;
        }
        if (!closed) {
            emit actionFinished();
            co_return;
        }
    }
    std::optional<QString> failure;
    try {
        switch (action) {
        case LibraryWorkAction::archive:
            co_await repository->archiveWork(workId);
            break;
        case LibraryWorkAction::restore:
            // From the archive the work is unarchived; from the trash, the other set that offers
            // this entry, it is restored.
            if (actions == WorkListActions::archive) {
                co_await repository->unarchiveWork(workId);
            } else {
                co_await repository->restoreWork(workId);
            }
            break;
        case LibraryWorkAction::moveToTrash:
            co_await repository->deleteWork(workId);
            break;
        case LibraryWorkAction::deletePermanently:
            co_await repository->permanentlyDeleteWork(workId);
            break;
        }
    } catch (...) {
        reportDetachedFailure(std::current_exception(), workListSource);
        // The text is kept so that the snack bar is shown after the catch block, while the
        // exception itself goes to the log.
        failure = describeException(std::current_exception());
    }
    if (failure) {
        AppSnackBar::show(this, appText(QString(MessageKeys::libraryWorkActionFailed),
                                        {{QStringLiteral("action"), label}, {QStringLiteral("error"), *failure}}));
    }
    // The early returns above emit this too, so a refused question and an unclosed editor also end
    // the run for whoever waits on it. The shown list is not edited here.
    emit actionFinished();
}

} // namespace inkvale
