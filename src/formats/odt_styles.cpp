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
            }
            auto [it, fresh] = table_.insert_or_assign(name, std::move(rec));
            if (fresh) order_.push_back(&it->first);
        }
    }

    // Styles of another document (styles.xml) that parents may name when this
    // document does not define them.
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

private:
    // Each property the style sets replaces its parent's; the others, and
    // whether anything in the chain set them, come from the parent.
    StyleFormat resolve(const std::string& name, int depth) {
        if (auto hit = result_.find(name); hit != result_.end()) return hit->second;
        const StyleRecord* found = nullptr;
        if (auto own = table_.find(name); own != table_.end()) found = &own->second;
        else if (auto other = parents_.find(name); other != parents_.end()) found = &other->second;
        if (depth > STYLE_DEPTH_LIMIT || !found) return {};
        const StyleRecord& rec = *found;
        StyleFormat f;
        if (!rec.parent.empty()) f = resolve(rec.parent, depth + 1);
        if (rec.fw == "bold") f.bold = f.sets_bold = true;
        else if (rec.fw == "normal" || rec.fw == "100" || rec.fw == "200" || rec.fw == "300" || rec.fw == "400")
            f.bold = false, f.sets_bold = true;
        if (rec.fs == "italic" || rec.fs == "oblique") f.italic = f.sets_italic = true;
        else if (rec.fs == "normal") f.italic = false, f.sets_italic = true;
        return result_[name] = f;
    }

    std::map<std::string, StyleRecord> table_;
    std::map<std::string, StyleRecord> parents_;
    std::vector<const std::string*> order_;  // first-recorded order; std::map keys stay put
    TextStyleMap result_;
};

}  // namespace

TextStyleMap collect_text_styles(const XmlElement& root, const XmlElement* parents_root) {
    const OdtNames& n = odt_names();
    StyleResolver resolver;
    resolver.scan(root.find(n.office_automatic_styles));
    resolver.scan(root.find(n.office_styles));
    if (parents_root) {
        resolver.scan_parents(parents_root->find(n.office_automatic_styles));
        resolver.scan_parents(parents_root->find(n.office_styles));
    }
    return resolver.resolve_all();
}

std::set<std::string> collect_pagebreak_styles(const XmlElement& root) {
    const OdtNames& n = odt_names();
    std::set<std::string> out;
    for (const XmlElement* container : {root.find(n.office_automatic_styles), root.find(n.office_styles)}) {
        if (!container) continue;
        for (const auto& child : container->children) {
            if (child->tag != n.style_style) continue;
            const XmlElement* props = child->find(n.style_para_props);
            // A nameless style cannot be referred to by a paragraph that means it.
            std::string name = child->get(n.style_name);
            if (props && props->get(n.fo_break_before) == "page" && !name.empty()) out.insert(name);
        }
    }
    return out;
}
