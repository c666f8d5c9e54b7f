// Assets named by resource path inside the data folder: settings, templates, sky
// materials, fonts, tables. Each asset type T provides
//   static std::shared_ptr<T> LoadAsset(const std::string& path, std::string& error);
// and is loaded once and kept for the application's life.
#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace Dravik {

bool AssetPathIsValid(const std::string& path, std::string& error);

template <class T>
class AssetCache {
public:
    // Loads on first use; throws std::runtime_error with the loader's message on failure.
    static std::shared_ptr<T> Get(const std::string& path) {
        auto& map = Map();
        if (auto it = map.find(path); it != map.end()) return it->second;
        std::string error;
        std::shared_ptr<T> loaded = T::LoadAsset(path, error);
        if (!loaded) throw std::runtime_error(error.empty() ? "cannot load asset \"" + path + "\"" : error);
        map[path] = loaded;
        return loaded;
    }
    static void Clear() { Map().clear(); }

private:
    static std::map<std::string, std::shared_ptr<T>>& Map() {
        static std::map<std::string, std::shared_ptr<T>> map;
        return map;
    }
};

template <class T>
class Asset {
public:
    Asset() = default;
    explicit Asset(std::string path) : path_(std::move(path)) {}
    // An asset already at hand under its path (content held in memory, not the file's).
    Asset(std::string path, std::shared_ptr<T> loaded) : path_(std::move(path)), loaded_(std::move(loaded)) {}
    const std::string& Path() const { return path_; }
    bool Empty() const { return path_.empty(); }
    // The loaded asset (loaded on first call); throws if it cannot be loaded.
    std::shared_ptr<T> Get() const {
        if (!loaded_ && !path_.empty()) loaded_ = AssetCache<T>::Get(path_);
        return loaded_;
    }

private:
    std::string path_;
    mutable std::shared_ptr<T> loaded_;
};

} // namespace Dravik
