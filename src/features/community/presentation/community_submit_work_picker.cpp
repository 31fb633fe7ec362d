/*
 * Finds the works that have a published revision and lets the user pick one from a sheet of cards.
 * The caller gets the list from communitySubmittableWorks() and passes it to
 * showCommunitySubmitWorkPicker(), which builds a card for each work and returns the id of the
 * tapped one. Each card holds a cover that either reads a stored thumbnail in the background or
 * shows a tinted glyph for the genre. The cover settles on one of the two, and a failed read
 * counts as having no thumbnail.
 */
#include "features/community/presentation/community_submit_work_picker.h"

#include "app/shell/app_sheet.h"
#include "data/database/story_published_revisions_table.h"
#include "features/story/data/story_repository.h"
#include "features/story/data/story_workspace_repository.h"
#include "shared/data/network_image_loader.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <vector>

namespace inkvale {

namespace {

// The cover's fixed size, close to 3:4.
constexpr int pickerCoverWidth = 56;
constexpr int pickerCoverHeight = 75;

} // namespace

// Takes one snapshot of the active works, not a lasting watch, and keeps those with a current
// published revision. The repository is held by value, so it stays alive across the waits.
QCoro::Task<QList<PlumetWork>> communitySubmittableWorks(std::shared_ptr<StoryWorkspaceRepository> repository) {
    std::unique_ptr<StoryListWatch<PlumetWork>> watch = repository->watchActiveWorks();
    const QList<PlumetWork> works = co_await watch->first();
    // Entry i belongs to works[i]. Awaiting them by index keeps the order of the works, whichever
    // read ends first: if B of A, B, C has no revision, the result is A, C.
    std::vector<QCoro::Task<std::optional<StoryPublishedRevision>>> revisions;
    revisions.reserve(works.size());
    for (const PlumetWork &work : works) revisions.push_back(repository->storyRepository().getCurrentPublishedRevisionForWork(work.id));
    QList<PlumetWork> qualifying;
    std::exception_ptr failure;
    // Each is awaited, even after one failed, so no read outlives this call.
    for (qsizetype index = 0; index < works.size(); ++index) {
        try {
            const std::optional<StoryPublishedRevision> revision = co_await std::move(revisions[size_t(index)]);
            if (revision) qualifying << works.at(index);
        } catch (...) {
            // Only the first failure is kept. It is thrown after the loop, and the works gathered
            // so far are then not returned.
            if (!failure) failure = std::current_exception();
        }
    }
    if (failure) std::rethrow_exception(failure);
    co_return qualifying;
}

CommunityPickerCoverFallback::CommunityPickerCoverFallback(PlumetGenre genre, QWidget *parent) : QWidget(parent), _genre(genre) {
    setObjectName(QStringLiteral("picker-cover-fallback"));
}

// The switch has no default, so a compiler with switch warnings on can point out a new genre. The
// return after it covers values outside the enumerators with the colour of longNovel; glyphOf()
// follows the same pattern.
QColor CommunityPickerCoverFallback::colorOf(PlumetGenre genre) {
    switch (genre) {
    case PlumetGenre::longNovel:
        return QColor(0x4C, 0x64, 0xB8);
    case PlumetGenre::mediumShort:
        return QColor(0x8B, 0x5C, 0xF6);
    case PlumetGenre::ebook:
        return QColor(0xDD, 0x7A, 0x33);
    case PlumetGenre::article:
        return QColor(0x2F, 0x9C, 0x7A);
    }
    return QColor(0x4C, 0x64, 0xB8);
}

QString CommunityPickerCoverFallback::glyphOf(PlumetGenre genre) {
    switch (genre) {
    case PlumetGenre::longNovel:
        return QStringLiteral("openBook");
    case PlumetGenre::mediumShort:
        return QStringLiteral("article");
    case PlumetGenre::ebook:
        return QStringLiteral("shelf");
    case PlumetGenre::article:
        return QStringLiteral("notes");
    }
    return QStringLiteral("openBook");
}

void CommunityPickerCoverFallback::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor tint = colorOf(_genre);
    // Only the background is faint; the glyph is drawn with the full colour.
    tint.setAlphaF(0.15);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
    const QPixmap glyph = sharedLineIcon(glyphOf(_genre), colorOf(_genre), 24).pixmap(24, 24);
    // Centred in whole pixels: at 56 by 75 the glyph starts at 16, 25.
    painter.drawPixmap((width() - 24) / 2, (height() - 24) / 2, glyph);
}

