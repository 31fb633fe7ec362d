/*
 * Builds the trash page around one work list, keeps it in step with the stored settings, and runs
 * the emptying of the trash. Settings flow one way: a change arrives through the notifier's signal
 * and is pushed to the toggle, the list and the notice together. Emptying is a coroutine that
 * asks, closes the listed works' editors, clears the repository and reports a failure, with
 * `_clearing` blocking a second run from the button meanwhile. The notice is made and removed on
 * demand above the list.
 */
#include "features/library/presentation/library_trash_page.h"

#include "app/platform/app_tasks.h"
#include "app/shell/app_snack_bar.h"
#include "shared/domain/library_open_work_closer.h"
#include "shared/presentation/library_confirm_dialog.h"
#include "features/library/presentation/library_page_frame.h"
#include "features/library/presentation/library_work_list_body.h"
#include "features/settings/application/app_settings_notifier.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/domain/app_exception.h"
#include "shared/presentation/one_time_page_notice_card.h"
#include "shared/presentation/shared_horizontal_scroll.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

namespace {
// The source name under which this page's detached tasks and caught failures are reported.
constexpr QLatin1StringView trashPageSource{"library_trash_page"};
}

// Builds from the inside out: list, scroll area, trailing buttons, then the frame that takes them.
// The notice and the settings connection come last because both need the column, the toggle and
// the list to exist.
LibraryTrashPage::LibraryTrashPage(LibraryListPageServices services, QWidget *parent)
    : QWidget(parent), _services(std::move(services)) {
    setObjectName(QStringLiteral("libraryTrashPage"));
    // A caller may leave the settings out. From here on the pointer is never null, so the handlers
    // below use it without a check.
    if (!_services.settings) _services.settings = std::make_shared<AppSettingsNotifier>();
    const AppSettingsState settings = _services.settings->value();

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("library-trash-body"));
    _column = new QVBoxLayout(content);
    _column->setContentsMargins(16, 12, 16, 24);
    _column->setSpacing(0);

    LibraryWorkListBodyConfig body;
    body.mode = LibraryWorkListMode::trash;
    body.repository = _services.repository;
    body.grid = settings.preferGridView;
    body.closer = _services.closer;
    // The list's callback holds a guarded pointer, which turns null when the page is destroyed,
    // instead of a bare `this`.
    const QPointer<LibraryTrashPage> self(this);
    body.onOpen = [self](const QString &workId) { libraryOpenWorkPage(self, workId); };
    _body = new LibraryWorkListBody(std::move(body));
    // The one scroll view of the page, below the notice.
    _scroll = new QScrollArea(content);
    _scroll->setObjectName(QStringLiteral("library-trash-scroll"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    sharedClearScrollBackground(_scroll);
    auto *scrolled = new QWidget;
    scrolled->setObjectName(QStringLiteral("library-trash-scroll-content"));
    auto *scrolledColumn = new QVBoxLayout(scrolled);
    scrolledColumn->setContentsMargins(0, 0, 0, 0);
    scrolledColumn->addWidget(_body);
    // The stretch takes the spare height, so a short list stays at the top instead of spreading
    // over the viewport.
    scrolledColumn->addStretch(1);
    _scroll->setWidget(scrolled);
    _column->addWidget(_scroll, 1);

    auto *trailing = new QWidget;
    trailing->setObjectName(QStringLiteral("library-trash-actions"));
    auto *row = new QHBoxLayout(trailing);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _clear = libraryPageIconButton(QStringLiteral("library-trash-clear"), QStringLiteral("sweep"), trailing);
    // A click is ignored while the question is open or a clearing is still running;
    // `_confirmClearTrash` itself does not test the flag, so another caller must.
    connect(_clear, &QToolButton::clicked, this, [this] {
        if (!_clearing) detachTask(this, _confirmClearTrash(), trashPageSource);
    });
    row->addWidget(_clear);
    _toggle = new LibraryViewModeButton(settings.preferGridView, trailing);
    connect(_toggle, &QToolButton::clicked, this, [this] { libraryToggleViewMode(_services.settings, _toggle->grid()); });
    row->addWidget(_toggle);

    LibraryPageFrameConfig frame;
    frame.pageKind = LibraryPageKind::trash;
    // The body brings its own scroll area, so the frame must not add a second one around it.
    frame.scrollable = false;
    frame.body = content;
    frame.trailing = trailing;
    libraryFillListPageFrame(frame, this);
    _frame = new LibraryPageFrame(std::move(frame), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_frame);

    connectRetranslate(this, [this] {
        if (const auto l10n = AppLocalizations::of(this)) {
            _clear->setToolTip(l10n->trashClearAll());
            _clear->setAccessibleName(_clear->toolTip());
        }
        // The notice's texts are fixed when it is built.
        if (_notice) {
            _showNotice(false);
            _showNotice(true);
        }
    });
    _showNotice(settings.showTrashRetentionNoticeCard);
    connect(_services.settings.get(), &AppSettingsNotifier::changed, this, &LibraryTrashPage::_applySettings);
}

OneTimePageNoticeCard *LibraryTrashPage::notice() const { return _notice.data(); }

// Runs on every settings change, whichever setting it was, so each call here must bear being
// repeated with an unchanged value. For the notice, showing it twice keeps the existing card and
// hiding it twice deletes null pointers, which does nothing.
void LibraryTrashPage::_applySettings() {
    const AppSettingsState settings = _services.settings->value();
    _toggle->setGrid(settings.preferGridView);
    _body->setGrid(settings.preferGridView);
    _showNotice(settings.showTrashRetentionNoticeCard);
}

// Creates or destroys the card together with the 16-pixel gap under it, so a closed notice leaves
// no empty space. `_notice` is a QPointer and clears itself on deletion; `_noticeGap` is a plain
// pointer and has to be reset by hand, or the next hiding would delete it twice.
void LibraryTrashPage::_showNotice(bool shown) {
    if (!shown) {
        delete _notice;
        delete _noticeGap;
        _noticeGap = nullptr;
        return;
    }
    const auto l10n = AppLocalizations::of(this);
    // At most one card exists at a time, and without localizations none is built, since its texts
    // could not be filled.
    if (_notice || !l10n) return;
    // The close callback holds the notifier rather than the page, so it needs nothing from the
    // page to store the choice. The card goes once the changed setting comes back through
    // `_applySettings`.
    const std::shared_ptr<AppSettingsNotifier> settings = _services.settings;
    const QIcon glyph = sharedLineIcon(QStringLiteral("autoDelete"), SharedSchemeColors::current().primary, 24);
    _notice = new OneTimePageNoticeCard(glyph, l10n->trashRetentionNoticeTitle(), l10n->trashRetentionNoticeBody(),
                                        {l10n->trashRetentionNoticeScope()}, [settings] {
                                            // Stored: it stays closed after a restart.
                                            detachTask(settings->updateShowTrashRetentionNoticeCard(), trashPageSource);
                                        });
    _notice->setObjectName(QStringLiteral("library-trash-notice"));
    if (auto *close = _notice->findChild<QToolButton *>(QStringLiteral("oneTimePageNoticeClose"))) {
        close->setToolTip(appText(QString(MessageKeys::close)));
        close->setAccessibleName(close->toolTip());
    }
    _noticeGap = new QWidget;
    _noticeGap->setFixedHeight(16);
    // The column already holds the scroll area, so the fixed positions 0 and 1 put card and gap
    // above it, in that order.
    _column->insertWidget(0, _notice);
    _column->insertWidget(1, _noticeGap);
}

// Every return path clears `_clearing` and emits `clearFinished`, on refusal and failure too; a
// new early return must do the same or the clear button stays dead. The signal therefore says that
// the run ended, not that the trash is empty.
UiTask<> LibraryTrashPage::_confirmClearTrash() {
    const std::shared_ptr<StoryWorkspaceRepository> repository = _services.repository;
    const std::shared_ptr<LibraryOpenWorkCloser> closer = _services.closer;
    const auto l10n = AppLocalizations::of(this);
    _clearing = true;
    const QString title = l10n ? l10n->trashClearAll() : QString();
    const QString body = l10n ? l10n->trashClearConfirmBody() : QString();
    const bool confirmed =
        co_await libraryConfirmPermanentDeletion(this, title, body, QStringLiteral("library-clear-trash-dialog"));
    if (!confirmed) {
        _clearing = false;
        emit clearFinished();
        co_return;
    }
    // This copy is taken before the next awaits, so the closing and the later count walk the same
    // works even if the list reloads in between.
    const QList<PlumetWork> listed = _body->works().value_or(QList<PlumetWork>());
    // Every work's editors close first; one that cannot be saved keeps the whole trash.
    if (closer) {
        for (const PlumetWork &work : listed) {
            bool closed = false;
            // An exception counts like a refusal to close: the run ends before `clearTrash`, and
            // works closed earlier in the loop stay closed.
            try {
                closed = co_await closer->closeOpenWork(work.id);
            } catch (...) {
                reportDetachedFailure(std::current_exception(), trashPageSource);
                closed = false;
            }
            if (!closed) {
                _clearing = false;
                emit clearFinished();
                co_return;
            }
        }
    }
    // C++ forbids `co_await` inside a catch block, so the error text is carried out of it and the
    // lookups follow below.
    std::optional<QString> failure;
    try {
        co_await repository->clearTrash();
    } catch (...) {
        reportDetachedFailure(std::current_exception(), trashPageSource);
        failure = describeException(std::current_exception());
    }
    if (failure) {
        // After a failure each listed work is looked up again, and one no longer found counts as
        // gone. With five listed and two missing, `gone` is 2 and the plural message names 2; with
        // one missing the singular message is used; with none missing the general failure message
        // appears.
        qsizetype gone = 0;
        for (const PlumetWork &work : listed) {
            try {
                if (!co_await repository->getWork(work.id)) ++gone;
            } catch (...) {
                // Not known to be gone.
            }
        }
        const auto texts = AppLocalizations::of(this);
        const QString message =
            gone > 0 ? appText(QString(gone == 1 ? MessageKeys::libraryTrashClearPartlyFailedOne
                                                 : MessageKeys::libraryTrashClearPartlyFailed),
                               {{QStringLiteral("count"), QString::number(gone)}, {QStringLiteral("error"), *failure}})
                     : appText(QString(MessageKeys::libraryWorkActionFailed),
                               {{QStringLiteral("action"), texts ? texts->trashClearAll() : QString()},
                                {QStringLiteral("error"), *failure}});
        AppSnackBar::show(this, message);
    }
    _clearing = false;
    emit clearFinished();
}

} // namespace inkvale
