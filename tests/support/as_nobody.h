// Runs a check as an ordinary user. Tests run as root, which ignores file
// permissions, so checks about permissions run in a forked child that has
// dropped to "nobody". The child reports a failure as text through a pipe.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

struct OrdinaryUser {
    uid_t uid;
    gid_t gid;
};

// The account the child becomes (nobody, or 65534 where it has no entry).
inline OrdinaryUser ordinary_user() {
    if (const struct passwd* pw = ::getpwnam("nobody")) return {pw->pw_uid, pw->pw_gid};
    return {65534, 65534};
}

// Runs body as an ordinary user: in a child as nobody when running as root,
// in this process otherwise. body returns "" when its checks pass, else what
// went wrong. None when privileges could not be dropped (the caller skips).
inline std::optional<std::string> run_as_ordinary_user(const std::function<std::string()>& body) {
    if (::geteuid() != 0) return body();
    int fds[2];
    if (::pipe(fds) != 0) return std::nullopt;
    pid_t pid = ::fork();
    if (pid < 0) return std::nullopt;
    if (pid == 0) {
        ::close(fds[0]);
        const OrdinaryUser u = ordinary_user();
        std::string out;
        int code = 0;
        if (::setgroups(0, nullptr) != 0 || ::setgid(u.gid) != 0 || ::setuid(u.uid) != 0) {
            code = 77;
        } else {
            out = body();
            code = out.empty() ? 0 : 1;
        }
        if (!out.empty() && ::write(fds[1], out.data(), out.size()) < 0) code = 1;
        ::_exit(code);
    }
    ::close(fds[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) return std::nullopt;
    if (!WIFEXITED(status)) return "the child ended abnormally";
    if (WEXITSTATUS(status) != 0 && out.empty()) return "the child failed";
    return out;
}
