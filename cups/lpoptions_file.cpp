#include "cups/lpoptions_file.h"

#include "layout/print_error.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace print {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string_view optionName(std::string_view option) {
    return option.substr(0, option.find('='));
}

// A "Dest" or "Default" line: where its name ends and where its settings end (at a "#" that is
// not escaped, as libcups' reader takes it).
struct DestinationLine {
    bool isDefault;
    std::string_view name;
    std::size_t nameEnd;
    std::size_t settingsEnd;
};

std::optional<DestinationLine> destinationLine(std::string_view line) {
    std::size_t settingsEnd = 0;
    while ((settingsEnd = line.find('#', settingsEnd)) != std::string_view::npos &&
           settingsEnd > 0 && line[settingsEnd - 1] == '\\') {
        ++settingsEnd;
    }
    line = line.substr(0, settingsEnd);
    std::size_t at = 0;
    const auto word = [&] {
        while (at < line.size() && isSpace(line[at])) {
            ++at;
        }
        const std::size_t start = at;
        while (at < line.size() && !isSpace(line[at])) {
            ++at;
        }
        return line.substr(start, at - start);
    };
    const std::string_view keyword = word();
    if (!sameName(keyword, "dest") && !sameName(keyword, "default")) {
        return std::nullopt;
    }
    const std::string_view name = word();
    if (name.empty()) {
        return std::nullopt;
    }
    return DestinationLine{sameName(keyword, "default"), name, at, line.size()};
}

// Where one option of a settings text lies, the blanks before it included, and its name.
struct OptionSpan {
    std::size_t begin;
    std::size_t end;
    std::string_view name;
};

// The end of an option's value that starts at `at`: up to a blank outside quotes and braces,
// as libcups' option parser reads it.
std::size_t valueEnd(std::string_view text, std::size_t at) {
    while (at < text.size() && !isSpace(text[at])) {
        const char c = text[at];
        if (c == '\'' || c == '"') {
            for (++at; at < text.size() && text[at] != c; ++at) {
                at += text[at] == '\\' && at + 1 < text.size();
            }
            at += at < text.size();
        } else if (c == '{') {
            for (int depth = 0; at < text.size(); ++at) {
                if (text[at] == '{') {
                    ++depth;
                } else if (text[at] == '}' && --depth == 0) {
                    ++at;
                    break;
                } else if (text[at] == '\\' && at + 1 < text.size()) {
                    ++at;
                }
            }
        } else {
            at += c == '\\' && at + 1 < text.size() ? 2 : 1;
        }
    }
    return at;
}

std::vector<OptionSpan> optionSpans(std::string_view settings) {
    std::vector<OptionSpan> spans;
    std::size_t at = 0;
    while (at < settings.size()) {
        const std::size_t begin = at;
        while (at < settings.size() && isSpace(settings[at])) {
            ++at;
        }
        if (at == settings.size()) {
            break;
        }
        const std::size_t nameBegin = at;
        while (at < settings.size() && !isSpace(settings[at]) && settings[at] != '=') {
            ++at;
        }
        const std::string_view name = settings.substr(nameBegin, at - nameBegin);
        std::size_t next = at;
        while (next < settings.size() && isSpace(settings[next])) {
            ++next;
        }
        if (next < settings.size() && settings[next] == '=') {
            at = valueEnd(settings, next + 1);
        }
        spans.push_back({begin, std::max(at, nameBegin + 1), name});
        at = std::max(at, nameBegin + 1);
    }
    return spans;
}

bool isOneOf(std::string_view name, const std::vector<std::string>& options) {
    for (const std::string& option : options) {
        if (sameName(name, optionName(option))) {
            return true;
        }
    }
    return false;
}

// `settings` without the options named in `options`.
std::string withoutOptions(std::string_view settings, const std::vector<std::string>& options) {
    std::string kept;
    std::size_t copied = 0;
    for (const OptionSpan& span : optionSpans(settings)) {
        if (isOneOf(span.name, options)) {
            kept.append(settings.substr(copied, span.begin - copied));
            copied = span.end;
        }
    }
    kept.append(settings.substr(copied));
    return kept;
}

