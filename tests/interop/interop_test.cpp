// Interoperability with LibreOffice: documents this program writes, converted
// by soffice, must show the same text, bold, italic and page breaks; packages
// LibreOffice writes must read back as the same lines and spans.
#include "formats/odt.h"
#include "formats/odt_fixture.h"
#include "formats/zip.h"
#include "platform/process.h"
#include "platform/utf8.h"
#include "support/temp_dir.h"
#include "support/temp_home.h"
#include "support/writers.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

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

// LibreOffice's text conversion, without the byte order mark it puts first.
std::string read_txt(const std::string& path) {
    std::string txt = TempDir::read(path);
    if (txt.rfind("\xef\xbb\xbf", 0) == 0) txt.erase(0, 3);
    return txt;
}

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
        EXPECT_EQ(read_txt(txt_dir + "/" + d.name + ".txt"), joined_for_txt(d.seen));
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

// LibreOffice writes what it shows of nested spans as flat automatic styles;
// reading its conversion must give what we read from the nested original:
// named styles inside named ones, automatic inside automatic, and mixed.
TEST_F(Soffice, NestedSpansReadAsLibreOfficeShowsThem) {
    std::vector<std::string> files;
    for (const char* name : {"nested-spans.odt", "strong-em.odt"}) {
        files.push_back(dir_->file(std::string("nest-") + name));
        fs::copy_file(fixture(name), files.back());
    }
    std::string out = convert(files, "odt");
    for (const char* name : {"nested-spans.odt", "strong-em.odt"}) {
        SCOPED_TRACE(name);
        DocumentContent ours = read_odt(fixture(name));
        DocumentContent shown = read_odt(out + "/nest-" + name);
        EXPECT_EQ(shown.lines, ours.lines);
        EXPECT_EQ(shown.fmt_lines, ours.fmt_lines);
    }
    // Bold italic in both kinds of nesting.
    DocumentContent nested = read_odt(fixture("nested-spans.odt"));
    EXPECT_EQ(nested.fmt_lines[0], (SpanList{{3, 5, 1}, {5, 7, 3}, {7, 9, 1}}));
    EXPECT_EQ(nested.fmt_lines[1], nested.fmt_lines[0]);
}

// A package like src with another type in its "mimetype" and manifest root.
std::string retyped_package(const std::string& src, const std::string& type) {
    ZipReader in(TempDir::read(src));
    ZipWriter out;
    out.add_stored("mimetype", type);
    const std::string text_root = "manifest:full-path=\"/\" manifest:media-type=\"application/vnd.oasis.opendocument.text\"";
    for (const ZipEntry& e : in.entries()) {
        if (e.name == "mimetype") continue;
        std::string data = in.read(e);
        if (e.name == "META-INF/manifest.xml") {
            size_t at = data.find(text_root);
            EXPECT_NE(at, std::string::npos);
            if (at != std::string::npos)
                data.replace(at, text_root.size(), "manifest:full-path=\"/\" manifest:media-type=\"" + type + "\"");
        }
        out.add_deflated(e.name, data);
    }
    return out.finish();
}

std::string latin1_package() {
    const std::string ns = " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
                           " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"";
    ZipWriter z;
    z.add_stored("mimetype", "application/vnd.oasis.opendocument.text");
    z.add_deflated("content.xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><office:document-content" + ns +
                                      " office:version=\"1.3\"><office:body><office:text><text:p>Caf\xE9 cr\xE8me \xBD"
                                      "</text:p></office:text></office:body></office:document-content>");
    z.add_deflated("META-INF/manifest.xml",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?><manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:"
                   "opendocument:xmlns:manifest:1.0\" manifest:version=\"1.3\"><manifest:file-entry manifest:full-path="
                   "\"/\" manifest:media-type=\"application/vnd.oasis.opendocument.text\"/><manifest:file-entry "
                   "manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/></manifest:manifest>");
    return z.finish();
}

// Documents from elsewhere, saved over by us: LibreOffice opens every one and
// shows the same text, bold and italic, and the properties stay.
TEST_F(Soffice, SavedOverDocumentsFromElsewhereKeepTextFormattingAndProperties) {
    struct Source {
        std::string name;
        std::string bytes;
    };
    std::vector<Source> sources = {
        {"html-import", TempDir::read(fixture("strong-em.odt"))},
        {"text-web", retyped_package(fixture("strong-em.odt"), "application/vnd.oasis.opendocument.text-web")},
        {"text-template", retyped_package(fixture("strong-em.odt"), "application/vnd.oasis.opendocument.text-template")},
        {"text-master", retyped_package(fixture("strong-em.odt"), "application/vnd.oasis.opendocument.text-master")},
        {"textbox-toc", TempDir::read(fixture("textbox-toc.odt"))},
        {"props", TempDir::read(fixture("props.odt"))},
        {"latin1", latin1_package()},
    };
    for (const char* lost : {"lost-image", "lost-table", "lost-list", "lost-note"})
        sources.push_back({lost, TempDir::read(fixture(std::string(lost) + ".odt"))});
    std::vector<std::string> files;
    std::vector<DocumentContent> read;
    for (const Source& s : sources) {
        std::string path = dir_->write("over-" + s.name + ".odt", s.bytes);
        DocumentContent d = read_odt(path);
        write_odt(d.lines, path, path, &d.fmt_lines, &d.pagebreak_lines);
        files.push_back(path);
        read.push_back(std::move(d));
    }
    EXPECT_EQ(read[6].lines, std::vector<Text>{U"Caf\u00e9 cr\u00e8me \u00bd"});
    EXPECT_NE(std::find(read[4].lines.begin(), read[4].lines.end(), U"Text in a box"), read[4].lines.end());
    std::string odt_dir = convert(files, "odt");
    std::string txt_dir = convert(files, "txt:Text (encoded):UTF8,LF,,,");
    for (size_t i = 0; i < sources.size(); ++i) {
        SCOPED_TRACE(sources[i].name);
        std::string shown = odt_dir + "/over-" + sources[i].name + ".odt";
        ASSERT_TRUE(fs::exists(shown)) << "LibreOffice could not load the saved file";
        DocumentContent seen = read_odt(shown);
        EXPECT_EQ(seen.lines, read[i].lines);
        EXPECT_EQ(seen.fmt_lines, read[i].fmt_lines);
        EXPECT_EQ(read_txt(txt_dir + "/over-" + sources[i].name + ".txt"), joined_for_txt(read[i].lines));
    }
    std::string meta = ZipReader(TempDir::read(odt_dir + "/over-props.odt")).read("meta.xml");
    for (const char* kept : {"<dc:title>The Lighthouse Keeper</dc:title>", "<dc:subject>A novella</dc:subject>",
                             "<meta:initial-creator>Ada Quill</meta:initial-creator>", "<dc:creator>Ben Marsh</dc:creator>",
                             "<meta:keyword>sea</meta:keyword>", "meta:name=\"Draft\""})
        EXPECT_NE(meta.find(kept), std::string::npos) << kept << "\n" << meta;
}

