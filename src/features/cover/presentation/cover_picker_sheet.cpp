/*
 * Runs the cover choice as a chain of awaited sheets: the first sheet pops an intent, and
 * showCoverPickerSheet then opens the preset sheet, the photo upload or the online sheet for it.
 * The config sits in one shared_ptr that builders, widgets and uploads hold, so it outlives
 * whichever sheet closes first. Presets with a token end the choice at once, while presets with
 * only an asset path go through the caller's upload before the sheet closes. Widgets can vanish
 * during an await, so code that resumes checks a QPointer or a lifetime flag before it touches
 * them.
 */
#include "features/cover/presentation/cover_picker_sheet.h"

#include "app/app_theme_tokens.h"
#include "app/platform/app_asset_bundle.h"
#include "app/platform/app_tasks.h"
#include "app/shell/app_file_picker.h"
#include "app/shell/app_sheet.h"
#include "app/shell/app_snack_bar.h"
#include "features/cover/data/cover_image_picker.h"
#include "shared/presentation/shared_tile_grid.h"
#include "l10n/localization_runtime.h"
#include "shared/domain/text_rules.h"
#include "shared/presentation/shared_horizontal_scroll.h"
#include "shared/presentation/shared_ink_box.h"
#include "shared/presentation/shared_line_icons.h"
#include "shared/presentation/shared_progress_ring.h"
#include "shared/presentation/shared_scheme_colors.h"
#include "shared/presentation/shared_text.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace inkvale {

namespace {

// Travels through the first sheet's QVariant as an int and is cast back in showCoverPickerSheet.
// Since presets is 0, "no choice" has to be read from the empty optional and not from the number.
enum class CoverPickerIntent { presets, photo, online };

QString coverPickerText(const char *key) { return appText(QString::fromLatin1(key)); }

QColor coverPickerMuted() { return SharedSchemeColors::current().onSurfaceVariant; }

// A choice of the first sheet: icon tile, bold title, subtitle when there is one, chevron.
class CoverPickerChoiceCard : public QAbstractButton {
public:
    // The button's own text holds the title, so painting and accessibility read the same string;
    // the subtitle is kept apart because QAbstractButton has just one text.
    CoverPickerChoiceCard(const QString &icon, const QString &title, const QString &subtitle, QWidget *parent = nullptr)
        : QAbstractButton(parent), _icon(icon), _subtitle(subtitle) {
        setText(title);
        setAccessibleName(title);
        if (!TextRules::isBlank(subtitle)) setAccessibleDescription(subtitle);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // The vertical policy is Fixed and sizeHint returns this minimum, so it is the height the
        // layout gives: 56 for a title alone, 68 with a subtitle.
        setMinimumHeight(TextRules::isBlank(subtitle) ? 56 : 68);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {320, minimumHeight()}; }

protected:
    // Everything is drawn by hand from the current scheme colours, fetched on each paint, so a
    // repaint is enough to pick up changed colours. Positions follow from the width and height,
    // with the icon tile on the left, the chevron on the right and the text in between.
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const SharedSchemeColors colors = SharedSchemeColors::current();
        // The half-pixel inset centres a 1-pixel outline on the widget's edge pixels; without it
        // half of the line would fall outside and be clipped.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(hasFocus() ? colors.primary : colors.outlineVariant, hasFocus() ? 1.5 : 1));
        painter.setBrush(underMouse() ? colors.surfaceContainer : colors.surfaceContainerLow);
        painter.drawRoundedRect(box, 14, 14);
        // The 40-pixel tile is centred vertically: in a 68-pixel card its top is at (68 - 40) / 2
        // = 14.
        const QRectF tile(12, (height() - 40) / 2.0, 40, 40);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.primaryContainer);
        painter.drawRoundedRect(tile, 10, 10);
        painter.drawPixmap(QPointF(tile.center().x() - 11, tile.center().y() - 11),
                           sharedLineIcon(_icon, colors.onPrimaryContainer, 22).pixmap(22, 22));
        painter.drawPixmap(QPointF(width() - 32, height() / 2.0 - 10),
                           sharedLineIcon(QStringLiteral("chevronRight"), colors.onSurfaceVariant, 20).pixmap(20, 20));
        const double left = tile.right() + 12;
        // The 40 pixels kept free on the right hold the chevron, which starts 32 from the edge,
        // plus a gap of 8. On a card 320 wide the text starts at 52 + 12 = 64 and may take 320 -
        // 64 - 40 = 216 before it is elided.
        const double textWidth = width() - left - 40;
        const QFont titleFont = sharedTextFont(SharedTextRole::titleSmall, 700);
        const QFont subtitleFont = sharedTextFont(SharedTextRole::bodySmall);
        const QFontMetrics titleMetrics(titleFont);
        const QFontMetrics subtitleMetrics(subtitleFont);
        const bool twoLines = !TextRules::isBlank(_subtitle);
        // Title and subtitle are centred as one block, with 2 pixels between them; y is the top of
        // that block. drawText takes a baseline when given a point, hence the ascent added at each
        // call.
        const double total = titleMetrics.height() + (twoLines ? 2 + subtitleMetrics.height() : 0);
        double y = (height() - total) / 2.0;
        painter.setFont(titleFont);
        painter.setPen(colors.onSurface);
        painter.drawText(QPointF(left, y + titleMetrics.ascent()), titleMetrics.elidedText(text(), Qt::ElideRight, int(textWidth)));
        if (twoLines) {
            y += titleMetrics.height() + 2;
            painter.setFont(subtitleFont);
            painter.setPen(colors.onSurfaceVariant);
            painter.drawText(QPointF(left, y + subtitleMetrics.ascent()),
                             subtitleMetrics.elidedText(_subtitle, Qt::ElideRight, int(textWidth)));
        }
    }
    // The fill depends on underMouse(), so entering and leaving each ask for a repaint.
    void enterEvent(QEnterEvent *event) override {
        QAbstractButton::enterEvent(event);
        update();
    }
    void leaveEvent(QEvent *event) override {
        QAbstractButton::leaveEvent(event);
        update();
    }

