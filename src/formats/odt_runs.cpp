#include "formats/odt.h"
#include "core/ascii.h"
#include "formats/odt_names.h"
#include "tables/odt_templates.h"
#include "platform/utf8.h"

#include <algorithm>
#include <cctype>

namespace {

FormatFlags flags_of(bool bold, bool italic) {
    return (bold ? FMT_BOLD : 0) | (italic ? FMT_ITALIC : 0);
}

// text:c: a decimal integer, optionally signed and surrounded by white space.
long long parse_count(const std::string& raw) {
    size_t b = 0, e = raw.size();
    while (b < e && std::isspace(static_cast<unsigned char>(raw[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(raw[e - 1]))) --e;
    size_t i = b;
    bool negative = false;
    if (i < e && (raw[i] == '+' || raw[i] == '-')) negative = raw[i++] == '-';
    if (i == e) throw OdtError("invalid space count: \"" + raw + "\"");
    long long value = 0;
    for (; i < e; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(raw[i]))) throw OdtError("invalid space count: \"" + raw + "\"");
        if (value <= TEXT_C_MAX) value = value * 10 + (raw[i] - '0');
    }
    if (negative) return 0;
    if (value > TEXT_C_MAX) throw OdtError("space count too large: " + raw);
    return value;
}

bool is_white(char32_t c) { return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r'; }

bool is_drawing(const std::string& tag) {
    std::string_view ns = xml_namespace(tag);
    return ns == NS_DRAW || ns == NS_DR3D;
}

// Collects a paragraph's text as ODF defines it: a run of white space in the
// character data is one space and none at the start, also across element
// boundaries; spaces, tabs and line breaks written as elements always count.
// Compared with LibreOffice on small packages, which also keeps one space at
// the end of a paragraph (and writes such a space as character data itself),
// and takes the anchor of a frame or comment, and a soft page break, as
// something that ends a run of white space although it shows nothing.
class RunCollector {
public:
    RunCollector(const TextStyleMap& styles, long long* budget, std::vector<InnerParagraph>* inner)
        : styles_(styles), budget_(budget), inner_(inner) {}

    // Character data, collapsed. White space is ASCII, so this works on the
    // bytes, and most character data (single spaces between words) passes
    // unchanged without a copy.
    void add(std::string_view utf8, FormatFlags f) {
        if (utf8.empty()) return;
        bool after = after_space_;
        size_t i = 0;
        for (; i < utf8.size(); ++i) {
            char c = utf8[i];
            bool white = c == ' ' || c == '\t' || c == '\n' || c == '\r';
            if (white && (after || c != ' ')) break;
            after = white;
        }
        if (i < utf8.size()) {
            collapsed_.assign(utf8.substr(0, i));
            for (; i < utf8.size(); ++i) {
                char c = utf8[i];
                if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                    if (after) continue;
                    c = ' ';
                    after = true;
                } else {
                    after = false;
                }
                collapsed_.push_back(c);
            }
            utf8 = collapsed_;
        }
        after_space_ = after;
        if (!utf8.empty()) runs.push_back({utf8_decode_replace(utf8), f});
    }

    // Text that an element stands for, kept as it is.
    void add_text(Text t, FormatFlags f) {
        if (t.empty()) return;
        runs.push_back({std::move(t), f});
        after_space_ = false;
    }

    void walk(const XmlElement& node, bool b, bool it) {
        const OdtNames& n = odt_names();
        FormatFlags inherited = flags_of(b, it);
        std::string_view local = xml_local_name(node.tag);
        if (local == "span") {
            std::string style = node.get(n.text_style_name);
            // Nested spans are read as LibreOffice shows them. Converting small
            // packages with LibreOffice (to HTML, and to ODT, where it writes the
            // combined result as one automatic style) shows one rule for named
            // and automatic styles alike: a span's style changes only the
            // properties that it or its parents set, everything else comes from
            // the enclosing span or the paragraph. So "Emphasis" (italic) inside
            // "Strong Emphasis" (bold) is bold italic, an italic-only automatic
            // span inside a bold one is bold italic too, and only a weight that
            // is not bold ("normal", a number under 650) switches the bold off.
            if (auto hit = styles_.find(style); hit != styles_.end()) {
                if (hit->second.sets_bold) b = hit->second.bold;
                if (hit->second.sets_italic) it = hit->second.italic;
            } else {
                std::string lower = ascii_lower(style);
                if (lower.find("bold") != std::string::npos) b = true;
                if (lower.find("italic") != std::string::npos) it = true;
            }
            // A weight or posture written on the span itself is no ODF, and
            // LibreOffice does not read it: neither do we.
            walk_content(node, b, it);
        } else if (local == "s") {
            const std::string* c = node.attr(n.text_c);
            long long count = c ? parse_count(*c) : 1;
            if (count <= 0) return;
            if (budget_) {
                *budget_ -= count;
                if (*budget_ < 0) throw OdtError("too many repeated spaces in the document");
            }
            add_text(Text(size_t(count), U' '), inherited);
        } else if (local == "tab") {
            add_text(Text(1, U'\t'), inherited);
        } else if (local == "line-break") {
            add_text(Text(1, U'\n'), inherited);
        } else if (node.tag == n.text_note) {
            // The sentence keeps the citation; the body follows the paragraph.
            const XmlElement* citation = node.find(n.text_note_citation);
            if (citation) walk_content(*citation, b, it);
            if (const XmlElement* body = node.find(n.text_note_body); body && inner_) {
                Text prefix = citation ? plain_text(*citation) : Text();
                if (!prefix.empty()) prefix += U' ';
                collect_inner(*body, prefix);
            }
        } else if (is_drawing(node.tag)) {
            // A frame, text box or shape stands in the sentence as an anchor
            // only; the paragraphs it holds follow the paragraph.
            after_space_ = false;
            if (inner_) collect_inner(node, Text());
        } else if (node.tag == n.office_annotation || node.tag == n.office_annotation_end ||
                   node.tag == n.text_soft_page_break) {
            // A comment is no part of the text; its anchor, like a soft page
            // break, still ends a run of spaces.
            after_space_ = false;
        } else if (node.tag == n.text_ruby_text || node.tag == n.svg_title || node.tag == n.svg_desc) {
            // The reading shown above a ruby base, and the names of pictures.
        } else {
            walk_content(node, b, it);
        }
    }

    // The element's own text, then each child followed by its tail.
    void walk_content(const XmlElement& node, bool b, bool it) {
        FormatFlags f = flags_of(b, it);
        add(node.text, f);
        for (const auto& child : node.children) {
            walk(*child, b, it);
            add(child->tail, f);
        }
    }

    std::vector<TextRun> runs;

private:
    // The paragraphs inside a note body or a drawing, through the lists,
    // tables and sections there; each reads its own notes and drawings.
    void collect_inner(const XmlElement& node, const Text& prefix) {
        const OdtNames& n = odt_names();
        for (const auto& child : node.children) {
            std::string_view local = xml_local_name(child->tag);
            if (local == "p" || local == "h") inner_->push_back({child.get(), prefix});
            else if (child->tag != n.office_annotation && child->tag != n.svg_title && child->tag != n.svg_desc)
                collect_inner(*child, prefix);
        }
    }

    // A citation as one short text: "1", "i", "*".
    Text plain_text(const XmlElement& node) const {
        RunCollector rc(styles_, nullptr, nullptr);
        rc.walk_content(node, false, false);
        Text out;
        for (const TextRun& r : rc.runs) out += r.text;
        while (!out.empty() && is_white(out.back())) out.pop_back();
        return out;
    }

    const TextStyleMap& styles_;
    long long* budget_;
    std::vector<InnerParagraph>* inner_;
    bool after_space_ = true;  // white space here is dropped: the paragraph's start
    std::string collapsed_;
};

}  // namespace

