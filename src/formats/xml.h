// A small XML element tree on expat: names are "{uri}local" (or "local"
// without a namespace), attributes keep document order, text and tail are
// kept exactly as parsed. Comments and processing instructions are dropped.
// All strings are UTF-8.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct XmlError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Deeper nesting than this is refused while parsing; it also bounds every
// recursive walk over a parsed tree.
constexpr int XML_MAX_DEPTH = 256;
// Elements and attributes one parse may build. A parsed node costs a few
// hundred bytes while its markup may be four, so a small package could
// otherwise build a tree of many gigabytes. Ample for long novels (a
// million words make about 120,000 nodes).
constexpr size_t XML_MAX_NODES = 1500000;

struct XmlElement {
    explicit XmlElement(std::string tag_) : tag(std::move(tag_)) {}

    std::string tag;
    std::vector<std::pair<std::string, std::string>> attrs;
    std::string text;
    std::string tail;
    std::vector<std::unique_ptr<XmlElement>> children;
    // Prefixes the source declared, as hints for namespaces nobody registered (root only).
    std::vector<std::pair<std::string, std::string>> ns_hints;

    // Attribute value, or fallback when absent.
    std::string get(std::string_view name, std::string_view fallback = {}) const;
    const std::string* attr(std::string_view name) const;
    void set(std::string_view name, std::string_view value);

    // First direct child with this tag, or null.
    XmlElement* find(std::string_view child_tag) const;
    // First element down a path of child tags, or null.
    XmlElement* find_path(std::initializer_list<std::string_view> path) const;
    std::vector<XmlElement*> find_all(std::string_view child_tag) const;

    XmlElement& append(std::string child_tag);
    XmlElement& insert(size_t index, std::string child_tag);
    // Removes a direct child (its tail goes with it).
    void remove(const XmlElement* child);
};

// The part of a tag after its namespace.
std::string_view xml_local_name(std::string_view tag);
// The namespace URI of a tag, empty without one.
std::string_view xml_namespace(std::string_view tag);
// "{uri}local".
std::string xml_tag(std::string_view uri, std::string_view local);

// Parses a whole document. Raises XmlError with expat's message and position,
// also when the tree would hold more than max_nodes elements and attributes.
std::unique_ptr<XmlElement> xml_parse(std::string_view data, size_t max_nodes = XML_MAX_NODES);
// Told of each element below the root as it ends, complete, with the elements
// still open around it (the root first). Returning true drops the element and
// the character data after it, up to its next sibling or its parent's end, from
// the tree at once: a reader done with a part never holds the whole document.
// An exception from the handler stops the parse and is passed on.
using XmlEndHandler = std::function<bool(XmlElement& element, std::span<XmlElement* const> open)>;
std::unique_ptr<XmlElement> xml_parse(std::string_view data, size_t max_nodes, const XmlEndHandler& on_end);
// Elements and attributes of a tree, as xml_parse counts them.
size_t xml_node_count(const XmlElement& root);
// The error text of a tree beyond the node budget.
std::string xml_too_many_nodes(size_t max_nodes);

// Prefix to use for a namespace URI when serialising (process-wide).
void xml_register_namespace(const std::string& prefix, const std::string& uri);

// Serialises without an XML declaration. Characters XML 1.0 forbids, and
// bytes that are not UTF-8 (one U+FFFD for each malformed sequence, as the
// lenient decoding reads them), are written as U+FFFD so that the output
// always parses again.
std::string xml_serialize(const XmlElement& root);

// Serialises a document whose part at one place is written piece by piece,
// so that a long document never stands whole in memory: head() is the
// document up to the place of `hole`, an element of the tree that stands for
// the pieces (it is not written; its names are declared on the root, so that
// pieces may use them); piece() writes one element there with the root's
// prefixes; tail() is the rest. head() + pieces + tail() is what
// xml_serialize gives for the tree with the pieces in the hole's place.
class XmlSplitWriter {
public:
    XmlSplitWriter(const XmlElement& root, const XmlElement& hole);
    ~XmlSplitWriter();
    const std::string& head() const { return head_; }
    const std::string& tail() const { return tail_; }
    // Into out (its old text dropped, its room reused). Raises XmlError for a
    // name in a namespace the root does not declare.
    void piece(const XmlElement& el, std::string& out);

private:
    struct State;
    std::unique_ptr<State> state_;
    std::string head_;
    std::string tail_;
};
