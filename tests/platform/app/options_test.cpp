#include <gtest/gtest.h>

#include "platform/app/options.h"

using namespace platform;

TEST(OptionsTest, ReadsEveryOption) {
    ProgramOptions o =
        parseOptions({"--headless", "--scene", "City", "--data-dir", "/tmp/x", "--seed", "7", "--frames",
                      "10", "--size", "800x600", "--fullscreen", "--services", "scripted"});
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.scene, "City");
    EXPECT_EQ(o.dataDir->string(), "/tmp/x");
    EXPECT_EQ(o.seed, 7u);
    EXPECT_EQ(*o.frames, 10);
    EXPECT_EQ(o.width, 800);
    EXPECT_EQ(o.height, 600);
    EXPECT_TRUE(o.fullscreen);
    EXPECT_EQ(o.services, "scripted");
}

TEST(OptionsTest, RefusesBadArguments) {
    for (auto args : std::vector<std::vector<std::string>>{{"--bogus"},
                                                           {"--seed"},
                                                           {"--seed", "x1"},
                                                           {"--size", "800"},
                                                           {"--size", "10x10"},
                                                           {"--frames", "-3"},
                                                           {"--services", "cloud"},
                                                           {"--script", "/no/such/file.play"},
                                                           {"--content", "/no/such/folder"},
                                                           {"--data-dir", ""},
                                                           {"--screenshot", ""}})
        EXPECT_THROW(parseOptions(args), UsageError) << args[0];
}
