#include "formats/odt.h"
#include "formats/odt_names.h"
#include "formats/odt_package.h"
#include "formats/zip.h"
#include "platform/fs.h"
#include "platform/utf8.h"
#include "tables/constants.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <exception>
#include <mutex>
#include <set>
#include <span>

namespace {

const std::string XML_DECLARATION = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
const std::string ODT_MIMETYPE = "application/vnd.oasis.opendocument.text";

std::string to_string(std::string_view v) { return std::string(v); }

const std::string STANDARD(STANDARD_STYLE);

// A text style (with a weight and posture) or a paragraph style (without).
struct AutoStyle {
    const char* name;
    // Paragraph styles: whether the paragraph starts a page, and whether the
    // style is neutral, undoing what "Standard" may carry besides.
    bool page_break;
    bool neutral;
    // Text styles: the weight and posture.
    const char* weight;
    const char* style;
};

// In the order of their FormatFlags, 1 to 3.
const AutoStyle TEXT_STYLES[] = {
    {"T_Bold", false, false, "bold", "normal"},
    {"T_Italic", false, false, "normal", "italic"},
    {"T_BoldItalic", false, false, "bold", "italic"},
};
// The forms of the page-break style: a break before, standing on "Standard";
// and neutral, which also undoes what "Standard" carries where it breaks the
// page, names a page style or hides text (see NEUTRAL_STYLE).
const AutoStyle PAGE_BREAK_STYLES[] = {
    {"P_PageBreak", true, false, nullptr, nullptr},
    {"P_PageBreak", true, true, nullptr, nullptr},
};
// The lines that start no page, where "Standard" breaks the page, names a
// page style or hides text: written in "Standard" there, every line would
// take that from it, which the editor showed on some lines or none.
const AutoStyle NEUTRAL_STYLE = {"P_Text", false, true, nullptr, nullptr};
// Plain text, where the paragraph styles the text is written in would make
// it bold or italic (a bold "Standard" or default style).
const AutoStyle PLAIN_STYLE = {"T_Plain", false, false, "normal", "normal"};

// What a paragraph style of ours says beside its name and family: it stands
// on "Standard", names a page style when `master` is given, and breaks the
// page before the paragraph or not. A neutral one also undoes what
// "Standard" (or the default style under it) may carry that the editor does
// not show on every line. Measured in LibreOffice: a style's break, given
// before or after, replaces the whole of an inherited one, so "auto" before
// and after drops an inherited break before or after (and "page" before
// alone one after); an empty page style name drops an inherited page style;
// text:display "true" shows text an inherited "none" hides.
void set_paragraph_style(XmlElement& el, const std::string* master, bool page_break, bool neutral) {
    const OdtNames& n = odt_names();
    el.set(n.style_parent, STANDARD);
    if (master || neutral) el.set(n.style_master_page, master ? *master : "");
    if (page_break) {
        el.append(n.style_para_props).set(n.fo_break_before, "page");
    } else if (neutral) {
        XmlElement& props = el.append(n.style_para_props);
        props.set(n.fo_break_before, "auto");
        props.set(n.fo_break_after, "auto");
    }
    if (neutral) el.append(n.style_text_props).set(n.text_display, "true");
}

void append_style(XmlElement& container, const AutoStyle& s, const std::string& name) {
    const OdtNames& n = odt_names();
    XmlElement& el = container.append(n.style_style);
    el.set(n.style_name, name);
    el.set(n.style_family, s.weight ? "text" : "paragraph");
    if (!s.weight) {
        set_paragraph_style(el, nullptr, s.page_break, s.neutral);
    } else {
        XmlElement& props = el.append(n.style_text_props);
        props.set(n.fo_font_weight, s.weight);
        props.set(n.fo_font_style, s.style);
    }
}

// The style of the first paragraph when the source's text started with a
// page style of its own: LibreOffice takes a document's first page style from
// its first paragraph, and without it falls back to its default page (no
// headers or footers, its own size and margins).
const std::string START_STYLE = "P_Start";

// What the first paragraph written starts: a page style, a page break.
struct Start {
    std::string master;  // empty: the first paragraph names none, as in a new document
    bool page_break = false;
};

// A start style left by an earlier save is replaced: it may name another
// page style or break, or be neutral or not.
void append_start_style(XmlElement& autos, const Start& start, bool neutral) {
    const OdtNames& n = odt_names();
    for (XmlElement* old : autos.find_all(n.style_style))
        if (old->get(n.style_name) == START_STYLE) autos.remove(old);
    XmlElement& el = autos.append(n.style_style);
    el.set(n.style_name, START_STYLE);
    el.set(n.style_family, "paragraph");
    set_paragraph_style(el, &start.master, start.page_break, neutral);
}

// The names the text's styles go by in the package written.
struct StyleNames {
    std::array<std::string, 3> text;  // bold, italic, both: FormatFlags 1 to 3
    std::string page_break;
    std::string paragraph = STANDARD;  // of the lines that start no page
    std::string plain;  // empty: plain text needs no style
    const std::string* of(FormatFlags f) const {
        if (f == 0) return plain.empty() ? nullptr : &plain;
        return f <= 3 ? &text[f - 1] : nullptr;
    }
};

// Whether two elements say the same, but for the attribute `skip`: their
// other attributes in any order, and their children alike.
bool same_element(const XmlElement& a, const XmlElement& b, std::string_view skip = {}) {
    if (a.tag != b.tag || a.children.size() != b.children.size()) return false;
    auto attrs = [&](const XmlElement& e) {
        std::set<std::pair<std::string, std::string>> out;
        for (const auto& attr : e.attrs)
            if (attr.first != skip) out.insert(attr);
        return out;
    };
    if (attrs(a) != attrs(b)) return false;
    for (size_t i = 0; i < a.children.size(); ++i)
        if (!same_element(*a.children[i], *b.children[i])) return false;
    return true;
}

// A name of ours for style s: its own, or that with "_2", "_3", ...
bool own_name(std::string_view name, const AutoStyle& s) {
    if (name == s.name) return true;
    const std::string_view base = s.name;
    if (!name.starts_with(base) || name.size() < base.size() + 2 || name[base.size()] != '_') return false;
    return name.substr(base.size() + 1).find_first_not_of("0123456789") == std::string_view::npos;
}

// Declares style forms[form] in the automatic styles when the text uses it,
// and returns its name there. Another program's style may hold our name with
// other properties: it stays as it is, and ours takes the first free name
// of "T_Bold_2", "T_Bold_3", ..., so that bold never reads as italic. A style
// an earlier save declared (ours by name and content, in any of the forms a
// save gives a style of that name) is kept when the text still uses it in
// that form, so that two saves declare nothing twice, and goes when it no
// longer does: the body is written anew, so nothing else refers to it.
std::string declare_style(XmlElement& autos, std::span<const AutoStyle> forms, size_t form, bool used) {
    const OdtNames& n = odt_names();
    const AutoStyle& s = forms[form];
    XmlElement models(autos.tag);
    for (const AutoStyle& f : forms) append_style(models, f, f.name);
    auto is_form = [&](const XmlElement& el, size_t i) { return same_element(el, *models.children[i], n.style_name); };
    std::set<std::string> taken;
    std::vector<XmlElement*> own;
    for (XmlElement* el : autos.find_all(n.style_style)) {
        std::string name = el->get(n.style_name);
        bool ours = false;
        for (size_t i = 0; i < forms.size() && !ours; ++i) ours = own_name(name, s) && is_form(*el, i);
        if (ours) own.push_back(el);
        else taken.insert(std::move(name));
    }
    std::string name = s.name;
    for (int i = 2; taken.count(name); ++i) name = std::string(s.name) + "_" + std::to_string(i);
    bool declared = false;
    for (XmlElement* el : own) {
        if (used && !declared && el->get(n.style_name) == name && is_form(*el, form)) declared = true;
        else autos.remove(el);
    }
    if (!used) return "";
    if (!declared) append_style(autos, s, name);
    return name;
}

std::string declare_style(XmlElement& autos, const AutoStyle& s, bool used) {
    return declare_style(autos, std::span(&s, 1), 0, used);
}

// What the new text needs of the automatic styles.
struct Needs {
    bool formatting = false;   // bold or italic somewhere
    bool page_breaks = false;
    bool plain = false;        // plain text that the paragraph styles would make bold or italic
    // "Standard" breaks the page, names a page style or hides text: the
    // paragraphs go in neutral styles.
    bool neutral = false;
    bool neutral_lines = false;  // with `neutral`: lines that start no page
};

// Declares the automatic styles the new text uses, and drops those an
// earlier save declared that it no longer needs (its bold or page breaks
// undone, say).
StyleNames declare_styles(XmlElement& root, const Needs& needs, const Start& start) {
    const OdtNames& n = odt_names();
    StyleNames names;
    XmlElement* autos = root.find(n.office_automatic_styles);
    if (!autos) {
        if (!needs.formatting && !needs.page_breaks && !needs.plain && !needs.neutral_lines && start.master.empty())
            return names;
        size_t at = root.children.size();
        for (size_t i = 0; i < root.children.size(); ++i)
            if (root.children[i]->tag == n.office_body) {
                at = i;
                break;
            }
        autos = &root.insert(at, n.office_automatic_styles);
    }
    for (size_t i = 0; i < names.text.size(); ++i)
        names.text[i] = declare_style(*autos, TEXT_STYLES[i], needs.formatting);
    names.page_break = declare_style(*autos, PAGE_BREAK_STYLES, needs.neutral ? 1 : 0, needs.page_breaks);
    names.plain = declare_style(*autos, PLAIN_STYLE, needs.plain);
    if (std::string name = declare_style(*autos, NEUTRAL_STYLE, needs.neutral_lines); !name.empty())
        names.paragraph = std::move(name);
    if (!start.master.empty()) append_start_style(*autos, start, needs.neutral);
    return names;
}

// Whether paragraphs of a style show more than the editor shows of every
// line: a page break before or after them, a page style, or none of their text.
bool carries_more(const StyleFormat& format, const PageStyle& page) {
    return format.hidden || page.break_before || page.break_after || !page.master.empty();
}

// Whether the lines must go in neutral styles: "Standard" as a paragraph
// naming it reads (content.xml may hold an automatic style of that name),
// or the common "Standard" that our styles stand on, carries more than the
// editor shows. The styles are those the package keeps.
bool needs_neutral_styles(const CollectedStyles& kept) {
    return carries_more(kept.paragraph(STANDARD), kept.paragraph_page(STANDARD)) ||
           carries_more(kept.automatic_base, kept.automatic_base_page);
}

// Whether the paragraph styles the text is written in make plain text bold
// or italic: "Standard" (where lines are written in it), and our automatic
// styles, whose parent is the common "Standard". The styles are those the
// package keeps.
bool plain_needs_marking(const CollectedStyles& kept, bool standard_lines, bool child_styles) {
    auto marks = [](const StyleFormat& f) { return f.bold || f.italic; };
    return (standard_lines && marks(kept.paragraph(STANDARD))) || (child_styles && marks(kept.automatic_base));
}

// styles.xml of the source, when it can be read: as for the reader, its
// styles are optional.
std::unique_ptr<XmlElement> source_styles(const ZipReader& source) {
    try {
        if (source.contains("styles.xml")) return xml_parse(source.read("styles.xml"));
    } catch (const std::exception&) {
    }
    return nullptr;
}

// The page style the source package's text starts with: the master page
// that its first paragraph's or table's style names (through its parents,
// in content.xml or styles.xml), or none.
std::string start_master_page(const CollectedStyles& kept, const BlockStyle& block) {
    if (!block.table) return kept.paragraph_page(block.name).master;
    auto hit = kept.tables.find(block.name);
    return hit == kept.tables.end() ? "" : hit->second.master;
}

// Spaces a reader of ODF would collapse or strip, and tabs, go into text:s and
// text:tab elements; everything else stays character data.
std::vector<bool> protected_spaces(const Text& line) {
    std::vector<bool> out(line.size(), false);
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] != U' ') continue;
        out[i] = i == 0 || i + 1 == line.size() || line[i - 1] == U' ' || line[i - 1] == U'\t';
    }
    return out;
}

