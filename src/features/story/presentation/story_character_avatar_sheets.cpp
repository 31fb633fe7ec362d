/*
 * Runs two sheets as coroutines, one for choosing an online avatar and one for confirming a
 * cropped picture. Both prepare their data before the sheet opens, so the builders only lay out
 * widgets from captured values. Buttons report through a weakly held frame by popping a value or
 * rejecting, and the awaiting show() turns that into its result. The crop is a fixed centred cut
 * that the user accepts or cancels; it is encoded only after acceptance.
 */
#include "features/story/presentation/story_character_avatar_sheets.h"

#include "app/shell/app_sheet.h"
#include "features/story/data/character_avatar_repository.h"
#include "l10n/localization_runtime.h"
#include "shared/data/network_image_loader.h"
#include "shared/presentation/user_avatar.h"

#include <QBuffer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace inkvale {

namespace {
// The two looks exclude each other: a filled button carries the appButton property, the other is
// flat. The visible text doubles as the accessible name.
QPushButton *sheetButton(const QString &objectName, const QString &text, bool filled, QWidget *parent) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setAccessibleName(text);
    button->setCursor(Qt::PointingHandCursor);
    if (filled) {
        button->setProperty("appButton", QStringLiteral("filled"));
    } else {
        button->setFlat(true);
    }
    return button;
}
} // namespace

// Unlike the overload that takes a gender, this one awaits the data before opening anything and
// offers only the first page of the first category. Without a repository it returns at once and no
// sheet appears.
QCoro::Task<std::optional<QString>> StoryCharacterAvatarPickerSheet::show(std::shared_ptr<CharacterAvatarRepository> repository,
                                                                          QWidget *context,
                                                                          std::optional<QString> currentAddress) {
    if (!repository) co_return std::nullopt;
    // The context widget can be destroyed while the catalogue requests are pending. The weak
    // pointer turns null then, and the check after them ends the coroutine instead of opening a
    // sheet on a dead widget.
    QPointer<QWidget> origin(context);
    OnlineAvatarPage page;
    try {
        const QList<OnlineAvatarCategory> categories = co_await repository->listAvatarCategories();
        if (!categories.isEmpty()) {
            const qint64 first = categories.first().id;
            page = co_await repository->listAvatarsByCategory(first, 0);
        }
    } catch (...) {
        // An unreachable catalogue shows an empty library.
    }
    if (!origin) co_return std::nullopt;
    AppSheetConfig config;
    config.title = appText(QStringLiteral("storyAvatarPickerTitle"));
    config.maxWidth = 460;
    config.showDragHandle = false;
    config.contentKey = QStringLiteral("story-avatar-picker");
    // The builder captures these by value, so it does not depend on the locals of this coroutine.
    const QList<OnlineAvatarItem> items = page.items;
    const QString current = currentAddress.value_or(QString());
    const AppSheet::Builder builder = [items, current](AppSheetFrame &frame) {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(16, 4, 16, 16);
        const QPointer<AppSheetFrame> owner(&frame);
        if (items.isEmpty()) {
            auto *empty = new QLabel(appText(QStringLiteral("storyAvatarPickerEmpty")), content);
            empty->setObjectName(QStringLiteral("story-avatar-picker-empty"));
            empty->setTextFormat(Qt::PlainText);
            column->addWidget(empty);
        }
        auto *grid = new QGridLayout;
        grid->setSpacing(10);
        for (int i = 0; i < items.size(); ++i) {
            const QString address = items[i].imageUrl;
            auto *tile = new QPushButton(content);
            tile->setObjectName(QStringLiteral("story-avatar-picker-item-%1").arg(i));
            tile->setAccessibleName(QStringLiteral("%1 %2").arg(appText(QStringLiteral("storyAvatarPickerTitle"))).arg(i + 1));
            tile->setFixedSize(72, 72);
            tile->setCheckable(true);
            // Marks the tile of the avatar in use; the comparison is on the exact address.
            tile->setChecked(address == current);
            tile->setFlat(true);
            auto *holder = new QHBoxLayout(tile);
            holder->setContentsMargins(4, 4, 4, 4);
            auto *avatar = new UserCircleAvatar(QString(), address, 32, QIcon(), tile);
            // The avatar covers most of the tile, so it must let mouse events through or clicks on
            // the picture would not reach the button.
            avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
            holder->addWidget(avatar);
            QObject::connect(tile, &QPushButton::clicked, content, [owner, address] {
                if (owner) owner->pop(address);
            });
            // Five tiles to a row: index 7 goes to row 1, column 2.
            grid->addWidget(tile, i / 5, i % 5);
        }
        column->addLayout(grid);
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        auto *cancel = sheetButton(QStringLiteral("story-avatar-picker-cancel"), appText(QStringLiteral("cancel")), false,
                                   content);
        QObject::connect(cancel, &QPushButton::clicked, content, [owner] {
            if (owner) owner->reject();
        });
        row->addWidget(cancel);
        column->addLayout(row);
        return content;
    };
    const std::optional<QVariant> result = co_await AppSheet::show(origin, config, builder);
    // Blank text counts as no choice. Trimming serves the test only; the address is returned as it
    // was popped.
    if (!result || result->toString().trimmed().isEmpty()) co_return std::nullopt;
    co_return result->toString();
}

