#pragma once

#include "app/platform/ui_task.h"
#include "features/submission/domain/submission_records.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace inkvale {

class AppUrlLauncher;
class SharedFeatureScaffold;
class SubmissionRepository;

// A reviewer's reading of a submitted manuscript, chapter by chapter. The chapters come from
// the submission's snapshot when it carries them, else from one download of the package,
// started when the page is made. The manuscript is another user's: its Markdown is shown
// without HTML, no picture or file is loaded, and only web links open, in the browser.
class SubmissionReadingPreviewPage : public QWidget {
    Q_OBJECT
public:
    enum class State { loading, failed, shown };

    // `launcher` opens web links; without one the application's is used.
    SubmissionReadingPreviewPage(SubmissionItem item, std::shared_ptr<SubmissionRepository> repository,
                                 std::shared_ptr<AppUrlLauncher> launcher = nullptr, QWidget *parent = nullptr);
    ~SubmissionReadingPreviewPage() override;

    State state() const { return _state; }
    // Whether the page asked the repository for the manuscript.
    bool downloads() const { return _downloads; }
    // The app bar's title.
    QString title() const { return _title; }

    struct Chapter {
        // Trimmed; empty when the unit has none.
        QString title;
        // The Markdown body; empty when the unit has none.
        QString body;
    };
    // The revision of a snapshot: the first of "publishedRevision", "revision" and
    // "readRevision" that is present; its object units in order (none when it is not an object).
    static QList<Chapter> chaptersOf(const Json &snapshot);
    // Whether that revision is an object whose "units" is a non-empty list.
    static bool carriesUnits(const Json &snapshot);
    // The snapshot's title when it is a non-blank text, else the work's title.
    static QString titleOf(const Json &snapshot, const SubmissionItem &item);
    // What a click on a link in the manuscript may open: an http or https address with a host.
    static bool opensLink(const QString &target);

private:
    UiTask<> _download();
    void _render();
    QWidget *_chapterList(const QList<Chapter> &chapters);
    void _openLink(const QString &target);

    SubmissionItem _item;
    std::shared_ptr<SubmissionRepository> _repository;
    std::shared_ptr<AppUrlLauncher> _launcher;
    SharedFeatureScaffold *_scaffold = nullptr;
    State _state = State::shown;
    bool _downloads = false;
    // The downloaded snapshot; none while loading, on failure, or when there was nothing.
    std::optional<Json> _downloaded;
    QString _title;
};

} // namespace inkvale