private:
    QString _icon;
    QString _subtitle;
};

// Draws over a preset tile what the preview under it cannot: selection, check and upload veil.
class CoverPickerTileOverlay : public QWidget {
public:
    CoverPickerTileOverlay(bool circle, QWidget *parent) : QWidget(parent), _circle(circle) {
        // The overlay covers the whole tile, so without this it would take the clicks meant for
        // the button below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Plain flags set by the owning tile. Changing one does not repaint, so the tile calls
    // update() on the overlay afterwards.
    bool selected = false;
    bool busy = false;
    bool focused = false;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const SharedSchemeColors colors = SharedSchemeColors::current();
        // Inset by half of the 1.5-pixel outline, so the stroke stays fully inside the widget.
        const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        QPainterPath shape;
        if (_circle) {
            shape.addEllipse(box);
        } else {
            shape.addRoundedRect(box, 12, 12);
        }
        // The veil goes first so that the outline and the check stay at full strength above it.
        // Its alpha is int(255 * 0.38) = 96.
        if (busy) painter.fillPath(shape, QColor(0, 0, 0, int(255 * 0.38)));
        // Selection and keyboard focus share one outline; on a grid tile the check below tells
        // them apart, while a swatch shows the outline alone.
        if (selected || focused) {
            painter.setPen(QPen(colors.primary, 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(shape);
        }
        if (selected && !_circle) {
            // An 18-pixel icon kept 4 pixels from the right and bottom edges.
            painter.drawPixmap(QPointF(width() - 4 - 18, height() - 4 - 18),
                               sharedLineIcon(QStringLiteral("checkCircle"), Qt::white, 18, true).pixmap(18, 18));
        }
    }

private:
    bool _circle;
};

// One preset: the item's preview clipped to a circle (swatches) or a rounded tile (grid).
class CoverPickerPresetTile : public QAbstractButton {
public:
    // The preview comes from the item's factory and may be missing, in which case the tile shows
    // just its overlay. The overlay is created after the preview, and _place() keeps that stacking
    // order later on.
    CoverPickerPresetTile(const CoverPickerPresetItem &item, bool circle, bool selected, QWidget *parent = nullptr)
        : QAbstractButton(parent), _item(item), _circle(circle) {
        setObjectName(QStringLiteral("cover-preset-") + item.id);
        const QString name = item.label.isEmpty() ? item.id : item.label;
        setText(name);
        setAccessibleName(name);
        setToolTip(sharedPlainToolTip(name));
        setCheckable(false);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // Only swatches have a fixed size; grid tiles take whatever size their grid gives them.
        if (circle) setFixedSize(46, 46);
        if (item.preview) _preview = item.preview();
        if (_preview) {
            // Parenting hands the widget to the tile, which destroys it along with itself. Mouse
            // and focus are switched off on it so that the tile acts as a single button.
            _preview->setParent(this);
            _preview->setAttribute(Qt::WA_TransparentForMouseEvents);
            _preview->setFocusPolicy(Qt::NoFocus);
            // A radius of 21 turns the 42 × 42 preview of a swatch into a full circle (46 less 2
            // on each side, see _place()); grid previews get the same 12 as the overlay's outline.
            _preview->setGraphicsEffect(new SharedRoundedClipEffect(circle ? 21 : 12, _preview));
        }
        _overlay = new CoverPickerTileOverlay(circle, this);
        _overlay->selected = selected;
    }

    const CoverPickerPresetItem &item() const { return _item; }
    bool isSelected() const { return _overlay->selected; }
    // The ring's existence is the busy state, so there is no second flag on the tile that could
    // disagree with it.
    bool isBusy() const { return _ring != nullptr; }
    // Creates or deletes the ring and mirrors the state to the overlay's veil. The early return
    // matters because _refresh() calls this on every tile: without it a repeated true would create
    // a second ring and lose the pointer to the first.
    void setBusy(bool busy) {
        if (busy == isBusy()) return;
        _overlay->busy = busy;
        if (busy) {
            _ring = new SharedProgressRing(20, Qt::white, this);
            _ring->setAttribute(Qt::WA_TransparentForMouseEvents);
            _ring->show();
        } else {
            delete _ring;
            _ring = nullptr;
        }
        // A new ring has no position yet and must be lifted above the overlay, and no resize event
        // comes to do it.
        _place();
        _overlay->update();
    }

protected:
    // QAbstractButton leaves paintEvent pure virtual, so an override is required; the child
    // widgets do all the drawing.
    void paintEvent(QPaintEvent *) override {}
    void resizeEvent(QResizeEvent *event) override {
        QAbstractButton::resizeEvent(event);
        _place();
    }
    // The overlay is a separate widget that never has the focus itself, so the tile passes its own
    // focus on to it.
    void focusInEvent(QFocusEvent *event) override {
        QAbstractButton::focusInEvent(event);
        _overlay->focused = true;
        _overlay->update();
    }
    void focusOutEvent(QFocusEvent *event) override {
        QAbstractButton::focusOutEvent(event);
        _overlay->focused = false;
        _overlay->update();
    }

private:
    // Lays out the children and restores the order preview, overlay, ring from bottom to top. It
    // runs on each resize and each busy change.
    void _place() {
        // A swatch's preview is pulled in by 2 pixels, which leaves room for the overlay's outline
        // around the picture instead of on top of it.
        const QRect inner = _circle ? rect().adjusted(2, 2, -2, -2) : rect();
        if (_preview) _preview->setGeometry(inner);
        _overlay->setGeometry(rect());
        _overlay->raise();
        if (_ring) {
            // Centres the 20-pixel ring: on a 46-pixel swatch it lands at (46 - 20) / 2 = 13.
            _ring->move((width() - 20) / 2, (height() - 20) / 2);
            _ring->raise();
        }
    }

    CoverPickerPresetItem _item;
    bool _circle;
    QWidget *_preview = nullptr;
    CoverPickerTileOverlay *_overlay;
    QWidget *_ring = nullptr;
};

// The preset sheet's content: one card per group, then the reset button when it is allowed.
class CoverPickerPresetSheet : public QWidget {
public:
    // The sheet never closes itself: a choice is handed to the callback, and the caller decides
    // what closing means. Groups scroll together, while the reset button sits below the scroll
    // area and so stays in view.
    CoverPickerPresetSheet(std::shared_ptr<CoverPickerConfig> config, std::function<void(CoverPickerResult)> choose)
        : _config(std::move(config)), _choose(std::move(choose)) {
        setObjectName(QStringLiteral("coverPresetSheet"));
        const SharedSchemeColors colors = SharedSchemeColors::current();
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        auto *content = new QWidget;
        content->setAutoFillBackground(false);
        auto *cards = new QVBoxLayout(content);
        cards->setContentsMargins(0, 0, 0, 0);
        cards->setSpacing(12);
        for (const CoverPickerPresetGroup &group : std::as_const(_config->presetGroups)) {
            auto *card = new QFrame(content);
            card->setObjectName(QStringLiteral("coverPresetGroup"));
            // The selector names the card, so the background and radius do not spread to the
            // labels and tiles inside it.
            card->setStyleSheet(QStringLiteral("#coverPresetGroup { background: %1; border-radius: 14px; }")
                                    .arg(AppColors::css(colors.surfaceContainerLow)));
            auto *inside = new QVBoxLayout(card);
            inside->setContentsMargins(12, 12, 12, 12);
            inside->setSpacing(10);
            auto *title = new QLabel(group.title, card);
            // Group titles come from the caller; plain text keeps any markup in them from being
            // interpreted.
            title->setTextFormat(Qt::PlainText);
            title->setFont(sharedTextFont(SharedTextRole::bodySmall));
            title->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(colors.onSurfaceVariant)));
            inside->addWidget(title);
            const bool swatches = group.layout == CoverPresetLayout::swatches;
            QList<QWidget *> tiles;
            for (const CoverPickerPresetItem &item : group.items) {
                // Both tokens must be present to match, so an item that has only an asset path is
                // never marked as selected, even when the config has no selected token either.
                const bool selected = item.token && _config->selectedPresetToken && *item.token == *_config->selectedPresetToken;
                // Created without a parent; the swatch row or the tile grid takes the tile over
                // below.
                auto *tile = new CoverPickerPresetTile(item, swatches, selected);
                QObject::connect(tile, &QAbstractButton::clicked, this, [this, tile] { _tap(tile); });
                _tiles.append(tile);
                tiles.append(tile);
            }
            if (swatches) {
                auto *strip = new QWidget;
                strip->setAutoFillBackground(false);
                auto *row = new QHBoxLayout(strip);
                row->setContentsMargins(0, 0, 0, 0);
                row->setSpacing(12);
                for (QWidget *tile : tiles) row->addWidget(tile);
                // Takes up the spare width, so a few swatches stay together at the left.
                row->addStretch(1);
                auto *scroll = new QScrollArea(card);
                scroll->setFrameShape(QFrame::NoFrame);
                scroll->setWidgetResizable(true);
                scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
                // The same height as a swatch tile, so the strip adds no vertical room of its own.
                scroll->setFixedHeight(46);
                sharedClearScrollBackground(scroll);
                scroll->setWidget(strip);
                inside->addWidget(scroll);
            } else {
                auto *grid = new SharedTileGrid(3, 12, 4.0 / 3.0, card);
                grid->setTiles(tiles);
                inside->addWidget(grid);
            }
            cards->addWidget(card);
        }
        cards->addStretch(1);
        auto *scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("coverPresetScroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        sharedClearScrollBackground(scroll);
        scroll->setWidget(content);
        column->addWidget(scroll, 1);
        if (_config->allowReset) {
            auto *divider = new QFrame(this);
            divider->setFrameShape(QFrame::HLine);
            divider->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(colors.outlineVariant)));
            column->addWidget(divider);
            auto *reset = new QPushButton(this);
            reset->setObjectName(QStringLiteral("coverPresetReset"));
            reset->setFlat(true);
            reset->setCursor(Qt::PointingHandCursor);
            reset->setText(_config->resetLabel.value_or(coverPickerText("communityHeaderBackgroundRemove")));
            reset->setAccessibleName(reset->text());
            sharedBindLineIcon(reset, QStringLiteral("restart"), [] { return SharedSchemeColors::current().primary; }, 18);
            // Reset is a result of its own, with neither token nor address, so callers can tell it
            // from an empty answer, which means that nothing was chosen.
            QObject::connect(reset, &QPushButton::clicked, this, [this] {
                CoverPickerResult result;
                result.reset = true;
                _choose(result);
            });
            column->addWidget(reset, 0, Qt::AlignHCenter);
        }
    }

    // Lowers the flag as soon as destruction starts, before the base destructors run, so a resumed
    // upload sees that the sheet is gone.
    ~CoverPickerPresetSheet() override { _lifetime->alive = false; }

