/*
 * Shows the bundled sample works grouped by genre and, on each load, runs the importer before
 * listing them again. The constructor builds four views in one stacked layout and queues the first
 * load; the retry button starts later ones. load() admits one run at a time and hands over to
 * _load(), which changes _works, _loading, _error, _progress and the status key. _render() picks
 * the visible view from that state, so a change stays unseen until it runs. Stored rows pass
 * through workView() and groupByGenre() before the list is built.
 */
#include "features/library/presentation/library_model_essay_list_page.h"

#include "app/navigation/app_router.h"
#include "app/platform/app_tasks.h"
#include "app/theme_service.h"
#include "features/library/presentation/library_labels.h"
#include "features/library/presentation/library_list_page_support.h"
#include "features/library/presentation/library_page_frame.h"
#include "features/library/presentation/library_work_list_body.h"
#include "features/model_essay/data/model_essay_importer.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/domain/app_exception.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QDebug>
#include <QLabel>
#include <QTimer>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace inkvale {

PlumetWork LibraryModelEssayListPage::workView(const StoryWork &row) {
    PlumetWork work;
    work.id = row.id;
    work.title = row.title;
    work.author = QString();
    // A row without a genre gets the storage name of the long novel here, so groupByGenre() puts
    // it under that heading.
    work.primaryGenre = row.primaryGenre.isEmpty() ? QStringLiteral("long-novel") : row.primaryGenre;
    work.wordCount = row.wordCount;
    work.isModelEssay = true;
    work.autoChapterNumbering = false;
    work.chapterNumberStyle = QStringLiteral("chapter-arabic");
    work.coverUri = row.coverUri.value_or(QString());
    work.chapterCount = row.chapterCount;
    // Both counts come from the row's single chapter count, so a sample work shows as having all
    // its chapters.
    work.currentChapterCount = row.chapterCount;
    work.summary = row.summary;
    work.isArchived = false;
    work.updatedAt = row.updatedAt;
    return work;
}

QList<std::pair<PlumetGenre, QList<PlumetWork>>> LibraryModelEssayListPage::groupByGenre(const QList<PlumetWork> &works) {
    QList<std::pair<PlumetGenre, QList<PlumetWork>>> groups;
    for (const PlumetWork &work : works) {
        const PlumetGenre genre = plumetGenreFromStorage(work.primaryGenre);
        // A linear search keeps one group per genre. With works A and C of one genre and B of
        // another, the list A, B, C gives the groups (A, C) and (B).
        auto found = std::find_if(groups.begin(), groups.end(), [genre](const auto &group) { return group.first == genre; });
        if (found == groups.end()) {
            groups.append({genre, {work}});
        } else {
            found->second.append(work);
        }
    }
    // The sort moves whole groups and leaves the works inside them alone, so the order of the
    // incoming list survives within a genre.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const auto &a, const auto &b) { return toStorage(a.first) < toStorage(b.first); });
    return groups;
}

