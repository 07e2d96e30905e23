/*
 * Parses XML through expat into an XmlElement tree and writes trees back out as text. While
 * parsing, the callbacks share one Builder through expat's user data: on_start pushes each new
 * element onto a stack of open elements and charges it against a node budget, on_chars files
 * character data as text or tail, and on_end pops the element and may drop it at the end handler's
 * request. Errors found inside a callback stop the parser and are turned into an exception only
 * after XML_Parse returns. For output, a Serializer first collects a prefix for every namespace
 * used, which the root then declares, and only then writes; XmlSplitWriter keeps one Serializer
 * alive so that later pieces reuse the root's prefixes.
 */
#include "formats/xml.h"

#include "platform/utf8.h"

#include <expat.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <exception>
#include <map>
#include <unordered_map>

namespace {

constexpr char NS_SEP = '\x01';  // never part of a UTF-8 name
const std::string XML_NS = "http://www.w3.org/XML/1998/namespace";

// Turns expat's "uri, separator, local" form into "{uri}local", so "urn:a\x01p" becomes
// "{urn:a}p"; a name without the separator is returned unchanged.
std::string expat_name(const char* name) {
    const char* sep = std::strchr(name, NS_SEP);
    if (!sep) return name;
    std::string out;
    out.reserve(std::strlen(name) + 1);
    out += '{';
    out.append(name, sep);
    out += '}';
    out += sep + 1;
    return out;
}

// The stack holds the elements still open, root first; every pointer in it points into the tree
// that root owns.
struct Builder {
    XML_Parser parser = nullptr;
    std::unique_ptr<XmlElement> root;
    std::vector<XmlElement*> stack;
    std::vector<std::pair<std::string, std::string>> hints;
    std::string own_error;
    // Counts down as elements and attributes are built; max_nodes is kept only for the error
    // message.
    size_t nodes_left = XML_MAX_NODES;
    size_t max_nodes = XML_MAX_NODES;
    const XmlEndHandler* end_handler = nullptr;
    std::exception_ptr handler_error;
    // Character data that followed a dropped element, until the next tag.
    bool in_dropped_tail = false;