// A LibreOffice package with a creation date and more bytes after its zip end
// record than LibreOffice itself looks past, saved over by us: LibreOffice
// opens what we wrote, shows the text, and sees the date it was created.
TEST_F(Soffice, SavedOverAPackageWithTrailingBytesOpensWithItsCreationDate) {
    const std::string created = "2015-06-01T10:20:30";
    ZipReader in(TempDir::read(fixture("props.odt")));
    ZipWriter out;
    for (const ZipEntry& e : in.entries()) {
        if (e.name == "meta.xml") {
            std::string meta = in.read(e);
            const std::string open = "<office:meta>";
            meta.insert(meta.find(open) + open.size(), "<meta:creation-date>" + created + "</meta:creation-date>");
            out.add_deflated(e.name, meta);
        } else {
            out.add_copy(in, e);
        }
    }
    const std::string path = dir_->write("trailing.odt", out.finish() + std::string(4096, '\0') + "junk\n");
    DocumentContent d = read_odt(path);
    d.lines.push_back(U"Added by us.");
    d.fmt_lines.emplace_back();
    write_odt(d.lines, path, path, &d.fmt_lines, &d.pagebreak_lines);
    std::string odt_dir = convert({path}, "odt");
    std::string txt_dir = convert({path}, "txt:Text (encoded):UTF8,LF,,,");
    ASSERT_TRUE(fs::exists(odt_dir + "/trailing.odt")) << "LibreOffice could not load the saved file";
    EXPECT_EQ(read_odt(odt_dir + "/trailing.odt").lines, d.lines);
    std::string txt = TempDir::read(txt_dir + "/trailing.txt");
    if (txt.rfind("\xef\xbb\xbf", 0) == 0) txt.erase(0, 3);
    EXPECT_EQ(txt, joined_for_txt(d.lines));
    std::string meta = ZipReader(TempDir::read(odt_dir + "/trailing.odt")).read("meta.xml");
    EXPECT_NE(meta.find("<meta:creation-date>" + created), std::string::npos) << meta;
    EXPECT_NE(meta.find("<dc:title>The Lighthouse Keeper</dc:title>"), std::string::npos) << meta;
}

// The page count LibreOffice records in a package it wrote.
int page_count(const std::string& path) {
    std::string meta = ZipReader(TempDir::read(path)).read("meta.xml");
    const std::string key = "meta:page-count=\"";
    size_t at = meta.find(key);
    return at == std::string::npos ? -1 : std::atoi(meta.c_str() + at + key.size());
}

std::vector<std::string> txt_lines(const std::string& path) {
    std::string txt = read_txt(path);
    std::vector<std::string> out;
    for (size_t from = 0, nl; from < txt.size(); from = nl + 1) {
        nl = txt.find('\n', from);
        if (nl == std::string::npos) nl = txt.size();
        out.push_back(txt.substr(from, nl - from));
    }
    return out;
}

// Each package written twice, as it is ("orig-") and read and saved over by
// us ("over-"), for one conversion of all of them.
struct SavedOver {
    std::vector<std::string> originals, saved, all;
    std::vector<DocumentContent> read;
};

template <class Source>
SavedOver save_over_each(TempDir& dir, const std::string& prefix, const std::vector<Source>& sources) {
    SavedOver out;
    for (const Source& s : sources) {
        out.originals.push_back(dir.write(prefix + "orig-" + s.name + ".odt", s.bytes));
        std::string path = dir.write(prefix + "over-" + s.name + ".odt", s.bytes);
        DocumentContent d = read_odt(path);
        write_odt(d.lines, path, path, &d.fmt_lines, &d.pagebreak_lines);
        out.saved.push_back(path);
        out.read.push_back(std::move(d));
    }
    out.all = out.originals;
    out.all.insert(out.all.end(), out.saved.begin(), out.saved.end());
    return out;
}

// Documents with notes, comments, text boxes, page breaks, and one from a
// producer that indents its XML: each sentence reads as LibreOffice shows it,
// and after a save LibreOffice shows the same lines, formatting and pages.
TEST_F(Soffice, NotesCommentsTextBoxesAndPageBreaksSurviveASave) {
    struct Source {
        std::string name;
        std::string bytes;
        bool same_pages;  // endnotes take a page of their own, which a save cannot keep
    };
    std::vector<Source> sources = {
        {"notes", TempDir::read(fixture("notes.odt")), false},
        {"comments", TempDir::read(fixture("comments.odt")), true},
        {"frames", TempDir::read(fixture("frames.odt")), true},
        {"breaks", TempDir::read(fixture("breaks.odt")), true},
        {"indented", TempDir::read(fixture("strong-em.odt")), true},
    };
    {
        // The indented content.xml in a package of LibreOffice's.
        ZipReader in(sources.back().bytes);
        ZipWriter out;
        for (const ZipEntry& e : in.entries()) {
            std::string data = e.name == "content.xml" ? TempDir::read(fixture("indented.content.xml")) : in.read(e);
            if (e.name == "mimetype") out.add_stored(e.name, data);
            else out.add_deflated(e.name, data);
        }
        sources.back().bytes = out.finish();
    }
    auto [originals, saved, all, read] = save_over_each(*dir_, "", sources);
    std::string odt_dir = convert(all, "odt");
    std::string txt_dir = convert(all, "txt:Text (encoded):UTF8,LF,,,");
    for (size_t i = 0; i < sources.size(); ++i) {
        const std::string& name = sources[i].name;
        SCOPED_TRACE(name);
        // LibreOffice's text of the original: its paragraphs, without notes
        // and text boxes, are ours in the same order.
        std::vector<std::string> ours;
        for (const Text& l : read[i].lines) ours.push_back(utf8_encode(l));
        auto next = ours.begin();
        for (const std::string& line : txt_lines(txt_dir + "/orig-" + name + ".txt")) {
            next = std::find(next, ours.end(), line);
            EXPECT_NE(next, ours.end()) << "LibreOffice shows \"" << line << "\"";
            if (next == ours.end()) break;
            ++next;
        }
        std::string shown = odt_dir + "/over-" + name + ".odt";
        ASSERT_TRUE(fs::exists(shown)) << "LibreOffice could not load the saved file";
        DocumentContent seen = read_odt(shown);
        EXPECT_EQ(seen.lines, read[i].lines);
        EXPECT_EQ(seen.fmt_lines, read[i].fmt_lines);
        EXPECT_EQ(seen.pagebreak_lines, read[i].pagebreak_lines);
        EXPECT_EQ(read_txt(txt_dir + "/over-" + name + ".txt"), joined_for_txt(read[i].lines));
        int before = page_count(odt_dir + "/orig-" + name + ".odt"), after = page_count(shown);
        EXPECT_GT(after, 0);
        if (sources[i].same_pages) {
            EXPECT_EQ(after, before);
        }
    }
    EXPECT_EQ(page_count(odt_dir + "/orig-breaks.odt"), 5);
    EXPECT_EQ(page_count(odt_dir + "/orig-indented.odt"), 2);
}

