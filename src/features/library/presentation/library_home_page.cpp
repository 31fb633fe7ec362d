/*
 * Draws the library's home page: writing statistics, recent works, genres and management rows,
 * with a create menu in the frame. The constructor builds only the frame, the menu and the
 * statistics; the rest is built once, on the first show event, and then filled by live lists from
 * the repository. New recent or sample lists are stored and the recent area is rebuilt from them,
 * while genre and management rows just update their counts. Taps end in named routes, some after a
 * coroutine has looked up the chapter to open.
 */
#include "features/library/presentation/library_home_page.h"

#include "app/navigation/app_router.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_snack_bar.h"
#include "features/story/data/writing_session_store.h"
#include "features/library/presentation/library_featured_work_card.h"
#include "features/library/presentation/library_home_stats_section.h"
#include "features/library/presentation/library_labels.h"
#include "features/library/presentation/library_page_frame.h"
#include "features/library/presentation/library_widgets.h"
#include "shared/presentation/word_count_format.h"
#include "features/library/presentation/library_work_card.h"
#include "features/cover/presentation/library_work_cover.h"
#include "features/model_essay/data/model_essay_importer.h"
#include "features/stats/data/stats_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/presentation/shared_ink_box.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_pressable_accessible.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"
#include "app/theme_service.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace inkvale {

namespace {

constexpr QLatin1StringView homeSource{"library_home"};

// These names go into the widgets' object names, whereas routes use toStorage(). The return after
// the switch covers a value outside the enum, which a cast from int can produce; the helpers below
// end the same way.
QString genreMemberName(PlumetGenre genre) {
    switch (genre) {
    case PlumetGenre::longNovel: return QStringLiteral("longNovel");
    case PlumetGenre::mediumShort: return QStringLiteral("mediumShort");
    case PlumetGenre::ebook: return QStringLiteral("ebook");
    case PlumetGenre::article: return QStringLiteral("article");
    }
    return QStringLiteral("longNovel");
}

// The accent of the create menu and the genre rows.
QColor genreAccent(PlumetGenre genre) {
    switch (genre) {
    case PlumetGenre::longNovel: return QColor(0x4C, 0x64, 0xB8);
    case PlumetGenre::mediumShort: return QColor(0x8B, 0x5C, 0xF6);
    case PlumetGenre::ebook: return QColor(0xDD, 0x7A, 0x33);
    case PlumetGenre::article: return QColor(0x2F, 0x9C, 0x7A);
    }
    return QColor(0x4C, 0x64, 0xB8);
}

QString genreIcon(PlumetGenre genre) {
    switch (genre) {
    case PlumetGenre::longNovel: return QStringLiteral("openBook");
    case PlumetGenre::mediumShort: return QStringLiteral("article");
    case PlumetGenre::ebook: return QStringLiteral("shelf");
    case PlumetGenre::article: return QStringLiteral("notes");
    }
    return QStringLiteral("openBook");
}

QString genreLabel(PlumetGenre genre) {
    switch (genre) {
    case PlumetGenre::longNovel: return appText(MessageKeys::genreLong);
    case PlumetGenre::mediumShort: return appText(MessageKeys::genreMediumShort);
    case PlumetGenre::ebook: return appText(MessageKeys::genreEbook);
    case PlumetGenre::article: return appText(MessageKeys::genreArticle);
    }
    return appText(MessageKeys::genreLong);
}

// Draws at twice the size and sets the pixel ratio to 2, so painting still uses logical units. For
// size 28 the pixmap is 56 pixels wide, the glyph is 28 * 3 / 5 = 16 and its offset is (28 - 16) /
// 2 = 6, which centres it in the circle.
QIcon genreBadgeIcon(PlumetGenre genre, int size) {
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(genreAccent(genre));
    painter.drawEllipse(QRectF(0, 0, size, size));
    const int glyph = size * 3 / 5;
    const QPixmap inner = sharedLineIcon(genreIcon(genre), Qt::white, glyph).pixmap(glyph, glyph);
    painter.drawPixmap(QRect((size - glyph) / 2, (size - glyph) / 2, glyph, glyph), inner);
    return QIcon(pixmap);
}

// A hairline in the theme's outline colour, read when it paints so it follows a theme switch.
class HomeDivider final : public QFrame {
public:
    explicit HomeDivider(QWidget *parent) : QFrame(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.fillRect(rect(), SharedSchemeColors::current().outlineVariant);
    }
};

QFrame *homeDivider(QWidget *parent) { return new HomeDivider(parent); }

// The order here is the order of the entries in the create menu.
const QList<PlumetGenre> &allGenres() {
    static const QList<PlumetGenre> genres = {PlumetGenre::longNovel, PlumetGenre::mediumShort, PlumetGenre::ebook,
                                              PlumetGenre::article};
    return genres;
}

} // namespace

// Avoids naming the chapter twice. A title such as "第十二章 雨夜" already begins with its number and is
// returned as it is; "雨夜" in chapter 12 gets the ordinal and a space in front, and a blank title
// leaves the ordinal alone.
QString libraryProgressChapterLabel(const LibraryFeaturedProgress &progress) {
    // Anchored at the start, so a chapter mentioned later in the title does not count. It is
    // static so the pattern is compiled once.
    static const QRegularExpression heading(QString::fromUtf8("^第[一二三四五六七八九十百千0-9]+章"));
    const QString ordinal =
        appText(MessageKeys::libraryChapterOrdinal, {{QStringLiteral("number"), QString::number(progress.chapterNumber)}});
    const QString title = progress.chapterTitle.trimmed();
    if (title.isEmpty()) return ordinal;
    if (heading.match(title).hasMatch()) return title;
    return ordinal + QLatin1Char(' ') + title;
}

// ---- progress line

