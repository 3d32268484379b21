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
