"""Writes hostile packages into a folder, as seeds for the ODT reader fuzzer:
damaged directories, sizes that lie, members that share or overlap their
data, two packages in one file (a doubled name, archives back to back),
and small packages that unfold into large element trees or repeated cells.
Each seed runs in well under a second alone, so that none nears the
fuzzer's limit per input on a busy machine; the bombs that reach the
reader's own limits are the unit tests' (tests/formats/hostile_test.cpp).
usage: hostile_seeds.py OUTDIR"""
import io
import pathlib
import struct
import sys
import warnings
import zipfile

NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
      'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
      'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" '
      'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" '
      'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
      'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"')


def content(body):
    return ('<?xml version="1.0" encoding="UTF-8"?><office:document-content ' + NS +
            '><office:body><office:text>' + body + '</office:text></office:body></office:document-content>').encode()


def package(members, method=zipfile.ZIP_DEFLATED):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as z:
        z.writestr("mimetype", "application/vnd.oasis.opendocument.text", compress_type=zipfile.ZIP_STORED)
        for name, data in members:
            z.writestr(name, data, compress_type=method)
    return bytearray(buf.getvalue())


def doubled():
    """A directory that names content.xml twice."""
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # zipfile warns of the duplicate name
        return package([("content.xml", content("<text:p>1</text:p>")), ("styles.xml", b"<s/>"),
                        ("content.xml", content("<text:p>2</text:p>"))])


def plain():
    return package([("content.xml", content("<text:p>one</text:p><text:p>two</text:p>")),
                    ("Pictures/a.png", b"p" * 300)])


def end_record(z):
    return z.rfind(b"PK\x05\x06")


def central(z):
    return struct.unpack_from("<I", z, end_record(z) + 16)[0]


def central_records(z):
    at, out = central(z), []
    while z[at:at + 4] == b"PK\x01\x02":
        n, m, k = struct.unpack_from("<HHH", z, at + 28)
        out.append((at, bytes(z[at + 46:at + 46 + n])))
        at += 46 + n + m + k
    return out


def record_of(z, name):
    return next(at for at, n in central_records(z) if n == name.encode())


def set_sizes(z, name, compressed=None, uncompressed=None):
    at = record_of(z, name)
    local = struct.unpack_from("<I", z, at + 42)[0]
    if compressed is not None:
        struct.pack_into("<I", z, at + 20, compressed)
        struct.pack_into("<I", z, local + 18, compressed)
    if uncompressed is not None:
        struct.pack_into("<I", z, at + 24, uncompressed)
        struct.pack_into("<I", z, local + 22, uncompressed)
    return z


def shared(z, name, copies):
    """Extra directory records that point at the data of `name`."""
    at = record_of(z, name)
    n, m, k = struct.unpack_from("<HHH", z, at + 28)
    rec = bytes(z[at:at + 46 + n + m + k])
    e = end_record(z)
    extra = b""
    for i in range(copies):
        new_name = ("copy%d" % i).encode()
        r = bytearray(rec[:46] + new_name + rec[46 + n:])
        struct.pack_into("<H", r, 28, len(new_name))
        extra += bytes(r)
    out = bytearray(z[:e] + extra + z[e:])
    e = end_record(out)
    count = struct.unpack_from("<H", out, e + 10)[0] + copies
    size = struct.unpack_from("<I", out, e + 12)[0] + len(extra)
    struct.pack_into("<HHI", out, e + 8, count, count, size)
    return out