LibraryFeaturedProgressLine::LibraryFeaturedProgressLine(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("home-progress-line"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The accessible name is set from the same runs that are painted, so both change together. An
// empty value clears both, and the explicit update() is needed because the text is painted by
// hand.
void LibraryFeaturedProgressLine::setProgress(std::optional<LibraryFeaturedProgress> progress) {
    _progress = std::move(progress);
    setAccessibleName(text());
    update();
}

namespace {

// A stretch of the line with one colour and weight; the line is a list of these, painted from left
// to right.
struct ProgressRun {
    QString text;
    QColor color;
    int weight;
};

// Below chapter 1 there is only the "no chapter" text, whatever today's count is. Otherwise there
// are three runs: chapter, faint separator and today's words. With 1234 words today and English as
// language, the count reads "1,234"; zero or less gives the "no words" text.
QList<ProgressRun> progressRuns(const LibraryFeaturedProgress &progress) {
    const SharedSchemeColors colors = SharedSchemeColors::current();
    if (progress.chapterNumber < 1) {
        return {{appText(MessageKeys::libraryContinueNoChapter), colors.onSurfaceVariant, QFont::Normal}};
    }
    QColor faint = colors.onSurfaceVariant;
    faint.setAlphaF(0.55);
    const QString today = progress.todayWords > 0
                              ? appText(MessageKeys::libraryTodayWords,
                                        {{QStringLiteral("count"), QLocale(libraryLanguageCode()).toString(progress.todayWords)}})
                              : appText(MessageKeys::libraryTodayNoWords);
    return {{libraryProgressChapterLabel(progress), colors.onSurfaceVariant, QFont::Medium},
            {QStringLiteral("  ·  "), faint, QFont::Normal},
            {today, colors.primary, QFont::DemiBold}};
}

} // namespace

// Joins the runs in full, so a screen reader gets the whole line even where painting has to
// shorten it.
QString LibraryFeaturedProgressLine::text() const {
    if (!_progress) return {};
    QString joined;
    for (const ProgressRun &run : progressRuns(*_progress)) joined += run.text;
    return joined;
}

QSize LibraryFeaturedProgressLine::sizeHint() const { return {200, 18}; }
// A minimum width of zero lets the layout make the line narrower than its text; paintEvent then
// elides what does not fit.
QSize LibraryFeaturedProgressLine::minimumSizeHint() const { return {0, 18}; }

// Builds the runs afresh at each paint, so colours and language are those of the moment. In a
// width of 200, a first run of 90 and a separator of 20 leave 200 - 110 = 90 for today's words; if
// these need 120, they are cut with an ellipsis and the loop ends.
void LibraryFeaturedProgressLine::paintEvent(QPaintEvent *) {
    if (!_progress) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    int x = 0;
    const int available = width();
    for (const ProgressRun &run : progressRuns(*_progress)) {
        QFont font = sharedTextFont(SharedTextRole::bodySmall, run.weight);
        painter.setFont(font);
        painter.setPen(run.color);
        const QFontMetrics metrics(font);
        const int room = available - x;
        // When the earlier runs used the width exactly, no room is left and the remaining ones are
        // dropped.
        if (room <= 0) break;
        const QString shown = metrics.elidedText(run.text, Qt::ElideRight, room);
        painter.drawText(QRect(x, 0, room, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
        // A run that was shortened has taken all the room there was. Going on would advance by its
        // full width and place the next run outside the widget.
        if (shown != run.text) break;
        x += metrics.horizontalAdvance(run.text);
    }
}

// ---- rows

LibraryHomeRow::LibraryHomeRow(const QString &key, const QString &icon, QColor badge, bool roundBadge, QWidget *parent)
    : QPushButton(parent), _icon(icon), _badge(badge), _roundBadge(roundBadge) {
    // The row is one button with labels laid out inside it. The key becomes the object name, and
    // the count label's name is derived from it by adding "-count".
    setObjectName(key);
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(60);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 12, 10);
    row->setSpacing(12);
    _badgeBox = new QLabel(this);
    _badgeBox->setFixedSize(36, 36);
    row->addWidget(_badgeBox);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    _title = new SharedText(QString(), sharedTextFont(SharedTextRole::titleSmall, 600), QColor(), 1, this);
    // A colour source is given instead of a fixed colour, so _restyle() has no need to set the
    // title's colour when the theme changes.
    _title->setColorSource([] { return SharedSchemeColors::current().onSurface; });
    _subtitle = new SharedText(QString(), sharedTextFont(SharedTextRole::bodySmall), QColor(), 2, this);
    texts->addWidget(_title);
    texts->addWidget(_subtitle);
    row->addLayout(texts, 1);
    _countText = new SharedText(QString(), sharedTextFont(SharedTextRole::bodyMedium, 600), QColor(), 1, this);
    _countText->setObjectName(key + QStringLiteral("-count"));
    _countText->setColorSource([] { return SharedSchemeColors::current().onSurface; });
    // Hidden until setCount() is given a number, so rows that count nothing show no empty figure.
    _countText->hide();
    row->addWidget(_countText);
    auto *chevron = new QLabel(this);
    chevron->setObjectName(QStringLiteral("home-row-chevron"));
    chevron->setFixedSize(18, 18);
    row->addWidget(chevron);
    // Clicks and hover must reach the button, not the labels on top of it. This has to come after
    // the last child is created, because findChildren() sees only those that exist now.
    for (QWidget *child : findChildren<QWidget *>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Runs once here for the first look and then at each theme change. It needs the subtitle and
    // the chevron, so it cannot move further up.
    _restyle();
    connect(ThemeService::instance(), &ThemeService::changed, this, &LibraryHomeRow::_restyle);
}

// Repaints what is baked into pixmaps and the style sheet, as these do not follow a theme change
// by themselves.
void LibraryHomeRow::_restyle() {
    const SharedSchemeColors colors = SharedSchemeColors::current();
    // 72 pixels at a ratio of 2 are 36 logical units, the size of the badge box. The 20 unit glyph
    // starts at (36 - 20) / 2 = 8.
    QPixmap pixmap(72, 72);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // A round badge is filled with the row's own colour and has a white glyph. A square one
        // ignores `_badge`: it uses the primary colour at 12 percent and draws the glyph in the
        // full colour.
        QColor fill = _roundBadge ? _badge : colors.primary;
        if (!_roundBadge) fill.setAlphaF(0.12);
        painter.setBrush(fill);
        if (_roundBadge) {
            painter.drawEllipse(QRectF(0, 0, 36, 36));
        } else {
            painter.drawRoundedRect(QRectF(0, 0, 36, 36), 10, 10);
        }
        const QColor ink = _roundBadge ? QColor(Qt::white) : colors.primary;
        painter.drawPixmap(QRect(8, 8, 20, 20), sharedLineIcon(_icon, ink, 20).pixmap(20, 20));
    }
    static_cast<QLabel *>(_badgeBox)->setPixmap(pixmap);
    if (auto *chevron = findChild<QLabel *>(QStringLiteral("home-row-chevron"))) {
        chevron->setPixmap(sharedLineIcon(QStringLiteral("chevronRight"), colors.onSurfaceVariant, 18).pixmap(18, 18));
    }
    _subtitle->setColorSource([] { return SharedSchemeColors::current().onSurfaceVariant; });
    setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; text-align: left; }"
                                 "QPushButton:hover { background: %1; }")
                      .arg(colors.onSurface.name(QColor::HexRgb) + QStringLiteral("0d")));
}

