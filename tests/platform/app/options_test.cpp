/*
 * Checks the command line parser from three sides: a full set of options lands in the fields of
 * ProgramOptions, the help text keeps up with the usage line, and bad input ends in a UsageError.
 * parseOptions gets the arguments alone, without the program's name in front.
 */
#include <gtest/gtest.h>

#include "platform/app/options.h"

using namespace platform;

TEST(OptionsTest, ReadsEveryOption) {
    ProgramOptions o = parseOptions({"--headless", "--scene", "City", "--data-dir", "/tmp/x", "--seed", "7",
                                     "--frames", "10", "--size", "800x600", "--fullscreen", "--services",
                                     "scripted", "--max-fps", "30", "--memory", "2048"});
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.scene, "City");
    EXPECT_EQ(o.dataDir->string(), "/tmp/x");
    EXPECT_EQ(o.seed, 7u);
    EXPECT_EQ(*o.frames, 10);
    EXPECT_EQ(o.width, 800);
    EXPECT_EQ(o.height, 600);
    EXPECT_TRUE(o.fullscreen);
    EXPECT_EQ(o.services, "scripted");
    EXPECT_EQ(o.maxFps, 30);
    EXPECT_EQ(o.memoryMB, 2048);
}

// Every option of the usage line has its own line of help.
TEST(OptionsTest, HelpDescribesEveryOption) {
    const std::string usage = usageLine(), help = helpText();
    int options = 0;
    for (size_t at = usage.find("[--"); at != std::string::npos; at = usage.find("[--", at + 1)) {
        // The name runs from after the bracket to the next space or closing bracket, so "[--seed
        // N]" would give "--seed".
        std::string name = usage.substr(at + 1, usage.find_first_of(" ]", at + 1) - at - 1);
        // The line break, indent and trailing space tie the match to the start of a help line, so
        // a mention inside another option's text does not count.
        EXPECT_NE(help.find("\n  " + name + " "), std::string::npos) << name;
        ++options;
    }
    // Without this floor the test would pass on a usage line in which the loop finds nothing.
    EXPECT_GE(options, 14);
}

TEST(OptionsTest, RefusesBadArguments) {
    // Besides unknown names and missing values, some rows read well but are out of bounds, such as
    // 10x10 or 0 for memory.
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
                                                           {"--max-fps", "-1"},
                                                           {"--screenshot", ""},
                                                           {"--memory", "0"}})
        EXPECT_THROW(parseOptions(args), UsageError) << args[0];
}
