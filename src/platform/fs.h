// File-system helpers. Documents and configuration files are written through
// atomic_write_file (a temporary file beside the target, fsync, rename);
// rescue files through write_rescue_copy (a file made whole before it gets a
// free name, never over anything).
#pragma once

#include <stdexcept>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <ctime>
#include <vector>

// A file's bytes as they are produced: each call hands over the next piece.
using ByteSink = std::function<void(std::string_view)>;
// Produces a file's whole content through the sink it is given, so that the
// content need never exist whole in memory. A writer may call it more than
// once (once per folder it tries); each call must produce the same bytes.
using ContentProducer = std::function<void(const ByteSink&)>;
// A producer of bytes already at hand (which must outlive it).
ContentProducer producer_of(std::string_view data);

// Raised with a short human text (strerror style, e.g. "Permission denied: /x/y").
struct FsError : std::runtime_error {
    using std::runtime_error::runtime_error;
    FsError(const std::string& text, int err) : std::runtime_error(text), code(err) {}
    int code = 0;  // the errno behind the text; 0 when there is none
};

// What a name stood for at one moment: the file at its end (device, inode,
// size, modification time to the nanosecond) and whether the name itself was
// a symbolic link, and where its chain of links ended.
struct FileIdentity {
    bool exists = false;  // something stands at the end of the name
    bool is_link = false;
    std::string link_target;  // the resolved end of the links (is_link only; none for a loop)
    // A link that reaches no file: why (ENOENT, ELOOP, EACCES, ...), and
    // whether its chain came back to a link it had passed, its own first.
    int link_errno = 0;
    enum class Loop { None, BackToItself, FurtherOn } loop = Loop::None;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    struct timespec mtime{};

    bool dangling() const { return is_link && !exists; }
    // The same file, unchanged (both existing).
    bool same_state(const FileIdentity& other) const;
    // The same file, unchanged, reached by the same name in the same way.
    bool same_as(const FileIdentity& other) const;
};

// The identity of whatever the name stands for now. Never raises: a name that
// cannot be looked at counts as nothing there.
FileIdentity file_identity(const std::string& path);

// Where a link leads, as the system resolves it (no ".." or linked folder
// left in it): the file, else its folder and its name, else the chain's end
// as read.
std::string link_end(const FileIdentity& id);

// Why a name that is a link reaches no file, as the words that follow
// "<name> is ", in three parts: before where it leads, where it leads (none
// for a loop), after. "a link to a file that does not exist: " "/x/y" "";
// "a link that leads back to itself" "" "".
struct LinkProblem {
    std::string before, end, after;
};
LinkProblem link_problem(const FileIdentity& id);

// "<path> is " and the link's problem.
FsError dangling_link_error(const std::string& path, const FileIdentity& id);

// Writes a file's content to path atomically, as it is produced: a temporary
// file in the target's directory (following a symlink to its target; its name
// always within the directory's name limit), full write, fsync, the old file's mode, owner and group kept
// (0666 & ~umask for a new file, as an ordinary create gives), rename over the
// target, fsync of the directory. Temporaries that a killed save of the same
// target left behind are removed first. On any failure the old file is
// untouched, the temporary removed, and FsError raised.
// Refuses, before touching anything, a destination that is a directory, is not
// a regular file ("Not a regular file: <path>") or may not be written by the
// user ("Permission denied: <path>").
// Where a rename would not keep the file as the user knows it (it has other
// hard links, its owner or group cannot be given to a new file, or the
// directory takes no new files but the file is writable), the new content is
// written into the file itself. A complete copy of the new content goes on
// disk first under the file's rescue name, by the rescue writer's own step
// (write_copy_in_first: beside the file, else the home or temporary folder),
// dated ahead so that the next start names it however far the write got; the
// file is then written from that copy, which is removed once the file is
// complete and synced. A failure puts the old bytes back (held in memory
// meanwhile).
// Errors name path, and for a link where it leads ("<path> (a link to /x/y)"),
// whatever temporary failed underneath; an error the producer raises is
// passed on as it is. Only where no copy could be made does the error name
// where the copy was tried and why instead ("No copy for writing in place:
// ...", the file as it was); a copy past the file-size limit is the file's
// own error. A folder that makes no new files (/proc) is told as such, not as
// a missing file.
// A link whose target does not exist is never followed to create a file.
// expected: what the caller agreed to write over (taken by file_identity).
// The write then follows a link only where expected shows that same link,
// never replaces anything where expected shows nothing, and refuses a file
// that is no longer the one expected ("<path> was changed by another program
// during the save"); the checks are made on the opened
// directory and file, so a link put in the way later is replaced, never
// followed. Returns the identity of the file written.
FileIdentity atomic_write_file(const std::string& path, const ContentProducer& produce,
                               const FileIdentity* expected = nullptr);
FileIdentity atomic_write_file(const std::string& path, const std::string& data,
                               const FileIdentity* expected = nullptr);

