/*
 * Generates a deterministic synthetic novel and writes it as plain text and as an OpenDocument
 * text file. write_novel first builds every paragraph as a list of words with a format for each,
 * drawn from a fixed generator over a fixed word list. A chapter heading opens every
 * CHAPTER_EVERY-th paragraph, and an empty word in it stands for the chapter's number. The same
 * paragraphs are then joined into the text file and rendered by content_xml into the ODT body,
 * where chapter paragraphs after the first get a page break and formatted words become spans.
 * peak_resident_bytes reads the process's peak resident size for the benchmarks.
 */
#include "novel.h"

#include "formats/zip.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace {

// With 100 words a paragraph, 1,000,000 words make 10,000 paragraphs and hence 200 chapters.
constexpr int CHAPTER_EVERY = 50;
// About one word in twenty gets bold, italic or both; the remaining words stay plain.
constexpr int FORMAT_ONE_IN = 20;

// Common English words, a few with accents, curly quotes and dashes, so that
// the text is not plain ASCII throughout.
constexpr std::string_view WORDS[] = {
    "the",   "of",     "and",   "to",     "in",      "a",      "is",      "that",   "was",     "he",
    "for",   "it",     "with",  "as",     "his",     "on",     "be",      "at",     "by",      "had",
    "not",   "are",    "but",   "from",   "or",      "have",   "an",      "they",   "which",   "you",
    "were",  "her",    "all",   "she",    "there",   "would",  "their",   "we",     "him",     "been",
    "when",  "who",    "will",  "more",   "no",      "if",     "out",     "so",     "said",    "what",
    "up",    "about",  "into",  "than",   "them",    "can",    "only",    "other",  "new",     "some",
    "could", "time",   "these", "two",    "then",    "first",  "over",    "after",  "also",    "many",
    "must",  "through", "back", "years",  "where",   "much",   "way",     "down",   "people",  "little",
    "world", "still",  "house", "night",  "garden",  "letter", "river",   "window", "café",    "naïve",
    "déjà",  "façade", "“yes”", "word—dash", "’tis",  "x–y",
};

// A fixed generator: the same novel on every machine and library.
struct Rng {
    // A fixed nonzero seed, so every run yields the same sequence.
    uint64_t s = 0x9E3779B97F4A7C15ull;
    // Shifts and XORs the 64-bit state, then keeps bits 11 through 42 of it as the result.
    uint32_t next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<uint32_t>(s >> 11);
    }
    // The modulo maps the result into 0..n-1; n must not be 0.
    uint32_t below(uint32_t n) { return next() % n; }
};

// Values double as indices into SPAN_STYLE in content_xml, so their order has to match that array.
enum Format : int { PLAIN = 0, BOLD = 1, ITALIC = 2, BOLD_ITALIC = 3 };

// words and formats run in parallel, one format for each word.
struct Paragraph {
    std::vector<std::string_view> words;
    std::vector<int> formats;
};

// Only < > & and " are replaced. Apostrophes and UTF-8 bytes pass through unchanged, since no byte
// of a multibyte character equals any of those four.
void xml_escape_to(std::string& out, std::string_view s) {
    for (char c : s) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
}

