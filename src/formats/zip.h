// A small zip container layer on zlib, enough for OpenDocument packages:
// read the central directory in order, read a member by exact name, build a
// package in memory or as a stream, copy members of another package as raw
// bytes.
#pragma once

#include "platform/fs.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct ZipError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Limits that keep a hostile archive from exhausting memory. The writer keeps
// to the same limits, so whatever it builds can be read again.
constexpr size_t ZIP_MAX_MEMBERS = 10000;
constexpr uint64_t ZIP_MAX_MEMBER_SIZE = 64ull << 20;     // inflated bytes of one member
constexpr uint64_t ZIP_MAX_ARCHIVE_SIZE = 1ull << 30;     // bytes of the whole archive

// One central-directory record, with everything a raw copy must keep.
struct ZipEntry {
    std::string name;  // the name a reader goes by (see ZipReader)
    uint16_t version_made_by = 20;
    uint16_t version_needed = 20;
    uint16_t flags = 0;
    uint16_t method = 0;  // 0 stored, 8 deflated
    uint16_t mod_time = 0;
    uint16_t mod_date = (0 << 9) | (1 << 5) | 1;  // 1980-01-01
    uint32_t crc32 = 0;
    uint64_t compressed_size = 0;
    uint64_t uncompressed_size = 0;
    uint16_t internal_attr = 0;
    uint32_t external_attr = 0;
    std::string extra;        // central-directory extra field
    std::string local_extra;  // local-header extra field
    std::string comment;
    uint64_t local_offset = 0;  // of the local header (reader side)
    uint64_t data_offset = 0;   // of the member's data (reader side)
};

// Reads an archive held in memory. Parsing is bounds-checked; zip64 archives
// and encrypted members are refused with a ZipError. The archive is the one
// whose end record closes the data; members go by the names LibreOffice
// files them under ("/content.xml" is content.xml), and a name listed twice
// is its last member of that name: what LibreOffice shows of such a file.
class ZipReader {
public:
    explicit ZipReader(std::string data);

    const std::vector<ZipEntry>& entries() const { return entries_; }
    const ZipEntry* find(std::string_view name) const;
    bool contains(std::string_view name) const { return find(name) != nullptr; }
    // The member's inflated bytes, checked against its declared size and CRC.
    std::string read(std::string_view name) const;
    std::string read(const ZipEntry& entry) const;
    // The member's data exactly as stored (compressed, not checked).
    std::string_view raw_data(const ZipEntry& entry) const;
    // Refuses an archive whose members overlap or share their data: copying
    // such members would repeat the same bytes over and over.
    void check_disjoint() const;

private:
    void keep_last_of_each_name();
    std::string data_;
    std::vector<ZipEntry> entries_;
};

// Builds an archive, in memory or handed on as it is made. Members are
// written in the order added. Every member it writes, copies too, is made on
// Unix and a regular file of mode 0644 (a folder entry, whose name ends in
// "/", a folder of mode 0755); those it writes itself are dated now.
class ZipWriter {
public:
    // Builds the archive in memory: finish() returns it.
    ZipWriter() = default;
    // Hands the archive's bytes to out as they are made: finish() returns nothing.
    explicit ZipWriter(ByteSink out);
    // Stored, no extra field, no data descriptor.
    void add_stored(const std::string& name, std::string_view data);
    // Deflated.
    void add_deflated(const std::string& name, std::string_view data);
    // Deflated as produce hands the data over, piece by piece, so that the
    // member never exists whole; its sizes and CRC follow its data in a data
    // descriptor.
    void add_deflated_stream(const std::string& name, const ContentProducer& produce);
    // Copies a member of another archive as raw bytes under its own record
    // (name, date, method, comment), with those of its extra fields that only
    // date it or name its owner: none that could give zip tools another name
    // or size for it. Its attributes are ours, as above: none that the
    // source gave it (a link, say) goes with it.
    void add_copy(const ZipReader& source, const ZipEntry& entry);
    // Writes the central directory; returns the archive's bytes when built in memory.
    std::string finish();

private:
    void emit(std::string_view bytes);
    void check_room(uint64_t more) const;
    void begin_member(ZipEntry& entry, uint64_t data_size);
    void add_raw(ZipEntry entry, std::string_view raw);
    ByteSink sink_;
    std::string out_;
    uint64_t written_ = 0;
    std::vector<ZipEntry> entries_;
    uint64_t cd_bytes_ = 0;  // the central directory still to write
    bool finished_ = false;
};

// A member's name as LibreOffice reads it, in UTF-8: the name itself when it
// is UTF-8, else with U+FFFD for each sequence of bytes that is not a
// character (as LibreOffice cuts them). Manifests list members by this name.
std::string zip_name_utf8(std::string_view name);

// DOS date and time fields of the current local time.
void zip_dos_time_now(uint16_t& dos_time, uint16_t& dos_date);
