#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

namespace inkvale {

class AppSheetFrame;

// Tells the author the cloud storage is full and offers to open the cloud space to clean it up.
class StorageQuotaExceededContent : public QWidget {
    Q_OBJECT
public:
    explicit StorageQuotaExceededContent(AppSheetFrame &frame, QWidget *parent = nullptr);
};

// Completes when the dialog has closed; "clean up" then opens the route "cloud-space".
QCoro::Task<> showStorageQuotaExceededDialog(QWidget *context);

} // namespace inkvale
