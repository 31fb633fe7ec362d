/*
 * Shows a work's story events as a scrolling list of tiles and reads the JSON payload that each
 * event carries. The page starts loading in its constructor and then swaps its progress bar for
 * the list, an empty state or a failure text before it emits settled. Events and chapters are read
 * one after the other into a feed, whose map from chapter id to title labels the tiles. Payload
 * problems don't count as load failures: an unusable payload becomes an empty object, and the tile
 * leaves out the lines that depend on it.
 */
#include "features/library/presentation/library_events_page.h"

#include "app/platform/ui_task.h"
#include "app/theme_service.h"
#include "data/database/story_chapters_table.h"
#include "features/library/presentation/library_labels.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_line_icons.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// Payloads are our own records; one far past any real event is not worth reading.
constexpr qsizetype maxEventPayloadChars = 256 * 1024;

QLabel *eventLabel(const QString &text, QWidget *parent, const QString &name, bool small) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (small) {
        // Themes may size fonts in pixels, where the point size reads as -1.
        QFont font = label->font();
        // Shrinks the font in whichever unit it uses: 10 points become 9, while 12 pixels give
        // 10.8 and round to 11. The lower bound of 1 matters because QFont rejects a pixel size of
        // 0.
        if (font.pointSizeF() > 0) font.setPointSizeF(font.pointSizeF() * 0.9);
        else if (font.pixelSize() > 0) font.setPixelSize(qMax(1, qRound(font.pixelSize() * 0.9)));
        label->setFont(font);
    }
    return label;
}

// Starts from the label's own palette, so only the text colour changes and the other roles stay as
// they were.
void setInk(QLabel *label, const QColor &color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// Gives the text of a string, number or boolean, so 7 becomes "7". Null, arrays and objects give
// an empty string, which the participant list drops.
QString elementText(const Json &value) {
    if (value.is_string()) return json::toQString(value.get<std::string>());
    if (value.is_number() || value.is_boolean()) return json::dump(value);
    return {};
}

} // namespace

Json libraryEventPayload(const QString &payloadText) {
    // The length is checked before parsing, so an oversized payload costs no parse. The limit
    // counts UTF-16 units, and a text of exactly 262144 units is still read.
    if (TextRules::isBlank(payloadText) || payloadText.size() > maxEventPayloadChars) return Json::object();
    const std::optional<Json> parsed = json::tryParse(payloadText);
    // Valid JSON that is not an object, such as a bare list, is treated like broken text. Callers
    // always receive an object and can look up keys without testing its type.
    if (!parsed || !parsed->is_object()) return Json::object();
    return *parsed;
}

// Joins the usable names in their stored order and keeps duplicates. The list "Ann", a blank
// string, 7 and null yields Ann and 7 with the localized separator between them; a missing or
// non-array field yields an empty string.
QString libraryEventParticipants(const Json &payload) {
    const auto found = payload.find("participantNames");
    if (found == payload.end() || !found->is_array()) return {};
    QStringList names;
    for (const Json &element : *found) {
        const QString name = TextRules::trim(elementText(element));
        if (!name.isEmpty()) names << name;
    }
    return names.join(appText(MessageKeys::aiFlowListSeparator));
}

// ---------------------------------------------------------------- tile

