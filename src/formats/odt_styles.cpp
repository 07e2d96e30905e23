#include "formats/odt.h"
#include "formats/odt_names.h"

#include <algorithm>
#include <array>
#include <unordered_set>

const OdtNames& odt_names() {
    static const OdtNames names;
    return names;
}

bool opens_body_text(std::span<XmlElement* const> open) {
    const OdtNames& n = odt_names();
    return open.size() >= 3 && open[1]->tag == n.office_body && open[2]->tag == n.office_text &&
           open[0]->find(n.office_body) == open[1] && open[1]->find(n.office_text) == open[2];
}

namespace {

// The families whose styles the reader uses. A paragraph style and a
// character style may share a name (LibreOffice lets a user make both): each
// family is a name space of its own, and parents are found within it.
enum Family { PARAGRAPH, TEXT, TABLE, FAMILIES };

std::optional<Family> family_of(std::string_view family) {
    if (family == "paragraph") return PARAGRAPH;
    if (family == "text") return TEXT;
    if (family == "table") return TABLE;
    return std::nullopt;
}

// A break a style gives itself. LibreOffice holds one break per style, not
// one before and one after: a style that gives either replaces the whole of
// its parent's, so "auto" or "column" before also drops a break after that
// the parent gives.
enum class Break { NONE, BEFORE, AFTER };

// What a style gives itself: each property when it gives a value LibreOffice
// reads.
struct StyleRecord {
    std::string parent;
    std::optional<bool> bold, italic;
    std::optional<bool> hidden;         // text:display "none" hides, "true" shows
    std::optional<Break> brk;           // of the paragraph (or a table's) properties
    std::optional<std::string> master;  // style:master-page-name, of a page style there is
};

// The break of a style's paragraph or table properties, as LibreOffice reads
// it: each fo:break-before and fo:break-after it knows replaces the one
// before it in the element, so the last one decides ("page" then "auto"
// breaks nothing). It knows "auto", "column", "page", "even-page" and
// "odd-page", and passes over any other value.
std::optional<Break> break_of(const XmlElement& props) {
    const OdtNames& n = odt_names();
    std::optional<Break> out;
    for (const auto& [name, value] : props.attrs) {
        const bool before = name == n.fo_break_before;
        if (!before && name != n.fo_break_after) continue;
        if (value == "page" || value == "even-page" || value == "odd-page") out = before ? Break::BEFORE : Break::AFTER;
        else if (value == "auto" || value == "column") out = Break::NONE;
    }
    return out;
}

// What a style comes to with its parents.
struct Resolved {
    StyleFormat format;
    PageStyle page;
};

// Each property the style sets replaces its parent's; the others, and
// whether anything in the chain set them, come from the parent. Page breaks
// inherit the same way: a break the style gives ("auto" and "column" too)
// replaces its parent's, before and after alike.
Resolved apply(const StyleRecord& rec, Resolved r) {
    StyleFormat& f = r.format;
    if (rec.bold) f.bold = *rec.bold, f.sets_bold = true;
    if (rec.italic) f.italic = *rec.italic, f.sets_italic = true;
    if (rec.hidden) f.hidden = *rec.hidden;
    if (rec.brk) {
        r.page.break_before = *rec.brk == Break::BEFORE;
        r.page.break_after = *rec.brk == Break::AFTER;
    }
    if (rec.master) r.page.master = *rec.master;
    return r;
}

// The styles of one family and kind, by name, in the order first recorded.
// A name recorded again replaces the record and keeps its place.
struct Pool {
    std::unordered_map<std::string, StyleRecord> records;
    std::vector<const std::string*> order;  // keys of an unordered_map stay put

    void put(std::string name, StyleRecord rec) {
        auto [it, fresh] = records.insert_or_assign(std::move(name), std::move(rec));
        if (fresh) order.push_back(&it->first);
    }

