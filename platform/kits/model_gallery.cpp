#include "platform/kits/model_gallery.h"

#include <algorithm>

#include "platform/animation/animator.h"
#include "platform/core/content.h"
#include "platform/core/engine.h"
#include "platform/render/model.h"

namespace platform {

namespace {

// One state per clip; each plays twice, then fades into the next, round and round.
std::shared_ptr<AnimatorController> cycleOf(const ClipSet& clips, const std::string& modelName) {
    auto c = std::make_shared<AnimatorController>();
    AnimatorLayer layer;
    layer.name = "Base Layer";
    for (const AnimationClip& clip : clips.clips) {
        AnimatorState s;
        s.name = clip.name;
        s.length = std::max(clip.duration, 0.1f);
        s.rootFromClip =
            true;  // a gait's root stays over its place instead of walking off and back each loop
        StateMotion m;
        m.reference = modelName + "#" + clip.name;
        m.clip = loadClip(m.reference);
        s.motions.push_back(std::move(m));
        layer.states.push_back(std::move(s));
    }
    for (size_t i = 0; i < layer.states.size(); ++i) {
        AnimatorTransition t;
        t.from = static_cast<int>(i);
        t.to = static_cast<int>((i + 1) % layer.states.size());
        t.exitTime = 2.0f;
        t.duration = 0.25f;
        layer.transitions.push_back(t);
    }
    c->layers.push_back(std::move(layer));
    return c;
}

bool spins(const std::string& name) {
    return name.rfind("Wheel", 0) == 0 || name == "Rotor" || name == "TailRotor";
}

void spinBelow(Transform& t, float degrees) {
    for (Transform* c : t.children()) {
        const std::string& n = c->object().name;
        if (spins(n)) {
            // Wheels roll about their axle (x); the main rotor turns about y.
            const Vec3 axis = n == "Rotor" ? vec3::up : vec3::right;
            c->localRotation = c->localRotation * glm::angleAxis(glm::radians(degrees), axis);
        }
        spinBelow(*c, degrees);
    }
}

}  // namespace

void ModelGallery::describe(TypeBuilder<ModelGallery>& b) {
    b.field("spacing", &ModelGallery::spacing)
        .field("columns", &ModelGallery::columns)
        .field("spinSpeed", &ModelGallery::spinSpeed)
        .field("modelCount", &ModelGallery::modelCount);
}

void ModelGallery::start() {
    std::vector<std::string> names;
    for (const char* ext : {".glb", ".gltf"})
        for (const std::string& rel : content().list("models", ext))
            names.push_back(rel.substr(7, rel.size() - 7 - std::string(ext).size()));  // past "models/"
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    const int cols = std::max(columns, 1);
    for (size_t i = 0; i < names.size(); ++i) {
        // Named without the slash, so paths and scripts can address it ("Car-Chevrolet").
        std::string label = names[i];
        std::replace(label.begin(), label.end(), '/', '-');
        SceneObject& o = object().engine().createObject(label, &transform());
        o.transform().localPosition = {static_cast<float>(static_cast<int>(i) % cols) * spacing, 0,
                                       static_cast<float>(static_cast<int>(i) / cols) * spacing};
        o.transform().localRotation = glm::angleAxis(glm::radians(200.0f), vec3::up);  // turned to the street
        auto& model = o.addComponent<Model>();
        model.setModel("model:" + names[i]);
        ++modelCount;
        const ModelAsset* asset = model.asset();
        if (!asset || asset->clips->clips.empty()) continue;
        auto& animator = o.addComponent<Animator>();
        animator.applyRootMotion = false;  // in place: the rows stay rows
        animator.setController(AssetRef<AnimatorController>(cycleOf(*asset->clips, names[i])));
    }
}

void ModelGallery::update() { spinBelow(transform(), spinSpeed * object().engine().time().deltaTime); }

}  // namespace platform