EventTile::EventTile(const StoryBlock &event, const QString &chapterLabel, QWidget *parent) : QFrame(parent) {
    // The event id makes the name distinct for each event, so a single tile can be looked up.
    setObjectName(QStringLiteral("library-event-") + event.id);
    setFrameShape(QFrame::StyledPanel);
    const AppColorScheme &scheme = ThemeService::instance()->theme().scheme;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);
    auto *head = new QHBoxLayout();
    const QString title = event.title.isEmpty()
                              ? appText(QStringLiteral("libraryEventsUntitled"))
                              : event.title;
    auto *titleLabel = eventLabel(title, this, QStringLiteral("library-event-title"), false);
    QFont bold = titleLabel->font();
    bold.setBold(true);
    titleLabel->setFont(bold);
    head->addWidget(titleLabel, 1);
    auto *chapter = eventLabel(chapterLabel, this, QStringLiteral("library-event-chapter"), true);
    // The chapter stays on one line at the top, while a long title wraps beside it.
    chapter->setWordWrap(false);
    head->addWidget(chapter, 0, Qt::AlignTop);
    column->addLayout(head);
    // The order of appending is the order that lines() returns, so a new label must be added here
    // in the place where it is displayed.
    _labels << titleLabel << chapter;

    // Adds the gap together with its label, so an omitted line leaves no empty space behind. The
    // column's own spacing is 0 for the same reason.
    const auto add = [&](const QString &text, const QString &name, int above) {
        column->addSpacing(above);
        QLabel *label = eventLabel(text, this, name, true);
        column->addWidget(label);
        _labels << label;
        return label;
    };
    if (!TextRules::isBlank(event.summary)) add(event.summary, QStringLiteral("library-event-summary"), 6);
    const Json payload = libraryEventPayload(event.payloadJson);
    const QString names = libraryEventParticipants(payload);
    if (!names.isEmpty()) {
        add(appText(QStringLiteral("libraryEventsParticipants"), {{QStringLiteral("names"), names}}),
            QStringLiteral("library-event-participants"), 6);
    }
    // Trimming first makes a consequence of nothing but spaces count as absent.
    const QString consequence = TextRules::trim(json::readString(payload, "consequence"));
    if (!consequence.isEmpty()) {
        add(appText(QStringLiteral("libraryEventsConsequence"), {{QStringLiteral("text"), consequence}}),
            QStringLiteral("library-event-consequence"), 2);
    }
    // Every source type other than "manual" gets the AI note, an empty one included.
    if (event.sourceType != QLatin1String("manual")) {
        QLabel *source = add(appText(QStringLiteral("libraryEventsSourceAi")),
                             QStringLiteral("library-event-source"), 6);
        setInk(source, scheme.primary);
    }
}

// Returns the texts from title and chapter downwards; optional lines the tile left out are missing
// here too, so a position after the second doesn't identify a kind of line.
QStringList EventTile::lines() const {
    QStringList texts;
    for (const QLabel *label : _labels) texts << label->text();
    return texts;
}

// ---------------------------------------------------------------- page

LibraryEventsPage::LibraryEventsPage(std::shared_ptr<StoryWorkspaceRepository> repository, QString workId,
                                     QWidget *parent)
    : QWidget(parent), _repository(std::move(repository)), _workId(std::move(workId)), _column(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("library-events-page"));
    _column->setContentsMargins(0, 0, 0, 0);
    auto *progress = new QWidget(this);
    auto *center = new QVBoxLayout(progress);
    center->addStretch(1);
    auto *bar = new QProgressBar(progress);
    bar->setObjectName(QStringLiteral("library-events-progress"));
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setMaximumWidth(160);
    center->addWidget(bar, 0, Qt::AlignCenter);
    center->addStretch(1);
    // Puts the progress bar in place before the load starts, so that _run always has a content
    // widget to replace.
    _show(progress, Shown::loading);
    detachTask(this, _run(), QStringLiteral("library-events"));
}

// Searches the page's descendants, so the result is empty until the list has been built.
QList<EventTile *> LibraryEventsPage::tiles() const { return findChildren<EventTile *>(); }

QString LibraryEventsPage::failureText() const { return _failure ? _failure->text() : QString(); }

// Keeps one content widget in the column and records its kind along with it. The old widget is
// deleted later, once control is back in the event loop.
void LibraryEventsPage::_show(QWidget *content, Shown shown) {
    if (_content) _content->deleteLater();
    _content = content;
    _shown = shown;
    _column->addWidget(content, 1);
}

