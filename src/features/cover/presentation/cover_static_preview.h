#pragma once

#include "features/cover/domain/cover_design_document.h"

#include <QSet>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace inkvale {

// A draft's current page as a fixed picture: contained in the widget, transparent around it.
// Pictures not resolved yet are loaded and the page repaints as each arrives.
class CoverStaticPreview : public QWidget {
    Q_OBJECT
public:
    explicit CoverStaticPreview(CoverDesignDraft draft = {}, QWidget *parent = nullptr);

    const CoverDesignDraft &draft() const { return _draft; }
    void setDraft(CoverDesignDraft draft);
    // The page rectangle inside the widget.
    QRectF pageRect() const;

signals:
    void imageArrived();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static QCoro::Task<> _load(QPointer<CoverStaticPreview> self, QString source);
    void _startMissingLoads();

    CoverDesignDraft _draft;
    QSet<QString> _loading;
};

} // namespace inkvale
