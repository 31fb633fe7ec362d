#pragma once

#include "app/platform/ui_task.h"
#include "features/story/domain/plumet_types.h"
#include "features/story/domain/plumet_work.h"
#include "shared/presentation/shared_fill_picture.h"
#include "shared/presentation/shared_ink_box.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace inkvale {

class StoryWorkspaceRepository;

// The works the author may submit: the active ones (neither archived nor in the trash), most
// recently changed first, that have a published version. Every version is asked at once.
QCoro::Task<QList<PlumetWork>> communitySubmittableWorks(std::shared_ptr<StoryWorkspaceRepository> repository);

// The genre's stand-in cover of the picker: the genre colour at 15 % with its glyph.
class CommunityPickerCoverFallback : public QWidget {
    Q_OBJECT
public:
    explicit CommunityPickerCoverFallback(PlumetGenre genre, QWidget *parent = nullptr);
    PlumetGenre genre() const { return _genre; }
    static QColor colorOf(PlumetGenre genre);
    static QString glyphOf(PlumetGenre genre);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PlumetGenre _genre;
};

// A local work's cover in the picker: its stored thumbnail, else the genre's stand-in.
class CommunityPickerWorkCover : public QWidget {
    Q_OBJECT
public:
    CommunityPickerWorkCover(const PlumetWork &work, std::shared_ptr<StoryWorkspaceRepository> repository,
                             QWidget *parent = nullptr);

    // The stand-in while nothing else is shown.
    CommunityPickerCoverFallback *fallback() const { return _fallback; }
    bool showsThumbnail() const { return _picture->hasImage(); }
    SharedFillPicture *picture() const { return _picture; }
    bool isReading() const { return _reading; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    UiTask<> _readThumbnail(std::shared_ptr<StoryWorkspaceRepository> repository, QString workId);
    void _showFallback();

    PlumetGenre _genre;
    CommunityPickerCoverFallback *_fallback = nullptr;
    SharedFillPicture *_picture;
    bool _reading = false;
};

// One work of the picker ("picker-work-<id>"): cover, title, summary and chapter progress.
class CommunityPickerWorkCard : public SharedInkBox {
    Q_OBJECT
public:
    CommunityPickerWorkCard(const PlumetWork &work, std::shared_ptr<StoryWorkspaceRepository> repository,
                            QWidget *parent = nullptr);
    CommunityPickerWorkCover *cover() const { return _cover; }

private:
    CommunityPickerWorkCover *_cover = nullptr;
};

// The picker sheet; the chosen work's id, or nothing when dismissed.
QCoro::Task<std::optional<QString>> showCommunitySubmitWorkPicker(QWidget *context, QList<PlumetWork> works,
                                                                  std::shared_ptr<StoryWorkspaceRepository> repository);

} // namespace inkvale