// Spaces written through text:s, counted against the reader's budget.
struct SpaceCount {
    long long total = 0;
};

void append_text(XmlElement& container, const Text& line, size_t from, size_t to, const std::vector<bool>& guard,
                 SpaceCount& spaces) {
    const OdtNames& n = odt_names();
    auto sink = [&]() -> std::string& {
        return container.children.empty() ? container.text : container.children.back()->tail;
    };
    size_t i = from;
    while (i < to) {
        size_t j = i;
        while (j < to && line[j] != U'\t' && !guard[j]) ++j;
        if (j > i) {
            std::string& out = sink();
            for (size_t k = i; k < j; ++k) {
                if (line[k] < 0x80) out.push_back(char(line[k]));
                else out += utf8_encode(line[k]);
            }
        }
        if (j == to) break;
        if (line[j] == U'\t') {
            container.append(n.text_tab);
            i = j + 1;
            continue;
        }
        size_t k = j;
        while (k < to && guard[k]) ++k;
        spaces.total += (long long)(k - j);
        // A reader refuses larger counts: long runs take several elements.
        for (size_t run; j < k; j += run) {
            run = std::min<size_t>(k - j, size_t(TEXT_C_MAX));
            XmlElement& s = container.append(n.text_s);
            if (run > 1) s.set(n.text_c, std::to_string(run));
        }
        i = k;
    }
}

