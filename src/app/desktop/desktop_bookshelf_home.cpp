/*
 * Shows the works of one section as a horizontal carousel of covers, under a quote strip and
 * today's figures and above a bar that switches sections. _subscribe opens the repository watches
 * of the section; their lists pass through _onList, which sorts them, keeps the selected work
 * selected and rebuilds the slides. Two pieces of state drive the view: _position, a fractional
 * page that _layoutSlides turns into geometry, and _selection, the page that counts as chosen.
 * Keys, wheel, drags and clicks end in _jumpTo or _animateTo, which bring both together. Work
 * actions run as coroutines on the repository and leave it to the watches to change the shelf.
 */
#include "app/desktop/desktop_bookshelf_home.h"

#include "app/app_theme_tokens.h"
#include "app/desktop/desktop_daily_quotes.h"
#include "app/desktop/desktop_texts.h"
#include "app/platform/app_clock.h"
#include "app/platform/app_tasks.h"
#include "app/theme_service.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_snack_bar.h"
#include "data/database/database_watch.h"
#include "shared/presentation/library_confirm_dialog.h"
#include "features/library/presentation/library_labels.h"
#include "shared/presentation/cover_display.h"
#include "shared/presentation/word_count_format.h"
#include "features/cover/presentation/library_work_cover.h"
#include "features/stats/data/stats_repository.h"
#include "app/desktop/desktop_stats_dialog.h"
#include "app/desktop/desktop_stats_fallback_dialog.h"
#include "features/story/data/story_list_watch.h"
#include "features/story/data/story_workspace_repository.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "l10n/retranslate.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"

#include <QGraphicsOpacityEffect>
#include <QEasingCurve>
#include <QFontDatabase>
#include <QHash>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTimeZone>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <vector>

