#pragma once

#include "features/library/domain/plumet_types.h"
#include "shared/presentation/shared_ink_box.h"

#include <QStringList>

#include <functional>
#include <optional>

namespace inkvale {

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

    QWidget *coverBox() const { return _coverBox; }
    QList<QWidget *> chips() const { return _chips; }

private:
    QWidget *_coverBox;
    QList<QWidget *> _chips;
};

} // namespace inkvale
