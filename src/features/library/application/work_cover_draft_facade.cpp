/*
 * Builds, edits and paints plain covers whose whole state is one JSON design: pages with a
 * background and a list of layers. The draft methods return new drafts and leave their input
 * untouched, and renderPng() turns a design into a picture. They share the lookup helpers, which
 * tolerate missing or misshapen parts by returning null or a fallback. The title's font size is
 * fitted when the text is set and stored in its layer, so painting uses the stored size without
 * measuring again.
 */
#include "features/library/application/work_cover_draft_facade.h"

#include "app/diagnostics/app_diagnostics.h"
#include "features/cover/data/cover_legacy_catalog.h"
#include "shared/domain/app_exception.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>

#include <cmath>

namespace inkvale {

namespace {

// Pairs of gradient colours an image template may take; picked by the template's id.
const char *const workCoverPalettes[][2] = {{"#2E3A59", "#8394C8"}, {"#5B2C3A", "#D08A74"}, {"#1F4D45", "#86C2A8"},
                                            {"#3E2F5B", "#B49BDB"}, {"#4A3B22", "#D9B774"}};

Json workCoverTextLayer(const char *id, const QString &text, double fontSize) {
    Json layer = Json::object();
    layer["id"] = id;
    layer["type"] = "text";
    layer["text"] = json::string(text);
    layer["style"] = Json::object();
    layer["style"]["fontSize"] = fontSize;
    if (QLatin1String(id) == QLatin1String("title")) {
        layer["style"]["layoutPreset"] = "horizontal";
        layer["style"]["lineHeight"] = 1.1;
    }
    return layer;
}

// The current page, else the first; null when there is none.
Json *workCoverPage(Json &design) {
    // The result points into the given design, so it holds only while that design lives and its
    // pages are not rearranged. An index out of range falls back to the first page: currentPage 5
    // with two pages gives page 0.
    auto pages = design.find("pages");
    if (pages == design.end() || !pages->is_array() || pages->empty()) return nullptr;
    qsizetype index = 0;
    const auto current = design.find("currentPage");
    if (current != design.end() && current->is_number_integer()) index = current->get<qint64>();
    if (index < 0 || index >= qsizetype(pages->size())) index = 0;
    Json &page = (*pages)[size_t(index)];
    return page.is_object() ? &page : nullptr;
}

Json *workCoverLayer(Json &page, const char *id) {
    auto layers = page.find("layers");
    if (layers == page.end() || !layers->is_array()) return nullptr;
    for (Json &layer : *layers) {
        if (layer.is_object() && layer.value("id", std::string()) == id) return &layer;
    }
    return nullptr;
}

QString workCoverText(const Json &layer) {
    const auto text = layer.find("text");
    return text != layer.end() && text->is_string() ? json::toQString(text->get<std::string>()) : QString();
}

double workCoverNumber(const Json &object, const char *name, double fallback) {
    const auto value = object.find(name);
    return value != object.end() && value->is_number() ? value->get<double>() : fallback;
}

QFont workCoverFont(double pixelSize, bool bold) {
    QFont font;
    // Rounded to whole pixels and kept at 1 or more, because Qt accepts only pixel sizes above
    // zero.
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    font.setBold(bold);
    return font;
}

} // namespace

// A null catalogue is replaced here, so the other methods can use _catalog without a check.
PlainWorkCoverDraftFacade::PlainWorkCoverDraftFacade(std::shared_ptr<CoverLegacyCatalog> catalog)
    : _catalog(catalog ? std::move(catalog) : std::make_shared<CoverLegacyCatalog>()) {}

WorkCoverDraft PlainWorkCoverDraftFacade::defaultDraft(const QString &title, const QString &author,
                                                       const QString &fallbackAuthorName) const {
    Json design = Json::object();
    design["format"] = json::string(designFormat);
    design["version"] = 1;
    design["width"] = coverWidth;
    design["height"] = coverHeight;
    design["currentPage"] = 0;
    Json page = Json::object();
    page["background"] = Json::object();
    page["background"]["colors"] = Json::array({workCoverPalettes[0][0], workCoverPalettes[0][1]});
    page["layers"] = Json::array();
    const double size = fitTitleFontSize(title, std::nullopt, coverWidth, 1.1);
    page["layers"].push_back(workCoverTextLayer("title", title, size));
    const QString shownAuthor = author.trimmed().isEmpty() ? fallbackAuthorName : author.trimmed();
    page["layers"].push_back(workCoverTextLayer("author", shownAuthor, 14));
    // The array takes a copy of the page, so the background and both layers must be in place
    // before this line.
    design["pages"] = Json::array({page});
    return WorkCoverDraft{design};
}

QCoro::Task<WorkCoverDraft> PlainWorkCoverDraftFacade::randomImageTemplateDraft(QString title,
                                                                                QString fallbackAuthorName) {
    // Built before the first await, so each early return below has a complete draft to give back.
    WorkCoverDraft draft = defaultDraft(title, QString(), fallbackAuthorName);
    const std::shared_ptr<CoverLegacyCatalog> catalog = _catalog;
    QList<CoverLegacyCatalogItem> templates;
    try {
        for (const CoverLegacyCatalogItem &item : co_await catalog->loadNovelLayouts()) {
            if (item.data.is_object() && item.data.value("templateKind", std::string()) == "image") templates << item;
        }
    } catch (const std::exception &error) {
        AppDiagnostics::log(QStringLiteral("_buildRandomImageTemplateCoverDraft failed: ") + describeException(error));
        co_return draft;
    }
    // The random index below needs at least one template to choose from.
    if (templates.isEmpty()) co_return draft;
    const CoverLegacyCatalogItem &picked = templates.at(QRandomGenerator::global()->bounded(int(templates.size())));
    // The palette follows from the id, so a template picked again in the same run gets the same
    // colours: a hash of 12 with five pairs gives index 2. Only the template id and the colours
    // change; the layers stay those of the default draft.
    const auto palette = workCoverPalettes[qHash(picked.id) % std::size(workCoverPalettes)];
    draft.design["templateId"] = json::string(picked.id);
    if (Json *page = workCoverPage(draft.design)) {
        (*page)["background"]["colors"] = Json::array({palette[0], palette[1]});
    }
    co_return draft;
}

QString PlainWorkCoverDraftFacade::toDesignJson(const WorkCoverDraft &draft) const {
    return json::toQString(draft.design.dump());
}

WorkCoverDraft PlainWorkCoverDraftFacade::fromDesignJson(const QString &designJson) const {
    const std::optional<Json> parsed = json::tryParse(designJson);
    // Only an object with a "pages" array is required; format and version are not compared, and an
    // empty array passes. Such a design has no current page, so withTitle() returns nothing and
    // renderPng() paints the default gradient without text.
    if (!parsed || !parsed->is_object() || !parsed->contains("pages") || !(*parsed)["pages"].is_array()) {
        throw AppException(QStringLiteral("cover_design_unreadable"), QStringLiteral("The cover design cannot be read"));
    }
    return WorkCoverDraft{*parsed};
}

std::optional<WorkCoverDraft> PlainWorkCoverDraftFacade::withTitle(const WorkCoverDraft &draft,
                                                                   const QString &title) const {
    WorkCoverDraft result = draft;
    Json *page = workCoverPage(result.design);
    Json *layer = page ? workCoverLayer(*page, "title") : nullptr;
    if (!layer || layer->value("type", std::string()) != "text") return std::nullopt;
    // Indexing creates a missing style as null, which the next line turns into an object so that
    // the size can be stored.
    Json &style = (*layer)["style"];
    if (!style.is_object()) style = Json::object();
    // The present size is the ceiling for the new fit: a title once shrunk to 20 does not grow
    // again when a shorter one replaces it.
    const std::optional<double> current =
        style.contains("fontSize") && style["fontSize"].is_number() ? std::optional(style["fontSize"].get<double>())
                                                                     : std::nullopt;
    const int width = int(workCoverNumber(result.design, "width", coverWidth));
    (*layer)["text"] = json::string(title);
    style["fontSize"] = fitTitleFontSize(title, current, width, workCoverNumber(style, "lineHeight", 1.1));
    return result;
}

WorkCoverDraft PlainWorkCoverDraftFacade::withBackgroundImage(const WorkCoverDraft &draft,
                                                              const QString &imagePath) const {
    WorkCoverDraft result = draft;
    // Only the path is stored, and the file is read at painting time. The gradient colours stay in
    // the design and are used when the image cannot be read.
    if (Json *page = workCoverPage(result.design)) (*page)["background"]["image"] = json::string(imagePath);
    return result;
}

double PlainWorkCoverDraftFacade::fitTitleFontSize(const QString &title, std::optional<double> currentSize, int width,
                                                   double lineHeight) {
    // Leaves 24 pixels free on each side, the same margins renderPng() uses: a width of 300 gives
    // 252. The minimum of 40 keeps the divisor below positive for very small widths.
    const double usable = std::max(40, width - 48);
    double size = currentSize.value_or(36);
    for (; size > 16; size -= 1) {
        const QFontMetricsF metrics(workCoverFont(size, true));
        // The line count is an estimate from the unwrapped width. At size 36 and line height 1.1,
        // a title 600 wide needs ceil(600 / 252) = 3 lines and 118.8 pixels of height, within the
        // 180 allowed, so 36 stays. One 800 wide would need 4 lines, so 35 is tried next.
        const double lines = std::ceil(metrics.horizontalAdvance(title) / usable);
        if (lines <= 3 && lines * size * lineHeight <= coverHeight * 0.45) break;
    }
    // Steps of one can pass the floor, as from 16.5 to 15.5, and a smaller starting size skips the
    // loop; both come back as 16. A title that fits at no size also gets 16.
    return std::max(16.0, size);
}

QByteArray PlainWorkCoverDraftFacade::renderPng(const WorkCoverDraft &draft) const {
    // A working copy, because the lookups need a mutable design and indexing a missing
    // "background" adds a null entry to it.
    Json design = draft.design;
    QImage image(coverWidth, coverHeight, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(1);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF bounds(0, 0, coverWidth, coverHeight);
    Json *page = workCoverPage(design);
    QColor top(workCoverPalettes[0][0]);
    QColor bottom(workCoverPalettes[0][1]);
    QImage background;
    if (page && (*page)["background"].is_object()) {
        const Json &fill = (*page)["background"];
        const auto colors = fill.find("colors");
        if (colors != fill.end() && colors->is_array() && colors->size() == 2 && (*colors)[0].is_string() &&
            (*colors)[1].is_string()) {
            top = QColor(json::toQString((*colors)[0].get<std::string>()));
            bottom = QColor(json::toQString((*colors)[1].get<std::string>()));
        }
        const auto path = fill.find("image");
        if (path != fill.end() && path->is_string()) {
            QImageReader reader(json::toQString(path->get<std::string>()));
            reader.setAllocationLimit(64);
            // A file that is missing, unreadable or above the allocation limit gives a null image,
            // which leads to the gradient below.
            background = reader.read();
        }
    }
    if (!background.isNull()) {
        const QImage scaled =
            background.scaled(coverWidth, coverHeight, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        // The picture is scaled to cover the whole area and centred, and what sticks out is cut
        // off. A 600 by 400 image keeps its size and starts at x = -150, losing 150 pixels on each
        // side.
        painter.drawImage(QPointF((coverWidth - scaled.width()) / 2.0, (coverHeight - scaled.height()) / 2.0), scaled);
        painter.fillRect(bounds, QColor(0, 0, 0, 70));
    } else {
        QLinearGradient gradient(bounds.topLeft(), bounds.bottomRight());
        // Each end falls back on its own, so one unreadable colour name does not discard the
        // other.
        gradient.setColorAt(0, top.isValid() ? top : QColor(workCoverPalettes[0][0]));
        gradient.setColorAt(1, bottom.isValid() ? bottom : QColor(workCoverPalettes[0][1]));
        painter.fillRect(bounds, gradient);
    }
    if (page) {
        painter.setPen(Qt::white);
        if (const Json *title = workCoverLayer(*page, "title"); title && title->value("type", std::string()) == "text") {
            const double size = workCoverNumber(title->value("style", Json::object()), "fontSize", 36);
            painter.setFont(workCoverFont(size, true));
            // The box is 180 pixels high, the same share of the cover that fitTitleFontSize()
            // allows; the two must change together or fitted titles may no longer fit.
            painter.drawText(QRectF(24, 64, coverWidth - 48, coverHeight * 0.45), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                             workCoverText(*title));
        }
        if (const Json *author = workCoverLayer(*page, "author"); author && author->value("type", std::string()) == "text") {
            painter.setFont(workCoverFont(workCoverNumber(author->value("style", Json::object()), "fontSize", 14), false));
            painter.drawText(QRectF(24, coverHeight - 72, coverWidth - 48, 40), Qt::AlignCenter | Qt::TextWordWrap,
                             workCoverText(*author));
        }
    }
    // Painting must end before the image is saved, so that the finished pixels are what gets
    // encoded.
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace inkvale