    // LibreOffice gives each style its parent in turn and refuses one that
    // would close a loop; so do we, so that every chain ends. A style is
    // given its parent once, while it is still the top of its own tree: it
    // closes a loop exactly when the parent's tree has it at the top.
    void break_loops() {
        std::unordered_map<const std::string*, size_t> index;
        index.reserve(order.size());
        for (size_t i = 0; i < order.size(); ++i) index.emplace(order[i], i);
        std::vector<size_t> up(order.size());
        for (size_t i = 0; i < up.size(); ++i) up[i] = i;
        auto top = [&](size_t i) {
            while (up[i] != i) i = up[i] = up[up[i]];
            return i;
        };
        for (size_t i = 0; i < order.size(); ++i) {
            StyleRecord& rec = records.at(*order[i]);
            auto parent = records.find(rec.parent);
            if (rec.parent.empty() || parent == records.end()) continue;
            const size_t p = index.at(&parent->first);
            if (top(p) == i) rec.parent.clear();
            else up[i] = p;
        }
    }
};

// The page styles a package has, by the names a style may give them: the
// master pages of styles.xml, by name and by display name, and those
// LibreOffice always has, by their names in a file and (in English) the
// default one's as shown. A name compares exactly. A style naming any other
// gives itself no page style, and starts no page, in LibreOffice.
using PageStyleNames = std::unordered_set<std::string>;

PageStyleNames page_style_names(const XmlElement* styles_root) {
    PageStyleNames names = {"Standard", "Default Page Style", "First Page", "Left Page", "Right Page",
                            "Envelope", "Index",              "HTML",       "Footnote",  "Endnote",
                            "Landscape"};
    const OdtNames& n = odt_names();
    const XmlElement* masters = styles_root ? styles_root->find(n.office_master_styles) : nullptr;
    if (!masters) return names;
    for (const auto& child : masters->children) {
        if (child->tag != n.style_master_page_element) continue;
        for (const std::string* name : {child->attr(n.style_name), child->attr(n.style_display_name)})
            if (name) names.insert(*name);
    }
    return names;
}

// A style may give a kind of properties in several elements: LibreOffice
// reads them in document order, a value it reads replacing one before it,
// and passes over a value it cannot read.
StyleRecord record_of(const XmlElement& style, Family family, const PageStyleNames& pages) {
    const OdtNames& n = odt_names();
    StyleRecord rec;
    rec.parent = style.get(n.style_parent);
    // A table's style sets its breaks in its table properties.
    const std::string* break_props = family == PARAGRAPH ? &n.style_para_props
                                     : family == TABLE   ? &n.style_table_props
                                                         : nullptr;
    for (const auto& props : style.children) {
        if (props->tag == n.style_text_props) {
            if (const std::string* weight = props->attr(n.fo_font_weight))
                if (std::optional<bool> bold = font_weight_bold(*weight)) rec.bold = bold;
            if (const std::string* posture = props->attr(n.fo_font_style))
                if (std::optional<bool> italic = font_style_italic(*posture)) rec.italic = italic;
            // Measured in LibreOffice: "condition" (with a text:condition or
            // not) neither hides nor shows the text, like a value it does not know.
            const std::string* display = props->attr(n.text_display);
            if (display && (*display == "none" || *display == "true")) rec.hidden = *display == "none";
        } else if (break_props && props->tag == *break_props) {
            if (std::optional<Break> brk = break_of(*props)) rec.brk = brk;
        }
    }
    if (const std::string* master = style.attr(n.style_master_page))
        if (master->empty() || pages.count(*master)) rec.master = *master;
    return rec;
}

// The styles the body may name, as LibreOffice reads them: an automatic
// style of content.xml before a common style of the same name, and the
// parent of either among the common styles only (ODF gives automatic styles
// common parents). Chains are followed to their end without recursion, so a
// file cannot drive the reader into a stack overflow.
class StyleResolver {
public:
    explicit StyleResolver(PageStyleNames pages) : pages_(std::move(pages)) {}

    void scan(const XmlElement* container, bool automatic) {
        if (!container) return;
        const OdtNames& n = odt_names();
        for (const auto& child : container->children) {
            if (child->tag == n.style_default_style && !automatic) {
                // The later one wins, as a common style of the same name does.
                // LibreOffice hides no text for the default style, and gives
                // it no page style.
                if (child->get(n.style_family) == "paragraph") {
                    default_paragraph_ = record_of(*child, PARAGRAPH, pages_);
                    default_paragraph_->hidden.reset();
                    default_paragraph_->master.reset();
                }
                continue;
            }
            if (child->tag != n.style_style) continue;
            std::string name = child->get(n.style_name);
            const std::optional<Family> family = family_of(child->get(n.style_family));
            if (name.empty() || !family) continue;
            (automatic ? automatic_ : common_)[*family].put(std::move(name), record_of(*child, *family, pages_));
        }
    }

