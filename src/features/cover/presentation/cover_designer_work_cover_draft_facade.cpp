/*
 * Implements the work pages' cover operations on top of the cover design model. A WorkCoverDraft
 * carries its design as JSON, so an operation on an existing draft reads it into a
 * CoverDesignDraft, lets the draft workflow or the painter's capture do the work, and wraps any
 * changed design as JSON again. Drafts passed in are left unchanged and results are new values.
 * The two coroutines take their arguments by value, because they can still be running after the
 * caller's own variables are gone.
 */
#include "features/cover/presentation/cover_designer_work_cover_draft_facade.h"

#include "app/diagnostics/app_diagnostics.h"
#include "shared/data/cover_legacy_catalog.h"
#include "features/cover/domain/cover_default_draft_factory.h"
#include "features/cover/domain/cover_draft_workflow.h"
#include "features/cover/domain/cover_json_coercion.h"
#include "features/cover/domain/cover_legacy_json_adapter.h"
#include "features/cover/presentation/cover_page_painter.h"
#include "shared/domain/app_exception.h"

#include <QPointer>
#include <QRandomGenerator>

namespace inkvale {

namespace {

CoverDesignDraft coverDraftOf(const WorkCoverDraft &draft) { return CoverLegacyJsonAdapter::fromJsonMap(draft.design); }
WorkCoverDraft workDraftOf(const CoverDesignDraft &draft) { return WorkCoverDraft{draft.toJson()}; }

// The first layer with the id decides, even if its text is not a string, which gives empty text.
// The font size is written only when the layer has one, so the caller's preset value serves as the
// default.
QString plainLayerText(const Json &layers, const char *id, double *fontSize) {
    if (!layers.is_array()) return {};
    for (const Json &layer : layers) {
        if (jsonMember(layer, "id") != Json(id)) continue;
        if (const std::optional<double> size = asDouble(jsonMember(jsonMember(layer, "style"), "fontSize"))) *fontSize = *size;
        const Json &text = jsonMember(layer, "text");
        return text.is_string() ? json::toQString(text.get<std::string>()) : QString();
    }
    return {};
}

} // namespace

CoverDesignerWorkCoverDraftFacade::CoverDesignerWorkCoverDraftFacade(std::shared_ptr<CoverLegacyCatalog> catalog)
    : _catalog(catalog ? std::move(catalog) : std::make_shared<CoverLegacyCatalog>()), _owner(std::make_unique<QObject>()) {}

CoverDesignerWorkCoverDraftFacade::~CoverDesignerWorkCoverDraftFacade() = default;

WorkCoverDraft CoverDesignerWorkCoverDraftFacade::defaultDraft(const QString &title, const QString &author,
                                                               const QString &fallbackAuthorName) const {
    // The factory takes the author before the title, the reverse of this method; both are strings,
    // so the compiler would not notice a swap.
    return workDraftOf(CoverDefaultDraftFactory::create(author, title, fallbackAuthorName));
}

QCoro::Task<WorkCoverDraft> CoverDesignerWorkCoverDraftFacade::randomImageTemplateDraft(QString title,
                                                                                       QString fallbackAuthorName) {
    const CoverDesignDraft base = CoverDefaultDraftFactory::create(QString(), title, fallbackAuthorName);
    // This copy keeps the catalogue alive through the wait even if the facade is destroyed
    // meanwhile. No member is used after the wait.
    const std::shared_ptr<CoverLegacyCatalog> catalog = _catalog;
    QList<Json> templates;
    try {
        for (const CoverLegacyCatalogItem &item : co_await catalog->loadNovelLayouts()) {
            if (jsonMember(item.data, "templateKind") == Json("image")) templates.append(item.data);
        }
    } catch (const std::exception &error) {
        AppDiagnostics::log(QStringLiteral("CoverDesignerWorkCoverDraftFacade: cover templates could not be read, using the default cover: ") +
                            QString::fromUtf8(error.what()));
        // A failure part way through may leave some templates collected; clearing them makes every
        // caught error lead to the default cover.
        templates.clear();
    }
    if (templates.isEmpty()) co_return workDraftOf(base);
    // The upper bound is exclusive, so the index runs from 0 to size - 1, and the empty list must
    // have been handled before this.
    const Json &picked = templates.at(qsizetype(QRandomGenerator::global()->bounded(quint32(templates.size()))));
    co_return workDraftOf(CoverDraftWorkflow::applyNovelTemplate(base, picked));
}

QString CoverDesignerWorkCoverDraftFacade::toDesignJson(const WorkCoverDraft &draft) const {
    return CoverLegacyJsonAdapter::toJsonString(coverDraftOf(draft));
}

Json CoverDesignerWorkCoverDraftFacade::convertPlainDesign(const Json &plain) {
    const Json &pages = jsonMember(plain, "pages");
    // Held by value because the fallback object is a temporary; the layers and background
    // references below point into this copy.
    const Json page = pages.is_array() && !pages.empty() ? pages.at(0) : Json::object();
    const Json &layers = jsonMember(page, "layers");
    double titleSize = 36;
    double authorSize = 14;
    const QString title = plainLayerText(layers, "title", &titleSize);
    const QString author = plainLayerText(layers, "author", &authorSize);
    CoverDesignDraft draft = CoverDefaultDraftFactory::create(author, title, author);
    Json json = draft.toJson();
    // The sizes and the white fill are set in the JSON form and then read back into the draft.
    // This has to come before the background step, which builds on that draft.
    Json &cover = json["currentCover"];
    cover["title"]["style"]["fontSize"] = titleSize;
    cover["title"]["style"]["fill"] = "#FFFFFF";
    cover["author"]["style"]["fontSize"] = authorSize;
    cover["author"]["style"]["fill"] = "#FFFFFF";
    draft = CoverLegacyJsonAdapter::fromJsonMap(json);
    const Json &background = jsonMember(page, "background");
    const Json &image = jsonMember(background, "image");
    const Json &colors = jsonMember(background, "colors");
    // A non-empty picture path wins over colours. The type test must come first, since get_ref
    // throws on anything but a string.
    if (image.is_string() && !image.get_ref<const std::string &>().empty()) {
        draft = CoverDraftWorkflow::applyBackgroundImage(draft, json::toQString(image.get<std::string>()));
    } else if (colors.is_array() && colors.size() == 2 && colors.at(0).is_string() && colors.at(1).is_string()) {
        GradientPreset preset;
        preset.id = QStringLiteral("plain");
        GradientLayerData layer;
        layer.gradientType = QStringLiteral("linear");
        layer.colors = {json::toQString(colors.at(0).get<std::string>()), json::toQString(colors.at(1).get<std::string>())};
        // By the rule in coverLinearEnds, 45 degrees runs from the top left towards the bottom
        // right.
        layer.angle = 45.0;
        preset.gradients = {layer};
        draft = CoverDraftWorkflow::applyGradientPreset(draft, preset);
    }
    return draft.toJson();
}

WorkCoverDraft CoverDesignerWorkCoverDraftFacade::fromDesignJson(const QString &designJson) const {
    CoverDesignDraft draft;
    try {
        draft = CoverLegacyJsonAdapter::fromJsonString(designJson);
    } catch (const AppException &error) {
        throw AppException(QStringLiteral("cover_design_unreadable"),
                           QStringLiteral("The cover design cannot be read: ") + error.message());
    }
    // The plain format is recognised only after parsing, by its marker in rawExtra. The conversion
    // then reads "pages" from draft.toJson(), so it depends on the draft writing out the fields it
    // was read with.
    if (draft.rawExtra.is_object() && jsonMember(draft.rawExtra, "format") == json::string(plainDesignFormat)) {
        return WorkCoverDraft{convertPlainDesign(draft.toJson())};
    }
    return workDraftOf(draft);
}

std::optional<WorkCoverDraft> CoverDesignerWorkCoverDraftFacade::withTitle(const WorkCoverDraft &draft,
                                                                          const QString &title) const {
    const CoverDesignDraft cover = coverDraftOf(draft);
    const CoverPageModel *page = coverCurrentPage(cover);
    // None tells the caller that there is no title text to refit.
    if (!page || !page->title || !page->title->textItem()) return std::nullopt;
    const Json &style = page->title->style;
    // Each side falls back to the CoverSpec size on its own, so a design with only a usable width
    // keeps that width.
    const QSizeF box(cover.design ? coverPositiveSide(cover.design->width).value_or(CoverSpec::width) : CoverSpec::width,
                     cover.design ? coverPositiveSide(cover.design->height).value_or(CoverSpec::height) : CoverSpec::height);
    const Json &preset = jsonMember(style, "layoutPreset");
    // The height goes before the width here, unlike in QSizeF. The size is computed from the new
    // title, then stored together with it.
    const double size = CoverDefaultDraftFactory::calcTitleFontSizeForBounds(
        title, asDouble(jsonMember(style, "fontSize")), box.height(), box.width(),
        preset.is_string() ? json::toQString(preset.get<std::string>()) : QStringLiteral("horizontal"),
        asDouble(jsonMember(style, "lineHeight")).value_or(1.1));
    return workDraftOf(CoverDraftWorkflow::updateNodeText(cover, QStringLiteral("title"), title, size));
}

WorkCoverDraft CoverDesignerWorkCoverDraftFacade::withBackgroundImage(const WorkCoverDraft &draft,
                                                                     const QString &imagePath) const {
    return workDraftOf(CoverDraftWorkflow::applyBackgroundImage(coverDraftOf(draft), imagePath));
}

QCoro::Task<QByteArray> CoverDesignerWorkCoverDraftFacade::renderPng(WorkCoverDraft draft) {
    const CoverDesignDraft cover = coverDraftOf(draft);
    // The wait must come before the capture, or pictures still loading could be absent from the
    // PNG. The QPointer turns null when the facade and its _owner are destroyed, and nothing after
    // the wait touches a member.
    co_await CoverStaticPreviewCapture::waitForResourcesReady(cover, QPointer<QObject>(_owner.get()));
    co_return CoverStaticPreviewCapture::capturePngBytes(cover, 1.0);
}

} // namespace inkvale