// Small packages of the kinds that went wrong with files from other
// programs, built here so that each holds one case.
std::string odd_content(const std::string& body, const std::string& auto_styles = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
           "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
           "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
           "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
           "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" office:version=\"1.3\">"
           "<office:automatic-styles>" + auto_styles + "</office:automatic-styles><office:body><office:text>" + body +
           "</office:text></office:body></office:document-content>";
}

std::string odd_manifest(bool lists_styles) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><manifest:manifest xmlns:manifest=\"urn:oasis:names:"
                       "tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.3\"><manifest:file-entry "
                       "manifest:full-path=\"/\" manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
                       "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>") +
           (lists_styles ? "<manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>"
                         : "") +
           "</manifest:manifest>";
}

// content.xml members in order (a name may come twice), with a manifest or none.
std::string odd_package(const std::vector<std::string>& contents, bool manifest = true) {
    ZipWriter z;
    z.add_stored("mimetype", "application/vnd.oasis.opendocument.text");
    for (const std::string& c : contents) z.add_deflated("content.xml", c);
    if (manifest) z.add_deflated("META-INF/manifest.xml", odd_manifest(false));
    return z.finish();
}

std::string odd_style(const std::string& name, const std::string& family, const std::string& kind,
                      const std::string& props) {
    return "<style:style style:name=\"" + name + "\" style:family=\"" + family + "\"><style:" + kind + " " + props +
           "/></style:style>";
}

std::string without_blank_lines(const std::string& text) {
    std::string out;
    for (size_t from = 0, nl; from < text.size(); from = nl + 1) {
        nl = text.find('\n', from);
        if (nl == std::string::npos) nl = text.size();
        if (nl > from) out += text.substr(from, nl - from) + "\n";
    }
    return out;
}

// Two packages in one file, repeated table cells, a table's own page break,
// an empty paragraph's break before an index, hidden text and a package
// without manifest or styles: what we read is the text LibreOffice shows;
// after a save over the file LibreOffice opens it and shows the same text
// on as many pages, except hidden text, which we name, and which then shows.
TEST_F(Soffice, OddPackagesReadAsLibreOfficeShowsThemAndSurviveASave) {
    const std::string one = odd_content("<text:p>1</text:p>"), two = odd_content("<text:p>2</text:p>");
    std::string hidden_paragraphs;
    for (int i = 0; i < 200; ++i) hidden_paragraphs += "<text:p>Hidden words fill pages " + std::to_string(i) + "</text:p>";
    const std::string table_styles =
        odd_style("TB", "table", "table-properties", "style:width=\"10cm\" fo:break-before=\"page\"") +
        odd_style("TA", "table", "table-properties", "style:width=\"10cm\" fo:break-after=\"page\"") +
        odd_style("PB", "paragraph", "paragraph-properties", "fo:break-before=\"page\"") +
        odd_style("H", "paragraph", "text-properties", "text:display=\"none\"") +
        odd_style("HT", "text", "text-properties", "text:display=\"none\"");
    auto tbl = [](const std::string& style, const std::string& rows, int columns) {
        return "<table:table table:name=\"T" + style + "\"" + (style.empty() ? "" : " table:style-name=\"" + style + "\"") +
               "><table:table-column table:number-columns-repeated=\"" + std::to_string(columns) + "\"/>" + rows +
               "</table:table>";
    };
    auto cell = [](const std::string& text, int repeat) {
        return "<table:table-cell table:number-columns-repeated=\"" + std::to_string(repeat) + "\"><text:p>" + text +
               "</text:p></table:table-cell>";
    };
    struct Source {
        std::string name;
        std::string bytes;
        bool hidden;       // LibreOffice hides some of its text
        bool same_pages;   // hidden text that shows after the save takes pages
        bool opens = true;  // LibreOffice opens the original
    };
    const std::vector<Source> sources = {
        {"doubled-entry", odd_package({one, two}), false, true},
        {"two-zips", odd_package({one}) + odd_package({two}), false, true},
        {"repeated-cells",
         odd_package({odd_content(
             "<text:p>before</text:p>" +
             tbl("", "<table:table-row>" + cell("a1", 1) + cell("a2 - 3 times", 3) +
                     "</table:table-row><table:table-row table:number-rows-repeated=\"2\">" + cell("b", 2) +
                     cell("c", 2) + "</table:table-row>",
                 4) +
             tbl("", "<table:table-row>" + cell("x", 1) +
                     "<table:table-cell table:number-columns-repeated=\"1024\"/></table:table-row>"
                     "<table:table-row table:number-rows-repeated=\"1048000\"><table:table-cell "
                     "table:number-columns-repeated=\"1025\"/></table:table-row>",
                 1025) +
             "<text:p>after</text:p>")}),
         false, true},
        {"table-breaks",
         odd_package({odd_content("<text:p>p1</text:p>" + tbl("TB", "<table:table-row>" + cell("cell", 1) + "</table:table-row>", 1) +
                                      "<text:p>after table</text:p>" +
                                      tbl("TA", "<table:table-row>" + cell("cell2", 1) + "</table:table-row>", 1) +
                                      "<text:p>last</text:p>",
                                  table_styles)}),
         false, true},
        {"index-break",
         odd_package({odd_content("<text:p>p1</text:p><text:p text:style-name=\"PB\"/><text:table-of-content "
                                  "text:name=\"TOC\"><text:table-of-content-source/><text:index-body><text:p>Entry"
                                  "</text:p></text:index-body></text:table-of-content><text:p>after</text:p>",
                                  table_styles)}),
         false, true},
        {"hidden-paragraph",
         odd_package({odd_content("<text:p>shown</text:p><text:p text:style-name=\"H\">hidden para</text:p><text:p>a "
                                  "<text:span text:style-name=\"HT\">hidden span</text:span> b</text:p>",
                                  table_styles)}),
         true, true},
        {"hidden-section",
         odd_package({odd_content("<text:p>shown</text:p><text:section text:name=\"S\" text:display=\"none\">" +
                                  hidden_paragraphs + "</text:section><text:p>end</text:p>")}),
         true, false},
        // LibreOffice cannot open this one; it opens what we save over it.
        {"no-manifest", odd_package({one}, false), false, true, false},
    };
    auto [originals, saved, all, read] = save_over_each(*dir_, "odd-", sources);
    const std::string odt_dir = convert(all, "odt");
    const std::string txt_dir = convert(all, "txt:Text (encoded):UTF8,LF,,,");
    const std::string html_dir = convert(all, "html");
    for (size_t i = 0; i < sources.size(); ++i) {
        const std::string& name = sources[i].name;
        SCOPED_TRACE(name);
        const std::string ours = joined_for_txt(read[i].lines);
        const std::string shown = odt_dir + "/odd-over-" + name + ".odt";
        ASSERT_TRUE(fs::exists(shown)) << "LibreOffice could not load the saved file";
        EXPECT_EQ(read_txt(txt_dir + "/odd-over-" + name + ".txt"), ours);
        // One package: one end record, and a manifest naming only what is there.
        const std::string bytes = TempDir::read(saved[i]);
        EXPECT_EQ(bytes.find("PK\5\6"), bytes.size() - 22);
        ZipReader z(bytes);
        const std::string manifest = z.read("META-INF/manifest.xml");
        if (!z.contains("styles.xml")) {
            EXPECT_EQ(manifest.find("styles.xml"), std::string::npos) << manifest;
        }
        if (!sources[i].opens) continue;
        // Its text conversion holds hidden text too; the empty cells a row is
        // padded with are the only lines we leave out.
        EXPECT_EQ(without_blank_lines(read_txt(txt_dir + "/odd-orig-" + name + ".txt")), without_blank_lines(ours));
        const int before = page_count(odt_dir + "/odd-orig-" + name + ".odt"), after = page_count(shown);
        if (sources[i].same_pages) {
            EXPECT_EQ(after, before);
        } else {
            EXPECT_GT(after, before);  // the hidden text shows now
        }
        EXPECT_EQ((read[i].lost_content & LOST_HIDDEN) != 0, sources[i].hidden);
        // What it shows hidden in HTML, it shows after the save.
        const std::string hidden_style = "display: none";
        if (sources[i].hidden && name == "hidden-paragraph") {
            EXPECT_NE(TempDir::read(html_dir + "/odd-orig-" + name + ".html").find(hidden_style), std::string::npos);
        }
        EXPECT_EQ(TempDir::read(html_dir + "/odd-over-" + name + ".html").find(hidden_style), std::string::npos);
    }
    EXPECT_EQ(read[0].lines, std::vector<Text>{U"2"});
    EXPECT_EQ(read[1].lines, std::vector<Text>{U"2"});
    EXPECT_EQ(page_count(odt_dir + "/odd-orig-table-breaks.odt"), 3);
    EXPECT_EQ(page_count(odt_dir + "/odd-orig-index-break.odt"), 2);
    EXPECT_EQ(page_count(odt_dir + "/odd-orig-hidden-section.odt"), 1);
}

