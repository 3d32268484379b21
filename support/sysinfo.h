// System information: the Windows version answers (fixed at 10.0 here), system error texts,
// the account and its rights, the text clipboard, sounds, memory figures of a process, the
// message pump, the Print Screen key, temporary names and wide-to-narrow text.
// Yes/no answers are -1 (yes) and 0 (no), as the scripts' callers expect.
#pragma once
#include <cstdint>
#include <cstddef>

// ---- Errors ----
// The system's message for code (0: the last error) without its trailing CR, LF and "."
// characters, as a heap text the caller frees; "Internet extended error" for 12003 when the
// system has no text for it; NULL otherwise.
char* GetErrorText(int code);

// ---- Temporary names ----
// A new, empty file with a random name of length characters of char_class (RandomString's
// classes) and ext (when given), made with one exclusive create (mode 0600) so that no name
// planted beforehand is ever used; the created path in a static 260-byte buffer, or NULL.
// The folder: none or "" -> the temporary folder; a UNC form -> NULL; a drive form ("X:...")
// or an absolute folder -> that folder, made first when create is set and it is missing; a
// folder beginning with "." -> that folder resolved against the current one (made likewise);
// any other folder, or a ":" elsewhere than second -> NULL. 100 names are tried.
char* MakeTempName(const char* folder, const char* ext, int length, int create,
                   int char_class);

// ---- Windows version (fixed at 10.0 build 0 here) ----
// The extended version record the version calls fill.
struct WinVersionRecord {
  uint32_t size = 284;
  uint32_t major = 0, minor = 0, build = 0, platform = 0;
  char service_pack[128] = {};
};
int GetRtlVersion(WinVersionRecord* rec);  // 1 on success
int GetWinMajor();
int GetWinMinor();
int GetWinBuild();
const char* GetWinServicePack();   // "" (static)
const char* GetWinVersionText();   // "10.0" (static)
char* GetWinVersionBstr();         // OLE string; NULL when empty
int GetWinVersion(int* major, int* minor, int* build);
const char* GetWinVersionName();   // "Unknown Version" for 10.0

// ---- Errors, accounts and rights ----
// Without box, or without a display: "GetLastError(%li) [%s]\n" on standard error; with a
// box: a message box captioned with the system's message, body "text: (GetLastError: n)".
void ShowLastError(const char* text, int box);
char* GetUserNameBstr();                 // OLE string; NULL for names of 25+ characters
char* GetAccountSid(const char* name);   // "S-1-22-1-uid" / "S-1-22-2-gid" (free); 0 else
int IsWow64();                           // 0: a native 64-bit process
int IsElevated();                        // -1 when the effective user is root
int IsUserAdmin();                       // the same answer
// Starts the program again as root through pkexec with argv[1..] (empty words left out) as
// its own arguments, no shell between; 1 at once when already root; 0 when pkexec is missing,
// the arguments would not fit in 2048 characters, or it cannot be started.
int RunElevated(unsigned long owner, int argc, char** argv);

// ---- Clipboard (code page 1252 text) ----
char* ClipboardGetText();                         // OLE string; NULL when no text
int ClipboardSetText(const char* text, int append);  // -1 / 0 (NULL or empty text: 0)
int ClipboardClear();                             // -1 / 0
int ClipboardIsEmpty();                           // -1 when no format at all, else 0

// ---- Network records: bound to nothing here ----
struct NetParams {
  char* host = nullptr;
  char* domain = nullptr;
  char* dns = nullptr;
  int flags = 0;
};
struct AdapterRecord {
  char* name = nullptr;
  char* description = nullptr;
  char* mac = nullptr;
  char* address = nullptr;
  char* mask = nullptr;
  char* gateway = nullptr;
  int dhcp = 0;
};
int GetNetParams(NetParams* p);                    // 2: not available
int GetAdapterRecord(int index, AdapterRecord* r); // 2: not available
void FreeNetParams(NetParams* p);
void FreeAdapterRecord(AdapterRecord* r);
int AdapterCount();                                // 0

// ---- Sound, memory, messages, keys, text ----
// Plays sound (a file name with isfile, else a WAV image of n bytes; n 0 takes strlen)
// asynchronously, looped on request; NULL or empty stops any sound and answers 0. -1 when
// playing started, else 0.
int PlayWav(const char* sound, int loop, int isfile, size_t n = 0);
int StopWav();
int64_t ProcessWorkingSetSize(int pid);  // bytes; -3 when the process cannot be read
int64_t PrivateWorkingSetKB(int pid);    // 0 = this process; 0 on failure
void DoEvents();
// Puts an image of the whole screen on the clipboard (nothing without a display).
void PressPrintScreen();
char* WideToNarrow(const wchar_t* text, int ignored);  // code page 1252 (free); '?' else
