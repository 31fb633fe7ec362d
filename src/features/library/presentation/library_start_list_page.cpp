/*
 * Shows the recent works as cards, each with its chapters and a button to add one beneath. A watch
 * delivers the works to _showWorks, which has _buildCards make the cards and then starts refresh
 * to read the chapters into the card footers; while the page is hidden, both wait for showEvent.
 * Cards and chapter rows are reused when the data changes, so their click handlers look up the
 * current data. The coroutines can outlive the page, so they check a guarded pointer after each
 * wait before touching it.
 */
#include "features/library/presentation/library_start_list_page.h"

#include "app/app_theme_tokens.h"
#include "app/diagnostics/app_diagnostics.h"
#include "app/navigation/app_router.h"
#include "app/platform/app_tasks.h"
#include "app/platform/app_await_destroyed.h"
#include "app/shell/app_snack_bar.h"
#include "features/library/presentation/library_labels.h"
#include "features/library/presentation/library_page_padding.h"
#include "features/library/presentation/library_theme.h"
#include "features/library/presentation/library_widgets.h"
#include "features/library/presentation/library_word_count_format.h"
#include "features/library/presentation/library_work_card.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/domain/app_exception.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_horizontal_scroll.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace inkvale {

namespace {

// One chapter under a work: its title at the left, its words at the right.
class LibraryStartChapterRow : public QPushButton {
public:
    LibraryStartChapterRow(const PlumetChapter &chapter, QWidget *parent) : QPushButton(parent) {
        setObjectName(QStringLiteral("library-start-chapter-") + chapter.id);
        setCursor(Qt::PointingHandCursor);
        setFlat(true);
        setMinimumHeight(36);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setChapter(chapter);
    }
    // Also refills an existing row, so everything derived from the chapter is renewed here. The
    // accessible name is set by hand because the button has no text of its own; paintEvent draws
    // the title.
    void setChapter(const PlumetChapter &chapter) {
        _chapter = chapter;
        const QString title = TextRules::trim(chapter.title);
        // A blank title falls back to the ordinal. sortOrder counts from zero, so a chapter with
        // sortOrder 2 is shown as number 3.
        _title = title.isEmpty()
                     ? appText(QString(MessageKeys::libraryChapterOrdinal), {{QStringLiteral("number"), QString::number(chapter.sortOrder + 1)}})
                     : title;
        setAccessibleName(_title);
        update();
    }
    const PlumetChapter &chapter() const { return _chapter; }

protected:
    void paintEvent(QPaintEvent *) override {
        const SharedSchemeColors colors = SharedSchemeColors::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The base class paints nothing here, so hover, press and keyboard focus would be
        // invisible without this tint.
        if (underMouse() || isDown() || hasFocus()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(AppColors::atAlpha(colors.onSurface, isDown() ? 0.10 : 0.05));
            painter.drawRoundedRect(QRectF(rect()).adjusted(4, 1, -4, -1), 8, 8);
        }
        const QRect inner = rect().adjusted(14, 0, -14, 0);
        const QFont countFont = sharedTextFont(SharedTextRole::bodySmall);
        const QString count = formatWordCountStandalone(_chapter.wordCount, libraryLanguageCode());
        // The count is measured first and the title gets the rest. In a row 400 wide the inner box
        // is 372; a count 50 wide plus the space of 12 leaves 310, to which the title is elided.
        const int countWidth = QFontMetrics(countFont).horizontalAdvance(count);
        painter.setFont(countFont);
        painter.setPen(colors.onSurfaceVariant);
        painter.drawText(inner, Qt::AlignRight | Qt::AlignVCenter, count);
        const QFont titleFont = sharedTextFont(SharedTextRole::bodyMedium);
        painter.setFont(titleFont);
        painter.setPen(colors.onSurface);
        const QRect titleBox = inner.adjusted(0, 0, -(countWidth + 12), 0);
        painter.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(titleFont).elidedText(_title, Qt::ElideRight, titleBox.width()));
    }

private:
    PlumetChapter _chapter;
    QString _title;
};

