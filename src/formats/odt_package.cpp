#include "formats/odt_package.h"

#include "formats/odt.h"
#include "formats/xml.h"
#include "formats/zip.h"
#include "tables/constants.h"
#include "tables/odt_templates.h"

#include <exception>

bool package_is_encrypted(const ZipReader& zip) {
    const ZipEntry* entry = zip.find("META-INF/manifest.xml");
    if (!entry) return false;
    try {
        const std::string manifest = zip.read(*entry);
        // Most manifests can be passed over without parsing them.
        if (manifest.find("encryption-data") == std::string::npos) return false;
        const std::unique_ptr<XmlElement> root = xml_parse(manifest);
        const std::string encryption_data = xml_tag(NS_MANIFEST, "encryption-data");
        for (XmlElement* file_entry : root->find_all(xml_tag(NS_MANIFEST, "file-entry")))
            if (file_entry->find(encryption_data)) return true;
    } catch (const std::exception&) {
        // A manifest that cannot be read says nothing; the members speak for themselves.
    }
    return false;
}

void refuse_encrypted_package(const ZipReader& zip) {
    if (package_is_encrypted(zip)) throw OdtError(std::string(ERROR_PASSWORD_PROTECTED));
}
