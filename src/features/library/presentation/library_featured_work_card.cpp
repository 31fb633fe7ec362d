/*
 * Builds the large card for one work and the row of actions beneath it. The card stacks a tappable
 * upper area, holding the cover and a column of texts, over a footer that the caller creates and
 * passes in. Callbacks arrive as std::function values, and an empty one for continuing, reading or
 * publishing leaves its button out. Wording is set in retranslate handlers and painted colours are
 * looked up in the paint handlers, so a change of language or theme needs no rebuild. Two private
 * widgets cut their single line to the width at hand and keep the full text for later widths.
 */
#include "features/library/presentation/library_featured_work_card.h"

#include "features/library/presentation/library_labels.h"
#include "features/library/presentation/library_theme.h"
#include "features/library/presentation/library_widgets.h"
#include "shared/presentation/word_count_format.h"
#include "features/library/presentation/library_work_card.h"
#include "features/cover/presentation/library_work_cover.h"
#include "l10n/app_localizations.h"
#include "l10n/message_keys.h"
#include "l10n/localization_runtime.h"
#include "l10n/retranslate.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_ink_box.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// A filled button whose one-line label is cut with an ellipsis to its width.
class LibraryElidedFilledButton : public QPushButton {
public:
    // The horizontal policy is Ignored so that the label's length has no say in the width; the
    // row's stretch factors decide it. With an ordinary policy a long translation could push the
    // tabs aside.
    explicit LibraryElidedFilledButton(QWidget *parent = nullptr) : QPushButton(parent) {
        setProperty("appButton", QStringLiteral("filled"));
        setMinimumHeight(38);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
    }
    // Keeps the uncut text as the accessible name, so a screen reader gets the whole label even
    // while the button shows an ellipsis.
    void setFullText(const QString &text) {
        _full = text;
        setAccessibleName(text);
        _elide();
    }

protected:
    // Cuts again from the full text on each resize, which lets a button that grows regain letters
    // it had lost.
    void resizeEvent(QResizeEvent *event) override {
        QPushButton::resizeEvent(event);
        _elide();
    }

private:
    // Leaves 24 pixels of the width free of text: a button 120 wide cuts its label to 96. Below 24
    // the difference would be negative, so it is held at 0.
    void _elide() { setText(fontMetrics().elidedText(_full, Qt::ElideRight, std::max(0, width() - 24))); }

    QString _full;
};

