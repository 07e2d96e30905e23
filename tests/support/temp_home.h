// The rule for every test that builds an editor or touches configuration:
// while alive, HOME is a temporary folder of the test's own (for the program
// and for the programs it runs), and the configuration paths are recomputed
// from it. Afterwards the earlier HOME and paths come back and the folder goes
// with everything in it. The developer's own settings are never read or
// written, and no test sees another test's files.
#pragma once

#include "input/config_fs.h"
#include "platform/sys.h"
#include "temp_dir.h"

#include <cstdlib>
#include <optional>
#include <string>

class TempHome {
public:
    TempHome() {
        auto& env = sys_overrides().env;
        if (auto it = env.find("HOME"); it != env.end()) saved_override_ = it->second;
        if (const char* real = std::getenv("HOME")) saved_real_ = real;
        env["HOME"] = dir_.path();
        ::setenv("HOME", dir_.path().c_str(), 1);
        reload_config_paths();
    }
    ~TempHome() {
        if (saved_override_) sys_overrides().env["HOME"] = *saved_override_;
        else sys_overrides().env.erase("HOME");
        if (saved_real_) ::setenv("HOME", saved_real_->c_str(), 1);
        else ::unsetenv("HOME");
        reload_config_paths();
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::string& path() const { return dir_.path(); }
    std::string file(const std::string& name) const { return dir_.file(name); }
    std::string write(const std::string& name, const std::string& data) const { return dir_.write(name, data); }

private:
    TempDir dir_;
    std::optional<std::optional<std::string>> saved_override_;  // none: HOME was not overridden
    std::optional<std::string> saved_real_;
};
