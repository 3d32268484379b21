// The help viewer: `help topic` shows one topic of the manual dovek.man (read from the
// current folder) page by page with its colour mark-up and syntax-coloured code blocks, and
// `find keyword` lists the topics whose text holds a word.
//
// The manual is plain text. A line "." + name starts a topic, its first text line is the
// title; "..end" closes the innermost open block, or the topic when none is open; colour
// words ("..red" ...), "..url", code blocks ("..code", "..asm", "..html", "..bat") and link
// blocks ("..link", "..a") are mark-up lines, never shown.
#include "commands/system/help.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/expr.h"
#include "platform/console.h"
#include "platform/paths.h"
#include "support/console.h"
#include "support/linereader.h"
#include "support/pager.h"

namespace {

// Reads the manual line by line and either prints one topic or gathers the topics that hold a
// keyword. Both commands pass through dovekHelpViewer, which sorts each line with classify, keeps
// the open mark-up blocks on a stack and then acts by mode. Showing prints as it reads and stops
// at the topic's end, while finding reads the whole file, then sorts and prints its hits. The
// commands turn the viewer's count, or -1 for a manual that cannot be opened, into a message and
// answer DOVEK_OK in either case.
const char* const kManual = "dovek.man";

// The words handed to the colourer for "..bat" blocks. Lines in the other code blocks get the
// interpreter's own command names instead.
const char* const kBatchWords[] = {
    "ASSOC",    "ATTRIB",   "BREAK",    "CALL",       "CD",       "CHCP",     "CHDIR",
    "CHKDSK",   "CLS",      "CMD",      "COLOR",      "COMP",     "COPY",     "DATE",
    "DEFINED",  "DEL",      "DIR",      "DO",         "ECHO",     "ELSE",     "ENDLOCAL",
    "ERRORLEVEL", "ERASE",  "EXIST",    "EXIT",       "FIND",     "FINDSTR",  "FOR",
    "GOTO",     "IF",       "IN",       "LABEL",      "MD",       "MKDIR",    "MKLINK",
    "MODE",     "MORE",     "MOVE",     "NOT",        "OFF",      "ON",       "PATH",
    "PAUSE",    "POPD",     "PROMPT",   "PUSHD",      "RD",       "REM",      "REN",
    "RENAME",   "REPLACE",  "RMDIR",    "ROBOCOPY",   "SET",      "SETLOCAL", "SC",
    "SHIFT",    "SHUTDOWN", "SORT",     "START",      "SUBST",    "SYSTEMINF", "TASKLIST",
    "TASKKILL", "TIME",     "TITLE",    "TREE",       "TYPE",     "VER",      "VERIFY",
    "VOL",      "XCOPY",    "WMIC",     "EQU",        "NEQ",      "LSS",      "LEQ",
    "GTR",      "GEQ",
};

struct ColourWord {
    const char* word;
    int colour;
};
const ColourWord kColourWords[] = {{"..red", 12},  {"..yellow", 14}, {"..orange", 6},
                                   {"..magenta", 13}, {"..cyan", 11}, {"..white", 15},
                                   {"..green", 10}, {"..grey", 7}};

// The kinds of block that can be open. A closing line is the same "..end" for each of them, so the
// kind has to be remembered from the opening line to know what closing must undo.
enum class Block { Colour, Code, Batch, Link };

// What a mark-up line does.
enum class Markup { None, End, Colour, Code, Batch, Link, Hidden };

// Decides what a line is from its start alone. *colour is written only when the answer is
// Markup::Colour, so the caller sets a default first. The order of the tests matters, because the
// later ones compare prefixes and would catch words that belong to earlier ones.
Markup classify(const std::string& line, int* colour) {
    const char* s = line.c_str();
    if (s[0] != '.') return Markup::None;
    if (strcasecmp(s, "..end") == 0) return Markup::End;
    for (const ColourWord& c : kColourWords)
        if (strcasecmp(s, c.word) == 0) {
            *colour = c.colour;
            return Markup::Colour;
        }
    // Must come before the link test: "..asm" begins with "..a" and would otherwise open a link
    // block.
    if (!strcasecmp(s, "..code") || !strcasecmp(s, "..asm") || !strcasecmp(s, "..html"))
        return Markup::Code;
    if (!strcasecmp(s, "..bat")) return Markup::Batch;
    // Only the first five characters are compared, so text may follow the word on the same line.
    if (!strncasecmp(s, "..url", 5)) {
        *colour = 9;
        return Markup::Colour;
    }
    if (!strncasecmp(s, "..link", 6) || !strncasecmp(s, "..a", 3)) return Markup::Link;
    // What is left begins with a dot but is no known mark-up word. This includes the "." + name
    // lines that start a topic, which is why the viewer still looks at hidden lines in both modes.
    return Markup::Hidden;
}

// Every text goes through the console, the one writer of standard output.
void show(const char* text) { ConsolePrintf("%s", text); }

// strchr also finds the terminator of chars, so trailing zero bytes are removed along with the
// listed characters.
void trimTrailing(std::string& s, const char* chars) {
    while (!s.empty() && strchr(chars, s.back())) s.pop_back();
}

// An empty needle is found in any text. The casts in the comparison are needed because tolower is
// undefined for negative char values, which bytes above 127 can be.
bool containsNoCase(const std::string& hay, const std::string& needle) {
    if (needle.empty()) return true;
    auto it = std::search(hay.begin(), hay.end(), needle.begin(), needle.end(),
                          [](char a, char b) { return tolower((unsigned char)a) ==
                                                      tolower((unsigned char)b); });
    return it != hay.end();
}

}  // namespace

