// Streams opened for scripts. A handle is the stream's address in decimal, but it is only
// ever used through the stream registry (support/streams.h): a handle that names no open
// stream fails the command and is never followed.
#include "commands/system/streams.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/lists.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/paths.h"
#include "support/crtnum.h"
#include "support/files.h"
#include "support/linereader.h"
#include "support/numtext.h"
#include "support/streams.h"
#include "support/strings.h"

namespace {

// With the one-second pause in openWithRetries, this cap holds a single `open` to roughly 100
// seconds of waiting.
constexpr int kOpenRetriesMax = 100;
constexpr int kCsvRetriesMax = 200;
constexpr uint32_t kRetryPauseMs = 1000;
constexpr long kGetsLength = 4096;
constexpr int64_t kReadLineLength = 1024;
// Two below 2^31, so a count up to this limit and the count + 1 bytes allocated for the closing
// zero (2147483647 at most) both still fit a signed 32-bit int.
constexpr int64_t kReadMax = 2147483646;

// A word that reads as 0 is not looked up in the registry. Every caller handles 0 on its own path
// before asking for the stream.
uint64_t handleOf(const char* word) { return (uint64_t)crt_atoi64(word); }

// The stream of a standard-stream name (matched exactly or without regard to case), else
// null.
FILE* standardStream(const char* word, bool nocase, bool withOutputs) {
  auto same = [&](const char* name) {
    return nocase ? str_icmp(word, name) == 0 : strcmp(word, name) == 0;
  };
  // stdin is matched whatever withOutputs says; the flag only lets the two output streams in.
  if (same("stdin")) return stdin;
  if (withOutputs && same("stdout")) return stdout;
  if (withOutputs && same("stderr")) return stderr;
  return nullptr;
}

// A handle that names no open stream takes the catch-all's road: the exception report,
// code 1, nothing touched.
int invalidHandle(const char* where, const char* detail) {
  // The command's result is left as it was here; only the report and the code tell the script.
  dovekReportException(where, detail);
  return 1;
}

// Opens path, once (attempts 0) or up to attempts times with a pause after every failed
// attempt, the last one included.
FILE* openWithRetries(const char* path, const char* mode, long attempts) {
  // dovekCommandOpen tests the last error after this returns, so a leftover "access denied" from
  // earlier work must not survive into that test.
  plat::set_last_error(0);
  if (attempts <= 0) return plat::open_file(path, mode);
  // With attempts 3 a path that never opens costs three tries and three pauses, so the null comes
  // back after at least three seconds.
  for (long k = 0; k < attempts; k++) {
    FILE* f = plat::open_file(path, mode);
    if (f) return f;
    plat::sleep_ms(kRetryPauseMs);
  }
  return nullptr;
}

// The handle, the "stdin" name (without regard to case) or the failure of rewind, tell and
// seek: code 1 and no message for handle 0, the exception road for an unknown handle.
FILE* positionedStream(const char* word, const char* where, int* code) {
  if (str_icmp(word, "stdin") == 0) return stdin;
  uint64_t h = handleOf(word);
  // Handle 0 stays away from the registry and ends as a plain code 1.
  FILE* f = h ? StreamFromNumber(h) : nullptr;
  // *code is written only when there is no stream, so callers start it at 0 and read it only after
  // a null return.
  if (!f) *code = h ? invalidHandle(where, nullptr) : 1;
  return f;
}

}  // namespace

