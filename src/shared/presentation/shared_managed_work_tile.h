#pragma once

#include "shared/domain/plumet_genre.h"
#include "shared/presentation/shared_ink_box.h"

#include <QStringList>

#include <functional>
#include <optional>

namespace inkvale {

// The genre cover of a cover address, for a tile given no cover view. The library registers
// it, as shared code cannot build the library's covers.
using SharedManagedWorkCoverBuilder = std::function<QWidget *(PlumetGenre genre, const std::optional<QString> &coverUrl)>;

struct SharedManagedWorkTileConfig {
    QString title;
    PlumetGenre genre = PlumetGenre::longNovel;
    std::optional<QString> authorName;
    std::optional<QString> summary;
    std::optional<QString> coverUrl;
    // Taken over; without one the genre cover of the cover address is shown.
    QWidget *coverView = nullptr;
    QStringList tags;
    std::function<void()> onTap;
    // Required: the screen's action buttons or status column.
    QWidget *footer = nullptr;
    QString key;
};

// The tile of a work in management lists (store operations, my submissions, the review
// queue): cover, title, author, tags, summary and the screen's footer.
class SharedManagedWorkTile : public SharedInkBox {
    Q_OBJECT
public:
    explicit SharedManagedWorkTile(SharedManagedWorkTileConfig config, QWidget *parent = nullptr);

    // Until one is set, a tile given no cover view leaves its cover box empty.
    static void setCoverBuilder(SharedManagedWorkCoverBuilder builder);

    QWidget *coverBox() const { return _coverBox; }
    QList<QWidget *> chips() const { return _chips; }

private:
    QWidget *_coverBox;
    QList<QWidget *> _chips;
};

} // namespace inkvale
