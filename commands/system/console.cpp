// The console window commands: `console` (the window, its screen buffer, title, cursor and
// the screen's text and colours) and `screen` (the size of the display).
#include "commands/system/console.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/window.h"
#include "support/base64.h"
#include "support/console.h"
#include "support/crtnum.h"
#include "support/strings.h"

namespace {

constexpr size_t kTitleLimit = 255;  // characters of the title `get_title` answers
constexpr int kAttributesWrap = 78;  // base64 line length of `get_attributes`

// The report of `attribute`, `curx` and `cury` when the screen's state cannot be read.
int stateFailed(dovekInterp* interp, char** argv) {
    dovekSetErrorMsg(interp, "%s %s: Failed at level %i in %s\r\n", argv[0], argv[1],
                     dovekFrameLevel(interp), dovekProcName(interp));
    dovekSetResult(interp, "0");
    return DOVEK_ERROR;
}

// The screen's state is read from the console's output; false when that cannot be used.
bool stateReadable() { return IsConsoleOpen() || OpenConsole(0); }

// The report of `get_attributes` and `set_attributes` when the attributes cannot be read or
// no data was given.
int attributesFailed(dovekInterp* interp, char** argv, const char* result) {
    dovekSetErrorMsg(interp, "%s: '%s' failed at level %i in %s\r\n", argv[0], argv[1],
                     dovekFrameLevel(interp), dovekProcName(interp));
    dovekSetResult(interp, result);
    return DOVEK_ERROR;
}

// console get_attributes ?-wrap n?: the attributes of every cell, two bytes each (low byte
// first), in base64 lines of n characters with CR LF breaks.
int getAttributes(dovekInterp* interp, int argc, char** argv) {
    int wrap = kAttributesWrap;
    for (int i = 2; i + 1 < argc; i++)
        if (strcmp(argv[i], "-wrap") == 0) wrap = crt_atoi(argv[++i]);
    if (wrap < 0) wrap = 0;
    int count = 0;
    unsigned short* attrs = ReadScreenAttrs(&count);
    if (!attrs) return attributesFailed(interp, argv, "");
    std::vector<unsigned char> bytes((size_t)count * 2);
    for (int i = 0; i < count; i++) {
        bytes[2 * (size_t)i] = (unsigned char)(attrs[i] & 0xFF);
        bytes[2 * (size_t)i + 1] = (unsigned char)(attrs[i] >> 8);
    }
    free(attrs);
    char* text = nullptr;
    if (!EncodeString64(bytes.data(), &text, (int)bytes.size(), wrap, 1))
        return attributesFailed(interp, argv, "");
    dovekSetResult(interp, text);
    free(text);
    return DOVEK_OK;
}

// console set_attributes data: writes the decoded attributes from the top left cell on, one
// per two bytes (an odd last byte is left over); the screen takes what fits on it.
int setAttributes(dovekInterp* interp, int argc, char** argv) {
    if (argc < 3) return attributesFailed(interp, argv, "0");
    char* bytes = nullptr;
    int n = DecodeString64(argv[2], &bytes);
    unsigned long written = 0;
    if (n >= 1 && bytes) {
        size_t screen = (size_t)ConsoleWidth() * (size_t)ConsoleHeight();
        size_t cells = std::min((size_t)n / 2, screen);
        std::vector<unsigned short> attrs(cells);
        const unsigned char* b = (const unsigned char*)bytes;
        for (size_t i = 0; i < cells; i++)
            attrs[i] = (unsigned short)(b[2 * i] | (b[2 * i + 1] << 8));
        if (cells) written = (unsigned long)WriteScreenAttrs(attrs.data(), (int)cells);
    }
    free(bytes);
    char buf[24];
    snprintf(buf, sizeof buf, "%lu", written);
    dovekSetResult(interp, buf);
    return DOVEK_OK;
}

}  // namespace

int dovekConsoleAnswer(dovekInterp* interp, long value) {
    char buf[24];
    snprintf(buf, sizeof buf, "%li", value);
    dovekSetResult(interp, buf);
    return DOVEK_OK;
}