namespace inkvale {

// ---------------------------------------------------------------- pure rules

const QList<DesktopHomeSection> &desktopHomeSections() {
    // The order here is the order of the section buttons. The home pairs _sectionButtons with this
    // list by index, so both must be walked in the same order.
    static const QList<DesktopHomeSection> sections = {
        DesktopHomeSection::recent,      DesktopHomeSection::longNovel, DesktopHomeSection::mediumShort,
        DesktopHomeSection::ebook,       DesktopHomeSection::article,   DesktopHomeSection::modelEssays,
        DesktopHomeSection::archive,     DesktopHomeSection::trash};
    return sections;
}

// Untranslated names for object names such as "desktop-section-recent"; the text the author reads
// comes from desktopHomeSectionLabel.
QString desktopHomeSectionName(DesktopHomeSection section) {
    switch (section) {
    case DesktopHomeSection::recent: return QStringLiteral("recent");
    case DesktopHomeSection::longNovel: return QStringLiteral("longNovel");
    case DesktopHomeSection::mediumShort: return QStringLiteral("mediumShort");
    case DesktopHomeSection::ebook: return QStringLiteral("ebook");
    case DesktopHomeSection::article: return QStringLiteral("article");
    case DesktopHomeSection::modelEssays: return QStringLiteral("modelEssays");
    case DesktopHomeSection::archive: return QStringLiteral("archive");
    case DesktopHomeSection::trash: return QStringLiteral("trash");
    }
    // Reached only by a value outside the enumerators handled above.
    return QStringLiteral("recent");
}

namespace {

// Secondary text: the scheme's variant ink, readable on the surface in light and night themes.
QString desktopHomeQuietStyle() {
    // The colour is read when the string is built, and a label keeps it until its style is set
    // again. That is why a theme change rebuilds the slides and restyles the empty label.
    return QStringLiteral("color: %1;").arg(SharedSchemeColors::current().onSurfaceVariant.name());
}

// The genre behind a section, or nothing for recent, modelEssays, archive and trash. Labels, the
// create slide, the choice of watch and the creation of a work all branch on this one mapping.
std::optional<PlumetGenre> sectionGenre(DesktopHomeSection section) {
    switch (section) {
    case DesktopHomeSection::longNovel: return PlumetGenre::longNovel;
    case DesktopHomeSection::mediumShort: return PlumetGenre::mediumShort;
    case DesktopHomeSection::ebook: return PlumetGenre::ebook;
    case DesktopHomeSection::article: return PlumetGenre::article;
    default: return std::nullopt;
    }
}

} // namespace

QString desktopHomeSectionLabel(DesktopHomeSection section) {
    if (const std::optional<PlumetGenre> genre = sectionGenre(section)) {
        // The genre's shared label is preferred; the desktop texts below stand in when no
        // localizations object is at hand.
        if (const auto l10n = AppLocalizations::of()) return plumetGenreLabel(*genre, *l10n);
        switch (*genre) {
        case PlumetGenre::longNovel: return appText(QStringLiteral("desktopNovel"));
        case PlumetGenre::mediumShort: return appText(QStringLiteral("desktopShort"));
        case PlumetGenre::ebook: return appText(QStringLiteral("desktopEBook"));
        case PlumetGenre::article: return appText(QStringLiteral("desktopArticle"));
        }
    }
    // Genre sections have returned by now, as sectionGenre yields just the four genres handled
    // above. The default case therefore means recent.
    switch (section) {
    case DesktopHomeSection::modelEssays: return appText(QStringLiteral("desktopExamples"));
    case DesktopHomeSection::archive: return appText(QStringLiteral("desktopArchive"));
    case DesktopHomeSection::trash: return appText(QStringLiteral("desktopTrash"));
    default: return appText(QStringLiteral("desktopRecent"));
    }
}

// A true result adds one page after the works: count(), desktopFollowSelection and _buildSlide all
// rely on that page being the last one.
bool desktopHomeSectionCanCreate(DesktopHomeSection section) {
    return section == DesktopHomeSection::recent || sectionGenre(section).has_value();
}

// Takes a new list of active works and returns the list to show, or nothing while it can't be
// decided yet. The caller delivers only a returned list.
std::optional<QList<PlumetWork>> DesktopRecentWorksMerger::onActive(const QList<PlumetWork> &works) {
    _active = works;
    return _evaluate();
}

namespace {
// A work counts as the author's own when it is neither a sample nor archived; one such work is
// enough to keep the samples off the recent shelf.
bool desktopIsOwnWork(const PlumetWork &work) { return !work.isModelEssay && !work.isArchived; }
} // namespace

std::optional<QList<PlumetWork>> DesktopRecentWorksMerger::onSamples(const QList<PlumetWork> &works) {
    // Kept even when own works hide the samples: once the last own work goes, onActive falls back
    // on this list without waiting for another delivery.
    _samples = works;
    // Own works hide the samples, so the list shown stays as it is.
    if (_active && std::any_of(_active->cbegin(), _active->cend(), desktopIsOwnWork)) return std::nullopt;
    return _evaluate();
}

// Decides from the latest of both lists, whichever came first. Own works win; without any, the
// first sample stands alone. For example, active works {archived A, own B} give {B}, while no
// active works and samples {S, T} give {S}.
std::optional<QList<PlumetWork>> DesktopRecentWorksMerger::_evaluate() const {
    if (!_active) return std::nullopt;
    // The usual list holds only own works: it is passed on as it is, without copying each work.
    if (!_active->isEmpty() && std::all_of(_active->cbegin(), _active->cend(), desktopIsOwnWork)) return *_active;
    QList<PlumetWork> own;
    for (const PlumetWork &work : *_active) {
        if (desktopIsOwnWork(work)) own << work;
    }
    if (!own.isEmpty()) return own;
    // No own work, but the samples haven't arrived: returning nothing keeps the shelf loading
    // instead of flashing it empty.
    if (!_samples) return std::nullopt;
    // An empty list, unlike no value, is a result: both lists are known and there is nothing to
    // show.
    if (_samples->isEmpty()) return QList<PlumetWork>();
    return QList<PlumetWork>{_samples->first()};
}

QList<PlumetWork> desktopNewestFirst(QList<PlumetWork> works) {
    // The comparison must stay strict, as the standard algorithms require. Works with equal times
    // then count as sorted, and stable_sort leaves them in the order they came.
    const auto newer = [](const PlumetWork &a, const PlumetWork &b) { return a.updatedAt > b.updatedAt; };
    // Lists come from the database in this order already; sorting would still move every work.
    if (!std::is_sorted(works.cbegin(), works.cend(), newer)) std::stable_sort(works.begin(), works.end(), newer);
    return works;
}

// Finds where the selection belongs in a new list: at the same work if it is still there,
// otherwise at the same index, clamped. With B selected at 1, the list {N, A, B} moves the
// selection to 2; if B is gone from {A, C}, index 1 now selects C.
DesktopCarouselSelection desktopFollowSelection(const QList<PlumetWork> &works, bool withCreateSlide,
                                                const DesktopCarouselSelection &current) {
    const int count = static_cast<int>(works.size()) + (withCreateSlide ? 1 : 0);
    // An empty shelf has no page to select, and the clamp below needs an upper bound of at least
    // 0.
    if (count == 0) return {};
    int target = -1;
    if (current.workId) {
        for (int i = 0; i < works.size(); ++i) {
            if (works.at(i).id == *current.workId) target = i;
        }
    }
    // Also the path for the create slide, which has no work id. Selected at index 2 behind {A, B},
    // it gives way to B when the list becomes {N, A, B}, as the index is what is kept.
    if (target < 0) target = std::clamp(current.index, 0, count - 1);
    DesktopCarouselSelection next{target, std::nullopt};
    // A target just past the works is the create slide, and its id stays empty.
    if (target < works.size()) next.workId = works.at(target).id;
    return next;
}

// Reduces a wheel event to one signed number, positive meaning the next page. Pixel deltas win
// when present. A notch towards the author has an angle delta of (0, -120), which becomes (0, -15)
// and then, negated, 15.
int DesktopWheelThrottle::scrollValue(const QPoint &pixelDelta, const QPoint &angleDelta) {
    // Angles come in eighths of a degree: a notch of 15 degrees is 120.
    // Qt counts a turn away from the author (up, or left) as positive; the carousel moves
    // on with a turn towards the author (down, or right).
    const QPoint delta = -(pixelDelta.isNull() ? angleDelta / 8 : pixelDelta);
    // The stronger axis decides, so sideways and vertical scrolling both turn pages; on a tie the
    // vertical one is used.
    return std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
}

// Turns a stream of wheel events into single page steps of 1 or -1, whatever the size of the
// value.
std::optional<int> DesktopWheelThrottle::step(int value, qint64 nowMs) {
    if (std::abs(value) < minimumDelta) return std::nullopt;
    // Ignored events leave _lastStepMs alone, so a long continuous scroll still steps once per
    // interval rather than being held back until it stops. The first event has no earlier step to
    // wait for.
    if (_lastStepMs && nowMs - *_lastStepMs < intervalMs) return std::nullopt;
    _lastStepMs = nowMs;
    return value > 0 ? 1 : -1;
}

// Gives a clock time for today, month and day within the current year, and the year as well
// otherwise. A work touched at 23:59 yesterday therefore shows a date even one minute after
// midnight.
QString desktopUpdatedLabel(qint64 updatedAtMs, const QDateTime &now) {
    // Works brought over from old data may carry no time at all: no date beats 1/1/1970.
    if (updatedAtMs <= 0) return QString();
    // Both days have to be read in the same time zone, or a work could land on the wrong side of
    // midnight.
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(updatedAtMs, now.timeZone());
    const QDate day = t.date();
    if (day == now.date()) {
        return appText(QStringLiteral("desktopUpdatedToday"), {{QStringLiteral("time"), t.toString(QStringLiteral("HH:mm"))}});
    }
    QHash<QString, QString> values{{QStringLiteral("month"), QString::number(day.month())},
                                   {QStringLiteral("day"), QString::number(day.day())}};
    if (day.year() == now.date().year()) return appText(QStringLiteral("desktopUpdatedOn"), values);
    values.insert(QStringLiteral("year"), QString::number(day.year()));
    return appText(QStringLiteral("desktopUpdatedOnInYear"), values);
}

// Joins up to three parts: the current chapter, the number of chapters and the word count. With
// current chapter 3 of 12 all three appear; with 0 the first is left out.
QString desktopWorkMetaLine(const PlumetWork &work) {
    QStringList parts;
    if (work.currentChapterCount > 0) {
        parts << appText(QStringLiteral("desktopWorkMetaCurrentChapter"),
                         {{QStringLiteral("number"), QString::number(work.currentChapterCount)}});
    }
    // Only exactly 1 takes the singular text, so a work with 0 chapters uses the plural one.
    const QString count = work.chapterCount == 1 ? QStringLiteral("desktopWorkMetaChapterCountOne")
                                                 : QStringLiteral("desktopWorkMetaChapterCount");
    parts << appText(count, {{QStringLiteral("count"), QString::number(work.chapterCount)}});
    parts << formatWordCountStandalone(work.wordCount, desktopUsesEnglish() ? QStringLiteral("en") : QStringLiteral("zh"));
    return parts.join(QStringLiteral("  ·  "));
}

// Pairs each label with an id. The ids are passed on as the action string of _performWorkAction,
// except "open", which _buildSlide handles itself. An id that is missing from the list of known
// actions there makes its entry do nothing.
QList<DesktopSlideMenuItem> desktopSlideMenuItems(DesktopHomeSection section) {
    switch (section) {
    case DesktopHomeSection::archive:
        return {{appText(QStringLiteral("desktopRestoreFromArchive")), QStringLiteral("unarchive")},
                {appText(QStringLiteral("desktopMoveToTrash")), QStringLiteral("trash")}};
    case DesktopHomeSection::trash:
        return {{appText(QStringLiteral("desktopRestoreWork")), QStringLiteral("restore")},
                {appText(QStringLiteral("desktopDeletePermanently")), QStringLiteral("deleteForever")}};
    case DesktopHomeSection::modelEssays:
        return {{appText(QStringLiteral("desktopOpenExample")), QStringLiteral("open")}};
    default:
        return {{appText(QStringLiteral("desktopOpenWork")), QStringLiteral("open")},
                {appText(QStringLiteral("desktopArchiveWork")), QStringLiteral("archive")},
                {appText(QStringLiteral("desktopMoveToTrash")), QStringLiteral("trash")}};
    }
}

// ---------------------------------------------------------------- slides

// A cover card drawn with the carousel's transform: scaled, turned about the vertical axis
// in perspective and faded by its distance from the centre page; flat with reduced motion.
class DesktopSlideCard : public QAbstractButton {
public:
    DesktopSlideCard(QWidget *parent, bool reducedMotion) : QAbstractButton(parent), _flat(reducedMotion) {
        setCursor(Qt::PointingHandCursor);
        // A click on a card must not pull the keyboard focus from the carousel, which handles the
        // arrow, Home and End keys.
        setFocusPolicy(Qt::NoFocus);
    }

