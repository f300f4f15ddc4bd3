// The X11 backend's connection: a display that cannot be opened, and one that goes away.
#include "x11_backend_fixture.h"

#include "program_process.h"

namespace x11backendtest {
namespace {

TEST(X11BackendWithoutDisplay, FailsNamingTheDisplay) {
    const char* saved = std::getenv("DISPLAY");
    // The value is copied because the pointer from getenv may no longer be valid once setenv or
    // unsetenv changes the variable; later, saved serves only as a was-it-set flag.
    const std::string previous = saved ? saved : "";
    std::string error;

    // A display number with no server behind it.
    setenv("DISPLAY", ":4093", 1);
    EXPECT_FALSE(platform::openX11Backend(error));
    EXPECT_NE(error.find(":4093"), std::string::npos) << error;

    unsetenv("DISPLAY");
    error.clear();
    EXPECT_FALSE(platform::openX11Backend(error));
    EXPECT_NE(error.find("DISPLAY"), std::string::npos) << error;

    // If DISPLAY was unset at the start, the unsetenv above has already restored that state.
    if (saved) setenv("DISPLAY", previous.c_str(), 1);
}

TEST(X11BackendLosingTheServer, EndsTheProcessWithAMessage) {
    x11test::Xvfb server;
    std::string error;
    ASSERT_TRUE(server.start(error)) << error;

    int ready[2];
    int messages[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(messages), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child's stderr goes into the pipe, so the parent can read the parting message after
        // the exit.
        dup2(messages[1], STDERR_FILENO);
        setenv("DISPLAY", server.display().c_str(), 1);
        std::string openError;
        std::unique_ptr<Backend> backend = platform::openX11Backend(openError);
        // _exit skips the exit handlers and stdio buffers that fork copied from the test process.
        if (!backend) _exit(100);
        SurfaceSettings settings;
        settings.frame = settings.content = {10, 10, 110, 110};
        backend->setVisible(backend->createSurface(settings), true);
        if (write(ready[1], "r", 1) != 1) _exit(101);
        Event event;
        while (backend->nextEvent(event, -1)) {
        }
        // Reached only if nextEvent returns false; the parent then sees status 0 and fails the
        // test.
        _exit(0);
    }
    // With the parent's write ends closed, a child that dies early gives end of file on ready
    // instead of blocking the read, and the message loop below can finish.
    close(ready[1]);
    close(messages[1]);
    char signal = 0;
    ASSERT_EQ(read(ready[0], &signal, 1), 1);
    // The server goes while the child waits inside nextEvent, not while it starts.
    ASSERT_TRUE(x11test::waitUntilPolling(child, patience)) << "the child never waited";
    const std::string display = server.display();
    server.kill();

    int status = 0;
    const auto deadline = Clock::now() + patience;
    pid_t done = 0;
    // WNOHANG makes waitpid return 0 while the child still runs, so a hang ends at the deadline.
    while ((done = waitpid(child, &status, WNOHANG)) == 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (done == 0) {
        ::kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the process hung after the server went away";
    }
    // Death by a signal fails here: the process must exit by itself, with a nonzero status.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    EXPECT_NE(WEXITSTATUS(status), 100);

    std::string message;
    char buffer[256];
    ssize_t got = 0;
    while ((got = read(messages[0], buffer, sizeof buffer)) > 0)
        message.append(buffer, static_cast<size_t>(got));
    close(messages[0]);
    close(ready[0]);
    EXPECT_NE(message.find("lost the connection"), std::string::npos) << message;
    EXPECT_NE(message.find(display), std::string::npos) << message;
}

}  // namespace
}  // namespace x11backendtest
