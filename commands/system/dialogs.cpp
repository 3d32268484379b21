/*
 * Script commands that show dialogs, use the clipboard, play sounds and run the event loop.
 * Handlers read their words from argv, call the support or platform layer and mostly put the
 * answer in the interpreter's result. They keep no state of their own between calls. Texts handed
 * back by that layer belong to the handler and come in two kinds: folder, file and clipboard texts
 * are released with ole_free, while input box answers, screen text and decoded bytes are released
 * with free, and the two must not be mixed.
 */
#include "commands/system/dialogs.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/clock.h"
#include "platform/sound.h"
#include "support/base64.h"
#include "support/console.h"
#include "support/crtnum.h"
#include "support/dialogs.h"
#include "support/files.h"
#include "support/sysinfo.h"

namespace {

bool is(const char* word, const char* name) { return strcmp(word, name) == 0; }

// An OLE string as the result (released here), or the empty result.
void set_ole_result(dovekInterp* interp, char* s) {
  if (s) {
    uint32_t n = ole_len(s);
    if (n) dovekSetResult(interp, s, (int)n);
    else dovekSetResult(interp, "");
    // The text is released after the result has been set from it, and must not be touched from
    // here on.
    ole_free(s);
  } else {
    dovekSetResult(interp, "");
  }
}

int inputbox(dovekInterp* interp, int argc, char** argv) {
  // The plain words fill these slots in the order prompt, title, default text, and a missing word
  // keeps its preset. The dialog call below takes the default before the title, hence its order 0,
  // 2, 1.
  const char* plain[3] = {"Enter input:", "Input", ""};
  int nplain = 0;
  int x = -1, y = -1, w = -1, h = -1;
  int password = 0;
  for (int i = 1; i < argc; i++) {
    const char* a = argv[i];
    // Points at the variable that a position or size option fills. Given values below 0 become 0,
    // so -1 is left to mean that the option was not given.
    int* number = is(a, "-x") ? &x : is(a, "-y") ? &y : is(a, "-w") ? &w : is(a, "-h") ? &h
                                                                                   : nullptr;
    if (number && i + 1 < argc) {
      int v = crt_atoi(argv[++i]);
      *number = v < 0 ? 0 : v;
    } else if (is(a, "-password")) {
      password = 1;
    } else if (a[0] == '-' && !number) {
      dovekSetErrorMsg(interp, "%s: Unknown option '%s' at level %i in %s\r\n", argv[0], a,
                       dovekFrameLevel(interp), dovekProcName(interp));
      return DOVEK_ERROR;
    } else if (nplain < 3) {
      plain[nplain++] = a;
    }
  }
  char* answer = InputBoxDialog(0, plain[0], plain[2], plain[1], x, y, w, h, 0xFFFFFFFF,
                                password);
  // A null answer gives the same empty result as an empty text, so a script cannot tell the two
  // apart.
  dovekSetResult(interp, answer ? answer : "");
  free(answer);
  return DOVEK_OK;
}

}  // namespace

// Exceptions are reported and turned into DOVEK_ERROR here, so that none passes into the
// interpreter.
int dovekCommandInputbox(dovekInterp* interp, int argc, char** argv, void*) {
  try {
    return inputbox(interp, argc, argv);
  } catch (const std::exception& e) {
    dovekReportException(argv[0], e.what());
    return DOVEK_ERROR;
  } catch (...) {
    dovekReportException(argv[0], nullptr);
    return DOVEK_ERROR;
  }
}

int dovekCommandMsgbox(dovekInterp* interp, int argc, char** argv, void*) {
  if (argc < 2) return dovekArgCountError(interp, argc, argv);
  std::string title;
  // The title is cut to 64 bytes; a missing title or "-" leaves it empty.
  if (argc > 2 && !is(argv[2], "-")) title.assign(argv[2], strnlen(argv[2], 64));
  unsigned flags = argc > 3 ? (unsigned)crt_atoi(argv[3]) : 0x10040u;
  int id = 0;
  // An empty message shows no box and answers 0.
  if (*argv[1]) id = ShowMessageBox(argv[1], title.c_str(), flags);
  char buf[16];
  snprintf(buf, sizeof buf, "%i", id);
  dovekSetResult(interp, buf);
  return DOVEK_OK;
}

int dovekCommandGetFolder(dovekInterp* interp, int argc, char** argv, void*) {
  unsigned flags = 0;
  std::string start;
  const char* title = nullptr;
  // The bound makes sure that an option has a value after it, so an option standing last is
  // ignored.
  for (int i = 1; i + 1 < argc; i++) {
    if (is(argv[i], "-flags")) flags = (unsigned)crt_atoi(argv[++i]);
    else if (is(argv[i], "-initdir")) start = argv[++i];
    else if (is(argv[i], "-title")) title = argv[++i];
  }
  // Every path passes the platform's conversion, so the Windows separators are safe here.
  for (char& c : start)
    if (c == '/') c = '\\';
  set_ole_result(interp,
                 BrowseForFolder(0, flags, start.empty() ? nullptr : start.c_str(), title));
  return DOVEK_OK;
}

int dovekCommandGetFile(dovekInterp* interp, int argc, char** argv, void*) {
  // Gives the default for a word that is missing or "-", so a script can skip one place and still
  // fill a later one.
  auto word = [&](int i, const char* def) {
    return i < argc && !is(argv[i], "-") ? argv[i] : def;
  };
  const char* filter = word(1, "*.*");
  const char* title = word(2, "Select File");
  const char* folder = word(3, "");
  // The flags are cut to 16 signed bits and negatives become 0: 65537 gives 1, while 40000 turns
  // into -25536 and so gives 0.
  int flags = (int16_t)crt_atoi(word(4, "0"));
  if (flags < 0) flags = 0;
  const char* fallback = word(5, "");
  // Two commands share this handler, and the name it was called by picks the dialog. The fallback
  // word goes to the save dialog alone.
  char* path = strcasecmp(argv[0], "get_fileopen") == 0
                   ? FileOpenDialog(0, filter, title, folder, flags)
                   : FileSaveDialog(0, filter, title, folder, fallback, flags);
  set_ole_result(interp, path);
  return DOVEK_OK;
}

