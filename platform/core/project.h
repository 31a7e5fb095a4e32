// The project's settings from content/project.json: layers and their collision matrix, input axes, and the
// named settings (URLs, ad and games-services identifiers) that are configuration rather than code.
#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace platform {

class ProjectSettings {
  public:
    static ProjectSettings& instance();
    // Reads content/project.json from the content folders; throws naming the file on a malformed one.
    void load();
    void loadJson(const nlohmann::json& j, const std::string& source);

    // -1 for an unknown name.
    int layer(const std::string& name) const;
    const std::string& layerName(int layer) const { return layers_.at(static_cast<size_t>(layer)); }
    bool layersCollide(int a, int b) const { return (collides_[a & 31] >> (b & 31)) & 1u; }
    uint32_t collisionMask(int layer) const { return collides_[layer & 31]; }
    void setLayersCollide(int a, int b, bool on);

    const nlohmann::json& inputAxes() const { return axes_; }
    // A named setting; `fallback` when the project does not set it.
    const nlohmann::json& setting(const std::string& key) const;
    std::string settingString(const std::string& key, const std::string& fallback = "") const;
    void setSetting(const std::string& key, nlohmann::json value) { settings_[key] = std::move(value); }
    const nlohmann::json& settings() const { return settings_; }

  private:
    ProjectSettings();
    void reset();
    std::array<std::string, 32> layers_;
    std::array<uint32_t, 32> collides_;
    nlohmann::json axes_ = nlohmann::json::array();
    nlohmann::json settings_ = nlohmann::json::object();
};

inline ProjectSettings& project() { return ProjectSettings::instance(); }

}  // namespace platform