private:
    // Held jointly by the sheet and its running upload, so the flag can still be read after the
    // sheet has been deleted.
    struct Lifetime {
        bool alive = true;
    };

    // A token wins over an asset path and ends the choice without an upload. An item with neither
    // does nothing, and while an upload runs taps on tiles are ignored.
    void _tap(CoverPickerPresetTile *tile) {
        if (_uploadingId) return;
        const CoverPickerPresetItem &item = tile->item();
        if (item.token) {
            CoverPickerResult result;
            result.presetToken = *item.token;
            _choose(result);
            return;
        }
        if (!item.assetPath) return;
        // Set before the task starts, so a second tap finds it and returns. The upload is detached
        // because a click handler cannot await; it clears the id when it is done.
        _uploadingId = item.id;
        _refresh();
        detachTask(_upload(QPointer<CoverPickerPresetSheet>(this), _lifetime, _config, *item.assetPath),
                   QStringLiteral("platform"));
    }

    // Brings the tiles in line with _uploadingId, and has to follow each change to it. Tiles are
    // matched by id, which is why ids must be unique across all groups: two equal ones would both
    // show a ring.
    void _refresh() {
        for (CoverPickerPresetTile *tile : std::as_const(_tiles)) {
            // Every tile waits while one uploads; the uploading one shows it.
            tile->setBusy(_uploadingId && tile->item().id == *_uploadingId);
        }
    }

    // Static and given everything by value, so the coroutine keeps its own copies and shares of
    // ownership while suspended, and reaches the sheet only through the guarded pointer.
    static QCoro::Task<> _upload(QPointer<CoverPickerPresetSheet> self, std::shared_ptr<Lifetime> lifetime,
                                 std::shared_ptr<CoverPickerConfig> config, QString assetPath) {
        std::optional<QString> stored;
        // Loading the asset is inside the try as well, so an asset that throws on load ends in the
        // same message as a failed upload. Without an upload callback stored stays empty and takes
        // that path too.
        try {
            const std::shared_ptr<AppAssetBundle> assets = config->assets ? config->assets : AppAssetBundle::shared();
            const QByteArray bytes = assets->load(assetPath);
            // The part after the last slash: "covers/blue/a.png" is uploaded as "a.png".
            const QString fileName = assetPath.section(QLatin1Char('/'), -1);
            const QString mimeType = coverPickerAssetMimeType(assetPath);
            if (config->onUpload) stored = co_await config->onUpload(bytes, fileName, mimeType);
        } catch (const std::exception &) {
            stored.reset();
        }
        // The user may have closed the sheet during the upload; then the stored address is dropped
        // and no message is shown. Nothing of self may be used above this check once the await has
        // resumed.
        if (!lifetime->alive || !self) co_return;
        // The busy state is cleared before the outcome is handled, so after a failure the tiles
        // can be tapped again, and the sheet's own members are finished with before _choose closes
        // the sheet.
        self->_uploadingId.reset();
        self->_refresh();
        if (stored && !TextRules::isBlank(*stored)) {
            CoverPickerResult result;
            result.imageUrl = *stored;
            self->_choose(result);
        } else {
            AppSnackBar::show(self, coverPickerText("communityHeaderBackgroundSaveFailed"));
        }
    }

    std::shared_ptr<CoverPickerConfig> _config;
    std::function<void(CoverPickerResult)> _choose;
    std::shared_ptr<Lifetime> _lifetime = std::make_shared<Lifetime>();
    // The id of the item being uploaded, empty when idle; it limits the sheet to one upload at a
    // time.
    std::optional<QString> _uploadingId;
    // Tiles of all groups in one list, not owned here: the widget tree under this sheet deletes
    // them.
    QList<CoverPickerPresetTile *> _tiles;
};