int dovekCommandClipboard(dovekInterp* interp, int argc, char** argv, void*) {
  if (argc < 2) return dovekArgCountError(interp, argc, argv);
  const char* sub = argv[1];
  bool append = argc > 3 && is(argv[3], "-append");
  if (strcasecmp(sub, "get") == 0) {
    char* text = ClipboardGetText();
    if (text) {
      uint32_t n = ole_len(text);
      if (n) dovekSetResult(interp, text, (int)n);
      else dovekSetResult(interp, "");
      ole_free(text);
    }
    return DOVEK_OK;
  }
  if (strcasecmp(sub, "clear") == 0) {
    if (!ClipboardIsEmpty()) ClipboardClear();
    return DOVEK_OK;
  }
  if (strcasecmp(sub, "isempty") == 0) {
    dovekSetResult(interp, ClipboardIsEmpty() ? "1" : "0");
    return DOVEK_OK;
  }
  if (strcasecmp(sub, "printscreen") == 0) {
    PressPrintScreen();
    return DOVEK_OK;
  }
  if (strcasecmp(sub, "gettext") == 0) {
    char* screen = ReadScreenText(1);
    if (!screen || !*screen) {
      free(screen);
      dovekSetResult(interp, "");
      return DOVEK_OK;
    }
    // The screen text becomes the result even if the clipboard refuses it; the return code tells
    // the two cases apart.
    int ok = ClipboardSetText(screen, append);
    dovekSetResult(interp, screen);
    free(screen);
    return ok ? DOVEK_OK : DOVEK_ERROR;
  }
  // A first word that matched none of the subcommands above lands here and stores the text in
  // argv[2], replacing or appending.
  if (argc < 3) return dovekArgCountError(interp, argc, argv);
  int ok = ClipboardSetText(argv[2], append);
  plat::sleep_ms(10);
  dovekSetResult(interp, ok ? "1" : "0");
  return DOVEK_OK;
}

int dovekCommandPlayWav(dovekInterp* interp, int argc, char** argv, void*) {
  if (argc < 2) return dovekArgCountError(interp, argc, argv);
  int loop = 0;
  const char* var = nullptr;
  // The scan starts at index 1 because a call with -var needs no file word. Without -var, argv[1]
  // is the file to play.
  for (int i = 1; i < argc; i++) {
    if (is(argv[i], "-loop")) loop = 1;
    else if (is(argv[i], "-var") && i + 1 < argc) var = argv[++i];
  }
  int started;
  if (var) {
    dovekVar* v = dovekGetVar(interp, var, -1);
    if (!v || v->type != VT_AUTO) {
      dovekSetErrorMsg(interp, "%s: Invalid variable '%s' at level %i in %s\r\n", argv[0], var,
                       dovekFrameLevel(interp), dovekProcName(interp));
      return DOVEK_ERROR;
    }
    char* bytes = nullptr;
    int n = v->val && *v->val ? DecodeString64(v->val, &bytes) : 0;
    if (n <= 0) {
      free(bytes);
      dovekSetErrorMsg(interp, "%s: Invalid variable contents '%s' at level %i in %s\r\n",
                       argv[0], var, dovekFrameLevel(interp), dovekProcName(interp));
      return DOVEK_ERROR;
    }
    // The decoded image holds NULs: its length is the decoder's count. The player keeps a
    // copy of its own, so the bytes can go at once.
    started = PlayWav(bytes, loop, 0, (size_t)n);
    free(bytes);
  } else {
    started = PlayWav(argv[1], loop, 1);
  }
  dovekSetResult(interp, started ? "1" : "0");
  return DOVEK_OK;
}

int dovekCommandStopWav(dovekInterp* interp, int, char**, void*) {
  StopWav();
  dovekSetResult(interp, "1");
  return DOVEK_OK;
}

int dovekCommandBeep(dovekInterp* interp, int argc, char** argv, void*) {
  int frequency = argc > 1 && !is(argv[1], "-") ? crt_atoi(argv[1]) : 700;
  int duration = argc > 2 && !is(argv[2], "-") ? crt_atoi(argv[2]) : 200;
  // Negatives must go before the casts to unsigned below: a duration of -1 would become a wait of
  // 4294967295 ms.
  if (frequency < 0) frequency = 0;
  if (duration < 0) duration = 0;
  // The system's tone generator refuses frequencies outside 37..32767, but the command
  // still waits.
  if (frequency < 37 || frequency > 32767) plat::sleep_ms((uint32_t)duration);
  else plat::sound_tone((unsigned)frequency, (unsigned)duration);
  dovekSetResult(interp, "");
  return DOVEK_OK;
}

int dovekCommandDoevents(dovekInterp*, int argc, char** argv, void*) {
  int32_t passes = argc > 1 ? crt_atol(argv[1]) : 1;
  if (passes < 0) passes = 0;
  bool sleep = false;
  // Options are looked for from index 2, so the number of passes has to come before -sleep.
  for (int i = 2; i < argc; i++)
    if (is(argv[i], "-sleep")) sleep = true;
  for (int32_t i = 0; i < passes; i++) {
    DoEvents();
    if (sleep) plat::sleep_ms(10);
  }
  return DOVEK_OK;
}
