/*
 * Assembles the page that lists one genre's active works: a list body, and a page frame whose
 * trailing area holds the view toggle and the create button. The grid preference lives in the
 * shared settings object; the page reads it once while building and again at each change signal,
 * then passes it to both the toggle and the body.
 */
#include "features/library/presentation/library_genre_page.h"

#include "app/navigation/app_router.h"
#include "features/library/presentation/library_page_frame.h"
#include "features/library/presentation/library_work_list_body.h"
#include "features/settings/application/app_settings_notifier.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace inkvale {

// An empty segment is replaced by the long novel's storage name before the lookup, so "" and
// "long-novel" give the same genre.
PlumetGenre LibraryGenrePage::genreOfPath(const QString &segment) {
    return plumetGenreFromStorage(segment.isEmpty() ? QStringLiteral("long-novel") : segment);
}

LibraryGenrePage::LibraryGenrePage(LibraryListPageServices services, PlumetGenre genre, QWidget *parent)
    : QWidget(parent), _services(std::move(services)), _genre(genre) {
    setObjectName(QStringLiteral("libraryGenrePage"));
    // Settings are dereferenced from here on, so a page given none creates its own. The member is
    // used because the parameter has been moved from.
    if (!_services.settings) _services.settings = std::make_shared<AppSettingsNotifier>();
    const bool grid = _services.settings->value().preferGridView;

    LibraryWorkListBodyConfig body;
    body.mode = LibraryWorkListMode::active;
    body.repository = _services.repository;
    body.genre = genre;
    body.grid = grid;
    body.closer = _services.closer;
    // The body stores the callback, so it holds a guarded pointer that turns null once the page is
    // destroyed.
    const QPointer<LibraryGenrePage> self(this);
    body.onOpen = [self](const QString &workId) { libraryOpenWorkPage(self, workId); };
    _body = new LibraryWorkListBody(std::move(body));

    auto *trailing = new QWidget;
    trailing->setObjectName(QStringLiteral("library-genre-actions"));
    auto *row = new QHBoxLayout(trailing);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    _toggle = new LibraryViewModeButton(grid, trailing);
    // The click does not switch the views itself; they follow in _applySettings when the settings
    // report a change.
    connect(_toggle, &QToolButton::clicked, this, [this] { libraryToggleViewMode(_services.settings, _toggle->grid()); });
    row->addWidget(_toggle);
    _create = libraryPageIconButton(QStringLiteral("library-genre-create"), QStringLiteral("add"), trailing);
    connect(_create, &QToolButton::clicked, this, &LibraryGenrePage::openNewWork);
    row->addWidget(_create);

    LibraryPageFrameConfig frame;
    frame.pageKind = LibraryPageKind::genre;
    frame.genre = genre;
    frame.scrollable = true;
    frame.body = _body;
    frame.trailing = trailing;
    // Has to run before the configuration is moved into the frame on the next line.
    libraryFillListPageFrame(frame, this);
    _frame = new LibraryPageFrame(std::move(frame), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_frame);

    connectRetranslate(this, [this] {
        _create->setToolTip(appText(MessageKeys::createWork));
        _create->setAccessibleName(_create->toolTip());
    });
    connect(_services.settings.get(), &AppSettingsNotifier::changed, this, &LibraryGenrePage::_applySettings);
}

// Does nothing when the page is not under a router.
void LibraryGenrePage::openNewWork() {
    if (AppRouter *router = AppRouter::of(this)) {
        router->pushNamed(QStringLiteral("library-new-work"), {{QStringLiteral("genre"), toStorage(_genre)}});
    }
}

void LibraryGenrePage::_applySettings() {
    const bool grid = _services.settings->value().preferGridView;
    _toggle->setGrid(grid);
    _body->setGrid(grid);
}

} // namespace inkvale
