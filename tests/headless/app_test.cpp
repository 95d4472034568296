#include <gtest/gtest.h>

#include "headless/app.h"

namespace {
std::optional<bravada::Options> parse(std::vector<std::string> args, std::string* error) {
    std::vector<char*> argv{const_cast<char*>("bravada")};
    for (auto& a : args) argv.push_back(a.data());
    return bravada::parseOptions(static_cast<int>(argv.size()), argv.data(), error);
}
}  // namespace

TEST(CommandLine, ReadsEveryOption) {
    std::string error;
    auto o = parse({"--headless", "--frames", "120", "--seed", "7", "--data-dir", "/tmp/x", "--size", "1080x1920",
                    "--screenshot", "a.png", "--platform", "android"},
                   &error);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->headless);
    EXPECT_EQ(o->frames, 120);
    EXPECT_EQ(o->seed, 7u);
    EXPECT_EQ(o->dataDir, "/tmp/x");
    EXPECT_EQ(o->width, 1080);
    EXPECT_EQ(o->height, 1920);
    EXPECT_EQ(o->screenshot, "a.png");
    EXPECT_EQ(o->platform, "android");
}

TEST(CommandLine, RejectsBadArguments) {
    const std::vector<std::vector<std::string>> bad = {
        {"--frames"},         {"--frames", "-3"},  {"--frames", "ten"},         {"--size", "720"},
        {"--size", "0x0"},    {"--seconds", "x"},  {"--platform", "ios"},       {"--levels", "2"},
        {"--bogus"},          {"--frames", "5", "--seconds", "1"},              {"--seed", "1.5"},
    };
    for (const auto& args : bad) {
        std::string error;
        EXPECT_FALSE(parse(args, &error)) << args[0];
        EXPECT_FALSE(error.empty());
    }
}

TEST(CommandLine, DeveloperKeysAreOffUnlessAsked) {
    std::string error;
    auto plain = parse({"--headless"}, &error);
    auto dev = parse({"--headless", "--dev-keys"}, &error);
    ASSERT_TRUE(plain && dev) << error;
    EXPECT_FALSE(plain->devKeys);
    EXPECT_TRUE(dev->devKeys);
}