    // Only the first message is kept. Stopping makes XML_Parse fail, and xml_parse then reports
    // own_error in place of expat's own text.
    void fail(const std::string& msg) {
        if (own_error.empty()) own_error = msg;
        XML_StopParser(parser, XML_FALSE);
    }
};

void on_start(void* ud, const XML_Char* name, const XML_Char** atts) {
    auto* b = static_cast<Builder*>(ud);
    // Checked before the push, so with 256 elements already open the next start tag is refused.
    if (b->stack.size() >= size_t(XML_MAX_DEPTH)) {
        b->fail("XML nested too deeply");
        return;
    }
    // atts alternates names and values and ends with a null, so the element plus one node per
    // attribute: <a x="1" y="2"> costs 3.
    size_t nodes = 1;
    for (const XML_Char** a = atts; *a; a += 2) ++nodes;
    if (nodes > b->nodes_left) {
        b->fail(xml_too_many_nodes(b->max_nodes));
        return;
    }
    b->nodes_left -= nodes;
    // A new tag ends any character data being discarded after a dropped element.
    b->in_dropped_tail = false;
    XmlElement* el;
    // An empty stack means this start tag is the root.
    if (b->stack.empty()) {
        b->root = std::make_unique<XmlElement>(expat_name(name));
        el = b->root.get();
    } else {
        // The child is heap-held by its unique_ptr, so this pointer stays valid when the parent's
        // children vector grows.
        el = &b->stack.back()->append(expat_name(name));
    }
    for (const XML_Char** a = atts; *a; a += 2) el->attrs.emplace_back(expat_name(a[0]), a[1]);
    b->stack.push_back(el);
}

void on_end(void* ud, const XML_Char*) {
    auto* b = static_cast<Builder*>(ud);
    // After a refusal the element was never pushed.
    if (!b->own_error.empty() || b->handler_error || b->stack.empty()) return;
    XmlElement* el = b->stack.back();
    b->stack.pop_back();
    b->in_dropped_tail = false;
    // The root is never passed to the handler, and without a handler nothing is dropped.
    if (!b->end_handler || b->stack.empty()) return;
    bool drop = false;
    try {
        drop = (*b->end_handler)(*el, std::span<XmlElement* const>(b->stack));
    } catch (...) {
        // Exceptions do not cross expat's frames.
        b->handler_error = std::current_exception();
        XML_StopParser(b->parser, XML_FALSE);
        return;
    }
    // The stack's last entry is now the parent; el is dropped only if it is still the parent's
    // last child, in case the handler moved it.
    auto& siblings = b->stack.back()->children;
    if (drop && !siblings.empty() && siblings.back().get() == el) {
        siblings.pop_back();
        // The character data that follows the dropped element would otherwise become the tail of
        // the previous sibling.
        b->in_dropped_tail = true;
    }
}

void on_chars(void* ud, const XML_Char* s, int len) {
    auto* b = static_cast<Builder*>(ud);
    // White space around the root, or what followed a dropped element.
    if (b->stack.empty() || b->in_dropped_tail) return;
    XmlElement* top = b->stack.back();
    // Character data before the first child goes to the element's text, and after a child to that
    // child's tail: <p>a<b/>c</p> gives p.text "a" and b.tail "c".
    std::string& dest = top->children.empty() ? top->text : top->children.back()->tail;
    dest.append(s, size_t(len));
}

void on_ns(void* ud, const XML_Char* prefix, const XML_Char* uri) {
    // A declaration without a prefix (the default namespace) leaves no hint.
    if (prefix && uri) static_cast<Builder*>(ud)->hints.emplace_back(prefix, uri);
}

// A function-local static, so the table is built on first use; it is shared by every serialiser in
// the process.
std::map<std::string, std::string>& registered() {  // uri -> prefix
    static std::map<std::string, std::string> table;
    return table;
}

const char* const REPLACEMENT = "\xEF\xBF\xBD";  // U+FFFD

// Writes text with markup characters escaped, and XML-forbidden characters
// and bytes that are not UTF-8 replaced by U+FFFD: a document holding either
// is no XML at all, and nothing could read it again. Parsed text is always
// UTF-8 and so is the text we encode; names taken from elsewhere (zip
// members) may not be.
void escape(std::string& out, std::string_view s, bool attribute) {
    size_t start = 0;
    // Example: for the bytes C3 A9 26 ("é&"), i = 0 sets valid_to to 2, i = 1 lies below it and is
    // copied as it is, and the '&' becomes "&amp;".
    size_t valid_to = 0;  // the bytes before it are known to be UTF-8
    auto flush = [&](size_t i) { out.append(s.substr(start, i - start)); };
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        const char* rep = nullptr;
        size_t skip = 1;
        // One check runs to the next byte that is not UTF-8, rather than one per character.
        if (c >= 0x80 && i >= valid_to) valid_to = i + utf8_valid_length(s.substr(i));
        // i equals valid_to only when no valid sequence starts at i, so the whole malformed run is
        // replaced by one U+FFFD.
        if (c >= 0x80 && i == valid_to) {
            rep = REPLACEMENT;
            skip = utf8_malformed_length(s.substr(i));
        } else if (c == '&') rep = "&amp;";
        else if (c == '<') rep = "&lt;";
        else if (c == '>') rep = "&gt;";
        else if (c == '\r') rep = "&#13;";
        else if (attribute && c == '"') rep = "&quot;";
        else if (attribute && c == '\n') rep = "&#10;";
        else if (attribute && c == '\t') rep = "&#9;";
        else if (c < 0x20 && c != '\t' && c != '\n') rep = REPLACEMENT;
        else if (c == 0xEF && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xBF &&
                 (static_cast<unsigned char>(s[i + 2]) & 0xFE) == 0xBE) {
            rep = REPLACEMENT;  // U+FFFE, U+FFFF
            skip = 3;
        }
        if (!rep) continue;
        flush(i);
        out += rep;
        // start skips the replaced bytes, and the loop's own ++i adds the last one of them.
        start = i + skip;
        i += skip - 1;
    }
    flush(s.size());
}