void append_paragraph(XmlElement& body, const Text& line, const SpanList* spans, const std::string& paragraph_style,
                      const StyleNames& names, SpaceCount& spaces) {
    const OdtNames& n = odt_names();
    XmlElement& p = body.append(n.text_p);
    p.set(n.text_style_name, paragraph_style);
    std::vector<bool> guard = protected_spaces(line);
    if ((!spans || spans->empty()) && !names.of(0)) {
        append_text(p, line, 0, line.size(), guard, spaces);
        return;
    }
    static const SpanList none;
    size_t col = 0;
    for (const auto& [seg, flags] : split_by_spans(line, spans ? *spans : none)) {
        const std::string* span_style = names.of(flags);
        if (span_style && !seg.empty()) {
            XmlElement& span = p.append(n.text_span);
            span.set(n.text_style_name, *span_style);
            append_text(span, line, col, col + seg.size(), guard, spaces);
        } else {
            append_text(p, line, col, col + seg.size(), guard, spaces);
        }
        col += seg.size();
    }
}

// A rewritten package keeps the document's properties (title, subject,
// keywords, description, authors, language, user-defined ones) and the date
// it was created; the generator and the date of change are ours now, and
// statistics about the old text are dropped. A meta.xml that cannot be read
// is made anew, and one without a creation date gets the time of this save.
std::string kept_meta_xml(const ZipReader& source) {
    const std::string office_meta = xml_tag(NS_OFFICE, "meta");
    std::unique_ptr<XmlElement> fresh = xml_parse(make_meta_xml());
    XmlElement* ours = fresh->find(office_meta);
    std::unique_ptr<XmlElement> root;
    try {
        if (source.contains("meta.xml")) root = xml_parse(source.read("meta.xml"));
    } catch (const std::exception&) {
        root.reset();
    }
    XmlElement* meta = root && root->tag == fresh->tag ? root->find(office_meta) : nullptr;
    if (!meta || !ours) return make_meta_xml();
    const std::string creation_date = xml_tag(NS_META, "creation-date");
    const std::set<std::string> replaced = {xml_tag(NS_META, "generator"), creation_date,
                                            xml_tag(NS_DC, "date"), xml_tag(NS_META, "document-statistic")};
    const XmlElement* created = meta->find(creation_date);
    if (XmlElement* ours_created = ours->find(creation_date); created && ours_created && !created->text.empty())
        ours_created->text = created->text;
    std::vector<std::unique_ptr<XmlElement>> kept;
    for (auto& child : meta->children)
        if (!replaced.count(child->tag)) kept.push_back(std::move(child));
    meta->children.clear();
    for (auto& child : ours->children) meta->children.push_back(std::move(child));
    for (auto& child : kept) meta->children.push_back(std::move(child));
    return XML_DECLARATION + "\n" + xml_serialize(*root);
}