// Builds the widgets only; each card pops its intent from the host sheet, and the work starts
// after that sheet has closed.
QWidget *coverPickerFirstSheet(const std::shared_ptr<CoverPickerConfig> &config, const QPointer<AppSheetFrame> &host) {
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("coverPickerSheet"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    if (config->description && !TextRules::isBlank(*config->description)) {
        auto *description = new QLabel(*config->description, content);
        description->setObjectName(QStringLiteral("coverPickerDescription"));
        description->setTextFormat(Qt::PlainText);
        description->setWordWrap(true);
        description->setFont(sharedTextFont(SharedTextRole::bodySmall));
        description->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(coverPickerMuted())));
        column->addWidget(description);
    }
    const auto addChoice = [&](const char *name, const QString &icon, const QString &title, const QString &subtitle,
                               CoverPickerIntent intent) {
        auto *card = new CoverPickerChoiceCard(icon, title, subtitle, content);
        card->setObjectName(QString::fromLatin1(name));
        // The frame is held as a QPointer, so a click that arrives after it is gone does nothing.
        // Using content as the context drops the connection when the content is deleted.
        QObject::connect(card, &QAbstractButton::clicked, content, [host, intent] {
            if (host) host->pop(QVariant(int(intent)));
        });
        column->addWidget(card);
    };
    // Without preset groups the choice is left out, since its sheet would have nothing to offer.
    // Photo and online are always listed.
    if (!config->presetGroups.isEmpty()) {
        addChoice("coverPickerPresets", QStringLiteral("palette"), coverPickerText("communityHeaderBackgroundPresets"),
                  config->presetsHint.value_or(QString()), CoverPickerIntent::presets);
    }
    addChoice("coverPickerPhoto", QStringLiteral("image"), coverPickerText("communityHeaderBackgroundPhoto"),
              coverPickerText("communityHeaderBackgroundPhotoHint"), CoverPickerIntent::photo);
    addChoice("coverPickerOnline", QStringLiteral("globe"), coverPickerText("communityHeaderBackgroundOnline"),
              coverPickerText("communityHeaderBackgroundOnlineHint"), CoverPickerIntent::online);
    if (config->preview) {
        auto *row = new QHBoxLayout;
        auto *label = new QLabel(coverPickerText("communityHeaderBackgroundPreview"), content);
        label->setTextFormat(Qt::PlainText);
        label->setFont(sharedTextFont(SharedTextRole::bodySmall));
        label->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(coverPickerMuted())));
        row->addWidget(label);
        row->addStretch(1);
        auto *frame = new QFrame(content);
        frame->setObjectName(QStringLiteral("coverPickerPreview"));
        frame->setFixedSize(40, 28);
        frame->setStyleSheet(QStringLiteral("#coverPickerPreview { border: 1px solid %1; border-radius: 6px; }")
                                 .arg(AppColors::css(SharedSchemeColors::current().outlineVariant)));
        // The factory may return null, which leaves an empty frame. The preview is placed by hand
        // inside the 1-pixel border, 40 × 28 less 1 on each side giving 38 × 26, and its radius of
        // 5 is the border's 6 less that pixel.
        if (QWidget *preview = config->preview()) {
            preview->setParent(frame);
            preview->setGeometry(1, 1, 38, 26);
            preview->setGraphicsEffect(new SharedRoundedClipEffect(5, preview));
        }
        row->addWidget(frame);
        column->addLayout(row);
    }
    return content;
}

