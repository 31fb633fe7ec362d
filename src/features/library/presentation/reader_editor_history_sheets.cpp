/*
 * Shows a chapter's stored versions in one sheet and a chosen version's text in another. The
 * bundle loader gathers versions, first-line previews and the retention count; the history sheet
 * awaits it behind a progress indicator and then adds either tiles in batches or an empty card. A
 * tapped tile closes the sheet with its item as the result, and the preview sheet closes with true
 * or false. Neither sheet restores anything itself: the choice goes back through the sheet frame.
 * Frames and the loading sheet are held weakly, since either may be gone when a callback runs.
 */
#include "features/library/presentation/reader_editor_history_sheets.h"

#include "app/platform/app_tasks.h"
#include "app/app_theme_tokens.h"
#include "app/shell/app_sheet.h"
#include "features/story/data/story_workspace_repository.h"
#include "features/library/presentation/reader_editor_more_menu.h"
#include "l10n/localization_runtime.h"
#include "l10n/message_keys.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_panels.h"
#include "shared/presentation/shared_text.h"

#include <QDateTime>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace inkvale {

namespace {

QColor historyTint(QColor color, double alpha) {
    color.setAlphaF(color.alphaF() * alpha);
    return color;
}

void historyPaintCard(QWidget *widget, const SharedPanelColors &colors) {
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(historyTint(colors.outline, 0.58), 1));
    painter.setBrush(historyTint(colors.outline, 0.18));
    // The half-pixel inset puts the centre of the 1-pixel pen on pixel centres, so the border
    // stays sharp and is not cut off at the widget's edge.
    painter.drawRoundedRect(QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

QLabel *historyLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    // Plain text keeps Qt from guessing the format, so text that looks like markup is shown as it
    // is written.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// Fills the sheet with the palette's surface so the panel shows the editor's reading colours.
void historyFillSurface(QWidget *widget, const QColor &surface) {
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, surface);
    widget->setPalette(palette);
}

QPushButton *historyButton(const QString &text, const SharedPanelColors &colors, bool primary, QWidget *parent) {
    auto *button = new QPushButton(text, parent);
    button->setAccessibleName(text);
    button->setMinimumHeight(40);
    button->setCursor(Qt::PointingHandCursor);
    // A primary button is filled with the accent and its border takes the same colour; the other
    // kind shows only an outline over the sheet's surface. The ink of the primary one is derived
    // from the accent so that it contrasts with it.
    const QColor fill = primary ? colors.accent : Qt::transparent;
    const QColor ink = primary ? AppThemeContrast::preferredOnColor(colors.accent) : colors.text;
    // Colours are written with their alpha in front, a form Qt style sheets read, so transparency
    // survives the conversion to text.
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; "
                                         "border-radius: 10px; padding: 0 16px; }")
                              .arg(fill.name(QColor::HexArgb), ink.name(QColor::HexArgb),
                                   (primary ? colors.accent : colors.outline).name(QColor::HexArgb)));
    return button;
}

} // namespace

// Keeps the order in which the repository lists the versions. Texts are read one after another, so
// the loading time grows with the number of versions, and a single read that throws fails the
// whole bundle. A version without text stays in the list with an empty preview.
QCoro::Task<ReaderEditorSnapshotHistoryBundle> loadReaderEditorSnapshotHistoryBundle(
    std::shared_ptr<StoryWorkspaceRepository> repository, QString chapterId) {
    ReaderEditorSnapshotHistoryBundle bundle;
    const QList<ChapterSnapshotVersion> versions = co_await repository->listChapterSnapshots(chapterId);
    bundle.retentionCount = co_await repository->loadSnapshotRetentionCount();
    for (const ChapterSnapshotVersion &version : versions) {
        const std::optional<QString> markdown = co_await repository->readChapterSnapshotMarkdown(version.id);
        bundle.items.append({version, buildSnapshotPreview(markdown)});
    }
    co_return bundle;
}

// Gives the first line that is not blank, trimmed: two empty lines followed by "  Rain fell.  "
// give "Rain fell.". Missing or blank text gives an empty string, which the tile replaces with the
// raw reason.
QString buildSnapshotPreview(const std::optional<QString> &markdown) {
    if (!markdown || TextRules::isBlank(*markdown)) return {};
    QString text = *markdown;
    // Pairs are replaced before single carriage returns; the other way round, each Windows line
    // break would become two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString trimmed = TextRules::trim(line);
        if (!trimmed.isEmpty()) return trimmed;
    }
    return {};
}

