// The rule for every test that builds an editor or touches configuration:
// while alive, HOME and TMPDIR are temporary folders of the test's own (for
// the program and for the programs it runs), and the configuration paths are
// recomputed from the home. Afterwards the earlier values and paths come back
// and the folders go with everything in them. The developer's own settings are
// never read or written, no rescue file or temporary in the machine's
// temporary folder changes a result, and no test sees another test's files.
#pragma once

#include "input/config_fs.h"
#include "platform/sys.h"
#include "temp_dir.h"

#include <cstdlib>
#include <sys/stat.h>
#include <optional>
#include <string>
#include <utility>

// One variable set, as the program sees it (sys_overrides) and as the
// programs it starts see it (the real environment), until destroyed.
class ScopedEnvVar {
public:
    ScopedEnvVar(std::string name, const std::string& value) : name_(std::move(name)) {
        auto& env = sys_overrides().env;
        if (auto it = env.find(name_); it != env.end()) saved_override_ = it->second;
        if (const char* real = std::getenv(name_.c_str())) saved_real_ = real;
        env[name_] = value;
        ::setenv(name_.c_str(), value.c_str(), 1);
    }
    ~ScopedEnvVar() {
        if (saved_override_) sys_overrides().env[name_] = *saved_override_;
        else sys_overrides().env.erase(name_);
        if (saved_real_) ::setenv(name_.c_str(), saved_real_->c_str(), 1);
        else ::unsetenv(name_.c_str());
    }
    ScopedEnvVar(const ScopedEnvVar&) = delete;
    ScopedEnvVar& operator=(const ScopedEnvVar&) = delete;

private:
    std::string name_;
    std::optional<std::optional<std::string>> saved_override_;  // none: the variable was not overridden
    std::optional<std::string> saved_real_;
};

class TempHome {
public:
    TempHome() {
        // Others may pass through, as through /tmp (see test_main.cpp).
        ::chmod(tmp_.path().c_str(), 0755);
        reload_config_paths();
    }
    ~TempHome() {
        // The variables come back first (members go in reverse order), then
        // the paths are computed from the earlier home.
        tmpdir_var_.reset();
        home_var_.reset();
        reload_config_paths();
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::string& path() const { return dir_.path(); }
    std::string file(const std::string& name) const { return dir_.file(name); }
    std::string write(const std::string& name, const std::string& data) const { return dir_.write(name, data); }

private:
    TempDir dir_, tmp_;
    std::optional<ScopedEnvVar> home_var_{std::in_place, "HOME", dir_.path()};
    std::optional<ScopedEnvVar> tmpdir_var_{std::in_place, "TMPDIR", tmp_.path()};
};
