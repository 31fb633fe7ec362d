#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class QWidget;

namespace inkvale {

// What the work page asks of the cover designer for one work: the AI cover flow and storing
// a picked image as the cover. Each reports its own failures to the author.
class LibraryWorkCoverActions {
public:
    virtual ~LibraryWorkCoverActions() = default;
    virtual QCoro::Task<> openAi(QWidget *context, QString workId) = 0;
    virtual QCoro::Task<> importImage(QWidget *context, QString workId) = 0;
};

struct CoverActionServices;

// The cover designer's coordinator, one per action, on these services.
std::shared_ptr<LibraryWorkCoverActions> libraryWorkCoverActions(CoverActionServices services);

} // namespace inkvale