// The featured card's one line: the genre in semi-bold, then the word and chapter counts in
// the secondary colour, cut with an ellipsis at the end.
class LibraryFeaturedMetaLine : public QWidget {
public:
    // Lets mouse events pass through to the tap area behind it, so a click on the line counts as a
    // click on the card. The fixed height comes from the semi-bold font, the heavier of the two
    // weights drawn.
    explicit LibraryFeaturedMetaLine(QWidget *parent = nullptr) : QWidget(parent) {
        setObjectName(QStringLiteral("libraryFeaturedMeta"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setFixedHeight(QFontMetrics(_font(600)).height() + 2);
    }
    void setParts(const QString &genre, const QString &rest) {
        _genre = genre;
        _rest = rest;
        update();
    }
    QString text() const { return _genre + _rest; }

protected:
    void paintEvent(QPaintEvent *) override {
        const SharedSchemeColors colors = SharedSchemeColors::current();
        QPainter painter(this);
        const QFont strong = _font(600);
        const QFont plain = _font(400);
        const QFontMetrics strongMetrics(strong);
        const int genreWidth = std::min(width(), strongMetrics.horizontalAdvance(_genre));
        painter.setFont(strong);
        painter.setPen(colors.onSurface);
        painter.drawText(QRect(0, 0, genreWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         strongMetrics.elidedText(_genre, Qt::ElideRight, width()));
        const int restWidth = width() - genreWidth;
        if (restWidth <= 0) return;
        painter.setFont(plain);
        painter.setPen(colors.onSurfaceVariant);
        painter.drawText(QRect(genreWidth, 0, restWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(plain).elidedText(_rest, Qt::ElideRight, restWidth));
    }

private:
    static QFont _font(int weight) { return sharedTextFont(SharedTextRole::bodySmall, weight); }

    QString _genre;
    QString _rest;
};

} // namespace

// Design is the one tab added without a test of its callback; the others appear only when theirs
// is set. Tabs are appended in display order, so a position in tabButtons() depends on which
// callbacks were given.
LibraryFeaturedWorkFooter::LibraryFeaturedWorkFooter(std::function<void()> onContinue, std::function<void()> onDesign,
                                                     std::function<void()> onRead, std::function<void()> onPublish,
                                                     QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("libraryFeaturedWorkFooter"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 11, 14, 10);
    row->setSpacing(8);
    if (onContinue) {
        auto *button = new LibraryElidedFilledButton(this);
        button->setObjectName(QStringLiteral("library-continue-action"));
        connect(button, &QPushButton::clicked, this, [onContinue] { onContinue(); });
        connectRetranslate(button, [button] { button->setFullText(appText(QString(MessageKeys::libraryContinueWriting))); });
        // Stretch 2 against 1 for each tab: with all three tabs present the button is due two
        // fifths of the width left after margins and gaps.
        row->addWidget(button, 2);
        _continue = button;
    }
    const auto addTab = [this, row](const QString &label, std::function<void()> onPressed) {
        auto *tab = new LibraryActionTabButton(label, std::move(onPressed), true, this);
        row->addWidget(tab, 1);
        _tabs << tab;
        return tab;
    };
    // Pairs each tab with a function that fetches its label, since the tabs are created with empty
    // text. The retranslate handler below captures the list by value because this local ends with
    // the constructor.
    QList<std::pair<LibraryActionTabButton *, std::function<QString()>>> labels;
    labels.append({addTab(QString(), std::move(onDesign)), [] {
                       const auto l10n = AppLocalizations::of();
                       return l10n ? l10n->actionDesign() : QString();
                   }});
    if (onRead) {
        labels.append({addTab(QString(), std::move(onRead)), [] {
                           const auto l10n = AppLocalizations::of();
                           return l10n ? l10n->actionRead() : QString();
                       }});
    }
    if (onPublish) {
        labels.append({addTab(QString(), std::move(onPublish)),
                       [] { return appText(QString(MessageKeys::libraryPublishAction)); }});
    }
    connectRetranslate(this, [labels] {
        for (const auto &[tab, label] : labels) {
            tab->setText(label());
            tab->setAccessibleName(tab->text());
        }
    });
    // The dividing line takes its colour while painting, so a repaint is all a theme change needs.
    libraryFollowTheme(this, [this] { update(); });
}

void LibraryFeaturedWorkFooter::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setPen(QPen(SharedSchemeColors::current().outlineVariant, 1));
    // A pen one pixel wide is centred on its coordinate, so y = 0.5 covers exactly the span from 0
    // to 1. At y = 0 half of it would fall outside the widget.
    painter.drawLine(QPointF(0, 0.5), QPointF(width(), 0.5));
}

LibraryFeaturedWorkCard::LibraryFeaturedWorkCard(const PlumetWork &work, PlumetGenre genre,
                                                 std::shared_ptr<StoryWorkspaceRepository> repository,
                                                 LibraryFeaturedWorkFooter *footer, Options options, QWidget *parent)
    : QWidget(parent), _work(work), _genre(genre), _footer(footer) {
    setObjectName(options.key);
    _upper = libraryCardParts(this, _footer, options.onTap, 16);
    _upper->setObjectName(QStringLiteral("libraryFeaturedWorkTapArea"));
    _upper->setAccessibleName(work.title);
    auto *row = new QHBoxLayout(_upper);
    row->setContentsMargins(16, 16, 16, 14);
    row->setSpacing(16);
    _cover = new LibraryCoverWithHoverEdit({genre, repository, work.id, work.coverUri, work.remoteCoverUrl},
                                           options.onCoverTap, options.alwaysShowBadge, options.locked, 100, _upper);
    row->addWidget(_cover, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    _title = new SharedText(work.title, sharedTextFont(SharedTextRole::titleLarge, 700, 21), QColor(), 2, _upper);
    _title->setObjectName(QStringLiteral("libraryFeaturedTitle"));
    _title->setLineHeight(1.25);
    _title->setColorSource([] { return SharedSchemeColors::current().onSurface; });
    column->addWidget(_title);
    // An author made up of blanks counts as none: no label is created and author() stays null,
    // which callers have to check.
    const QString author = TextRules::trim(work.author);
    if (!author.isEmpty()) {
        _author = new SharedText(author, sharedTextFont(SharedTextRole::bodyMedium), QColor(), 1, _upper);
        _author->setObjectName(QStringLiteral("libraryFeaturedAuthor"));
        _author->setColorSource([] { return SharedSchemeColors::current().onSurfaceVariant; });
        column->addWidget(_author);
    }
    // Adding the extra view to this column makes it a child of the upper area, which then owns it.
    if (options.extra) column->addWidget(options.extra);
    _summary = new LibraryWorkSummaryText(work, repository, sharedTextFont(SharedTextRole::bodySmall), 1.55, _upper);
    column->addWidget(_summary);
    auto *meta = new LibraryFeaturedMetaLine(_upper);
    // The member is a plain QWidget pointer because the line's class is local to this source file.
    // metaText() casts it back, which holds as long as nothing else is stored here.
    _meta = meta;
    column->addWidget(meta);
    // Takes up the spare height when the cover is taller than the texts, keeping the lines
    // together at the top.
    column->addStretch(1);
    row->addLayout(column, 1);
    // Reads the genre and counts from the card's own copies, since the constructor's arguments are
    // gone when the language changes later. Without localizations the line keeps its previous
    // text. The separator leads each count, so the genre alone is bold and the dots take the
    // secondary colour.
    connectRetranslate(this, [this, meta] {
        const auto l10n = AppLocalizations::of(this);
        if (!l10n) return;
        // A middle dot with two spaces on each side.
        const QString separator = QStringLiteral("  \u00B7  ");
        meta->setParts(plumetGenreLabel(_genre, *l10n),
                       separator + l10n->chapterWords(formatWordCountCompact(_work.wordCount, libraryLanguageCode())) +
                           separator + chapterCountText(*l10n, _work.chapterCount, libraryIsChinese()));
    });
}

QString LibraryFeaturedWorkCard::metaText() const { return static_cast<LibraryFeaturedMetaLine *>(_meta)->text(); }

void LibraryFeaturedWorkCard::paintEvent(QPaintEvent *) {
    libraryPaintOutlinedCard(this, 16);
}

} // namespace inkvale
