// Interoperability with LibreOffice: documents this program writes, converted
// by soffice, must show the same text, bold, italic and page breaks; packages
// LibreOffice writes must read back as the same lines and spans.
#include "formats/odt.h"
#include "platform/process.h"
#include "platform/utf8.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

std::string fixture(const std::string& name) {
    return (fs::path(__FILE__).parent_path() / "../fixtures/odt" / name).string();
}

class Soffice : public ::testing::Test {
protected:
    static void SetUpTestSuite() { dir_ = new TempDir(); }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }

    // Converts files in one soffice run; returns the output folder.
    static std::string convert(const std::vector<std::string>& files, const std::string& format) {
        std::string out = dir_->file("out-" + format.substr(0, format.find(':')));
        std::vector<std::string> argv = {"soffice", "-env:UserInstallation=file://" + dir_->file("profile"),
                                         "--headless", "--norestore", "--convert-to", format, "--outdir", out};
        argv.insert(argv.end(), files.begin(), files.end());
        ProcessOptions opt;
        opt.capture_stdout = opt.capture_stderr = true;
        opt.timeout_seconds = 300;
        ProcessResult r = run_process(argv, opt);
        EXPECT_TRUE(r.started && !r.timed_out && r.exit_status == 0) << r.out << r.err;
        return out;
    }

    static TempDir* dir_;
};

TempDir* Soffice::dir_ = nullptr;

struct Written {
    std::string name;
    std::vector<Text> lines;
    std::vector<SpanList> fmt;
    std::set<int> pb;
    std::string source;  // a package to save over, or none
    std::vector<Text> seen;  // the lines LibreOffice should show
};

std::string joined_for_txt(const std::vector<Text>& lines) {
    std::string s;
    for (const Text& l : lines) s += utf8_encode(l) + "\n";
    return s;
}

TEST_F(Soffice, WrittenDocumentsShowTheSameTextFormattingAndPageBreaks) {
    std::vector<Written> docs = {
        {"new",
         {U"Plain bold italic both", U"  two  spaces,\ttab, trailing ", U"Second page caf\u00e9 \u201cq\u201d",
          U"", U"x <&> y", U"Third page"},
         {{{6, 10, 1}, {11, 17, 2}, {18, 22, 3}}, {{2, 5, 2}}, {{0, 6, 1}}, {}, {}, {{6, 10, 3}}},
         {2, 5}, "", {}},
        {"over-libreoffice",
         {U"Saved over a LibreOffice package", U"with bold"},
         {{}, {{5, 9, 1}}},
         {1},
         fixture("lo-rich.odt"), {}},
        {"forbidden", {Text(U"a\u0001b\u000bc", 5)}, {{}}, {}, "", {U"a\uFFFDb\uFFFDc"}},
    };
    std::vector<std::string> files;
    for (Written& d : docs) {
        std::string path = dir_->file(d.name + ".odt");
        if (!d.source.empty()) fs::copy_file(d.source, path);
        write_odt(d.lines, path, d.source.empty() ? std::nullopt : std::optional(path), &d.fmt, &d.pb);
        if (d.seen.empty()) d.seen = d.lines;
        files.push_back(path);
    }
    std::string odt_dir = convert(files, "odt");
    std::string txt_dir = convert(files, "txt:Text (encoded):UTF8,LF,,,");
    for (const Written& d : docs) {
        SCOPED_TRACE(d.name);
        // LibreOffice's own save of what it opened, read back.
        DocumentContent seen = read_odt(odt_dir + "/" + d.name + ".odt");
        EXPECT_EQ(seen.lines, d.seen);
        EXPECT_EQ(seen.fmt_lines, d.fmt);
        EXPECT_EQ(seen.pagebreak_lines, d.pb);
        std::string txt = TempDir::read(txt_dir + "/" + d.name + ".txt");
        if (txt.rfind("\xef\xbb\xbf", 0) == 0) txt.erase(0, 3);
        EXPECT_EQ(txt, joined_for_txt(d.seen));
    }
}

TEST_F(Soffice, PackagesLibreOfficeWritesReadAsTheSameLinesAndSpans) {
    std::string source = dir_->file("lo-rich.fodt");
    fs::copy_file(fixture("lo-rich.source.fodt"), source);
    std::string out = convert({source}, "odt");
    for (const std::string& path : {out + "/lo-rich.odt", fixture("lo-rich.odt")}) {
        SCOPED_TRACE(path);
        DocumentContent d = read_odt(path);
        ASSERT_EQ(d.lines.size(), 13u);
        EXPECT_EQ(d.lines[1], U"Plain with bold, italic and both.");
        EXPECT_EQ(d.fmt_lines[1], (SpanList{{11, 15, 1}, {17, 23, 2}, {28, 32, 3}}));
        EXPECT_EQ(d.lines[2], U"  Indented, two  spaces,\ta tab.");
        EXPECT_EQ(d.fmt_lines[4], (SpanList{{0, 34, 1}}));
        EXPECT_EQ(d.lines[5], U"First line");
        EXPECT_EQ(d.lines[6], U"second line");
        EXPECT_EQ(d.pagebreak_lines, std::set<int>{7});
        EXPECT_EQ(d.lines[9], U"List item two");
        EXPECT_EQ(d.fmt_lines[9], (SpanList{{10, 13, 1}}));
        EXPECT_EQ(d.lines[11], U"Cell B1");
        EXPECT_EQ(d.lines[12], U"Last paragraph.");
    }
    DocumentContent pd = read_odt(fixture("pandoc-chapters.odt"));
    EXPECT_EQ(pd.lines.size(), 6u);
    EXPECT_EQ(pd.lines[3], U"second item with bold");
    EXPECT_EQ(pd.fmt_lines[3], (SpanList{{17, 21, 1}}));
}

}  // namespace

int main(int argc, char** argv) {
    if (!find_program("soffice")) {
        std::printf("soffice not found: LibreOffice interoperability tests skipped\n");
        return 77;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