    // The work's cover, painted through the transform instead of shown.
    void setCover(LibraryWorkCover *cover) {
        // The cover is a hidden source of pixels. When it reports a change, the kept copy is
        // dropped and the next paint takes a new one.
        _cover = cover;
        _cover->hide();
        QObject::connect(cover, &LibraryWorkCover::shownChanged, this, [this] {
            _pixmap = QPixmap();
            update();
        });
    }
    void setCreateCard(const QString &label) {
        _createLabel = label;
        update();
    }
    void setDistance(double d) {
        // Layout runs for every step of a move and again on resizes; an unchanged distance costs
        // no repaint.
        if (_d == d) return;
        _d = d;
        update();
    }
    void setSelected(bool selected) {
        if (_selected == selected) return;
        _selected = selected;
        update();
    }

protected:
    void resizeEvent(QResizeEvent *event) override {
        QAbstractButton::resizeEvent(event);
        // The cover sits in no layout, so it has to follow the card's size by hand. The old copy
        // has the old size and is dropped with it.
        if (_cover) _cover->resize(size());
        _pixmap = QPixmap();
    }

    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        // The effect grows up to one page from the centre and then holds. At a distance of 0.5 the
        // card has scale 0.94 and opacity 0.88; from 1 onwards it stays at 0.88 and 0.76.
        const double a = std::min(std::abs(_d), 1.0);
        const double scale = _flat ? 1.0 : 1.0 - 0.12 * a;
        const double opacity = _flat ? 1.0 : 1.0 - 0.24 * a;
        // The sign keeps the side: cards left and right of the centre turn in opposite directions,
        // by at most 0.09 radians.
        const double angle = _flat ? 0.0 : -0.09 * std::clamp(_d, -1.0, 1.0);
        // A turn about the vertical axis with the perspective entry 0.0011.
        const QTransform turn(std::cos(angle), 0, -0.0011 * std::sin(angle), 0, 1, 0, 0, 0, 1);
        // Qt applies these from left to right: scale and turn act around the origin, and the last
        // step moves the origin to the middle of the card. All rectangles below are therefore
        // centred on (0, 0).
        painter.setTransform(QTransform::fromScale(scale, scale) * turn *
                             QTransform::fromTranslate(width() / 2.0, height() / 2.0));
        painter.setOpacity(opacity);
        const QRectF box(-width() / 2.0, -height() / 2.0, width(), height());
        const SharedSchemeColors colors = SharedSchemeColors::current();
        QPainterPath shape;
        shape.addRoundedRect(box, 9, 9);
        // A card with a create label paints its frame, icon and text and stops; the shadow and
        // cover below belong to work cards.
        if (!_createLabel.isEmpty()) {
            painter.setPen(QPen(colors.outlineVariant, 1.5));
            painter.setBrush(colors.surfaceContainerLow);
            painter.drawPath(shape);
            const QIcon add = sharedLineIcon(QStringLiteral("addCircle"), colors.primary, 48);
            painter.drawPixmap(QRectF(-24, -44, 48, 48), add.pixmap(48, 48), QRectF(0, 0, 48, 48));
            painter.setPen(colors.onSurface);
            painter.drawText(QRectF(box.left(), 12, box.width(), 24), Qt::AlignCenter, _createLabel);
            return;
        }
        QColor shadow = colors.shadow;
        // The selected card seems to lie higher: its shadow is darker and falls 6 pixels instead
        // of 3.
        shadow.setAlphaF(_selected ? 0.28 : 0.14);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shadow);
        painter.drawRoundedRect(box.translated(0, _selected ? 6 : 3), 9, 9);
        // Grabbed at the first paint after a change of size or picture and reused from then on, so
        // a moving carousel redraws a pixmap instead of rendering the cover for each frame.
        if (_cover && _pixmap.isNull()) {
            _pixmap = _cover->grab();
            // The hidden cover is only ever drawn through this copy: its own framed pictures
            // would hold the same pixels twice more.
            for (CoverDisplay *display : _cover->findChildren<CoverDisplay *>()) display->releaseKeptFrame();
        }
        // Rounds the cover's corners. It has to come after the shadow, which reaches outside this
        // shape and would be cut off.
        painter.setClipPath(shape);
        // The source rectangle counts the copy's own pixels, so a copy grabbed at a higher screen
        // density is still drawn whole.
        if (!_pixmap.isNull()) painter.drawPixmap(box, _pixmap, QRectF(_pixmap.rect()));
    }

private:
    bool _flat = false;
    // Signed distance from the centre in pages: 0 is the middle, -1 the left neighbour, 1 the
    // right one, with fractions while the carousel moves.
    double _d = 0;
    bool _selected = false;
    QPointer<LibraryWorkCover> _cover;
    // Null means that the next paint has to grab the cover again.
    QPixmap _pixmap;
    QString _createLabel;
};

// The page of one work: its cover card, a menu button over the card and, below, texts that show
// while the page is selected. It wires no clicks; _buildSlide connects its public widgets, and
// place() must run before the texts and positions are right.
class RecentWorkSlide : public QWidget {
public:
    RecentWorkSlide(QWidget *parent, const DesktopBookshelfHomeInputs &inputs, PlumetWork work,
                    DesktopHomeSection section, bool english)
        : QWidget(parent), work(std::move(work)), _section(section), _english(english) {
        // The parameter hides the member and has already been moved from, so the body has to read
        // this->work.
        setObjectName(QStringLiteral("desktop-work-slide-") + this->work.id);
        card = new DesktopSlideCard(this, inputs.reducedMotion);
        card->setObjectName(QStringLiteral("desktop-work-cover-") + this->work.id);
        LibraryWorkCoverInputs coverInputs;
        coverInputs.genre = plumetGenreFromStorage(this->work.primaryGenre);
        coverInputs.repository = inputs.repository;
        coverInputs.workId = this->work.id;
        coverInputs.coverUri = this->work.coverUri;
        coverInputs.coverImageUrl = this->work.remoteCoverUrl;
        // The card is the cover's parent and so deletes it; the slide in turn deletes the card.
        card->setCover(new LibraryWorkCover(coverInputs, card));

        actions = new QToolButton(this);
        actions->setObjectName(QStringLiteral("desktop-work-actions-") + this->work.id);
        const QString more = appText(QStringLiteral("desktopMoreWorkActions"));
        actions->setToolTip(more);
        actions->setAccessibleName(more);
        actions->setIcon(sharedLineIcon(QStringLiteral("moreHoriz"), Qt::white, 18));
        actions->setFixedSize(30, 30);
        actions->setStyleSheet(QStringLiteral("QToolButton { background: rgba(0,0,0,110); border-radius: 15px; }"));
        actions->setCursor(Qt::PointingHandCursor);
        actions->hide();

        info = new QWidget(this);
        auto *column = new QVBoxLayout(info);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        title = new QLabel(info);
        // Titles are the author's text: as plain text, a title such as "<b>" is shown as typed
        // instead of being read as markup.
        title->setTextFormat(Qt::PlainText);
        title->setAlignment(Qt::AlignHCenter);
        QFont bold = title->font();
        bold.setBold(true);
        // QFont::pixelSize() is -1 for a font set in points, so the size is taken from QFontInfo,
        // which reports what is really used.
        bold.setPixelSize(QFontInfo(bold).pixelSize() + 3);
        title->setFont(bold);
        meta = new QLabel(info);
        meta->setObjectName(QStringLiteral("desktop-work-meta-") + this->work.id);
        meta->setTextFormat(Qt::PlainText);
        meta->setAlignment(Qt::AlignHCenter);
        meta->setStyleSheet(desktopHomeQuietStyle());
        updated = new QLabel(info);
        updated->setObjectName(QStringLiteral("desktop-work-updated-") + this->work.id);
        updated->setTextFormat(Qt::PlainText);
        updated->setAlignment(Qt::AlignHCenter);
        updated->setStyleSheet(desktopHomeQuietStyle());
        button = new QPushButton(info);
        button->setObjectName(QStringLiteral("desktop-work-button-") + this->work.id);
        button->setProperty("appButton", QStringLiteral("tonal"));
        button->setCursor(Qt::PointingHandCursor);
        column->addWidget(title);
        column->addSpacing(5);
        column->addWidget(meta);
        column->addSpacing(4);
        column->addWidget(updated);
        column->addSpacing(10);
        column->addWidget(button, 0, Qt::AlignHCenter);
        column->addStretch(1);
        info->hide();

        QString buttonText;
        switch (_section) {
        case DesktopHomeSection::archive: buttonText = appText(QStringLiteral("desktopRestoreFromArchive")); break;
        case DesktopHomeSection::trash: buttonText = appText(QStringLiteral("desktopRestoreWork")); break;
        case DesktopHomeSection::modelEssays: buttonText = appText(QStringLiteral("desktopOpenExample")); break;
        default: buttonText = appText(QStringLiteral("desktopContinueWriting")); break;
        }
        button->setText(buttonText);
        button->setAccessibleName(buttonText);
    }