LibraryModelEssayListPage::LibraryModelEssayListPage(std::shared_ptr<StoryWorkspaceRepository> repository,
                                                     std::shared_ptr<ModelEssayImporter> importer, QWidget *parent)
    : QWidget(parent), _repository(std::move(repository)), _importer(std::move(importer)) {
    setObjectName(QStringLiteral("libraryModelEssayListPage"));
    auto *content = new QWidget;
    _stack = new QStackedLayout(content);

    // Preparing: title, the importer's line, the bar and its percentage.
    _preparingView = new QWidget;
    _preparingView->setObjectName(QStringLiteral("library-model-essays-preparing"));
    auto *preparing = new QVBoxLayout(_preparingView);
    preparing->addStretch(1);
    auto *preparingBox = new QWidget;
    preparingBox->setMaximumWidth(320);
    auto *box = new QVBoxLayout(preparingBox);
    box->setSpacing(10);
    _preparingTitle = new SharedText(QString(), sharedTextFont(SharedTextRole::titleMedium, 700), QColor(), 2);
    _preparingTitle->setAlignment(Qt::AlignCenter);
    _statusLine = new SharedText(QString(), sharedTextFont(SharedTextRole::bodySmall), QColor(), 2);
    _statusLine->setObjectName(QStringLiteral("library-model-essays-status"));
    _statusLine->setAlignment(Qt::AlignCenter);
    _statusLine->setColorSource([] { return SharedSchemeColors::current().onSurfaceVariant; });
    _bar = new QProgressBar;
    // The bar counts in thousandths, so _render() can show steps finer than the whole percent
    // written below it.
    _bar->setRange(0, 1000);
    _bar->setTextVisible(false);
    _bar->setFixedHeight(6);
    _percent = new SharedText(QString(), sharedTextFont(SharedTextRole::bodySmall), QColor(), 1);
    _percent->setObjectName(QStringLiteral("library-model-essays-percent"));
    _percent->setAlignment(Qt::AlignCenter);
    box->addWidget(_preparingTitle);
    box->addWidget(_statusLine);
    box->addWidget(_bar);
    box->addWidget(_percent);
    preparing->addWidget(preparingBox, 0, Qt::AlignHCenter);
    preparing->addStretch(1);
    _stack->addWidget(_preparingView);

    _description = new SharedText(QString(), sharedTextFont(SharedTextRole::bodyMedium), QColor(), 4);
    _description->setObjectName(QStringLiteral("library-model-essays-description"));
    _description->setAlignment(Qt::AlignCenter);
    _stack->addWidget(_description);

    _listScroll = new QScrollArea;
    _listScroll->setObjectName(QStringLiteral("library-model-essays-list"));
    _listScroll->setFrameShape(QFrame::NoFrame);
    _listScroll->setWidgetResizable(true);
    // The second selector reaches the column that _buildList() puts inside the viewport; with the
    // first one alone that column could still paint its own background.
    _listScroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    _stack->addWidget(_listScroll);

    _errorView = new QWidget;
    _errorView->setObjectName(QStringLiteral("library-model-essays-error"));
    auto *error = new QVBoxLayout(_errorView);
    error->addStretch(1);
    auto *errorIcon = new QLabel;
    errorIcon->setAlignment(Qt::AlignCenter);
    errorIcon->setPixmap(sharedLineIcon(QStringLiteral("error"), ThemeService::instance()->theme().scheme.error, 40).pixmap(40, 40));
    _errorTitle = new SharedText(QString(), sharedTextFont(SharedTextRole::titleMedium, 700), QColor(), 2);
    _errorTitle->setAlignment(Qt::AlignCenter);
    _errorLine = new SharedText(QString(), sharedTextFont(SharedTextRole::bodySmall), QColor(), 3);
    _errorLine->setAlignment(Qt::AlignCenter);
    _errorLine->setColorSource([] { return SharedSchemeColors::current().onSurfaceVariant; });
    _retry = new QPushButton;
    _retry->setObjectName(QStringLiteral("library-model-essays-retry"));
    _retry->setIcon(sharedLineIcon(QStringLiteral("restart"), SharedSchemeColors::current().onPrimary, 18));
    _retry->setCursor(Qt::PointingHandCursor);
    // The click goes through load() rather than _load(), since the check for a running load sits
    // there.
    connect(_retry, &QPushButton::clicked, this, [this] { detachTask(this, load(), QStringLiteral("library_model_essays")); });
    error->addWidget(errorIcon);
    error->addWidget(_errorTitle);
    error->addWidget(_errorLine);
    error->addWidget(_retry, 0, Qt::AlignHCenter);
    error->addStretch(1);
    _stack->addWidget(_errorView);

    LibraryPageFrameConfig frame;
    frame.pageKind = LibraryPageKind::modelEssays;
    frame.body = content;
    libraryFillListPageFrame(frame, this);
    // These settings come after the shared fill, so they hold whatever that call put into the
    // frame. The list view brings its own scroll area, hence no scrolling by the frame.
    frame.scrollable = false;
    frame.showHomeAction = false;
    frame.showMenuAction = false;
    _frame = new LibraryPageFrame(std::move(frame), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_frame);

    connectRetranslate(this, [this] { _retranslate(); });
    // After the first frame, when the page is still there.
    const QPointer<LibraryModelEssayListPage> self(this);
    // The zero timer fires from the event loop, after the constructor has returned, so the creator
    // can connect to stateChanged before the first load reports anything.
    QTimer::singleShot(0, this, [self] {
        if (self) detachTask(self, self->load(), QStringLiteral("library_model_essays"));
    });
}