// Sets the accessible name to the title alone, which drops a count that was in it. For a row with
// a count, call setCount() afterwards.
void LibraryHomeRow::setTexts(const QString &title, const QString &subtitle) {
    _title->setText(title);
    _subtitle->setText(subtitle);
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
}

// No value and zero are different: no value hides the figure, zero shows "0". With a title
// "Essays" and a count of 3 the accessible name becomes "Essays: 3". The row's own visibility is
// left to the caller.
void LibraryHomeRow::setCount(std::optional<int> count) {
    _count = count;
    _countText->setVisible(count.has_value());
    if (count) _countText->setText(QString::number(*count));
    setAccessibleName(_title->text() + (count ? QStringLiteral(": ") + QString::number(*count) : QString()));
}

QString LibraryHomeRow::title() const { return _title->text(); }

// ---- page

LibraryWorkspaceHomePage::LibraryWorkspaceHomePage(LibraryHomePageServices services, QWidget *parent)
    : QWidget(parent), _services(std::move(services)) {
    // Everything made here exists before the page is shown; the sections with live lists are left
    // to _buildBody().
    setObjectName(QStringLiteral("libraryWorkspaceHomePage"));
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("library-home-body"));
    _bodyColumn = new QVBoxLayout(body);
    _bodyColumn->setContentsMargins(0, 0, 0, 0);
    _bodyColumn->setSpacing(22);

    // The callbacks below are handed to other objects, so they check this guarded pointer instead
    // of relying on the page being there.
    const QPointer<LibraryWorkspaceHomePage> self(this);
    LibraryHomeStatsSectionInputs stats;
    stats.changes = libraryWritingStatsChanges(_services.repository);
    stats.stats = _services.stats;
    stats.checkin = _services.checkin;
    stats.session = _services.session;
    stats.openStatistics = [self] {
        if (self) self->_push(QStringLiteral("stats-home"), {});
    };
    // `body` is not kept in a member: _buildBody() finds it again as the parent of this section,
    // so the section has to stay its direct child.
    _stats = new LibraryHomeStatsSection(std::move(stats), body);
    _bodyColumn->addWidget(_stats);
    // The rest of the body comes with the first real show (see _buildBody).

    // The create menu: the four genres, each with its accent.
    _createButton = new QPushButton(this);
    _createButton->setObjectName(QStringLiteral("library-home-create-menu"));
    _createButton->setFlat(true);
    _createButton->setFixedSize(40, 40);
    _createButton->setIconSize(QSize(22, 22));
    _createButton->setCursor(Qt::PointingHandCursor);
    auto *menu = new QMenu(_createButton);
    menu->setObjectName(QStringLiteral("library-home-create-popover"));
    for (const PlumetGenre genre : allGenres()) {
        // Entries start without text. The genre is stored as the entry's data, and _retranslate()
        // turns it back into a label, so a language change needs no new menu.
        QAction *entry = menu->addAction(genreBadgeIcon(genre, 28), QString());
        entry->setObjectName(QStringLiteral("library-home-create-") + toStorage(genre));
        entry->setData(int(genre));
        connect(entry, &QAction::triggered, this, [this, genre] { openNewWork(genre); });
    }
    menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: 48px; padding: 0 18px 0 10px; }"));
    _createButton->setMenu(menu);
    _createButton->setStyleSheet(QStringLiteral("QPushButton { border: none; } QPushButton::menu-indicator { image: none; }"));
    const auto restyle = [this] {
        sharedBindLineIcon(_createButton, QStringLiteral("addCircle"), [] { return SharedSchemeColors::current().onSurface; }, 22);
    };
    restyle();

    LibraryPageFrameConfig frame;
    frame.pageKind = LibraryPageKind::home;
    frame.body = body;
    frame.scrollable = true;
    frame.showHomeAction = true;
    frame.showMenuAction = true;
    frame.homeAction = _createButton;
    frame.onBack = [] {};
    frame.onHome = [self] {
        if (self) self->_push(QStringLiteral("library"), {});
    };
    frame.onSearch = [self] {
        if (self) self->_push(QStringLiteral("library-search"), {});
    };
    frame.onOpenUser = [self] {
        if (self) self->_push(QStringLiteral("user-profile"), {});
    };
    frame.onOpenSettings = [self] {
        if (self) self->_push(QStringLiteral("settings"), {});
    };
    _frame = new LibraryPageFrame(std::move(frame), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_frame);

    // The create button's tooltip and accessible name and the menu labels are set only in
    // _retranslate(), not in the code above.
    connectRetranslate(this, [this] { _retranslate(); });
    // Built hidden on a desktop, the page is never shown: being built is its first show.
    QTimer::singleShot(0, this, [this] { _firstShow(); });
}

