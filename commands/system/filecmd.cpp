// `file subcommand ?args?` and `readfile`. Half of the subcommands call another command's
// handler directly (never through the command table, so renaming that command does not
// break them) with the words from the subcommand on: their messages begin with the
// subcommand word. The rest work on the path text or ask the file layer.
#include "commands/system/filecmd.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/commands.h"
#include "commands/system/binary.h"
#include "commands/system/files.h"
#include "commands/system/streams.h"
#include "core/host.h"
#include "core/lists.h"
#include "platform/bintype.h"
#include "platform/paths.h"
#include "support/crtnum.h"
#include "support/files.h"
#include "support/strings.h"

namespace {

// Rewrites the word in place, so the caller's argv changes too and later readers of the same word
// see the unescaped text.
void escapeArg(char* word) {
    if (_option_escape) dovekUnescape(word);
}

void setFlag(dovekInterp* interp, bool on) { dovekSetResult(interp, on ? "1" : "0"); }

// Script paths must be turned into the host's form before the system can use them. False covers
// both a path that cannot be converted and one that stat does not find.
bool nativeStat(const char* path, struct stat* st) {
    std::string native;
    return plat::to_native(path, native) && stat(native.c_str(), st) == 0;
}

// The whole answer of getext is compared, so the listed extensions carry their leading dot.
bool hasExtension(const char* path, std::initializer_list<const char*> exts) {
    char ext[kPathBuf];
    getext(path, ext);
    for (const char* e : exts)
        if (str_icmp(ext, e) == 0) return true;
    return false;
}

bool anyWord(int argc, char** argv, int from, const char* word) {
    for (int i = from; i < argc; i++)
        if (strcmp(argv[i], word) == 0) return true;
    return false;
}

void replaceAll(std::string& s, const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text is not replaced again. The searched text must not be empty, as it would then be found
    // at every position.
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

bool endsWithSep(const std::string& s) {
    return !s.empty() && (s.back() == '\\' || s.back() == '/');
}

// The words of one call to `file`: w[0] is the subcommand word, w[1] the path.
struct FileCall {
    dovekInterp* interp;
    int argc;  // words from the subcommand on
    char** w;
    // The full words of the call, with "file" in front. They are kept for wrongArgs, which reports
    // the call as the script wrote it, while the handlers get the shortened list.
    int fileArgc;
    char** fileArgv;

    int wrongArgs() { return dovekArgCountError(interp, fileArgc, fileArgv); }
    // The handler sees the subcommand word as its argv[0] and the path as argv[1], and gets no
    // private data.
    int run(dovekCmdFunc f) { return f(interp, argc, w, nullptr); }

    int volumes();
    int exepath();
    int attributes();
    int dirname();
    int executable();
    int extension();
    int isroot();
    int name();
    int normalize();
    int access(int mode);
    int split();
    int stat();
    int pathcount();
    int type();
    int crc();
    int runtype();
    int pathstrip();
    int resolve();
};

int FileCall::volumes() {
    std::string out;
    for (char letter = 'A'; letter <= 'Z'; letter++) {
        unsigned t = plat::drive_type(letter);
        if (t < 2 || t > 6) continue;  // removable, fixed, remote, CD and RAM drives
        out += letter;
        out += ":/";
        if (letter != 'Z') out += ' ';
    }
    dovekSetResult(interp, out.c_str());
    return 0;
}

int FileCall::exepath() {
    char* folder = GetExeFolder(nullptr);
    dovekSetResult(interp, folder ? folder : "");
    free(folder);
    return 0;
}

int FileCall::attributes() {
    escapeArg(w[1]);
    const char* path = w[1];
    char file[kPathBuf];
    getfilename(path, file);
    plat::FindEntry e;
    // A pattern or no match leaves the result as it was.
    if (strpbrk(file, "*?") || !plat::find_first(path, &e)) return 0;
    // Builds a flat list of option and value pairs, such as "-archive 1 -hidden 0 -system 0
    // -readonly 0", followed by the long and short names.
    auto bit = [&](uint32_t b) { return (e.attributes & b) ? "1 " : "0 "; };
    std::string out = std::string("-archive ") + bit(plat::ATTR_ARCHIVE) + "-hidden " +
                      bit(plat::ATTR_HIDDEN) + "-system " + bit(plat::ATTR_SYSTEM) +
                      "-readonly " + bit(plat::ATTR_READONLY) + "-longname ";
    if (!e.name.empty()) out += e.name + " ";
    // No short names here: the short form of a name is the name itself when it exists
    // relative to the current folder.
    struct stat st {};
    out += "-shortname ";
    out += !e.name.empty() && nativeStat(e.name.c_str(), &st) ? e.name : "{}";
    dovekSetResult(interp, out.c_str());
    return 0;
}

int FileCall::dirname() {
    char out[kPathBuf + 1];
    getfolder(w[1], out, kPathBuf);
    dovekSetResult(interp, out);
    return 0;
}

int FileCall::executable() {
    escapeArg(w[1]);
    struct stat st {};
    if (!FileExists(w[1]) || !nativeStat(w[1], &st)) return 0;  // result left untouched
    // A program is known by its extension or by an execute bit, whether the owner, the group or
    // others hold it. The regular file test matters because folders carry the same bits with the
    // meaning of search permission.
    bool byName = hasExtension(w[1], {".com", ".exe", ".bat", ".cmd"});
    // Programs here carry an execute bit instead of an extension.
    bool byMode = S_ISREG(st.st_mode) && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH));
    setFlag(interp, byName || byMode);
    return 0;
}

