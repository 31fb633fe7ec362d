#pragma once

#include "app/shell/app_toast_service.h"

#include <QStringList>

namespace inkvale::test {

// A toast service that keeps the titles it was asked to show.
class RecordingToasts : public AppToastService {
public:
    QStringList shown;

protected:
    void show(AppToastStyle, const QString &title, const std::optional<QString> &) override { shown << title; }
};

} // namespace inkvale::test
