#pragma once

#include "app/shell/app_toast_service.h"

#include <QStringList>

namespace inkvale::test {

// A toast service that keeps the titles it was asked to show, with their styles and
// descriptions.
class RecordingToasts : public AppToastService {
public:
    QStringList shown;
    QList<AppToastStyle> styles;
    QList<std::optional<QString>> descriptions;

protected:
    void show(AppToastStyle style, const QString &title, const std::optional<QString> &description) override {
        shown << title;
        styles << style;
        descriptions << description;
    }
};

} // namespace inkvale::test