int FileCall::extension() {
    char ext[kPathBuf] = "";
    // The path "." names a folder, so its dot must not be taken for the start of an extension.
    if (strcmp(w[1], ".") != 0) getext(w[1], ext);
    dovekSetResult(interp, ext);
    return 0;
}

int FileCall::isroot() {
    const char* p = w[1];
    size_t n = strlen(p);
    auto sep = [](char c) { return c == '\\' || c == '/'; };
    // Judges the text alone and does not look at the disk. Accepted are a single separator, forms
    // like "C:/", and "C:" followed by two backslashes; a bare "C:" is no root.
    bool root = (n == 1 && sep(p[0])) || (n == 3 && p[1] == ':' && sep(p[2])) ||
                (n == 4 && p[1] == ':' && p[2] == '\\' && p[3] == '\\');
    setFlag(interp, root);
    return 0;
}

int FileCall::name() {
    const char* p = w[1];
    const char* cut = strrchr(p, '\\');
    if (!cut) cut = strrchr(p, '/');
    const char* n = cut ? cut + 1 : p;
    // The folder names "." and ".." answer an empty name, as does a path that ends in the
    // separator it is cut at: "C:/dir/" gives "".
    dovekSetResult(interp, strcmp(n, ".") == 0 || strcmp(n, "..") == 0 ? "" : n);
    return 0;
}

int FileCall::normalize() {
    escapeArg(w[1]);
    char out[kPathBuf] = "";
    FullPath(w[1], out);
    dovekSetResult(interp, out);
    return 0;
}

int FileCall::access(int mode) {
    if (mode == R_OK) escapeArg(w[1]);
    std::string native;
    // The leading :: is needed because the member of the same name hides the system function. A
    // path that cannot be converted answers "0" as well.
    setFlag(interp, plat::to_native(w[1], native) && ::access(native.c_str(), mode) == 0);
    return 0;
}

// Answers drive, folder, name and extension, with braces around a folder or name that holds
// blanks: "C:/my dir/a.tar.gz" gives "C: {/my dir/} a.tar .gz".
int FileCall::split() {
    std::string p = w[1];
    std::string drive, folder, file, ext;
    size_t start = 0;
    if (p.size() >= 2 && p[1] == ':') {
        drive = p.substr(0, 2);
        start = 2;
    }
    size_t lastSep = p.find_last_of("\\/");
    size_t nameAt = start;
    // A separator may lie inside the two drive characters, as in "/:a". Without the second test
    // the folder length would then fall below zero and wrap.
    if (lastSep != std::string::npos && lastSep >= start) {
        folder = p.substr(start, lastSep + 1 - start);
        nameAt = lastSep + 1;
    }
    std::string rest = p.substr(nameAt);
    // The last dot splits the name, so ".profile" has an empty name and the extension ".profile".
    size_t dot = rest.rfind('.');
    if (dot != std::string::npos) {
        file = rest.substr(0, dot);
        ext = rest.substr(dot);
    } else {
        file = rest;
    }
    auto braced = [](const std::string& s) {
        return s.find_first_of(" \t") != std::string::npos ? "{" + s + "}" : s;
    };
    std::string out = drive + " " + braced(folder) + " " + braced(file) + " " + ext;
    dovekSetResult(interp, out.c_str());
    return 0;
}