    // The section whose actions the slide offers: a sample work always offers its own.
    DesktopHomeSection actionSection() const { return work.isModelEssay ? DesktopHomeSection::modelEssays : _section; }

    // Selection also decides what a click does, select or open, so the accessible name changes
    // along with it.
    void setSelected(bool selected, const QString &accessibleName) {
        isSelected = selected;
        card->setSelected(selected);
        card->setAccessibleName(accessibleName);
        info->setVisible(selected);
    }

    // Sets positions and texts for a card of proportion 3:4. A height of 240 gives a width of 180;
    // in a slide 192 wide the card starts at 6 and the menu button at 6 + 180 - 8 - 30 = 148.
    void place(int cardHeight, int slideWidth, const QString &updatedText) {
        const int cardWidth = qRound(cardHeight * 0.75);
        const int left = (slideWidth - cardWidth) / 2;
        card->setGeometry(left, 0, cardWidth, cardHeight);
        actions->move(left + cardWidth - 8 - actions->width(), 8);
        actions->raise();
        // Uses the slide's own height, so the caller must set the slide's geometry first. With a
        // page 150 higher than its card, 133 pixels remain for the texts.
        info->setGeometry(0, cardHeight + 17, slideWidth, height() - cardHeight - 17);
        const QFontMetrics metrics(title->font());
        // Shortened from the stored title rather than from the label's text, so a wider slide
        // brings the full title back.
        title->setText(metrics.elidedText(work.title, Qt::ElideRight, slideWidth));
        meta->setText(QFontMetrics(meta->font()).elidedText(desktopWorkMetaLine(work), Qt::ElideRight, slideWidth));
        updated->setText(updatedText);
    }

    // An open menu keeps the button in place although the pointer has left the slide for the menu.
    void showActions() { actions->setVisible(hovered || menuOpen); }

    PlumetWork work;
    DesktopSlideCard *card = nullptr;
    QToolButton *actions = nullptr;
    QWidget *info = nullptr;
    QLabel *title = nullptr;
    QLabel *meta = nullptr;
    QLabel *updated = nullptr;
    QPushButton *button = nullptr;
    bool isSelected = false;
    bool hovered = false;
    bool menuOpen = false;

protected:
    void enterEvent(QEnterEvent *event) override {
        QWidget::enterEvent(event);
        hovered = true;
        showActions();
    }
    void leaveEvent(QEvent *event) override {
        QWidget::leaveEvent(event);
        hovered = false;
        showActions();
    }

private:
    DesktopHomeSection _section;
    bool _english;
};

// The last page of a section that can create works. Its card and the offset of 17 below it match
// RecentWorkSlide, so the caption lines up with the titles beside it.
class CreateWorkSlide : public QWidget {
public:
    CreateWorkSlide(QWidget *parent, bool reducedMotion) : QWidget(parent) {
        setObjectName(QStringLiteral("desktop-create-work-slide"));
        card = new DesktopSlideCard(this, reducedMotion);
        card->setObjectName(QStringLiteral("desktop-create-work-book"));
        const QString label = appText(QStringLiteral("desktopNewWork"));
        card->setCreateCard(label);
        card->setAccessibleName(label);
        caption = new QLabel(appText(QStringLiteral("desktopStartANewStory")), this);
        caption->setAlignment(Qt::AlignHCenter);
        caption->setStyleSheet(desktopHomeQuietStyle());
    }
    void place(int cardHeight, int slideWidth) {
        const int cardWidth = qRound(cardHeight * 0.75);
        card->setGeometry((slideWidth - cardWidth) / 2, 0, cardWidth, cardHeight);
        caption->setGeometry(0, cardHeight + 17, slideWidth, caption->sizeHint().height());
    }
    DesktopSlideCard *card = nullptr;
    QLabel *caption = nullptr;
};