// Answers with what the preset sheet chose, or nothing when it was left.
QCoro::Task<std::optional<CoverPickerResult>> coverPickerShowPresets(QWidget *context,
                                                                     std::shared_ptr<CoverPickerConfig> config) {
    AppSheetConfig sheet;
    sheet.title = coverPickerText("communityHeaderBackgroundPresets");
    sheet.maxWidth = 640;
    // Equal minimum and maximum fractions pin the height, so the sheet does not change size with
    // the number of presets.
    sheet.minHeightFraction = 0.72;
    sheet.maxHeightFraction = 0.72;
    sheet.headerSpacing = 12;
    sheet.contentKey = QStringLiteral("coverPresetSheetSurface");
    // Carries the result past the sheet: the pop passes just a true, while the typed value waits
    // here, shared by the builder's callback and this coroutine.
    auto chosen = std::make_shared<std::optional<CoverPickerResult>>();
    const AppSheet::Builder builder = [config, chosen](AppSheetFrame &frame) -> QWidget * {
        const QPointer<AppSheetFrame> host(&frame);
        return new CoverPickerPresetSheet(config, [host, chosen](CoverPickerResult result) {
            if (!host) return;
            *chosen = result;
            host->pop(QVariant(true));
        });
    };
    const std::optional<QVariant> closed = co_await AppSheet::show(context, sheet, builder);
    if (!closed) co_return std::nullopt;
    co_return *chosen;
}

