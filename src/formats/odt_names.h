// Qualified names the ODT code looks up, built once.
#pragma once

#include "tables/odt_templates.h"
#include "formats/xml.h"

#include <optional>
#include <span>
#include <string>

struct OdtNames {
    std::string office_automatic_styles = xml_tag(NS_OFFICE, "automatic-styles");
    std::string office_styles = xml_tag(NS_OFFICE, "styles");
    std::string office_body = xml_tag(NS_OFFICE, "body");
    std::string office_text = xml_tag(NS_OFFICE, "text");
    std::string style_style = xml_tag(NS_STYLE, "style");
    std::string style_default_style = xml_tag(NS_STYLE, "default-style");
    std::string style_name = xml_tag(NS_STYLE, "name");
    std::string style_family = xml_tag(NS_STYLE, "family");
    std::string style_parent = xml_tag(NS_STYLE, "parent-style-name");
    std::string style_text_props = xml_tag(NS_STYLE, "text-properties");
    std::string style_para_props = xml_tag(NS_STYLE, "paragraph-properties");
    std::string fo_font_weight = xml_tag(NS_FO, "font-weight");
    std::string fo_font_style = xml_tag(NS_FO, "font-style");
    std::string fo_break_before = xml_tag(NS_FO, "break-before");
    std::string fo_break_after = xml_tag(NS_FO, "break-after");
    std::string style_master_page = xml_tag(NS_STYLE, "master-page-name");
    std::string office_master_styles = xml_tag(NS_OFFICE, "master-styles");
    std::string style_master_page_element = xml_tag(NS_STYLE, "master-page");
    std::string style_display_name = xml_tag(NS_STYLE, "display-name");
    std::string text_style_name = xml_tag(NS_TEXT, "style-name");
    std::string text_c = xml_tag(NS_TEXT, "c");
    std::string text_p = xml_tag(NS_TEXT, "p");
    std::string text_span = xml_tag(NS_TEXT, "span");
    std::string text_s = xml_tag(NS_TEXT, "s");
    std::string text_tab = xml_tag(NS_TEXT, "tab");
    std::string text_note = xml_tag(NS_TEXT, "note");
    std::string text_note_citation = xml_tag(NS_TEXT, "note-citation");
    std::string text_note_body = xml_tag(NS_TEXT, "note-body");
    std::string text_ruby_text = xml_tag(NS_TEXT, "ruby-text");
    std::string text_soft_page_break = xml_tag(NS_TEXT, "soft-page-break");
    std::string office_annotation = xml_tag(NS_OFFICE, "annotation");
    std::string office_annotation_end = xml_tag(NS_OFFICE, "annotation-end");
    std::string svg_title = xml_tag(NS_SVG, "title");
    std::string svg_desc = xml_tag(NS_SVG, "desc");
    std::string style_table_props = xml_tag(NS_STYLE, "table-properties");
    std::string text_display = xml_tag(NS_TEXT, "display");
    std::string text_condition = xml_tag(NS_TEXT, "condition");
    std::string text_section = xml_tag(NS_TEXT, "section");
    std::string text_hidden_text = xml_tag(NS_TEXT, "hidden-text");
    std::string text_hidden_paragraph = xml_tag(NS_TEXT, "hidden-paragraph");
    std::string text_string_value = xml_tag(NS_TEXT, "string-value");
    std::string table_table = xml_tag(NS_TABLE, "table");
    std::string table_style_name = xml_tag(NS_TABLE, "style-name");
    std::string table_row = xml_tag(NS_TABLE, "table-row");
    std::string table_cell = xml_tag(NS_TABLE, "table-cell");
    std::string table_covered_cell = xml_tag(NS_TABLE, "covered-table-cell");
    std::string table_column = xml_tag(NS_TABLE, "table-column");
    std::string table_columns_repeated = xml_tag(NS_TABLE, "number-columns-repeated");
};

const OdtNames& odt_names();

// Whether the first three open elements of a parse (the root first) are the
// root, its first office:body and that body's first office:text: where the
// document's paragraphs stand.
bool opens_body_text(std::span<XmlElement* const> open);

// When `el`, ending with `open` around it (the root first), is a paragraph or
// a table of the document's text flow (in the body's text through lists,
// sections and indexes, not in a table, frame or paragraph): the name of its
// style (empty when it names none) and its family. The first of them names the page style
// the document starts with.
struct BlockStyle {
    std::string name;
    bool table = false;  // a table's style, else a paragraph's
};
std::optional<BlockStyle> flow_block_style(const XmlElement& el, std::span<XmlElement* const> open);
