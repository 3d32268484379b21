// The console text commands: colours (`textcolor`), the cursor (`gotoxy`), clearing
// (`cls`, `clreol`), line breaks (`newline`) and character-cell boxes (`box`) drawn with
// the OEM (code page 437) line characters.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "commands/system/console.h"
#include "platform/console.h"
#include "support/console.h"
#include "support/crtnum.h"

namespace {

// Box characters of code page 437.
struct BoxChars {
    // One code page 437 byte for every part of a frame. The box command picks one of the two
    // tables below and passes these bytes through its edge lambda before drawing them.
    char horizontal, vertical, topLeft, topRight, bottomLeft, bottomRight;
};
constexpr BoxChars kDouble = {'\xCD', '\xBA', '\xC9', '\xBB', '\xC8', '\xBC'};
constexpr BoxChars kSingle = {'\xC4', '\xB3', '\xDA', '\xBF', '\xC0', '\xD9'};
constexpr char kBlock = '\xDB';
// The limit on both sides bounds the strings built and the rows drawn by one box call.
constexpr int kMaxBoxSide = 256;

// Text goes through the console writer while the console is open, else to standard output
// (both end in the one console here).
void putText(const std::string& text) {
    // The text goes in as an argument of "%s", so a percent sign in it is not read as a format.
    if (IsConsoleOpen())
        ConsolePrintf("%s", text.c_str());
    else
        plat::console_write(text.data(), text.size());
}

}  // namespace

// The mask keeps the low four bits, which also brings negatives into range: 17 gives 1 and -1
// gives 15.
int dovekConsoleColour(const char* word) { return ColourValue(word) & 15; }

int dovekCommandTextColor(dovekInterp*, int argc, char** argv, void*) {
    if (argc < 2) {
        ResetTextColour();
    } else if (argc == 2) {
        SetForeColour(dovekConsoleColour(argv[1]));
    } else if (strcmp(argv[1], "-") == 0) {
        // The background setter takes the colour already moved to the high four bits, so colour 4
        // is passed as 64.
        SetBackColour(dovekConsoleColour(argv[2]) * 16);
    } else if (strcmp(argv[2], "-") == 0) {
        SetForeColour(dovekConsoleColour(argv[1]));
    } else {
        // Both colours travel as one attribute: foreground 14 on background 1 is 14 + 16 = 30.
        SetTextColour(dovekConsoleColour(argv[1]) + 16 * dovekConsoleColour(argv[2]));
    }
    return DOVEK_OK;
}

int dovekCommandGotoXY(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc != 3) return dovekArgCountError(interp, argc, argv);
    GotoXY(std::max(crt_atoi(argv[1]), 0), std::max(crt_atoi(argv[2]), 0));
    return DOVEK_OK;
}

int dovekCommandCls(dovekInterp*, int argc, char** argv, void*) {
    char fill = ' ';
    if (argc > 1 && argv[1][0] != '-') fill = argv[1][0];
    // The colour word is a whole attribute (foreground + 16 x background).
    int attribute = argc > 2 ? (ColourValue(argv[2]) & 0xFF) : 0;
    ClearScreen(fill, attribute);
    return DOVEK_OK;
}

int dovekCommandClrEol(dovekInterp*, int, char**, void*) {
    FillToEol(' ');
    return DOVEK_OK;
}

int dovekCommandNewline(dovekInterp*, int argc, char** argv, void*) {
    // The sign is dropped, so -3 writes three breaks. The 64-bit type lets the smallest int be
    // negated without overflow.
    int64_t n = argc > 1 ? crt_atoi(argv[1]) : 1;
    uint64_t count = (uint64_t)(n < 0 ? -n : n);
    static const std::string kBreaks = [] {
        std::string s;
        for (int i = 0; i < 256; i++) s += "\r\n";
        return s;
    }();
    while (count > 0) {
        // Breaks go out in blocks of at most 256: a count of 600 is written as 256, 256 and 88.
        size_t now = (size_t)std::min<uint64_t>(count, kBreaks.size() / 2);
        plat::console_write(kBreaks.data(), now * 2);
        count -= now;
    }
    return DOVEK_OK;
}

int dovekCommandBox(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 5) return dovekArgCountError(interp, argc, argv);
    int col = crt_atoi(argv[1]), row = crt_atoi(argv[2]);
    int w = crt_atoi(argv[3]), h = crt_atoi(argv[4]);
    if (w > kMaxBoxSide - 1) w = kMaxBoxSide;
    if (h > kMaxBoxSide - 1) h = kMaxBoxSide;
    col = std::max(col, 1);
    row = std::max(row, 1);
    w = std::max(w, 1);
    h = std::max(h, 1);

    bool solid = false, single = false, filled = true;
    int fg = 7, bg = 0;
    // Colours are known by position, foreground at index 5 and background at index 6, while
    // options may stand anywhere from index 5. A "-" at index 5 keeps foreground 7, so the
    // background can be given alone.
    for (int i = 5; i < argc; i++) {
        if (strcmp(argv[i], "-solid") == 0) solid = true;
        else if (strcmp(argv[i], "-single") == 0) single = true;
        else if (strcmp(argv[i], "-nofill") == 0) filled = false;
        else if (argv[i][0] != '-' && i == 5) fg = dovekConsoleColour(argv[i]);
        else if (argv[i][0] != '-' && i == 6) bg = dovekConsoleColour(argv[i]);
    }
    const BoxChars& c = single ? kSingle : kDouble;
    auto edge = [solid](char ch) { return solid ? kBlock : ch; };

    SetTextColour(fg + 16 * bg);
    // Width 1 and height 1 are drawn apart because the general case builds strings of w - 2
    // characters, and a negative length turned into size_t would be huge. A 1 by 1 box is one
    // vertical character.
    if (w == 1) {
        for (int i = 0; i < h; i++) {
            GotoXY(col, row + i);
            putText(std::string(1, edge(c.vertical)));
        }
    } else if (h == 1) {
        GotoXY(col, row);
        putText(std::string((size_t)w, edge(c.horizontal)));
    } else {
        auto rule = [&](char left, char right) {
            return edge(left) + std::string((size_t)(w - 2), edge(c.horizontal)) + edge(right);
        };
        GotoXY(col, row);
        putText(rule(c.topLeft, c.topRight));
        std::string side(1, edge(c.vertical));
        std::string middle = side + std::string((size_t)(w - 2), ' ') + side;
        // The corner rows are drawn outside this loop, so height 2 has no middle row. With -nofill
        // just the two side cells are written and the text between them stays.
        for (int i = 1; i < h - 1; i++) {
            if (filled) {
                GotoXY(col, row + i);
                putText(middle);
            } else {
                GotoXY(col, row + i);
                putText(side);
                GotoXY(col + w - 1, row + i);
                putText(side);
            }
        }
        GotoXY(col, row + h - 1);
        putText(rule(c.bottomLeft, c.bottomRight));
    }
    ResetTextColour();
    return DOVEK_OK;
}
