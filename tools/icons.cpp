// Writes the icon theme's PNG files from the window icon: loquarn-icons ICO FOLDER NAME
// makes FOLDER/NxN/apps/NAME.png at each size an icon theme looks for.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "ico.h"
#include "icon_set.h"
#include "png.h"

namespace {

constexpr int kThemeSides[] = {16, 24, 32, 48, 64, 128, 256};

// Makes the folder and any it lies in; says why on failure.
bool makeFolders(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (!error) return true;
    std::fprintf(stderr, "%s: %s\n", path.c_str(), error.message().c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s ICO FOLDER NAME\n", argv[0]);
        return 2;
    }
    platform::IconImage source;
    if (!platform::loadIconFile(argv[1], source)) {
        std::fprintf(stderr, "%s: cannot read the icon %s\n", argv[0], argv[1]);
        return 1;
    }
    const std::string folder = argv[2];
    for (int side : kThemeSides) {
        const std::string size = std::to_string(side) + "x" + std::to_string(side);
        const std::string apps = folder + "/" + size + "/apps";
        if (!makeFolders(apps)) return 1;
        const std::string file = apps + "/" + argv[3] + ".png";
        if (!platform::writeIconPng(file, platform::squareIcon(source, side))) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], file.c_str());
            return 1;
        }
    }
    return 0;
}