// A piece of text a PDF prints in one font: the baseline it stands on, and
// the bold and italic of the font's face.
struct PdfText {
    std::string y;
    std::string text;
    FormatFlags flags = 0;
};

// A page of a PDF LibreOffice wrote: its size and the pieces of text it
// prints, each as a line of its own.
struct PdfPage {
    std::string size;
    std::vector<std::string> lines;
    std::vector<PdfText> pieces;
    bool operator==(const PdfPage& o) const { return size == o.size && lines == o.lines; }
};

std::ostream& operator<<(std::ostream& os, const PdfPage& page) {
    os << "[" << page.size << "]";
    for (const std::string& l : page.lines) os << " \"" << l << "\"";
    return os;
}

std::string inflated(std::string_view data) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return "";
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = uInt(data.size());
    std::string out;
    char buf[1 << 14];
    int rc = Z_OK;
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(buf);
        zs.avail_out = sizeof buf;
        rc = inflate(&zs, Z_NO_FLUSH);
        out.append(buf, sizeof buf - zs.avail_out);
    }
    inflateEnd(&zs);
    return rc == Z_STREAM_END ? out : "";
}

// The objects of a PDF LibreOffice wrote, by number: each one's dictionary
// and its stream, inflated. Streams are skipped whole, so that nothing in a
// font program passes for an object.
struct PdfObject {
    std::string dict, stream;
};

std::map<int, PdfObject> pdf_objects(const std::string& pdf) {
    std::map<int, PdfObject> objects;
    for (size_t at = pdf.find(" 0 obj"); at != std::string::npos; at = pdf.find(" 0 obj", at)) {
        size_t num = at;
        while (num > 0 && std::isdigit((unsigned char)pdf[num - 1])) --num;
        const int number = std::atoi(pdf.c_str() + num);
        const size_t body = at + 6, end = pdf.find("endobj", body), stream = pdf.find("stream", body);
        if (end == std::string::npos) break;
        PdfObject& obj = objects[number];
        at = end + 6;
        if (stream == std::string::npos || stream > end) {
            obj.dict = pdf.substr(body, end - body);
            continue;
        }
        obj.dict = pdf.substr(body, stream - body);
        size_t data = stream + 6;
        data += pdf.compare(data, 2, "\r\n") == 0 ? 2 : 1;
        const size_t data_end = pdf.find("endstream", data);
        if (data_end == std::string::npos) break;
        obj.stream = inflated(std::string_view(pdf).substr(data, data_end - data));
        at = pdf.find("endobj", data_end) + 6;
    }
    return objects;
}

// The number in "N 0 R" after `key` in a dictionary, or -1.
int reference_after(const std::string& dict, const std::string& key) {
    const size_t at = dict.find(key);
    return at == std::string::npos ? -1 : std::atoi(dict.c_str() + at + key.size());
}

