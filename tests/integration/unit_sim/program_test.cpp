/*
 * Runs the simulator as a separate process and judges it from outside, by its first output line,
 * its HTTP answers and its exit code. The helper class forks, ties the child's standard output to
 * a pipe, and reaps the child in stop() unless a test has already waited for it and set the flag.
 * Port 0 lets the system pick a free port, so a test must read the line with the address before it
 * can send a request.
 */
#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "sim_client.h"

namespace nubrela::sim {
namespace {

// The program as scripts start it: one "listening on URL" line, then it serves until SIGTERM.
class RunningProgram {
public:
    // The arguments are taken by value because execv() wants pointers to writable characters,
    // which this copy provides. If the pipe cannot be made, pid stays -1 and output null.
    explicit RunningProgram(std::vector<std::string> arguments) {
        int out[2];
        if (pipe(out) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            std::vector<char *> argv;
            static std::string program = NUBRELA_UNIT_SIM_PROGRAM;
            argv.push_back(program.data());
            for (auto &argument : arguments) argv.push_back(argument.data());
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            // Reached only when execv() fails. _exit() skips the exit handlers and buffers copied
            // from the test process, and 127 differs from the codes 0 and 2 that the tests expect.
            _exit(127);
        }
        // The parent must drop its copy of the write end, or reading would never see the end of
        // the output after the child exits.
        close(out[1]);
        output = fdopen(out[0], "r");
    }
    ~RunningProgram() {
        // Both conditions matter: kill() with -1 would signal every process it may reach, and the
        // number of a reaped child may belong to another process.
        if (pid > 0 && !exited) stop();
        if (output) fclose(output);
    }
    // The line keeps its newline. At the end of the output, or without a pipe, the result is
    // empty.
    std::string readLine() {
        char line[512] = {};
        return output && fgets(line, sizeof line, output) ? std::string(line) : std::string();
    }
    int stop() {
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        exited = true;
        // A child killed by the signal gives -1, so 0 means that it handled SIGTERM and exited by
        // itself.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    pid_t pid = -1;
    FILE *output = nullptr;
    bool exited = false;
};

TEST(Program, ServesAsScriptsStartItAndStopsOnSigterm) {
    RunningProgram program(
        {"--port", "0", "--user", "admin", "--password", "admin", "--alerts", "2", "--disabled"});
    ASSERT_GT(program.pid, 0);
    const std::string line = program.readLine();
    ASSERT_EQ(line.rfind("listening on http://127.0.0.1:", 0), 0u) << line;
    const std::string url = line.substr(std::string("listening on ").size(), line.size() - 14);

    const auto alerts = testing::fetch(url, testing::alertTarget);
    ASSERT_TRUE(alerts);
    EXPECT_EQ(nlohmann::json::parse(alerts->body)["count"], 2);
    EXPECT_EQ(testing::fetch(url, testing::statusTarget)->body,
              R"({"response":{"message":"","status":"0"}})");
    EXPECT_EQ(program.stop(), 0);
}

TEST(Program, AppliesFaultOptionsToTheirKind) {
    RunningProgram program({"--port", "0", "--https", "--fault-kind", "status", "--status-code", "500",
                            "--body", "broken", "--content-type", "text/plain"});
    const std::string line = program.readLine();
    ASSERT_EQ(line.rfind("listening on https://", 0), 0u) << line;
    const std::string url = line.substr(13, line.size() - 14);
    const auto status = testing::fetch(url, testing::statusTarget);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->status, 500);
    EXPECT_EQ(status->body, "broken");
    EXPECT_EQ(testing::fetch(url, "/")->status, 200);
    EXPECT_EQ(program.stop(), 0);
}

TEST(Program, RefusesBadOptions) {
    for (const auto &arguments : std::vector<std::vector<std::string>>{{"--port", "seventy"},
                                                                       {"--basic-auth", "nocolon"},
                                                                       {"--fault-kind", "everything"},
                                                                       {"--frobnicate"}}) {
        RunningProgram program(arguments);
        int status = 0;
        waitpid(program.pid, &status, 0);
        // The child is reaped already, so the destructor must not signal or wait for it again.
        program.exited = true;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << arguments[0];
    }
}

} // namespace
} // namespace nubrela::sim