// prefix_of (uri to prefix) and taken (prefix to uri) are two views of the same bindings; decls
// holds only the bindings that the root declares.
struct Serializer {
    std::unordered_map<std::string, std::string> prefix_of;  // uri -> prefix
    std::vector<std::pair<std::string, std::string>> decls;  // in order of first use
    std::map<std::string, std::string> taken;                // prefix -> uri
    const std::vector<std::pair<std::string, std::string>>* hints = nullptr;
    int generated = 0;
    std::string out;

    // A prefix suits a uri when this document already binds it to that same uri, or when it is
    // neither registered for another uri nor one of the reserved "xml" and "xmlns".
    bool free_prefix(const std::string& p, const std::string& uri) const {
        auto it = taken.find(p);
        if (it != taken.end()) return it->second == uri;
        for (const auto& [u, rp] : registered())
            if (rp == p && u != uri) return false;
        return p != "xml" && p != "xmlns";
    }

    const std::string& prefix(const std::string& uri) {
        auto it = prefix_of.find(uri);
        if (it != prefix_of.end()) return it->second;
        std::string p;
        // The XML namespace is bound to "xml" without being added to decls, because XML declares
        // it itself.
        if (uri == XML_NS) {
            p = "xml";
        } else {
            auto reg = registered().find(uri);
            if (reg != registered().end()) p = reg->second;
            if (p.empty())
                for (const auto& [hp, hu] : *hints)
                    if (hu == uri && free_prefix(hp, uri)) {
                        p = hp;
                        break;
                    }
            while (p.empty() || !free_prefix(p, uri)) p = "ns" + std::to_string(generated++);
            decls.emplace_back(p, uri);
        }
        taken[p] = uri;
        // emplace returns the entry that was just inserted; the reference stays valid later
        // because unordered_map does not move its entries on rehash.
        return prefix_of.emplace(uri, p).first->second;
    }

    // A namespace of el's names that the document does not declare, or "".
    std::string unknown_namespace(const XmlElement& el) const {
        auto known = [&](const std::string& name) {
            // A name is known when it has no "{uri}" part or its uri already has a prefix in
            // prefix_of.
            return name.empty() || name[0] != '{' || prefix_of.count(name.substr(1, name.find('}') - 1));
        };
        if (!known(el.tag)) return std::string(xml_namespace(el.tag));
        for (const auto& a : el.attrs)
            if (!known(a.first)) return std::string(xml_namespace(a.first));
        for (const auto& c : el.children) {
            std::string m = unknown_namespace(*c);
            if (!m.empty()) return m;
        }
        return {};
    }

    // Runs over the whole tree before write, so that decls is complete by the time the root's
    // start tag is written; prefixes are chosen in document order.
    void collect(const XmlElement& el) {
        qname_prefix(el.tag);
        for (const auto& a : el.attrs) qname_prefix(a.first);
        for (const auto& c : el.children) collect(*c);
    }

    void qname_prefix(const std::string& name) {
        if (!name.empty() && name[0] == '{') prefix(name.substr(1, name.find('}') - 1));
    }

    void qname(const std::string& name) {
        if (name.empty() || name[0] != '{') {
            out += name;
            return;
        }
        size_t close = name.find('}');
        // at() throws for a uri that collect never saw, so piece checks unknown_namespace before
        // writing.
        out += prefix_of.at(name.substr(1, close - 1));
        out += ':';
        out.append(name, close + 1);
    }

    // Where write stops: the place of this element (not written) ends the
    // head, kept aside; what follows it goes to out.
    const XmlElement* hole = nullptr;
    std::string head;

    void write(const XmlElement& el, bool is_root) {
        // Everything written so far becomes the head; out starts again with the hole's tail, and
        // the rest of the enclosing elements then follows it.
        if (&el == hole) {
            head = std::move(out);
            out.clear();
            escape(out, el.tail, false);
            return;
        }
        out += '<';
        qname(el.tag);
        if (is_root)
            for (const auto& [p, uri] : decls) {
                out += " xmlns:" + p + "=\"";
                escape(out, uri, true);
                out += '"';
            }
        for (const auto& [name, value] : el.attrs) {
            out += ' ';
            qname(name);
            out += "=\"";
            escape(out, value, true);
            out += '"';
        }
        // An element with neither text nor children is written self-closing, so <a></a> is written
        // back as <a/>.
        if (el.text.empty() && el.children.empty()) {
            out += "/>";
        } else {
            out += '>';
            escape(out, el.text, false);
            for (const auto& c : el.children) write(*c, false);
            out += "</";
            qname(el.tag);
            out += '>';
        }
        // The tail belongs to the parent's content and is written after this element's end tag.
        escape(out, el.tail, false);
    }
};

}  // namespace

