#pragma once

#include "features/online_store/domain/online_store_work_item.h"

#include <functional>
#include <memory>

class QWidget;

namespace inkvale {

class OnlineStoreRepository;

// The store's three views the reading home frames, registered by the store pages. A missing
// builder leaves its place to the stand-in body.
struct ReadingHomeStoreViews {
    // The recommended works of one genre; it calls `onGenreChanged` to ask for another.
    std::function<QWidget *(std::shared_ptr<OnlineStoreRepository>, OnlineStoreGenre,
                            std::function<void(OnlineStoreGenre)> onGenreChanged)>
        entry;
    // Shows another genre in a view `entry` built.
    std::function<void(QWidget *entryView, OnlineStoreGenre)> setEntryGenre;
    // Followed authors and favourites.
    std::function<QWidget *(std::shared_ptr<OnlineStoreRepository>)> follow;
    // The reading history, its body only.
    std::function<QWidget *(std::shared_ptr<OnlineStoreRepository>)> history;
};

} // namespace inkvale