// Comes with each show of the page; the flag in _buildBody() makes the later ones cheap.
void LibraryWorkspaceHomePage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    _buildBody();
}

// The recent works, the genres and the management rows with their live lists: built when the
// page is first really shown, not when a desktop builds it hidden (where attaching the whole
// tree to the window's style would cost its first seconds for a page never seen).
void LibraryWorkspaceHomePage::_buildBody() {
    if (_bodyBuilt) return;
    // Set before the building starts, because _renderRecent() returns early without it and a
    // nested show event must not build the body twice.
    _bodyBuilt = true;
    QWidget *body = _stats->parentWidget();
    _recentBody = new QWidget(body);
    _recentBody->setObjectName(QStringLiteral("library-home-recent"));
    _recentColumn = new QVBoxLayout(_recentBody);
    _recentColumn->setContentsMargins(0, 0, 0, 0);
    _recentColumn->setSpacing(12);
    auto *recent = new LibrarySection(QString(), _recentBody, body);
    _sections << recent;
    // The elements of a braced list are evaluated from left to right, so the genre section is
    // appended to `_sections` before the utility section. _retranslateBody() pairs titles with
    // sections by that position.
    const QList<QWidget *> added = {recent, _buildGenreSection(), _buildUtilitySection()};
    for (QWidget *section : added) _bodyColumn->addWidget(section);
    _bodyColumn->addStretch(1);

    // The lists are watched only once `_recentColumn` exists, since their handlers put cards into
    // it. Without a repository both lists stay unset and the recent area shows its empty state.
    if (_services.repository) {
        _recentWatch = _services.repository->watchRecentWorks();
        _recentWatch->onChanged(this, [this](const QList<PlumetWork> &works) { _onRecent(works); });
        _sampleWatch = _services.repository->watchModelEssayWorks();
        _sampleWatch->onChanged(this, [this](const QList<PlumetWork> &works) { _onSamples(works); });
    }
    // The sections and rows were made with empty texts and get them here. The render that follows
    // uses whatever lists have arrived by now.
    _retranslateBody();
    _renderRecent();
    // Shown with this frame, not on the layout's later turn.
    if (body->isVisible()) {
        for (QWidget *section : added) section->show();
    }
}

LibraryWorkspaceHomePage::~LibraryWorkspaceHomePage() {
    // The watches end before the widgets they fill.
    _recentWatch.reset();
    _sampleWatch.reset();
    _archiveWatch.reset();
    _trashWatch.reset();
    _genreWatches.clear();
}

// Starts the statistics, then the import of the bundled essays. `_importStarted` lets the import
// begin once per page, and without an importer the method ends after the statistics.
void LibraryWorkspaceHomePage::_firstShow() {
    _stats->start();
    if (_importStarted || !_services.importer) return;
    _importStarted = true;
    const QPointer<LibraryWorkspaceHomePage> self(this);
    // Not awaited: the works it adds arrive through the live lists; a failure goes to the log.
    detachTask(
        [](std::shared_ptr<ModelEssayImporter> importer, QPointer<LibraryWorkspaceHomePage> self) -> QCoro::Task<> {
            try {
                co_await importer->ensureBundledImports();
            } catch (...) {
                if (self) self->_importFinished = true;
                // `_importFinished` is set on failure too, so it means "no longer running", not
                // "succeeded". Rethrowing lets the detached task report the error.
                throw;
            }
            if (self) self->_importFinished = true;
        }(_services.importer, self),
        homeSource);
}

// Gives null for an unknown key, and for every key before the body has been built.
LibraryHomeRow *LibraryWorkspaceHomePage::utilityRow(const QString &key) const { return _utilityRows.value(key); }

void LibraryWorkspaceHomePage::_push(const QString &name, const QHash<QString, QString> &parameters,
                                     const QList<std::pair<QString, QString>> &query) {
    // All navigation of this page passes through here. Without a router around the widget the
    // request is dropped silently.
    AppRouter *router = AppRouter::of(this);
    if (!router) return;
    try {
        router->pushNamed(name, parameters, query);
    } catch (const std::exception &) {
        // A route this build does not have: nothing to open.
    }
}

// A tab is passed as a query parameter, so openWork("w1", "design") opens the work route with
// workId=w1 and tab=design; without one the query stays empty.
void LibraryWorkspaceHomePage::openWork(const QString &workId, const std::optional<QString> &tab) {
    QList<std::pair<QString, QString>> query;
    if (tab) query.append({QStringLiteral("tab"), *tab});
    _push(QStringLiteral("library-work"), {{QStringLiteral("workId"), workId}}, query);
}

// The genre travels in its storage form, as it does in openNewWork(), so both routes have to read
// it back from that form.
void LibraryWorkspaceHomePage::openGenre(PlumetGenre genre) {
    _push(QStringLiteral("library-genre"), {{QStringLiteral("genre"), toStorage(genre)}});
}

void LibraryWorkspaceHomePage::openNewWork(PlumetGenre genre) {
    _push(QStringLiteral("library-new-work"), {{QStringLiteral("genre"), toStorage(genre)}});
}