const std::string MANIFEST_MEMBER = "META-INF/manifest.xml";

// Members of a source package a rewrite writes itself rather than copies.
bool written_anew(std::string_view name) {
    return name == "mimetype" || name == "content.xml" || name == "meta.xml";
}

// Members of a source package that a rewrite copies and its manifest lists:
// not the ones written anew, nor folder entries and the package's own
// META-INF files (the manifest itself), which manifests do not list.
bool listed_member(std::string_view name) {
    return !written_anew(name) && !name.empty() && !name.ends_with('/') && !name.starts_with("META-INF/");
}

// The media type a manifest gives a member we list ourselves.
std::string media_type_of(std::string_view name) {
    if (name.ends_with(".xml")) return "text/xml";
    if (name.ends_with(".png")) return "image/png";
    if (name.ends_with(".jpg") || name.ends_with(".jpeg")) return "image/jpeg";
    if (name.ends_with(".gif")) return "image/gif";
    if (name.ends_with(".svg")) return "image/svg+xml";
    if (name.ends_with(".rdf")) return "application/rdf+xml";
    return "";
}

// LibreOffice refuses a package whose manifest root entry names another type
// than the "mimetype" member, or that holds a member the manifest does not
// list; and a manifest naming a member that is not there describes another
// package. So the manifest written lists exactly the members the new package
// holds, by the names LibreOffice reads them by (zip_name_utf8). A name that
// is not UTF-8 (an old code page's "caf\xE9.png") written as it is would
// leave the manifest no XML, and LibreOffice opens no package with such a
// manifest; left out, LibreOffice refuses a package of ODF 1.2 or later; it
// opens either listing the member as "caf\uFFFD.png", as it reads it. A
// source without a manifest gets one. Returns the manifest to write, or none
// when the source's can be copied as it is.
std::optional<std::string> agreeing_manifest(const ZipReader& source) {
    // `held`: the files a manifest lists, in archive order; `present`: every
    // name the new package holds, folder entries too.
    std::vector<std::string> held;
    std::set<std::string> present = {"content.xml", "meta.xml"};
    for (const ZipEntry& e : source.entries()) {
        std::string name = zip_name_utf8(e.name);
        if (e.name != "mimetype") present.insert(name);
        if (listed_member(e.name)) held.push_back(std::move(name));
    }
    held.push_back("content.xml");
    held.push_back("meta.xml");

    const ZipEntry* entry = source.find(MANIFEST_MEMBER);
    std::unique_ptr<XmlElement> root;
    bool changed = !entry;
    try {
        root = xml_parse(entry ? source.read(*entry) : std::string(MANIFEST_TEMPLATE));
    } catch (const std::exception&) {
        return std::nullopt;  // not ours to repair; copied unchanged
    }
    const std::string file_entry = xml_tag(NS_MANIFEST, "file-entry");
    const std::string full_path = xml_tag(NS_MANIFEST, "full-path");
    const std::string media_type = xml_tag(NS_MANIFEST, "media-type");
    // A folder entry stands while the package holds something in that folder.
    auto holds = [&](const std::string& path) {
        if (path == "/" || present.count(path)) return true;
        if (path.empty() || path.back() != '/') return false;
        auto next = present.lower_bound(path);
        return next != present.end() && next->compare(0, path.size(), path) == 0;
    };
    std::set<std::string> listed;
    XmlElement* top = nullptr;  // the package's own entry, "/"
    for (XmlElement* e : root->find_all(file_entry)) {
        std::string path = e->get(full_path);
        if (!holds(path)) {
            root->remove(e);
            changed = true;
            continue;
        }
        if (path == "/" && !top) top = e;
        listed.insert(std::move(path));
    }
    if (!top) {
        top = &root->insert(0, file_entry);
        top->set(full_path, "/");
    }
    if (top->get(media_type) != ODT_MIMETYPE) {
        top->set(media_type, ODT_MIMETYPE);
        changed = true;
    }
    for (const std::string& member : held) {
        // Two names LibreOffice reads as one are listed once.
        if (!listed.insert(member).second) continue;
        XmlElement& e = root->append(file_entry);
        e.set(full_path, member);
        e.set(media_type, media_type_of(member));
        changed = true;
    }
    if (!changed) return std::nullopt;
    return XML_DECLARATION + "\n" + xml_serialize(*root);
}

}  // namespace

