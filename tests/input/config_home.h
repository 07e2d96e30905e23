// A temporary home directory for configuration tests (TempHome), with the
// configuration warnings and the account lookup left as they were found.
#pragma once

#include "input/warnings.h"
#include "support/temp_home.h"
#include "tables/constants.h"

#include <gtest/gtest.h>

#include <filesystem>

class ConfigHomeTest : public ::testing::Test {
protected:
    void SetUp() override {
        flush_config_warnings();
        dir = home.path() + "/.config/inkwren";
    }
    void TearDown() override {
        flush_config_warnings();
        sys_overrides().passwd_home = nullptr;
    }

    std::string write_config(const std::string& name, const std::string& data) {
        std::filesystem::create_directories(dir);
        return home.write(".config/inkwren/" + name, data);
    }
    std::string read_config(const std::string& name) const { return TempDir::read(dir + "/" + name); }
    bool config_exists(const std::string& name) const { return std::filesystem::exists(dir + "/" + name); }

    TempHome home;
    std::string dir;
};
