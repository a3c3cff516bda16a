#pragma once

#include <functional>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

// Runs `body` in a forked child process, for limits and identities a test
// process must not take on itself, and returns what it returned. The child
// leaves with _exit, running nothing of the parent's clean-up twice.
inline std::string InChildProcess(const std::function<std::string()>& body) {
    int channel[2];
    if (::pipe(channel) != 0) return "pipe failed";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        const std::string answer = body();
        (void)!::write(channel[1], answer.data(), answer.size());
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string answer;
    char buffer[256];
    ssize_t got;
    while ((got = ::read(channel[0], buffer, sizeof buffer)) > 0) answer.append(buffer, static_cast<std::size_t>(got));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child did not finish";
    return answer;
}
