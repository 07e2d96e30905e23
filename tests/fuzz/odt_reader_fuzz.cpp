// libFuzzer target: any bytes given to the ODT reader end in a document or a
// clean exception, never a crash, hang or runaway allocation. The same bytes
// then serve as the package a save keeps: that fails cleanly too, or builds a
// package the reader opens again.
#include "formats/odt.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The input as a file the writer can open, without touching the disk.
std::string as_file(const uint8_t* data, size_t size) {
    static int fd = memfd_create("odt-source", 0);
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size)) return {};
    return "/proc/self/fd/" + std::to_string(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        DocumentContent doc = read_odt_bytes(std::string(reinterpret_cast<const char*>(data), size));
        if (doc.lines.size() != doc.fmt_lines.size() || doc.lines.empty()) __builtin_trap();
    } catch (const std::exception&) {
    }
    std::string source = as_file(data, size);
    if (source.empty()) return 0;
    static const std::vector<Text> lines{U"kept", U"  two  spaces"};
    std::string saved;
    try {
        odt_package_producer(lines, source, nullptr, nullptr)([&](std::string_view bytes) { saved.append(bytes); });
    } catch (const std::exception&) {
        return 0;
    }
    try {
        read_odt_bytes(saved);
    } catch (const std::exception&) {
        __builtin_trap();  // saved, but cannot be opened again
    }
    return 0;
}
