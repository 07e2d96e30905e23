// Opens and saves the benchmark novel as ODT and reports time and peak memory
// against the budgets (open < 0.5 s, save < 1 s, peak < 10x content.xml).
// The saves are the editor's own, as Ctrl+S and Save As reach them: the file's
// identity taken and checked, the package built over the old one, the atomic
// write. Over a package the editor did not read, the save first reads it for
// content it would drop and asks; the benchmark answers yes.
// Usage: odt_bench [NOVEL_DIR]  (a folder without the novel gets one; the
// default is inkwren-novel in the temporary folder)
#include "novel.h"

#include "core/editor.h"
#include "formats/odt.h"
#include "formats/plain_text.h"
#include "formats/zip.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/utf8.h"
#include "support/fake_screen.h"
#include "support/temp_dir.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>

namespace {

double seconds_of(const std::function<void()>& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double best_of(int n, const std::function<void()>& f) {
    double best = 1e9;
    for (int i = 0; i < n; ++i) best = std::min(best, seconds_of(f));
    return best;
}

// The editor with a document opened at start, on a screen of its own.
struct Session {
    FakeScreen screen{24, 80};
    Editor ed;
    explicit Session(const std::string& path) : ed(&screen, path) {}
};

// One character typed in the middle of the novel, so that there is something to save.
void change(Editor& ed) {
    ed.cy = static_cast<int>(ed.lines.size() / 2);
    ed.cx = 0;
    ed.insert_char(U'x');
}

// A save that did not go through makes every figure meaningless.
bool saved(const Editor& ed) {
    if (!ed.modified && utf8_encode(ed.message).starts_with("Saved (ODT)")) return true;
    std::fprintf(stderr, "odt_bench: the save failed: %s\n", utf8_encode(ed.message).c_str());
    return false;
}

// Peak resident memory (bytes) that one open or save adds, measured in a
// fresh process running this program with "--peak open|save DIR".
long peak_added(const std::string& what, const std::string& dir) {
    ProcessOptions opt;
    opt.capture_stdout = true;
    ProcessResult r = run_process({std::filesystem::canonical("/proc/self/exe").string(), "--peak", what, dir}, opt);
    return r.exit_status == 0 ? std::stol(r.out) : -1;
}


int measure_peak(const std::string& what, const std::string& dir) {
    std::string odt = dir + "/novel.odt";
    if (what == "open") {
        long long before = peak_resident_bytes();
        DocumentContent doc = read_odt(odt);
        std::printf("%lld\n", peak_resident_bytes() - before);
        return 0;
    }
    std::string copy = dir + "/bench-peak.odt";
    std::filesystem::copy_file(odt, copy, std::filesystem::copy_options::overwrite_existing);
    Session s(copy);  // the editor holds the document already
    change(s.ed);
    long long before = peak_resident_bytes();
    s.ed.do_save();
    // The high-water mark only rises: for a save, what was reached before it
    // (the open) hides part of the save's own peak, so report the larger bound.
    long long added = peak_resident_bytes() - before;
    if (!saved(s.ed)) return 1;
    std::filesystem::remove(copy);
    std::printf("%lld\n", added);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    // Keep the editor out of the user's configuration.
    TempDir home;
    setenv("HOME", home.path().c_str(), 1);
    if (argc == 4 && std::string(argv[1]) == "--peak") return measure_peak(argv[2], argv[3]);
    // Absolute: LibreOffice takes its profile folder as a file:// URL.
    std::string dir = fs::absolute(argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "inkwren-novel").string();
    std::string odt = dir + "/novel.odt";
    if (!fs::exists(odt)) {
        try {
            write_novel(dir, NovelShape{});
        } catch (const std::exception& e) {
            std::fprintf(stderr, "cannot make the novel: %s\n", e.what());
            return 1;
        }
    }
    size_t content_size = ZipReader(read_regular_file(odt)).read("content.xml").size();
    DocumentContent doc;
    double open_s = best_of(3, [&] { doc = read_odt(odt); });
    std::string out_new = dir + "/bench-new.odt", out_own = dir + "/bench-own.odt", out_other = dir + "/bench-other.odt";
    fs::copy_file(odt, out_own, fs::copy_options::overwrite_existing);
    double save_own_s = 1e9, save_new_s = 1e9, save_other_s = 1e9;
    {
        Session s(out_own);
        Editor& ed = s.ed;
        // Ctrl+S: over the document's own file, unchanged since the editor wrote it.
        for (int i = 0; i < 3; ++i) {
            change(ed);
            save_own_s = std::min(save_own_s, seconds_of([&] { ed.do_save(); }));
            if (!saved(ed)) return 1;
        }
        // Save As to a name where nothing stands.
        for (int i = 0; i < 3; ++i) {
            fs::remove(out_new);
            change(ed);
            save_new_s = std::min(save_new_s, seconds_of([&] { ed._save_to(out_new); }));
            if (!saved(ed)) return 1;
        }
        // Save As over a package the editor did not read: read whole for
        // content it would drop, then "already exists", answered yes.
        for (int i = 0; i < 3; ++i) {
            fs::copy_file(odt, out_other, fs::copy_options::overwrite_existing);
            change(ed);
            s.screen.push_key('y');
            save_other_s = std::min(save_other_s, seconds_of([&] { ed._save_to(out_other); }));
            if (!saved(ed)) return 1;
        }
    }
    for (const std::string& f : {out_new, out_own, out_other}) fs::remove(f);
    double open_txt_s = best_of(3, [&] { read_plain_text(dir + "/novel.txt"); });

    long open_peak = peak_added("open", dir);
    long save_peak = peak_added("save", dir);
    long peak = std::max(open_peak, save_peak);

    size_t words = 0;
    for (const Text& l : doc.lines) {
        bool in = false;
        for (char32_t c : l) {
            bool space = c == U' ' || c == U'\t';
            if (!space && !in) ++words;
            in = !space;
        }
    }
    std::printf("novel: %zu lines, %zu words, content.xml %.1f MB\n", doc.lines.size(), words, content_size / 1e6);
    std::printf("open ODT:              %.3f s   (budget 0.5 s)  %s\n", open_s, open_s < 0.5 ? "ok" : "OVER");
    auto save_line = [](const char* what, double s) {
        std::printf("%-22s %.3f s   (budget 1 s, aim 0.5 s)  %s\n", what, s, s < 0.5 ? "ok" : s < 1 ? "over aim" : "OVER");
    };
    save_line("save (Ctrl+S, own):", save_own_s);
    save_line("save as (new name):", save_new_s);
    save_line("save as (over other):", save_other_s);
    std::printf("open plain text:       %.3f s\n", open_txt_s);
    std::printf("peak memory added:     open %.1f MB, save %.1f MB = %.1fx content.xml (budget 10x)  %s\n",
                open_peak / 1e6, save_peak / 1e6, double(peak) / double(content_size),
                peak < long(10 * content_size) ? "ok" : "OVER");

    if (auto soffice = find_program("soffice")) {
        std::string profile = "file://" + dir + "/lo-profile";
        std::vector<std::string> argv = {*soffice, "-env:UserInstallation=" + profile, "--headless", "--norestore",
                                         "--convert-to", "txt", "--outdir", dir + "/lo-out", odt};
        ProcessOptions opt;
        opt.discard_stdout = opt.discard_stderr = true;
        run_process(argv, opt);  // first run creates the profile
        double lo_s = seconds_of([&] { run_process(argv, opt); });
        std::printf("soffice --convert-to txt: %.2f s = %.0fx our open\n", lo_s, lo_s / open_s);
    } else {
        std::printf("soffice not found: LibreOffice comparison skipped\n");
    }
    return 0;
}