// The index of the drive a path lies on (A = 0): its own letter, else the mapped drive whose
// folder holds the path (C:, the root, holds everything).
int driveIndex(const char* path) {
    if (path[0] && path[1] == ':') {
        // Clearing bit 0x20 turns a lower case letter into upper case: 'c' (0x63) becomes 'C'
        // (0x43). The range check then drops characters that are no letters.
        char letter = (char)(path[0] & ~0x20);
        if (letter >= 'A' && letter <= 'Z') return letter - 'A';
    }
    std::string full;
    int best = 2;
    size_t bestLen = 0;
    if (!plat::full_path(path, full)) return best;
    for (char letter = 'A'; letter <= 'Z'; letter++) {
        std::string root;
        if (!plat::drive_root(letter, root)) continue;
        // A matching prefix is not enough: the root "/mnt/d" must hold "/mnt/d/x" but not
        // "/mnt/data". So the path has to end there or go on with a slash, unless the root itself
        // ends in one.
        bool inside = full.compare(0, root.size(), root) == 0 &&
                      (full.size() == root.size() || root.back() == '/' ||
                       full[root.size()] == '/');
        // The longest matching root wins, so a drive mapped inside another drive's folder is
        // preferred to the outer one.
        if (inside && root.size() > bestLen) {
            best = letter - 'A';
            bestLen = root.size();
        }
    }
    return best;
}

int FileCall::stat() {
    if (argc < 3) return wrongArgs();
    const char* var = w[2];
    // The array must be new. This is tested before the file is looked at, so an existing variable
    // is an error even when the path does not exist.
    if (dovekGetVar(interp, var, -1)) {
        dovekSetErrorMsg(interp, "%s %s: Variable '%s' already exists at level %i in %s\r\n",
                         "file", w[0], var, dovekFrameLevel(interp), dovekProcName(interp));
        return 1;
    }
    struct stat st {};
    if (!nativeStat(w[1], &st)) {
        dovekSetResult(interp, "0");
        return 0;
    }
    // The identity fields at their full width; the device is the drive's index, so that
    // drive reads as its letter.
    long dev = driveIndex(w[1]);
    char buf[64];
    // Formats one value and stores it as an element of the array, true on success. The value goes
    // straight into snprintf, so the cast at each call has to match its format.
    auto put = [&](const char* key, const char* fmt, auto value) {
        snprintf(buf, sizeof buf, fmt, value);
        return dovekSetArrayElement(interp, var, key, buf) == 0;
    };
    // The chain stops at the first element that cannot be stored. The mode holds the file type as
    // well as the rights: a regular file with rights 644 reads 33188. For a path on drive D, dev
    // and rdev are 3 and drive is "D".
    bool ok = put("atime", "%li", (long)st.st_atime) && put("ctime", "%li", (long)st.st_ctime) &&
              put("dev", "%li", dev) && put("gid", "%u", (unsigned)st.st_gid) &&
              put("ino", "%lu", (unsigned long)st.st_ino) &&
              put("mode", "%u", (unsigned)(st.st_mode & 0xFFFF)) &&
              put("mtime", "%li", (long)st.st_mtime) &&
              put("nlink", "%lu", (unsigned long)st.st_nlink) &&
              put("size", "%li", (long)st.st_size) && put("drive", "%c", (int)('A' + dev)) &&
              put("rdev", "%lu", (unsigned long)dev) && put("uid", "%u", (unsigned)st.st_uid);
    (void)ok;
    dovekSetResult(interp, "1");
    return 0;
}