// What LibreOffice prints on each page of a PDF it wrote, in the order of
// the pages' /Kids. Every piece of text stands between BT and ET, placed by
// "x y Td", in a font chosen by "/Fn size Tf", as codes of one byte that the
// font's ToUnicode map turns into characters.
std::vector<PdfPage> pdf_pages(const std::string& path) {
    const std::map<int, PdfObject> objects = pdf_objects(TempDir::read(path));
    auto hex = [](const std::string& s, size_t from, size_t to) { return std::stoul(s.substr(from, to - from), nullptr, 16); };
    struct Font {
        std::map<unsigned, std::string> chars;
        FormatFlags flags = 0;
    };
    std::map<int, Font> fonts;  // by object
    std::map<std::string, int> font_names;  // "F1" -> object
    const std::vector<int>* kids = nullptr;
    std::vector<int> kid_list;
    for (const auto& [number, obj] : objects) {
        const std::string& d = obj.dict;
        if (d.find("/Type/Font") != std::string::npos && d.find("/BaseFont/") != std::string::npos) {
            Font font;
            const std::string name = d.substr(d.find("/BaseFont/") + 10, 64);
            const std::string base = name.substr(0, name.find_first_of("/ \n\r>["));
            if (base.find("Bold") != std::string::npos) font.flags |= FMT_BOLD;
            if (base.find("Italic") != std::string::npos || base.find("Oblique") != std::string::npos)
                font.flags |= FMT_ITALIC;
            auto map = objects.find(reference_after(d, "/ToUnicode "));
            const std::string st = map == objects.end() ? "" : map->second.stream;
            for (size_t begin = st.find("beginbfchar"); begin != std::string::npos; begin = st.find("beginbfchar", begin + 1)) {
                const size_t end = st.find("endbfchar", begin);
                for (size_t at = st.find('<', begin); at < end; at = st.find('<', at)) {
                    const size_t code_end = st.find('>', at), dst = st.find('<', code_end), dst_end = st.find('>', dst);
                    // UTF-16: a ligature ("fi") stands for several characters.
                    std::u16string units;
                    for (size_t u = dst + 1; u + 4 <= dst_end; u += 4) units += char16_t(hex(st, u, u + 4));
                    std::string& chars = font.chars[unsigned(hex(st, at + 1, code_end))];
                    for (size_t u = 0; u < units.size(); ++u) {
                        char32_t cp = units[u];
                        if (cp >= 0xD800 && cp < 0xDC00 && u + 1 < units.size())
                            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[++u] - 0xDC00);
                        chars += utf8_encode(cp);
                    }
                    at = dst_end;
                }
            }
            fonts[number] = std::move(font);
        }
        // A font dictionary of resources: "/F1 9 0 R/F2 19 0 R".
        for (size_t at = d.find("/F"); at != std::string::npos; at = d.find("/F", at + 2)) {
            size_t digits = at + 2;
            while (digits < d.size() && std::isdigit((unsigned char)d[digits])) ++digits;
            if (digits == at + 2 || digits >= d.size() || d[digits] != ' ') continue;
            font_names[d.substr(at + 1, digits - at - 1)] = std::atoi(d.c_str() + digits + 1);
        }
        if (d.find("/Type/Pages") != std::string::npos && !kids) {
            std::istringstream list(d.substr(d.find("/Kids[") + 6, d.find(']', d.find("/Kids[")) - d.find("/Kids[") - 6));
            for (int kid, gen; list >> kid >> gen;) {
                kid_list.push_back(kid);
                std::string r;
                list >> r;
            }
            kids = &kid_list;
        }
    }
    std::vector<PdfPage> pages;
    EXPECT_TRUE(kids) << "no page tree in " << path;
    if (!kids) return pages;
    for (int kid : *kids) {
        const std::string& d = objects.at(kid).dict;
        PdfPage page;
        const std::string box = "/MediaBox[0 0 ";
        if (const size_t at = d.find(box); at != std::string::npos)
            page.size = d.substr(at + box.size(), d.find(']', at) - at - box.size());
        const std::string& st = objects.at(reference_after(d, "/Contents ")).stream;
        for (size_t bt = st.find("BT\n"); bt != std::string::npos; bt = st.find("BT\n", bt + 1)) {
            const size_t et = st.find("ET\n", bt);
            PdfText piece;
            const Font* font = nullptr;
            const size_t td = st.find(" Td", bt);
            if (td < et) {
                const size_t y = st.find_last_of(" \n", td - 1);
                piece.y = st.substr(y + 1, td - y - 1);
            }
            // Hex strings hold the codes; numbers between them only move the pen.
            for (size_t at = bt; at < et; ++at) {
                if (st.compare(at, 2, "Tf") == 0) {
                    const size_t slash = st.rfind('/', at);
                    const std::string name = st.substr(slash + 1, st.find(' ', slash) - slash - 1);
                    auto f = font_names.count(name) ? fonts.find(font_names.at(name)) : fonts.end();
                    font = f == fonts.end() ? nullptr : &f->second;
                    if (font) piece.flags = font->flags;
                } else if (st[at] == '<' && font) {
                    const size_t gt = st.find('>', at);
                    for (size_t c = at + 1; c + 1 < gt; c += 2) {
                        auto ch = font->chars.find(unsigned(hex(st, c, c + 2)));
                        piece.text += ch == font->chars.end() ? "?" : ch->second;
                    }
                    at = gt;
                }
            }
            page.lines.push_back(piece.text);
            page.pieces.push_back(std::move(piece));
        }
        pages.push_back(std::move(page));
    }
    return pages;
}

// What a PDF LibreOffice wrote shows of a body: the pieces on one baseline
// make a line, each with the bold and italic of its font, and a page after
// the first starts with a page break.
DocumentContent pdf_body(const std::string& path) {
    DocumentContent out;
    out.lines.clear();
    out.fmt_lines.clear();
    std::vector<TextRun> runs;
    auto end_line = [&] {
        if (runs.empty()) return;
        auto [lines, fmts] = runs_to_lines(runs);
        out.lines.insert(out.lines.end(), lines.begin(), lines.end());
        out.fmt_lines.insert(out.fmt_lines.end(), fmts.begin(), fmts.end());
        runs.clear();
    };
    const std::vector<PdfPage> pages = pdf_pages(path);
    for (size_t p = 0; p < pages.size(); ++p) {
        end_line();
        if (p > 0) out.pagebreak_lines.insert(int(out.lines.size()));
        const std::string* y = nullptr;
        for (const PdfText& piece : pages[p].pieces) {
            if (y && *y != piece.y) end_line();
            y = &piece.y;
            runs.push_back({utf8_decode_replace(piece.text), piece.flags});
        }
    }
    end_line();
    return out;
}

