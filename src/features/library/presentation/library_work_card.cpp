/*
 * Shows one work as a card with its cover, title, badges and a short summary, and updates these in
 * place when the work or the language changes. `setWork` passes the new data to each part, and
 * `_retranslate` reworks the badges. The summary prefers the work's own text; when that is blank
 * it reads the outline's summary in the background and shows a placeholder until an answer
 * arrives. A read counter and the remembered work id keep a late answer from appearing under
 * another work.
 */
#include "features/library/presentation/library_work_card.h"

#include "app/platform/app_tasks.h"
#include "features/library/presentation/library_labels.h"
#include "features/library/presentation/library_theme.h"
#include "features/library/presentation/library_widgets.h"
#include "shared/presentation/word_count_format.h"
#include "features/cover/presentation/library_work_cover.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/app_localizations.h"
#include "l10n/retranslate.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_horizontal_scroll.h"
#include "shared/presentation/shared_ink_box.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// The parameters are taken by value so that they live in the coroutine across the await. A failed
// read is reported as no summary, so `arrived` runs after it just as after a successful one.
QCoro::Task<> libraryReadOutlineSummary(std::shared_ptr<StoryWorkspaceRepository> repository, QString workId,
                                        std::function<void(std::optional<QString>)> arrived) {
    std::optional<QString> summary;
    try {
        summary = co_await repository->loadOutlineBookSummary(workId);
    } catch (const std::exception &) {
        summary.reset();
    }
    arrived(summary);
}

// Used by both the constructor and `setWork`, so the cover is fed the same fields on creation and
// on update.
LibraryWorkCoverInputs libraryCardCoverInputs(const PlumetWork &work, PlumetGenre genre,
                                              const std::shared_ptr<StoryWorkspaceRepository> &repository) {
    return {genre, repository, work.id, work.coverUri, work.remoteCoverUrl};
}

} // namespace