std::string joined(const std::vector<std::string>& options) {
    std::string text;
    for (const std::string& option : options) {
        text += ' ' + option;
    }
    return text;
}

// Each line of a text, without its line feed.
template <typename Visit> void forEachLine(std::string_view text, Visit visit) {
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t feed = text.find('\n', start);
        const std::size_t end = feed == std::string_view::npos ? text.size() : feed;
        visit(text.substr(start, end - start), start);
        start = end + 1;
    }
}

[[noreturn]] void fail(const std::string& path, const std::string& what, int error) {
    throw PrintError("Le impostazioni di stampa in " + path + " " + what + ": " +
                     std::strerror(error) +
                     ".\nPer chi gestisce il computer: controllare il file e la cartella che "
                     "lo contiene (ls -l).");
}

class Descriptor {
public:
    explicit Descriptor(int fd)
        : fd(fd) {}
    Descriptor(Descriptor&& other) noexcept
        : fd(std::exchange(other.fd, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(fd, other.fd);
        return *this;
    }
    ~Descriptor() {
        if (fd >= 0) {
            close(fd);
        }
    }
    int get() const { return fd; }
    bool isOpen() const { return fd >= 0; }

private:
    int fd;
};

std::string fileKind(mode_t mode) {
    if (S_ISFIFO(mode)) {
        return "una pipe";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "un dispositivo";
    }
    if (S_ISDIR(mode)) {
        return "una cartella";
    }
    if (S_ISSOCK(mode)) {
        return "un socket";
    }
    return "un file speciale";
}

// A file opened for reading is first seen to be a regular file of sane size: opened without
// waiting, so that a pipe does not stall the opening itself.
Descriptor openForReading(const std::string& path, struct stat& about) {
    Descriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!file.isOpen()) {
        if (errno == ENOENT) {
            return file;
        }
        fail(path, "non si possono leggere", errno);
    }
    if (fstat(file.get(), &about) != 0) {
        fail(path, "non si possono leggere", errno);
    }
    if (!S_ISREG(about.st_mode)) {
        throw PrintError("Le impostazioni di stampa in " + path + " non sono un file ma " +
                         fileKind(about.st_mode) +
                         ": non vengono lette.\nPer chi gestisce il computer: togliere " + path +
                         " e salvare di nuovo la correzione con Allineamento cartelle.");
    }
    if (static_cast<std::uintmax_t>(about.st_size) > optionsFileLimit) {
        throw PrintError(
            "Le impostazioni di stampa in " + path + " occupano " + std::to_string(about.st_size) +
            " byte: troppi per un file lpoptions (al "
            "più " +
            std::to_string(optionsFileLimit) +
            "), non vengono lette.\nPer chi gestisce il computer: controllare " + path + ".");
    }
    return file;
}

std::string readAll(int fd, const std::string& path) {
    std::string text;
    std::array<char, 65536> buffer;
    for (off_t at = 0;;) {
        const ssize_t got = pread(fd, buffer.data(), buffer.size(), at);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(path, "non si possono leggere", errno);
        }
        if (got == 0) {
            return text;
        }
        text.append(buffer.data(), static_cast<std::size_t>(got));
        at += got;
        if (text.size() > optionsFileLimit) {
            throw PrintError("Le impostazioni di stampa in " + path +
                             " crescono mentre vengono lette: non vengono lette.");
        }
    }
}