std::string_view xml_local_name(std::string_view tag) {
    // Uses the last '}', so "{u}l" gives "l", and a tag without a namespace is returned unchanged.
    size_t close = tag.rfind('}');
    return close == std::string_view::npos ? tag : tag.substr(close + 1);
}

std::string_view xml_namespace(std::string_view tag) {
    // A tag shorter than two characters, or one that does not start with '{', has no namespace;
    // "{u" without a closing brace also gives an empty result.
    if (tag.size() < 2 || tag[0] != '{') return {};
    size_t close = tag.find('}');
    return close == std::string_view::npos ? std::string_view() : tag.substr(1, close - 1);
}

std::string xml_tag(std::string_view uri, std::string_view local) {
    std::string t;
    t.reserve(uri.size() + local.size() + 2);
    t += '{';
    t += uri;
    t += '}';
    t += local;
    return t;
}

const std::string* XmlElement::attr(std::string_view name) const {
    for (const auto& a : attrs)
        if (a.first == name) return &a.second;
    return nullptr;
}

std::string XmlElement::get(std::string_view name, std::string_view fallback) const {
    const std::string* v = attr(name);
    return v ? *v : std::string(fallback);
}

void XmlElement::set(std::string_view name, std::string_view value) {
    for (auto& a : attrs)
        if (a.first == name) {
            a.second = value;
            return;
        }
    attrs.emplace_back(std::string(name), std::string(value));
}

XmlElement* XmlElement::find(std::string_view child_tag) const {
    for (const auto& c : children)
        if (c->tag == child_tag) return c.get();
    return nullptr;
}

XmlElement* XmlElement::find_path(std::initializer_list<std::string_view> path) const {
    const XmlElement* el = this;
    for (std::string_view step : path) {
        // Each step takes the first child with that tag; the search does not go back to try other
        // children with the same tag.
        el = el->find(step);
        if (!el) return nullptr;
    }
    return const_cast<XmlElement*>(el);
}

std::vector<XmlElement*> XmlElement::find_all(std::string_view child_tag) const {
    std::vector<XmlElement*> out;
    for (const auto& c : children)
        if (c->tag == child_tag) out.push_back(c.get());
    return out;
}

XmlElement& XmlElement::append(std::string child_tag) {
    children.push_back(std::make_unique<XmlElement>(std::move(child_tag)));
    return *children.back();
}

XmlElement& XmlElement::insert(size_t index, std::string child_tag) {
    // An index past the end appends the child.
    index = std::min(index, children.size());
    auto it = children.insert(children.begin() + long(index), std::make_unique<XmlElement>(std::move(child_tag)));
    return **it;
}

void XmlElement::remove(const XmlElement* child) {
    auto it = std::find_if(children.begin(), children.end(), [&](const auto& c) { return c.get() == child; });
    if (it != children.end()) children.erase(it);
}

std::string xml_too_many_nodes(size_t max_nodes) {
    return "XML document too large (more than " + std::to_string(max_nodes) + " elements and attributes)";
}

size_t xml_node_count(const XmlElement& root) {
    // Iterative: a tree built by code has no depth limit of its own.
    size_t count = 0;
    std::vector<const XmlElement*> todo{&root};
    while (!todo.empty()) {
        const XmlElement* el = todo.back();
        todo.pop_back();
        // Counts each element and its attributes, as on_start charges them.
        count += 1 + el->attrs.size();
        for (const auto& c : el->children) todo.push_back(c.get());
    }
    return count;
}

std::unique_ptr<XmlElement> xml_parse(std::string_view data, size_t max_nodes) {
    return xml_parse(data, max_nodes, XmlEndHandler());
}

