// The scene-return store: where the player comes back into the city after an interior, kept across scene
// loads, with its position file in the data directory and the list of additive scenes to unload.
#pragma once

#include <string>
#include <vector>

#include "platform/core/reflection.h"

namespace game {

// The return point as the position file holds it.
struct PlayerData {
    static constexpr const char* kRecordName = "PlayerData";
    float x = 0, y = 0, z = 0;
    float r = 0;
    std::string l;
    static void describe(platform::RecordBuilder<PlayerData>& b);
};

class SaveSystem : public platform::Component {
  public:
    static platform::Ref<SaveSystem> instance;

    platform::Vec3 pos{0};
    bool saved = false;
    float rot = 0;
    float cam_rot = 0;
    std::string level;
    std::vector<std::string> scenesToUnload;
    bool is_wasted = false;

    void awake() override;
    void update() override;

    // `level` must be set first: the four interiors map to their fixed exit points.
    void setPos(const platform::Vec3& p);
    void setRot(float p);
    platform::Vec3 getPos() const { return pos; }
    float getRot() const { return rot; }
    float getCam_rot() const { return cam_rot; }
    void setLevel(std::string l) { level = std::move(l); }
    std::string getLevel() const { return level; }
    void setSaved(bool s) { saved = s; }
    bool isSaved() const { return saved; }
    void addSceneToUnload(std::string name) { scenesToUnload.push_back(std::move(name)); }
    void Save();
    void Load();

    // The recording steps every door and the city placement use: level, position, yaw, pending.
    void record(const std::string& destination, const platform::Transform& player);

    static std::string positionFile();
    static void describe(platform::TypeBuilder<SaveSystem>& b);
};

}  // namespace game