char* dovekCsvLineToList(const char* line, long maxfields, int crlf, long* count) {
  char** fields = nullptr;
  // A maxfields of zero or less is passed on as 0, which sets no limit.
  int n = splitcsv(line ? line : "", &fields, 0, (int)(maxfields > 0 ? maxfields : 0));
  std::string out;
  for (int i = 0; i < n; i++) {
    std::string f = fields[i];
    // The blank is looked for before the trimming, so a field "ab " loses its blank and still
    // comes out as "{ab}". Only the space character counts, not a tab.
    bool blank = f.find(' ') != std::string::npos;
    while (!f.empty() && f.back() == ' ') f.pop_back();
    if (i > 0) out += ' ';
    out += blank ? "{" + f + "}" : f;
  }
  // Each field was copied into a std::string above, so the array can go before the list is
  // returned.
  freeargv(&fields, n);
  if (crlf) out += "\r\n";
  if (count) *count = n;
  // The caller releases this copy with free, as both branches of dovekCommandInputCsv do.
  return strdup(out.c_str());
}

int dovekCommandOpen(dovekInterp* interp, int argc, char** argv, void*) {
  if (argc < 2) return dovekArgCountError(interp, argc, argv);
  const char* mode = argc > 2 ? argv[2] : "rb";
  bool retriesGiven = argc > 3;
  long retries = retriesGiven ? crt_atol(argv[3]) : 0;
  // The clamped number is also the one in the failure message: 500 asked for is tried, and
  // reported, as 100, and -5 becomes a single try.
  if (retries < 0) retries = 0;
  if (retries > kOpenRetriesMax) retries = kOpenRetriesMax;
  // The path is unescaped in place, so the open and the messages below both see the unescaped
  // text.
  if (_option_escape) dovekUnescape(argv[1]);
  FILE* f = openWithRetries(argv[1], mode, retries);
  // Later commands reach a stream only through the registry, so a handle is given out only once
  // registration has succeeded.
  if (f && StreamRegister(f)) {
    dovekSetResult(interp, StreamHandleText(f).c_str());
    return 0;
  }
  // The file opened but could not be registered. No script could ever name it, so it is closed
  // here instead of leaking.
  if (f) fclose(f);
  dovekSetResult(interp, "0");
  if (plat::last_error() == plat::ERR_ACCESS_DENIED)
    dovekSetErrorMsg(interp, "%s: Access denied opening '%s' for %s access at level %i in %s\r\n",
                     argv[0], argv[1], mode, dovekFrameLevel(interp), dovekProcName(interp));
  else if (retriesGiven)
    dovekSetErrorMsg(interp, "%s: Failed to open '%s' (%s) after %li retries at level %i in %s\r\n",
                     argv[0], argv[1], mode, retries, dovekFrameLevel(interp), dovekProcName(interp));
  else
    dovekSetErrorMsg(interp, "%s: Failed to open '%s' (%s) at level %i in %s\r\n", argv[0],
                     argv[1], mode, dovekFrameLevel(interp), dovekProcName(interp));
  return 1;
}

int dovekCommandClose(dovekInterp* interp, int argc, char** argv, void*) {
  if (argc != 2) return dovekArgCountError(interp, argc, argv);
  uint64_t h = handleOf(argv[1]);
  // Handle 0, which a failed `open` leaves as its result, gets an ordinary error message; an
  // unknown non-zero handle goes to the exception report below.
  if (h == 0) {
    dovekSetResult(interp, "0");
    dovekSetErrorMsg(interp, "%s: %s handle at level %i in %s\r\n", argv[0], "Invalid",
                     dovekFrameLevel(interp), dovekProcName(interp));
    return 1;
  }
  // Only a stream that `open` handed out is closed; a closed one is no longer known, so a
  // second close is refused rather than closing twice. The standard streams stay open.
  FILE* f = StreamFromNumber(h);
  if (!f || !StreamIsOpened(f)) return invalidHandle("dovekCommandClose", "Invalid handle");
  // The entry goes before fclose, because afterwards the pointer is dead and the C library may
  // give the same address to the next stream.
  StreamUnregister(f);
  // fclose can fail while writing out buffered data. That shows as "0" with code 0, and the handle
  // is gone in either case.
  dovekSetResult(interp, fclose(f) == 0 ? "1" : "0");
  return 0;
}