// Picks a local file and stores it through the caller's upload. Cancelling the picker returns
// nothing silently; a missing callback, an exception or a blank address returns nothing with a
// message.
QCoro::Task<std::optional<CoverPickerResult>> coverPickerUploadPhoto(QPointer<QWidget> context,
                                                                     std::shared_ptr<CoverPickerConfig> config) {
    const std::shared_ptr<AppFilePicker> picker = config->filePicker ? config->filePicker : std::make_shared<DialogFilePicker>();
    const std::optional<CoverPickedImage> picked = co_await pickCoverImage(picker);
    if (!picked) co_return std::nullopt;
    std::optional<QString> stored;
    if (config->onUpload) {
        try {
            stored = co_await config->onUpload(picked->bytes, picked->name, picked->mimeType);
        } catch (const std::exception &) {
            // An exception becomes an empty address, so every kind of failure meets in the one
            // check below.
            stored.reset();
        }
    }
    if (!stored || TextRules::isBlank(*stored)) {
        // The screen may have gone while the file was picked or uploaded; then there is nowhere to
        // show the message.
        if (context) AppSnackBar::show(context, coverPickerText("communityHeaderBackgroundSaveFailed"));
        co_return std::nullopt;
    }
    CoverPickerResult result;
    result.imageUrl = *stored;
    co_return result;
}

} // namespace