std::string content_xml(const std::vector<Paragraph>& paragraphs, const std::vector<std::string>& numbers) {
    static constexpr std::array<std::string_view, 4> SPAN_STYLE = {"", "T_B", "T_I", "T_BI"};
    std::string x =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
        " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
        " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
        " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" office:version=\"1.2\">"
        "<office:automatic-styles>"
        "<style:style style:name=\"PB\" style:family=\"paragraph\" style:parent-style-name=\"Standard\">"
        "<style:paragraph-properties fo:break-before=\"page\"/></style:style>"
        "<style:style style:name=\"T_B\" style:family=\"text\">"
        "<style:text-properties fo:font-weight=\"bold\"/></style:style>"
        "<style:style style:name=\"T_I\" style:family=\"text\">"
        "<style:text-properties fo:font-style=\"italic\"/></style:style>"
        "<style:style style:name=\"T_BI\" style:family=\"text\">"
        "<style:text-properties fo:font-weight=\"bold\" fo:font-style=\"italic\"/></style:style>"
        "</office:automatic-styles><office:body><office:text>";
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        const Paragraph& p = paragraphs[i];
        // Paragraph 0 opens the first chapter without a break; paragraphs 50, 100 and so on start
        // a new page.
        const bool new_page = i > 0 && i % CHAPTER_EVERY == 0;
        x += new_page ? "<text:p text:style-name=\"PB\">" : "<text:p text:style-name=\"Standard\">";
        for (size_t j = 0; j < p.words.size(); ++j) {
            if (j > 0) x += ' ';
            // The chapter number is the one word not taken from the list.
            std::string_view w = p.words[j].empty() ? std::string_view(numbers[i / CHAPTER_EVERY]) : p.words[j];
            if (p.formats[j] == PLAIN) {
                xml_escape_to(x, w);
            } else {
                x += "<text:span text:style-name=\"";
                x += SPAN_STYLE[p.formats[j]];
                x += "\">";
                xml_escape_to(x, w);
                x += "</text:span>";
            }
        }
        x += "</text:p>";
    }
    x += "</office:text></office:body></office:document-content>";
    return x;
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // The stream is checked after close, so a failed open, write or flush all raise the same
    // error.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

long write_novel(const std::string& dir, const NovelShape& shape) {
    // --short-lines gives ten-word paragraphs, so ten times as many paragraphs and chapters.
    const long per_paragraph = shape.short_lines ? 10 : 100;
    Rng rng;
    std::vector<Paragraph> paragraphs;
    std::vector<std::string> numbers;  // chapter numbers, by chapter
    for (long done = 0; done < shape.words;) {
        const long n = std::min(per_paragraph, shape.words - done);
        Paragraph p;
        long k = 0;
        // The check runs before the paragraph is added, so paragraphs 0, 50, 100 and so on open
        // with "# Chapter N". This keeps numbers in step with i / CHAPTER_EVERY.
        if (paragraphs.size() % CHAPTER_EVERY == 0) {
            numbers.push_back(std::to_string(numbers.size() + 1));
            p.words = {"#", "Chapter", std::string_view()};
            p.formats = {PLAIN, PLAIN, PLAIN};
            // The three heading words count toward n. If fewer than 3 words remain, the paragraph
            // still holds the whole heading while done advances by n.
            k = 3;
        }
        for (; k < n; ++k) {
            p.words.push_back(WORDS[rng.below(static_cast<uint32_t>(std::size(WORDS)))]);
            p.formats.push_back(rng.below(FORMAT_ONE_IN) == 0 ? static_cast<int>(1 + rng.below(3)) : PLAIN);
        }
        done += n;
        paragraphs.push_back(std::move(p));
    }

    std::string text;
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        // Paragraphs are joined by newlines with none after the last, so each paragraph is one
        // line.
        if (i > 0) text += '\n';
        const Paragraph& p = paragraphs[i];
        for (size_t j = 0; j < p.words.size(); ++j) {
            if (j > 0) text += ' ';
            text += p.words[j].empty() ? std::string_view(numbers[i / CHAPTER_EVERY]) : p.words[j];
        }
    }

    ZipWriter zip;
    // The mimetype entry is added first and stored uncompressed, as OpenDocument readers expect.
    zip.add_stored("mimetype", "application/vnd.oasis.opendocument.text");
    zip.add_deflated("content.xml", content_xml(paragraphs, numbers));
    zip.add_deflated("META-INF/manifest.xml",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\""
                     " manifest:version=\"1.2\">"
                     "<manifest:file-entry manifest:full-path=\"/\""
                     " manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
                     "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
                     "</manifest:manifest>");

    const std::filesystem::path out(dir);
    std::filesystem::create_directories(out);
    write_file(out / "novel.txt", text);
    write_file(out / "novel.odt", zip.finish());
    // Returns the paragraph count, which equals the number of lines in novel.txt.
    return static_cast<long>(paragraphs.size());
}

// Scans /proc/self/status word by word for "VmHWM:" and converts its kilobytes to bytes. It
// returns -1 if the field is never found.
long long peak_resident_bytes() {
    std::ifstream f("/proc/self/status");
    std::string key;
    while (f >> key) {
        if (key == "VmHWM:") {
            long long kb = 0;
            f >> kb;
            return kb * 1024;
        }
    }
    return -1;
}
