// The model gallery lays out every model of the content with its clips playing in turn.
#include <gtest/gtest.h>

#include "platform/animation/animator.h"
#include "platform/core/content.h"
#include "platform/kits/model_gallery.h"
#include "platform/kits/register_kits.h"
#include "platform/render/model.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/gltf_fixture.h"

namespace {

using namespace platform;

class ModelGalleryTest : public testing_support::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        registerKitsTypes();
        // The models are written before the content root points at their directory, and the cache
        // is cleared last so that no asset loaded from the former roots is served.
        testing_support::writeArmModel(extra_.path());
        testing_support::writeFigureModel(extra_.path());
        content().setRoots({extra_.path()});
        Assets::instance().clearCache();
    }
    void TearDown() override {
        // The engine goes first, then the shared content roots are put back for later tests.
        EngineTest::TearDown();
        content().setRoots({MARROWVALE_CONTENT_DIR});
        Assets::instance().clearCache();
    }
    testing_support::TempDir extra_;
};

TEST_F(ModelGalleryTest, EveryModelStandsInARowAndPlaysEachOfItsClipsInTurn) {
    auto& gallery = engine().createObject("Gallery").addComponent<ModelGallery>();
    gallery.spacing = 4;
    frames(1);
    EXPECT_EQ(gallery.modelCount, 2);
    Transform* arm = gallery.transform().find("Test-Arm");
    Transform* figure = gallery.transform().find("Test-Figure");
    ASSERT_NE(arm, nullptr);
    ASSERT_NE(figure, nullptr);
    EXPECT_EQ(arm->localPosition, Vec3(0));
    // Models stand one spacing apart along x, starting at the gallery's own origin.
    EXPECT_EQ(figure->localPosition, Vec3(4, 0, 0));
    EXPECT_NE(arm->find("Root/Hips/Spine"), nullptr);

    // Each of the arm's 1 s clips plays twice, then the next one: bend, twist, walk, and round again.
    auto* a = arm->object().getComponent<Animator>();
    ASSERT_NE(a, nullptr);
    std::vector<std::string> seen;
    // Seven seconds at 60 frames each: two seconds a clip puts the changes near 2, 4 and 6 s, so
    // the last second shows the first clip again. Only changes of state are recorded.
    for (int i = 0; i < 7 * 60; ++i) {
        if (seen.empty() || seen.back() != a->currentStateName()) seen.push_back(a->currentStateName());
        frames(1);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"bend", "twist", "walk", "bend"}));
}

}  // namespace
