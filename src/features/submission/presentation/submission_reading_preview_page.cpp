/*
 * Shows a submitted manuscript as one column of headings and Markdown bodies read from a JSON
 * snapshot. The constructor settles whether to download: an item whose snapshot has units, or a
 * page without a repository, starts as shown, and any other starts as loading until _download
 * moves it to shown or failed. _render turns the state, the item and the downloaded snapshot into
 * widgets, and the retranslate hook calls it too. The JSON readers check types before reading, so
 * malformed data gives empty results. A clicked link goes from a body view through a guarded
 * callback to _openLink, which filters it with opensLink.
 */
#include "features/submission/presentation/submission_reading_preview_page.h"

#include "app/modular/app_service_registry.h"
#include "app/navigation/app_router.h"
#include "app/shell/app_url_launcher.h"
#include "app/theme_service.h"
#include "features/reader/presentation/reader_colors.h"
#include "features/reader/presentation/reader_content_view_config.h"
#include "features/reader/presentation/reader_document_view.h"
#include "features/submission/data/submission_repository.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_feature_scaffold.h"

#include <QAbstractTextDocumentLayout>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace inkvale {

namespace {

// The order is the preference in snapshotRevision: with both "revision" and "readRevision"
// present, it returns "revision".
const char *const revisionKeys[] = {"publishedRevision", "revision", "readRevision"};

// The first revision key present, whatever its value; null when there is none.
const Json *snapshotRevision(const Json &snapshot) {
    if (!snapshot.is_object()) return nullptr;
    for (const char *key : revisionKeys) {
        const auto it = snapshot.find(key);
        // The pointer leads into the caller's snapshot, so it holds only while that object lives
        // and is not changed.
        if (it != snapshot.end()) return &*it;
    }
    return nullptr;
}

// A value that is not text counts as absent.
QString snapshotText(const Json &object, const char *key) {
    if (!object.is_object()) return {};
    const auto it = object.find(key);
    // Reading a number or null as std::string would throw, so the type is checked first: a title
    // of 12 reads as empty and the rest of the manuscript still shows.
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

QLabel *previewText(const QString &text, const char *role, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    // Titles and messages of another user's manuscript are plain text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setProperty("appText", QString::fromLatin1(role));
    return label;
}

// Equal stretches above and below keep the inner widget in the middle of a tall page, and the
// margins keep 48 pixels clear above and below it on a short one.
QWidget *previewCentred(QWidget *inner, QWidget *parent) {
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(24, 48, 24, 48);
    column->addStretch(1);
    column->addWidget(inner, 0, Qt::AlignHCenter);
    column->addStretch(1);
    inner->setParent(box);
    return box;
}

// One chapter's body: the reader's Markdown view in the mode that loads nothing, as tall as
// its text so the page's column does the scrolling.
ReaderDocumentView *previewBody(const SubmissionReadingPreviewPage::Chapter &chapter, const QString &title, int index,
                                std::function<void(const QString &)> onOpenLink, QWidget *parent) {
    auto *view = new ReaderDocumentView(parent);
    view->setObjectName(QStringLiteral("submission-preview-body-%1").arg(index));
    // The view is given the full height of its text by the fit step below, so a scroll bar of its
    // own would have nothing to scroll.
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const AppTheme &theme = ThemeService::instance()->theme();
    auto style = std::make_shared<ReaderStyleState>();
    style->fontSize = 17;
    style->marginTop = 0;
    style->marginBottom = 0;
    style->showHeader = false;
    style->showFooter = false;
    ReaderContentViewConfig config;
    config.chapter.id = QStringLiteral("submission-preview-%1").arg(index);
    config.chapter.title = title;
    config.chapter.content = chapter.body;
    config.chapter.isContentLoaded = true;
    config.displayTitle = title;
    // Empty lines are dropped, so "One\n\nTwo" gives the two paragraphs "One" and "Two"; a line
    // that holds only spaces is kept.
    config.paragraphs = chapter.body.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    config.colors = ReaderColors::fromPreset(ReaderThemePreset::followApp, theme.scheme);
    config.style = style;
    config.loadsNoResources = true;
    config.onOpenLink = std::move(onOpenLink);
    view->configure(config, std::nullopt);
    // Sets the view's height from its document. It captures the bare view pointer, which is sound
    // because the connection below uses the view as its context and ends with it.
    const auto fit = [view] {
        // The bands around the viewport (the reader's margins) stay as they are.
        const int bands = std::max(0, view->height() - view->viewport()->height());
        // The layout reports a fractional height. Rounding up turns 300.2 into 301, where cutting
        // it to 300 could clip the last line.
        const double height = view->document()->documentLayout()->documentSize().height();
        view->setFixedHeight(int(std::ceil(height)) + bands);
    };
    // Connected after configure, so the signal comes from the layout of the document the view
    // holds by then. A narrower page wraps the text into more lines, which changes the document's
    // size and so the height.
    QObject::connect(view->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, view, fit);
    // The signal reports later changes only, so the height that configure has already produced is
    // applied once by hand.
    fit();
    return view;
}

} // namespace

SubmissionReadingPreviewPage::SubmissionReadingPreviewPage(SubmissionItem item,
                                                           std::shared_ptr<SubmissionRepository> repository,
                                                           std::shared_ptr<AppUrlLauncher> launcher, QWidget *parent)
    : QWidget(parent), _item(std::move(item)), _repository(std::move(repository)), _launcher(std::move(launcher)) {
    setObjectName(QStringLiteral("submission-reading-preview-page"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _scaffold = new SharedFeatureScaffold(760, this);
    layout->addWidget(_scaffold);
    // Reads the members, because the constructor's parameters have been moved from. With neither
    // units nor a repository the page does not wait for anything: it starts as shown and ends on
    // the no-chapters message.
    _downloads = !carriesUnits(_item.snapshot) && _repository;
    _state = _downloads ? State::loading : State::shown;
    connectRetranslate(this, [this] { _render(); });
    // Comes last because _download ends in _render, which needs the scaffold and the state set
    // above.
    if (_downloads) detachTask(this, _download(), QStringLiteral("submission"));
}

SubmissionReadingPreviewPage::~SubmissionReadingPreviewPage() = default;

// Runs at most once for a page, since the constructor is its one caller. Success and failure both
// leave the loading state before the shared _render call, so the progress bar cannot outlast the
// download.
UiTask<> SubmissionReadingPreviewPage::_download() {
    try {
        // The result may be an empty optional. That still counts as shown, and _render then falls
        // back to the item's own snapshot.
        _downloaded = co_await _repository->fetchReadingSnapshot(_item.id);
        _state = State::shown;
    } catch (const std::exception &) {
        // Network, review right, a damaged or hostile package: one message, no retry here.
        _state = State::failed;
    }
    _render();
}

bool SubmissionReadingPreviewPage::carriesUnits(const Json &snapshot) {
    if (!snapshot.is_object()) return false;
    for (const char *key : revisionKeys) {
        const auto revision = snapshot.find(key);
        if (revision == snapshot.end() || !revision->is_object()) continue;
        const auto units = revision->find("units");
        if (units != revision->end() && units->is_array() && !units->empty()) return true;
    }
    return false;
}

// Walks the units of the chosen revision in order and gives an empty list when the revision or its
// units have the wrong type. The units [{"title":"A"}, 5, {}] give two chapters: "A", and one with
// neither title nor body.
QList<SubmissionReadingPreviewPage::Chapter> SubmissionReadingPreviewPage::chaptersOf(const Json &snapshot) {
    QList<Chapter> chapters;
    const Json *revision = snapshotRevision(snapshot);
    if (!revision || !revision->is_object()) return chapters;
    const auto units = revision->find("units");
    if (units == revision->end() || !units->is_array()) return chapters;
    for (const Json &unit : *units) {
        if (!unit.is_object()) continue;
        Chapter chapter;
        chapter.title = TextRules::trim(snapshotText(unit, "title"));
        const auto content = unit.find("content");
        // A unit without usable content keeps an empty body instead of being dropped, so the
        // chapter still appears with its heading.
        if (content != unit.end() && content->is_object()) chapter.body = snapshotText(*content, "body");
        chapters << chapter;
    }
    return chapters;
}

QString SubmissionReadingPreviewPage::titleOf(const Json &snapshot, const SubmissionItem &item) {
    // Trimming comes before the emptiness test, so a title of spaces falls back to the work's
    // title.
    const QString title = TextRules::trim(snapshotText(snapshot, "title"));
    return title.isEmpty() ? item.work.title : title;
}

bool SubmissionReadingPreviewPage::opensLink(const QString &target) {
    // A relative target such as chapter2.md has no scheme and is refused, as is a web scheme with
    // no host after it.
    const QUrl url(TextRules::trim(target), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

void SubmissionReadingPreviewPage::_openLink(const QString &target) {
    if (!opensLink(target)) return;
    // The launcher given to the constructor wins, then the one registered with the router's
    // services. With neither, the click does nothing.
    std::shared_ptr<AppUrlLauncher> launcher = _launcher;
    if (!launcher) {
        const AppRouter *router = AppRouter::of(this);
        const std::shared_ptr<AppServiceRegistry> services = router ? router->services() : nullptr;
        if (services && services->contains<AppUrlLauncher>()) launcher = services->get<AppUrlLauncher>();
    }
    if (!launcher) return;
    // The lambda captures nothing and takes its values as parameters, because a coroutine keeps
    // its parameters in its own frame, while captures would die with this temporary lambda at the
    // first suspension.
    detachTask([](std::shared_ptr<AppUrlLauncher> launcher, QString url) -> QCoro::Task<> {
        co_await openWebLink(std::move(launcher), std::move(url));
    }(std::move(launcher), TextRules::trim(target)),
               QStringLiteral("submission"));
}

// Builds new widgets on every call instead of relabelling old ones, so each text, chapter numbers
// included, is looked up again.
void SubmissionReadingPreviewPage::_render() {
    if (_state == State::loading || _state == State::failed) {
        // Until a manuscript is there, the title comes from the item, and it can be empty when the
        // page was opened with nothing but an id.
        _title = _item.work.title;
        _scaffold->setTitle(_title);
        if (_state == State::loading) {
            auto *progress = new QProgressBar;
            progress->setObjectName(QStringLiteral("submission-preview-progress"));
            // A range from 0 to 0 makes Qt draw a busy bar without a percentage, as no progress
            // figure is available.
            progress->setRange(0, 0);
            progress->setTextVisible(false);
            progress->setFixedWidth(160);
            progress->setAccessibleName(appText(MessageKeys::communitySubmissionPreviewLoading));
            _scaffold->setContent(previewCentred(progress, nullptr));
        } else {
            QLabel *message = previewText(appText(MessageKeys::communitySubmissionPreviewLoadFailed), "bodyMedium", nullptr);
            message->setObjectName(QStringLiteral("submission-preview-failed"));
            message->setAlignment(Qt::AlignCenter);
            message->setMaximumWidth(420);
            _scaffold->setContent(previewCentred(message, nullptr));
        }
        return;
    }
    const Json &snapshot = _downloaded ? *_downloaded : _item.snapshot;
    _title = titleOf(snapshot, _item);
    _scaffold->setTitle(_title);
    const QList<Chapter> chapters = chaptersOf(snapshot);
    if (chapters.isEmpty()) {
        QLabel *message = previewText(appText(MessageKeys::communitySubmissionPreviewNoChapters), "bodyMedium", nullptr);
        message->setObjectName(QStringLiteral("submission-preview-empty"));
        message->setAlignment(Qt::AlignCenter);
        _scaffold->setContent(previewCentred(message, nullptr));
        return;
    }
    _scaffold->setContent(_chapterList(chapters));
}

QWidget *SubmissionReadingPreviewPage::_chapterList(const QList<Chapter> &chapters) {
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("submission-preview-chapters"));
    list->setAccessibleName(appText(MessageKeys::communitySubmissionPreviewChapterList));
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(16, 8, 16, 24);
    column->setSpacing(12);
    // The body views keep copies of the callback. The QPointer turns null when the page is
    // destroyed, so a late click is ignored instead of reaching a dead object.
    const QPointer<SubmissionReadingPreviewPage> self(this);
    const auto onOpenLink = [self](const QString &target) {
        if (self) self->_openLink(target);
    };
    for (qsizetype index = 0; index < chapters.size(); ++index) {
        const Chapter &chapter = chapters.at(index);
        if (index > 0) {
            auto *divider = new QFrame(list);
            divider->setFrameShape(QFrame::HLine);
            divider->setFrameShadow(QFrame::Plain);
            column->addWidget(divider);
        }
        // The number is the position among the kept chapters, counted from one: an untitled
        // chapter at index 2 is shown as number 3.
        const QString title = chapter.title.isEmpty()
                                  ? appText(MessageKeys::communitySubmissionPreviewChapterNumber,
                                            {{QStringLiteral("number"), QString::number(index + 1)}})
                                  : chapter.title;
        QLabel *heading = previewText(title, "titleMedium", list);
        heading->setObjectName(QStringLiteral("submission-preview-title-%1").arg(index));
        column->addWidget(heading);
        if (TextRules::isBlank(chapter.body)) {
            QLabel *empty = previewText(appText(MessageKeys::communitySubmissionPreviewEmptyChapter), "bodySmall", list);
            // Shares its name with the view in the other branch, so the body at a given index is
            // found under one name whether or not it has text.
            empty->setObjectName(QStringLiteral("submission-preview-body-%1").arg(index));
            column->addWidget(empty);
        } else {
            column->addWidget(previewBody(chapter, title, int(index), onOpenLink, list));
        }
    }
    // Takes up the spare height, so a short manuscript stays at the top instead of spreading its
    // chapters apart.
    column->addStretch(1);
    return list;
}

} // namespace inkvale
