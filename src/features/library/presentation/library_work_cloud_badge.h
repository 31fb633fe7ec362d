#pragma once

#include "app/platform/ui_task.h"
#include "features/cloud_backup/domain/cloud_backup_work_state.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QLabel;

namespace inkvale {

class CloudBackupStateStore;

// What a work's backup state says at a glance; none for a work that is not backed up.
enum class LibraryWorkCloudStatus { paused, backedUp, pending };
std::optional<LibraryWorkCloudStatus> libraryWorkCloudStatus(const std::optional<CloudBackupWorkState> &state);

// The small backup status beside the work's title: an icon and a word in the status colour,
// with the detail in its tooltip. Hidden while the state is read, when the read fails, and
// for a work without backup.
class LibraryWorkCloudBadge : public QWidget {
    Q_OBJECT
public:
    LibraryWorkCloudBadge(std::shared_ptr<CloudBackupStateStore> store, QString userId, QString workId,
                          QWidget *parent = nullptr);

    const QString &userId() const { return _userId; }
    std::optional<LibraryWorkCloudStatus> status() const { return _status; }
    QLabel *label() const { return _label; }
    // Reads the state again and shows what it says.
    UiTask<> refresh();
    // "yyyy/M/d HH:mm" in Chinese, else the locale's numeric date with a four-digit year.
    static QString successTime(const QDateTime &instant, bool chinese);

private:
    void _show(const std::optional<CloudBackupWorkState> &state);
    void _paint();

    std::shared_ptr<CloudBackupStateStore> _store;
    QString _userId;
    QString _workId;
    std::optional<LibraryWorkCloudStatus> _status;
    int _generation = 0;
    QLabel *_icon = nullptr;
    QLabel *_label = nullptr;
};

} // namespace inkvale