CommunityPickerWorkCover::CommunityPickerWorkCover(const PlumetWork &work, std::shared_ptr<StoryWorkspaceRepository> repository,
                                                   QWidget *parent)
    : QWidget(parent), _genre(plumetGenreFromStorage(work.primaryGenre)), _picture(new SharedFillPicture(this)) {
    setObjectName(QStringLiteral("picker-work-cover"));
    setFixedSize(pickerCoverWidth, pickerCoverHeight);
    const bool hasCover = !TextRules::trim(work.coverUri).isEmpty() || !TextRules::trim(work.remoteCoverUrl.value_or(QString())).isEmpty();
    if (!repository || !repository->coverStorage() || !hasCover) {
        _showFallback();
        return;
    }
    // An empty box while the thumbnail is read.
    _reading = true;
    detachTask(this, _readThumbnail(std::move(repository), work.id), QStringLiteral("community"));
}

UiTask<> CommunityPickerWorkCover::_readThumbnail(std::shared_ptr<StoryWorkspaceRepository> repository, QString workId) {
    std::optional<QByteArray> bytes;
    try {
        bytes = co_await repository->readWorkCoverThumbnailBytes(workId);
    } catch (const std::exception &) {
        bytes.reset();
    }
    QImage image;
    if (bytes && !bytes->isEmpty()) {
        // Off the window's thread, and refused beyond the picture limits before any pixel.
        const QByteArray data = *bytes;
        const NetworkImagePolicy limits;
        image = co_await NetworkImageLoader::decodeOffThread(data, limits);
    }
    _reading = false;
    if (image.isNull()) {
        _showFallback();
    } else {
        _picture->setImage(image);
    }
}

void CommunityPickerWorkCover::_showFallback() {
    if (_fallback) return;
    _fallback = new CommunityPickerCoverFallback(_genre, this);
    _fallback->setGeometry(rect());
    // A child added to a parent that is already visible stays hidden until it is shown.
    _fallback->show();
}

void CommunityPickerWorkCover::paintEvent(QPaintEvent *) {
    if (!_picture->hasImage()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 8, 8);
    painter.setClipPath(clip);
    // Cover fit: filled and cropped, centred.
    _picture->paint(painter, QRectF(rect()));
}

// Lays out cover, text column and chevron in a row. The card only makes itself tappable; what a
// tap does is connected by the sheet that creates it.
CommunityPickerWorkCard::CommunityPickerWorkCard(const PlumetWork &work, std::shared_ptr<StoryWorkspaceRepository> repository,
                                                 QWidget *parent)
    : SharedInkBox(parent) {
    const SharedSchemeColors colors = SharedSchemeColors::current();
    setObjectName(QStringLiteral("picker-work-") + work.id);
    setLook(colors.surface, colors.outlineVariant, 12);
    setTappable(true);
    setFocusPolicy(Qt::StrongFocus);
    // The full title, as the visible one may be shortened.
    setAccessibleName(work.title);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(0);
    _cover = new CommunityPickerWorkCover(work, std::move(repository), this);
    row->addWidget(_cover, 0, Qt::AlignVCenter);
    row->addSpacing(12);
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    // Together with the stretch at the end, this centres the texts vertically beside the cover.
    column->addStretch(1);
    auto *title = new QLabel(this);
    title->setObjectName(QStringLiteral("picker-work-title"));
    title->setTextFormat(Qt::PlainText);
    title->setFont(sharedTextFont(SharedTextRole::titleSmall, 600));
    // Shortened to a fixed 360 pixels, whatever the card's width, and measured with the label's
    // font, which therefore has to be set first.
    title->setText(QFontMetrics(title->font()).elidedText(work.title, Qt::ElideRight, 360));
    column->addWidget(title);
    column->addSpacing(4);
    // A summary of nothing but white space counts as missing. Trimming serves this test only; the
    // text itself is shown untrimmed.
    const QString summaryText = TextRules::trim(work.summary).isEmpty() ? appText(MessageKeys::noIntro) : work.summary;
    auto *summary = new QLabel(this);
    summary->setObjectName(QStringLiteral("picker-work-summary"));
    summary->setTextFormat(Qt::PlainText);
    summary->setWordWrap(true);
    summary->setFont(sharedTextFont(SharedTextRole::bodySmall));
    summary->setStyleSheet(QStringLiteral("color: %1;").arg(colors.onSurfaceVariant.name()));
    // Two lines at most.
    summary->setMaximumHeight(2 * QFontMetrics(summary->font()).lineSpacing() + 2);
    summary->setText(TextRules::graphemePrefix(summaryText, 200));
    column->addWidget(summary);
    column->addSpacing(6);
    auto *tag = new QLabel(appText(MessageKeys::libraryWorkProgressChapters, {{QStringLiteral("current"), QString::number(work.currentChapterCount)},
                                                                                 {QStringLiteral("total"), QString::number(work.chapterCount)}}),
                           this);
    tag->setObjectName(QStringLiteral("picker-work-progress"));
    tag->setTextFormat(Qt::PlainText);
    tag->setFont(sharedTextFont(SharedTextRole::labelSmall));
    tag->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 9px; padding: 2px 8px; }")
                           .arg(colors.onSurfaceVariant.name(), colors.surfaceContainerHighest.name()));
    column->addWidget(tag, 0, Qt::AlignLeft);
    column->addStretch(1);
    row->addLayout(column, 1);
    row->addSpacing(4);
    auto *chevron = new QLabel(this);
    chevron->setPixmap(sharedLineIcon(QStringLiteral("chevronRight"), colors.onSurfaceVariant, 20).pixmap(20, 20));
    row->addWidget(chevron, 0, Qt::AlignVCenter);
}

