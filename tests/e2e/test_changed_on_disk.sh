#!/bin/bash
# What another program does to a document's file while it is open is never
# written over unasked: a change, a replacement or a link put in its place
# asks first; a dangling link is never followed; save errors name the document.
source "$(dirname "$0")/lib.sh"

CHANGED="was changed by another program since it was opened"

save() {
    e2e_key Escape
    e2e_type "s"
}

quit_without_saving() {
    e2e_key Escape
    e2e_type "q"
    e2e_wait_for "Unsaved changes. Save before exit? [y/n/c]"
    e2e_type "n"
    e2e_wait_exit 0
}

quit() {
    e2e_key Escape
    e2e_type "q"
    e2e_wait_exit 0
}

case_appended_line_is_asked_about() {
    e2e_init "$1"
    printf 'first line\n' >"$E2E_WORK/notes.txt"
    e2e_start notes.txt
    e2e_wait_for "first line"
    e2e_type "ours "
    e2e_wait_for "ours first line"
    printf 'their line\n' >>"$E2E_WORK/notes.txt"
    save
    e2e_wait_for "'notes.txt' $CHANGED"
    e2e_wait_for "Overwrite? [y/n]"
    e2e_type "n"
    e2e_wait_for "Save cancelled."
    [ "$(e2e_file notes.txt)" = "$(printf 'first line\ntheir line')" ] || e2e_fail "their line lost: $(e2e_file notes.txt)"
    save
    e2e_wait_for "'notes.txt' $CHANGED"
    e2e_type "y"
    e2e_wait_for "Saved (TXT): notes.txt"
    [ "$(e2e_file notes.txt)" = "ours first line" ] || e2e_fail "not ours: $(e2e_file notes.txt)"
    # Saved since: no question any more.
    e2e_type "!"
    save
    e2e_wait_for "Saved (TXT): notes.txt"
    quit
}

# Rewrites a package as another office program would: a picture frame (its
# image in the package), a table and a paragraph added to the body.
add_picture_table_and_paragraph() {
    python3 - "$1" <<'EOF'
import sys, zipfile
path = sys.argv[1]
with zipfile.ZipFile(path) as z:
    members = [(i, z.read(i.filename)) for i in z.infolist()]
draw = 'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"'
svg = 'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"'
xlink = 'xmlns:xlink="http://www.w3.org/1999/xlink"'
table = 'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"'
added = (
    f'<text:p><draw:frame {draw} {svg} draw:name="pic" svg:width="2cm" svg:height="2cm">'
    f'<draw:image {xlink} xlink:href="Pictures/pic.png" xlink:type="simple"/></draw:frame></text:p>'
    f'<table:table {table} table:name="T"><table:table-column/><table:table-row><table:table-cell>'
    '<text:p>cell</text:p></table:table-cell></table:table-row></table:table>'
    '<text:p>their paragraph</text:p>'
)
with zipfile.ZipFile(path + ".new", "w") as out:
    for info, data in members:
        if info.filename == "content.xml":
            data = data.replace(b"</office:text>", added.encode() + b"</office:text>")
        elif info.filename == "META-INF/manifest.xml":
            data = data.replace(b"</manifest:manifest>",
                b'<manifest:file-entry manifest:full-path="Pictures/pic.png" manifest:media-type="image/png"/>'
                b"</manifest:manifest>")
        out.writestr(info, data)
    out.writestr("Pictures/pic.png", b"\x89PNG\r\n\x1a\n" + b"\0" * 32)
import os
os.replace(path + ".new", path)
EOF
}

case_picture_added_to_odt_is_asked_about() {
    e2e_init "$1"
    e2e_start doc.odt
    e2e_wait_for "New file: doc.odt"
    e2e_type "our text"
    save
    e2e_wait_for "Saved (ODT): doc.odt"
    add_picture_table_and_paragraph "$E2E_WORK/doc.odt" || e2e_fail "could not rewrite the package"
    cp "$E2E_WORK/doc.odt" "$E2E_TMP/theirs.odt"
    e2e_type " more"
    save
    # Judged on the package as it is now, not as it was written.
    e2e_wait_for "Images, tables will be lost. Save anyway? [y/n]"
    e2e_type "n"
    e2e_wait_for "Save cancelled."
    save
    e2e_wait_for "Images, tables will be lost. Save anyway? [y/n]"
    e2e_type "y"
    e2e_wait_for "'doc.odt' $CHANGED"
    e2e_key Escape
    e2e_wait_for "Save cancelled."
    cmp "$E2E_WORK/doc.odt" "$E2E_TMP/theirs.odt" >&2 || e2e_fail "doc.odt changed without a yes"
    save
    e2e_wait_for "Images, tables will be lost. Save anyway? [y/n]"
    e2e_type "y"
    e2e_wait_for "'doc.odt' $CHANGED"
    e2e_type "y"
    e2e_wait_for "Saved (ODT): doc.odt"
    python3 -c 'import sys, zipfile; c = zipfile.ZipFile(sys.argv[1]).read("content.xml");
sys.exit(0 if b"our text more" in c and b"draw:frame" not in c else 1)' "$E2E_WORK/doc.odt" ||
        e2e_fail "the saved package is not ours"
    quit
}