// The carousel area: takes the keys, the wheel and drags, and lays the slides out.
class DesktopBookshelfCarousel : public QWidget {
public:
    explicit DesktopBookshelfCarousel(DesktopBookshelfHome *home) : QWidget(home), _home(home) {
        setObjectName(QStringLiteral("desktop-bookshelf-swiper"));
        connectRetranslate(this, [this] { setAccessibleName(appText(QString(MessageKeys::desktopBookshelfLabel))); });
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override {
        switch (event->key()) {
        case Qt::Key_Left: _home->_moveBy(-1); break;
        case Qt::Key_Right: _home->_moveBy(1); break;
        case Qt::Key_Home: _home->_goToPage(0); break;
        // On an empty shelf this passes -1, which is harmless because _goToPage returns when there
        // are no pages.
        case Qt::Key_End: _home->_goToPage(_home->count() - 1); break;
        // Other keys go to the base class, which lets them travel on to the parent widgets.
        default: QWidget::keyPressEvent(event); return;
        }
        event->accept();
    }
    void wheelEvent(QWheelEvent *event) override {
        _home->_handleScroll(event->pixelDelta(), event->angleDelta());
        // Accepted even when the throttle swallows the movement, so that the rest of a scroll
        // doesn't reach the widgets around the carousel.
        event->accept();
    }
    void mousePressEvent(QMouseEvent *event) override {
        setFocus(Qt::MouseFocusReason);
        _dragStart = event->position().x();
        // The drag is measured from the position at the press, which may be a fraction while a
        // move is still running.
        _dragFrom = _home->_position;
        _dragging = false;
    }
    void mouseMoveEvent(QMouseEvent *event) override {
        if (!_dragStart || _home->count() <= 1) return;
        const double dx = event->position().x() - *_dragStart;
        // The first 4 pixels don't count as a drag, so a slightly shaky click moves nothing. Once
        // a drag has begun, smaller distances are followed too.
        if (!_dragging && std::abs(dx) < 4) return;
        _dragging = true;
        // One page is a quarter of the width, as in _layoutSlides, so slides stay under the
        // pointer. At 1000 wide a page is 250, and pulling 125 to the left from page 2 gives
        // position 2.5. The lower bound avoids a division by zero.
        const double page = std::max(1.0, width() * 0.25);
        _home->_setPosition(std::clamp(_dragFrom - dx / page, 0.0, double(_home->count() - 1)));
    }
    void mouseReleaseEvent(QMouseEvent *) override {
        if (_dragging) {
            // Settles on the nearest page, with halves rounded up: 2.5 goes to 3. While dragging
            // only _position changed; the selection follows here, through _jumpTo or _animateTo.
            const int page = std::clamp(int(std::lround(_home->_position)), 0, _home->count() - 1);
            if (_home->_inputs.reducedMotion) {
                _home->_jumpTo(page);
            } else {
                _home->_animateTo(page);
            }
        }
        _dragStart.reset();
        _dragging = false;
    }
    void resizeEvent(QResizeEvent *event) override {
        QWidget::resizeEvent(event);
        _home->_layoutSlides();
    }

private:
    DesktopBookshelfHome *_home;
    // Set between a press and its release, so mouse moves without a press are ignored.
    std::optional<double> _dragStart;
    double _dragFrom = 0;
    bool _dragging = false;
};

// ---------------------------------------------------------------- the home

namespace {

// Owns the watches of one section's list; destroying it ends them.
class DesktopHomeSubscription : public QObject {
public:
    // The watches belong to this object and their callbacks are registered with it as well, so
    // dropping it ends both together.
    std::vector<std::unique_ptr<StoryListWatch<PlumetWork>>> watches;
};

QCoro::Task<bool> confirmDeleteForever(QWidget *context) {
    return libraryConfirmAction(context, appText(QStringLiteral("desktopDeletePermanentlyTitle")),
                                appText(QStringLiteral("desktopThisActionCannotBeUndone")),
                                appText(QStringLiteral("desktopDeleteConfirm")), QStringLiteral("desktop-delete-forever-dialog"));
}

} // namespace

// Unset, empty and "0" mean full motion; any other value, even "false", asks for reduced motion.
bool DesktopBookshelfHome::reducedMotionFromEnvironment() {
    const QByteArray value = qgetenv("INKVALE_REDUCED_MOTION");
    return !value.isEmpty() && value != "0";
}

DesktopBookshelfHome::DesktopBookshelfHome(DesktopBookshelfHomeInputs inputs, QWidget *parent)
    : QWidget(parent), _inputs(std::move(inputs)), _english(desktopUsesEnglish()) {
    // Has to come before the quote strip and the first layout, which both use the clock.
    if (!_inputs.clock) _inputs.clock = AppClock::system();
    setObjectName(QStringLiteral("desktop-bookshelf-home"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(6);

    _quotes = new DesktopDailyQuoteStrip(_inputs.clock, _inputs.quotesPath, this);
    auto *quoteRow = new QHBoxLayout;
    quoteRow->setContentsMargins(18, 0, 18, 0);
    quoteRow->addWidget(_quotes);
    column->addLayout(quoteRow);

    // Today's figures, quiet beside the shelf; any card opens the statistics.
    LibraryHomeStatsSectionInputs statsInputs = _statsInputs();
    statsInputs.openStatistics = [this] { _openStatsDialog(); };
    statsInputs.compact = true;
    statsInputs.dense = true;
    _statsStrip = new LibraryHomeStatsSection(std::move(statsInputs), this);
    auto *fade = new QGraphicsOpacityEffect(_statsStrip);
    fade->setOpacity(0.5);
    _statsStrip->setGraphicsEffect(fade);
    auto *statsRow = new QHBoxLayout;
    statsRow->setContentsMargins(20, 0, 20, 0);
    statsRow->addWidget(_statsStrip);
    column->addLayout(statsRow);

    _carousel = new DesktopBookshelfCarousel(this);
    _carousel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The empty label and the position row are children of the carousel without a layout;
    // _layoutSlides places them along with the slides.
    _emptyLabel = new QLabel(_carousel);
    _emptyLabel->setObjectName(QStringLiteral("desktop-bookshelf-empty"));
    _emptyLabel->setAlignment(Qt::AlignCenter);
    _positionRow = new QWidget(_carousel);
    auto *positionLayout = new QHBoxLayout(_positionRow);
    positionLayout->setContentsMargins(0, 0, 0, 0);
    // The arrows beside the position are plain labels without a click handler; _restyle draws them
    // in the theme's colour.
    auto *left = new QLabel(_positionRow);
    _positionBack = left;
    _positionLabel = new QLabel(_positionRow);
    _positionLabel->setObjectName(QStringLiteral("desktop-bookshelf-position"));
    auto *right = new QLabel(_positionRow);
    _positionForward = right;
    positionLayout->addStretch(1);
    positionLayout->addWidget(left);
    positionLayout->addWidget(_positionLabel);
    positionLayout->addWidget(right);
    positionLayout->addStretch(1);
    column->addWidget(_carousel, 1);

    auto *barScroll = new QScrollArea(this);
    barScroll->setObjectName(QStringLiteral("desktop-home-sections"));
    barScroll->setFrameShape(QFrame::NoFrame);
    barScroll->setFixedHeight(36);
    barScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    barScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the bar grow to the full width, where its two stretches centre the buttons. In a narrow
    // window it keeps the width it needs and scrolls.
    barScroll->setWidgetResizable(true);
    _sectionBar = new QWidget;
    auto *bar = new QHBoxLayout(_sectionBar);
    bar->setContentsMargins(8, 2, 8, 2);
    bar->setSpacing(4);
    bar->addStretch(1);
    for (const DesktopHomeSection section : desktopHomeSections()) {
        const QString label = desktopHomeSectionLabel(section);
        auto *button = new QPushButton(label, _sectionBar);
        button->setObjectName(QStringLiteral("desktop-section-") + desktopHomeSectionName(section));
        button->setAccessibleName(label);
        button->setMinimumHeight(28);
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, [this, section] { _changeSection(section); });
        bar->addWidget(button);
        _sectionButtons << button;
    }
    bar->addStretch(1);
    // The scroll area takes ownership of the bar, which was created without a parent.
    barScroll->setWidget(_sectionBar);
    column->addWidget(barScroll);

    _animation = new QVariantAnimation(this);
    _animation->setDuration(animationMs);
    _animation->setEasingCurve(QEasingCurve::OutCubic);
    // Each tick of the animation moves only _position; _animateTo has already set the selection.
    connect(_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { _setPosition(value.toDouble()); });

    _restyle();
    connect(ThemeService::instance(), &ThemeService::changed, this, [this] {
        // Restyles what outlives the slides. The slides carry colours in their styles and icons,
        // so they are built anew.
        _restyle();
        _rebuildSlides();
    });
    // Comes after the widgets, as it rebuilds and lays out the slides at once and so needs the
    // carousel, the empty label, the position row and the section buttons' state in place.
    _subscribe();
    connectRetranslate(this, [this] {
        _english = desktopUsesEnglish();
        for (int i = 0; i < _sectionButtons.size(); ++i) {
            const QString label = desktopHomeSectionLabel(desktopHomeSections().at(i));
            _sectionButtons.at(i)->setText(label);
            _sectionButtons.at(i)->setAccessibleName(label);
        }
        // Slides take their texts when they are built, so a change of language needs new ones.
        // Position and selection survive the rebuild.
        _rebuildSlides();
    });
}

DesktopBookshelfHome::~DesktopBookshelfHome() {
    // The watches go before the widgets their lists reach.
    _subscription.reset();
}

// The number of pages, not of works: a section that can create has at least 1, even while its list
// is loading.
int DesktopBookshelfHome::count() const {
    const int works = _works ? static_cast<int>(_works->size()) : 0;
    return works + (desktopHomeSectionCanCreate(_section) ? 1 : 0);
}

bool DesktopBookshelfHome::isAnimating() const { return _animation->state() == QAbstractAnimation::Running; }

// Entries are null for pages whose slide hasn't been built yet.
QList<QWidget *> DesktopBookshelfHome::slides() const { return _slides; }

// Returns null for an index out of range and also for a page not yet built.
QAbstractButton *DesktopBookshelfHome::slideCard(int index) const {
    if (index < 0 || index >= _slides.size()) return nullptr;
    if (auto *slide = dynamic_cast<RecentWorkSlide *>(_slides.at(index))) return slide->card;
    if (auto *slide = dynamic_cast<CreateWorkSlide *>(_slides.at(index))) return slide->card;
    return nullptr;
}

QWidget *DesktopBookshelfHome::carousel() const { return _carousel; }

QPushButton *DesktopBookshelfHome::sectionButton(DesktopHomeSection section) const {
    const qsizetype index = desktopHomeSections().indexOf(section);
    return index >= 0 ? _sectionButtons.value(index) : nullptr;
}

void DesktopBookshelfHome::_subscribe() {
    // Each subscription's callbacks carry their own number. After a quick change of sections, a
    // late list of the old one no longer matches and is dropped instead of filling the new shelf.
    const quint64 revision = ++_streamRevision;
    _subscription.reset();
    // No value means loading, unlike an empty list, which means that the section has no works.
    _works.reset();
    if (!_inputs.repository) {
        _rebuildSlides();
        return;
    }
    auto holder = std::make_shared<DesktopHomeSubscription>();
    const QPointer<DesktopBookshelfHome> self(this);
    auto deliver = [self, revision](const QList<PlumetWork> &works) {
        if (self && self->_streamRevision == revision) self->_onList(works);
    };
    auto fail = [self, revision](const QString &) {
        if (self && self->_streamRevision == revision) self->_onFailure();
    };
    StoryWorkspaceRepository &repository = *_inputs.repository;
    if (_section == DesktopHomeSection::recent) {
        // Both callbacks share one merger, as the two watches may deliver in either order and the
        // shelf needs the outcome of both.
        auto merger = std::make_shared<DesktopRecentWorksMerger>();
        auto active = repository.watchActiveWorks();
        auto samples = repository.watchModelEssayWorks();
        active->onChanged(holder.get(), [merger, deliver](const QList<PlumetWork> &works) {
            if (const auto out = merger->onActive(works)) deliver(*out);
        });
        samples->onChanged(holder.get(), [merger, deliver](const QList<PlumetWork> &works) {
            if (const auto out = merger->onSamples(works)) deliver(*out);
        });
        // A failure of either watch is enough to empty the list, through _onFailure.
        connect(&active->source(), &DatabaseWatch::failed, holder.get(), fail);
        connect(&samples->source(), &DatabaseWatch::failed, holder.get(), fail);
        holder->watches.push_back(std::move(active));
        holder->watches.push_back(std::move(samples));
    } else {
        std::unique_ptr<StoryListWatch<PlumetWork>> watch;
        if (const std::optional<PlumetGenre> genre = sectionGenre(_section)) {
            watch = repository.watchWorksByGenre(*genre);
        } else if (_section == DesktopHomeSection::modelEssays) {
            watch = repository.watchModelEssayWorks();
        } else if (_section == DesktopHomeSection::archive) {
            watch = repository.watchArchivedWorks();
        } else {
            // Trash is what remains, since recent was handled above.
            watch = repository.watchTrashWorks();
        }
        watch->onChanged(holder.get(), deliver);
        connect(&watch->source(), &DatabaseWatch::failed, holder.get(), fail);
        holder->watches.push_back(std::move(watch));
    }
    _subscription = holder;
    _rebuildSlides();
}

void DesktopBookshelfHome::_changeSection(DesktopHomeSection section) {
    if (section == _section) return;
    _section = section;
    // Selection, animation and position are reset before _subscribe, which lays out the slides
    // with them. An animation left running would go on moving the new section's pages.
    _selection = {};
    _animation->stop();
    _position = 0;
    _updateSectionBar();
    _subscribe();
}

// A failed watch is shown like an empty section, through the same path as a delivered list.
void DesktopBookshelfHome::_onFailure() { _onList({}); }

void DesktopBookshelfHome::_onList(const QList<PlumetWork> &works) {
    // Every later step, from page numbers to the menus' works, relies on this sorted copy and not
    // on the order delivered.
    _works = desktopNewestFirst(works);
    const bool withCreate = desktopHomeSectionCanCreate(_section);
    const int total = count();
    // Possible only in sections without a create slide. If something was selected, _pendingReset
    // remembers to start at the first page when works return.
    if (total == 0) {
        if (_selection != DesktopCarouselSelection{}) {
            _selection = {};
            _pendingReset = true;
        }
        _rebuildSlides();
        return;
    }
    const QPointer<DesktopBookshelfHome> self(this);
    if (_pendingReset) {
        _pendingReset = false;
        // Waits for the next turn of the event loop, after the rebuild below. The home is the
        // timer's context object, so the call is dropped if the home is gone by then.
        QTimer::singleShot(0, this, [this] { _jumpTo(0); });
    }
    const DesktopCarouselSelection next = desktopFollowSelection(*_works, withCreate, _selection);
    // Compared before _selection is overwritten. If the selected work slid from page 1 to page 2,
    // the selection changes at once and the position follows in the delayed jump.
    const bool moved = next.index != _selection.index;
    _selection = next;
    _rebuildSlides();
    if (moved) {
        const int target = next.index;
        // Moves without animation once the new slides stand.
        QTimer::singleShot(0, this, [this, target] {
            // If the author has moved to another page in the meantime, that choice stands and the
            // jump is skipped.
            if (_selection.index == target) _jumpTo(target);
        });
    }
}

// The name says what a click will do: open the selected work, or select another one first.
QString DesktopBookshelfHome::_slideName(const PlumetWork &work, bool selected) const {
    const QString key = selected ? QStringLiteral("desktopOpenNamedWork") : QStringLiteral("desktopSelectNamedWork");
    return appText(key, {{QStringLiteral("title"), work.title}});
}

void DesktopBookshelfHome::_rebuildSlides() {
    for (QWidget *slide : std::as_const(_slides)) {
        if (!slide) continue;
        // Deletion waits for the event loop, as a rebuild may start inside a slide's own signal.
        // Hidden now, the old slides don't lie over the new ones until then.
        slide->hide();
        slide->deleteLater();
    }
    // One entry per page; a page's slide is built when it first comes near the shown page,
    // so a shelf of a thousand works costs a handful of slides, not a thousand.
    _slides = QList<QWidget *>(count(), nullptr);
    if (!_works) {
        _emptyLabel->setText(appText(QStringLiteral("desktopLoadingEllipsis")));
    } else {
        _emptyLabel->setText(appText(QStringLiteral("desktopNoWorksInThisSection")));
    }
    _emptyLabel->setAccessibleName(_emptyLabel->text());
    // Depends on the number of pages, so a section with a create slide shows that slide instead of
    // this text, even while loading.
    _emptyLabel->setVisible(count() == 0);
    // A shorter list may leave the position past its end; with no pages at all the range shrinks
    // to 0.
    _position = std::clamp(_position, 0.0, double(std::max(0, count() - 1)));
    _layoutSlides();
    // Runs after the layout so that the new slides exist; it refreshes the selected id, the marks
    // and the position row from the current list.
    _pageChanged(_selection.index);
}

QWidget *DesktopBookshelfHome::_buildSlide(int index) {
    const int works = _works ? static_cast<int>(_works->size()) : 0;
    if (index >= works) {
        auto *slide = new CreateWorkSlide(_carousel, _inputs.reducedMotion);
        connect(slide->card, &QAbstractButton::clicked, this, &DesktopBookshelfHome::_createWork);
        return slide;
    }
    auto *slide = new RecentWorkSlide(_carousel, _inputs, _works->at(index), _section, _english);
    // The handlers below keep their own copy, as the list and the slide may be replaced before
    // they run.
    const PlumetWork work = slide->work;
    connect(slide->card, &QAbstractButton::clicked, this, [this, work] {
        // The page is looked up at the click, since the work may have moved since the slide was
        // built; if the list no longer holds it, the click does nothing. The first click on a side
        // card selects it, the next one opens it.
        const int page = static_cast<int>(_works ? _works->indexOf(work) : -1);
        if (page < 0) return;
        if (_selection.index == page) {
            if (_inputs.openWork) _inputs.openWork(work);
        } else {
            _goToPage(page);
        }
    });
    // A sample on the recent shelf gets the sample's actions, so its menu offers opening but no
    // archive or trash.
    const DesktopHomeSection actionSection = slide->actionSection();
    connect(slide->button, &QPushButton::clicked, this, [this, work, actionSection] {
        if (actionSection == DesktopHomeSection::archive) {
            detachTask(_performWorkAction(work, QStringLiteral("unarchive")), QStringLiteral("desktop"));
        } else if (actionSection == DesktopHomeSection::trash) {
            detachTask(_performWorkAction(work, QStringLiteral("restore")), QStringLiteral("desktop"));
        } else if (_inputs.openWork) {
            _inputs.openWork(work);
        }
    });
    // A new list can delete the slide while its menu is open or an action is under way, so the
    // handlers hold it weakly and check it before use.
    const QPointer<RecentWorkSlide> slidePointer(slide);
    connect(slide->actions, &QToolButton::clicked, this, [this, slidePointer, work, actionSection] {
        if (!slidePointer) return;
        auto *menu = new QMenu(slidePointer);
        menu->setObjectName(QStringLiteral("desktop-work-menu-") + work.id);
        menu->setMinimumWidth(145);
        menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: 48px; padding: 0 16px; }"));
        for (const DesktopSlideMenuItem &item : desktopSlideMenuItems(actionSection)) {
            QAction *action = menu->addAction(item.label);
            action->setObjectName(item.id);
            const QString id = item.id;
            connect(action, &QAction::triggered, this, [this, slidePointer, work, id] {
                if (slidePointer) {
                    slidePointer->menuOpen = false;
                    slidePointer->showActions();
                }
                if (id == QLatin1String("open")) {
                    if (_inputs.openWork) _inputs.openWork(work);
                } else {
                    detachTask(_performWorkAction(work, id), QStringLiteral("desktop"));
                }
            });
        }
        connect(menu, &QMenu::aboutToHide, this, [slidePointer, menu] {
            if (slidePointer) {
                slidePointer->menuOpen = false;
                slidePointer->showActions();
            }
            // The menu is still emitting its signal here, so it can't be deleted on the spot.
            menu->deleteLater();
        });
        // Set before the menu opens, as popup() returns at once and the pointer then leaves the
        // slide; otherwise the button would vanish under its menu.
        slidePointer->menuOpen = true;
        slidePointer->showActions();
        menu->popup(slidePointer->actions->mapToGlobal(QPoint(0, slidePointer->actions->height())));
    });
    // A slide may be built long after its page was selected. _pageChanged reaches just the slides
    // that exist, so a new one takes its mark here.
    slide->setSelected(index == _selection.index, _slideName(slide->work, index == _selection.index));
    return slide;
}

// Turns _position into geometry, building slides as they come near. In an area of 1200 by 700 the
// cards are 352 high, slides are 276 wide and pages lie 300 apart: the centre slide starts at x =
// 462, its right neighbour at 762.
void DesktopBookshelfHome::_layoutSlides() {
    const int w = _carousel->width();
    const int h = _carousel->height();
    _emptyLabel->setGeometry(0, 0, w, h);
    // Takes the smallest of 440, 62% of the height and what fits a quarter of the width less 36.
    // In the example above these are 440, 434 and 352. The 185 bounds the height term only, so a
    // narrow area still gives smaller cards.
    const double cardHeight = std::min({440.0, std::max(185.0, 0.62 * h), (0.25 * w - 36) * 4 / 3});
    _cardHeight = std::max(40, int(cardHeight));
    const int slideWidth = qRound(_cardHeight * 0.75) + 12;
    const int pageHeight = _cardHeight + 150;
    const int positionHeight = 22;
    const int top = std::max(0, (h - pageHeight - 10 - positionHeight) / 2);
    const double pageWidth = 0.25 * w;
    // Read once, so that all slides judge "today" by the same moment.
    const QDateTime now = _inputs.clock->nowLocal();
    for (int i = 0; i < _slides.size(); ++i) {
        const double d = i - _position;
        // Only the pages near the viewport are shown.
        const bool near = std::abs(d) < 3;
        // At rest that is at most five slides, as the carousel is four pages wide and the outer
        // two are cut by its edges. A slide once built is merely hidden when it moves away, and
        // stays until the next rebuild.
        if (!_slides.at(i)) {
            if (!near) continue;
            _slides[i] = _buildSlide(i);
        }
        QWidget *slide = _slides.at(i);
        const int x = qRound(w / 2.0 + d * pageWidth - slideWidth / 2.0);
        // Must come before place(), which reads the slide's height.
        slide->setGeometry(x, top, slideWidth, pageHeight);
        slide->setVisible(near);
        if (auto *work = dynamic_cast<RecentWorkSlide *>(slide)) {
            work->place(_cardHeight, slideWidth, desktopUpdatedLabel(work->work.updatedAt, now));
            work->card->setDistance(d);
        } else if (auto *create = dynamic_cast<CreateWorkSlide *>(slide)) {
            create->place(_cardHeight, slideWidth);
            create->card->setDistance(d);
        }
    }
    _positionRow->setGeometry(0, top + pageHeight + 10, w, positionHeight);
}

// Moves the view and leaves the selection alone; animation ticks and drags come through here.
void DesktopBookshelfHome::_setPosition(double position) {
    _position = position;
    _layoutSlides();
}

void DesktopBookshelfHome::_jumpTo(int page) {
    if (count() == 0) return;
    page = std::clamp(page, 0, count() - 1);
    // Stopped first, or a running animation's next tick would pull the view away again.
    _animation->stop();
    _setPosition(page);
    _pageChanged(page);
}

void DesktopBookshelfHome::_animateTo(int page) {
    if (count() == 0) return;
    page = std::clamp(page, 0, count() - 1);
    _animation->stop();
    // Starts from where the view is now, so a move that interrupts another goes on without a jump.
    _animation->setStartValue(_position);
    _animation->setEndValue(double(page));
    // The selection changes before the movement starts. _moveBy counts from it, so two quick
    // presses of the right key on page 2 lead to page 4.
    _pageChanged(page);
    _animation->start();
}

void DesktopBookshelfHome::_pageChanged(int page) {
    const int works = _works ? static_cast<int>(_works->size()) : 0;
    _selection.index = page;
    // The create slide and a list still loading have no work behind the page, so the id is
    // cleared.
    _selection.workId = page >= 0 && page < works ? std::optional<QString>(_works->at(page).id) : std::nullopt;
    for (int i = 0; i < _slides.size(); ++i) {
        // The cast also yields null for pages not built yet and for the create slide.
        if (auto *slide = dynamic_cast<RecentWorkSlide *>(_slides.at(i))) {
            slide->setSelected(i == page, _slideName(slide->work, i == page));
        }
    }
    _updatePositionRow();
}

// Counts works, not pages: with five works the last one reads "5 / 5", and the row disappears on
// the create slide behind it. A single work shows no row either.
void DesktopBookshelfHome::_updatePositionRow() {
    const int works = _works ? static_cast<int>(_works->size()) : 0;
    const bool shown = works > 1 && _selection.index < works;
    // Digits of equal width, so the row does not shift as the number changes. Set once the row
    // shows: a hidden row is laid out too, and would map the monospace face for nothing.
    if (shown) _positionLabel->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    _positionRow->setVisible(shown);
    _positionLabel->setText(QStringLiteral("%1 / %2").arg(_selection.index + 1).arg(works));
}

void DesktopBookshelfHome::_restyle() {
    const SharedSchemeColors colors = SharedSchemeColors::current();
    _emptyLabel->setStyleSheet(desktopHomeQuietStyle());
    _positionBack->setPixmap(sharedLineIcon(QStringLiteral("back"), colors.onSurfaceVariant, 18).pixmap(18, 18));
    _positionForward->setPixmap(sharedLineIcon(QStringLiteral("chevronRight"), colors.onSurfaceVariant, 18).pixmap(18, 18));
    _updateSectionBar();
}

void DesktopBookshelfHome::_updateSectionBar() {
    const SharedSchemeColors colors = SharedSchemeColors::current();
    for (int i = 0; i < _sectionButtons.size(); ++i) {
        const bool current = desktopHomeSections().at(i) == _section;
        QPushButton *button = _sectionButtons.at(i);
        button->setProperty("selected", current);
        QColor tint = colors.primary;
        tint.setAlphaF(0.12);
        // The tint is written with its alpha, as name() alone would drop it and paint the button
        // in the full primary colour.
        button->setStyleSheet(current ? QStringLiteral("QPushButton { background: %1; color: %2; border: none;"
                                                       " border-radius: 14px; padding: 4px 14px; font-weight: 600; }")
                                            .arg(tint.name(QColor::HexArgb), colors.primary.name())
                                      : QStringLiteral("QPushButton { background: transparent; color: %1; border: none;"
                                                       " padding: 4px 14px; }")
                                            .arg(colors.onSurfaceVariant.name()));
    }
}

void DesktopBookshelfHome::_moveBy(int delta) {
    const int total = count();
    if (total <= 1) return;
    // The ends hold: there is no wrapping from the last page to the first.
    const int target = std::clamp(_selection.index + delta, 0, total - 1);
    if (target == _selection.index) return;
    if (_inputs.reducedMotion) {
        _jumpTo(target);
    } else {
        _animateTo(target);
    }
}

void DesktopBookshelfHome::_goToPage(int page) {
    if (count() == 0) return;
    // The selection reaches its target before the animation does, so the position is compared too;
    // a page that is selected but not yet centred is still moved to.
    if (page == _selection.index && _position == page) return;
    if (_inputs.reducedMotion) {
        _jumpTo(page);
    } else {
        _animateTo(page);
    }
}

void DesktopBookshelfHome::_handleScroll(const QPoint &pixelDelta, const QPoint &angleDelta) {
    // Checked before the throttle, so scrolling on a shelf with one page doesn't use up a step.
    if (count() <= 1) return;
    const int value = DesktopWheelThrottle::scrollValue(pixelDelta, angleDelta);
    // The monotonic clock keeps the interval right when the system time is changed.
    if (const std::optional<int> step = _wheel.step(value, _inputs.clock->monotonicMs())) _moveBy(*step);
}

// Runs one action on a work, given by the ids of desktopSlideMenuItems. The arguments are taken by
// value because the caller's copies may be gone when the coroutine resumes.
QCoro::Task<> DesktopBookshelfHome::_performWorkAction(PlumetWork work, QString action) {
    const QPointer<DesktopBookshelfHome> self(this);
    // Copied before the first suspension: the home may be destroyed during any co_await, after
    // which its members can't be read. Until self is checked again, only these locals are used.
    const std::shared_ptr<StoryWorkspaceRepository> repository = _inputs.repository;
    const std::function<QCoro::Task<bool>(QString)> closeOpenWork = _inputs.closeOpenWork;
    static const QStringList known = {QStringLiteral("archive"), QStringLiteral("trash"), QStringLiteral("unarchive"),
                                      QStringLiteral("restore"), QStringLiteral("deleteForever")};
    if (!known.contains(action) || !repository) co_return;
    if (action == QLatin1String("deleteForever")) {
        const bool confirmed = co_await confirmDeleteForever(this);
        if (!self || !confirmed) {
            // A declined confirmation also ends the action, so the signal is sent although nothing
            // was changed.
            if (self) emit workActionFinished();
            co_return;
        }
    }
    bool failed = false;
    try {
        // An editor left open would keep saving into a work that leaves the shelf.
        const bool leaves = action == QLatin1String("archive") || action == QLatin1String("trash") ||
                            action == QLatin1String("deleteForever");
        bool closed = true;
        // Restoring and unarchiving skip this step. A false result means the open work wasn't
        // closed: the work is left as it is and the author sees the failure message.
        if (leaves && closeOpenWork) closed = co_await closeOpenWork(work.id);
        if (!closed) {
            failed = true;
        } else if (action == QLatin1String("archive")) {
            co_await repository->archiveWork(work.id);
        } else if (action == QLatin1String("trash")) {
            // Here deleteWork stands for the move to the trash, which restoreWork reverts; the
            // final removal is permanentlyDeleteWork below.
            co_await repository->deleteWork(work.id);
        } else if (action == QLatin1String("unarchive")) {
            co_await repository->unarchiveWork(work.id);
        } else if (action == QLatin1String("restore")) {
            co_await repository->restoreWork(work.id);
        } else {
            co_await repository->permanentlyDeleteWork(work.id);
        }
    } catch (...) {
        // The task is detached and nobody awaits its result, so an exception becomes the same
        // message as a work that couldn't be closed.
        failed = true;
    }
    if (!self) co_return;
    if (failed) AppSnackBar::show(this, appText(QStringLiteral("desktopActionFailedPleaseRetry")));
    // Sent after success and failure alike. The shelf isn't refreshed here; it changes when a
    // watch delivers the new list.
    emit workActionFinished();
}

// A genre section passes its genre on, while recent asks for a work without one. If the matching
// callback isn't set, the click does nothing.
void DesktopBookshelfHome::_createWork() {
    if (const std::optional<PlumetGenre> genre = sectionGenre(_section)) {
        if (_inputs.newWorkInGenre) _inputs.newWorkInGenre(*genre);
    } else if (_section == DesktopHomeSection::recent && _inputs.newWork) {
        _inputs.newWork();
    }
}

void DesktopBookshelfHome::_openStatsDialog() {
    // The full statistics page is built on the check-in service; without it a simpler dialog opens
    // with the same inputs as the strip.
    if (_inputs.checkin) {
        StatsPageInputs page;
        page.stats = _inputs.stats;
        page.checkin = _inputs.checkin;
        page.session = _inputs.session;
        page.settings = _inputs.settings;
        page.clock = _inputs.clock;
        page.inDialog = true;
        page.router = _inputs.router;
        detachTask(showDesktopStatsDialog(this, std::move(page)), QStringLiteral("desktop"));
        return;
    }
    detachTask(showDesktopStatsFallbackDialog(this, _statsInputs()), QStringLiteral("desktop"));
}

// Shared by the strip and the fallback dialog, so both draw on the same sources. The constructor
// adds the strip's own look and its click handler.
LibraryHomeStatsSectionInputs DesktopBookshelfHome::_statsInputs() const {
    LibraryHomeStatsSectionInputs inputs;
    inputs.changes = libraryWritingStatsChanges(_inputs.repository);
    inputs.stats = _inputs.stats;
    inputs.checkin = _inputs.checkin;
    inputs.session = _inputs.session;
    return inputs;
}

void DesktopBookshelfHome::setActive(bool active) {
    if (_active == active) return;
    _active = active;
    if (active) {
        // Deferred because this may run inside showEvent, while the window is still being shown;
        // focus is requested once that is over.
        QTimer::singleShot(0, this, [this] { _requestFocus(); });
    } else if (_carousel->hasFocus()) {
        _carousel->clearFocus();
    }
}

void DesktopBookshelfHome::_requestFocus() {
    // Checked again, since the home may have been hidden between the request and this turn of the
    // event loop.
    if (_active && _carousel->isVisible()) _carousel->setFocus(Qt::OtherFocusReason);
}

void DesktopBookshelfHome::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    _layoutSlides();
}

void DesktopBookshelfHome::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    setActive(true);
}

void DesktopBookshelfHome::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    setActive(false);
}

} // namespace inkvale
