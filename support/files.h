// Paths, files and folders: path text helpers, existence and size tests, folder creation,
// moving, whole-file reads and writes with open retries, shell links and special folders.
// Paths are texts of at most 259 characters (260-byte buffers); "\" and "/" are both
// separators. A longer path is refused (the call fails with the last error 206), never cut.
// Every path reaches the system through the platform's path conversion (platform/paths.h).
#pragma once
#include <cstdint>
#include <cstdio>

// Size of the path buffers; a path must fit in one with its terminator.
constexpr int kPathBuf = 260;

// ---- Path text ----
// The extension with its point ("" when none; ".*" for a path ending in "*"): the scan back
// from the end stops at "\", "/" or the start. Returns out (kPathBuf bytes).
char* getext(const char* path, char* out);
char* extof(const char* path);  // getext into a static buffer
// Appends ext (with a "." first when ext lacks one) unless path already has an extension.
char* addext(char* path, const char* ext);
// The folder part of a path into out (size + 1 bytes, cleared first). Returns out.
char* getfolder(const char* path, char* out, int size);
char* folderof(const char* path);  // getfolder into a static buffer, size 260
// The part after the last separator ("" for "." and ".."). Returns out (kPathBuf bytes).
char* getfilename(const char* path, char* out);
char* filenameof(const char* path);  // getfilename into a static buffer
// The file name without its extension. Returns out (kPathBuf + 1 bytes).
char* getbasename(const char* path, char* out);
// Goes n folders up in place. Returns path.
char* pathup(char* path, int n);
// Appends c unless the path is empty, is "X:" or ends with a separator. Returns path.
char* addtrail(char* path, char c);
// 1 for "\", "/" and "X:\" or "X:/" with a letter X.
int isrootpath(const char* path);
// The absolute path into out (kPathBuf, cleared); out is left as it was for an empty path and
// stays "" when the full path does not fit. Returns out.
char* FullPath(const char* path, char* out);

// ---- Files, folders and drives ----
int FileExists(const char* path);           // a file or folder, wildcards allowed
int IsFolder(const char* path);             // "\", "/", "." and drive roots count
int FolderExists(const char* path);
int FolderExistsNoWild(const char* path);
int CreatePath(const char* path);           // number of folders created
// -1 source missing, -2 target exists and overwrite is 0, 1 moved, 0 failed. With overwrite
// set an existing target file is replaced.
int MoveFileTo(const char* src, const char* dst, int overwrite);
unsigned DriveType(const char* path);
int DriveExists(const char* path);          // -1 / 0
int64_t DiskFree(const char* path);
int64_t DiskSize(const char* path);
int64_t FileSize64(const char* path);
uint32_t FileSize32(const char* path);
uint32_t FindFileSize(const char* pattern);
int64_t FileSizeSeek(const char* path);
int64_t StreamSize(FILE* stream);
// 1 for a stream of the stream registry (support/streams.h) whose descriptor is valid.
int StreamValid(FILE* stream);

// ---- Whole files ----
// Reads the file (at most max bytes when 1 <= max < its size) into *buf; when *buf is null a
// zeroed buffer one byte longer than the bytes to read is allocated (free it with free).
// The open is tried once (retries 0) or up to retries times (at most 100) a second apart.
// Answers the number of bytes actually read; 0 when the file is missing, empty or unreadable
// (a buffer allocated here is then freed and *buf set back to null).
int64_t ReadFileBuffer(const char* path, char** buf, int64_t max, const char* mode,
                       int retries);
// Reads a text file into a string vector (free it with freeargv). *err: 0 read, 1 bad
// arguments, 2 no such file. Lines longer than 8191 characters arrive in pieces; trailing LF
// and CR are removed; empty lines are kept only with keepempty; lines starting with prefix
// (without regard to case) are skipped. Answers the number of lines.
int ReadFileLines(const char* path, char*** lines, uint16_t* err, int ignored, const char* mode,
                  const char* prefix, int keepempty, int retries);
// Writes length bytes, replacing the file (overwrite set) or appending to it. 1 when every
// byte was written and the file closed cleanly, else 0.
int WriteFileBuffer(const char* path, const char* data, int64_t length, int overwrite);

// ---- OLE strings ----
// The byte strings that the shell and folder helpers hand back: a length word before the
// text and two zero bytes after it. Free them with ole_free only (never with free).
char* ole_alloc_bytes(const char* bytes, uint32_t n);  // bytes may be null: n zero bytes
void ole_free(char* s);
uint32_t ole_len(const char* s);  // the byte length given at allocation; 0 for null

// ---- Shell ----
// The target of a shell link: a symbolic link's target (made absolute against the link's
// folder) or the local base path recorded in a ".lnk" file. An OLE string, null on failure.
char* ResolveShortcut(const char* path);
// For a path with the extension ".lnk" (without regard to case): the target into out when it
// fits in size bytes with its terminator; 1 on success, else 0.
int GetShortcutTarget(const char* path, char* out, int size);
// The folder of a CSIDL number as an OLE string, null when there is none.
char* GetSpecialFolder(int csidl);