# Root edits a file in a folder another user may change; that user puts a
# link to a root-only file in its place. mode: the folder's mode.
case_link_swapped_in_by_another_user() {
    local mode=$2
    e2e_init_for_nobody "$1"
    local secret=$E2E_TMP/private/secret
    mkdir -m 700 "$E2E_TMP/private"
    printf 'root only' >"$secret"
    chmod 600 "$secret"
    local shared=$E2E_WORK/shared
    mkdir "$shared"
    chown nobody: "$shared"
    chmod "$mode" "$shared"
    e2e_as_nobody sh -c "printf 'shared text' > '$shared/notes.txt'" || e2e_fail "cannot act as nobody"
    e2e_start shared/notes.txt
    e2e_wait_for "shared text"
    # The box shortens a link's end longer than its row in the middle: a
    # pane wide enough for the whole path (80 columns hold one of 70 cells).
    local cols=$((${#secret} + 10 > 80 ? ${#secret} + 10 : 80))
    if [ "$cols" != 80 ]; then
        e2e_tmux resize-window -t main -x "$cols"
        e2e_wait_until "$E2E_TIMEOUT" "a frame $cols wide" e2e_rule_width_is "$cols"
    fi
    e2e_type "root's "
    e2e_as_nobody sh -c "rm -f '$shared/notes.txt' && ln -s '$secret' '$shared/notes.txt'" ||
        e2e_fail "nobody could not swap the file (folder mode $mode)"
    save
    # The whole question in view, where the link leads included.
    e2e_wait_for_wrapped "'notes.txt' $CHANGED (it is now a link to $secret). Overwrite? [y/n]"
    e2e_type "n"
    e2e_wait_for "Save cancelled."
    [ "$(cat "$E2E_TMP/private/secret")" = "root only" ] || e2e_fail "the root-only file was written"
    [ -L "$shared/notes.txt" ] || e2e_fail "the link was replaced"
    save
    e2e_wait_for "'notes.txt' $CHANGED"
    e2e_type "y"
    e2e_wait_for "Saved (TXT): notes.txt"
    # Answered yes: written where the link leads, as the user agreed.
    [ "$(cat "$E2E_TMP/private/secret")" = "root's shared text" ] || e2e_fail "not written through the accepted link"
    quit
}

case_dangling_link_at_a_new_name_is_refused() {
    e2e_init_for_nobody "$1"
    mkdir -m 700 "$E2E_TMP/private"
    local shared=$E2E_WORK/shared
    mkdir "$shared"
    chown nobody: "$shared"
    chmod 1777 "$shared"
    e2e_start shared/new.txt
    e2e_wait_for "New file: new.txt"
    e2e_type "root's text"
    e2e_as_nobody ln -s "$E2E_TMP/private/made.txt" "$shared/new.txt" || e2e_fail "cannot act as nobody"
    save
    e2e_wait_for "Save error: shared/new.txt is a link to a file that does not exist"
    [ ! -e "$E2E_TMP/private/made.txt" ] || e2e_fail "the link was followed"
    quit_without_saving
}

# A file with another name written in place under a file-size limit: the
# rescue copy made first fails, and the error names the document.
case_failed_rescue_copy_names_the_document() {
    local real
    real=$(realpath "$1")
    e2e_init "$real"
    e2e_limit --fsize=160000 || return 0
    yes 'a line of the document' | head -c 300000 >"$E2E_WORK/big.txt"
    ln "$E2E_WORK/big.txt" "$E2E_WORK/other-name.txt"
    cp "$E2E_WORK/big.txt" "$E2E_TMP/before"
    e2e_start big.txt
    e2e_wait_for "a line of the document"
    save
    e2e_wait_for "Save error: File too large: big.txt"
    cmp "$E2E_WORK/big.txt" "$E2E_TMP/before" >&2 || e2e_fail "big.txt changed"
    quit
}

for c in case_appended_line_is_asked_about case_picture_added_to_odt_is_asked_about \
    "case_link_swapped_in_by_another_user 0777" "case_link_swapped_in_by_another_user 1777" \
    case_dangling_link_at_a_new_name_is_refused case_failed_rescue_copy_names_the_document; do
    read -r name arg <<<"$c"
    ("$name" "$1" ${arg:+"$arg"}) || { echo "in $c" >&2; exit 1; }
done
e2e_pass