// The chapters of one work, under its card.
class LibraryStartChapterList : public QWidget {
public:
    explicit LibraryStartChapterList(QWidget *parent = nullptr) : QWidget(parent) {
        setObjectName(QStringLiteral("libraryStartChapterList"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 8);
        layout->setSpacing(0);
    }
    QList<LibraryStartChapterRow *> rows() const { return _rows; }
    QPushButton *addButton() const { return _add; }
    // Fits the rows to the chapters: surplus rows go from the end, existing ones are refilled,
    // missing ones are added. Going from five chapters to three deletes the last two rows and
    // refills the others. A refilled row keeps the open callback it was created with.
    void setChapters(const QList<PlumetChapter> &chapters, const std::function<void(const PlumetChapter &)> &open) {
        while (_rows.size() > chapters.size()) delete _rows.takeLast();
        for (int i = 0; i < chapters.size(); ++i) {
            if (i < _rows.size()) {
                _rows[i]->setChapter(chapters[i]);
                continue;
            }
            auto *row = new LibraryStartChapterRow(chapters[i], this);
            // The chapter is asked for at the click, since the row may have been refilled after
            // this connection was made.
            QObject::connect(row, &QPushButton::clicked, row, [row, open] { open(row->chapter()); });
            // The index equals the number of rows so far, which keeps a new row above the line
            // with the add button.
            static_cast<QVBoxLayout *>(layout())->insertWidget(int(_rows.size()), row);
            _rows << row;
        }
    }
    // Until the work page exists this is how a work gets its chapters, a new one above all.
    void setAddChapter(const QString &workId, std::function<void()> add) {
        // Called again after every read of the chapters, but a list serves the same work for good,
        // so the first button and its callback stay.
        if (_add) return;
        _add = new QPushButton(this);
        _add->setObjectName(QStringLiteral("library-start-add-chapter-") + workId);
        _add->setProperty("appButton", QStringLiteral("outlined"));
        _add->setCursor(Qt::PointingHandCursor);
        QObject::connect(_add, &QPushButton::clicked, _add, std::move(add));
        connectRetranslate(_add, [button = _add] {
            const auto l10n = AppLocalizations::of(button);
            button->setText(l10n ? l10n->addChapter() : QStringLiteral("Add chapter"));
            button->setAccessibleName(button->text());
        });
        auto *line = new QHBoxLayout;
        line->setContentsMargins(14, 8, 14, 0);
        line->addWidget(_add);
        line->addStretch();
        static_cast<QVBoxLayout *>(layout())->addLayout(line);
    }

private:
    QList<LibraryStartChapterRow *> _rows;
    QPushButton *_add = nullptr;
};

} // namespace