// Waits until the sheet closes. A tapped card closes it with the work's id as the result.
QCoro::Task<std::optional<QString>> showCommunitySubmitWorkPicker(QWidget *context, QList<PlumetWork> works,
                                                                  std::shared_ptr<StoryWorkspaceRepository> repository) {
    AppSheetConfig config;
    config.title = appText(MessageKeys::communitySubmitWorkPickerTitle);
    config.maxWidth = 560;
    config.showDragHandle = true;
    // The content brings its own title label instead of the sheet's header.
    config.showHeader = false;
    config.dismissible = true;
    config.dragEnabled = true;
    config.headerSpacing = 12;
    config.maxHeightFraction = 0.65;
    config.contentKey = QStringLiteral("community-submit-work-picker");
    // The list and the repository are captured by value, so the builder does not depend on this
    // function's parameters.
    const AppSheet::Builder builder = [works, repository](AppSheetFrame &frame) -> QWidget * {
        auto *content = new QWidget;
        content->setObjectName(QStringLiteral("community-submit-work-picker"));
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 4, 0, 0);
        column->setSpacing(0);
        auto *title = new QLabel(appText(MessageKeys::communitySubmitWorkPickerTitle), content);
        title->setTextFormat(Qt::PlainText);
        title->setFont(sharedTextFont(SharedTextRole::titleMedium, 700));
        title->setContentsMargins(20, 0, 20, 0);
        column->addWidget(title);
        column->addSpacing(12);
        auto *scroll = new QScrollArea(content);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *list = new QWidget;
        auto *cards = new QVBoxLayout(list);
        cards->setContentsMargins(16, 0, 16, 16);
        cards->setSpacing(10);
        for (const PlumetWork &work : works) {
            auto *card = new CommunityPickerWorkCard(work, repository, list);
            // The frame is also the connection's context, so the handler is gone once the frame is
            // and the captured reference cannot dangle. The id is copied because work refers to an
            // element of the captured list.
            QObject::connect(card, &SharedInkBox::tapped, &frame, [&frame, id = work.id] { frame.pop(id); });
            cards->addWidget(card);
        }
        // Keeps a few cards at the top instead of spreading them over the height.
        cards->addStretch(1);
        scroll->setWidget(list);
        // The scroll area takes the remaining height, so the title stays put while the cards
        // scroll.
        column->addWidget(scroll, 1);
        return content;
    };
    const std::optional<QVariant> result = co_await AppSheet::show(context, config, builder);
    // A sheet closed without a choice yields no value or an invalid one; both become an empty
    // result.
    if (!result || !result->isValid()) co_return std::nullopt;
    co_return result->toString();
}

} // namespace inkvale
