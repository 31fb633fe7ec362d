#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace inkvale {

class StoryWorkspaceRepository;

// The background picture file of a work's stored cover, read into the session picture cache
// so a page shows it at once. None without cover storage, without the file, or when the file
// is too large or no picture; a failure is logged with the caller's name and gives none.
QCoro::Task<std::optional<QString>> coverWarmStoredBackground(std::shared_ptr<StoryWorkspaceRepository> repository,
                                                               QString workId, QString coverId, QString caller);

// A flat cover (one picture, no design) has no background file: its cover picture is written
// there (the cover's own picture file) and warmed. The absolute path, or none as above.
QCoro::Task<std::optional<QString>> coverFlatCoverBackground(std::shared_ptr<StoryWorkspaceRepository> repository,
                                                              QString workId, QString coverId, QString caller);

} // namespace inkvale