std::vector<TextRun> paragraph_runs(const XmlElement& elem, bool bold, bool italic, const TextStyleMap* style_map,
                                    long long* space_budget, std::vector<InnerParagraph>* inner) {
    static const TextStyleMap empty;
    std::string_view local = xml_local_name(elem.tag);
    if (local != "p" && local != "h") return {};
    RunCollector rc(style_map ? *style_map : empty, space_budget, inner);
    rc.walk_content(elem, bold, italic);
    return std::move(rc.runs);
}

std::pair<std::vector<Text>, std::vector<SpanList>> runs_to_lines(const std::vector<TextRun>& runs) {
    std::vector<Text> lines(1);
    std::vector<SpanList> fmts(1);
    // Spans are extended while the flags stay equal, so touching runs merge.
    auto extend = [&](int col, int len, FormatFlags f) {
        if (len == 0 || f == 0) return;
        SpanList& spans = fmts.back();
        if (!spans.empty() && spans.back().end == col && spans.back().flags == f) spans.back().end += len;
        else spans.push_back({col, col + len, f});
    };
    for (const TextRun& run : runs) {
        size_t pos = 0;
        while (pos <= run.text.size()) {
            size_t nl = run.text.find(U'\n', pos);
            size_t end = nl == Text::npos ? run.text.size() : nl;
            Text& line = lines.back();
            extend(int(line.size()), int(end - pos), run.flags);
            line.append(run.text, pos, end - pos);
            if (nl == Text::npos) break;
            lines.emplace_back();
            fmts.emplace_back();
            pos = nl + 1;
        }
    }
    return {std::move(lines), std::move(fmts)};
}
