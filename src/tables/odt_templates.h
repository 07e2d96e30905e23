// XML namespaces of OpenDocument and the texts a new package is made from.
#pragma once

#include <array>
#include <string_view>
#include <utility>

// Must match the xmlns:office value in CONTENT_TEMPLATE and STYLES_TEMPLATE character for
// character, since XML namespaces are compared by URI and the prefix is only a local name.
inline constexpr std::string_view NS_OFFICE = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
// Declared in CONTENT_TEMPLATE only; STYLES_TEMPLATE uses no text: elements and does not declare
// it.
inline constexpr std::string_view NS_TEXT = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
// Declared in both templates; the Standard paragraph style of STYLES_TEMPLATE is a style:style
// element in this namespace.
inline constexpr std::string_view NS_STYLE = "urn:oasis:names:tc:opendocument:xmlns:style:1.0";
// Holds the fo:font-size attribute that gives the Standard style its 12pt in STYLES_TEMPLATE.
inline constexpr std::string_view NS_FO = "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0";
// Read in documents from other programs, never written.
inline constexpr std::string_view NS_TABLE = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
// Like NS_TABLE, it is absent from ODF_NAMESPACES and from every template, so no prefix is
// registered for it when writing.
inline constexpr std::string_view NS_DRAW = "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0";
// Also outside ODF_NAMESPACES and the templates.
inline constexpr std::string_view NS_DR3D = "urn:oasis:names:tc:opendocument:xmlns:dr3d:1.0";
// Also outside ODF_NAMESPACES and the templates, like the drawing namespaces above it.
inline constexpr std::string_view NS_SVG = "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0";
// Not an OASIS URN, and the trailing slash is part of the name, so a URI without it is a different
// namespace. It is registered as dc in ODF_NAMESPACES but declared in no template.
inline constexpr std::string_view NS_DC = "http://purl.org/dc/elements/1.1/";
// Registered as meta in ODF_NAMESPACES; no template here declares it, though MANIFEST_TEMPLATE
// lists a meta.xml member.
inline constexpr std::string_view NS_META = "urn:oasis:names:tc:opendocument:xmlns:meta:1.0";
// META-INF/manifest.xml
inline constexpr std::string_view NS_MANIFEST = "urn:oasis:names:tc:opendocument:xmlns:manifest:1.0";

// Prefix to namespace, in the order the serialiser registers them, so that
// written XML says text:p and never a generated prefix.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 6> ODF_NAMESPACES = {{
    {"office", NS_OFFICE},
    {"text", NS_TEXT},
    {"style", NS_STYLE},
    {"fo", NS_FO},
    {"dc", NS_DC},
    {"meta", NS_META},
}};

// content.xml with one empty "Standard" paragraph.
inline constexpr std::string_view CONTENT_TEMPLATE =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<office:document-content\n"
    "  xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\"\n"
    "  xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"\n"
    "  xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\"\n"
    "  xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\"\n"
    "  office:version=\"1.3\">\n"
    "  <office:body>\n"
    "    <office:text>\n"
    "      <text:p text:style-name=\"Standard\"></text:p>\n"
    "    </office:text>\n"
    "  </office:body>\n"
    "</office:document-content>";

// styles.xml defining the "Standard" paragraph style (12pt).
inline constexpr std::string_view STYLES_TEMPLATE =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<office:document-styles\n"
    "  xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\"\n"
    "  xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\"\n"
    "  xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\"\n"
    "  office:version=\"1.3\">\n"
    "  <office:styles>\n"
    "    <style:style style:name=\"Standard\" style:family=\"paragraph\" style:class=\"text\">\n"
    "      <style:text-properties fo:font-size=\"12pt\"/>\n"
    "    </style:style>\n"
    "  </office:styles>\n"
    "</office:document-styles>";

// META-INF/manifest.xml of a package built from scratch.
inline constexpr std::string_view MANIFEST_TEMPLATE =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">\n"
    "  <manifest:file-entry manifest:media-type=\"application/vnd.oasis.opendocument.text\" manifest:full-path=\"/\"/>\n"
    "  <manifest:file-entry manifest:media-type=\"text/xml\" manifest:full-path=\"content.xml\"/>\n"
    "  <manifest:file-entry manifest:media-type=\"text/xml\" manifest:full-path=\"styles.xml\"/>\n"
    "  <manifest:file-entry manifest:media-type=\"text/xml\" manifest:full-path=\"meta.xml\"/>\n"
    "</manifest:manifest>";