def seeds():
    z = plain()
    yield "truncated-directory", z[:central(z) + 20] + z[end_record(z):]
    bad = bytearray(z)
    struct.pack_into("<I", bad, end_record(bad) + 16, len(bad))
    yield "directory-offset-out-of-bounds", bad
    yield "size-larger-than-data", set_sizes(plain(), "content.xml", uncompressed=200 << 20)
    yield "size-smaller-than-data", set_sizes(plain(), "content.xml", uncompressed=3)
    yield "compressed-size-past-end", set_sizes(plain(), "Pictures/a.png", compressed=1 << 30)
    yield "shared-data", shared(plain(), "Pictures/a.png", 200)
    over = plain()
    yield "overlapping-data", set_sizes(over, "Pictures/a.png", compressed=struct.unpack_from(
        "<I", over, record_of(over, "Pictures/a.png") + 20)[0] + 40)
    many = bytearray(z)
    struct.pack_into("<HH", many, end_record(many) + 8, 10001, 10001)
    yield "too-many-members", many
    enc = bytearray(z)
    struct.pack_into("<H", enc, record_of(enc, "content.xml") + 8, 1)
    yield "encrypted", enc
    meth = bytearray(z)
    struct.pack_into("<H", meth, record_of(meth, "content.xml") + 10, 12)
    yield "unknown-method", meth
    yield "element-bomb", package([("content.xml", content("<text:p>" + "<a/>" * 40000 + "</text:p>"))])
    yield "paragraph-bomb", package([("content.xml", content("<text:p/>" * 30000))])
    yield "space-bomb", package([("content.xml", content('<text:p>' + '<text:s text:c="100000"/>' * 2000 + '</text:p>'))])
    yield "attribute-bomb", package([("content.xml", content(
        "<text:p " + " ".join('a%d=""' % i for i in range(20000)) + "/>"))])
    yield "trailing-bytes", bytes(z) + b"\0" * 1000 + b"PK\x05\x06" + b"\xff" * 30
    lying = bytearray(z)
    struct.pack_into("<H", lying, end_record(lying) + 20, 0xffff)
    yield "comment-length-past-end", lying
    yield "encrypted-manifest", package([
        ("content.xml", b"\x8f\x01 not xml"),
        ("META-INF/manifest.xml", b'<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:'
         b'manifest:1.0"><manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml">'
         b'<manifest:encryption-data/></manifest:file-entry></manifest:manifest>')])
    note = ('<text:note><text:note-citation> 1 </text:note-citation><text:note-body><text:p>  n <text:s/></text:p>'
            '</text:note-body></text:note>')
    box = ('<draw:frame><svg:title>t</svg:title><draw:text-box><text:p> b%s </text:p></draw:text-box></draw:frame>')
    yield "notes-boxes-comments", package([("content.xml", content(
        '<text:p>\n  a' + note + ' <office:annotation><text:p>c</text:p></office:annotation> ' + box % note +
        '<text:ruby><text:ruby-base>r</text:ruby-base><text:ruby-text>R</text:ruby-text></text:ruby>\n</text:p>'))])
    yield "nested-boxes", package([("content.xml", content(
        '<text:p>x<draw:frame><draw:text-box>' * 84 + '</draw:text-box></draw:frame></text:p>' * 84))])
    yield "doubled-entry", doubled()
    yield "concatenated-zips", plain() + package([("content.xml", content("<text:p>second</text:p>"))])
    yield "prefixed-zip", b"MZ" + b"\0" * 2000 + plain()
    yield "repeated-cells", package([("content.xml", content(
        '<text:p>a</text:p><table:table table:style-name="T"><table:table-column table:number-columns-repeated="1024"/>'
        '<table:table-row table:number-rows-repeated="1048000"><table:table-cell table:number-columns-repeated="3">'
        '<text:p>c</text:p></table:table-cell><table:table-cell table:number-columns-repeated="1021"/></table:table-row>'
        '</table:table><text:section text:display="none"><text:p>h<text:hidden-text text:condition="ooow:1" '
        'text:string-value="x">x</text:hidden-text></text:p></text:section>'))])
    yield "deep-nesting", package([("content.xml", content("<text:p>" + "<text:span>" * 400 + "</text:span>" * 400 + "</text:p>"))])


def main():
    out = pathlib.Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    for name, data in seeds():
        (out / ("hostile-" + name + ".odt")).write_bytes(bytes(data))


if __name__ == "__main__":
    main()
