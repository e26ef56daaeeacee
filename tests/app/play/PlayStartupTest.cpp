// Starting the window where it cannot show, or cannot sound, as a player's machine might.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace app {
namespace {

namespace fs = std::filesystem;

struct PlayRun {
    int status = -1;
    std::string output;
};

PlayRun Play(const std::string& prefix, const std::string& args) {
    const fs::path dir = fs::temp_directory_path() / ("idlepark-start-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path out = dir / "out.txt";
    // GL drivers keep allocations for the life of the process; leak checks belong to our own tests.
    const std::string command = "ASAN_OPTIONS=detect_leaks=0 timeout 60 " + prefix + " " + IDLEPARK_BINARY + " play --save " +
                                (dir / "save.db").string() + " " + args + " > " + out.string() + " 2>&1";
    PlayRun r;
    const int raw = std::system(command.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    r.output = text.str();
    fs::remove_all(dir);
    return r;
}

TEST(PlayStartup, WithoutADisplayItFailsAtOnceAndSaysWhy) {
    const PlayRun r = Play("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER", "--level RenderTest");
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find("no display"), std::string::npos) << r.output;
}

TEST(PlayStartup, WithoutASoundCardItPlaysSilentWithOneLineAboutIt) {
    if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    const PlayRun r = Play("xvfb-run -a -s '-screen 0 640x360x24'", "--level RenderTest --size 640x360 --frames 3");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("ALSA lib"), std::string::npos) << "the audio libraries' own noise:\n" << r.output;
    // A machine with a sound card says nothing; one without says so once.
    std::size_t lines = 0;
    for (std::size_t at = r.output.find("without sound"); at != std::string::npos; at = r.output.find("without sound", at + 1)) ++lines;
    EXPECT_LE(lines, 1u) << r.output;
}

}  // namespace
}  // namespace app
