// The keyboard input commands: a waiting key (`inkey`), a key with waiting (`getkey`), a key
// within a time limit (`waitkey`), a pause with a prompt (`pause`) and an edited line
// (`input`). A key is its character code; of an extended key (0 or 224 and a second code)
// these read only the first code, the second stays queued.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "commands/system/console.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "support/console.h"
#include "support/crtnum.h"

namespace {

constexpr int kGetkeyStepMs = 10;
constexpr int kWaitkeyStepMs = 100;
constexpr int kPauseStepMs = 50;
constexpr long kWaitkeyDefaultMs = 1000;
constexpr long kInputDefaultWidth = 30;
constexpr long kInputMaxWidth = 1024;

bool hasWord(int argc, char** argv, const char* word) {
    for (int i = 1; i < argc; i++)
        if (strcmp(argv[i], word) == 0) return true;
    return false;
}

// Waits, checking every step ms, until a key is waiting (or the input has ended, which
// reads as Esc). The caller holds the keyboard for the whole wait.
void waitForKey(int stepMs) {
    while (!plat::console_kbhit()) plat::sleep_ms((uint32_t)stepMs);
}

}  // namespace

int dovekCommandInkey(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc > 1 && strcmp(argv[1], "-flush") == 0) {
        if (IsConsoleOpen()) plat::console_discard_keys();
        dovekSetResult(interp, "");
        return DOVEK_OK;
    }
    return dovekConsoleAnswer(interp, plat::console_kbhit() ? plat::console_getch() : 0);
}

int dovekCommandGetkey(dovekInterp* interp, int argc, char** argv, void*) {
    int key;
    {
        plat::ConsoleKeyHold hold;
        waitForKey(kGetkeyStepMs);
        key = plat::console_getch();
    }
    if (hasWord(argc, argv, "-lower")) {
        if (key >= 'A' && key <= 'Z') key += 'a' - 'A';
    } else if (hasWord(argc, argv, "-upper")) {
        if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
    }
    if (hasWord(argc, argv, "-integer")) return dovekConsoleAnswer(interp, key);
    char text[2] = {(char)key, 0};
    dovekSetResult(interp, text);
    return DOVEK_OK;
}

int dovekCommandWaitkey(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc > 1 && strcmp(argv[1], "-flush") == 0) {
        plat::console_discard_keys();
        dovekSetResult(interp, "");
        return DOVEK_OK;
    }
    long ms = argc > 1 ? crt_atol(argv[1]) : kWaitkeyDefaultMs;
    if (ms < 0) ms = 0;
    long key = 0;
    plat::ConsoleKeyHold hold;
    for (long step = 0; step < ms / kWaitkeyStepMs; step++) {
        if (plat::console_kbhit()) {
            key = plat::console_getch();
            break;
        }
        plat::sleep_ms(kWaitkeyStepMs);
    }
    return dovekConsoleAnswer(interp, key);
}

int dovekCommandPause(dovekInterp* interp, int argc, char** argv, void*) {
    bool quiet = false;
    for (int i = 1; i < argc; i++)
        if (strncmp(argv[i], "-q", 2) == 0) quiet = true;
    {
        plat::ConsoleKeyHold hold;
        if (quiet)
            waitForKey(kPauseStepMs);  // the key stays waiting
        else
            PromptKey(argc > 1 ? argv[1] : "Press a key...", 0, 0);
    }
    dovekSetResult(interp, "");
    return DOVEK_OK;
}

int dovekCommandInput(dovekInterp* interp, int argc, char** argv, void*) {
    // input ?width? ?default? ?-f colour? ?-b colour? ?-var name? ?-password? ?-crlf?
    long width = kInputDefaultWidth;
    const char* defaultText = "";
    int first = 1;
    if (argc > 1 && argv[1][0] != '-') {
        width = crt_atol(argv[1]);
        if (width < 1) width = 1;
        first = 2;
        if (argc > 2 && argv[2][0] != '-') {
            defaultText = argv[2];
            first = 3;
        }
    }
    if (width > kInputMaxWidth) width = kInputMaxWidth;

    int fg = 7, bg = 0;
    const char* varName = nullptr;
    bool password = false, crlf = false;
    for (int i = first; i < argc; i++) {
        bool hasValue = i + 1 < argc;
        if (hasValue && strcmp(argv[i], "-f") == 0) fg = dovekConsoleColour(argv[++i]);
        else if (hasValue && strcmp(argv[i], "-b") == 0) bg = dovekConsoleColour(argv[++i]);
        else if (hasValue && strcmp(argv[i], "-var") == 0) varName = argv[++i];
        else if (strcmp(argv[i], "-password") == 0) password = true;
        else if (strcmp(argv[i], "-crlf") == 0) crlf = true;
    }

    std::vector<char> buf;
    try {
        buf.assign((size_t)width + 1, ' ');
    } catch (const std::exception&) {
        return DOVEK_ERROR;
    }
    buf[(size_t)width] = 0;
    memcpy(buf.data(), defaultText, std::min(strlen(defaultText), (size_t)width));

    // The edit starts at the cursor, which is remembered; nothing puts it back afterwards.
    CursorPos pos;
    MoveCursor(&pos, kMoveRemember);
    SetTextColour(fg + 16 * bg);
    int key;
    {
        plat::ConsoleKeyHold hold;
        key = ConsoleLineEdit(buf.data(), (int)width, password ? 1 : 0, '*');
    }
    if (key == 13 || key == 10 || key == 9) dovekSetResult(interp, buf.data());
    if (varName) {
        char code[16];
        snprintf(code, sizeof code, "%i", key);
        dovekSetVar(interp, varName, code);
    }
    ResetTextColour();
    if (crlf) plat::console_write("\r\n", 2);
    return DOVEK_OK;
}