// A document made by LibreOffice whose text starts with a page style of its
// own (A6, headers and footers), named by the style of its first paragraph:
// a header on the first page other than on the rest, and a footer on even
// pages other than on odd ones. Opened, typed into and saved over by us:
// LibreOffice prints the saved copy on as many pages of that size, with the
// same headers and footers, and only the typed words changed. (Without the
// page style it falls back to its default page: A4, one page, no headers.)
TEST_F(Soffice, ASaveKeepsThePageStyleTheDocumentStartsWith) {
    std::string body = "<text:p text:style-name=\"P1\">Page one starts here.</text:p>";
    for (int i = 1; i <= 60; ++i) body += "<text:p text:style-name=\"Standard\">Line " + std::to_string(i) + "</text:p>";
    const std::string fodt =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" office:version=\"1.3\" "
        "office:mimetype=\"application/vnd.oasis.opendocument.text\"><office:styles><style:style "
        "style:name=\"Standard\" style:family=\"paragraph\"/></office:styles><office:automatic-styles>"
        "<style:page-layout style:name=\"PL1\"><style:page-layout-properties fo:page-width=\"10.5cm\" "
        "fo:page-height=\"14.8cm\" fo:margin-top=\"1cm\" fo:margin-bottom=\"1cm\" fo:margin-left=\"1.5cm\" "
        "fo:margin-right=\"1.5cm\"/><style:header-style><style:header-footer-properties fo:min-height=\"0.5cm\"/>"
        "</style:header-style><style:footer-style><style:header-footer-properties fo:min-height=\"0.5cm\"/>"
        "</style:footer-style></style:page-layout><style:style style:name=\"P1\" style:family=\"paragraph\" "
        "style:parent-style-name=\"Standard\" style:master-page-name=\"Letter\"/></office:automatic-styles>"
        "<office:master-styles><style:master-page style:name=\"Letter\" style:page-layout-name=\"PL1\">"
        "<style:header><text:p>Header on later pages</text:p></style:header><style:header-first><text:p>First-page "
        "header</text:p></style:header-first><style:footer><text:p>Odd-page footer</text:p></style:footer>"
        "<style:footer-left><text:p>Even-page footer</text:p></style:footer-left></style:master-page>"
        "</office:master-styles><office:body><office:text>" +
        body + "</office:text></office:body></office:document>";
    const std::string made = convert({dir_->write("pages.fodt", fodt)}, "odt") + "/pages.odt";
    ASSERT_TRUE(fs::exists(made));
    const std::string original = dir_->file("pages-orig.odt"), saved = dir_->file("pages-over.odt");
    fs::copy_file(made, original);
    fs::copy_file(made, saved);
    DocumentContent d = read_odt(saved);
    ASSERT_EQ(d.lines.size(), 61u);
    EXPECT_EQ(d.lost_content, 0u);
    d.lines.back() += U" typed";
    write_odt(d.lines, saved, saved, &d.fmt_lines, &d.pagebreak_lines);

    const std::string pdf_dir = convert({original, saved}, "pdf");
    std::vector<PdfPage> before = pdf_pages(pdf_dir + "/pages-orig.pdf");
    const std::vector<PdfPage> after = pdf_pages(pdf_dir + "/pages-over.pdf");
    // The original as the test means it: A6 pages and each header and footer.
    ASSERT_GE(before.size(), 3u) << ::testing::PrintToString(before);
    auto prints = [](const PdfPage& page, const char* text) {
        return std::find(page.lines.begin(), page.lines.end(), text) != page.lines.end();
    };
    EXPECT_TRUE(prints(before[0], "First-page header")) << before[0];
    EXPECT_FALSE(prints(before[0], "Header on later pages")) << before[0];
    EXPECT_TRUE(prints(before[1], "Header on later pages")) << before[1];
    EXPECT_TRUE(prints(before[1], "Even-page footer")) << before[1];
    EXPECT_TRUE(prints(before[2], "Odd-page footer")) << before[2];
    EXPECT_EQ(before[0].size.substr(0, 4), "297.") << "10.5 cm wide";
    for (PdfPage& page : before)
        for (std::string& line : page.lines)
            if (line == "Line 60") line += " typed";
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i], before[i]) << "page " << i + 1;
}

// A package with content.xml, styles.xml and a manifest, which LibreOffice wants.
std::string styled_package(const std::string& content, const std::string& styles) {
    ZipWriter z;
    z.add_stored("mimetype", "application/vnd.oasis.opendocument.text");
    z.add_deflated("content.xml", content);
    z.add_deflated("styles.xml", styles);
    z.add_deflated("META-INF/manifest.xml", odd_manifest(true));
    return z.finish();
}

// Opens the package at path, types a line after its text and saves over it,
// as a user would; returns what was read.
DocumentContent type_and_save_over(const std::string& path) {
    DocumentContent d = read_odt(path);
    DocumentContent read = d;
    d.lines.push_back(U"Typed after opening.");
    d.fmt_lines.emplace_back();
    write_odt(d.lines, path, path, &d.fmt_lines, &d.pagebreak_lines);
    return read;
}

// A package holding content.xml and /content.xml (or either alone):
// LibreOffice takes both names for the same member and reads the last one
// listed. We read what it shows; after typing and a save it shows what was
// typed, and the package holds that member once, under its plain name.
TEST_F(Soffice, AMemberNamedWithALeadingSlashIsTheOneLibreOfficeReads) {
    struct Source {
        std::string name;
        std::vector<std::string> members;  // the n-th holds the text "n"
        std::string shown;
    };
    const std::vector<Source> sources = {
        {"plain-then-slash", {"content.xml", "/content.xml"}, "2"},
        {"slash-then-plain", {"/content.xml", "content.xml"}, "2"},
        {"slash-alone", {"/content.xml"}, "1"},
        {"double-slash", {"content.xml", "//content.xml"}, "2"},
    };
    std::vector<std::string> originals, saved;
    for (const Source& s : sources) {
        ZipWriter z;
        z.add_stored("mimetype", "application/vnd.oasis.opendocument.text");
        for (size_t i = 0; i < s.members.size(); ++i)
            z.add_deflated(s.members[i], odd_content("<text:p>" + std::to_string(i + 1) + "</text:p>"));
        z.add_deflated("META-INF/manifest.xml", odd_manifest(false));
        const std::string bytes = z.finish();
        originals.push_back(dir_->write("slash-orig-" + s.name + ".odt", bytes));
        saved.push_back(dir_->write("slash-over-" + s.name + ".odt", bytes));
        EXPECT_EQ(type_and_save_over(saved.back()).lines, std::vector<Text>{utf8_decode_replace(s.shown)}) << s.name;
    }
    std::vector<std::string> all = originals;
    all.insert(all.end(), saved.begin(), saved.end());
    const std::string txt_dir = convert(all, "txt:Text (encoded):UTF8,LF,,,");
    for (const Source& s : sources) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(read_txt(txt_dir + "/slash-orig-" + s.name + ".txt"), s.shown + "\n");
        EXPECT_EQ(read_txt(txt_dir + "/slash-over-" + s.name + ".txt"), s.shown + "\nTyped after opening.\n");
        const std::string bytes = TempDir::read(dir_->file("slash-over-" + s.name + ".odt"));
        EXPECT_EQ(bytes.find("/content.xml"), std::string::npos);
        EXPECT_EQ(ZipReader(bytes).entries().size(), 4u);  // mimetype, manifest, content.xml, meta.xml
    }
}

