// The assets that scene loads have made: textures, sounds and skins, one of each file however
// its path is written in a scene ("textures/a.png", "./textures/a.png", "x/../textures/a.png").
//
// Every runtime has one. Games that load the same scene in one process (the simulator's legs,
// the soak, the benchmarks, a match server's matches) can share one store, so each file is read
// and decoded once between them all:
//
//     auto assets = std::make_shared<engine::AssetStore>();
//     for (...) { app::GameOptions options; options.assets = assets; app::Game game(options); ... }
//
// A store keeps its assets for as long as any runtime holds it, so the handles a scene takes
// stay good. It may be shared by games in several threads.
#pragma once

#include "engine/core/Object.h"

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace engine {

class AssetStore {
public:
    // The asset stored under `key` (the file's full path with links resolved), or null.
    Object* find(const std::string& key) const {
        const std::lock_guard lock(mutex_);
        const auto it = assets_.find(key);
        return it == assets_.end() ? nullptr : it->second.get();
    }
    // Keeps `asset` under `key`; if another thread stored one there first, that one is kept and
    // returned instead.
    Object& add(const std::string& key, std::unique_ptr<Object> asset) {
        const std::lock_guard lock(mutex_);
        auto& slot = assets_[key];
        if (!slot) slot = std::move(asset);
        return *slot;
    }
    // Calls f(const Object&) for each asset, in key order.
    template <class F>
    void forEach(F f) const {
        const std::lock_guard lock(mutex_);
        for (const auto& [key, asset] : assets_) f(*asset);
    }
    size_t size() const {
        const std::lock_guard lock(mutex_);
        return assets_.size();
    }
    // Counts `bytes` more of decoded assets against `limit`; false, and nothing counted, when the
    // store's assets would come to more than that.
    bool reserve(size_t bytes, size_t limit) {
        const std::lock_guard lock(mutex_);
        if (bytes > limit || bytes_ > limit - bytes) return false;
        bytes_ += bytes;
        return true;
    }
    size_t bytes() const {
        const std::lock_guard lock(mutex_);
        return bytes_;
    }

private:
    mutable std::mutex mutex_;
    size_t bytes_ = 0;
    std::map<std::string, std::unique_ptr<Object>> assets_;
};

}  // namespace engine