// A reason that is not listed here is labelled as an autosave, so a new kind of snapshot needs its
// own branch to be told apart.
QString snapshotReasonLabel(const QString &reason) {
    if (reason == QLatin1String("idle_checkpoint")) return appText(QString(MessageKeys::editorVersionReasonIdleCheckpoint));
    if (reason == QLatin1String("before_import")) return appText(QString(MessageKeys::editorVersionReasonBeforeImport));
    if (reason == QLatin1String("before_restore")) return appText(QString(MessageKeys::editorVersionReasonBeforeRestore));
    if (reason == QLatin1String("before_cloud_restore")) {
        return appText(QString(MessageKeys::editorVersionReasonBeforeCloudRestore));
    }
    return appText(QString(MessageKeys::editorVersionReasonAutosave));
}

// Uses the device's time zone: 0 is shown as 1970-01-01 08:00 at UTC+8. Seconds are left out, so
// two versions from the same minute read alike.
QString formatSnapshotTime(qint64 createdAtMs) {
    return QDateTime::fromMSecsSinceEpoch(createdAtMs).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// ---- Tile

namespace {

// Sizes in logical pixels shared by the size hints and the painting. Both must use the same
// values, or the text would no longer fit the fixed height.
constexpr int historyTileLeft = 14;
constexpr int historyTileRight = 12;
constexpr int historyTileVertical = 10;
constexpr int historyTileIcon = 20;
constexpr int historyTileChevron = 18;
constexpr int historyTileGap = 12;
constexpr int historyTileLineGap = 2;

} // namespace

ReaderEditorHistoryTile::ReaderEditorHistoryTile(const SharedPanelColors &colors, const ReaderEditorSnapshotItem &item,
                                                 std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), _colors(colors), _item(item), _onTap(std::move(onTap)),
      _title(snapshotReasonLabel(item.version.reason)), _time(formatSnapshotTime(item.version.createdAt)),
      _titleFont(sharedTextFont(SharedTextRole::titleSmall, 700)), _bodyFont(sharedTextFont(SharedTextRole::bodySmall)),
      _icon(sharedLineIcon(QStringLiteral("history"), colors.mutedText, historyTileIcon)
                .pixmap(historyTileIcon, historyTileIcon)),
      _chevron(sharedLineIcon(QStringLiteral("chevronRight"), colors.mutedText, historyTileChevron)
                   .pixmap(historyTileChevron, historyTileChevron)) {
    // The second line is the preview or, failing that, the stored reason. It is left out when it
    // would only repeat the title, and the tile then becomes one line shorter.
    const QString second = item.preview.isEmpty() ? item.version.reason : item.preview;
    if (second != _title) _second = second;
    setObjectName(QStringLiteral("history-tile-") + item.version.id);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Has to follow the choice of the second line, because the height depends on whether there is
    // one.
    setFixedHeight(sizeHint().height());
    setAccessibleName(_title + QStringLiteral(", ") + subtitleText());
    // The preview is cut to one line here; its whole first line stays a hover away.
    if (!_second.isEmpty()) setToolTip(sharedPlainToolTip(_second));
}

QString ReaderEditorHistoryTile::subtitleText() const {
    return _second.isEmpty() ? _time : _time + QLatin1Char('\n') + _second;
}

// The height is the two margins plus the taller of text and icon. With a 20-pixel title and
// 16-pixel body lines, one body line gives 20 + 38 = 58 and two give 74.
QSize ReaderEditorHistoryTile::sizeHint() const {
    const int lines = _second.isEmpty() ? 1 : 2;
    const int text = QFontMetrics(_titleFont).height() + historyTileLineGap + QFontMetrics(_bodyFont).lineSpacing() * lines;
    return {320, historyTileVertical * 2 + std::max(text, historyTileIcon)};
}

// The fixed parts take 88 pixels, and the extra 48 keep a little room for text. The minimum width
// is therefore 136.
QSize ReaderEditorHistoryTile::minimumSizeHint() const {
    return {historyTileLeft + historyTileIcon + historyTileGap * 2 + historyTileChevron + historyTileRight + 48,
            sizeHint().height()};
}

void ReaderEditorHistoryTile::paintEvent(QPaintEvent *) {
    // The card is painted by a painter that is finished before the next one opens, as a widget
    // takes only one active painter at a time.
    historyPaintCard(this, _colors);
    QPainter painter(this);
    // The focus ring lies over the card's border and is inset by half its 2-pixel pen, so it is
    // not clipped. It shows keyboard users which tile Enter or Space would open.
    if (hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(_colors.accent, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
    }
    // The icon stays at the top margin beside the title, whereas the chevron is centred on the
    // tile's height.
    painter.drawPixmap(historyTileLeft, historyTileVertical, _icon);
    painter.drawPixmap(width() - historyTileRight - historyTileChevron, (height() - historyTileChevron) / 2, _chevron);
    const int left = historyTileLeft + historyTileIcon + historyTileGap;
    // At a width of 320 the text starts at 46 and gets 232 pixels. The lower bound of 0 covers a
    // tile squeezed below its minimum width.
    const int textWidth = std::max(0, width() - left - historyTileGap - historyTileChevron - historyTileRight);
    const QFontMetrics titleMetrics(_titleFont);
    const QFontMetrics bodyMetrics(_bodyFont);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    int y = historyTileVertical;
    painter.setFont(_titleFont);
    painter.setPen(_colors.text);
    painter.drawText(QRect(left, y, textWidth, titleMetrics.height()), flags,
                     sharedElidedLine(titleMetrics, _title, textWidth));
    y += titleMetrics.height() + historyTileLineGap;
    painter.setFont(_bodyFont);
    painter.setPen(_colors.mutedText);
    for (const QString &line : {_time, _second}) {
        // Skipping the empty line matches sizeHint(), which reserves no room for it.
        if (line.isEmpty()) continue;
        painter.drawText(QRect(left, y, textWidth, bodyMetrics.lineSpacing()), flags,
                         sharedElidedLine(bodyMetrics, line, textWidth));
        y += bodyMetrics.lineSpacing();
    }
}

// Acts on release, and only inside the tile, so a press can be called off by dragging away. The
// callback comes last because it may close the sheet that holds this tile.
void ReaderEditorHistoryTile::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onTap) _onTap();
}