QString LibraryModelEssayListPage::percentText() const {
    // Rounded to the nearest whole percent: a progress of 0.956 reads "96%", and values outside 0
    // to 1 stop at "0%" and "100%".
    return QString::number(std::lround(std::clamp(_progress * 100.0, 0.0, 100.0))) + QLatin1Char('%');
}

UiTask<> LibraryModelEssayListPage::load() {
    // One load at a time: a second tap on retry, or a retry during the first load, is ignored.
    if (_running) co_return;
    // Set before the first await, so a second call that arrives while this one is suspended finds
    // it. _load() turns standard exceptions into page state, which is why the flag is also cleared
    // after a failed load.
    _running = true;
    co_await _load();
    _running = false;
    // Failed loads count too. The last _render() has already emitted stateChanged with the old
    // count, so the signal goes out again for listeners that read loadsFinished().
    ++_loadsFinished;
    emit stateChanged();
}

UiTask<> LibraryModelEssayListPage::_load() {
    // The local copy keeps the importer alive in the coroutine across the awaits.
    const std::shared_ptr<ModelEssayImporter> importer = _importer;
    try {
        const QList<StoryWork> first = co_await importer->listImported();
        // Decides for the whole run whether the import is visible. With works already stored the
        // list appears at once with progress 1.0; without them the preparing view starts at 0.02,
        // shown as "2%".
        const bool hadWorks = !first.isEmpty();
        _works = first;
        _loading = !hadWorks;
        // An earlier error is dropped only now, after the first listing succeeded, so a retry
        // leaves the error view up until then.
        _error.reset();
        if (!hadWorks) _setStatus(MessageKeys::libraryModelEssayPreparing);
        _progress = hadWorks ? 1.0 : 0.02;
        _render();
        const QStringList assets = {importer->preferredBundledAssetPath()};
        for (int i = 0; i < assets.size(); ++i) {
            const int count = int(assets.size());
            const ModelEssayImportProgressCallback onProgress = [self = QPointer<LibraryModelEssayListPage>(this), hadWorks, i,
                                                                 count](const ModelEssayImportProgress &step) {
                // With works on show the steps are ignored. Otherwise each step would call
                // _render() and build the whole list again while the user reads it.
                if (!self || hadWorks) return;
                // Each asset gets an equal share of the bar. With the single asset of now, a step
                // of 0.5 gives 0.5; with two, the same step of the second would give (1 + 0.5) / 2
                // = 0.75.
                self->_progress = std::clamp((double(i) + step.progress) / double(count), 0.0, 1.0);
                self->_statusKey = step.messageKey;
                self->_statusArgs = step.messageArgs;
                self->_render();
            };
            const QString asset = assets.at(i);
            co_await importer->importFromAsset(asset, onProgress);
        }
        if (!hadWorks) {
            // Leaves a little of the bar for the second listing; 1.0 is set when that has
            // returned.
            _progress = 0.96;
            _setStatus(MessageKeys::libraryModelEssayOrganizing);
            _render();
        }
        // Listed again because the import may have added or changed rows, also when the page had
        // works before.
        const QList<StoryWork> last = co_await importer->listImported();
        _works = last;
        // Ending the load without an error and still without works leads _render() to the
        // description view, not to the error view.
        _loading = false;
        _progress = 1.0;
        _render();
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("[ModelEssayPage] load failed: ") + describeException(error);
        _loading = false;
        // An error is kept only when there is nothing to show. If a check fails while works are
        // listed, _error stays empty and the list remains; the failure is then found in the debug
        // output alone.
        _error = _works.isEmpty() ? std::optional<QString>(appText(MessageKeys::libraryModelEssayLoadFailed)) : std::nullopt;
        _render();
    }
}

