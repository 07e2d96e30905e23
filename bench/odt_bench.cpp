// Opens and saves the benchmark novel as ODT and reports time and peak memory
// against the budgets (open < 0.5 s, save < 1 s, peak < 10x content.xml).
// Usage: odt_bench [NOVEL_DIR]  (a folder without the novel gets one; the
// default is inkwren-novel in the temporary folder)
#include "novel.h"

#include "formats/odt.h"
#include "formats/plain_text.h"
#include "formats/zip.h"
#include "platform/fs.h"
#include "platform/process.h"

#include <chrono>
#include <cstdio>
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
    DocumentContent doc;
    if (what == "save") doc = read_odt(odt);  // the editor holds the document already
    long long before = peak_resident_bytes();
    if (what == "open") doc = read_odt(odt);
    else write_odt(doc.lines, dir + "/bench-peak.odt", odt, &doc.fmt_lines, &doc.pagebreak_lines);
    // The high-water mark only rises: for a save, what was reached before it
    // (the open) hides part of the save's own peak, so report the larger bound.
    std::printf("%lld\n", peak_resident_bytes() - before);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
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
    std::string out_new = dir + "/bench-new.odt", out_over = dir + "/bench-over.odt";
    fs::copy_file(odt, out_over, fs::copy_options::overwrite_existing);
    double save_new_s = best_of(3, [&] { write_odt(doc.lines, out_new, std::nullopt, &doc.fmt_lines, &doc.pagebreak_lines); });
    double save_over_s = best_of(3, [&] { write_odt(doc.lines, out_over, out_over, &doc.fmt_lines, &doc.pagebreak_lines); });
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
    std::printf("open ODT:            %.3f s   (budget 0.5 s)  %s\n", open_s, open_s < 0.5 ? "ok" : "OVER");
    std::printf("save ODT (new):      %.3f s   (budget 1 s)    %s\n", save_new_s, save_new_s < 1 ? "ok" : "OVER");
    std::printf("save ODT (over own): %.3f s   (budget 1 s)    %s\n", save_over_s, save_over_s < 1 ? "ok" : "OVER");
    std::printf("open plain text:     %.3f s\n", open_txt_s);
    std::printf("peak memory added:   open %.1f MB, save %.1f MB = %.1fx content.xml (budget 10x)  %s\n",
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
