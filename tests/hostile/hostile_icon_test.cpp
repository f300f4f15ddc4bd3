// Whatever sits in the start folder under the name Prime.ico, the program comes up at once
// with its window and answers; only a sound icon file gives the window an icon.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "font.h"
#include "harness.h"
#include "png.h"
#include "window.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Stores the low byte first, as icon and bitmap files do: 0x1234 becomes 34 12. It overwrites in
// place, so the buffer must already reach past the last byte written.
void putU16(Bytes& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

void putU32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// An icon file of one entry holding `image`, which the directory says is width x height.
Bytes iconFile(const Bytes& image, int width, int height, uint16_t bitCount) {
    // A 6-byte header, one 16-byte directory entry, then the image. Bytes not set below stay zero.
    Bytes file(6 + 16 + image.size(), 0);
    // Type 1 marks an icon; the next field counts the entries.
    putU16(file, 2, 1);
    putU16(file, 4, 1);
    // One byte per side: 256 does not fit and is stored as 0, which the format reads as 256.
    file[6] = static_cast<uint8_t>(width);
    file[7] = static_cast<uint8_t>(height);
    putU16(file, 6 + 4, 1);
    putU16(file, 6 + 6, bitCount);
    putU32(file, 6 + 8, static_cast<uint32_t>(image.size()));
    // The image starts at byte 22, right after the directory. Tests patch this field at 18 and the
    // image's own header from 22 on, so the layout must not shift.
    putU32(file, 6 + 12, 6 + 16);
    std::copy(image.begin(), image.end(), file.begin() + 6 + 16);
    return file;
}

// A 32-bit bitmap entry of a single opaque colour.
Bytes bitmapEntry(int width, int height) {
    // The mask has one bit per pixel, with rows padded to 32 bits: a width of 16 gives (16 + 31) /
    // 32 * 4 = 4 bytes.
    const size_t maskStride = (static_cast<size_t>(width) + 31) / 32 * 4;
    Bytes image(40 + static_cast<size_t>(width) * height * 4 + maskStride * height, 0);
    putU32(image, 0, 40);
    putU32(image, 4, static_cast<uint32_t>(width));
    // An icon's bitmap header counts the colour rows and the mask rows together, so 16 rows are
    // declared as 32.
    putU32(image, 8, static_cast<uint32_t>(2 * height));
    putU16(image, 12, 1);
    putU16(image, 14, 32);
    for (size_t p = 0; p < static_cast<size_t>(width) * height; ++p)
        putU32(image, 40 + 4 * p, 0xFF2060A0u);
    return image;
}

Bytes fileBytes(const std::string& path) {
    // A missing file gives an empty vector and no error, so callers have to check the size.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes pngEntry(int width, int height) {
    platform::Pixmap pixels;
    pixels.resize(width, height, 0x3080C0);
    // writePng takes a path, so the image goes through a file; the process id keeps test processes
    // running side by side apart.
    const std::string path = "/tmp/loquarn-hostile-" + std::to_string(getpid()) + ".png";
    EXPECT_TRUE(platform::writePng(path, pixels));
    Bytes png = fileBytes(path);
    std::remove(path.c_str());
    return png;
}

// A folder to start the program from, with whatever `make` puts there as Prime.ico.
class StartFolder {
  public:
    explicit StartFolder(const std::function<void(const std::string&)>& make) {
        char pattern[] = "/tmp/loquarn-hostile-XXXXXX";
        if (mkdtemp(pattern) == nullptr) ADD_FAILURE() << "no temporary folder";
        path_ = pattern;
        // mkdtemp gives the folder to its owner alone, but the unreadable-file test enters it as
        // another user.
        chmod(path_.c_str(), 0755);
        make(icon());
    }
    ~StartFolder() {
        // Removes whatever kind of thing `make` left, be it a folder, a FIFO or a link; a link
        // goes without its target.
        if (std::system(("rm -rf '" + path_ + "'").c_str()) != 0) {
            // A folder left in /tmp does no harm.
        }
    }
    // A copy would delete the folder while the other object still uses it.
    StartFolder(const StartFolder&) = delete;
    StartFolder& operator=(const StartFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string icon() const { return path_ + "/Prime.ico"; }

  private:
    std::string path_;
};

std::function<void(const std::string&)> writes(const Bytes& bytes) {
    // Keeps its own copy of the bytes, as the argument is often a temporary that is gone when the
    // function runs.
    return [bytes](const std::string& path) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    };
}

// Everything starts out as a failure, so an early return from startIn cannot pass for a good
// start.
struct Started {
    bool window = false;
    bool visible = false;
    bool hasIcon = false;
    int iconWidth = 0;
    int iconHeight = 0;
    bool answers = false;
};

// Starts the program in `folder`, submits 100, and closes it again.
Started startIn(const std::string& folder) {
    Started started;
    harness::Session session(harness::runProgram, folder);
    HWND main = session.mainWindow();
    if (main == nullptr) return started;
    started.window = true;
    started.visible = IsWindowVisible(main) != FALSE;
    const auto surface = session.display().surface(session.surfaceOf(main));
    // Taken from the surface's state on the display, so it shows what icon actually arrived there.
    started.hasIcon = surface.hasIcon;
    started.iconWidth = surface.icon.width;
    started.iconHeight = surface.icon.height;

    HWND edit = session.findChild(main, "EDIT");
    HWND submit = session.findChild(main, "BUTTON");
    // The click puts the focus in the edit field, so that the typed number goes there.
    session.click(edit, 5, 5);
    session.type("100");
    session.click(submit, 40, 10);
    const platform::Pixmap client = session.clientPixels(main);
    const int height = platform::Font::defaultFont().metrics().height;
    // 97 is the largest prime not above 100.
    const std::string line = "Highest Prime Is: 97";
    const platform::Pixmap expected =
        harness::renderText(line, client.width, height, 80, 0, RGB(0, 0, 0), RGB(189, 252, 251));
    started.answers = true;
    // Row 0 of the expected picture lies at row 95 of the client area, and both are compared from
    // x = 80 to the right edge. The first pixel that differs ends both loops.
    for (int y = 0; y < height && started.answers; ++y)
        for (int x = 80; x < client.width && started.answers; ++x)
            started.answers = client.at(x, 95 + y) == expected.at(x, y);

    session.requestClose(main);
    // Should the program still run after the wait, the session's destructor ends it.
    session.waitFinished();
    return started;
}

void expectStartsWithoutIcon(const Started& started) {
    EXPECT_TRUE(started.window);
    EXPECT_TRUE(started.visible);
    EXPECT_FALSE(started.hasIcon);
    EXPECT_TRUE(started.answers);
}

// A function and not plain bytes, because some cases are not regular files at all.
struct HostileIcon {
    const char* name;
    std::function<void(const std::string&)> make;
};

TEST(HostilePrimeIco, EachStartsTheWindowWithoutAnIcon) {
    // The damaged copies below each start from this file and change one thing, so a failure points
    // to that change.
    const Bytes sound = iconFile(bitmapEntry(16, 16), 16, 16, 32);
    Bytes absurd = sound;
    // Width and height in the bitmap's own header, while the directory still says 16 x 16.
    // Multiplied out, the size overflows 32 bits.
    putU32(absurd, 22 + 4, 0x7FFFFFFF);
    putU32(absurd, 22 + 8, 0x7FFFFFFE);
    Bytes pastTheEnd = sound;
    // With the image's 1128 bytes added, a 32-bit sum wraps round to 872, which would look as if
    // it lay inside the 1150-byte file.
    putU32(pastTheEnd, 18, 0xFFFFFF00u);
    Bytes manyEntries(6 + 16 * 0xFFFF, 0);
    putU16(manyEntries, 2, 1);
    putU16(manyEntries, 4, 0xFFFF);
    Bytes damagedPng = pngEntry(32, 32);
    // The closing IEND chunk takes 12 bytes, so the cut reaches into the data before it. iconFile
    // records the shortened size, which leaves the PNG itself as the only thing wrong.
    damagedPng.resize(damagedPng.size() - 20);
    const Bytes project = fileBytes(std::string(LOQUARN_RESOURCE_DIR) + "/Prime.ico");
    // Without this check a missing project icon would turn the halved case into a second empty
    // file.
    ASSERT_GT(project.size(), 100u);

    const HostileIcon cases[] = {
        {"empty", writes({})},
        {"text", writes({'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'c', 'o', 'n'})},
        {"the project's icon cut in half",
         writes(Bytes(project.begin(), project.begin() + project.size() / 2))},
        {"absurd dimensions", writes(absurd)},
        {"an offset past the end", writes(pastTheEnd)},
        {"65535 empty directory entries", writes(manyEntries)},
        {"a damaged PNG entry", writes(iconFile(damagedPng, 32, 32, 32))},
        {"a folder", [](const std::string& path) { mkdir(path.c_str(), 0755); }},
        // Nobody ever writes to it: opening it for reading the ordinary way blocks forever.
        {"a FIFO", [](const std::string& path) { mkfifo(path.c_str(), 0644); }},
        {"a device", [](const std::string& path) { symlink("/dev/zero", path.c_str()); }},
        {"a dangling link", [](const std::string& path) { symlink("/nonexistent", path.c_str()); }},
    };
    for (const HostileIcon& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the session runs, so the folder is removed only after the program has
        // ended.
        StartFolder folder(c.make);
        expectStartsWithoutIcon(startIn(folder.path()));
    }
}

TEST(HostilePrimeIco, AnUnreadableFileStartsTheWindowWithoutAnIcon) {
    // The icon itself is sound, so its permissions are the only reason it can fail to load.
    StartFolder folder(writes(iconFile(bitmapEntry(16, 16), 16, 16, 32)));
    chmod(folder.icon().c_str(), 0);
    if (geteuid() != 0) {
        expectStartsWithoutIcon(startIn(folder.path()));
        return;
    }
    // Root reads any file, so the program runs as an ordinary user in a child process.
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no user nobody to drop to";
    // Dropping root cannot be taken back, so a child does it and the other tests keep their
    // rights.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first: once the user is no longer root, setgid would be refused.
        if (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) _exit(2);
        // If the file could still be read, the run would prove nothing about unreadable ones.
        if (access(folder.icon().c_str(), R_OK) == 0) _exit(3);
        Started started;
        try {
            started = startIn(folder.path());
        } catch (...) {
            // An exception must not leave the child, or it would unwind into the test runner and
            // carry on there as a second copy.
            _exit(4);
        }
        // _exit skips the destructors, so the folder is left for the parent to remove. Failed
        // expectations in the child would not reach the parent either, hence the result as an exit
        // status.
        _exit(started.window && started.visible && !started.hasIcon && started.answers ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Fails if a signal ended the child, as a crash would.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1: wrong start, 2: cannot drop to nobody, 3: readable, 4: no session";
}

TEST(HostilePrimeIco, SoundFilesGiveTheWindowTheirIcon) {
    struct Sound {
        const char* name;
        Bytes file;
        int width;
        int height;
    };
    // The sides 48 and 40 differ so that swapped dimensions show up. The last case stores 0 x 0 in
    // the directory, yet the icon must come out as 256 x 256.
    const Sound cases[] = {
        {"a bitmap entry", iconFile(bitmapEntry(16, 16), 16, 16, 32), 16, 16},
        {"a PNG entry", iconFile(pngEntry(48, 40), 48, 40, 32), 48, 40},
        {"a 256 x 256 PNG entry", iconFile(pngEntry(256, 256), 0, 0, 32), 256, 256},
    };
    for (const Sound& c : cases) {
        SCOPED_TRACE(c.name);
        StartFolder folder(writes(c.file));
        const Started started = startIn(folder.path());
        EXPECT_TRUE(started.visible);
        EXPECT_TRUE(started.hasIcon);
        EXPECT_EQ(started.iconWidth, c.width);
        EXPECT_EQ(started.iconHeight, c.height);
        EXPECT_TRUE(started.answers);
    }
}

}  // namespace
