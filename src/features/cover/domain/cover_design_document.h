#pragma once

#include "shared/data/json_support.h"

#include <QList>
#include <QSizeF>
#include <QString>

#include <optional>
#include <variant>

namespace inkvale {

// The cover design document in memory: plain value trees read from and written to JSON.
// Every object keeps the members it does not know in `rawExtra` and writes them back first,
// in the order they were read, so a document of an older or newer program survives a read
// and a write with its other members intact.

// The size of a cover that names none.
struct CoverSpec {
    static constexpr double width = 300.0;
    static constexpr double height = 400.0;
    static constexpr double aspectRatio = 0.75;
};

struct CoverLayoutTransform {
    double x = 0.0;
    double y = 0.0;
    double scale = 1.0;
    std::optional<double> scaleX;
    std::optional<double> scaleY;
    double rotation = 0.0;

    // Members other than the six are dropped.
    static CoverLayoutTransform fromJson(const Json &value);
    Json toJson() const;
    bool operator==(const CoverLayoutTransform &) const = default;
};

struct CoverLayoutModel {
    QString align = QStringLiteral("none");
    bool show = true;
    bool draggable = false;
    CoverLayoutTransform transform;
    Json rawExtra = Json::object();

    static CoverLayoutModel fromJson(const Json &value);
    Json toJson() const;
    bool operator==(const CoverLayoutModel &) const = default;
};

struct CoverDesignInfo {
    std::optional<double> width;
    std::optional<double> height;
    std::optional<double> rate;
    std::optional<QString> type;
    std::optional<Json> image;
    Json rawExtra = Json::object();

    static CoverDesignInfo fromJson(const Json &value);
    Json toJson() const;
    bool operator==(const CoverDesignInfo &) const = default;
};

// The three kinds of layer. A layer is a text layer when "text" or "path" is a string, an
// image layer when "image" is present and not null, and a node (shapes, icons, the
// background, empty layers) otherwise.
struct CoverTextItem {
    QString text;
    std::optional<QString> path;
    bool operator==(const CoverTextItem &) const = default;
};

struct CoverImageItem {
    Json image;
    bool operator==(const CoverImageItem &) const = default;
};

struct CoverNodeItem {
    bool operator==(const CoverNodeItem &) const = default;
};

struct CoverLayerModel {
    // The page member the layer was read from, or "bgItem"; never written.
    QString slot;
    CoverLayoutModel layout;
    Json style = Json::object();
    Json rawExtra = Json::object();
    std::variant<CoverNodeItem, CoverTextItem, CoverImageItem> item;

    static constexpr QLatin1StringView bgItemSlot{"bgItem"};

    static CoverLayerModel fromJson(const Json &value, const QString &slot);
    Json toJson() const;

    const CoverTextItem *textItem() const { return std::get_if<CoverTextItem>(&item); }
    const CoverImageItem *imageItem() const { return std::get_if<CoverImageItem>(&item); }
    bool isNode() const { return std::holds_alternative<CoverNodeItem>(item); }

    bool operator==(const CoverLayerModel &) const = default;
};

struct CoverPageModel {
    std::optional<QString> id;
    std::optional<CoverDesignInfo> design;
    std::optional<CoverLayerModel> title;
    std::optional<CoverLayerModel> subtitle;
    std::optional<CoverLayerModel> description;
    std::optional<CoverLayerModel> author;
    std::optional<CoverLayerModel> section;
    std::optional<CoverLayerModel> background;
    std::optional<CoverLayerModel> banner;
    std::optional<CoverLayerModel> extraPicture;
    std::optional<CoverLayerModel> logo;
    std::optional<CoverLayerModel> frame;
    std::optional<CoverLayerModel> extraFrame;
    std::optional<CoverLayerModel> screenshot;
    QList<CoverLayerModel> bgItems;
    std::optional<qint64> changeCount;
    Json rawExtra = Json::object();

    // The twelve slot names in the order they are written.
    static const QList<const char *> &slotNames();

    // The layer of a slot by name; null for an unknown name or an empty slot.
    const CoverLayerModel *layer(const QString &slot) const;
    std::optional<CoverLayerModel> *layerSlot(const QString &slot);

    static CoverPageModel fromJson(const Json &value);
    Json toJson() const;
    bool operator==(const CoverPageModel &) const = default;
};

struct CoverLocaleDraft {
    std::optional<QString> locale;
    std::optional<CoverDesignInfo> design;
    QList<CoverPageModel> pages;
    Json rawExtra = Json::object();

    static CoverLocaleDraft fromJson(const Json &value);
    Json toJson() const;
    bool operator==(const CoverLocaleDraft &) const = default;
};

struct CoverDesignDraft {
    std::optional<CoverPageModel> currentCover;
    std::optional<QString> title;
    std::optional<QString> author;
    std::optional<QString> description;
    std::optional<CoverDesignInfo> design;
    // Read from a document whose root is itself a page; written back in that form.
    bool legacyPageRoot = false;
    QList<CoverPageModel> pages;
    QList<CoverLocaleDraft> locales;
    Json rawExtra = Json::object();

    static CoverDesignDraft fromJson(const Json &value);
    Json toJson() const;
    bool operator==(const CoverDesignDraft &) const = default;

    // Whether a root object is a page written as the whole document.
    static bool _looksLikePageRoot(const Json &root);
};

// The page every edit and view uses: `currentCover`, else the first of `pages`, else none.
const CoverPageModel *coverCurrentPage(const CoverDesignDraft &draft);

// The page size in page units, per side: the draft's design, then the current page's design,
// then 300 by 400. A side that is not a positive finite number counts as absent, so no
// later division by the size goes wrong.
QSizeF coverPageSize(const CoverDesignDraft &draft);
// One side read by the same rule from a single design (nothing when absent or not positive).
std::optional<double> coverPositiveSide(const std::optional<double> &side);

} // namespace inkvale