// Rescue names tried per folder: "novel.save.odt", "novel.save.1.odt", ...
constexpr int RESCUE_NAME_TRIES = 100;

// The n-th rescue name for a file named saved_name (its last component, e.g.
// "novel.odt"). The stem is shortened when the result would not fit the
// directory's file-name limit.
std::string rescue_file_name(const std::string& saved_name, int n, size_t name_limit = 255);

// Folders a rescue file may go to, in order: dir, unless others may remove or
// replace files in it (writable by group or others without the sticky bit,
// or owned by another user); the home folder, when it is the user's own
// (the user's or root's); the system's temporary folder (TMPDIR, else /tmp),
// with the same proviso as dir. Duplicates appear once.
std::vector<std::string> rescue_folders(const std::string& dir, const std::optional<std::string>& home);

// Writes the produced content as a complete file under the first free rescue
// name of saved_name, in the first of folders that takes it, and returns its
// path.
// The file is made complete and synced with no name, then linked under the
// name, which never follows and never replaces anything: nothing empty or
// partial ever stands under a rescue name, and nothing is written through a
// link. A folder that fails for any reason (no space, quota, read-only,
// permission, every name taken) gives way to the next; each such reason is
// added to refused. Raises FsError with the last reason when none takes it.
// dated_ahead: the file's time is put a day ahead (see atomic_write_file).
// An error the producer raises other than FsError is passed on at once.
std::string write_rescue_copy(const std::vector<std::string>& folders, const std::string& saved_name,
                              const ContentProducer& produce, mode_t mode, bool dated_ahead = false,
                              std::vector<std::string>* refused = nullptr);

// Reads a whole regular file. Refuses anything that is not a regular file
// (FIFO, device, directory) before reading, so nothing can hang. Raises FsError.
std::string read_regular_file(const std::string& path);
// The same, handing the bytes over block by block as they are read, so that a
// reader that converts them never holds the whole file twice.
void read_regular_file_blocks(const std::string& path, const std::function<void(std::string_view)>& take);
// The longest file name the directory takes (255 when it cannot be told).
size_t name_max(const std::string& dir);

// Test seam: when set, atomic_write_file fails with this error text after the
// temporary file was written and before the rename, or, when writing into the
// file itself, after half of the new bytes were written (empty: no failure).
void set_atomic_write_failure_for_tests(const std::string& error_text);

// Test seam: the steps of the writes that must survive a kill. A hook may end
// the process there (a kill) or throw (a failure); nullptr: none.
enum class WriteStep {
    CopyComplete,     // rescue copy written and synced, not yet named
    CopyNamed,        // rescue copy under its name
    InPlaceHalf,      // half of the new bytes written into the file itself
    InPlaceComplete,  // the file itself complete and synced, its copy still there
    Walk,             // write_own_file: before each name is opened, a folder made,
                      // a link read, the file opened or the new one written
};
void set_write_step_hook_for_tests(void (*hook)(WriteStep));
// Test seam: false makes rescue copies take the way of file systems without
// unnamed files (a locked temporary name, linked, then removed).
void set_unnamed_files_for_tests(bool allowed);

// Whether something (file, directory, ...) stands at path, following links:
// a link whose target is missing counts as nothing.
bool path_exists(const std::string& path);

// Who else has a hand on the way to a file this program writes for itself
// (settings, key bindings): a symbolic link that another user owns, among the
// folders or in the file's own chain of links; the file at the end, when
// another user owns it, or when it has other hard links and stands in a
// folder of another user; or, where the file (or a folder above it) does not
// exist yet, the folder it would be made in, when another user owns that.
// Links and folders of root count as the user's own (root can change them
// anyway); the file itself must be the user's.
struct ForeignOwner {
    enum Kind { Link, File, SharedFile, Folder } kind;
    std::string path;      // the link, file or folder, as reached from the path written
    bool is_path = false;  // the link or file is that path's own entry, not one it leads to
};

// Writes such a file whole, through what belongs to the user the program runs
// as. The walk that checks is the one that writes: from "/", each name is
// opened from the folder before it without following it, and looked at as
// opened (its owner from the descriptor); a missing folder of the path is
// made there (never one a link names, nor a file a link names); a link the
// rule allows is read and the walk goes on from "/" or from the link's
// folder. The temporary and the rename (or the write into the file itself,
// its copy beside it when that folder is the user's own) happen in the
// folder opened last, as atomic_write_file does: mode, owner and other links
// kept, a dotfiles link written through. So a name swapped for a link or a
// file at any instant is refused or never looked at again: nothing is made
// or written anywhere but in the folders checked.
// Returns who has a hand on the way when the rule refuses the path (nothing
// made or written then), nothing when the file was written. Raises FsError
// naming path when the write fails (more than 40 links on the way: a loop).
std::optional<ForeignOwner> write_own_file(const std::string& path, const ContentProducer& produce);
