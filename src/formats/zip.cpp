#include "formats/zip.h"

#include "platform/utf8.h"

#include <zlib.h>

#include <algorithm>
#include <ctime>
#include <unordered_set>

namespace {

constexpr uint32_t SIG_LOCAL = 0x04034b50;
constexpr uint32_t SIG_CENTRAL = 0x02014b50;
constexpr uint32_t SIG_END = 0x06054b50;
constexpr uint32_t SIG_ZIP64_LOCATOR = 0x07064b50;
constexpr size_t LOCAL_SIZE = 30;
constexpr size_t CENTRAL_SIZE = 46;
constexpr size_t END_SIZE = 22;
constexpr uint16_t FLAG_ENCRYPTED = 0x0001;
constexpr uint16_t FLAG_DATA_DESCRIPTOR = 0x0008;
constexpr uint16_t MADE_ON_UNIX = 3 << 8;  // the host in the high byte, the zip version in the low

uint16_t get16(std::string_view d, size_t at) {
    return uint16_t(uint8_t(d[at]) | (uint8_t(d[at + 1]) << 8));
}

uint32_t get32(std::string_view d, size_t at) {
    return uint32_t(get16(d, at)) | (uint32_t(get16(d, at + 2)) << 16);
}

void put16(std::string& out, uint16_t v) {
    out.push_back(char(v & 0xff));
    out.push_back(char(v >> 8));
}

void put32(std::string& out, uint32_t v) {
    put16(out, uint16_t(v & 0xffff));
    put16(out, uint16_t(v >> 16));
}

uint32_t crc_of(std::string_view data) {
    uLong crc = crc32(0, Z_NULL, 0);
    // zlib takes uInt lengths: feed large buffers in pieces.
    size_t pos = 0;
    while (pos < data.size()) {
        size_t n = std::min<size_t>(data.size() - pos, 1u << 30);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data() + pos), uInt(n));
        pos += n;
    }
    return uint32_t(crc);
}

[[noreturn]] void damaged(const std::string& what) {
    throw ZipError("damaged zip archive: " + what);
}

// The buffer grows with the bytes really produced, never to the declared
// size up front: a record may claim any size its data does not hold.
std::string inflate_raw(std::string_view in, uint64_t expected, const std::string& name) {
    std::string out;
    z_stream zs{};
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) throw ZipError("cannot start decompression");
    struct Ender {
        z_stream* zs;
        ~Ender() { inflateEnd(zs); }
    } ender{&zs};
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs.avail_in = uInt(std::min<size_t>(in.size(), UINT32_MAX));
    // One byte beyond the declared size is room enough to see a lie.
    const uint64_t limit = expected + 1;
    size_t chunk = 1 << 16;
    int rc = Z_OK;
    for (;;) {
        if (out.size() >= limit) break;
        size_t grow = std::min<uint64_t>(chunk, limit - out.size());
        size_t used = out.size();
        out.resize(used + grow);
        zs.next_out = reinterpret_cast<Bytef*>(out.data() + used);
        zs.avail_out = uInt(grow);
        rc = inflate(&zs, Z_NO_FLUSH);
        out.resize(used + grow - zs.avail_out);
        if (rc == Z_STREAM_END) break;
        if (rc != Z_OK && rc != Z_BUF_ERROR) break;
        // No progress with room to spare: the data ends before the stream does.
        if (rc == Z_BUF_ERROR && zs.avail_out > 0) break;
        chunk = std::min<size_t>(chunk * 2, 16u << 20);
    }
    uint64_t produced = out.size();
    if (produced > expected) throw ZipError("member " + name + " inflates beyond its declared size");
    if (rc != Z_STREAM_END) throw ZipError("damaged data in member " + name);
    if (produced != expected) throw ZipError("member " + name + " is shorter than its declared size");
    return out;
}

