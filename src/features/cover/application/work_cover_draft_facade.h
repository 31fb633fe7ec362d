#pragma once

#include "shared/data/json_support.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace inkvale {

// A cover design as the work pages pass it around; only the facade reads inside it.
struct WorkCoverDraft {
    Json design = Json::object();

    bool operator==(const WorkCoverDraft &) const = default;
};

// What the work pages need of cover designs: a default design for a title, one laid out
// after a random image template, the stored design text both ways, the title swapped in,
// a background image put behind, and the 300 by 400 picture saved with the design. The cover
// designer provides it.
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
    // Painted at 300 by 400, pixel ratio 1, as PNG, once its pictures are there (or their
    // bounded wait ran out).
    virtual QCoro::Task<QByteArray> renderPng(WorkCoverDraft draft) = 0;
};

} // namespace inkvale