QCoro::Task<LibraryEventFeed> LibraryEventsPage::_load(std::shared_ptr<StoryWorkspaceRepository> repository, QString workId) {
    // Thrown inside the coroutine, so a null repository reaches the catch block in _run and ends
    // as a failure text on the page.
    if (!repository) throw StateError(QStringLiteral("no repository"));
    // This reference stays valid across both awaits because the by-value parameter keeps the
    // repository alive for the whole coroutine.
    StoryRepository &stories = repository->storyRepository();
    LibraryEventFeed feed;
    feed.events = co_await stories.listEventBlocks(workId);
    const QList<StoryChapter> chapters = co_await stories.listChapters(workId);
    for (const StoryChapter &chapter : chapters) feed.chapterTitles.insert(chapter.id, chapter.title);
    co_return feed;
}

UiTask<> LibraryEventsPage::_run() {
    const std::shared_ptr<StoryWorkspaceRepository> repository = _repository;
    const QString workId = _workId;
    LibraryEventFeed feed;
    QString failure;
    try {
        feed = co_await _load(repository, workId);
    } catch (...) {
        // Holding the exception as a pointer allows it to be logged first and then rethrown to
        // find out its type.
        const std::exception_ptr error = std::current_exception();
        qWarning().noquote() << "[events] not loaded:" << describeException(error);
        try {
            std::rethrow_exception(error);
        } catch (const AppException &known) {
            // An AppException supplies its own message; anything else falls back to the general
            // description below.
            failure = known.message();
        } catch (...) {
            failure = describeException(error);
        }
        // The code below tells failure from success by this text alone, so an empty message would
        // make a failed load look like a work without events.
        if (failure.isEmpty()) failure = describeException(error);
    }
    if (!failure.isEmpty()) {
        auto *box = new QWidget(this);
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(32, 32, 32, 32);
        _failure = eventLabel(failure, box, QStringLiteral("library-events-failure"), false);
        _failure->setAlignment(Qt::AlignCenter);
        column->addStretch(1);
        column->addWidget(_failure);
        column->addStretch(1);
        _show(box, Shown::failed);
    } else if (feed.events.isEmpty()) {
        _show(_emptyState(), Shown::empty);
    } else {
        _show(_list(feed), Shown::list);
    }
    // Comes after the swap on all three outcomes, so a listener finds the final content in place.
    emit settled();
}

QWidget *LibraryEventsPage::_emptyState() {
    auto *box = new QWidget(this);
    box->setObjectName(QStringLiteral("library-events-empty"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(0);
    column->addStretch(1);
    auto *icon = new QLabel(box);
    sharedBindLineIcon(icon, QStringLiteral("timeline"), [] { return ThemeService::instance()->theme().scheme.outline; },
                       48);
    column->addWidget(icon, 0, Qt::AlignCenter);
    column->addSpacing(12);
    auto *title = eventLabel(appText(QStringLiteral("libraryEventsEmptyTitle")),
                             box, QStringLiteral("library-events-empty-title"), false);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    column->addSpacing(6);
    auto *body = eventLabel(
        appText(QStringLiteral("libraryEventsEmptyBody")),
        box, QStringLiteral("library-events-empty-body"), true);
    body->setAlignment(Qt::AlignCenter);
    column->addWidget(body);
    column->addStretch(1);
    return box;
}

QWidget *LibraryEventsPage::_list(const LibraryEventFeed &feed) {
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("library-events-list"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *items = new QWidget(scroll);
    auto *column = new QVBoxLayout(items);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(8);
    const QString unknown = appText(QStringLiteral("libraryEventsUnknownChapter"));
    for (const StoryBlock &event : feed.events) {
        // An event without a chapter and one whose chapter id is not in the map both end at
        // constEnd and get the unknown label. With just c1 mapped to "Arrival", an event in c1
        // shows "Arrival", and one in c9 shows the unknown label.
        const auto title = event.chapterId ? feed.chapterTitles.constFind(*event.chapterId) : feed.chapterTitles.constEnd();
        column->addWidget(new EventTile(event, title == feed.chapterTitles.constEnd() ? unknown : *title, items));
    }
    // Takes up the spare height, so a few tiles stay at the top at their natural size and are not
    // stretched.
    column->addStretch(1);
    scroll->setWidget(items);
    return scroll;
}

} // namespace inkvale
