// Time to load a settings file of many keys: loading should grow linearly
// with the file, so doubling the keys should about double the time.
// Usage: config_bench [KEYS]  (default 100000)
#include "support/temp_dir.h"
#include "input/config_fs.h"
#include "input/settings.h"
#include "platform/fs.h"
#include "platform/sys.h"
#include "tables/constants.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Builds a file of `keys` lines of the form "key7: 7", so every key is distinct and the expected
// count is exact, and returns the fastest of three loads of it.
double load_seconds(const std::string& home, long keys) {
    std::string text;
    for (long i = 0; i < keys; ++i) text += "key" + std::to_string(i) + ": " + std::to_string(i) + "\n";
    std::filesystem::create_directories(home + "/.config/inkwren");
    // The path sits under the HOME set in main, so the load reads this file rather than the user's
    // own settings.
    atomic_write_file(home + "/.config/inkwren/inkwren.conf", text);
    double best = 1e9;
    // Taking the best of three rounds keeps a single slow run, such as a cold cache, out of the
    // ratio.
    for (int round = 0; round < 3; ++round) {
        auto t0 = std::chrono::steady_clock::now();
        SettingsMap cfg = load_settings();
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // A count that differs from `keys` means the file did not parse as written; the time is
        // still kept.
        if (static_cast<long>(cfg.size()) != keys) std::fprintf(stderr, "read %zu keys\n", cfg.size());
        if (s < best) best = s;
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const long keys = argc > 1 ? std::atol(argv[1]) : 100000;
    TempDir bench_home;
    const std::string& home = bench_home.path();
    // HOME has to be overridden before reload_config_paths, so the configuration paths are worked
    // out from the temporary directory.
    sys_overrides().env["HOME"] = home;
    reload_config_paths();
    const double one = load_seconds(home, keys);
    // Twice the keys should take about twice the time: a ratio well above 2 means the load grows
    // faster than the file.
    const double two = load_seconds(home, 2 * keys);
    std::printf("load %ld keys: %.3f s, %ld keys: %.3f s, ratio %.2f (linear: about 2)\n", keys, one, 2 * keys, two,
                two / one);
    return 0;
}