// Needs a repository. A work without chapters opens its own page instead of an editor; otherwise
// the saved session and the chapter ids together decide which chapter is opened. The id is taken
// by value so it survives both awaits.
UiTask<> LibraryWorkspaceHomePage::continueWriting(QString workId) {
    const std::shared_ptr<StoryWorkspaceRepository> repository = _services.repository;
    const QList<PlumetChapter> chapters = co_await repository->listChapters(workId);
    if (chapters.isEmpty()) {
        openWork(workId);
        co_return;
    }
    const std::optional<WritingSession> session = co_await WritingSessionStore::read(workId);
    // The ids keep the order of the chapter list, and the session may be absent; the choice
    // between them is left to preferredChapter().
    QStringList ids;
    for (const PlumetChapter &chapter : chapters) ids << chapter.id;
    const std::optional<QString> chapterId = WritingSession::preferredChapter(ids, session);
    if (!chapterId) co_return;
    _push(QStringLiteral("library-chapter"), {{QStringLiteral("workId"), workId}, {QStringLiteral("chapterId"), *chapterId}});
}

// Also needs a repository. It names the first chapter in the route and adds restoreProgress=1 to
// the query; with no chapters it tells the user and stays on the page.
UiTask<> LibraryWorkspaceHomePage::openReader(QString workId) {
    const std::shared_ptr<StoryWorkspaceRepository> repository = _services.repository;
    const QList<PlumetChapter> chapters = co_await repository->listChapters(workId);
    if (chapters.isEmpty()) {
        AppSnackBar::show(this, appText(MessageKeys::noChapters));
        co_return;
    }
    _push(QStringLiteral("reader-chapter"), {{QStringLiteral("workId"), workId}, {QStringLiteral("chapterId"), chapters.first().id}},
          {{QStringLiteral("restoreProgress"), QStringLiteral("1")}});
}

// The list is kept, not just drawn, because the area is also rebuilt when the samples or the
// language change.
void LibraryWorkspaceHomePage::_onRecent(const QList<PlumetWork> &works) {
    _recent = works;
    _renderRecent();
}

void LibraryWorkspaceHomePage::_onSamples(const QList<PlumetWork> &works) {
    _samples = works;
    _renderRecent();
}

// Throws away the shown cards and builds them again from the stored lists. Recent works come
// first: one featured card and, with more than one work, a strip. Without any, the first sample is
// shown, and without samples the empty state.
void LibraryWorkspaceHomePage::_renderRecent() {
    if (!_bodyBuilt) return;
    for (QWidget *shown : _recentShown) {
        // Deletion is deferred, so the old cards are hidden at once to keep them from showing next
        // to the new ones. Deferring also lets a signal handler of such a card finish first.
        shown->hide();
        shown->deleteLater();
    }
    _recentShown.clear();
    // These point into the widgets being deleted. A progress load that ends later tests
    // `_progressLine`, so it must not keep the old address.
    _empty = nullptr;
    _progressLine = nullptr;
    _stripIds.clear();
    _sampleId.reset();
    // Remembered before the reset so that the code below can tell a new featured work from a
    // redraw of the same one.
    const std::optional<QString> previousFeatured = _featuredId;
    _featuredId.reset();

    // `_recent` is unset until the first list arrives. Unset and empty are treated alike, so
    // samples or the empty state can show before the recent works do.
    const bool haveRecent = _recent && !_recent->isEmpty();
    if (haveRecent) {
        const PlumetWork &featured = _recent->first();
        _featuredId = featured.id;
        QWidget *card = _buildFeatured(featured);
        _recentColumn->addWidget(card);
        _recentShown << card;
        if (_recent->size() > 1) {
            auto *strip = new QScrollArea(_recentBody);
            strip->setObjectName(QStringLiteral("library-home-recent-strip"));
            strip->setFrameShape(QFrame::NoFrame);
            strip->setFixedHeight(188);
            strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            strip->setWidgetResizable(true);
            strip->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
            auto *row = new QWidget;
            auto *rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(0, 0, 0, 0);
            rowLayout->setSpacing(10);
            // Index 0 is the featured card, so the strip starts at 1. With 8 works and a limit of,
            // say, 5 it holds the works at 1 to 5, and the last two are left out.
            for (qsizetype i = 1; i < _recent->size() && i <= recentStripLimit; ++i) {
                rowLayout->addWidget(_buildMiniCard(_recent->at(i)));
                _stripIds << _recent->at(i).id;
            }
            rowLayout->addStretch(1);
            strip->setWidget(row);
            _recentColumn->addWidget(strip);
            _recentShown << strip;
        }
        // A redraw of the same work reuses the cached progress and starts no new query. If the
        // list goes from w1, w2 to w2, w1, the featured id differs, so the old progress is cleared
        // and a load for w2 begins.
        if (previousFeatured != _featuredId || _progressWorkId != featured.id) {
            _progressWorkId = featured.id;
            _progress.reset();
            detachTask(this, _loadProgress(featured), homeSource);
        } else if (_progressLine) {
            _progressLine->setProgress(_progress);
        }
    } else if (_samples && !_samples->isEmpty()) {
        QWidget *card = _buildSampleCard(_samples->first());
        _sampleId = _samples->first().id;
        _recentColumn->addWidget(card);
        _recentShown << card;
    } else {
        _empty = new LibraryEmptyState(appText(MessageKeys::noRecentWorks), _recentBody);
        _empty->setObjectName(QStringLiteral("library-home-no-recent"));
        _recentColumn->addWidget(_empty);
        _recentShown << _empty;
    }
}