    CollectedStyles resolve() {
        CollectedStyles styles;
        auto put = [&](Family f, const std::string& name, const Resolved& r) {
            if (f == PARAGRAPH) {
                styles.paragraphs[name] = r.format;
                styles.pages[name] = r.page;
            } else if (f == TEXT) {
                styles.text[name] = r.format;
            } else {
                styles.tables[name] = r.page;
            }
        };
        // Compared with LibreOffice: the default paragraph style lies under
        // every common paragraph style, also one whose parent is missing,
        // and an automatic one without a (known) parent stands on "Standard".
        if (default_paragraph_) base_[PARAGRAPH] = apply(*default_paragraph_, Resolved());
        const std::string standard(STANDARD_STYLE);
        for (int i = 0; i < FAMILIES; ++i) {
            const Family f = Family(i);
            common_[f].break_loops();
            for (const std::string* name : common_[f].order) put(f, *name, common(f, *name));
            const Resolved automatic_base = f == PARAGRAPH ? common(f, standard) : base_[f];
            if (f == PARAGRAPH) {
                styles.automatic_base = automatic_base.format;
                styles.automatic_base_page = automatic_base.page;
            }
            // Over a common style of the same name.
            for (const std::string* name : automatic_[f].order) {
                const StyleRecord& rec = automatic_[f].records.at(*name);
                const bool known = common_[f].records.count(rec.parent);
                put(f, *name, apply(rec, known ? common(f, rec.parent) : automatic_base));
            }
        }
        if (!styles.paragraphs.count(standard)) put(PARAGRAPH, standard, base_[PARAGRAPH]);
        return styles;
    }

private:
    // A common style with its parents, each style of the chain resolved once.
    Resolved common(Family f, const std::string& name) {
        auto& done = done_[f];
        const auto& records = common_[f].records;
        std::vector<std::pair<const std::string*, const StyleRecord*>> chain;
        Resolved r = base_[f];
        for (const std::string* at = &name;;) {
            if (auto hit = done.find(*at); hit != done.end()) {
                r = hit->second;
                break;
            }
            auto rec = records.find(*at);
            if (rec == records.end()) break;
            chain.emplace_back(&rec->first, &rec->second);
            if (rec->second.parent.empty()) break;
            at = &rec->second.parent;
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) done.emplace(*it->first, r = apply(*it->second, r));
        return r;
    }

    PageStyleNames pages_;
    std::array<Pool, FAMILIES> automatic_, common_;
    std::array<std::unordered_map<std::string, Resolved>, FAMILIES> done_;
    std::optional<StyleRecord> default_paragraph_;
    std::array<Resolved, FAMILIES> base_{};  // what lies under every chain of the family
};

}  // namespace

std::optional<bool> font_weight_bold(std::string_view weight) {
    if (weight == "bold") return true;
    if (weight == "normal") return false;
    size_t i = weight.find_first_not_of(" \t\n\r");
    if (i == std::string_view::npos) return false;  // read as 0
    const bool negative = weight[i] == '-';
    if (negative) ++i;
    long long value = 0;
    for (; i < weight.size(); ++i) {
        if (weight[i] < '0' || weight[i] > '9') return std::nullopt;
        value = std::min(value * 10 + (weight[i] - '0'), 1000000LL);
    }
    return !negative && value >= 650;
}

std::optional<bool> font_style_italic(std::string_view style) {
    if (style == "italic" || style == "oblique") return true;
    if (style == "normal") return false;
    return std::nullopt;
}

// A paragraph's entry: its style's, else that of the common "Standard".
const StyleFormat& CollectedStyles::paragraph(const std::string& name) const {
    auto hit = paragraphs.find(name);
    return hit == paragraphs.end() ? automatic_base : hit->second;
}
const PageStyle& CollectedStyles::paragraph_page(const std::string& name) const {
    auto hit = pages.find(name);
    return hit == pages.end() ? automatic_base_page : hit->second;
}

CollectedStyles collect_package_styles(const XmlElement& content, const XmlElement* styles_root) {
    const OdtNames& n = odt_names();
    StyleResolver resolver(page_style_names(styles_root));
    resolver.scan(content.find(n.office_automatic_styles), true);
    resolver.scan(content.find(n.office_styles), false);
    // Only the common styles of styles.xml, which win over content.xml's of
    // the same name: its automatic styles format headers, footers and master
    // pages, and older producers name them P1, T1, ... as content.xml names
    // the body's.
    if (styles_root) resolver.scan(styles_root->find(n.office_styles), false);
    return resolver.resolve();
}
