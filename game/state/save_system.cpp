/*
 * Holds one return point (position, yaw, camera yaw and destination name) and moves it to and from
 * a file on demand. The usual way in is record(), which sets the destination before the position
 * and yaw, because both are looked up by that name among the fixed exits. Save writes the point as
 * one record, and Load reads it back and raises the saved flag. Apart from that, scene names
 * queued by other code are unloaded on the next update.
 */
#include "game/state/save_system.h"

#include <filesystem>

#include "platform/core/engine.h"
#include "platform/scene/kept_instance.h"
#include "platform/scene/scene_manager.h"
#include "platform/storage/data_directory.h"
#include "platform/storage/record_file.h"

namespace game {

platform::Ref<SaveSystem> SaveSystem::instance;

namespace {

struct ExitPoint {
    const char* level;
    platform::Vec3 pos;
    float yaw;
};

constexpr ExitPoint kExits[] = {{"ToHome", {510.0f, 20.187f, 298.43f}, -27.0f},
                                {"ToGarage", {-737.65f, 20.58f, 229.37f}, 6.0f},
                                {"ToPolice", {679.2f, 20.197f, 561.9f}, -121.2f},
                                {"ToExam", {-698.17f, 20.0f, 205.39f}, -80.0f}};

// Null means that the destination has no fixed exit; setPos and setRot then work from the values
// they were given.
const ExitPoint* exitFor(const std::string& level) {
    for (const ExitPoint& e : kExits)
        if (level == e.level) return &e;
    return nullptr;
}

}  // namespace

void PlayerData::describe(platform::RecordBuilder<PlayerData>& b) {
    b.field("x", &PlayerData::x);
    b.field("y", &PlayerData::y);
    b.field("z", &PlayerData::z);
    b.field("r", &PlayerData::r);
    b.field("l", &PlayerData::l);
}

void SaveSystem::describe(platform::TypeBuilder<SaveSystem>& b) {
    b.field("pos", &SaveSystem::pos);
    b.field("saved", &SaveSystem::saved);
    b.field("rot", &SaveSystem::rot);
    b.field("cam_rot", &SaveSystem::cam_rot);
    b.field("level", &SaveSystem::level);
    b.field("scenesToUnload", &SaveSystem::scenesToUnload);
    b.field("is_wasted", &SaveSystem::is_wasted);
    b.action("setRot", &SaveSystem::setRot);
    b.action("setLevel", &SaveSystem::setLevel);
    b.action("setSaved", &SaveSystem::setSaved);
    b.action("addSceneToUnload", &SaveSystem::addSceneToUnload);
    b.action("Save", &SaveSystem::Save);
    b.action("Load", &SaveSystem::Load);
    b.staticField("instance", &SaveSystem::instance);
}

void SaveSystem::awake() { platform::keepFirstInstance(*this, instance); }

void SaveSystem::update() {
    if (scenesToUnload.empty()) return;
    auto& scenes = platform::SceneManager::of(object().engine());
    // The list is emptied in the same frame, so each queued entry is asked for once.
    for (const std::string& name : scenesToUnload) scenes.unloadSceneAsync(name);
    scenesToUnload.clear();
}

// Without a fixed exit the point lies 2 units along x from the given one: (10, 0, 5) becomes (12,
// 0, 5).
void SaveSystem::setPos(const platform::Vec3& p) {
    if (const ExitPoint* e = exitFor(level))
        pos = e->pos;
    else
        pos = {p.x + 2.0f, p.y, p.z};
}

// Turns the given yaw by half a circle, so the player comes back facing the other way: 30 becomes
// 210. The sum is not wrapped, so 270 gives 450. A fixed exit's yaw replaces it.
void SaveSystem::setRot(float p) {
    float r = p + 180.0f;
    if (const ExitPoint* e = exitFor(level)) r = e->yaw;
    rot = r;
    cam_rot = r;
}

void SaveSystem::record(const std::string& destination, const platform::Transform& player) {
    level = destination;
    setPos(player.position());
    setRot(player.eulerAngles().y);
    saved = true;
}

std::string SaveSystem::positionFile() { return platform::dataDirectory().string() + "/playerInfo.dat"; }

void SaveSystem::Save() {
    platform::writeRecord(positionFile(), PlayerData{pos.x, pos.y, pos.z, rot, level});
}

void SaveSystem::Load() {
    std::string file = positionFile();
    // With no file only the flag changes; the point in memory keeps its values.
    if (!std::filesystem::exists(file)) {
        saved = false;
        return;
    }
    // Throws the record file's error for a file that is not a PlayerData, before any field changes.
    PlayerData d = platform::readRecord<PlayerData>(file);
    if (d.l == "xxHome")
        pos = {841.2722f, 1.210763f, 170.8203f};
    else
        pos = {d.x + 2.0f, d.y, d.z};
    rot = d.r;
    saved = true;
}

}  // namespace game