void register_odf_namespaces() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (const auto& [prefix, uri] : ODF_NAMESPACES) xml_register_namespace(to_string(prefix), to_string(uri));
    });
}

std::vector<std::pair<Text, FormatFlags>> split_by_spans(const Text& line, const SpanList& fmt_list) {
    if (line.empty()) return {{Text(), 0}};
    std::vector<FormatFlags> cols(line.size(), 0);
    for (const FormatSpan& s : fmt_list) {
        long long end = std::min<long long>(s.end, (long long)line.size());
        for (long long c = std::max(0, s.start); c < end; ++c) cols[size_t(c)] |= s.flags;
    }
    std::vector<std::pair<Text, FormatFlags>> out;
    size_t i = 0;
    while (i < line.size()) {
        size_t j = i + 1;
        while (j < line.size() && cols[j] == cols[i]) ++j;
        out.emplace_back(line.substr(i, j - i), cols[i]);
        i = j;
    }
    return out;
}

std::string make_meta_xml() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &tm);
    return XML_DECLARATION + "\n<office:document-meta\n  xmlns:office=\"" + to_string(NS_OFFICE) +
           "\"\n  xmlns:meta=\"" + to_string(NS_META) + "\"\n  xmlns:dc=\"" + to_string(NS_DC) + "\"\n  office:version=\"1.3\">\n  <office:meta>\n    <meta:creation-date>" +
           stamp + "</meta:creation-date>\n    <dc:date>" + stamp + "</dc:date>\n    <meta:generator>inkwren_" +
           to_string(APP_VERSION) + "/1.0</meta:generator>\n  </office:meta>\n</office:document-meta>";
}