// Builds the large card inside two plain wrappers, whose object names carry the work id just like
// the card's own key. It also sets `_progressLine`, which the caller and _loadProgress() use
// later.
QWidget *LibraryWorkspaceHomePage::_buildFeatured(const PlumetWork &work) {
    const QString id = work.id;
    auto *group = new QWidget(_recentBody);
    group->setObjectName(QStringLiteral("work-card-") + id);
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->setContentsMargins(0, 0, 0, 0);
    auto *holder = new QWidget(group);
    holder->setObjectName(QStringLiteral("home-card-") + id);
    auto *holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    groupLayout->addWidget(holder);

    const QPointer<LibraryWorkspaceHomePage> self(this);
    // The id is captured by value: `work` refers to an element of the stored list, which is
    // replaced when the next one arrives. The callbacks are passed by position, in the order
    // write, design, read and submit.
    auto *footer = new LibraryFeaturedWorkFooter(
        [self, id] {
            if (self) detachTask(self, self->continueWriting(id), homeSource);
        },
        [self, id] {
            if (self) self->openWork(id, QStringLiteral("design"));
        },
        [self, id] {
            if (self) detachTask(self, self->openReader(id), homeSource);
        },
        [self, id] {
            if (self) self->_push(QStringLiteral("social-submit-work"), {{QStringLiteral("workId"), id}});
        });
    _progressLine = new LibraryFeaturedProgressLine;
    // `_progressWorkId` still names the work of the last render here. The cached progress is
    // therefore shown only if the work is unchanged, and never that of another work.
    if (_progressWorkId == id) _progressLine->setProgress(_progress);
    LibraryFeaturedWorkCard::Options options;
    options.key = QStringLiteral("home-featured-") + id;
    options.extra = _progressLine;
    options.onTap = [self, id] {
        if (self) self->openWork(id);
    };
    options.onCoverTap = [self, id] {
        if (self) self->openWork(id, QStringLiteral("design"));
    };
    auto *card = new LibraryFeaturedWorkCard(work, plumetGenreFromStorage(work.primaryGenre), _services.repository, footer,
                                             std::move(options), holder);
    holderLayout->addWidget(card);
    return group;
}

// Makes one card of the strip, with the group created without a parent because the strip's layout
// adopts it. The cover takes 130 of the 184 units of height, which leaves 54 for spacing and the
// two text lines.
QWidget *LibraryWorkspaceHomePage::_buildMiniCard(const PlumetWork &work) {
    const QString id = work.id;
    auto *group = new QWidget;
    group->setObjectName(QStringLiteral("work-card-") + id);
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->setContentsMargins(0, 0, 0, 0);
    auto *card = new QPushButton(group);
    card->setObjectName(QStringLiteral("recent-work-") + id);
    card->setFlat(true);
    card->setCursor(Qt::PointingHandCursor);
    card->setFixedSize(104, 184);
    card->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; text-align: left; }"));
    card->setAccessibleName(work.title);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    LibraryWorkCoverInputs cover;
    cover.genre = plumetGenreFromStorage(work.primaryGenre);
    cover.repository = _services.repository;
    cover.workId = id;
    cover.coverUri = work.coverUri;
    auto *picture = new LibraryWorkCover(cover, card);
    picture->setFixedSize(104, 130);
    column->addWidget(picture);
    auto *title = new SharedText(work.title, sharedTextFont(SharedTextRole::bodyMedium, 600), QColor(), 1, card);
    title->setColorSource([] { return SharedSchemeColors::current().onSurface; });
    column->addWidget(title);
    const std::optional<AppLocalizations> l10n = AppLocalizations::of(this);
    QString meta;
    // Without localizations the line under the title stays empty, but it still takes its place in
    // the column.
    if (l10n) {
        meta = chapterCountText(*l10n, work.chapterCount, libraryIsChinese()) + QStringLiteral(" · ") +
               l10n->chapterWords(formatWordCountIn(work.wordCount, libraryLanguageCode()));
    }
    auto *line = new SharedText(meta, sharedTextFont(SharedTextRole::bodySmall), QColor(), 1, card);
    line->setColorSource([] { return SharedSchemeColors::current().onSurfaceVariant; });
    column->addWidget(line);
    column->addStretch(1);
    // The cover and texts let clicks through to the card's button. This must stay below the last
    // addWidget(), or children added later would swallow them.
    for (QWidget *child : card->findChildren<QWidget *>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
    const QPointer<LibraryWorkspaceHomePage> self(this);
    connect(card, &QPushButton::clicked, this, [self, id] {
        if (self) self->openWork(id);
    });
    groupLayout->addWidget(card);
    return group;
}

// Stands in for the featured card while there are no recent works. "Write" opens the work's page
// here, instead of looking for the last chapter as continueWriting() does.
QWidget *LibraryWorkspaceHomePage::_buildSampleCard(const PlumetWork &work) {
    const QString id = work.id;
    const QPointer<LibraryWorkspaceHomePage> self(this);
    auto *footer = new QWidget;
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Used only within this method, so capturing by reference is enough. The stretch of 1 gives
    // the three buttons equal shares of the width.
    const auto action = [&](const QString &key, const QString &label, std::function<void()> run) {
        auto *button = new LibraryActionTabButton(label, std::move(run), false, footer);
        button->setObjectName(key + id);
        button->setAccessibleName(label);
        row->addWidget(button, 1);
    };
    action(QStringLiteral("home-model-essay-design-"), appText(MessageKeys::actionDesign), [self, id] {
        if (self) self->openWork(id, QStringLiteral("design"));
    });
    action(QStringLiteral("home-model-essay-write-"), appText(MessageKeys::actionWrite), [self, id] {
        if (self) self->openWork(id);
    });
    action(QStringLiteral("home-model-essay-read-"), appText(MessageKeys::actionRead), [self, id] {
        if (self) detachTask(self, self->openReader(id), homeSource);
    });
    auto *card = new LibraryWorkCard(
        work, plumetGenreFromStorage(work.primaryGenre), _services.repository,
        [self, id] {
            if (self) self->openWork(id);
        },
        [self, id] {
            if (self) self->openWork(id, QStringLiteral("design"));
        },
        footer, _recentBody);
    card->setObjectName(QStringLiteral("home-model-essay-card-") + id);
    return card;
}

