#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class QWidget;

namespace inkvale {

// What the work page asks of the cover designer for one work: the AI cover flow and storing
// a picked image as the cover. Each reports its own failures to the author. Until the cover
// designer registers its own, the library's stand-in says the flow is not available yet.
class LibraryWorkCoverActions {
public:
    virtual ~LibraryWorkCoverActions() = default;
    virtual QCoro::Task<> openAi(QWidget *context, QString workId) = 0;
    virtual QCoro::Task<> importImage(QWidget *context, QString workId) = 0;
};

std::shared_ptr<LibraryWorkCoverActions> libraryWorkCoverActionsStandIn();

} // namespace inkvale