int dovekCommandEof(dovekInterp* interp, int argc, char** argv, void*) {
  if (argc != 2) return dovekArgCountError(interp, argc, argv);
  FILE* f = standardStream(argv[1], false, true);
  if (!f) {
    uint64_t h = handleOf(argv[1]);
    // Handle 0 counts as being at its end, so a loop that reads until eof stops at once when it
    // was given the "0" of a failed open.
    if (h == 0) {
      dovekSetResult(interp, "1");
      return 0;
    }
    f = StreamFromNumber(h);
    if (!f) return invalidHandle("dovekCommandEof", "Invalid handle");
  }
  // feof turns true only after a read has run into the end, so a freshly opened empty file still
  // answers "0".
  dovekSetResult(interp, feof(f) ? "1" : "0");
  return 0;
}

int dovekCommandGets(dovekInterp* interp, int argc, char** argv, void*) {
  if (argc > 5) return dovekArgCountError(interp, argc, argv);
  FILE* f = stdin;
  bool byHandle = false;
  uint64_t h = 0;
  const char* var = nullptr;
  long length = kGetsLength;
  // The first word can be stdin, a handle or a variable. Digits make it a handle; any other word
  // names the variable, and the line then comes from stdin.
  if (argc > 1 && strcmp(argv[1], "stdin") != 0) {
    if (isnumchars(argv[1])) {
      byHandle = true;
      h = handleOf(argv[1]);
    } else {
      var = argv[1];
    }
  }
  // A second word overrides a variable taken from the first. "-" only holds the place, as in `gets
  // stdin - -length 80`.
  if (argc > 2 && strcmp(argv[2], "-") != 0) var = argv[2];
  if (argc > 4 && strcmp(argv[3], "-length") == 0) {
    length = crt_atol(argv[4]);
    if (length < 1) length = 1;
  }
  char* buf = nullptr;
  if (byHandle && h != 0) {
    f = StreamFromNumber(h);
    if (!f) return invalidHandle("dovekCommandGets", nullptr);
  }
  // Handle 0 gets no buffer on purpose: buf stays null and the call shares the message of a failed
  // allocation.
  if (!(byHandle && h == 0)) buf = (char*)calloc((size_t)length + 1, 1);
  if (!buf) {
    dovekSetErrorMsg(interp, "%s: Exception. Check file handle at level %i in %s\r\n", argv[0],
                     dovekFrameLevel(interp), dovekProcName(interp));
    return 1;
  }
  if (f == stdin) plat::console_flush();  // a prompt written before is shown first
  int last = fgetstr(f, buf, (int)length, 0, 0);
  // End of input answers "" with code 0. With a variable this differs from a blank line, which
  // answers its length "0".
  if (last == -1) {
    free(buf);
    if (var && dovekSetVar(interp, var, "")) return 1;
    dovekSetResult(interp, "");
    return 0;
  }
  // Redirected input is not echoed by a terminal, so the screen model is told only when stdin
  // really is one.
  if (f == stdin && isatty(STDIN_FILENO) && plat::console_is_terminal()) {
    // The terminal echoed the line and its Enter: the screen model follows.
    std::string echoed = std::string(buf) + "\r\n";
    plat::console_note_echo(echoed.data(), echoed.size());
  }
  // n follows the trimming, so it is the length without line ends: "abc\r\n" goes from 5 to 3, and
  // 3 is what the script gets.
  size_t n = strlen(buf);
  while (n > 0 && (buf[n - 1] == '\r' || buf[n - 1] == '\n')) buf[--n] = 0;
  int code = 0;
  // Without a variable the line itself is the result; with one, the result is the length, set only
  // if the variable could be written.
  if (!var) {
    dovekSetResult(interp, buf);
  } else if ((code = dovekSetVar(interp, var, buf)) == 0) {
    dovekSetResult(interp, std::to_string(n).c_str());
  }
  free(buf);
  return code;
}