void writeAll(int fd, std::string_view text, const std::string& path) {
    while (!text.empty()) {
        const ssize_t written = write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(path, "non si possono salvare", errno);
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

// The regular file that `path` stands for: itself, or what its symbolic links lead to. A link
// to anything else, a device above all, is never written through.
std::string fileToReplace(const std::string& path) {
    struct stat about = {};
    if (lstat(path.c_str(), &about) != 0) {
        if (errno == ENOENT) {
            return path;
        }
        fail(path, "non si possono salvare", errno);
    }
    if (!S_ISLNK(about.st_mode)) {
        if (!S_ISREG(about.st_mode)) {
            throw PrintError("Le impostazioni di stampa in " + path + " non sono un file ma " +
                             fileKind(about.st_mode) + ": la correzione non si può salvare.");
        }
        return path;
    }
    char resolved[PATH_MAX];
    const bool found = realpath(path.c_str(), resolved) && stat(resolved, &about) == 0;
    if (!found || !S_ISREG(about.st_mode)) {
        throw PrintError("Le impostazioni di stampa in " + path +
                         " sono un collegamento simbolico a " +
                         (found ? std::string(resolved) + ", che non è un file"
                                : std::string("un file che non esiste")) +
                         ": la correzione non si può salvare lì.\nPer chi gestisce il computer: "
                         "togliere il collegamento " +
                         path + ".");
    }
    return resolved;
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The lock that serialises this program's edits of the files in a folder. It waits a bounded
// time for another save to end.
Descriptor lockFolder(const std::string& folder) {
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        fail(folder, "non si possono salvare", errno);
    }
    Descriptor lock(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!lock.isOpen()) {
        fail(folder, "non si possono salvare", errno);
    }
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            fail(folder, "non si possono salvare", errno);
        }
        if (std::chrono::steady_clock::now() > giveUp) {
            throw PrintError("Un altro salvataggio delle impostazioni di stampa in " + folder +
                             " è in corso da più di due secondi: riprovare tra poco.");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return lock;
}

std::string modeText(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// A file the user made read-only stays so, though its folder could take a new one. One that
// nobody may write is refused whoever saves: root could open it all the same. For the rest,
// opening it tells, for the effective user, what access() tells only for the real one.
void checkWritable(const std::string& target, const std::string& path, mode_t mode) {
    if ((mode & 0222) == 0) {
        throw PrintError("Le impostazioni di stampa in " + path +
                         " non si possono salvare: il file è di sola lettura (permessi " +
                         modeText(mode) +
                         ").\nPer chi gestisce il computer: se la correzione va salvata lì, "
                         "rendere il file scrivibile (chmod u+w " +
                         target + ").");
    }
    const Descriptor file(open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!file.isOpen()) {
        fail(path, "non si possono salvare", errno);
    }
}

// The temporary files of a save are made beside the file they replace: a rename does not cross
// file systems, and /tmp is often another one.
constexpr std::string_view temporaryPrefix = ".lpoptions-";

// Whether a name is one that writeBeside gives its files: the prefix and mkostemp's six letters
// or digits.
bool isTemporaryName(std::string_view name) {
    if (!name.starts_with(temporaryPrefix) || name.size() != temporaryPrefix.size() + 6) {
        return false;
    }
    return std::all_of(name.begin() + temporaryPrefix.size(), name.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
}

struct FolderCloser {
    void operator()(DIR* listing) const { closedir(listing); }
};

// Removes the temporary files that saves killed before their rename left in `folder`, whole
// copies of the file that nothing else would ever remove. Under the folder's lock no save of
// this program is under way, so every regular file of that name is such a leftover; nothing
// else is touched.
void removeLeftovers(const std::string& folder) {
    const std::unique_ptr<DIR, FolderCloser> listing(opendir(folder.c_str()));
    if (!listing) {
        fail(folder, "non si possono salvare", errno);
    }
    const int at = dirfd(listing.get());
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(listing.get());
        if (!entry) {
            if (errno != 0) {
                fail(folder, "non si possono salvare", errno);
            }
            return;
        }
        struct stat about = {};
        if (isTemporaryName(entry->d_name) &&
            fstatat(at, entry->d_name, &about, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(about.st_mode) && unlinkat(at, entry->d_name, 0) != 0 && errno != ENOENT) {
            throw PrintError("La copia delle impostazioni di stampa lasciata da un salvataggio "
                             "interrotto, " +
                             folder + "/" + entry->d_name +
                             ", non si può togliere: " + std::strerror(errno) +
                             ".\nPer chi gestisce il computer: togliere quel file.");
        }
    }
}

// A new file beside `target` holding `text`, with the mode and owner of the file it replaces
// (`about`, when there is one).
std::string writeBeside(const std::string& target, std::string_view text,
                        const std::optional<struct stat>& about) {
    std::string temporary = folderOf(target) + "/" + std::string(temporaryPrefix) + "XXXXXX";
    Descriptor file(mkostemp(temporary.data(), O_CLOEXEC));
    if (!file.isOpen()) {
        fail(target, "non si possono salvare", errno);
    }
    try {
        writeAll(file.get(), text, target);
        const mode_t mode = about ? about->st_mode & 07777 : 0644;
        if (fchmod(file.get(), mode) != 0 ||
            (about && (about->st_uid != geteuid() || about->st_gid != getegid()) &&
             fchown(file.get(), about->st_uid, about->st_gid) != 0) ||
            fsync(file.get()) != 0) {
            fail(target, "non si possono salvare", errno);
        }
    } catch (...) {
        unlink(temporary.c_str());
        throw;
    }
    return temporary;
}

// A file as it was seen: open, so that writes into it after it is replaced can be seen too.
struct Look {
    Descriptor file{-1};
    struct stat about = {};
    std::optional<std::string> text;
};

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether two looks saw the same file, unchanged, with the same text; or both no file. The
// times tell a file written again with the same text in between.
bool sameLook(const Look& a, const Look& b) {
    return a.text == b.text && a.file.isOpen() == b.file.isOpen() &&
           (!a.file.isOpen() ||
            (a.about.st_dev == b.about.st_dev && a.about.st_ino == b.about.st_ino &&
             sameTime(a.about.st_mtim, b.about.st_mtim) &&
             sameTime(a.about.st_ctim, b.about.st_ctim)));
}

// Whether a text may be a file caught while another program writes it in place: libcups empties
// the file, then writes it through stdio in pieces of 4 kB, ending every line.
bool mayBeCut(const std::optional<std::string>& text) {
    return text && (text->empty() || text->back() != '\n' || text->size() % 4096 == 0);
}

// The file's text as it is now.
Look lookOnce(const std::string& path) {
    Look seen;
    seen.file = openForReading(path, seen.about);
    if (seen.file.isOpen()) {
        seen.text = readAll(seen.file.get(), path);
    }
    return seen;
}

// The file's text; one that may be cut short is read again every hundredth of a second until
// it looks whole, or has stayed as it is for a twentieth of a second: a writer in the middle
// of a file writes its next piece well within that.
Look look(const std::string& path) {
    Look seen = lookOnce(path);
    for (int read = 0, unchanged = 0; mayBeCut(seen.text) && unchanged < 5 && read < 20; ++read) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Look again = lookOnce(path);
        unchanged = sameLook(again, seen) ? unchanged + 1 : 0;
        seen = std::move(again);
    }
    return seen;
}

// The text of a file that another program is writing, once two reads a moment apart agree.
std::string settled(int fd, const std::string& path, std::optional<std::string> text) {
    for (int look = 0; look < 50; ++look) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::string again = readAll(fd, path);
        if (again == text) {
            break;
        }
        text = std::move(again);
    }
    return text.value_or("");
}

} // namespace

std::optional<std::string> readOptionsFile(const std::string& path) {
    return lookOnce(path).text;
}

std::optional<std::string> defaultDestination(std::string_view fileText) {
    std::optional<std::string> found;
    forEachLine(fileText, [&](std::string_view line, std::size_t) {
        const std::optional<DestinationLine> parts = destinationLine(line);
        if (!found && parts && parts->isDefault) {
            found = std::string(parts->name);
        }
    });
    return found;
}

std::string destinationOptions(std::string_view fileText, std::string_view name) {
    std::optional<std::string> found;
    forEachLine(fileText, [&](std::string_view line, std::size_t) {
        const std::optional<DestinationLine> parts = destinationLine(line);
        if (!found && parts && sameName(parts->name, name)) {
            found = std::string(line.substr(parts->nameEnd, parts->settingsEnd - parts->nameEnd));
        }
    });
    std::string settings = found.value_or("");
    // libcups' reader drops the backslash of an escaped "#".
    for (std::size_t at = 0; (at = settings.find("\\#", at)) != std::string::npos; ++at) {
        settings.erase(at, 1);
    }
    return settings;
}

std::string withDestinationOptions(std::string_view fileText, std::string_view name,
                                   const std::vector<std::string>& options) {
    std::string edited;
    bool placed = false;
    std::size_t copied = 0;
    forEachLine(fileText, [&](std::string_view line, std::size_t start) {
        const std::optional<DestinationLine> parts = destinationLine(line);
        if (!parts || !sameName(parts->name, name)) {
            return;
        }
        const std::string_view settings =
            line.substr(parts->nameEnd, parts->settingsEnd - parts->nameEnd);
        edited.append(fileText.substr(copied, start + parts->nameEnd - copied));
        if (!placed) {
            edited += joined(options);
            placed = true;
        }
        edited += withoutOptions(settings, options);
        copied = start + parts->settingsEnd;
    });
    edited.append(fileText.substr(copied));
    if (placed) {
        return edited;
    }
    if (!edited.empty() && edited.back() != '\n') {
        edited += '\n';
    }
    edited += "Dest " + std::string(name) + joined(options);
    if (const std::size_t slash = name.find('/'); slash != std::string_view::npos) {
        edited += withoutOptions(destinationOptions(fileText, name.substr(0, slash)), options);
    }
    return edited + '\n';
}

std::string replaceOptionsFile(const std::string& path,
                               const std::function<std::string(std::string_view)>& edit) {
    const std::string target = fileToReplace(path);
    const Descriptor lock = lockFolder(folderOf(target));
    removeLeftovers(folderOf(target));
    Look current = look(target);
    // The text the edit starts from: the file's, or another program's written into the file
    // just replaced.
    std::optional<std::string> base = current.text;
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (current.file.isOpen()) {
            checkWritable(target, path, current.about.st_mode);
        }
        const std::string edited = edit(base.value_or(""));
        const std::string temporary = writeBeside(
            target, edited, current.file.isOpen() ? std::optional(current.about) : std::nullopt);
        Look now = look(target);
        if (!sameLook(now, current)) {
            // Changed while the new text was written: the edit starts again from the change.
            unlink(temporary.c_str());
            current = std::move(now);
            base = current.text;
            continue;
        }
        if (rename(temporary.c_str(), target.c_str()) != 0) {
            const int error = errno;
            unlink(temporary.c_str());
            fail(path, "non si possono salvare", error);
        }
        // The rename outlasts a power cut only once the folder is on the disk too. A file system
        // that cannot sync a folder says EINVAL, and keeps its renames as it can.
        if (fsync(lock.get()) != 0 && errno != EINVAL) {
            fail(path, "potrebbero non essere salvate sul disco", errno);
        }
        const std::optional<std::string> after =
            current.file.isOpen() ? std::optional(readAll(current.file.get(), target))
                                  : std::nullopt;
        if (after == current.text) {
            return edited;
        }
        // Another program wrote into the file while it was being replaced, in place as libcups
        // writes: its text is kept by making the edit again on it, once it is whole.
        base = settled(current.file.get(), target, after);
        current = look(target);
        if (current.text != edited) {
            base = current.text;
        }
    }
    throw PrintError("Le impostazioni di stampa in " + path +
                     " cambiano di continuo mentre la correzione viene salvata (un altro "
                     "programma le sta scrivendo): la correzione non è salvata, riprovare.");
}

} // namespace print