int FileCall::pathcount() {
    std::string p = w[1];
    dovekUnescape(p.data());
    // Unescaping in place can shorten the text while the string keeps its old size. Cutting at the
    // first zero byte makes both agree before the replacement below.
    p.resize(strlen(p.c_str()));
    replaceAll(p, "\\", "/");
    char** parts = nullptr;
    int n = splitstr(p.c_str(), &parts, "/", 0);
    freeargv(&parts, n);
    dovekSetResult(interp, std::to_string((long)n).c_str());
    return 0;
}

int FileCall::type() {
    struct stat st {};
    const char* kind = "";
    if (nativeStat(w[1], &st)) {
        // The extension is tested first, so even a folder with this ending is a "link". A symbolic
        // link of the host reads as what it points to, since stat follows it.
        if (hasExtension(w[1], {".lnk"})) kind = "link";
        else if (S_ISDIR(st.st_mode)) kind = "directory";
        else kind = "file";
    }
    dovekSetResult(interp, kind);
    return 0;
}

int FileCall::crc() {
    // Unlike the handlers that file calls directly, this one is looked up in the interpreter at
    // each call, because a library supplies it. It also needs the private data it was registered
    // with.
    dovekCmd* c = dovekGetCommand(interp, "file_crc");
    if (!c) {
        dovekSetErrorMsg(interp, "file %s: lib dovek_crc is not loaded\r\n", w[0]);
        return 1;
    }
    // The words are copies in writable memory, as a handler may change its arguments in place, and
    // the list ends with a null pointer.
    std::string name = "file_crc", path = w[1];
    char* words[] = {name.data(), path.data(), nullptr};
    return c->func(interp, 2, words, c->privdata);
}

int FileCall::runtype() {
    if (!FileExists(w[1])) {
        dovekSetErrorMsg(interp, "%s %s: Error checking file at level %i in %s\r\n", "file",
                         w[0], dovekFrameLevel(interp), dovekProcName(interp));
        return 1;
    }
    int32_t type = -1;
    plat::binary_type(w[1], &type);  // a file that is no program keeps -1
    if (anyWord(argc, w, 2, "-v")) {
        static const char* const names[] = {"32bit", "dos", "wow", "pif", "posix", "os216", "64bit"};
        // The type is the index into the names, so type 6 reads "64bit"; the range check keeps -1
        // and other values away from the table.
        dovekSetResult(interp, type >= 0 && type <= 6 ? names[type] : "unknown");
    } else {
        dovekSetResult(interp, std::to_string((long)type).c_str());
    }
    return 0;
}

int FileCall::pathstrip() {
    if (argc < 3) return wrongArgs();
    bool unix = anyWord(argc, w, 3, "-unix");
    std::string p = w[1];
    // Doubled backslashes must be replaced first. In the other order each pair would become two
    // slashes and leave an empty level in the path.
    replaceAll(p, "\\\\", "/");
    replaceAll(p, "\\", "/");
    long levels = crt_atol(w[2]);
    if (levels < 0) levels = 0;
    pathup(p.data(), (int)levels);
    // pathup shortens the text in place, so the string's size has to be brought back in line
    // before it is tested and changed further.
    p.resize(strlen(p.c_str()));
    if (p.empty()) {
        dovekSetResult(interp, "");
        return 0;
    }
    if (!unix) replaceAll(p, "/", "\\");
    // Backslashes are special in scripts, so the result is escaped; the escaped copy belongs to
    // this method and is freed below.
    char* escaped = dovekEscapeSpecials(p.c_str());
    dovekSetResult(interp, escaped ? escaped : "");
    free(escaped);
    return 0;
}