int dovekCommandConsole(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return dovekArgCountError(interp, argc, argv);
    const char* sub = argv[1];
    auto is = [sub](const char* name) { return str_icmp(sub, name) == 0; };

    if (is("hide")) {
        HideConsole();
        return dovekConsoleAnswer(interp, 1);
    }
    if (is("show")) {
        ShowConsole();
        return dovekConsoleAnswer(interp, 1);
    }
    if (is("hidden")) return dovekConsoleAnswer(interp, IsConsoleVisible() ? 0 : 1);
    if (is("setfocus")) {
        HideConsole();
        ShowConsole();
        RestoreConsole();
        return dovekConsoleAnswer(interp, 1);
    }
    if (is("size")) {
        if (argc < 4) return dovekArgCountError(interp, argc, argv);
        // The buffer is made one column wider than the window, as a console wants it; the
        // screen here is one grid, so it ends at the window's size.
        int w = std::max(crt_atoi(argv[2]), 1), h = std::max(crt_atoi(argv[3]), 1);
        SetConsoleBufferSize(w < INT32_MAX ? w + 1 : w, h);
        SetConsoleSize(w, h);
        return dovekConsoleAnswer(interp, 1);
    }
    if (is("buffer")) {
        if (argc < 4) return dovekArgCountError(interp, argc, argv);
        int w = std::max(crt_atoi(argv[2]), 1), h = std::max(crt_atoi(argv[3]), 1);
        return dovekConsoleAnswer(interp, SetConsoleBufferSize(w, h) ? 1 : 0);
    }
    if (is("move")) {
        if (argc < 3) {
            dovekSetErrorMsg(interp, "%s %s: Invalid command at level %i in %s\r\n", argv[0],
                             argv[1], dovekFrameLevel(interp), dovekProcName(interp));
            return DOVEK_ERROR;
        }
        // There is no window of our own to place (GetConsoleHwnd finds none): the words
        // are read and the move answers as done.
        return dovekConsoleAnswer(interp, 1);
    }
    if (is("maximize")) {
        MaximiseConsole();
        return dovekConsoleAnswer(interp, 1);
    }
    if (is("minimize")) {
        MinimiseConsole();
        return dovekConsoleAnswer(interp, 1);
    }
    if (is("fullscreen")) return dovekConsoleAnswer(interp, FullScreenConsole());
    if (is("center")) {
        CentreConsole();
        return dovekConsoleAnswer(interp, 1);
    }
    if (is("noborders")) {
        ConsoleFrame(0);
        return dovekConsoleAnswer(interp, 1);
    }
    if (is("borders")) {
        ConsoleFrame(1);
        return dovekConsoleAnswer(interp, 1);
    }
    if (argc >= 6 && is("scroll")) {
        int n = argc > 6 ? crt_atoi(argv[6]) : 1;
        ScrollRegion(crt_atoi(argv[2]), crt_atoi(argv[3]), crt_atoi(argv[4]), crt_atoi(argv[5]),
                     n);
        return DOVEK_OK;
    }
    if (is("get_title")) {
        std::string title = plat::console_title();
        if (title.size() > kTitleLimit) title.resize(kTitleLimit);
        dovekSetResult(interp, title.c_str());
        return DOVEK_OK;
    }
    if (argc >= 3 && is("set_title")) {
        plat::console_set_title(argv[2]);
        return dovekConsoleAnswer(interp, 1);
    }
    if (is("close")) {
        CloseConsole();
        return dovekConsoleAnswer(interp, IsConsoleOpen());
    }
    if (is("showcursor")) {
        ShowConsoleCursor();
        return dovekConsoleAnswer(interp, 0);
    }
    if (is("hidecursor")) {
        HideConsoleCursor();
        return dovekConsoleAnswer(interp, 0);
    }
    if (is("width")) return dovekConsoleAnswer(interp, ConsoleWidth());
    if (is("height")) return dovekConsoleAnswer(interp, ConsoleHeight());
    if (is("attribute")) {
        if (!stateReadable()) return stateFailed(interp, argv);
        return dovekConsoleAnswer(interp, GetTextColour() & 0xFF);
    }
    if (is("curx") || is("cury")) {
        if (!stateReadable()) return stateFailed(interp, argv);
        return dovekConsoleAnswer(interp, is("curx") ? WhereX() : WhereY());
    }
    if (is("get_text")) {
        char* text = ReadScreenText(1);
        dovekSetResult(interp, text ? text : "");
        free(text);
        return DOVEK_OK;
    }
    if (is("get_attributes")) return getAttributes(interp, argc, argv);
    if (is("set_attributes")) return setAttributes(interp, argc, argv);
    dovekSetErrorMsg(interp, "%s: Invalid command '%s'\r\n", argv[0], argv[1]);
    return DOVEK_ERROR;
}

int dovekCommandScreen(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc != 2) return dovekArgCountError(interp, argc, argv);
    bool width = str_icmp(argv[1], "width") == 0;
    if (!width && str_icmp(argv[1], "height") != 0) {
        dovekSetErrorMsg(interp, "%s %s: Invalid subcommand at level %i in %s\r\n", argv[0],
                         argv[1], dovekFrameLevel(interp), dovekProcName(interp));
        return DOVEK_ERROR;
    }
    // The root window of the display's default screen; without a display the answer is 0,
    // as the system answers when it has no metrics to give.
    plat::Rect r;
    long value = 0;
    if (plat::screen_rect(&r)) value = width ? r.right - r.left : r.bottom - r.top;
    return dovekConsoleAnswer(interp, value);
}