int dovekCommandRead(dovekInterp* interp, int argc, char** argv, void*) {
  if (argc < 2) return dovekArgCountError(interp, argc, argv);
  uint64_t h = handleOf(argv[1]);
  if (h == 0) {
    dovekSetResult(interp, "");
    return 1;
  }
  FILE* f = StreamFromNumber(h);
  if (!f) return invalidHandle("dovekCommandRead", nullptr);
  bool lineMode = false, tabs = false;
  int64_t count = 0;
  for (int i = 2; i < argc; i++) {
    if (strcmp(argv[i], "-line") == 0) lineMode = true;
    else if (strcmp(argv[i], "-tab") == 0) tabs = true;
    else if (strcmp(argv[i], "-bytes") == 0 && i + 1 < argc) count = crt_atoi64(argv[++i]);
  }
  // A count of 0, left out or given as `-bytes 0`, means the default: 1024 for a line, else the
  // size of the stream.
  if (count == 0) count = lineMode ? kReadLineLength : StreamSize(f);
  // Negative and oversized counts get no buffer and end in the error below. So does an empty file
  // read whole, whose size is 0.
  char* buf = count >= 1 && count <= kReadMax ? (char*)calloc((size_t)count + 1, 1) : nullptr;
  if (!buf) {
    dovekSetResult(interp, "");
    dovekSetErrorMsg(interp, lineMode ? "%s -line: Error reading file at level %i in %s\r\n"
                                      : "%s: Error reading file at level %i in %s\r\n",
                     argv[0], dovekFrameLevel(interp), dovekProcName(interp));
    return 1;
  }
  if (lineMode) {
    fgetstr(f, buf, (int)count, tabs ? 1 : 0, 1);
    dovekSetResult(interp, buf);
  } else {
    // A short read is no error. got never exceeds count, so the closing zero lands inside the
    // count + 1 bytes.
    size_t got = fread(buf, 1, (size_t)count, f);
    buf[got] = 0;
    dovekSetResult(interp, buf);  // the text ends at its first zero byte
  }
  free(buf);
  return 0;
}

int dovekCommandRewind(dovekInterp* interp, int argc, char** argv, void*) {
  if (argc != 2) return dovekArgCountError(interp, argc, argv);
  int code = 0;
  FILE* f = positionedStream(argv[1], "dovekCommandRewind", &code);
  if (!f) return code;
  rewind(f);
  // rewind returns nothing, so the position is asked for to learn whether it worked. A pipe, where
  // ftell gives -1, answers "0".
  dovekSetResult(interp, ftell(f) == 0 ? "1" : "0");
  return 0;
}

int dovekCommandTell(dovekInterp* interp, int argc, char** argv, void*) {
  if (argc != 2) return dovekArgCountError(interp, argc, argv);
  int code = 0;
  FILE* f = positionedStream(argv[1], "dovekCommandTell", &code);
  if (!f) return code;
  // A stream without a position answers "-1", still with code 0.
  dovekSetResult(interp, std::to_string(ftell(f)).c_str());
  return 0;
}

int dovekFileSeek(dovekInterp* interp, int argc, char** argv, void*) {
  if (argc < 2) return dovekArgCountError(interp, argc, argv);
  int code = 0;
  FILE* f = positionedStream(argv[1], "dovekFileSeek", &code);
  if (!f) return code;
  long offset = argc > 2 ? crt_atol(argv[2]) : 0;
  long origin = argc > 3 ? crt_atol(argv[3]) : 0;
  // Origins outside 0 to 2 are pulled to the nearest end: -4 counts from the start and 7 from the
  // end. `seek h -10 2` goes to ten bytes before the end.
  int whence = origin <= 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
  dovekSetResult(interp, fseek(f, offset, whence) == 0 ? "1" : "0");
  return 0;
}

