// The only file that includes curses.
#include "platform/curses_screen.h"

#include "platform/key_reader.h"
#include "platform/sys.h"
#include "platform/utf8.h"
#include "tables/cell_widths.h"

#define NCURSES_NOMACROS 1
#include <curses.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cwchar>
#include <stdexcept>

namespace {

attr_t to_curses(int attr) {
    attr_t a = A_NORMAL;
    if (attr & ATTR_BOLD) a |= A_BOLD;
    if (attr & ATTR_ITALIC) a |= A_ITALIC;
    if (attr & ATTR_DIM) a |= A_DIM;
    if (attr & ATTR_REVERSE) a |= A_REVERSE;
    if (attr & ATTR_UNDERLINE) a |= A_UNDERLINE;
    int pair = pair_of(attr);
    if (pair) a |= COLOR_PAIR(pair);
    return a;
}

}  // namespace

CursesScreen::CursesScreen(const char* term, std::FILE* out, std::FILE* in) {
    // newterm rather than initscr: initscr ends the process itself on an
    // unknown terminal, where we want our own error and exit status.
    SCREEN* screen = ::newterm(term, out, in);
    if (term == nullptr) term = std::getenv("TERM");
    const std::string term_name = std::string("\"") + (term ? term : "") + "\"";
    if (screen == nullptr) throw std::runtime_error("cannot use the terminal " + term_name);
    // A terminal that cannot place the cursor (TERM=dumb) would show a blank
    // screen and let the user type blind.
    const char* cup = ::tigetstr("cup");
    if (cup == nullptr || cup == reinterpret_cast<char*>(-1)) {
        ::endwin();
        ::delscreen(screen);
        throw std::runtime_error("cannot use the terminal " + term_name + ": it cannot move the cursor");
    }
    ::def_prog_mode();  // as initscr does
    // The terminal library never waits for a key itself: getch waits, in a
    // way that every ending signal cuts short.
    ::nodelay(stdscr, TRUE);
    in_fd_ = ::fileno(in);
    out_fd_ = ::fileno(out);
    screen_ = screen;
    active_ = true;
}

CursesScreen::~CursesScreen() {
    end();
    if (screen_ != nullptr) ::delscreen(static_cast<SCREEN*>(screen_));
}

void CursesScreen::end() {
    if (active_) {
        endwin();
        active_ = false;
    }
}

int CursesScreen::rows() const { return getmaxy(stdscr); }
int CursesScreen::cols() const { return getmaxx(stdscr); }
void CursesScreen::erase() { ::werase(stdscr); }
void CursesScreen::clear() { ::wclear(stdscr); }

int CursesScreen::addstr(int y, int x, const Text& text, int attr) {
    const int rows = getmaxy(stdscr), cols = getmaxx(stdscr);
    if (y < 0 || y >= rows || x < 0 || x >= cols) return SCREEN_ERR;
    const attr_t a = to_curses(attr) & ~A_COLOR;
    const short pair = static_cast<short>(pair_of(attr));
    int rc = OK;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && rc == OK) {
        // Plain ASCII that fits on the row goes in one call.
        size_t e = i;
        while (e < n && e - i < static_cast<size_t>(cols - x) && text[e] >= 0x20 && text[e] < 0x7F) ++e;
        if (e < n && e > i && terminal_width(text[e]) == 0) --e;  // that letter carries a mark
        if (e > i) {
            std::wstring run(text.begin() + static_cast<std::ptrdiff_t>(i), text.begin() + static_cast<std::ptrdiff_t>(e));
            if (a != A_NORMAL || pair != 0) ::wattron(stdscr, a | static_cast<attr_t>(COLOR_PAIR(pair)));
            rc = ::mvwaddnwstr(stdscr, y, x, run.c_str(), static_cast<int>(run.size()));
            if (a != A_NORMAL || pair != 0) ::wattroff(stdscr, a | static_cast<attr_t>(COLOR_PAIR(pair)));
            x += static_cast<int>(e - i);
            i = e;
            continue;
        }
        // A character and the combining marks after it go into one cchar_t:
        // written one by one, curses would hang a mark on whatever cell lies
        // left of the cursor, which for a wide character is its second half.
        wchar_t wch[CCHARW_MAX + 1] = {};
        int count = 0;
        const char32_t base = text[i++];
        int w = terminal_width(base);
        if (w == 0) {  // nothing to join: a space of its own
            wch[count++] = L' ';
            wch[count++] = static_cast<wchar_t>(base);
            w = 1;
        } else {
            wch[count++] = static_cast<wchar_t>(base);
        }
        while (i < n && terminal_width(text[i]) == 0) {
            if (count < CCHARW_MAX) wch[count++] = static_cast<wchar_t>(text[i]);
            ++i;
        }
        // Where the terminal library counts another width (a locale without
        // UTF-8), a substitute of our width keeps every later column in place.
        const bool substituted = w < 0 || ::wcwidth(wch[0]) != w;
        if (substituted) {
            wch[0] = ::wcwidth(L'\uFFFD') == 1 ? L'\uFFFD' : L'?';
            wch[1] = 0;
            if (w < 0) w = 1;
        }
        if (x + w > cols) {
            if (x < cols) ::mvwaddch(stdscr, y, x, ' ');
            if (++y >= rows) return SCREEN_ERR;
            x = 0;
        }
        cchar_t cc;
        ::setcchar(&cc, wch, a, pair, nullptr);
        rc = ::mvwadd_wch(stdscr, y, x, &cc);
        if (substituted && w == 2) ::waddch(stdscr, ' ');
        x += w;
    }
    return rc == ERR ? SCREEN_ERR : SCREEN_OK;
}