// The work is copied into the coroutine, since the list it came from can be replaced during the
// awaits. The generation number is taken before the first await, so a later call makes this one
// outdated.
UiTask<> LibraryWorkspaceHomePage::_loadProgress(PlumetWork work) {
    const quint64 generation = _progressGeneration.next();
    const std::shared_ptr<StoryWorkspaceRepository> repository = _services.repository;
    const std::shared_ptr<StatsRepository> stats = _services.stats;
    LibraryFeaturedProgress progress;
    try {
        const QList<PlumetChapter> chapters = co_await repository->listChapters(work.id);
        QList<StatSnapshot> days;
        if (stats) days = co_await stats->loadRecent(work.id, 1);
        if (!days.isEmpty()) {
            const auto found = days.last().values.find("word_count");
            // Today's words keep their default when there is no snapshot, no such value or one
            // that is not a number. The stored number may be fractional and is rounded: 1200.6
            // becomes 1201.
            if (found != days.last().values.end() && found->is_number()) progress.todayWords = std::llround(found->get<double>());
        }
        // With no chapters the number comes from the work's own counter and there is no title.
        // Otherwise the last chapter in the list counts, and its order starts at zero: a sortOrder
        // of 11 is shown as chapter 12.
        if (chapters.isEmpty()) {
            progress.chapterNumber = work.currentChapterCount;
        } else {
            progress.chapterNumber = chapters.last().sortOrder + 1;
            progress.chapterTitle = chapters.last().title;
        }
    } catch (...) {
        // The empty line stays.
        co_return;
    }
    // Drops an answer that comes too late. If w1 loads slowly and w2 becomes featured, the load
    // for w2 takes a newer generation, so the result of w1 is neither cached nor shown.
    if (!_progressGeneration.isCurrent(generation) || _progressWorkId != work.id) co_return;
    // Cached as well as shown, so the next rebuild of the card can fill its line without a query.
    _progress = progress;
    if (_progressLine) _progressLine->setProgress(_progress);
}

