#include "platform/app/saving_notice.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/storage/data_directory.h"
#include "platform/ui/ui_system.h"
#include "tests/support/engine_fixture.h"

using namespace platform;

namespace {

class SavingNoticeTest : public testing_support::EngineTest {
  protected:
    bool overlayShows(const std::string& text) {
        for (const UiDrawItem& item : engine().requireSystem<UiSystem>().overlay())
            if (item.text.find(text) != std::string::npos) return true;
        return false;
    }
};

// The player is told once, on screen and for a few seconds, when progress cannot be saved; a game that
// saves fine shows nothing.
TEST_F(SavingNoticeTest, ShowsOnceWhyProgressCannotBeSaved) {
    engine().requireSystem<UiSystem>();
    addSavingNotice(engine());
    seconds(1);
    EXPECT_FALSE(overlayShows("Progress cannot be saved"));

    testing_support::TempDir scratch;
    std::ofstream(scratch.path() / "file") << "x";
    setDataDirectory(scratch.path() / "file");  // a data folder that cannot be one
    frames(1);
    EXPECT_TRUE(overlayShows("Progress cannot be saved: the save folder cannot be used"));
    engine().time().timeScale = 0;
    seconds(SavingNotice::kShownSeconds + 1);
    EXPECT_FALSE(overlayShows("Progress cannot be saved"));
    EXPECT_EQ(engine().log().count("saving: Progress cannot be saved"), 1);
    setDataDirectory({});
}

}  // namespace
