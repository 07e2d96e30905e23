// What a package's manifest says before any of its members is read.
#pragma once

class ZipReader;

// Whether the manifest gives any member encryption data: the package is
// password-protected, and its XML members are not XML to us.
bool package_is_encrypted(const ZipReader& zip);
// Raises OdtError naming a password-protected package.
void refuse_encrypted_package(const ZipReader& zip);