void CursesScreen::attron(int attr) { ::wattron(stdscr, to_curses(attr)); }
void CursesScreen::attroff(int attr) { ::wattroff(stdscr, to_curses(attr)); }
int CursesScreen::move(int y, int x) { return ::wmove(stdscr, y, x) == ERR ? SCREEN_ERR : SCREEN_OK; }
void CursesScreen::refresh() { ::wrefresh(stdscr); }
int CursesScreen::getch() {
    // The library itself only ever takes what is there: bytes it keeps back
    // (the rest of a sequence it could not decode) or that the terminal has.
    int key = ERR;
    int err = 0;
    auto take = [&] {
        errno = 0;
        key = ::wgetch(stdscr);
        err = errno;
        return key != ERR;
    };
    const int wait_ms = halfdelay_tenths_ > 0 ? halfdelay_tenths_ * 100 : nodelay_ ? 0 : -1;
    // An ending signal throws TerminationRequest from the wait, whenever it
    // came; unwinding from here lets the screen wrapper give the terminal back.
    // A resize that came before the wait is the caller's to apply first.
    const InputWait waited = wait_for_input(in_fd_, wait_ms, [&] { return (wait_ms != 0 && resize_pending) || take(); });
    switch (waited) {
        case InputWait::Taken:
            if (key != ERR) break;
            read_status_ = ReadStatus::Interrupted;
            return -1;
        case InputWait::Ready:
            if (take()) break;
            // Input that reads as nothing: its end, or an error. A read that a
            // signal cut short is no failure.
            read_status_ = err == EINTR ? ReadStatus::Interrupted : ReadStatus::Failed;
            return -1;
        case InputWait::TimedOut:
            read_status_ = ReadStatus::NothingWaiting;
            return -1;
        case InputWait::Interrupted:
            read_status_ = ReadStatus::Interrupted;
            return -1;
        case InputWait::Failed:
            read_status_ = ReadStatus::Failed;
            return -1;
    }
    read_status_ = ReadStatus::Key;
    return key;
}
void CursesScreen::nodelay(bool on) { nodelay_ = on; }
// Half-delay is timed by getch's own wait; the terminal stays in the mode it
// is in (raw stays raw, so Ctrl+C stays a key meanwhile).
int CursesScreen::halfdelay(int tenths) {
    if (tenths < 1 || tenths > 255) return SCREEN_ERR;
    halfdelay_tenths_ = tenths;
    return SCREEN_OK;
}
void CursesScreen::keypad(bool on) { ::keypad(stdscr, on); }
// Each of these ends half-delay mode, as in curses.
void CursesScreen::raw() { ::raw(); halfdelay_tenths_ = 0; }
void CursesScreen::noraw() { ::noraw(); halfdelay_tenths_ = 0; }
void CursesScreen::cbreak() { ::cbreak(); halfdelay_tenths_ = 0; }
void CursesScreen::nocbreak() { ::nocbreak(); halfdelay_tenths_ = 0; }
void CursesScreen::nonl() { ::nonl(); }
void CursesScreen::echo() { ::echo(); }
void CursesScreen::noecho() { ::noecho(); }
int CursesScreen::curs_set(int visibility) {
    int r = ::curs_set(visibility);
    return r == ERR ? SCREEN_ERR : r;
}
bool CursesScreen::has_colors() const { return ::has_colors(); }
int CursesScreen::start_color() { return ::start_color() == ERR ? SCREEN_ERR : SCREEN_OK; }
int CursesScreen::use_default_colors() { return ::use_default_colors() == ERR ? SCREEN_ERR : SCREEN_OK; }
int CursesScreen::init_pair(int pair, int fg, int bg) {
    return ::init_pair(static_cast<short>(pair), static_cast<short>(fg), static_cast<short>(bg)) == ERR
               ? SCREEN_ERR
               : SCREEN_OK;
}

void CursesScreen::update_size() {
    struct winsize ws{};
    if (::ioctl(in_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        ::resizeterm(ws.ws_row, ws.ws_col);
    } else if (::ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        ::resizeterm(ws.ws_row, ws.ws_col);
    }
}

int CursesScreen::resizeterm(int rows, int cols) {
    return ::resizeterm(rows, cols) == ERR ? SCREEN_ERR : SCREEN_OK;
}