int FileCall::resolve() {
    bool addslash = anyWord(argc, w, 2, "-addslash");
    bool unix = anyWord(argc, w, 2, "-unix");
    // An empty word or "-" in this place means no name, which lets options follow it.
    const char* name = argc > 2 && *w[2] && strcmp(w[2], "-") != 0 ? w[2] : nullptr;
    std::string out;
    // An empty path stands for the current folder. If that cannot be had either, the name alone is
    // the answer.
    if (!*w[1]) {
        out = plat::current_dir();
        if (out.empty()) {
            dovekSetResult(interp, name ? name : "");
            return 0;
        }
        if (name) {
            if (out.empty() || out.back() != '\\') out += '\\';
            out += name;
        } else if (addslash && !endsWithSep(out)) {
            out += '\\';
        }
    } else {
        // A path the layer refuses (an unmapped drive, too long) has no full form to build on.
        if (!plat::full_path(w[1], out)) {
            dovekSetResult(interp, "");
            return 0;
        }
        if (name) {
            if (!endsWithSep(out)) out += '\\';
            out += name;
        } else if (addslash) {
            if (!endsWithSep(out)) out += '\\';
        } else {
            while (out.size() > 1 && out.back() == '\\') out.pop_back();
        }
    }
    // A path that does not fit a path buffer is answered with nothing, never cut.
    if (out.size() >= (size_t)kPathBuf) out.clear();
    // Comes last because the joins above add backslashes, which have to be turned as well.
    if (unix) replaceAll(out, "\\", "/");
    dovekSetResult(interp, out.c_str());
    return 0;
}

}  // namespace

int dovekCommandFile(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    // Drops "file" from the front for the handlers and keeps the full words for error messages:
    // "file stat a.txt st" has argc 4, and the call gets argc 3 with w[0] = "stat" and w[1] =
    // "a.txt".
    FileCall call{interp, argc - 1, argv + 1, argc, argv};
    // A subcommand runs either another command's handler or a method of FileCall. Both pointers
    // are null for readable and writeable, whose method takes a mode and so does not fit the type
    // of here.
    struct Sub {
        const char* word;
        dovekCmdFunc runs;
        int (FileCall::*here)();
    };
    static const Sub subs[] = {
        {"volumes", nullptr, &FileCall::volumes},
        {"exepath", nullptr, &FileCall::exepath},
        {"attributes", nullptr, &FileCall::attributes},
        {"open", dovekCommandOpen, nullptr},
        {"close", dovekCommandClose, nullptr},
        {"delete", dovekCommandUnlink, nullptr},
        {"dirname", nullptr, &FileCall::dirname},
        {"executable", nullptr, &FileCall::executable},
        {"eof", dovekCommandEof, nullptr},
        {"exists", dovekCommandFileExists, nullptr},
        {"md5", dovekCommandMd5File, nullptr},
        {"extension", nullptr, &FileCall::extension},
        {"flush", dovekCommandFlush, nullptr},
        {"gets", dovekCommandGets, nullptr},
        {"isdirectory", dovekCommandIsDir, nullptr},
        {"isfile", dovekCommandIsFile, nullptr},
        {"isroot", nullptr, &FileCall::isroot},
        {"mkdir", dovekCommandMkdir, nullptr},
        {"normal_path", dovekCommandNormalPath, nullptr},
        {"name", nullptr, &FileCall::name},
        {"normalize", nullptr, &FileCall::normalize},
        {"readable", nullptr, nullptr},
        {"rename", dovekCommandRen, nullptr},
        {"rewind", dovekCommandRewind, nullptr},
        {"seek", dovekFileSeek, nullptr},
        {"size", dovekCommandFilesize, nullptr},
        {"tell", dovekCommandTell, nullptr},
        {"split", nullptr, &FileCall::split},
        {"stat", nullptr, &FileCall::stat},
        {"pathcount", nullptr, &FileCall::pathcount},
        {"type", nullptr, &FileCall::type},
        {"unlink", dovekCommandUnlink, nullptr},
        {"writeable", nullptr, nullptr},
        {"crc", nullptr, &FileCall::crc},
        {"runtype", nullptr, &FileCall::runtype},
        {"pathstrip", nullptr, &FileCall::pathstrip},
        {"resolve", nullptr, &FileCall::resolve},
    };
    const char* word = argv[1];
    for (const Sub& s : subs) {
        if (str_icmp(word, s.word) != 0) continue;
        // These two take no path. For the others the check below guarantees w[1], which the
        // methods read without testing; a method that needs w[2] has to check argc itself.
        bool bare = strcmp(s.word, "volumes") == 0 || strcmp(s.word, "exepath") == 0;
        if (!bare && argc < 3) return call.wrongArgs();
        // seek needs its offset; the handler is never handed a word that is not there.
        if (s.runs == dovekFileSeek && argc < 4) return call.wrongArgs();
        // argv[2] is the same word as w[1], so the handler receives it unescaped.
        if (s.runs == dovekCommandNormalPath) escapeArg(argv[2]);
        if (s.runs) return call.run(s.runs);
        // The two access tests must be caught before the last line, which would otherwise call
        // through a null member pointer. They compare the table's own spelling, not the word the
        // script wrote.
        if (strcmp(s.word, "readable") == 0) return call.access(R_OK);
        if (strcmp(s.word, "writeable") == 0) return call.access(W_OK);
        return (call.*s.here)();
    }
    dovekSetErrorMsg(interp, "%s: Invalid command '%s' at level %i in %s\r\n", "file", word,
                     dovekFrameLevel(interp), dovekProcName(interp));
    return 1;
}

