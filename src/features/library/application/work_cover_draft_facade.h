#pragma once

#include "shared/data/json_support.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace inkvale {

class CoverLegacyCatalog;

// A cover design as the work pages pass it around; only the facade reads inside it.
struct WorkCoverDraft {
    Json design = Json::object();

    bool operator==(const WorkCoverDraft &) const = default;
};

// What the work pages need of cover designs: a default design for a title, one laid out
// after a random image template, the stored design text both ways, the title swapped in,
// a background image put behind, and the 300 by 400 picture saved with the design. The
// library registers the plain designs below until the cover designer provides its own.
class WorkCoverDraftFacade {
public:
    static constexpr int coverWidth = 300;
    static constexpr int coverHeight = 400;

    virtual ~WorkCoverDraftFacade() = default;

    // An empty author shows the fallback author name.
    virtual WorkCoverDraft defaultDraft(const QString &title, const QString &author,
                                        const QString &fallbackAuthorName) const = 0;
    // The default draft laid out after one of the image templates of the novel layouts,
    // picked at random; the default draft itself when there is none or the catalogue cannot
    // be read (logged).
    virtual QCoro::Task<WorkCoverDraft> randomImageTemplateDraft(QString title, QString fallbackAuthorName) = 0;
    virtual QString toDesignJson(const WorkCoverDraft &draft) const = 0;
    // Fails with AppException "cover_design_unreadable" for a design this version cannot read.
    virtual WorkCoverDraft fromDesignJson(const QString &designJson) const = 0;
    // The draft with the title in its title layer at a size that fits the cover; none when
    // the current page has no text layer "title" (the design is then kept as it is).
    virtual std::optional<WorkCoverDraft> withTitle(const WorkCoverDraft &draft, const QString &title) const = 0;
    virtual WorkCoverDraft withBackgroundImage(const WorkCoverDraft &draft, const QString &imagePath) const = 0;
    // Painted at 300 by 400, pixel ratio 1, as PNG.
    virtual QByteArray renderPng(const WorkCoverDraft &draft) const = 0;
};

// Plain covers: a two-colour gradient or a background image, the title in the upper half and
// the author at the foot.
class PlainWorkCoverDraftFacade final : public WorkCoverDraftFacade {
public:
    static inline const QString designFormat = QStringLiteral("inkvale-plain-cover");

    // The shared catalogue when none is given.
    explicit PlainWorkCoverDraftFacade(std::shared_ptr<CoverLegacyCatalog> catalog = nullptr);

    WorkCoverDraft defaultDraft(const QString &title, const QString &author,
                                const QString &fallbackAuthorName) const override;
    QCoro::Task<WorkCoverDraft> randomImageTemplateDraft(QString title, QString fallbackAuthorName) override;
    QString toDesignJson(const WorkCoverDraft &draft) const override;
    WorkCoverDraft fromDesignJson(const QString &designJson) const override;
    std::optional<WorkCoverDraft> withTitle(const WorkCoverDraft &draft, const QString &title) const override;
    WorkCoverDraft withBackgroundImage(const WorkCoverDraft &draft, const QString &imagePath) const override;
    QByteArray renderPng(const WorkCoverDraft &draft) const override;

    // The largest size, from the current one (36 without) down to 16, at which the title
    // fits the cover's width in at most three lines.
    static double fitTitleFontSize(const QString &title, std::optional<double> currentSize, int width,
                                   double lineHeight);

private:
    std::shared_ptr<CoverLegacyCatalog> _catalog;
};

} // namespace inkvale