namespace {

// content.xml, its paragraphs made and handed on one at a time, so that the
// document never stands in it whole. root is content.xml without paragraphs;
// body is where they go.
void put_content_xml(XmlElement& root, XmlElement& body, const std::vector<Text>& lines,
                     const std::vector<SpanList>* fmt_lines, const std::set<int>* pagebreak_lines,
                     bool start_page_style, const StyleNames& names, const ByteSink& put) {
    const OdtNames& n = odt_names();
    XmlElement& place = body.append(n.text_p);
    place.set(n.text_style_name, STANDARD);
    XmlSplitWriter xml(root, place);
    // What is saved must open again: the reader's limits apply here too.
    size_t nodes = xml_node_count(root) - xml_node_count(place);
    size_t bytes = 0;
    auto out = [&](std::string_view piece) {
        bytes += piece.size();
        put(piece);
    };
    out(XML_DECLARATION + "\n");
    out(xml.head());
    XmlElement holder(body.tag);
    std::string text;
    SpaceCount spaces;
    for (size_t i = 0; i < lines.size(); ++i) {
        const SpanList* spans = fmt_lines && i < fmt_lines->size() ? &(*fmt_lines)[i] : nullptr;
        bool pb = pagebreak_lines && pagebreak_lines->count(int(i));
        const std::string& style = i == 0 && start_page_style ? START_STYLE : pb ? names.page_break : names.paragraph;
        holder.children.clear();
        append_paragraph(holder, lines[i], spans, style, names, spaces);
        const XmlElement& paragraph = *holder.children.front();
        nodes += xml_node_count(paragraph);
        if (nodes > XML_MAX_NODES)
            throw OdtError("document too large for ODT: " + xml_too_many_nodes(XML_MAX_NODES));
        xml.piece(paragraph, text);
        out(text);
    }
    out(xml.tail());
    if (spaces.total > odt_space_budget(bytes))
        throw OdtError("document too large for ODT: too many repeated spaces");
}

void write_odt_package(const std::vector<Text>& lines, const std::optional<std::string>& source_path,
                       const std::vector<SpanList>* fmt_lines, const std::set<int>* pagebreak_lines,
                       const ByteSink& put) {
    register_odf_namespaces();
    const OdtNames& n = odt_names();

    // The source is read once; a failure to open it only matters when its
    // members are to be copied, further down.
    bool has_source = source_path && !source_path->empty() && path_exists(*source_path);
    std::optional<ZipReader> source;
    std::exception_ptr source_error;
    std::string content_xml;
    if (has_source) {
        try {
            source.emplace(read_regular_file(*source_path));
            content_xml = source->read("content.xml");
        } catch (const std::exception&) {
            if (!source) source_error = std::current_exception();
            content_xml.clear();
        }
        // Its members could not be copied as they are: they only open with the password.
        if (source) refuse_encrypted_package(*source);
    }

    // The old paragraphs are replaced: they are dropped as they are parsed,
    // once the style of the first is known.
    std::optional<BlockStyle> first_style;
    std::unique_ptr<XmlElement> root =
        xml_parse(content_xml.empty() ? CONTENT_TEMPLATE : std::string_view(content_xml), XML_MAX_NODES,
                  [&](XmlElement& el, std::span<XmlElement* const> open) {
                      if (!first_style) first_style = flow_block_style(el, open);
                      return open.size() == 3 && opens_body_text(open);
                  });
    content_xml = std::string();
    XmlElement* body = root->find_path({n.office_body, n.office_text});
    const bool body_kept = body;
    if (!body) {
        root = xml_parse(CONTENT_TEMPLATE);
        body = root->find_path({n.office_body, n.office_text});
    }
    body->children.clear();
    // The styles the new text is written in: content.xml's and those of the
    // styles.xml kept as it is, read once.
    const CollectedStyles kept = [&] {
        const std::unique_ptr<XmlElement> styles_root = source ? source_styles(*source) : nullptr;
        return collect_package_styles(*root, styles_root.get());
    }();
    Start start;
    if (body_kept && source && first_style) {
        start.master = start_master_page(kept, *first_style);
        start.page_break = pagebreak_lines && pagebreak_lines->count(0);
    }

    Needs needs;
    if (fmt_lines)
        needs.formatting = std::any_of(fmt_lines->begin(), fmt_lines->end(), [](const SpanList& s) { return !s.empty(); });
    needs.page_breaks = pagebreak_lines && !pagebreak_lines->empty();
    needs.neutral = needs_neutral_styles(kept);
    if (needs.neutral) {
        // A line that neither opens the text in the start style nor starts a page.
        for (size_t i = start.master.empty() ? 0 : 1; i < lines.size() && !needs.neutral_lines; ++i)
            needs.neutral_lines = !(pagebreak_lines && pagebreak_lines->count(int(i)));
    }
    needs.plain = std::any_of(lines.begin(), lines.end(), [](const Text& l) { return !l.empty(); }) &&
                  plain_needs_marking(kept, !needs.neutral, needs.page_breaks || !start.master.empty() || needs.neutral);
    const StyleNames names = declare_styles(*root, needs, start);

    ZipWriter zip(put);
    zip.add_stored("mimetype", ODT_MIMETYPE);
    std::string meta;
    if (has_source) {
        if (!source) std::rethrow_exception(source_error);
        source->check_disjoint();
        std::optional<std::string> manifest = agreeing_manifest(*source);
        bool manifest_added = false;
        for (const ZipEntry& e : source->entries()) {
            if (written_anew(e.name)) continue;
            if (e.name == MANIFEST_MEMBER && manifest) {
                zip.add_deflated(e.name, *manifest);
                manifest_added = true;
            } else {
                zip.add_copy(*source, e);
            }
        }
        if (manifest && !manifest_added) zip.add_deflated(MANIFEST_MEMBER, *manifest);
        meta = kept_meta_xml(*source);
    } else {
        zip.add_deflated("styles.xml", STYLES_TEMPLATE);
        zip.add_deflated(MANIFEST_MEMBER, MANIFEST_TEMPLATE);
        meta = make_meta_xml();
    }
    zip.add_deflated_stream("content.xml", [&](const ByteSink& out) {
        put_content_xml(*root, *body, lines, fmt_lines, pagebreak_lines, !start.master.empty(), names, out);
    });
    zip.add_deflated("meta.xml", meta);
    zip.finish();
}

}  // namespace

ContentProducer odt_package_producer(const std::vector<Text>& lines, std::optional<std::string> source_path,
                                     const std::vector<SpanList>* fmt_lines, const std::set<int>* pagebreak_lines) {
    return [&lines, source_path = std::move(source_path), fmt_lines, pagebreak_lines](const ByteSink& put) {
        write_odt_package(lines, source_path, fmt_lines, pagebreak_lines, put);
    };
}
