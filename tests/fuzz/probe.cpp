// Built at configure time with the fuzz target's compiler and flags: what the
// target needs of them (the C++ standard and its library, libFuzzer, the
// address and undefined-behaviour runtimes, zlib and expat), so that a clang
// that could not build the target leaves the fuzz test disabled instead of
// breaking the build.
#include <expat.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace {

struct Piece {
    std::string text;
    int flags = 0;
    bool operator==(const Piece&) const = default;
};

std::optional<std::string_view> after_prefix(std::string_view s, std::string_view prefix) {
    if (!s.starts_with(prefix)) return std::nullopt;
    return s.substr(prefix.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    Piece a{std::string(after_prefix(text, "PK").value_or("")), 1};
    Piece b = a;
    if (!(a == b)) return 1;
    const uLong crc = ::crc32(0, reinterpret_cast<const Bytef*>(data), uInt(size));
    XML_Parser parser = XML_ParserCreateNS(nullptr, ' ');
    if (parser) {
        XML_Parse(parser, text.data(), int(text.size()), 1);
        XML_ParserFree(parser);
    }
    return int(crc & 0);
}