std::unique_ptr<XmlElement> xml_parse(std::string_view data, size_t max_nodes, const XmlEndHandler& handler) {
    Builder b;
    b.nodes_left = b.max_nodes = max_nodes;
    if (handler) b.end_handler = &handler;
    // No encoding is imposed: the document's declaration (or byte-order mark)
    // decides, among those expat knows (UTF-8, UTF-16, ISO-8859-1, US-ASCII).
    // The tree is UTF-8 whatever the source was.
    std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)> parser(XML_ParserCreateNS(nullptr, NS_SEP),
                                                                   XML_ParserFree);
    if (!parser) throw XmlError("cannot create the XML parser");
    b.parser = parser.get();
    XML_SetUserData(b.parser, &b);
    XML_SetElementHandler(b.parser, on_start, on_end);
    XML_SetCharacterDataHandler(b.parser, on_chars);
    XML_SetStartNamespaceDeclHandler(b.parser, on_ns);

    size_t pos = 0;
    do {
        // XML_Parse takes an int length, so the input is fed in chunks. The do-loop makes at least
        // one call, so empty input still reaches expat with the final flag set.
        size_t n = std::min<size_t>(data.size() - pos, INT_MAX / 2);
        bool last = pos + n == data.size();
        if (XML_Parse(b.parser, data.data() + pos, int(n), last) != XML_STATUS_OK) {
            // An exception from the handler takes precedence over the parser error that the stop
            // caused.
            if (b.handler_error) std::rethrow_exception(b.handler_error);
            std::string msg = b.own_error.empty() ? XML_ErrorString(XML_GetErrorCode(b.parser)) : b.own_error;
            throw XmlError(msg + ": line " + std::to_string(XML_GetCurrentLineNumber(b.parser)) + ", column " +
                           std::to_string(XML_GetCurrentColumnNumber(b.parser)));
        }
        pos += n;
    } while (pos < data.size());
    if (!b.root) throw XmlError("no element found: line 1, column 0");
    // Only the root carries the prefixes that the source declared.
    b.root->ns_hints = std::move(b.hints);
    return std::move(b.root);
}

void xml_register_namespace(const std::string& prefix, const std::string& uri) {
    auto& table = registered();
    // Any uri that used this prefix loses it, so each prefix stays bound to one uri; registering
    // the uri again replaces its earlier prefix.
    for (auto it = table.begin(); it != table.end();) {
        if (it->second == prefix) it = table.erase(it);
        else ++it;
    }
    table[uri] = prefix;
}

std::string xml_serialize(const XmlElement& root) {
    Serializer s;
    s.hints = &root.ns_hints;
    s.collect(root);
    s.write(root, true);
    return std::move(s.out);
}

struct XmlSplitWriter::State {
    Serializer s;
};

// collect walks the whole tree, hole included, so the hole's names are declared on the root and
// pieces can use them.
XmlSplitWriter::XmlSplitWriter(const XmlElement& root, const XmlElement& hole) : state_(std::make_unique<State>()) {
    Serializer& s = state_->s;
    s.hints = &root.ns_hints;
    s.collect(root);
    s.hole = &hole;
    s.write(root, true);
    // The head stays empty when write never meets the hole, and also when the hole is the root
    // itself, because nothing has been written before it.
    if (s.hole && s.head.empty()) throw XmlError("the place to write at is not in the document");
    head_ = std::move(s.head);
    tail_ = std::move(s.out);
}

XmlSplitWriter::~XmlSplitWriter() = default;

void XmlSplitWriter::piece(const XmlElement& el, std::string& out) {
    Serializer& s = state_->s;
    // Checked first because qname would otherwise throw out_of_range; only the root's prefixes are
    // available here, and no new declarations can be added.
    const std::string missing = s.unknown_namespace(el);
    if (!missing.empty()) throw XmlError("namespace not declared by the document: " + missing);
    // out's buffer is moved in so that its capacity is reused, and is_root false writes no
    // declarations.
    s.out = std::move(out);
    s.out.clear();
    s.write(el, false);
    out = std::move(s.out);
}
