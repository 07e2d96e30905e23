/*
 * Tests read_power_status_in, which turns a power_supply-style directory into "AC" or a battery
 * percentage. FakeTree builds each entry as a folder of small attribute files inside a temporary
 * directory, and each case starts from a fresh tree. The cases show that entries are taken in name
 * order and that an online mains supply, or a battery that is charging or full, gives "AC". A
 * battery whose scope is Device is passed over. A tree that cannot be read, or has no usable
 * entry, also gives "AC".
 */
#include "render/power.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;

namespace {

// A fake power_supply tree: entry name to its attribute files.
struct FakeTree {
    TempDir dir;
    // root is initialised from dir, which is declared first and so is built first.
    fs::path root = dir.path();
    void add(const std::string& name, const std::map<std::string, std::string>& files) {
        fs::create_directories(root / name);
        // Each attribute file gets its text exactly as given, with or without a trailing newline.
        for (const auto& [file, content] : files) std::ofstream(root / name / file) << content;
    }
};

}  // namespace

// "Not charging" counts as running on the battery, and a battery without a capacity file gives
// "AC".
TEST(PowerStatus, DecidesByTheFirstUsableEntry) {
    using Entries = std::vector<std::pair<std::string, std::map<std::string, std::string>>>;
    struct Case {
        const char* name;
        Entries entries;
        std::string want;
    } cases[] = {
        {"empty", {}, "AC"},
        {"other types only", {{"usb", {{"type", "USB\n"}, {"online", "1\n"}}}}, "AC"},
        {"offline mains then discharging battery",
         {{"ADP1", {{"type", "Mains\n"}, {"online", "0\n"}}},
          {"BAT0", {{"type", "Battery\n"}, {"status", "Discharging\n"}, {"capacity", "57\n"}}}},
         "57%"},
        {"online mains first",
         {{"ADP1", {{"type", "Mains\n"}, {"online", "1\n"}}},
          {"BAT0", {{"type", "Battery\n"}, {"status", "Discharging\n"}, {"capacity", "57\n"}}}},
         "AC"},
        {"charging", {{"BAT0", {{"type", "Battery"}, {"status", "Charging"}, {"capacity", "30"}}}}, "AC"},
        {"full", {{"BAT0", {{"type", "Battery"}, {"status", "Full"}, {"capacity", "100"}}}}, "AC"},
        {"not charging", {{"BAT0", {{"type", "Battery"}, {"status", "Not charging"}, {"capacity", "80"}}}}, "80%"},
        {"missing capacity", {{"BAT0", {{"type", "Battery"}, {"status", "Discharging"}}}}, "AC"},
        {"first battery in name order",
         {{"BAT1", {{"type", "Battery"}, {"status", "Discharging"}, {"capacity", "90"}}},
          {"BAT0", {{"type", "Battery"}, {"status", "Discharging"}, {"capacity", "40"}}}},
         "40%"},
        {"a mouse's battery is not the machine's",
         {{"hidpp_battery_0", {{"type", "Battery"}, {"scope", "Device\n"}, {"status", "Discharging"}, {"capacity", "12"}}},
          {"BAT0", {{"type", "Battery"}, {"scope", "System\n"}, {"status", "Discharging"}, {"capacity", "64"}}}},
         "64%"},
        {"only a mouse's battery",
         {{"hid-mouse", {{"type", "Battery"}, {"scope", "Device"}, {"status", "Discharging"}, {"capacity", "5"}}}},
         "AC"},
    };
    for (const auto& c : cases) {
        FakeTree tree;
        for (const auto& [name, files] : c.entries) tree.add(name, files);
        // A fresh tree for each case keeps the entries of earlier cases out of this one.
        EXPECT_EQ(read_power_status_in(tree.root.string()), c.want) << c.name;
    }
}

TEST(PowerStatus, UnreadableTreesShowMains) {
    FakeTree tree;
    // A root that does not exist gives "AC", and so does a root that is a plain file.
    EXPECT_EQ(read_power_status_in((tree.root / "missing").string()), "AC");
    std::ofstream(tree.root / "plain") << "Battery";
    EXPECT_EQ(read_power_status_in((tree.root / "plain").string()), "AC");
    // A plain file among the entries is skipped.
    tree.add("BAT0", {{"type", "Battery"}, {"status", "Discharging"}, {"capacity", "33"}});
    // The plain file "plain" is still in the root, and BAT0 decides the result anyway.
    EXPECT_EQ(read_power_status_in(tree.root.string()), "33%");
}
