// Texts, names and limits that several parts of the editor share.
#pragma once

#include "core/types.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

// ---- configuration paths ----
struct ConfigPaths {
    std::string config_dir;            // <home>/.config/inkwren
    std::string settings_path;         // inkwren.conf
    std::string legacy_settings_path;  // config (old JSON settings)
    std::string keys_path;             // keys.conf
    std::string legacy_keys_path;      // keys.toml (old key bindings)
};

// The paths under a given home directory; none without a usable home, so that
// nothing is ever read from or written to a literal "~" folder.
std::optional<ConfigPaths> config_paths_for_home(const std::optional<std::string>& home);

// ---- terminal font size, in points (bounds inclusive) ----
constexpr int FONT_SIZE_MIN = 8;
constexpr int FONT_SIZE_MAX = 72;
constexpr int FONT_SIZE_STEP = 2;
constexpr int FONT_SIZE_DEFAULT = 14;

// FMT_BOLD and FMT_ITALIC live with FormatFlags in core/types.h.
// Blank columns left and right of the text area.
constexpr int TEXT_MARGIN = 1;

// ---- Linux console fonts ----
inline constexpr std::array<unsigned char, 2> PSF1_MAGIC = {0x36, 0x04};
inline constexpr std::array<unsigned char, 4> PSF2_MAGIC = {0x72, 0xB5, 0x4A, 0x86};
inline constexpr std::array<std::string_view, 3> CONSOLE_FONT_DIRS = {
    "/usr/share/kbd/consolefonts", "/usr/share/consolefonts", "/lib/kbd/consolefonts"};
constexpr unsigned long PIO_FONTX = 0x4B6C;

// ---- version and device ----
inline constexpr std::string_view APP_VERSION = "1.0";
inline constexpr std::string_view TTY_PATH = "/dev/tty";

// ---- texts shown on screen ----
inline const Text MSG_SELECTION_CLEARED = U"Selection cleared";
inline const Text MSG_ANCHOR_SET = U"Anchor set \u2014 navigate to extend, press mark key or ESC to cancel";
inline const Text MSG_BOLD_PLAIN_TEXT = U"Bold is not supported in plain-text formats (.txt / .md / .fountain)";
inline const Text MSG_ITALIC_PLAIN_TEXT = U"Italic is not supported in plain-text formats (.txt / .md / .fountain)";
inline const Text MSG_PAGE_BREAK_PLAIN_TEXT =
    U"Page breaks are not supported in plain-text formats (.txt / .md / .fountain)";
inline const Text MSG_OUT_OF_MEMORY = U"Out of memory: the command was not carried out.";
// Shown after "Open error: " or "Insert error: ".
inline const Text MSG_OUT_OF_MEMORY_SHORT = U"not enough memory.";
// The most text an edit may grow a document to, in UTF-8 bytes: what the ODT
// reader takes as one package member, so that what is saved opens again.
constexpr long long DOCUMENT_MAX_BYTES = 64LL << 20;
inline const Text MSG_REPLACE_TOO_LARGE = U"Replace All not carried out: the document would grow past 64 MiB.";
inline const Text MSG_CHAPTER_FOLDED = U"Chapter is folded \u2014 press ESC # to unfold before editing.";
inline const Text MSG_NOTHING_SELECTED = U"Nothing selected.";
inline const Text MSG_EMPTY_SEARCH = U"Empty search term.";
inline const Text MSG_SAVE_CANCELLED = U"Save cancelled.";
inline const Text QUESTION_NON_UTF8 = U"Bytes that are not UTF-8 will be replaced. Save anyway? [y/n]";
// Shown after "Error opening file: ", "Open error: ", "Insert error: " or "Save error: ".
inline constexpr std::string_view ERROR_PASSWORD_PROTECTED =
    "The document is password-protected; Inkwren cannot open it.";
// Followed by CONSOLE_FONT_DIRS joined with ", ".
inline const Text MSG_NO_CONSOLE_FONTS = U"No PSF fonts found in ";
inline const Text PROMPT_FIND = U"Find: ";
// Also the description of the save_as shortcut, which needs it as bytes.
inline constexpr std::string_view TITLE_SAVE_AS_ASCII = "Save As";
inline const Text TITLE_SAVE_AS(TITLE_SAVE_AS_ASCII.begin(), TITLE_SAVE_AS_ASCII.end());
// State words of the bold, italic and typewriter messages.
inline const Text WORD_ON = U"on";
inline const Text WORD_OFF = U"off";

