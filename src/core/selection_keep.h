// A key whose edit first drops the selection and the goal column: a failed
// edit changes nothing, so they come back.
#pragma once

#include "core/editor.h"

struct SelectionKeep {
    Editor& ed;
    std::optional<Pos> anchor;
    std::optional<int> col;
    bool done = false;
    explicit SelectionKeep(Editor& e) : ed(e), anchor(e._sel_anchor), col(e._preferred_col) {}
    SelectionKeep(const SelectionKeep&) = delete;
    SelectionKeep& operator=(const SelectionKeep&) = delete;
    ~SelectionKeep() {
        if (done) return;
        ed._sel_anchor = anchor;
        ed._preferred_col = col;
    }
};
