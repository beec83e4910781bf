#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace print {

// lpoptions files as CUPS writes and reads them: one "Dest name[/instance] options" or
// "Default name[/instance] options" line per destination, "#" starting a comment.
//
// libcups rewrites the whole file from the destinations the scheduler knows at that moment, in
// place and without a lock, and reads lines of at most 8 kB. So the program edits the file
// itself: the line of one destination is changed, every other byte is kept, and the new text
// replaces the old one by a rename, under a lock, only if the file is still what was read.

// The largest lpoptions file read: real ones hold a few kilobytes.
inline constexpr std::size_t optionsFileLimit = 1024 * 1024;

// The text of the lpoptions file at `path`, or nothing when there is none. Throws PrintError
// naming the file and the reason when it is there but cannot be read safely: not a regular
// file (a pipe would stall any reader, a device such as /dev/zero feed it without end), larger
// than optionsFileLimit, or not readable.
std::optional<std::string> readOptionsFile(const std::string& path);

// The destination that the first "Default" line names: "printer" or "printer/instance".
std::optional<std::string> defaultDestination(std::string_view fileText);

// The options text of the destination `name` ("printer" or "printer/instance"): the rest of the
// first line for it, compared without regard to case as libcups does; empty when there is none.
std::string destinationOptions(std::string_view fileText, std::string_view name);

// `fileText` with the line of `name` holding `options` ("option=value", without spaces), right
// after the name, in place of any option of the same names (in any capitals) on any line of
// `name`; every other byte is kept. A destination without a line gets one at the end: an
// instance's starts with the options of its printer's line, as libcups makes a new instance.
std::string withDestinationOptions(std::string_view fileText, std::string_view name,
                                   const std::vector<std::string>& options);

// Replaces the lpoptions file at `path` with `edit` of its text (empty when there is none), and
// returns the text written. The file is replaced by a rename, keeping its mode and owner; a
// symbolic link is followed to the regular file it names, and the link kept. Edits from this
// program are serialised by a lock on the file's folder; a change by another program between
// the reading and the rename (lpoptions, which takes no lock) makes the edit start again from
// the new text, a few times at most. The new text is on the disk, and the folder with its
// rename, before this returns. A save killed before its rename leaves its temporary file
// (".lpoptions-" and six letters or digits) beside the file: the next save removes it. Throws
// PrintError when the file cannot be read safely or written (a file that nobody may write, root
// included, a link to anything but a regular file, a full disk), or keeps changing.
std::string replaceOptionsFile(const std::string& path,
                               const std::function<std::string(std::string_view)>& edit);

} // namespace print
