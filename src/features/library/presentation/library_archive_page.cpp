/*
 * Builds the archive page: a work list body in archive mode inside the shared page frame, with a
 * toggle for list or grid. The settings object holds the view choice. A click on the toggle goes
 * to the settings, and their changed signal brings the new value back through _applySettings to
 * the toggle and the body alike.
 */
#include "features/library/presentation/library_archive_page.h"

#include "features/library/presentation/library_page_frame.h"
#include "features/library/presentation/library_work_list_body.h"
#include "features/settings/application/app_settings_notifier.h"

#include <QPointer>
#include <QVBoxLayout>

namespace inkvale {

LibraryArchivePage::LibraryArchivePage(LibraryListPageServices services, QWidget *parent)
    : QWidget(parent), _services(std::move(services)) {
    setObjectName(QStringLiteral("libraryArchivePage"));
    // Everything below dereferences the settings, so a page given none makes its own.
    if (!_services.settings) _services.settings = std::make_shared<AppSettingsNotifier>();
    const bool grid = _services.settings->value().preferGridView;

    LibraryWorkListBodyConfig body;
    body.mode = LibraryWorkListMode::archive;
    body.repository = _services.repository;
    body.grid = grid;
    body.closer = _services.closer;
    const QPointer<LibraryArchivePage> self(this);
    body.onOpen = [self](const QString &workId) { libraryOpenWorkPage(self, workId); };
    _body = new LibraryWorkListBody(std::move(body));

    _toggle = new LibraryViewModeButton(grid);
    connect(_toggle, &QToolButton::clicked, this, [this] { libraryToggleViewMode(_services.settings, _toggle->grid()); });

    LibraryPageFrameConfig frame;
    frame.pageKind = LibraryPageKind::archive;
    frame.scrollable = true;
    frame.body = _body;
    frame.trailing = _toggle;
    // The config must be complete here, since the next line moves it into the frame.
    libraryFillListPageFrame(frame, this);
    _frame = new LibraryPageFrame(std::move(frame), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_frame);

    connect(_services.settings.get(), &AppSettingsNotifier::changed, this, &LibraryArchivePage::_applySettings);
}

// With preferGridView now true, toggle and body both get true and cannot drift apart.
void LibraryArchivePage::_applySettings() {
    const bool grid = _services.settings->value().preferGridView;
    _toggle->setGrid(grid);
    _body->setGrid(grid);
}

} // namespace inkvale