void ReaderEditorHistoryTile::keyPressEvent(QKeyEvent *event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && _onTap) {
        _onTap();
        return;
    }
    // Other keys go to the base class, which leaves them unaccepted so that the parent widgets can
    // handle them.
    QWidget::keyPressEvent(event);
}

// ---- Empty card

ReaderEditorHistoryEmptyCard::ReaderEditorHistoryEmptyCard(const SharedPanelColors &colors, const QString &message,
                                                           QWidget *parent)
    : QWidget(parent), _colors(colors) {
    setObjectName(QStringLiteral("history-empty-card"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 24, 20, 24);
    column->setSpacing(10);
    auto *icon = new QLabel(this);
    icon->setPixmap(sharedLineIcon(QStringLiteral("historyOff"), colors.mutedText, 32).pixmap(32, 32));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    _message = historyLabel(message, sharedTextFont(SharedTextRole::bodyMedium), colors.mutedText, this);
    _message->setAlignment(Qt::AlignHCenter);
    column->addWidget(_message);
}

QString ReaderEditorHistoryEmptyCard::message() const { return _message->text(); }

void ReaderEditorHistoryEmptyCard::paintEvent(QPaintEvent *) { historyPaintCard(this, _colors); }

// ---- History sheet

ReaderEditorHistorySheet::ReaderEditorHistorySheet(const ReaderEditorPalette &palette, Loader loader,
                                                   AppSheetFrame *frame, QWidget *parent)
    : QWidget(parent), _palette(palette), _frame(frame) {
    setObjectName(QStringLiteral("reader-editor-history-sheet"));
    historyFillSurface(this, palette.surfaceColor);
    const SharedPanelColors colors = palette.panel();
    auto *heading = historyLabel(appText(QStringLiteral("tag_history")), sharedTextFont(SharedTextRole::titleLarge, 700),
                                 colors.text, nullptr);
    _summary = historyLabel(QString(), sharedTextFont(SharedTextRole::bodySmall), colors.mutedText, nullptr);
    _summary->setObjectName(QStringLiteral("history-retention-summary"));
    _content = new QWidget;
    auto *list = new QVBoxLayout(_content);
    list->setContentsMargins(0, 8, 0, 0);
    list->setSpacing(10);
    _progress = new QProgressBar(_content);
    // Equal minimum and maximum make Qt show a busy indicator instead of a percentage.
    _progress->setRange(0, 0);
    _progress->setTextVisible(false);
    _progress->setAccessibleName(appText(QStringLiteral("tag_history")));
    auto *progressArea = new QWidget(_content);
    // _show() finds the area by this name to hide it, so the two strings must stay equal.
    progressArea->setObjectName(QStringLiteral("history-progress"));
    progressArea->setFixedHeight(260);
    auto *progressBox = new QVBoxLayout(progressArea);
    progressBox->addWidget(_progress, 0, Qt::AlignCenter);
    list->addWidget(progressArea);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new SharedPanelSheetBody({heading, _summary, _content}, 24, true, this, 6));
    // The summary stays hidden until the retention count is known.
    _summary->hide();
    // Must stay the last step: a QCoro task starts running at once, so a loader that finishes
    // without suspending reaches _show() inside this call and needs the summary and the content in
    // place.
    detachTask(_load(QPointer<ReaderEditorHistorySheet>(this), std::move(loader)),
               QStringLiteral("ReaderEditorHistorySheet"));
}