// Makes one pass over the manual in either mode. The mark-up switch runs first for each line, also
// outside the wanted topic, so that each "..end" is paired with its own block. Only lines that are
// not consumed there reach the show or find branch.
int dovekHelpViewer(dovekInterp* interp, const char* fileName, const char* topic, int mode,
                    int skipSeeAlso, int codeColour) {
    (void)codeColour;  // code lines are coloured on the plain base (see the colourer)
    // The vocabularies of code blocks: every command of the interpreter, at_exit and the
    // function words; and the batch words.
    std::vector<std::string> scriptWords;
    if (interp)
        for (int i = 0; i < interp->count; i++) scriptWords.push_back(interp->commands[i].name);
    scriptWords.push_back("at_exit");
    for (int i = 0; i < DOVEK_FUNCT_COUNT; i++) scriptWords.push_back(dovekFunctName(i));
    scriptWords.push_back("error");
    std::vector<char*> script, batch;
    // These pointers look into the strings of scriptWords, so that vector must not grow or change
    // from here on.
    for (std::string& w : scriptWords) script.push_back(w.data());
    for (const char* w : kBatchWords) batch.push_back(const_cast<char*>(w));
    // Output that is not a terminal is written whole, as a pipe's reader expects.
    bool paging = plat::console_is_terminal();
    int pageLength = ConsoleHeight() - 2;

    if (!fileName || !*fileName || !topic || !*topic) return 0;
    ClearScreen(' ', GetTextColour());
    std::string search, keyword;
    if (mode == DOVEK_HELP_SHOW) {
        // A topic line in the file is "." + name, so the search text is built in the same form.
        // The trim matters because dovekCommandHelp leaves a blank after the last word: "help a b"
        // arrives as "a b " and becomes ".a b".
        search = std::string(".") + topic;
        trimTrailing(search, "\t\r\n ");
    } else {
        SetTextColour(62);
        show("Topic                     Text");
        FillToEol(' ');
        SetTextColour(7);
        show("\r\n\r\n");
        keyword = topic;
        // A keyword given in double quotes loses one pair of them. The size test keeps a lone
        // quote character from counting as both ends.
        if (keyword.size() >= 2 && keyword.front() == '"' && keyword.back() == '"')
            keyword = keyword.substr(1, keyword.size() - 2);
        trimTrailing(keyword, "\t\r\n");
    }

    std::string native;
    FILE* f = plat::to_native(fileName, native) ? fopen(native.c_str(), "rb") : nullptr;
    if (!f) return -1;

    std::vector<Block> blocks;
    bool inTopic = false, titleShown = false, stop = false;
    int shown = 0, onPage = 0;
    std::string currentTopic;
    std::vector<std::string> found;
    char buf[256];
    while (!stop) {
        int c = fgetstr(f, buf, 255, 0, 0);
        // The end of the file ends the loop only when no text came with it, so a last line without
        // a line end is still handled. Clearing the buffer below keeps old text from hiding the
        // end on the next turn.
        if (c == -1 && !buf[0]) break;
        std::string line = buf;
        buf[0] = 0;
        trimTrailing(line, " \t");
        int colour = 7;
        Markup m = classify(line, &colour);
        // Taken before the switch can change the stack. Only the innermost block counts, so a
        // colour block opened inside a code block suspends the code colouring until it is closed.
        bool inCode = !blocks.empty() && (blocks.back() == Block::Code ||
                                          blocks.back() == Block::Batch);
        switch (m) {
        case Markup::End:
            if (blocks.empty()) {
                // The end of a topic: the viewer stops only at the end of the one it shows.
                if (mode == DOVEK_HELP_SHOW && inTopic) stop = true;
            } else {
                Block b = blocks.back();
                blocks.pop_back();
                // A link block changed no colour when it opened, so closing it leaves the colour
                // alone. The others go back to colour 7.
                if (b != Block::Link) {
                    SetTextColour(7);
                    ColourListing(1, nullptr, 0, "", 0, 0, 0, 0, 0);
                }
            }
            continue;
        case Markup::Colour:
            SetTextColour(colour);
            blocks.push_back(Block::Colour);
            continue;
        case Markup::Code:
            blocks.push_back(Block::Code);
            continue;
        case Markup::Batch:
            blocks.push_back(Block::Batch);
            continue;
        case Markup::Link:
            blocks.push_back(Block::Link);
            continue;
        case Markup::Hidden:
        case Markup::None:
            break;
        }
        if (mode == DOVEK_HELP_SHOW) {
            if (!inTopic) {
                // The name must match as a whole, without regard to case. The line itself is not
                // printed; the next visible line becomes the title.
                if (strcasecmp(line.c_str(), search.c_str()) == 0) inTopic = true;
                continue;
            }
            if (m == Markup::Hidden) continue;
            if (!titleShown) {
                titleShown = true;
                char bar[96];
                snprintf(bar, sizeof bar, "%-79.79s", line.c_str());
                SetTextColour(62);
                show(bar);
                SetTextColour(7);
                show("\r\n");
            } else if (inCode) {
                bool isBatch = blocks.back() == Block::Batch;
                std::vector<char*>& words = isBatch ? batch : script;
                ColourListing(0, words.data(), (int)words.size(), line.c_str(), 0,
                              isBatch ? 13 : 11, 0, 14, isBatch ? 1 : 0);
            } else {
                show((line + "\r\n").c_str());
            }
            shown++;
            // The title counts as a line too. With a console height of 25, pageLength is 23 and
            // the first stop comes after 23 lines; the restart at -1 then lets 24 more lines
            // through before the next one.
            if (++onPage >= pageLength && paging) {
                int key = WaitKey("-- more --", 0);
                show("\r");
                FillToEol(' ');
                show("\r");
                // Escape leaves the reading loop, not just the page. The file is still closed
                // below, and the count so far is above zero, so `help` does not report the topic
                // as missing.
                if (key == 27) break;
                onPage = -1;
            }
        } else {
            // One dot, not followed by a second, names a new topic. The name is kept until a line
            // of that topic matches.
            if (line.size() >= 1 && line[0] == '.' && (line.size() < 2 || line[1] != '.')) {
                currentTopic = line.substr(1);
                continue;
            }
            if (line.compare(0, 2, "..") == 0 || currentTopic.empty()) continue;
            if (!containsNoCase(line, keyword)) continue;
            // Passes over this line only. A later line of the same topic can still match and list
            // it.
            if (skipSeeAlso && containsNoCase(line, "see also")) continue;
            size_t lead = line.find_first_not_of(" \t");
            std::string text = lead == std::string::npos ? "" : line.substr(lead);
            char entry[256];
            // Fixed columns: the name fills positions 0 to 24, a blank stands at 25 and the text
            // starts at 26. The printing loop below cuts the entry at these positions, so both
            // places must change together.
            snprintf(entry, sizeof entry, "%-25.25s %-54.54s", currentTopic.c_str(),
                     text.c_str());
            found.push_back(entry);
            // Forgetting the name makes the remaining lines of the topic fail the test above,
            // which limits a topic to one entry, made from its first match.
            currentTopic.clear();
        }
    }
    fclose(f);
    // A manual that ends inside a block, or a page left with Escape, would otherwise leave the
    // console in the block's colour.
    if (!blocks.empty()) SetTextColour(7);
    if (mode == DOVEK_HELP_SHOW) return shown;
    std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    });
    for (const std::string& e : found) {
        if (IsConsoleOpen()) {
            SetTextColour(15);
            ConsolePrintf("%s", e.substr(0, 25).c_str());
            SetTextColour(7);
            ConsolePrintf(" %s\r\n", e.size() > 26 ? e.c_str() + 26 : "");
        } else {
            ConsolePrintf("%s\r\n", e.c_str());
        }
    }
    return (int)found.size();
}

