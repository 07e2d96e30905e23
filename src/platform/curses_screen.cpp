// The only file that includes curses.
#include "platform/curses_screen.h"

#include "platform/sys.h"
#include "platform/utf8.h"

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

CursesScreen::CursesScreen() {
    // newterm rather than initscr: initscr ends the process itself on an
    // unknown terminal, where we want our own error and exit status.
    SCREEN* screen = ::newterm(nullptr, stdout, stdin);
    const char* term = std::getenv("TERM");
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
    // wchar_t is 32 bits on Linux: one code point per wchar_t.
    std::wstring w(text.begin(), text.end());
    attr_t a = to_curses(attr);
    if (a != A_NORMAL) ::wattron(stdscr, a);
    int rc = ::mvwaddnwstr(stdscr, y, x, w.c_str(), static_cast<int>(w.size()));
    if (a != A_NORMAL) ::wattroff(stdscr, a);
    return rc == ERR ? SCREEN_ERR : SCREEN_OK;
}

void CursesScreen::attron(int attr) { ::wattron(stdscr, to_curses(attr)); }
void CursesScreen::attroff(int attr) { ::wattroff(stdscr, to_curses(attr)); }
int CursesScreen::move(int y, int x) { return ::wmove(stdscr, y, x) == ERR ? SCREEN_ERR : SCREEN_OK; }
void CursesScreen::refresh() { ::wrefresh(stdscr); }
int CursesScreen::getch() {
    // A termination signal interrupts the read (its handler has no SA_RESTART);
    // unwinding from here lets the screen wrapper give the terminal back.
    throw_if_terminated();
    errno = 0;
    int k = ::wgetch(stdscr);
    int err = errno;
    throw_if_terminated();
    if (k != ERR) {
        read_status_ = ReadStatus::Key;
        return k;
    }
    // Our handlers have no SA_RESTART, so every handled signal ends a waiting
    // read with EINTR; only a failure that no signal explains may count
    // towards a lost terminal.
    if (err == EINTR) read_status_ = ReadStatus::Interrupted;
    else if (nodelay_ || halfdelay_) read_status_ = ReadStatus::NothingWaiting;
    else read_status_ = ReadStatus::Failed;
    return -1;
}
void CursesScreen::nodelay(bool on) {
    ::nodelay(stdscr, on);
    nodelay_ = on;
}
int CursesScreen::halfdelay(int tenths) {
    if (::halfdelay(tenths) == ERR) return SCREEN_ERR;
    halfdelay_ = true;
    return SCREEN_OK;
}
void CursesScreen::keypad(bool on) { ::keypad(stdscr, on); }
// Each of these ends half-delay mode, as in curses.
void CursesScreen::raw() { ::raw(); halfdelay_ = false; }
void CursesScreen::noraw() { ::noraw(); halfdelay_ = false; }
void CursesScreen::cbreak() { ::cbreak(); halfdelay_ = false; }
void CursesScreen::nocbreak() { ::nocbreak(); halfdelay_ = false; }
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
    if (::ioctl(STDIN_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        ::resizeterm(ws.ws_row, ws.ws_col);
    } else if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        ::resizeterm(ws.ws_row, ws.ws_col);
    }
}

int CursesScreen::resizeterm(int rows, int cols) {
    return ::resizeterm(rows, cols) == ERR ? SCREEN_ERR : SCREEN_OK;
}
