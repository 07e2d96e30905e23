#include "edit/helpers.h"

namespace edit {

void remap_marks(std::set<int>& marks, int hi_old, int hi_new) {
    if (hi_old == hi_new) return;
    if (hi_new < hi_old) marks.erase(marks.lower_bound(hi_new), marks.lower_bound(hi_old));
    // Every mark behind the range stays larger than every mark before it, so
    // the nodes can be renumbered in order and put back at the end.
    int delta = hi_new - hi_old;
    std::vector<std::set<int>::node_type> moved;
    for (auto it = marks.lower_bound(hi_old); it != marks.end();) {
        auto next = std::next(it);
        moved.push_back(marks.extract(it));
        it = next;
    }
    for (auto& node : moved) {
        node.value() += delta;
        marks.insert(marks.end(), std::move(node));
    }
}

std::vector<int> marks_in(const std::set<int>& marks, int lo, int hi) {
    std::vector<int> out;
    for (auto it = marks.lower_bound(lo); it != marks.end() && *it < hi; ++it) out.push_back(*it);
    return out;
}

}  // namespace edit
