#include "support/linereader.h"

#include "platform/console.h"

namespace {
constexpr long kDiscardGuard = 200000;  // characters thrown away before the guard trips
}

int fgetstr(FILE* stream, char* buf, int maxlen, int tabwidth, int skiprest) {
  if (!stream || feof(stream)) return -1;
  if (!buf) return 0;
  buf[0] = 0;
  int stored = 0;
  int last = EOF;
  while (stored < maxlen) {
    int c = fgetc(stream);
    last = c;
    if (c == EOF || c == '\n') break;
    if (c == '\r') continue;
    if (c == '\t' && tabwidth >= 1) {
      for (int k = 0; k < tabwidth && stored < maxlen; k++) buf[stored++] = ' ';
      continue;
    }
    buf[stored++] = (char)c;
  }
  if (skiprest && last != '\n' && last != EOF) {
    long thrown = 0;
    while (!feof(stream)) {
      int c = fgetc(stream);
      last = c;
      if (c == '\n' || c == 0xFF || c == EOF) break;
      if (++thrown >= kDiscardGuard) {
        plat::console_printf("FATAL: Loop guard in %s:fgetstr, line: %li\n", __FILE_NAME__,
                             (long)__LINE__);
        buf[stored] = 0;
        return -1;
      }
    }
  }
  buf[stored] = 0;
  if (stored > 0 && last == EOF) return 10;
  return last;
}