int dovekCommandInputCsv(dovekInterp* interp, int argc, char** argv, void*) {
  if (argc < 2) return dovekArgCountError(interp, argc, argv);
  const char* path = argv[1];
  // "-" keeps the variable's place when only options are to follow.
  const char* var = argc > 2 && strcmp(argv[2], "-") != 0 ? argv[2] : nullptr;
  const char* array = nullptr;
  bool crlf = false, reversed = false;
  long maxfields = 0, retries = 0;
  for (int i = 2; i < argc; i++) {
    if (strcmp(argv[i], "-crlf") == 0) {
      crlf = true;
    } else if (strcmp(argv[i], "-r") == 0) {
      reversed = true;
    } else if (strcmp(argv[i], "-max") == 0 && i + 1 < argc) {
      maxfields = crt_atol(argv[++i]);
      if (maxfields < 0) maxfields = 0;
    } else if (strcmp(argv[i], "-array") == 0 && i + 1 < argc) {
      array = argv[++i];
    } else if (strcmp(argv[i], "-retries") == 0 && i + 1 < argc) {
      retries = crt_atol(argv[++i]);
      if (retries < 0) retries = 0;
      if (retries > kCsvRetriesMax) retries = kCsvRetriesMax;
    }
  }
  // Cleared first, so a missing or empty file simply answers "" with code 0.
  dovekSetResult(interp, "");
  if (!FileExists(path) || FileSize32(path) == 0) return 0;

  if (array) {
    char** lines = nullptr;
    uint16_t err = 0;
    int n = ReadFileLines(path, &lines, &err, 0, "rb", nullptr, 0, (int)retries);
    if (n < 1) {
      dovekSetErrorMsg(interp, "%s: Failed to read file '%s' at level %i in %s\r\n", argv[0],
                       path, dovekFrameLevel(interp), dovekProcName(interp));
      return 1;
    }
    int code = 0;
    // The first element that cannot be set ends the loop; elements set before it stay.
    for (int i = 0; i < n && code == 0; i++) {
      long fields = 0;
      char* list = dovekCsvLineToList(lines[i], maxfields, crlf, &fields);
      std::string number = std::to_string(i);
      // A line without fields is skipped but keeps its number, so the array's indices match line
      // positions counted from 0.
      if (fields >= 1) {
        // With -r the list text becomes the index and the line number the value, which lets a
        // script look up a line by its content.
        int failed = reversed ? dovekSetArrayElement(interp, array, list, number.c_str())
                              : dovekSetArrayElement(interp, array, number.c_str(), list);
        if (failed) {
          dovekSetErrorMsg(interp, "%s: Failed to set array %s(%s)=%s at level %i in %s\r\n",
                           argv[0], array, number.c_str(), list, dovekFrameLevel(interp),
                           dovekProcName(interp));
          code = 1;
        }
      }
      // Freed only here because the error message above still prints it.
      free(list);
    }
    freeargv(&lines, n);
    return code;
  }

  // Without -array the whole file is taken as one CSV text. Failing to open or read it is silent:
  // "" and code 0, unlike the array branch.
  FILE* f = openWithRetries(path, "rb", retries);
  if (!f) return 0;
  int64_t size = StreamSize(f);
  std::string text;
  bool whole = false;
  if (size > 0 && size <= kReadMax) {
    text.resize((size_t)size);
    // Anything less than the full size, such as a file that shrank meanwhile, is dropped instead
    // of being split half read.
    whole = fread(text.data(), 1, text.size(), f) == text.size();
  }
  fclose(f);
  if (!whole) return 0;
  long fields = 0;
  char* list = dovekCsvLineToList(text.c_str(), maxfields, crlf, &fields);
  // Trailing blanks go only when they end the text; with -crlf the text ends in "\r\n", so blanks
  // before that stay.
  rtrimchar(list, ' ');
  int code = 0;
  if (!var) dovekSetResult(interp, list);
  else if ((code = dovekSetVar(interp, var, list)) == 0)
    dovekSetResult(interp, std::to_string(fields).c_str());
  free(list);
  return code;
}
