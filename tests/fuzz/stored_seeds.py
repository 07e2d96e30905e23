"""Writes a stored (uncompressed) copy of each fixture package into a folder,
as seeds for the ODT reader fuzzer: mutations of them reach the XML as well
as the zip layer.
usage: stored_seeds.py FIXTURES_DIR OUTDIR"""
import pathlib
import sys
import zipfile


def main():
    out = pathlib.Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    for f in sorted(pathlib.Path(sys.argv[1]).glob("*.odt")):
        with zipfile.ZipFile(f) as zin, zipfile.ZipFile(out / ("stored-" + f.name), "w") as zout:
            for name in ("mimetype", "content.xml", "styles.xml"):
                zout.writestr(name, zin.read(name), compress_type=zipfile.ZIP_STORED)


if __name__ == "__main__":
    main()