int dovekCommandHelp(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) {
        ShowLogo(0x1F, 7, 0);
        SetTextColour(7);
        static const char* const lines[] = {
            " Useful Commands:",
            "",
            " help topic           Show detailed help",
            " help faq             Read the FAQ",
            " help tutorial        Read a short tutorial",
            " help troubleshooting Solve unexpected issues",
            " find keyword         List topics containing keyword",
            " run  ?filename?      Run a script file",
            " option               Show the current option settings",
            " <command>            Run a Windows command if autoexec is on",
            " exit ?n?             Exit the Dovek shell with optional errorlevel",
            " dovek.exe /?         Detailed command-line help",
            "",
        };
        for (const char* l : lines) ConsolePrintf("%s\r\n", l);
        return DOVEK_OK;
    }
    // The words are joined with single blanks, so a topic name of several words needs no quotes.
    std::string topic;
    for (int i = 1; i < argc; i++) {
        topic += argv[i];
        topic += ' ';
    }
    int n = dovekHelpViewer(interp, kManual, topic.c_str(), DOVEK_HELP_SHOW, 1, 15);
    if (n < 0) {
        ConsolePrintf("Help file '%s' not found\r\n", kManual);
    } else if (n == 0) {
        // The viewer trimmed its own copy, so the blank after the last word is still here and
        // would show inside the quotes of the message.
        trimTrailing(topic, " ");
        ConsolePrintf("Help topic '%s' not found\r\n", topic.c_str());
    }
    return DOVEK_OK;
}

// Without a keyword it does nothing and still succeeds. Only the first word is searched for, so a
// phrase has to arrive as one argument.
int dovekCommandFind(dovekInterp* interp, int argc, char** argv, void*) {
    if (argc < 2) return DOVEK_OK;
    char header[256];
    snprintf(header, sizeof header, " Help topics containing keyword '%s'", argv[1]);
    SetTextColour(62);
    ConsolePrintf("%-79.79s", header);
    SetTextColour(7);
    ConsolePrintf("\r\n\r\n");
    int n = dovekHelpViewer(interp, kManual, argv[1], DOVEK_HELP_FIND, 1, 15);
    // Without the manual there is nothing to count: say so as `help` does.
    if (n < 0)
        ConsolePrintf("Help file '%s' not found\r\n", kManual);
    else
        ConsolePrintf("\r\nFound %i topic(s)\r\n", n);
    return DOVEK_OK;
}