void start_deflate(z_stream& zs) {
    // The fastest level: a saved novel is ~20% larger, and saving it takes
    // a third of the time the default level needs.
    if (deflateInit2(&zs, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw ZipError("cannot start compression");
}

// Ends a started compression however the scope is left.
struct DeflateEnder {
    z_stream* zs;
    ~DeflateEnder() { deflateEnd(zs); }
};

std::string deflate_raw(std::string_view in) {
    z_stream zs{};
    start_deflate(zs);
    DeflateEnder ender{&zs};
    std::string out;
    out.resize(deflateBound(&zs, uLong(in.size())));
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs.avail_in = uInt(in.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    int rc = deflate(&zs, Z_FINISH);
    size_t n = zs.total_out;
    if (rc != Z_STREAM_END) throw ZipError("compression failed");
    out.resize(n);
    return out;
}

// How far back from the end of the file the end record is looked for: its
// comment of up to 64 KiB, the record itself and some bytes that other
// programs appended after it, as far as unzip looks.
constexpr size_t END_SEARCH = 66000;

// Whether the end record at `at` names members and has a central directory
// right before it. The directory is where the record's size puts it, as
// LibreOffice finds it; the offsets then count from where this archive starts.
bool directory_fits(std::string_view d, size_t at) {
    const uint64_t cd_size = get32(d, at + 12), cd_offset = get32(d, at + 16);
    return get16(d, at + 10) > 0 && cd_size >= 4 && cd_offset + cd_size <= at &&
           get32(d, size_t(at - cd_size)) == SIG_CENTRAL;
}

// The offset of the end record, searched backwards from the end of the file,
// or npos. The last record whose comment reaches exactly to the end wins;
// without one (bytes after the record, or a comment length that does not
// fit) the last record whose central directory fits, as zip readers accept.
size_t find_end_record(std::string_view d) {
    if (d.size() < END_SIZE) return std::string_view::npos;
    const size_t lowest = d.size() > END_SEARCH ? d.size() - END_SEARCH : 0;
    size_t tolerated = std::string_view::npos;
    for (size_t at = d.size() - END_SIZE + 1; at-- > lowest;) {
        if (get32(d, at) != SIG_END) continue;
        if (at + END_SIZE + get16(d, at + 20) == d.size()) return at;
        if (tolerated == std::string_view::npos && directory_fits(d, at)) tolerated = at;
    }
    return tolerated;
}

// The name LibreOffice files a member under. It walks the folders of a
// name up to the first empty one and puts the member in the last folder
// reached, so "/content.xml", "//content.xml" and even "/x/content.xml" are
// the package's content.xml, and "a//b" is "a/b". A name left empty
// ("/Pictures/", say) is nothing to it.
std::string package_name(std::string_view name) {
    const size_t last = name.rfind('/');
    if (last == std::string_view::npos) return std::string(name);
    std::string out;
    for (size_t from = 0; from < last;) {
        const size_t slash = name.find('/', from);
        if (slash == from) break;
        out.append(name.substr(from, slash + 1 - from));
        from = slash + 1;
    }
    out.append(name.substr(last + 1));
    return out;
}

}  // namespace

// LibreOffice reads a name that is not UTF-8 as the old, longer forms of
// UTF-8 were read: a lead byte claims up to five more bytes and takes those
// that continue it, and what it took, unless a character, is one U+FFFD;
// a byte that leads nothing is one too. So "\xC0\xAF" and "\xED\xA0\x80"
// are one U+FFFD each, where our lenient decoding makes two and three.
// (Each cut was tried on LibreOffice: a package showing an image opens
// only when the image is found under the name given.)
std::string zip_name_utf8(std::string_view name) {
    if (utf8_valid_length(name) == name.size()) return std::string(name);
    std::string out;
    for (size_t i = 0; i < name.size();) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const size_t claimed =
            c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF8 ? 4 : c < 0xFC ? 5 : c < 0xFE ? 6 : 1;
        size_t n = 1;
        while (n < claimed && i + n < name.size() && (static_cast<unsigned char>(name[i + n]) & 0xC0) == 0x80) ++n;
        const std::string_view taken = name.substr(i, n);
        if (n == claimed && utf8_valid_length(taken) == n) out.append(taken);
        else out += "\xEF\xBF\xBD";
        i += n;
    }
    return out;
}

void zip_dos_time_now(uint16_t& dos_time, uint16_t& dos_date) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    int year = std::max(tm.tm_year + 1900, 1980);
    dos_date = uint16_t(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    dos_time = uint16_t((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
}

// ---------------------------------------------------------------- reader

ZipReader::ZipReader(std::string data) : data_(std::move(data)) {
    std::string_view d = data_;
    if (d.size() > ZIP_MAX_ARCHIVE_SIZE) throw ZipError("zip archive too large");
    const size_t end_at = find_end_record(d);
    if (end_at == std::string_view::npos) throw ZipError("not a zip archive");
    if (end_at >= 20 && get32(d, end_at - 20) == SIG_ZIP64_LOCATOR)
        throw ZipError("zip64 archives are not supported");
    uint16_t disk = get16(d, end_at + 4), cd_disk = get16(d, end_at + 6);
    uint16_t count_disk = get16(d, end_at + 8), count = get16(d, end_at + 10);
    uint32_t cd_size = get32(d, end_at + 12), cd_offset = get32(d, end_at + 16);
    if (count == 0xffff || cd_size == 0xffffffff || cd_offset == 0xffffffff)
        throw ZipError("zip64 archives are not supported");
    if (disk != 0 || cd_disk != 0 || count_disk != count) throw ZipError("multi-part zip archives are not supported");
    if (count > ZIP_MAX_MEMBERS) throw ZipError("too many members in the zip archive");
    if (uint64_t(cd_offset) + cd_size > end_at) damaged("central directory out of bounds");
    // The central directory ends where the end record begins, and the
    // archive starts where that makes its offsets true: bytes before it (a
    // whole other archive, say) are no part of it. LibreOffice reads such a
    // file the same way, so both show the same document.
    const size_t cd_start = end_at - cd_size;
    const uint64_t base = cd_start - cd_offset;

    size_t at = cd_start;
    const size_t cd_end = end_at;
    entries_.reserve(count);
    for (uint16_t i = 0; i < count; ++i) {
        if (at + CENTRAL_SIZE > cd_end || get32(d, at) != SIG_CENTRAL) damaged("bad central directory record");
        ZipEntry e;
        e.version_made_by = get16(d, at + 4);
        e.version_needed = get16(d, at + 6);
        e.flags = get16(d, at + 8);
        e.method = get16(d, at + 10);
        e.mod_time = get16(d, at + 12);
        e.mod_date = get16(d, at + 14);
        e.crc32 = get32(d, at + 16);
        uint32_t csize = get32(d, at + 20), usize = get32(d, at + 24);
        size_t name_len = get16(d, at + 28), extra_len = get16(d, at + 30), comment_len = get16(d, at + 32);
        e.internal_attr = get16(d, at + 36);
        e.external_attr = get32(d, at + 38);
        uint32_t offset = get32(d, at + 42);
        size_t var = at + CENTRAL_SIZE;
        if (var + name_len + extra_len + comment_len > cd_end) damaged("bad central directory record");
        e.name = package_name(d.substr(var, name_len));
        e.extra.assign(d.substr(var + name_len, extra_len));
        e.comment.assign(d.substr(var + name_len + extra_len, comment_len));
        at = var + name_len + extra_len + comment_len;
        if (csize == 0xffffffff || usize == 0xffffffff || offset == 0xffffffff)
            throw ZipError("zip64 member not supported: " + e.name);
        e.compressed_size = csize;
        e.uncompressed_size = usize;
        const size_t local = size_t(base + offset);
        e.local_offset = local;

        if (uint64_t(local) + LOCAL_SIZE > cd_start || get32(d, local) != SIG_LOCAL)
            damaged("bad local header of " + e.name);
        size_t lname = get16(d, local + 26), lextra = get16(d, local + 28);
        e.data_offset = uint64_t(local) + LOCAL_SIZE + lname + lextra;
        if (e.data_offset + e.compressed_size > cd_start) damaged("data of " + e.name + " out of bounds");
        e.local_extra.assign(d.substr(local + LOCAL_SIZE + lname, lextra));
        entries_.push_back(std::move(e));
    }
    keep_last_of_each_name();
}

// A name the directory lists twice (in any spelling LibreOffice takes for
// it) is the last member of that name, as LibreOffice reads it; the earlier
// ones are hidden, and a copy of the package leaves them out, as it leaves
// out entries whose name LibreOffice reads as none.
void ZipReader::keep_last_of_each_name() {
    std::vector<bool> keep(entries_.size(), false);
    size_t kept = 0;
    {
        // Views into the names stay valid: nothing moves until the set is gone.
        std::unordered_set<std::string_view> seen;
        for (size_t i = entries_.size(); i-- > 0;)
            if (!entries_[i].name.empty() && seen.insert(entries_[i].name).second) {
                keep[i] = true;
                ++kept;
            }
    }
    if (kept == entries_.size()) return;
    std::vector<ZipEntry> survivors;
    survivors.reserve(kept);
    for (size_t i = 0; i < entries_.size(); ++i)
        if (keep[i]) survivors.push_back(std::move(entries_[i]));
    entries_ = std::move(survivors);
}

const ZipEntry* ZipReader::find(std::string_view name) const {
    for (const ZipEntry& e : entries_)
        if (e.name == name) return &e;
    return nullptr;
}

std::string_view ZipReader::raw_data(const ZipEntry& entry) const {
    return std::string_view(data_).substr(entry.data_offset, entry.compressed_size);
}

void ZipReader::check_disjoint() const {
    std::vector<const ZipEntry*> order;
    order.reserve(entries_.size());
    for (const ZipEntry& e : entries_) order.push_back(&e);
    std::sort(order.begin(), order.end(),
              [](const ZipEntry* a, const ZipEntry* b) { return a->local_offset < b->local_offset; });
    for (size_t i = 1; i < order.size(); ++i) {
        const ZipEntry& a = *order[i - 1];
        const ZipEntry& b = *order[i];
        if (b.local_offset < a.data_offset + a.compressed_size)
            damaged("members " + a.name + " and " + b.name + " share their data");
    }
}

std::string ZipReader::read(std::string_view name) const {
    const ZipEntry* e = find(name);
    if (!e) throw ZipError("no member named " + std::string(name) + " in the archive");
    return read(*e);
}

std::string ZipReader::read(const ZipEntry& e) const {
    if (e.flags & FLAG_ENCRYPTED) throw ZipError("encrypted member not supported: " + e.name);
    if (e.uncompressed_size > ZIP_MAX_MEMBER_SIZE) throw ZipError("member too large: " + e.name);
    std::string_view raw = raw_data(e);
    std::string out;
    if (e.method == 0) {
        if (e.compressed_size != e.uncompressed_size) damaged("size mismatch in " + e.name);
        out.assign(raw);
    } else if (e.method == 8) {
        out = inflate_raw(raw, e.uncompressed_size, e.name);
    } else {
        throw ZipError("unsupported compression method " + std::to_string(e.method) + ": " + e.name);
    }
    if (crc_of(out) != e.crc32) damaged("checksum mismatch in " + e.name);
    return out;
}

// ---------------------------------------------------------------- writer

namespace {

constexpr uint32_t SIG_DATA_DESCRIPTOR = 0x08074b50;
constexpr uint32_t REGULAR_FILE_0644 = 0100644;
constexpr uint32_t FOLDER_0755 = 040755;
constexpr uint32_t DOS_FOLDER = 0x10;

// The fields the local header and the central directory record share, in
// the order both use.
void put_shared_fields(std::string& out, const ZipEntry& e) {
    put16(out, e.flags);
    put16(out, e.method);
    put16(out, e.mod_time);
    put16(out, e.mod_date);
    put32(out, e.crc32);
    put32(out, uint32_t(e.compressed_size));
    put32(out, uint32_t(e.uncompressed_size));
}

void check_member_size(const std::string& name, uint64_t size) {
    if (size > ZIP_MAX_MEMBER_SIZE)
        throw ZipError("member " + name + " too large (more than " + std::to_string(ZIP_MAX_MEMBER_SIZE >> 20) +
                       " MiB)");
}

// The attributes of every member written, for a member made on Unix: a
// regular file anyone may read and its owner write, so that it unzips as an
// ordinary file; a folder entry (a name ending in "/", as LibreOffice writes
// "Configurations2/toolbar/") a folder anyone may enter, with the MS-DOS
// folder bit too for tools that look no further.
uint32_t unix_attributes(std::string_view name) {
    return name.ends_with('/') ? (FOLDER_0755 << 16) | DOS_FOLDER : REGULAR_FILE_0644 << 16;
}

// A member we write ourselves: made on Unix and dated now.
ZipEntry new_member(const std::string& name, uint16_t method) {
    ZipEntry e;
    e.name = name;
    e.version_made_by = MADE_ON_UNIX | 20;
    e.version_needed = method == 0 ? 10 : 20;
    e.method = method;
    zip_dos_time_now(e.mod_time, e.mod_date);
    e.external_attr = unix_attributes(name);
    return e;
}

}  // namespace

ZipWriter::ZipWriter(ByteSink out) : sink_(std::move(out)) {}

void ZipWriter::emit(std::string_view bytes) {
    if (sink_) sink_(bytes);
    else out_.append(bytes);
    written_ += bytes.size();
}

void ZipWriter::check_room(uint64_t more) const {
    if (written_ + cd_bytes_ + more + END_SIZE > ZIP_MAX_ARCHIVE_SIZE) throw ZipError("package too large");
}

void ZipWriter::begin_member(ZipEntry& e, uint64_t data_size) {
    if (finished_) throw ZipError("archive already finished");
    if (entries_.size() >= ZIP_MAX_MEMBERS)
        throw ZipError("a package holds at most " + std::to_string(ZIP_MAX_MEMBERS) + " members");
    // Room for this record and the central directory: what is built must stay readable.
    check_room(LOCAL_SIZE + CENTRAL_SIZE + 2 * e.name.size() + e.local_extra.size() + e.extra.size() +
               e.comment.size() + data_size);
    cd_bytes_ += CENTRAL_SIZE + e.name.size() + e.extra.size() + e.comment.size();
    e.local_offset = written_;
    std::string header;
    put32(header, SIG_LOCAL);
    put16(header, e.version_needed);
    put_shared_fields(header, e);
    put16(header, uint16_t(e.name.size()));
    put16(header, uint16_t(e.local_extra.size()));
    header += e.name;
    header += e.local_extra;
    emit(header);
}

void ZipWriter::add_raw(ZipEntry e, std::string_view raw) {
    e.flags &= uint16_t(~FLAG_DATA_DESCRIPTOR);  // sizes and CRC go into the local header
    begin_member(e, raw.size());
    emit(raw);
    entries_.push_back(std::move(e));
}

void ZipWriter::add_stored(const std::string& name, std::string_view data) {
    check_member_size(name, data.size());
    ZipEntry e = new_member(name, 0);
    e.crc32 = crc_of(data);
    e.compressed_size = e.uncompressed_size = data.size();
    add_raw(std::move(e), data);
}

void ZipWriter::add_deflated(const std::string& name, std::string_view data) {
    check_member_size(name, data.size());
    ZipEntry e = new_member(name, 8);
    e.crc32 = crc_of(data);
    std::string packed = deflate_raw(data);
    e.compressed_size = packed.size();
    e.uncompressed_size = data.size();
    add_raw(std::move(e), packed);
}

void ZipWriter::add_deflated_stream(const std::string& name, const ContentProducer& produce) {
    ZipEntry e = new_member(name, 8);
    e.flags |= FLAG_DATA_DESCRIPTOR;  // sizes and CRC follow the data
    z_stream zs{};
    start_deflate(zs);
    DeflateEnder ender{&zs};
    begin_member(e, 0);
    std::string block(1 << 16, '\0');
    uLong crc = crc32(0, Z_NULL, 0);
    // Compresses what zs holds, handing the output on block by block.
    auto pump = [&](int flush) {
        int rc;
        do {
            zs.next_out = reinterpret_cast<Bytef*>(block.data());
            zs.avail_out = uInt(block.size());
            rc = deflate(&zs, flush);
            if (rc == Z_STREAM_ERROR) throw ZipError("compression failed");
            const size_t made = block.size() - zs.avail_out;
            check_room(made);
            emit(std::string_view(block.data(), made));
            e.compressed_size += made;
        } while (zs.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    };
    produce([&](std::string_view piece) {
        e.uncompressed_size += piece.size();
        check_member_size(name, e.uncompressed_size);
        crc = crc32_z(crc, reinterpret_cast<const Bytef*>(piece.data()), piece.size());
        for (size_t at = 0; at < piece.size();) {
            const size_t n = std::min<size_t>(piece.size() - at, 1u << 30);
            zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data() + at));
            zs.avail_in = uInt(n);
            pump(Z_NO_FLUSH);
            at += n;
        }
    });
    zs.next_in = nullptr;
    zs.avail_in = 0;
    pump(Z_FINISH);
    e.crc32 = uint32_t(crc);
    std::string descriptor;
    put32(descriptor, SIG_DATA_DESCRIPTOR);
    put32(descriptor, e.crc32);
    put32(descriptor, uint32_t(e.compressed_size));
    put32(descriptor, uint32_t(e.uncompressed_size));
    check_room(descriptor.size());
    emit(descriptor);
    entries_.push_back(std::move(e));
}

namespace {

// Extra fields a copied member keeps: those that only date it or name its
// owner (NTFS times, extended timestamp, Info-ZIP Unix, Unix owner). Any
// other may tell zip tools another name than the record's (0x7075, the
// Unicode path), other sizes (0x0001, zip64), a link target, or something we
// cannot know; so do the bytes of a block cut short.
bool keeps_extra_field(uint16_t id) { return id == 0x000a || id == 0x5455 || id == 0x5855 || id == 0x7875; }

std::string kept_extra_fields(std::string_view extra) {
    std::string out;
    for (size_t at = 0; at + 4 <= extra.size();) {
        const uint16_t id = get16(extra, at);
        const size_t end = at + 4 + get16(extra, at + 2);
        if (end > extra.size()) break;
        if (keeps_extra_field(id)) out.append(extra.substr(at, end - at));
        at = end;
    }
    return out;
}

}  // namespace

void ZipWriter::add_copy(const ZipReader& source, const ZipEntry& entry) {
    if (entry.flags & FLAG_ENCRYPTED) throw ZipError("encrypted member not supported: " + entry.name);
    ZipEntry e = entry;
    // Not the mode the source gave it: with a link's, unzip would make a
    // link (to anywhere) of its bytes.
    e.version_made_by = uint16_t(MADE_ON_UNIX | (entry.version_made_by & 0xff));
    e.external_attr = unix_attributes(e.name);
    e.extra = kept_extra_fields(entry.extra);
    e.local_extra = kept_extra_fields(entry.local_extra);
    add_raw(std::move(e), source.raw_data(entry));
}

std::string ZipWriter::finish() {
    if (finished_) throw ZipError("archive already finished");
    finished_ = true;
    const uint64_t cd_offset = written_;
    std::string tail;
    for (const ZipEntry& e : entries_) {
        put32(tail, SIG_CENTRAL);
        put16(tail, e.version_made_by);
        put16(tail, e.version_needed);
        put_shared_fields(tail, e);
        put16(tail, uint16_t(e.name.size()));
        put16(tail, uint16_t(e.extra.size()));
        put16(tail, uint16_t(e.comment.size()));
        put16(tail, 0);  // disk
        put16(tail, e.internal_attr);
        put32(tail, e.external_attr);
        put32(tail, uint32_t(e.local_offset));
        tail += e.name;
        tail += e.extra;
        tail += e.comment;
    }
    const size_t cd_size = tail.size();
    if (cd_offset + cd_size >= 0xffffffffull) throw ZipError("archive too large");
    put32(tail, SIG_END);
    put16(tail, 0);
    put16(tail, 0);
    put16(tail, uint16_t(entries_.size()));
    put16(tail, uint16_t(entries_.size()));
    put32(tail, uint32_t(cd_size));
    put32(tail, uint32_t(cd_offset));
    put16(tail, 0);  // no archive comment
    emit(tail);
    return std::move(out_);
}