// Works through a weak pointer instead of the sheet itself, because the sheet may be closed while
// the loader runs. The result is then dropped. The loader is a parameter by value, so it lives as
// long as the coroutine that awaits it.
QCoro::Task<> ReaderEditorHistorySheet::_load(QPointer<ReaderEditorHistorySheet> self, Loader loader) {
    std::optional<ReaderEditorSnapshotHistoryBundle> bundle;
    try {
        bundle = co_await loader();
    } catch (...) {
        // Shown as an empty history with a retention count of 0.
        bundle.reset();
    }
    if (self) self->_show(bundle);
}

void ReaderEditorHistorySheet::_show(const std::optional<ReaderEditorSnapshotHistoryBundle> &bundle) {
    const SharedPanelColors colors = _palette.panel();
    QLayout *list = _content->layout();
    if (QWidget *progressArea = _content->findChild<QWidget *>(QStringLiteral("history-progress"))) {
        // Hiding is enough to free the space, because a layout gives hidden widgets no room.
        progressArea->hide();
    }
    const qint64 retention = bundle ? bundle->retentionCount : 0;
    _summary->setText(appText(QString(MessageKeys::settingsSnapshotRetentionSummary),
                              {{QStringLiteral("count"), QString::number(retention)}}));
    _summary->show();
    if (bundle && !bundle->items.isEmpty()) {
        // The items are parked in a member since later batches run from a timer, when the bundle
        // is gone. Loading counts as finished only after the last batch.
        _pendingItems = bundle->items;
        _addTileBatch();
        return;
    }
    _empty = new ReaderEditorHistoryEmptyCard(colors, appText(QString(MessageKeys::editorVersionHistoryEmpty)),
                                              _content);
    list->addWidget(_empty);
    // An empty or failed history is complete right away, so loaded() is emitted here and not by
    // the batches.
    _loading = false;
    emit loaded();
}

void ReaderEditorHistorySheet::_addTileBatch() {
    const SharedPanelColors colors = _palette.panel();
    // Each batch sits in its own block: the list's next layout pass reuses the measured
    // heights of the blocks already there instead of measuring every tile again.
    auto *block = new QWidget(_content);
    auto *rows = new QVBoxLayout(block);
    rows->setContentsMargins(0, 0, 0, 0);
    // The same spacing inside a block as between blocks hides the batch borders from the user.
    rows->setSpacing(_content->layout()->spacing());
    // The number of tiles made so far is also the index of the next item. With a batch size of 10,
    // 25 items would be added as 0 to 9, 10 to 19 and 20 to 24.
    const qsizetype end = std::min<qsizetype>(_pendingItems.size(), _tiles.size() + tileBatchSize);
    for (qsizetype i = _tiles.size(); i < end; ++i) {
        const ReaderEditorSnapshotItem item = _pendingItems.at(i);
        QPointer<AppSheetFrame> frame = _frame;
        // The tile keeps its own copy of the item, because the pending list is cleared after the
        // last batch.
        auto *tile = new ReaderEditorHistoryTile(colors, item, [frame, item] {
            if (frame) frame->pop(QVariant::fromValue(item));
        }, block);
        rows->addWidget(tile);
        _tiles.append(tile);
    }
    _content->layout()->addWidget(block);
    if (_tiles.size() < _pendingItems.size()) {
        // The next batch after this turn's layout and paint.
        QTimer::singleShot(0, this, [this] { _addTileBatch(); });
        return;
    }
    // Cleared only at the end: the indexes above count from the start of the full list, so
    // removing items between batches would skip some.
    _pendingItems.clear();
    _loading = false;
    emit loaded();
}