// Cuts the largest centred area of the given ratio and scales it to outputSize. A null image, a
// ratio of zero or less or an empty size gives a null image, which show() below relies on as its
// single failure check.
QImage StoryCharacterAvatarCropSheet::centredCut(const QImage &image, double aspectRatio, QSize outputSize) {
    if (image.isNull() || aspectRatio <= 0 || outputSize.isEmpty()) return {};
    int width = image.width();
    // Tries the full width first. A 600 x 1000 image at ratio 1.5 needs height 400 and is cut from
    // y = 300.
    int height = static_cast<int>(std::lround(width / aspectRatio));
    if (height > image.height()) {
        // Too tall for the image, so the full height is used and the width derived from it. A 1000
        // x 600 image at ratio 1 would need height 1000, so it becomes 600 x 600, cut from x =
        // 200.
        height = image.height();
        width = std::max(1, static_cast<int>(std::lround(height * aspectRatio)));
    }
    const QRect cut((image.width() - width) / 2, (image.height() - height) / 2, width, height);
    // The ratio is ignored because the cut already has it up to rounding; an outputSize of another
    // ratio would stretch the picture.
    return image.copy(cut).scaled(outputSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Returns the cut as PNG bytes once confirmed. Bytes that do not decode to an image end here
// without a sheet, as centredCut() passes the null image on. An empty title or hint is replaced by
// the default text.
QCoro::Task<std::optional<QByteArray>> StoryCharacterAvatarCropSheet::show(QWidget *context, QByteArray imageBytes,
                                                                          double aspectRatio, QSize outputSize,
                                                                          QString title, QString hint) {
    // A picked file is outside data: decoded under the same limits as a downloaded picture.
    const QImage source = NetworkImageLoader::decode(imageBytes, NetworkImagePolicy{});
    const QImage cut = centredCut(source, aspectRatio, outputSize);
    if (cut.isNull()) co_return std::nullopt;
    AppSheetConfig config;
    config.title = title.isEmpty() ? appText(QStringLiteral("storyAvatarCropTitle")) : title;
    config.maxWidth = 420;
    config.showDragHandle = false;
    config.contentKey = QStringLiteral("story-avatar-crop");
    const QString shownHint = hint.isEmpty() ? appText(QStringLiteral("storyAvatarCropHint")) : hint;
    const AppSheet::Builder builder = [cut, shownHint](AppSheetFrame &frame) {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(16, 4, 16, 16);
        column->setSpacing(12);
        auto *preview = new QLabel(content);
        preview->setObjectName(QStringLiteral("story-avatar-crop-preview"));
        preview->setAlignment(Qt::AlignCenter);
        // Only the preview is fitted into 240 x 240. The cut itself keeps outputSize, so a 512 x
        // 512 result is shown at 240 but saved at 512.
        preview->setPixmap(QPixmap::fromImage(cut.scaled(QSize(240, 240), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        column->addWidget(preview);
        auto *note = new QLabel(shownHint, content);
        note->setTextFormat(Qt::PlainText);
        note->setWordWrap(true);
        column->addWidget(note);
        const QPointer<AppSheetFrame> owner(&frame);
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        auto *cancel = sheetButton(QStringLiteral("story-avatar-crop-cancel"), appText(QStringLiteral("cancel")), false,
                                   content);
        auto *done = sheetButton(QStringLiteral("story-avatar-crop-done"), appText(QStringLiteral("confirm")), true, content);
        QObject::connect(cancel, &QPushButton::clicked, content, [owner] {
            if (owner) owner->reject();
        });
        QObject::connect(done, &QPushButton::clicked, content, [owner] {
            // True is the only value popped here, so any other way of closing the sheet fails the
            // toBool() check below and yields no bytes.
            if (owner) owner->pop(true);
        });
        row->addWidget(cancel);
        row->addWidget(done);
        column->addLayout(row);
        return content;
    };
    const std::optional<QVariant> result = co_await AppSheet::show(context, config, builder);
    if (!result || !result->toBool()) co_return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Saves the same image the builder captured for the preview, so what was confirmed is what is
    // returned. The buffer writes straight into png and must be open before saving.
    cut.save(&buffer, "PNG");
    co_return png;
}

} // namespace inkvale
