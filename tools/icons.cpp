// Writes the icon theme's PNG files from the window icon: loquarn-icons ICO FOLDER NAME
// makes FOLDER/NxN/apps/NAME.png at each size an icon theme looks for.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "ico.h"
#include "icon_set.h"
#include "png.h"

namespace {

constexpr int kThemeSides[] = {16, 24, 32, 48, 64, 128, 256};

bool makeFolder(const std::string& path) {
    return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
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
    if (!makeFolder(folder)) {
        std::perror(folder.c_str());
        return 1;
    }
    for (int side : kThemeSides) {
        const std::string size = std::to_string(side) + "x" + std::to_string(side);
        const std::string apps = folder + "/" + size + "/apps";
        if (!makeFolder(folder + "/" + size) || !makeFolder(apps)) {
            std::perror(apps.c_str());
            return 1;
        }
        const std::string file = apps + "/" + argv[3] + ".png";
        if (!platform::writeIconPng(file, platform::squareIcon(source, side))) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], file.c_str());
            return 1;
        }
    }
    return 0;
}