// A package of ODF 1.3 holding a member whose name is not UTF-8 (an old code
// page's "caf\xE9.png") and a folder entry. LibreOffice reads the name with
// U+FFFD for each sequence that is not a character, cut its own way ("\xC0\xAF"
// is one), and refuses the package unless its manifest lists the member under
// that name; a manifest holding the name's own bytes is no XML and opens
// nothing. Saved over by us, each opens and shows what was typed.
TEST_F(Soffice, APackageWithAMemberNamedInAnOldCodePageOpensOnceSaved) {
    struct Source {
        std::string name;
        std::string member;
        std::string listed_as;  // in the source's manifest; empty: not listed
    };
    const std::vector<Source> sources = {
        {"listed", "Pictures/caf\xE9.png", "Pictures/caf\uFFFD.png"},
        {"unlisted", "Pictures/caf\xE9.png", ""},
        {"cut-unlisted", "Pictures/x\xC0\xAFy.png", ""},
    };
    std::vector<std::string> originals, saved;
    for (const Source& s : sources) {
        std::string manifest = odd_manifest(false);
        if (!s.listed_as.empty())
            manifest.insert(manifest.rfind("</manifest:manifest>"),
                            "<manifest:file-entry manifest:full-path=\"" + s.listed_as +
                                "\" manifest:media-type=\"image/png\"/>");
        ZipWriter z;
        z.add_stored("mimetype", "application/vnd.oasis.opendocument.text");
        z.add_deflated("content.xml", odd_content("<text:p>Old text</text:p>"));
        z.add_stored("Configurations2/toolbar/", "");
        z.add_stored(s.member, "png");
        z.add_deflated("META-INF/manifest.xml", manifest);
        const std::string bytes = z.finish();
        originals.push_back(dir_->write("code-page-orig-" + s.name + ".odt", bytes));
        saved.push_back(dir_->write("code-page-over-" + s.name + ".odt", bytes));
        type_and_save_over(saved.back());
        EXPECT_NO_THROW(xml_parse(ZipReader(TempDir::read(saved.back())).read("META-INF/manifest.xml"))) << s.name;
    }
    std::vector<std::string> all = originals;
    all.insert(all.end(), saved.begin(), saved.end());
    const std::string txt_dir = convert(all, "txt:Text (encoded):UTF8,LF,,,");
    for (const Source& s : sources) {
        SCOPED_TRACE(s.name);
        const std::string original = txt_dir + "/code-page-orig-" + s.name + ".txt";
        if (s.listed_as.empty()) EXPECT_FALSE(fs::exists(original));
        else EXPECT_EQ(read_txt(original), "Old text\n");
        EXPECT_EQ(read_txt(txt_dir + "/code-page-over-" + s.name + ".txt"), "Old text\nTyped after opening.\n");
    }
}

// A package whose footer's automatic styles carry the names of the body's
// (P1, T1), as older producers write them: LibreOffice shows the body with
// the body's styles, so does our reader, and after a save LibreOffice still
// shows the heading bold on a page of its own and the span italic.
TEST_F(Soffice, TheBodyKeepsItsStylesWhenAFooterReusesTheirNames) {
    const std::string bytes = styled_package(odt_test::footer_names_content(), odt_test::footer_names_styles());
    const std::string original = dir_->write("footer-orig.odt", bytes), saved = dir_->write("footer-over.odt", bytes);
    DocumentContent d = read_odt(saved);
    EXPECT_EQ(d.lines, odt_test::FOOTER_NAMES_LINES);
    EXPECT_EQ(d.fmt_lines, odt_test::FOOTER_NAMES_SPANS);
    EXPECT_EQ(d.pagebreak_lines, odt_test::FOOTER_NAMES_BREAKS);
    d.lines.back() += U" typed";
    write_odt(d.lines, saved, saved, &d.fmt_lines, &d.pagebreak_lines);

    const std::string odt_dir = convert({original, saved}, "odt");
    for (const char* name : {"footer-orig", "footer-over"}) {
        SCOPED_TRACE(name);
        const std::string converted = odt_dir + "/" + name + ".odt";
        DocumentContent seen = read_odt(converted);
        std::vector<Text> lines = odt_test::FOOTER_NAMES_LINES;
        if (std::string(name) == "footer-over") lines.back() += U" typed";
        EXPECT_EQ(seen.lines, lines);
        EXPECT_EQ(seen.fmt_lines, odt_test::FOOTER_NAMES_SPANS);
        EXPECT_EQ(seen.pagebreak_lines, odt_test::FOOTER_NAMES_BREAKS);
        EXPECT_EQ(page_count(converted), 2);
    }
}

struct Named {
    std::string name, bytes;
};

// Styles of one name in two families, chains of 14 and 1000 in both orders,
// loops, automatic and common styles of one name: LibreOffice shows each
// package as we read it, and our saved copy as it showed the original. A
// package whose italic "T_Bold" is another program's: a bold word saved
// into it shows bold.
TEST_F(Soffice, StylesReadAsLibreOfficeReadsThemAndASaveKeepsWhatItShows) {
    const std::vector<odt_test::StyleCase> cases = odt_test::style_cases();
    std::vector<Named> packages;
    for (size_t i = 0; i < cases.size(); ++i)
        packages.push_back({"style" + std::to_string(i), styled_package(cases[i].content, cases[i].styles)});
    const SavedOver over = save_over_each(*dir_, "", packages);

    const std::string foreign = dir_->write(
        "foreign.odt", styled_package(odt_test::content_xml("<text:p>old</text:p>",
                                                     odt_test::style("T_Bold", "normal", "italic") +
                                                         odt_test::style("T_Italic", "bold", "normal")),
                               odt_test::styles_with_master("")));
    const std::vector<Text> lines = {U"plain bold italic"};
    std::vector<SpanList> fmt = {{{6, 10, FMT_BOLD}, {11, 17, FMT_ITALIC}}};
    write_odt(lines, foreign, foreign, &fmt, nullptr);

    std::vector<std::string> files = over.all;
    files.push_back(foreign);
    const std::string pdf_dir = convert(files, "pdf");
    auto shown = [&](const std::string& odt) { return pdf_body(pdf_dir + "/" + fs::path(odt).stem().string() + ".pdf"); };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        for (const std::string& path : {over.originals[i], over.saved[i]}) {
            SCOPED_TRACE(path);
            const DocumentContent seen = shown(path);
            EXPECT_EQ(seen.lines, cases[i].lines);
            EXPECT_EQ(seen.fmt_lines, cases[i].spans);
            EXPECT_EQ(seen.pagebreak_lines, cases[i].breaks);
        }
        EXPECT_EQ(over.read[i].fmt_lines, cases[i].spans);
    }
    const DocumentContent seen = shown(foreign);
    EXPECT_EQ(seen.lines, lines);
    EXPECT_EQ(seen.fmt_lines, fmt);
}

