// The word count of the status bar, kept per line: an edit recounts only the
// lines it replaced, reported through the same calls that patch the screen map.
#include "core/editor.h"
#include "core/whitespace.h"

#include <algorithm>

long long Editor::_word_count() {
    if (!_words_valid || _line_words.size() != lines.size()) {
        _line_words.resize(lines.size());
        _word_total = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            _line_words[i] = count_words(lines[i]);
            _word_total += _line_words[i];
        }
        _words_valid = true;
    }
    return _word_total;
}

void Editor::_words_replace(int lo, int hi, int new_count) {
    if (!_words_valid) return;
    const int n = static_cast<int>(lines.size());
    const int old_n = static_cast<int>(_line_words.size());
    if (lo < 0 || hi < lo || hi > old_n || new_count < 0 || old_n - (hi - lo) + new_count != n) {
        _words_valid = false;
        return;
    }
    // Everything that may fail comes before the first change.
    std::vector<int> counts(new_count);
    for (int i = 0; i < new_count; ++i) counts[i] = count_words(lines[lo + i]);
    if (static_cast<size_t>(n) > _line_words.capacity())
        _line_words.reserve(std::max(static_cast<size_t>(n), 2 * _line_words.capacity()));
    for (int i = lo; i < hi; ++i) _word_total -= _line_words[i];
    for (int c : counts) _word_total += c;
    if (new_count == hi - lo) {
        std::copy(counts.begin(), counts.end(), _line_words.begin() + lo);
    } else {
        _line_words.erase(_line_words.begin() + lo, _line_words.begin() + hi);
        _line_words.insert(_line_words.begin() + lo, counts.begin(), counts.end());
    }
}