LibraryStartListPage::LibraryStartListPage(std::shared_ptr<StoryWorkspaceRepository> repository,
                                           std::function<void(const PlumetWork &)> openWork, QWidget *parent)
    : QWidget(parent), _repository(std::move(repository)), _openWork(std::move(openWork)) {
    setObjectName(QStringLiteral("libraryStartListPage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    sharedClearScrollBackground(scroll);
    outer->addWidget(scroll);

    // Created without a parent; setWidget below hands it over to the scroll area.
    _body = new QWidget;
    _body->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(_body);
    column->setSpacing(16);
    auto *header = new QHBoxLayout;
    _title = new SharedText(QString(), sharedTextFont(SharedTextRole::headlineMedium), QColor(), 1, _body);
    _title->setObjectName(QStringLiteral("libraryStartListTitle"));
    _title->setColorSource([] { return SharedSchemeColors::current().onSurface; });
    header->addWidget(_title, 1);
    _create = new QPushButton(_body);
    _create->setObjectName(QStringLiteral("library-start-create-work"));
    _create->setProperty("appButton", QStringLiteral("filled"));
    _create->setCursor(Qt::PointingHandCursor);
    connect(_create, &QPushButton::clicked, this, [this] { openNewWork(); });
    header->addWidget(_create, 0, Qt::AlignVCenter);
    column->addLayout(header);
    _empty = new LibraryEmptyState(QString(), _body);
    // Hidden until _buildCards knows whether there are works, so the message does not appear
    // before the first list.
    _empty->hide();
    column->addWidget(_empty);
    // The cards have a layout of their own, so that a card's index in it equals the index of its
    // work in _works.
    _list = new QVBoxLayout;
    _list->setSpacing(14);
    column->addLayout(_list);
    column->addStretch(1);
    scroll->setWidget(_body);

    connectRetranslate(this, [this] { _retranslate(); });
    // Watched last, because _showWorks needs the widgets and layouts made above.
    _watch = _repository->watchRecentWorks();
    _watch->onChanged(this, [this](const QList<PlumetWork> &works) { _showWorks(works); });
}

void LibraryStartListPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The padding is worked out from the page, so it is set again whenever the size changes.
    _body->layout()->setContentsMargins(libraryPageBodyPadding(this));
}

void LibraryStartListPage::_retranslate() {
    const auto l10n = AppLocalizations::of(this);
    // Without localizations the texts stay as they are.
    if (!l10n) return;
    _title->setText(l10n->libraryHomeTitle());
    _create->setText(l10n->createWork());
    _create->setAccessibleName(_create->text());
    _empty->setText(l10n->noRecentWorks());
}

QList<LibraryWorkCard *> LibraryStartListPage::cards() const {
    QList<LibraryWorkCard *> result;
    // Walks _works and not _cards, which gives the order on screen. A work that arrived while the
    // page was hidden has no card yet and is skipped.
    for (const PlumetWork &work : _works) {
        if (const auto card = _cards.value(work.id)) result << card;
    }
    return result;
}

QList<QPushButton *> LibraryStartListPage::chapterRows(const QString &workId) const {
    QList<QPushButton *> rows;
    const auto card = _cards.value(workId);
    if (!card) return rows;
    // The cast holds because _buildCards gives each card it makes a LibraryStartChapterList as
    // footer.
    for (auto *row : static_cast<LibraryStartChapterList *>(card->footer())->rows()) rows << row;
    return rows;
}

void LibraryStartListPage::_showWorks(const QList<PlumetWork> &works) {
    // Stored even when hidden, so showEvent builds from the latest list, and several changes in
    // the meantime cost one build.
    _works = works;
    // A hidden page (under another page, or behind the desktop's own home) would build the
    // cards, read their covers and a row for every chapter of every recent work for nobody.
    if (!isVisible()) {
        _refreshWhenShown = true;
        return;
    }
    _buildCards();
    // The cards are up before their chapters: each footer fills when its own read is done.
    detachTask(refresh(), QStringLiteral("platform"));
}

// Brings the cards in line with _works and keeps those whose work remains. With A and B on screen
// and B and C arriving, B moves to index 0 and C goes in at 1, which pushes A to the end, where
// the last loop deletes it.
void LibraryStartListPage::_buildCards() {
    const QList<PlumetWork> works = _works;
    QSet<QString> shown;
    for (int i = 0; i < works.size(); ++i) {
        const PlumetWork &work = works[i];
        shown.insert(work.id);
        const PlumetGenre genre = plumetGenreFromStorage(work.primaryGenre);
        QPointer<LibraryWorkCard> card = _cards.value(work.id);
        if (card) {
            // The same card, rebuilt: its cover keeps its thumbnail.
            card->setWork(work, genre);
            // Taken out of its old place so that the insert below can put it at i.
            _list->removeWidget(card);
        } else {
            std::function<void()> onTap;
            // Without an _openWork callback the card gets an empty tap handler.
            if (_openWork) {
                const QPointer<LibraryStartListPage> self(this);
                const QString workId = work.id;
                onTap = [self, workId] {
                    if (!self) return;
                    // The card outlives the data it was made from, so the tap searches _works for
                    // the current version of the work. One that is no longer listed opens nothing.
                    for (const PlumetWork &shown : std::as_const(self->_works)) {
                        if (shown.id == workId) return self->_openWork(shown);
                    }
                };
            }
            card = new LibraryWorkCard(work, genre, _repository, onTap, {}, new LibraryStartChapterList, _body);
            _cards.insert(work.id, card);
        }
        _list->insertWidget(i, card);
    }
    for (auto it = _cards.begin(); it != _cards.end();) {
        if (shown.contains(it.key())) {
            ++it;
            continue;
        }
        delete it.value();
        // The remembered chapters go with the card, since addChapter counts them.
        _chapters.remove(it.key());
        it = _cards.erase(it);
    }
    _empty->setVisible(works.isEmpty());
    emit contentChanged();
}

void LibraryStartListPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (!_refreshWhenShown) return;
    // Cleared so that a later show without new works does not build everything again.
    _refreshWhenShown = false;
    _buildCards();
    detachTask(refresh(), QStringLiteral("platform"));
}

void LibraryStartListPage::_showChapters(const QString &workId, const QList<PlumetChapter> &chapters) {
    const auto card = _cards.value(workId);
    // The work may have left the list while its chapters were being read. Nothing is stored then,
    // so _chapters gains no entry for a work without a card.
    if (!card) return;
    _chapters.insert(workId, chapters);
    const QPointer<LibraryStartListPage> self(this);
    auto *list = static_cast<LibraryStartChapterList *>(card->footer());
    list->setChapters(chapters, [self, workId](const PlumetChapter &chapter) {
        if (self) detachTask(self->openChapter(workId, chapter.id), QStringLiteral("platform"));
    });
    list->setAddChapter(workId, [self, workId] {
        if (self) detachTask(self->addChapter(workId), QStringLiteral("platform"));
    });
}

