// Assets named by kind and name in files ("clip:coin", "anim:player_general", "mat:road"), loaded once by the
// loader that the owning layer registers for the kind.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace platform {

class Asset {
  public:
    virtual ~Asset() = default;
    const std::string& key() const { return key_; }

  private:
    friend class Assets;
    std::string key_;
};

class AssetError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class Assets {
  public:
    using Loader = std::function<std::shared_ptr<Asset>(const std::string& name)>;
    // Held for the whole run, or only while something uses it: large assets that come and go with streamed
    // scenes (the city's district meshes) are read again when they come back rather than kept.
    enum class Keep { always, whileUsed };
    static Assets& instance();
    void addLoader(const std::string& kind, Loader loader, Keep keep = Keep::always);
    // "kind:name"; throws AssetError naming the key when there is no loader or the loader fails.
    std::shared_ptr<Asset> load(const std::string& key);
    // Forgets loaded assets (content folders changed); loaders stay.
    void clearCache() { cache_.clear(); }

  private:
    struct Kind {
        Loader load;
        Keep keep;
    };
    struct Cached {
        std::shared_ptr<Asset> held;  // empty for assets kept while used
        std::weak_ptr<Asset> used;
    };
    std::unordered_map<std::string, Kind> loaders_;
    std::unordered_map<std::string, Cached> cache_;
};

// A typed handle to an asset; T names its kind in `static constexpr const char* kKind`.
template <class T>
class AssetRef {
  public:
    AssetRef() = default;
    explicit AssetRef(std::shared_ptr<const T> p) : ptr_(std::move(p)) {}
    static AssetRef load(const std::string& key) {
        std::string prefix = std::string(T::kKind) + ":";
        if (key.rfind(prefix, 0) != 0)
            throw AssetError("expected a \"" + prefix + "\" asset, got \"" + key + "\"");
        auto a = std::dynamic_pointer_cast<const T>(Assets::instance().load(key));
        if (!a) throw AssetError("asset \"" + key + "\" is not a " + T::kKind);
        return AssetRef(std::move(a));
    }
    const T* get() const { return ptr_.get(); }
    const T* operator->() const { return ptr_.get(); }
    const T& operator*() const { return *ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }
    const std::string& key() const { return ptr_->key(); }
    bool operator==(const AssetRef& o) const { return ptr_ == o.ptr_; }

  private:
    std::shared_ptr<const T> ptr_;
};

}  // namespace platform