// Looks at the ending alone, not at the bytes, and ignores case: "Sky.JPEG" gives image/jpeg. Any
// other ending, or none, counts as PNG.
QString coverPickerAssetMimeType(const QString &assetPath) {
    const QString path = assetPath.toLower();
    if (path.endsWith(QLatin1String(".jpg")) || path.endsWith(QLatin1String(".jpeg"))) return QStringLiteral("image/jpeg");
    if (path.endsWith(QLatin1String(".webp"))) return QStringLiteral("image/webp");
    if (path.endsWith(QLatin1String(".gif"))) return QStringLiteral("image/gif");
    return QStringLiteral("image/png");
}

QCoro::Task<std::optional<CoverPickerResult>> showCoverPickerSheet(QWidget *context, CoverPickerConfig config) {
    // The raw pointer is used only up to the first await; after it the caller is reached through
    // this guard, which turns null when the widget is deleted.
    const QPointer<QWidget> caller(context);
    // Moved into shared ownership because sheet builders, tiles and detached uploads may each need
    // it after the others are done.
    auto shared = std::make_shared<CoverPickerConfig>(std::move(config));
    AppSheetConfig sheet;
    sheet.title = shared->title;
    sheet.maxWidth = 640;
    sheet.headerSpacing = 12;
    sheet.contentKey = QStringLiteral("coverPickerSheetSurface");
    const AppSheet::Builder builder = [shared](AppSheetFrame &frame) -> QWidget * {
        return coverPickerFirstSheet(shared, QPointer<AppSheetFrame>(&frame));
    };
    const std::optional<QVariant> intent = co_await AppSheet::show(context, sheet, builder);
    // Left without a choice, or the screen that asked is gone.
    if (!intent || !caller || !caller->isVisible()) co_return std::nullopt;
    // The first sheet has closed by now, so the next one opens over the caller's screen, not on
    // top of the first.
    switch (CoverPickerIntent(intent->toInt())) {
    case CoverPickerIntent::presets: {
        const std::optional<CoverPickerResult> preset = co_await coverPickerShowPresets(caller, shared);
        co_return preset;
    }
    case CoverPickerIntent::photo: {
        const std::optional<CoverPickerResult> photo = co_await coverPickerUploadPhoto(caller, shared);
        co_return photo;
    }
    case CoverPickerIntent::online: {
        const CoverUploadCallback upload = shared->onUpload;
        const std::optional<PhotoSearchConfig> photoSearch = shared->photoSearch;
        // The online sheet gets the upload callback and returns an address, or nothing when there
        // is none to use. The address is wrapped so that all three branches answer with the same
        // type.
        const std::optional<QString> address = co_await showCoverOnlineSheet(caller, upload, photoSearch);
        if (!address) co_return std::nullopt;
        CoverPickerResult result;
        result.imageUrl = *address;
        co_return result;
    }
    }
    co_return std::nullopt;
}

} // namespace inkvale
