// A temporary home directory for configuration tests: HOME points at it and
// the configuration paths are recomputed; both are restored afterwards.
#pragma once

#include "input/config_fs.h"
#include "input/warnings.h"
#include "platform/sys.h"
#include "support/temp_dir.h"
#include "tables/constants.h"

#include <gtest/gtest.h>

#include <filesystem>

class ConfigHomeTest : public ::testing::Test {
protected:
    void SetUp() override {
        flush_config_warnings();
        sys_overrides().env["HOME"] = home.path();
        reload_config_paths();
        dir = home.path() + "/.config/inkwren";
    }
    void TearDown() override {
        flush_config_warnings();
        sys_overrides().env.erase("HOME");
        sys_overrides().passwd_home = nullptr;
        reload_config_paths();
    }

    std::string write_config(const std::string& name, const std::string& data) {
        std::filesystem::create_directories(dir);
        return home.write(".config/inkwren/" + name, data);
    }
    std::string read_config(const std::string& name) const { return TempDir::read(dir + "/" + name); }
    bool config_exists(const std::string& name) const { return std::filesystem::exists(dir + "/" + name); }

    TempDir home;
    std::string dir;
};
