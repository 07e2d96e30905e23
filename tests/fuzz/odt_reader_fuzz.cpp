// libFuzzer target: any bytes given to the ODT reader end in a document or a
// clean exception, never a crash, hang or runaway allocation.
#include "formats/odt.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        DocumentContent doc = read_odt_bytes(std::string(reinterpret_cast<const char*>(data), size));
        if (doc.lines.size() != doc.fmt_lines.size() || doc.lines.empty()) __builtin_trap();
    } catch (const std::exception&) {
    }
    return 0;
}