// Makes two collapsible groups of two genres each. The headers and rows get no text here;
// _retranslateBody() finds the headers by object name and the rows through `_genreRows`.
QWidget *LibraryWorkspaceHomePage::_buildGenreSection() {
    auto *card = new QWidget;
    card->setObjectName(QStringLiteral("library-home-genres"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QList<QList<PlumetGenre>> groups = {{PlumetGenre::longNovel, PlumetGenre::mediumShort},
                                              {PlumetGenre::ebook, PlumetGenre::article}};
    for (int g = 0; g < groups.size(); ++g) {
        if (g > 0) column->addWidget(homeDivider(card));
        auto *header = new QToolButton(card);
        header->setObjectName(g == 0 ? QStringLiteral("genre-group-novel") : QStringLiteral("genre-group-doc"));
        header->setCheckable(true);
        header->setChecked(true);
        header->setAutoRaise(true);
        header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        header->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 8px 4px; }"));
        auto *rows = new QWidget(card);
        auto *rowsColumn = new QVBoxLayout(rows);
        rowsColumn->setContentsMargins(0, 0, 0, 0);
        rowsColumn->setSpacing(0);
        for (const PlumetGenre genre : groups.at(g)) {
            auto *row = new LibraryHomeRow(QStringLiteral("genre-tile-") + genreMemberName(genre), genreIcon(genre),
                                           genreAccent(genre), true, rows);
            // The row shows 0 until its list reports, and it keeps that figure when there is no
            // repository.
            row->setCount(0);
            _genreRows.insert(int(genre), row);
            connect(row, &QPushButton::clicked, this, [this, genre] { openGenre(genre); });
            rowsColumn->addWidget(row);
            if (_services.repository) {
                auto watch = _services.repository->watchWorksByGenre(genre);
                // The handler holds a bare row pointer. That works because the destructor clears
                // `_genreWatches` before the child widgets are deleted.
                watch->onChanged(this, [row](const QList<PlumetWork> &works) { row->setCount(int(works.size())); });
                _genreWatches.push_back(std::move(watch));
            }
        }
        // Picks the arrow from the header's checked state, so it has to run after each toggle and
        // once at the start. The header is captured by value, since the copy in the connection
        // outlives this loop pass.
        const auto restyleHeader = [header] {
            header->setIcon(sharedLineIcon(header->isChecked() ? QStringLiteral("chevronDown") : QStringLiteral("chevronRight"),
                                           SharedSchemeColors::current().onSurfaceVariant, 16));
        };
        // The rows are the context object, so the connection ends with them and the handler cannot
        // touch a deleted widget.
        connect(header, &QToolButton::toggled, rows, [rows, restyleHeader](bool open) {
            rows->setVisible(open);
            restyleHeader();
        });
        restyleHeader();
        column->addWidget(header);
        column->addWidget(rows);
    }
    auto *section = new LibrarySection(QString(), card);
    section->setObjectName(QStringLiteral("library-home-genre-section"));
    _sections << section;
    return section;
}

// Builds the management rows from a table in display order. Essays and statistics are constant
// entries, while archive and trash depend on live lists and appear only when they have something
// to show.
QWidget *LibraryWorkspaceHomePage::_buildUtilitySection() {
    auto *card = new QWidget;
    card->setObjectName(QStringLiteral("library-home-utilities"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const struct {
        const char *key;
        const char *icon;
        const char *route;
    } rows[] = {{"utility-model-essays", "openBook", "library-model-essays"},
                {"utility-stats", "insights", "stats-home"},
                {"utility-archive", "archive", "library-archive"},
                {"utility-trash", "delete", "library-trash"}};
    QList<QFrame *> dividers;
    for (const auto &entry : rows) {
        const QString key = QLatin1String(entry.key);
        // Each row but the first gets a divider above it. The divider is named after the row's
        // key, which is how `counted` finds it again to hide the two together.
        if (!_utilityRows.isEmpty()) {
            QFrame *divider = homeDivider(card);
            divider->setObjectName(key + QStringLiteral("-divider"));
            column->addWidget(divider);
        }
        auto *row = new LibraryHomeRow(key, QLatin1String(entry.icon), QColor(), false, card);
        const QString route = QLatin1String(entry.route);
        connect(row, &QPushButton::clicked, this, [this, route] { _push(route, {}); });
        _utilityRows.insert(key, row);
        column->addWidget(row);
    }
    // Archive and trash show from one work on; a failed or pending list hides them.
    const auto counted = [this, card](const QString &key, std::unique_ptr<StoryListWatch<PlumetWork>> &watch,
                                      std::unique_ptr<StoryListWatch<PlumetWork>> made) {
        LibraryHomeRow *row = _utilityRows.value(key);
        QFrame *divider = card->findChild<QFrame *>(key + QStringLiteral("-divider"));
        // Hidden before the watch is connected, so the row does not flash up before the first
        // result.
        row->hide();
        divider->hide();
        watch = std::move(made);
        watch->onChanged(this, [row, divider](const QList<PlumetWork> &works) {
            // Three works show the row with a 3, and an empty list hides the row together with its
            // divider, so no stray line is left. A later list can bring both back.
            row->setCount(int(works.size()));
            row->setVisible(!works.isEmpty());
            divider->setVisible(!works.isEmpty());
        });
        QObject::connect(&watch->source(), &DatabaseWatch::failed, row, [row, divider] {
            row->hide();
            divider->hide();
        });
    };
    if (_services.repository) {
        counted(QStringLiteral("utility-archive"), _archiveWatch, _services.repository->watchArchivedWorks());
        counted(QStringLiteral("utility-trash"), _trashWatch, _services.repository->watchTrashWorks());
    } else {
        _utilityRows.value(QStringLiteral("utility-archive"))->hide();
        _utilityRows.value(QStringLiteral("utility-trash"))->hide();
    }
    auto *section = new LibrarySection(QString(), card);
    section->setObjectName(QStringLiteral("library-home-utility-section"));
    // Must be the third section appended, since _retranslateBody() gives the third title to it.
    _sections << section;
    return section;
}

void LibraryWorkspaceHomePage::_retranslate() {
    _createButton->setToolTip(appText(MessageKeys::createWork));
    _createButton->setAccessibleName(_createButton->toolTip());
    // The stored integer is turned back into the genre it was made from, so the labels do not
    // depend on the order of the entries.
    for (QAction *entry : _createButton->menu()->actions()) entry->setText(genreLabel(PlumetGenre(entry->data().toInt())));
    // Before the first show only the create button has texts to change; _buildBody() calls
    // _retranslateBody() itself when the time comes.
    if (!_bodyBuilt) return;
    _retranslateBody();
    // The cards carry texts of their own.
    _renderRecent();
}

void LibraryWorkspaceHomePage::_retranslateBody() {
    const QStringList titles = {appText(MessageKeys::recentEdits), appText(MessageKeys::genreSectionTitle),
                                appText(MessageKeys::libraryManagement)};
    // Titles and sections are matched by index: recent, genres, management. Changing the build
    // order means changing this list too; the double bound guards against a difference in length.
    for (int i = 0; i < _sections.size() && i < titles.size(); ++i) _sections.at(i)->title()->setText(titles.at(i));
    if (auto *novel = findChild<QToolButton *>(QStringLiteral("genre-group-novel"))) {
        novel->setText(appText(MessageKeys::genreGroupNovel));
        novel->setAccessibleName(novel->text());
    }
    if (auto *doc = findChild<QToolButton *>(QStringLiteral("genre-group-doc"))) {
        doc->setText(appText(MessageKeys::genreGroupDoc));
        doc->setAccessibleName(doc->text());
    }
    // Without localizations the genre rows simply keep the texts they had.
    if (const std::optional<AppLocalizations> l10n = AppLocalizations::of(this)) {
        for (auto it = _genreRows.cbegin(); it != _genreRows.cend(); ++it) {
            const PlumetGenre genre = PlumetGenre(it.key());
            it.value()->setTexts(plumetGenreLabel(genre, *l10n), plumetGenreDescription(genre, *l10n));
            // Looks redundant but is needed: setTexts() has just reset the accessible name to the
            // title, and setting the same count again puts the figure back into it.
            it.value()->setCount(it.value()->count());
        }
    }
    const struct {
        const char *key;
        QLatin1StringView title;
        QLatin1StringView subtitle;
    } utilities[] = {{"utility-model-essays", MessageKeys::navModelEssays, MessageKeys::modelEssaysDescription},
                     {"utility-stats", MessageKeys::statsPageTitle, MessageKeys::libraryStatsEntrySubtitle},
                     {"utility-archive", MessageKeys::navArchive, MessageKeys::archiveDescription},
                     {"utility-trash", MessageKeys::navTrash, MessageKeys::trashDescription}};
    // Rows are found by key, so this table need not follow the display order. The keys must match
    // those in _buildUtilitySection(), because a row that is not found is skipped silently.
    for (const auto &entry : utilities) {
        LibraryHomeRow *row = _utilityRows.value(QLatin1String(entry.key));
        if (!row) continue;
        row->setTexts(appText(entry.title), appText(entry.subtitle));
        // Only rows that have a count need it restored to their accessible name. A hidden archive
        // or trash row stays hidden, since setCount() does not touch the row's visibility.
        if (row->count()) row->setCount(row->count());
    }
}

} // namespace inkvale
