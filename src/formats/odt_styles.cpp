#include "formats/odt.h"
#include "formats/odt_names.h"

#include <map>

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

struct StyleRecord {
    std::string fw, fs, parent;
    std::string display;                    // text:display of the text properties
    std::string break_before, break_after;  // of the paragraph (or a table's) properties
    std::optional<std::string> master;      // style:master-page-name, when present
};

constexpr int STYLE_DEPTH_LIMIT = 10;

class StyleResolver {
public:
    void scan(const XmlElement* container) {
        if (!container) return;
        const OdtNames& n = odt_names();
        for (const auto& child : container->children) {
            if (child->tag != n.style_style) continue;
            std::string name = child->get(n.style_name);
            if (name.empty()) continue;
            StyleRecord rec;
            rec.parent = child->get(n.style_parent);
            if (const XmlElement* props = child->find(n.style_text_props)) {
                rec.fw = props->get(n.fo_font_weight);
                rec.fs = props->get(n.fo_font_style);
                rec.display = props->get(n.text_display);
            }
            // A table's style sets its breaks in its table properties.
            const XmlElement* props = child->find(n.style_para_props);
            if (!props) props = child->find(n.style_table_props);
            if (props) {
                rec.break_before = props->get(n.fo_break_before);
                rec.break_after = props->get(n.fo_break_after);
            }
            if (const std::string* master = child->attr(n.style_master_page)) rec.master = *master;
            auto [it, fresh] = table_.insert_or_assign(name, std::move(rec));
            if (fresh) order_.push_back(&it->first);
        }
    }

    // Common styles of another document (styles.xml) that parents may name
    // when this document does not define them. Its automatic styles are never
    // parents here: they belong to its headers, footers and master pages.
    void scan_parents(const XmlElement* container) {
        if (!container) return;
        StyleResolver other;
        other.scan(container);
        for (auto& [name, rec] : other.table_) parents_.try_emplace(name, std::move(rec));
    }

    TextStyleMap resolve_all() {
        for (const std::string* name : order_) resolve(*name, 0);
        return std::move(result_);
    }

    PageStyleMap resolve_all_pages() {
        for (const std::string* name : order_) resolve_page(*name, 0);
        return std::move(pages_);
    }

private:
    // Each property the style sets replaces its parent's; the others, and
    // whether anything in the chain set them, come from the parent.
    StyleFormat resolve(const std::string& name, int depth) {
        if (auto hit = result_.find(name); hit != result_.end()) return hit->second;
        const StyleRecord* found = record(name);
        if (depth > STYLE_DEPTH_LIMIT || !found) return {};
        const StyleRecord& rec = *found;
        StyleFormat f;
        if (!rec.parent.empty()) f = resolve(rec.parent, depth + 1);
        if (rec.fw == "bold") f.bold = f.sets_bold = true;
        else if (is_normal_font_weight(rec.fw))
            f.bold = false, f.sets_bold = true;
        if (rec.fs == "italic" || rec.fs == "oblique") f.italic = f.sets_italic = true;
        else if (rec.fs == "normal") f.italic = false, f.sets_italic = true;
        if (display_hides(rec.display)) f.hidden = true;
        else if (rec.display == "true") f.hidden = false;
        return result_[name] = f;
    }

    const StyleRecord* record(const std::string& name) const {
        if (auto own = table_.find(name); own != table_.end()) return &own->second;
        if (auto other = parents_.find(name); other != parents_.end()) return &other->second;
        return nullptr;
    }

    // Page breaks are paragraph properties and inherit the same way: a value
    // the style gives ("auto" and "column" too) replaces its parent's.
    PageStyle resolve_page(const std::string& name, int depth) {
        if (auto hit = pages_.find(name); hit != pages_.end()) return hit->second;
        const StyleRecord* rec = record(name);
        if (depth > STYLE_DEPTH_LIMIT || !rec) return {};
        PageStyle p;
        if (!rec->parent.empty()) p = resolve_page(rec->parent, depth + 1);
        if (!rec->break_before.empty()) p.break_before = rec->break_before == "page";
        if (!rec->break_after.empty()) p.break_after = rec->break_after == "page";
        if (rec->master) p.master = *rec->master;
        return pages_[name] = p;
    }

    std::map<std::string, StyleRecord> table_;
    std::map<std::string, StyleRecord> parents_;
    std::vector<const std::string*> order_;  // first-recorded order; std::map keys stay put
    TextStyleMap result_;
    PageStyleMap pages_;
};

CollectedStyles resolved(StyleResolver& resolver) {
    CollectedStyles out;
    out.text = resolver.resolve_all();
    out.pages = resolver.resolve_all_pages();
    return out;
}

}  // namespace

CollectedStyles collect_all_styles(const XmlElement& root, const XmlElement* parents_root) {
    const OdtNames& n = odt_names();
    StyleResolver resolver;
    resolver.scan(root.find(n.office_automatic_styles));
    resolver.scan(root.find(n.office_styles));
    if (parents_root) resolver.scan_parents(parents_root->find(n.office_styles));
    return resolved(resolver);
}

CollectedStyles collect_package_styles(const XmlElement& content, const XmlElement* styles_root) {
    CollectedStyles out = collect_all_styles(content, styles_root);
    if (styles_root) {
        // Only the common styles of styles.xml: its automatic styles format
        // headers, footers and master pages, and older producers name them
        // P1, T1, ... as content.xml names the body's.
        StyleResolver common_styles;
        common_styles.scan(styles_root->find(odt_names().office_styles));
        CollectedStyles common = resolved(common_styles);
        for (auto& [name, format] : common.text) out.text[name] = format;
        for (auto& [name, page] : common.pages) out.pages[name] = std::move(page);
    }
    return out;
}