// Adds a chapter titled with the next number and opens it at once. The id is taken by value,
// because the coroutine goes on after the caller's own string may be gone.
QCoro::Task<> LibraryStartListPage::addChapter(QString workId) {
    // One flag serves the whole page: while a chapter is being added, a second click is dropped,
    // whichever work it is for.
    if (_addingChapter) co_return;
    _addingChapter = true;
    const QPointer<LibraryStartListPage> self(this);
    const std::shared_ptr<StoryWorkspaceRepository> repository = _repository;
    // Counts the chapters last shown for this work: with three of them, the new title gets number
    // 4.
    const qsizetype count = _chapters.value(workId).size();
    const QString title = appText(QString(MessageKeys::libraryChapterOrdinal),
                                  {{QStringLiteral("number"), QString::number(count + 1)}});
    std::optional<PlumetChapter> chapter;
    std::optional<QString> failure;
    try {
        chapter = co_await repository->addChapter(title, workId);
    } catch (const std::exception &error) {
        // Carried out of the handler, so that success and failure pass the same check on the page
        // below.
        failure = describeException(error);
    }
    if (!self) co_return;
    // Released before openChapter, which goes on until the chapter's page is closed; the flag
    // would stay set for all that time.
    self->_addingChapter = false;
    if (failure) {
        AppDiagnostics::log(QStringLiteral("[library_start_list] chapter not added: ") + *failure);
        AppSnackBar::show(self, *failure);
        co_return;
    }
    co_await self->openChapter(workId, chapter->id);
}

// Reads the chapters one work after another and shows each result as it comes in.
QCoro::Task<> LibraryStartListPage::refresh() {
    const QPointer<LibraryStartListPage> self(this);
    // The coroutine holds its own reference, since the page and the one it owns may go during a
    // wait.
    const std::shared_ptr<StoryWorkspaceRepository> repository = _repository;
    // A copy, because a new list may replace _works during a wait. Works dropped by then are
    // turned away in _showChapters.
    const QList<PlumetWork> works = _works;
    for (const PlumetWork &work : works) {
        QList<PlumetChapter> chapters;
        try {
            chapters = co_await repository->listChapters(work.id);
        } catch (const std::exception &) {
            // A work whose chapters cannot be read shows none; the next refresh tries again.
            chapters.clear();
        }
        if (!self) co_return;
        self->_showChapters(work.id, chapters);
    }
    // Sent once more after _buildCards, because the filled footers may have changed the height of
    // the page's content.
    if (self) emit self->contentChanged();
}

void LibraryStartListPage::openNewWork() {
    AppRouter *router = AppRouter::of(this);
    if (!router) return;
    // From here the route gets the genre long-novel, whatever the listed works are.
    router->pushNamed(QStringLiteral("library-new-work"), {{QStringLiteral("genre"), QStringLiteral("long-novel")}});
}

QCoro::Task<> LibraryStartListPage::openChapter(QString workId, QString chapterId) {
    const QPointer<LibraryStartListPage> self(this);
    const std::shared_ptr<StoryWorkspaceRepository> repository = _repository;
    std::optional<PlumetChapter> chapter;
    try {
        // Looked up anew, because the row may show a chapter that was deleted since the last
        // refresh. A read that fails counts as a missing chapter too.
        chapter = co_await repository->getChapter(chapterId);
    } catch (const std::exception &) {
        chapter.reset();
    }
    if (!self) co_return;
    if (!chapter) {
        const auto l10n = AppLocalizations::of(self);
        AppSnackBar::show(self, l10n ? l10n->chapterNotFound() : QStringLiteral("Chapter not found"));
        // The clicked row is out of date, so the chapters of the listed works are read again.
        co_await self->refresh();
        co_return;
    }
    AppRouter *router = AppRouter::of(self);
    if (!router) co_return;
    router->pushNamed(QStringLiteral("library-chapter"),
                      {{QStringLiteral("workId"), workId}, {QStringLiteral("chapterId"), chapterId}});
    // Back on this page once the chapter's page is gone.
    const QPointer<QWidget> pushed = router->currentPage();
    // If the current page is still this one, waiting for it would end only with its own
    // destruction. With nothing else to wait for, the refresh follows at once.
    if (pushed && pushed != self) co_await awaitDestroyed(pushed.data());
    // Titles, word counts or the number of chapters may have changed in the meantime, and this
    // page itself may be gone.
    if (self) co_await self->refresh();
}

} // namespace inkvale
