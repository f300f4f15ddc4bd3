// The program on a desktop with an accessibility bus but without the ATK libraries, as the
// package allows, since it only recommends them: it says so in one line and works as ever.
#include "peer_process.h"
#include "program_x11.h"

#include <algorithm>
#include <fstream>

namespace {

// The accessibility module's libraries.
constexpr char hidden[] =
    "libatk-1.0.so.0:libatk-bridge-2.0.so.0:libglib-2.0.so.0:libgobject-2.0.so.0";

class WithoutAtk : public x11program::ProgramOnX11 {
  protected:
    void SetUp() override {
        ASSERT_FALSE(bus_.address().empty()) << "the bus daemon did not start";
        ProgramOnX11::SetUp();
    }

    std::vector<std::string> programSettings() const override {
        std::vector<std::string> settings = ProgramOnX11::programSettings();
        // A bus that answers, named as the accessibility bus: once its first frame is shown
        // the program loads its module, whose libraries the dynamic linker then does not find.
        settings.insert(
            settings.end(),
            {"LD_AUDIT=" LOQUARN_HIDE_LIBRARIES, std::string("LOQUARN_HIDDEN_LIBRARIES=") + hidden,
             "AT_SPI_BUS_ADDRESS=" + bus_.address(), "NO_AT_BRIDGE=0"});
        return settings;
    }

    x11test::TemporaryFolder folder_;
    x11test::PrivateBus bus_{folder_.path() + "/bus"};
};

TEST_F(WithoutAtk, StartsSaysSoOnceAndWorks) {
    // The module is looked for after the first frame.
    const std::string errors = program_->waitErrorLine(x11program::patience);
    EXPECT_EQ(errors.rfind("loQuarn: no accessibility: ", 0), 0u) << errors;
    // The bus answered: what failed is loading the module, not the bus.
    EXPECT_EQ(errors.find("accessibility bus"), std::string::npos) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    std::ifstream maps("/proc/" + std::to_string(program_->pid()) + "/maps");
    for (std::string line; std::getline(maps, line);)
        EXPECT_EQ(line.find("libatk"), std::string::npos) << line;

    click(window_, edit_, 5, 5);
    ASSERT_EQ(x11program::run("xdotool type 100"), 0);
    headless_.type("100");
    expectSameWindow(window_, main_, "typed");
    click(window_, submit_, 40, 10);
    expectSameWindow(window_, main_, "submitted");
    x11test::sendDeleteWindow(observer_, window_);
    expectExitCodeZero();
}

}  // namespace