// ---- texts of the font reports (printed on standard output, UTF-8) ----
inline constexpr std::string_view TEXT_UNSET = "(unset)";
inline constexpr std::string_view FONT_REPORT_RULE =
    "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500"
    "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500"
    "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500"
    "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500";

// ---- text markers ----
inline const Text CHAPTER_PREFIX = U"# ";
inline const Text LIST_ITEM_PREFIX = U"- ";
constexpr char32_t RULE_CHAR = U'\u2500';

// ---- settings file ----
inline constexpr std::string_view SETTING_CURSOR_TYPE = "cursor_type";
inline constexpr std::string_view SETTING_CURSOR_BLINK = "cursor_blink";
inline constexpr std::string_view SETTING_TYPEWRITER = "typewriter";
inline constexpr std::string_view SETTING_HIDE_DOTFILES = "hide_dotfiles";
inline constexpr std::string_view SETTING_FONT_SIZE = "font_size";
inline constexpr std::string_view SETTING_CONSOLE_FONT = "console_font";
inline constexpr std::string_view SETTING_YES = "yes";
inline constexpr std::string_view SETTING_NO = "no";
inline constexpr std::string_view CURSOR_BLOCK = "block";
inline constexpr std::string_view CURSOR_UNDERLINE = "underline";

// ---- key bindings ----
// The two KeyMap entries that are not actions.
inline constexpr std::string_view KM_HELP_KEY = "_help_key";
inline constexpr std::string_view KM_ACTION_KEY = "_action_key";
// Special-key tokens of the key-bindings file.
inline constexpr std::string_view KEY_TOKEN_ESC = "ESC";
inline constexpr std::string_view KEY_TOKEN_CTRL_SPACE = "CTRL_SPACE";

// ---- environment variables ----
inline constexpr std::string_view ENV_TERM = "TERM";
inline constexpr std::string_view ENV_TERM_PROGRAM = "TERM_PROGRAM";
inline constexpr std::string_view ENV_VTE_VERSION = "VTE_VERSION";
inline constexpr std::string_view ENV_KITTY_WINDOW_ID = "KITTY_WINDOW_ID";
inline constexpr std::string_view ENV_KITTY_PID = "KITTY_PID";
inline constexpr std::string_view ENV_FOOT_VERSION = "FOOT_VERSION";
inline constexpr std::string_view ENV_FOOT_SERVER_SOCKET = "FOOT_SERVER_SOCKET";
inline constexpr std::string_view ENV_WEZTERM_UNIX_SOCKET = "WEZTERM_UNIX_SOCKET";
inline constexpr std::string_view ENV_WEZTERM_PANE = "WEZTERM_PANE";
inline constexpr std::string_view ENV_WAYLAND_DISPLAY = "WAYLAND_DISPLAY";
inline constexpr std::string_view ENV_DISPLAY = "DISPLAY";

// ---- terminal kinds ----
inline constexpr std::string_view TERM_KIND_KITTY = "kitty";
inline constexpr std::string_view TERM_KIND_FOOT = "foot";
inline constexpr std::string_view TERM_KIND_XTERM = "xterm";
inline constexpr std::string_view TERM_KIND_NONE = "none";

// ---- documents ----
inline constexpr std::array<std::string_view, 3> PLAIN_TEXT_EXTENSIONS = {".txt", ".md", ".fountain"};
inline constexpr std::string_view ODT_EXTENSION = ".odt";
inline constexpr std::string_view ODT_CONTENT_MEMBER = "content.xml";
inline constexpr std::string_view ODT_STYLES_MEMBER = "styles.xml";

// The extension of a path, lower-cased (ASCII), with its dot: the text from the
// last "." of the last component, when something other than "." stands before
// that dot in the component. Empty when there is none (".txt", "..md", "notes").
std::string path_extension(std::string_view path);

// Whether a document path is set and names a plain-text format.
bool is_plain_text_path(const std::optional<std::string>& filepath);