// Mouse events pass through, so a tap on the summary reaches the card's tap area. A `lineHeight`
// of 0 keeps the text's own line spacing.
LibraryWorkSummaryText::LibraryWorkSummaryText(const PlumetWork &work,
                                               std::shared_ptr<StoryWorkspaceRepository> repository, const QFont &font,
                                               double lineHeight, QWidget *parent)
    : QWidget(parent), _work(work), _repository(std::move(repository)) {
    setObjectName(QStringLiteral("libraryWorkSummary"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _text = new SharedText(QString(), font, QColor(), 2, this);
    if (lineHeight > 0) _text->setLineHeight(lineHeight);
    _text->setColorSource([] { return SharedSchemeColors::current().onSurfaceVariant; });
    layout->addWidget(_text);
    connectRetranslate(this, [this] { _refresh(); });
}

QString LibraryWorkSummaryText::text() const { return _text->text(); }

// With an unchanged id, an outline summary already read is kept and not read again, even if other
// fields differ.
void LibraryWorkSummaryText::setWork(const PlumetWork &work) {
    _work = work;
    _refresh();
}

// Picks the first text that is not blank: the work's own summary, the outline's, then the
// localized placeholder. It runs again when an outline answer arrives, so it must stay repeatable.
void LibraryWorkSummaryText::_refresh() {
    const QString own = TextRules::trim(_work.summary);
    if (!own.isEmpty()) {
        _text->setText(own);
        return;
    }
    // The id is recorded when a read starts, so each work is read once while it is shown. This
    // also stops the refresh after an empty or failed answer from starting another read. A work
    // with its own summary never gets here.
    if (_repository && _outlineWorkId != _work.id) _readOutline();
    // The id is compared again because `_outline` may still belong to an earlier work, for example
    // when no read was started for the current one.
    const QString outline = _outlineWorkId == _work.id ? TextRules::trim(_outline.value_or(QString())) : QString();
    if (!outline.isEmpty()) {
        _text->setText(outline);
        return;
    }
    const auto l10n = AppLocalizations::of(this);
    _text->setText(l10n ? l10n->noIntro() : QString());
}

// Records the id and drops the old outline before starting, so a refresh during the read shows the
// placeholder instead of the previous work's text.
void LibraryWorkSummaryText::_readOutline() {
    _outlineWorkId = _work.id;
    _outline.reset();
    // Numbers the reads so that only the latest counts. If read 1 for one work is pending and the
    // card moves to another, read 2 starts; when read 1 answers, 1 differs from 2 and its result
    // is dropped.
    const quint64 read = ++_read;
    // The widget may be destroyed before the answer comes; the guard is then null and the callback
    // does nothing.
    const QPointer<LibraryWorkSummaryText> self(this);
    const std::function<void(std::optional<QString>)> arrived = [self, read](std::optional<QString> summary) {
        if (!self || self->_read != read) return;
        self->_outline = std::move(summary);
        self->_refresh();
    };
    detachTask(libraryReadOutlineSummary(_repository, _work.id, arrived), QStringLiteral("platform"));
}

// The card's parts are built once and then kept. The tap handlers and the footer are fixed here
// and `setWork` does not replace them, so a card reused for a different work id keeps its first
// ones.
LibraryWorkCard::LibraryWorkCard(const PlumetWork &work, PlumetGenre genre,
                                 std::shared_ptr<StoryWorkspaceRepository> repository, std::function<void()> onTap,
                                 std::function<void()> onCoverTap, QWidget *footer, QWidget *parent)
    : QWidget(parent), _work(work), _genre(genre), _repository(std::move(repository)), _footer(footer) {
    setObjectName(QStringLiteral("work-card-") + work.id);
    _upper = libraryCardParts(this, _footer, onTap, 12);
    _upper->setObjectName(QStringLiteral("libraryWorkCardTapArea"));
    auto *row = new QHBoxLayout(_upper);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(14);
    _cover = new LibraryCoverWithHoverEdit(libraryCardCoverInputs(work, genre, _repository), std::move(onCoverTap),
                                           false, false, 84, _upper);
    row->addWidget(_cover, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(8);
    _title = new SharedText(work.title, sharedTextFont(SharedTextRole::titleLarge, 700), QColor(), 1, _upper);
    _title->setObjectName(QStringLiteral("libraryWorkCardTitle"));
    _title->setColorSource([] { return SharedSchemeColors::current().onSurface; });
    column->addWidget(_title);

    _tagRow = new QWidget;
    auto *tags = new QHBoxLayout(_tagRow);
    tags->setContentsMargins(0, 0, 0, 0);
    tags->setSpacing(6);
    // This stretch stays last: badges are inserted at their own index before it, which keeps them
    // packed to the left.
    tags->addStretch(1);
    QScrollArea *strip = sharedStripScrollArea(_upper, _tagRow, true);
    strip->setObjectName(QStringLiteral("library-work-card-tags"));
    // The strip is exactly one compact badge high, so the card's height does not depend on how
    // many badges there are.
    strip->setFixedHeight(LibraryWorkBadge::heightFor(true));
    column->addWidget(strip);

    _summary = new LibraryWorkSummaryText(work, _repository, sharedTextFont(SharedTextRole::bodyMedium), 0, _upper);
    column->addWidget(_summary);
    column->addStretch(1);
    row->addLayout(column, 1);
    connectRetranslate(this, [this] { _retranslate(); });
}

// The object name carries the id, so it has to follow the work: id `w1` gives `work-card-w1`.
void LibraryWorkCard::setWork(const PlumetWork &work, PlumetGenre genre) {
    _work = work;
    _genre = genre;
    setObjectName(QStringLiteral("work-card-") + work.id);
    _title->setText(work.title);
    _cover->cover()->setInputs(libraryCardCoverInputs(work, genre, _repository));
    _summary->setWork(work);
    _retranslate();
}

QStringList LibraryWorkCard::badgeTexts() const {
    QStringList texts;
    for (const LibraryWorkBadge *badge : _badges) texts << badge->text();
    return texts;
}

// Builds the wanted badge texts in display order, then adapts the existing badges to them. Without
// localizations only the accessible name is updated and the badges stay as they are.
void LibraryWorkCard::_retranslate() {
    const auto l10n = AppLocalizations::of(this);
    _upper->setAccessibleName(_work.title);
    if (!l10n) return;
    QStringList texts;
    if (_work.isModelEssay) texts << l10n->navModelEssays();
    texts << plumetGenreLabel(_genre, *l10n);
    texts << chapterWordsText(*l10n, _work.wordCount, libraryLanguageCode());
    texts << chapterCountText(*l10n, _work.chapterCount, libraryIsChinese());
    const QString typeTag = _work.typeTag.value_or(QString());
    if (!typeTag.isEmpty()) texts << libraryTypeTagLabel(*l10n, typeTag);
    // Equal texts leave the badges and their layout untouched, which spares needless work when the
    // card is updated with the same data.
    if (texts == badgeTexts()) return;
    // The constructor gave the row a QHBoxLayout, which this cast relies on. Surplus badges go
    // from the end; deleting one also takes it out of the layout.
    auto *tags = static_cast<QHBoxLayout *>(_tagRow->layout());
    while (_badges.size() > texts.size()) delete _badges.takeLast();
    // Badges are reused by position. Going from three texts to four renames the first three and
    // inserts the new one at index 3, just before the stretch.
    for (int i = 0; i < texts.size(); ++i) {
        if (i < _badges.size()) {
            _badges[i]->setText(texts[i]);
        } else {
            auto *badge = new LibraryWorkBadge(texts[i], true, _tagRow);
            tags->insertWidget(i, badge);
            _badges << badge;
        }
    }
}

// The radius must match the 12 given to `libraryCardParts`, or the tap area's corners would not
// follow the outline.
void LibraryWorkCard::paintEvent(QPaintEvent *) {
    libraryPaintOutlinedCard(this, 12);
}

} // namespace inkvale