// ---- Preview sheet

ReaderEditorHistoryPreviewSheet::ReaderEditorHistoryPreviewSheet(const ReaderEditorPalette &palette,
                                                                 const ReaderEditorSnapshotItem &item,
                                                                 const QString &markdown, AppSheetFrame *frame,
                                                                 QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("reader-editor-history-preview-sheet"));
    historyFillSurface(this, palette.surfaceColor);
    const SharedPanelColors colors = palette.panel();
    auto *heading = historyLabel(appText(QString(MessageKeys::editorVersionHistoryPreviewTitle)),
                                 sharedTextFont(SharedTextRole::titleLarge, 700), colors.text, nullptr);
    auto *time = historyLabel(formatSnapshotTime(item.version.createdAt), sharedTextFont(SharedTextRole::labelMedium),
                              colors.mutedText, nullptr);
    auto *hint = historyLabel(appText(QString(MessageKeys::editorVersionHistoryPreviewHint)),
                              sharedTextFont(SharedTextRole::bodySmall), colors.mutedText, nullptr);

    _text = new QTextEdit;
    _text->setAcceptRichText(false);
    _text->setObjectName(QStringLiteral("history-preview-text"));
    _text->setReadOnly(true);
    // Comes after setReadOnly(), which sets interaction flags of its own. In the other order,
    // selecting by keyboard could be lost.
    _text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    _text->setAccessibleName(appText(QString(MessageKeys::editorVersionHistoryPreviewTitle)));
    _text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Set as plain text, so the Markdown source appears literally and is not rendered.
    _text->setPlainText(markdown);
    QTextCursor cursor(_text->document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat spacing;
    // Proportional heights are percentages, so 160 means 1.6 times the normal line. The format is
    // merged after the text is set because it applies to blocks that already exist; setting the
    // text again would need it to be applied again.
    spacing.setLineHeight(160, QTextBlockFormat::ProportionalHeight);
    cursor.mergeBlockFormat(spacing);
    _text->setMinimumHeight(240);
    _text->setStyleSheet(QStringLiteral("QTextEdit { background: %1; color: %2; border: 1px solid %3; "
                                        "border-radius: 12px; padding: 8px; }")
                             .arg(historyTint(colors.outline, 0.18).name(QColor::HexArgb),
                                  colors.text.name(QColor::HexArgb),
                                  historyTint(colors.outline, 0.58).name(QColor::HexArgb)));

    auto *buttons = new QWidget;
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 8, 0, 0);
    row->setSpacing(12);
    _cancel = historyButton(appText(QString(MessageKeys::cancel)), colors, false, buttons);
    _restore = historyButton(appText(QString(MessageKeys::editorVersionHistoryRestoreAction)), colors, true, buttons);
    _restore->setObjectName(QStringLiteral("history-restore-action"));
    // Equal stretch factors give both buttons the same share of the row's width.
    row->addWidget(_cancel, 1);
    row->addWidget(_restore, 1);
    QPointer<AppSheetFrame> owner(frame);
    // The button reports through the frame only, with false for cancel and true for restore. A
    // frame that no longer exists makes the click do nothing.
    connect(_cancel, &QPushButton::clicked, this, [owner] {
        if (owner) owner->pop(false);
    });
    connect(_restore, &QPushButton::clicked, this, [owner] {
        if (owner) owner->pop(true);
    });

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new SharedPanelSheetBody({heading, time, hint, _text, buttons}, 24, true, this, 8));
}

} // namespace inkvale