// Packages whose "Standard" or default style is bold or italic, and one
// that reads font weights wherever a style gives them: LibreOffice prints
// each as we read it, and our saved copy, a line typed after its text, as we
// read the original. A semibold weight (600, 649), which LibreOffice does
// not call bold, prints in the bold face where the font has none of its own,
// so the printed weights leave it out; LibreOffice's own ODT of the package,
// where it writes each weight as it read it, has it too. A weight written on
// a span itself LibreOffice does not read, and neither do we.
TEST_F(Soffice, BoldAndItalicReadAsLibreOfficeShowsThemAndASavedCopyShowsTheSame) {
    std::vector<odt_test::StyleCase> cases = odt_test::standard_cases();
    cases.push_back(odt_test::weight_case(odt_test::WEIGHT_CASES));
    std::vector<odt_test::WeightCase> printable;
    for (const odt_test::WeightCase& w : odt_test::WEIGHT_CASES)
        if (w.value != "600" && w.value != "649") printable.push_back(w);
    const odt_test::StyleCase printed = odt_test::weight_case(printable, false),
                              all_weights = odt_test::weight_case(odt_test::WEIGHT_CASES, false);

    std::vector<std::string> originals, saved;
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string bytes = styled_package(cases[i].content, cases[i].styles);
        originals.push_back(dir_->write("marks-orig-" + std::to_string(i) + ".odt", bytes));
        saved.push_back(dir_->write("marks-over-" + std::to_string(i) + ".odt", bytes));
        EXPECT_EQ(type_and_save_over(saved.back()).fmt_lines, cases[i].spans) << cases[i].what;
    }
    const std::string weights = dir_->write("marks-weights.odt", styled_package(printed.content, printed.styles));
    const odt_test::StyleCase breaking = odt_test::default_break_case();
    const std::string breaks = dir_->write("marks-breaks.odt", styled_package(breaking.content, breaking.styles));
    std::vector<std::string> all = originals;
    all.insert(all.end(), saved.begin(), saved.end());
    all.insert(all.end(), {weights, breaks});
    const std::string pdf_dir = convert(all, "pdf");
    auto shown = [&](const std::string& odt) { return pdf_body(pdf_dir + "/" + fs::path(odt).stem().string() + ".pdf"); };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        // The weights run over pages of their own, which are no page breaks.
        const bool paged = i + 1 < cases.size();
        if (paged) {
            const DocumentContent original = shown(originals[i]);
            EXPECT_EQ(original.lines, cases[i].lines);
            EXPECT_EQ(original.fmt_lines, cases[i].spans);
            EXPECT_EQ(original.pagebreak_lines, cases[i].breaks);
        }
        const DocumentContent copy = shown(saved[i]);
        std::vector<Text> lines = cases[i].lines;
        std::vector<SpanList> spans = cases[i].spans;
        lines.push_back(U"Typed after opening.");
        spans.emplace_back();
        EXPECT_EQ(copy.lines, lines);
        EXPECT_EQ(copy.fmt_lines, spans);
        if (paged) {
            EXPECT_EQ(copy.pagebreak_lines, cases[i].breaks);
        }
    }
    const DocumentContent broken = shown(breaks);
    EXPECT_EQ(broken.lines, breaking.lines);
    std::set<int> later_breaks = breaking.breaks;
    later_breaks.erase(0);  // a break before the first paragraph makes no page of its own
    EXPECT_EQ(broken.pagebreak_lines, later_breaks);
    const DocumentContent printed_weights = shown(weights);
    EXPECT_EQ(printed_weights.lines, printed.lines);
    EXPECT_EQ(printed_weights.fmt_lines, printed.spans);
    dir_->write("marks-all-weights.odt", styled_package(all_weights.content, all_weights.styles));
    const DocumentContent rewritten =
        read_odt(convert({dir_->file("marks-all-weights.odt")}, "odt") + "/marks-all-weights.odt");
    EXPECT_EQ(rewritten.lines, all_weights.lines);
    EXPECT_EQ(rewritten.fmt_lines, all_weights.spans);
}

// Packages LibreOffice writes when its default paragraph style ("Standard")
// or the default style under it breaks the page, names a page style or
// hides text, and "Text body" undoes that: LibreOffice prints each as the
// case says (hidden text left out), and our saved copy, with a line typed
// after its text and one starting a page, on exactly the pages the editor
// showed, every line visible.
TEST_F(Soffice, ASavedCopyShowsThePagesAndTheTextTheEditorShowedWhateverStandardCarries) {
    const std::vector<odt_test::PageCase> cases = odt_test::page_cases();
    const std::vector<Text> typed = {U"Typed after opening.", U"Typed on a page of its own."};
    std::vector<std::string> originals, saved;
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string bytes = styled_package(cases[i].content, cases[i].styles);
        originals.push_back(dir_->write("pages-orig-" + std::to_string(i) + ".odt", bytes));
        saved.push_back(dir_->write("pages-over-" + std::to_string(i) + ".odt", bytes));
        DocumentContent d = read_odt(saved.back());
        d.pagebreak_lines.insert(int(d.lines.size()) + 1);
        d.lines.insert(d.lines.end(), typed.begin(), typed.end());
        d.fmt_lines.resize(d.lines.size());
        write_odt(d.lines, saved.back(), saved.back(), &d.fmt_lines, &d.pagebreak_lines);
    }
    std::vector<std::string> all = originals;
    all.insert(all.end(), saved.begin(), saved.end());
    const std::string pdf_dir = convert(all, "pdf");
    auto shown = [&](const std::string& odt) { return pdf_body(pdf_dir + "/" + fs::path(odt).stem().string() + ".pdf"); };
    for (size_t i = 0; i < cases.size(); ++i) {
        const odt_test::PageCase& c = cases[i];
        SCOPED_TRACE(c.what);
        const DocumentContent original = shown(originals[i]);
        EXPECT_EQ(original.lines, c.shown);
        EXPECT_EQ(original.pagebreak_lines, c.shown_breaks);
        const DocumentContent copy = shown(saved[i]);
        std::vector<Text> lines = c.lines;
        lines.insert(lines.end(), typed.begin(), typed.end());
        std::vector<SpanList> spans = c.spans;
        spans.resize(lines.size());
        std::set<int> breaks = c.breaks;
        breaks.insert(int(lines.size()) - 1);
        EXPECT_EQ(copy.lines, lines);
        EXPECT_EQ(copy.fmt_lines, spans);
        EXPECT_EQ(copy.pagebreak_lines, breaks);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (!find_program("soffice")) {
        std::printf("soffice not found: LibreOffice interoperability tests skipped\n");
        return 77;
    }
    // LibreOffice keeps caches and settings in the home folder: it gets one of
    // its own, and no other place named by the environment.
    TempHome home;
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) ::unsetenv(var);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