// Reads a file in one of three ways: lines into the elements of an array with -array, the content
// into a named variable, or the content as the result when no name is given. With a name the
// result is a count, of lines or of bytes.
int dovekCommandReadfile(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    if (!FileExists(argv[1])) {
        dovekSetErrorMsg(interp, "%s: File '%s' not found at level %i in %s\r\n", argv[0],
                         argv[1], dovekFrameLevel(interp), dovekProcName(interp));
        return 1;
    }
    bool array = false, noblank = false;
    long max = 0;
    const char* name = nullptr;
    for (int i = 2; i < argc; i++) {
        if (strcmp(argv[i], "-array") == 0) {
            array = true;
        } else if (strcmp(argv[i], "-noblank") == 0) {
            noblank = true;
        } else if (strcmp(argv[i], "-max") == 0 && i + 1 < argc) {
            max = crt_atol(argv[++i]);
            if (max < 0) max = 0;
        } else if (!name && argv[i][0] != '-') {
            name = argv[i];
        }
    }
    escapeArg(argv[1]);
    const char* path = argv[1];

    if (array) {
        // The lines go to elements of a named array: without a name there is nowhere to go.
        if (!name) return dovekArgCountError(interp, argc, argv);
        char** lines = nullptr;
        uint16_t err = 0;
        int n = ReadFileLines(path, &lines, &err, 0, "rb", nullptr, noblank ? 0 : 1, 0);
        // Elements are named from "0" upwards. A count of zero or below skips the loop.
        for (long i = 0; i < n; i++) {
            if (dovekSetArrayElement(interp, name, std::to_string(i).c_str(), lines[i]) != 0)
                break;
            // The loop ends after element max + 1: max + 2 elements in all.
            if (max > 0 && i == max + 1) break;
        }
        freeargv(&lines, n);
        // The number of lines read, which can be higher than the number stored when -max ends the
        // loop early.
        dovekSetResult(interp, std::to_string((long)n).c_str());
        return 0;
    }

    char* buf = nullptr;
    int64_t count = ReadFileBuffer(path, &buf, max, "rb", 0);
    // An empty file and a failed read are treated alike: the variable, if named, becomes empty and
    // the answer is "0". Sizes from INT32_MAX up take the same way.
    if (count < 1 || count >= INT32_MAX) {
        free(buf);
        if (!name) {
            dovekSetResult(interp, "");
            return 0;
        }
        if (dovekSetVar(interp, name, "") != 0) return 1;
        dovekSetResult(interp, "0");
        return 0;
    }
    if (!name) {
        dovekSetResult(interp, buf);  // the text up to its first zero byte
        free(buf);
        return 0;
    }
    // Into the variable binary-safe: its size holds the byte count.
    int rc = dovekSetVar(interp, name, "");
    // The variable was set to an empty text first so that it exists and can be looked up here.
    dovekVar* v = rc == 0 ? dovekGetVar(interp, name, -1) : nullptr;
    bool throughElement = false;
    // The parent links are followed to the end, so a subscript found at any step marks the target
    // as an array element.
    for (dovekVar* r = v; r; r = r->parent)
        if (r->subscript) throughElement = true;
    if (v && !throughElement) rc = dovekSetBinaryValue(v, buf, (size_t)count, 1);
    else if (v) rc = dovekSetVar(interp, name, buf);  // an array element holds a text
    free(buf);
    // Tested after the buffer has been freed, so a failed store does not leak it.
    if (rc != 0 || !v) return 1;
    dovekSetResult(interp, std::to_string((long)count).c_str());
    return 0;
}