QString LibraryModelEssayListPage::statusText() const {
    return _statusKey.isEmpty() ? QString() : appText(_statusKey, _statusArgs);
}

void LibraryModelEssayListPage::_setStatus(QLatin1StringView key) {
    _statusKey = QString(key);
    // The values belong to the previous key and must not be filled into the new message.
    _statusArgs.clear();
}

void LibraryModelEssayListPage::_render() {
    _preparingTitle->setText(appText(MessageKeys::libraryModelEssayPreparing));
    _statusLine->setText(statusText());
    // For example, 0.96 sets the bar to 960 of 1000.
    _bar->setValue(int(std::lround(std::clamp(_progress, 0.0, 1.0) * 1000)));
    _percent->setText(percentText());
    // The order of the tests matters: an error comes before loading, and loading before the empty
    // list, so a first install does not flash the description while _works is still empty.
    if (_error) {
        _view = View::error;
        _errorLine->setText(*_error);
        _stack->setCurrentWidget(_errorView);
    } else if (_loading) {
        _view = View::preparing;
        _stack->setCurrentWidget(_preparingView);
    } else if (_works.isEmpty()) {
        _view = View::description;
        _stack->setCurrentWidget(_description);
    } else {
        _view = View::list;
        _buildList();
        _stack->setCurrentWidget(_listScroll);
    }
    emit stateChanged();
}

void LibraryModelEssayListPage::_buildList() {
    QList<PlumetWork> views;
    for (const StoryWork &row : _works) views << workView(row);
    const auto groups = groupByGenre(views);
    // Filled again below together with the headings, so groupGenres() matches what the list shows,
    // in the same order.
    _groupGenres.clear();
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 12, 16, 24);
    layout->setSpacing(10);
    const std::optional<AppLocalizations> l10n = AppLocalizations::of(this);
    const QPointer<LibraryModelEssayListPage> self(this);
    for (const auto &[genre, works] : groups) {
        _groupGenres << genre;
        // Without localizations for this widget the heading falls back to the genre's storage
        // name.
        auto *heading = new SharedText(l10n ? plumetGenreLabel(genre, *l10n) : toStorage(genre),
                                       sharedTextFont(SharedTextRole::titleSmall, 700), QColor(), 1);
        // Built from the storage name, so the object name stays the same in every language.
        heading->setObjectName(QStringLiteral("library-model-essays-group-") + toStorage(genre));
        heading->setColorSource([] { return SharedSchemeColors::current().onSurface; });
        layout->addWidget(heading);
        LibraryWorkListBodyConfig body;
        // The body receives its works ready-made in fixedWorks; the grouping done here decides
        // what it lists.
        body.mode = LibraryWorkListMode::staticList;
        body.repository = _repository;
        body.fixedWorks = works;
        body.grid = false;
        body.onOpen = [self](const QString &workId) { libraryOpenWorkPage(self, workId); };
        layout->addWidget(new LibraryWorkListBody(std::move(body)));
    }
    layout->addStretch(1);
    // The scroll area takes ownership of the new column and deletes the one it held, so widgets
    // from an earlier build must not be kept across renders.
    _listScroll->setWidget(column);
}

void LibraryModelEssayListPage::_retranslate() {
    _description->setText(appText(MessageKeys::modelEssaysDescription));
    _errorTitle->setText(appText(MessageKeys::libraryModelEssayLoadFailed));
    _retry->setText(appText(MessageKeys::retry));
    _retry->setAccessibleName(_retry->text());
    // _error holds finished text, not a key, so it has to be fetched again in the new language.
    // The status line keeps its key and is translated by _render().
    if (_error) _error = appText(MessageKeys::libraryModelEssayLoadFailed);
    // Also rebuilds the list when it is the current view, which brings the genre headings into the
    // new language.
    _render();
}

} // namespace inkvale
