// Runs a check as an ordinary user. Tests run as root, which ignores file
// permissions, so checks about permissions run in a forked child that has
// dropped to "nobody". The child reports a failure as text through a pipe.
// Whatever such a check touches lives in a TempDirForOrdinaryUser.
#pragma once

#include "temp_dir.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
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

// Whether the ordinary user may pass through every folder on the way to dir
// (and into it). It has no supplementary groups (see run_as_ordinary_user).
inline bool ordinary_user_can_reach(const std::string& dir) {
    const OrdinaryUser u = ordinary_user();
    std::error_code ec;
    std::filesystem::path p = std::filesystem::canonical(dir, ec);
    if (ec) return false;
    for (;;) {
        struct stat st {};
        if (::stat(p.c_str(), &st) != 0) return false;
        const mode_t search = st.st_uid == u.uid ? S_IXUSR : st.st_gid == u.gid ? S_IXGRP : S_IXOTH;
        if ((st.st_mode & search) == 0) return false;
        if (p == p.root_path()) return true;
        p = p.parent_path();
    }
}

// Where folders for checks run as the ordinary user are made: the temporary
// folder where that user can reach it, else the machine's own (a per-user
// TMPDIR, mode 0700, shuts every other user out, at whatever depth).
inline std::string folder_ordinary_user_can_reach() {
    const std::string tmp = std::filesystem::temp_directory_path().string();
    if (::geteuid() != 0 || ordinary_user_can_reach(tmp)) return tmp;
    for (const char* shared : {"/tmp", "/var/tmp", "/dev/shm"}) {
        if (ordinary_user_can_reach(shared) && ::access(shared, W_OK) == 0) return shared;
    }
    return tmp;  // nowhere better: the check then says what it could not reach
}

// The temporary folder for everything a check run as the ordinary user
// touches (files, folders, a home): made where that user can reach it, open
// for others to pass through (0755), removed with all in it afterwards. A
// plain TempDir may lie under a TMPDIR that user cannot enter.
class TempDirForOrdinaryUser : public TempDir {
public:
    TempDirForOrdinaryUser() : TempDir(folder_ordinary_user_can_reach()) { ::chmod(path().c_str(), 0755); }
};

// Makes this process the ordinary user, with no supplementary groups (for a
// forked child). False when the privileges could not be dropped.
inline bool become_ordinary_user() {
    const OrdinaryUser u = ordinary_user();
    return ::setgroups(0, nullptr) == 0 && ::setgid(u.gid) == 0 && ::setuid(u.uid) == 0;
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
        std::string out;
        int code = 0;
        if (!become_ordinary_user()) {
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
