// The macro preprocessor: first pass (comments, escapes, directives, macros, counters),
// second pass (calc/expr rewriting), and the driver that judges the counters.
#include "core/preproc.h"

#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "core/lists.h"
#include "core/precedence.h"
#include "core/register.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "support/console.h"
#include "support/crtnum.h"
#include "support/files.h"
#include "support/kvlist.h"
#include "support/numtext.h"
#include "support/stack.h"
#include "support/strings.h"
#include "support/sysinfo.h"

namespace {

// ---- The expression module's rewriter and decomposer ------------------------------------

// 0 done, 1 more than two "+" or "-" in a row, other values a failure.
int applyPrecedence(char** text) { return dovekApplyPrecedence(text); }

// 0 done (*out receives a new heap text), 1 failure.
int decomposeExpression(const char* text, char** out) { return DecomposeExpression(text, out); }

// ---- Small text helpers ---------------------------------------------------------------------

constexpr int kLineStackSize = 1000;        // lines of open braces remembered
constexpr size_t kMaxNameLength = 1024;     // macro names longer than this are cut for lookup
constexpr int kReplaceChainSteps = 100;     // value-is-a-name steps when a macro is replaced
constexpr int kDefineChainSteps = 1000;     // the same when a macro is defined

const char* const kInlineNames[6] = {"#__LINE__", "#__TIME__", "#__FILE__",
                                     "#__DATE__", "#__USER__", "#__HOST__"};

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isLineEnd(char c) { return c == '\r' || c == '\n'; }
// End of a directive's NAME.
bool isNameEnd(char c) { return c == '\r' || c == '\n' || c == '\t' || c == ' '; }
// Characters at which a macro replacement may start.
bool isNameChar(char c) { return isalnum((unsigned char)c) || c == '_'; }
// End of the text taken for a macro replacement.
bool isTakenTextEnd(char c) {
    return c == '\'' || c == '\r' || c == '\n' || c == '\t' || c == '}' || c == ']' || c == ')' ||
           c == ' ';
}
// Word separators of dovekSubstituteMacros.
bool isWordSeparator(char c) {
    return c == ' ' || c == '\t' || c == '{' || c == '}' || c == '[' || c == ']' || c == '(' ||
           c == ')' || c == '\'' || c == ';';
}

bool startsWithI(const char* s, const char* word) {
    return str_nicmp(s, word, strlen(word)) == 0;
}

bool startsWithInlineName(const char* s) {
    for (const char* name : kInlineNames)
        if (strncmp(s, name, 9) == 0) return true;
    return false;
}

void trimRight(std::string& s, const char* set) {
    size_t e = s.find_last_not_of(set);
    s.erase(e == std::string::npos ? 0 : e + 1);
}

void trim(std::string& s, const char* set) {
    trimRight(s, set);
    size_t b = s.find_first_not_of(set);
    s.erase(0, b == std::string::npos ? s.size() : b);
}

const char* const kWhite = " \t\r\n";
const char* const kBlanks = " \t";

// True when the bracket at the start of s is matched by its last character.
bool enclosedBy(const std::string& s, char open, char close) {
    if (s.size() < 2 || s.front() != open || s.back() != close) return false;
    return matchbracket(s.c_str(), open, close) == (int)s.size();
}

// ---- Macro map ------------------------------------------------------------------------------

KeyValueNode* findMacro(KeyValueList& macros, const char* name, size_t len) {
    for (KeyValueNode* nd = macros.head; nd; nd = nd->next) {
        if (!nd->key.is_str() || !nd->key.s) continue;
        if (strlen(nd->key.s) == len && memcmp(nd->key.s, name, len) == 0) return nd;
    }
    return nullptr;
}

KeyValueNode* findMacro(KeyValueList& macros, const std::string& name) {
    return findMacro(macros, name.data(), name.size());
}

const char* macroValue(const KeyValueNode* nd) {
    return nd && nd->value.is_str() && nd->value.s ? nd->value.s : "";
}

// Defines or overwrites name (an empty value is kept as an empty value).
void setMacro(KeyValueList& macros, const std::string& name, const std::string& value) {
    KeyValueNode* nd = macros.add(name.c_str());
    if (!nd) return;
    char* copy = strdup(value.c_str());
    if (!copy) return;
    if (nd->value.is_str()) free(nd->value.s);
    nd->value.type = KV_STR;
    nd->value.s = copy;
}

std::string substituteWords(const std::string& text, KeyValueList& macros) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        if (isWordSeparator(text[i])) {
            out += text[i++];
            continue;
        }
        size_t j = i;
        while (j < text.size() && !isWordSeparator(text[j])) j++;
        if (KeyValueNode* nd = findMacro(macros, text.data() + i, j - i))
            out += macroValue(nd);
        else
            out.append(text, i, j - i);
        i = j;
    }
    return out;
}

// dovekSubstituteMacros on a std::string.
std::string substituteMacros(const std::string& text, KeyValueList& macros) {
    std::string r = substituteWords(text, macros);
    if (r.empty()) return text;
    if (r.front() == '"') r.erase(0, 1);
    if (!r.empty() && r.back() == '"') r.pop_back();
    return r;
}

// ---- Inline macros -------------------------------------------------------------------------

// The account name, or "" when there is none or it needs 25 characters or more.
std::string userName() {
    char* account = GetUserNameBstr();
    std::string name = account ? account : "";
    ole_free(account);
    if (name.empty()) {
        const char* env = getenv("USER");
        if (!env || !*env) env = getenv("LOGNAME");
        if (env && strlen(env) < 25) name = env;
    }
    return name;
}

std::string localDateTime(bool date) {
    time_t now = (time_t)(plat::wall_ms() / 1000);
    struct tm tm;
    memset(&tm, 0, sizeof tm);
    localtime_r(&now, &tm);
    char b[64];
    if (date)
        snprintf(b, sizeof b, "%04d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    else
        snprintf(b, sizeof b, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    return b;
}

// The text of an inline macro name (any case) other than #__LINE__; false when it has
// nothing to give (no script path, no host name, no user name).
bool inlineText(const char* name, std::string& out) {
    out.clear();
    if (startsWithI(name, "#__FILE__")) {
        if (!_global_script_path[0]) return false;
        char full[kPathBuf] = "";
        FullPath(_global_script_path, full);
        char* escaped = dovekEscapeSpecials(full);
        if (escaped) out = escaped;
        free(escaped);
        return true;
    }
    if (startsWithI(name, "#__DATE__")) {
        out = localDateTime(true);
        return true;
    }
    if (startsWithI(name, "#__TIME__")) {
        out = localDateTime(false);
        return true;
    }
    if (startsWithI(name, "#__USER__")) {
        out = userName();
        return !out.empty();
    }
    if (startsWithI(name, "#__HOST__")) {
        out = _global_host_name;
        return !out.empty();
    }
    return false;
}

// ---- The core --------------------------------------------------------------------------------

struct Counters {
    int braces = 0, brackets = 0, parens = 0, quotes = 0, ifDepth = 0;
    int openBraceLine = 0, closeBraceLine = 0, openBracketLine = 0, closeBracketLine = 0;
    int directiveLine = 0, lineCount = 0, errorLine = 0;
    unsigned short badEscape = 0;
    int exitCode = 0;
    bool errorSet = false;  // an error line was recorded (also one on the first line)
};

// The private interpreter of one run, with _pglobal_interp and autoexec restored on every
// way out.
class PrivateInterp {
 public:
    PrivateInterp() : saved_(_pglobal_interp), savedAutoexec_(_option_autoexec) {
        memset(&interp_, 0, sizeof interp_);
        dovekInitInterp(&interp_);
        dovekRegisterCommands(&interp_, 0);
        dovekSetStartupVars(&interp_, 0, nullptr);
        _option_autoexec = 0;
    }
    ~PrivateInterp() {
        dovekFreeInterp(&interp_);
        _pglobal_interp = saved_;
        _option_autoexec = savedAutoexec_;
    }
    PrivateInterp(const PrivateInterp&) = delete;
    PrivateInterp& operator=(const PrivateInterp&) = delete;
    dovekInterp* get() { return &interp_; }

 private:
    dovekInterp interp_;
    dovekInterp* saved_;
    unsigned short savedAutoexec_;
};

enum class Step { kNext, kEndFirstPass, kStopRun };

class Core {
 public:
    Core(const char* text, Counters& c, unsigned short evaluate, dovekInterp* interp)
        : s_(text), n_(strlen(text)), c_(c), evaluate_(evaluate), interp_(interp),
          lineStack_(kLineStackSize, 0) {
        setMacro(macros_, "__LINE__", "0");
    }

    // false: the run stopped on an error it reported.
    bool firstPass();
    bool secondPass(std::string& result);
    void finishCounters();

 private:
    Step character();
    Step backslash(bool* ordinary);
    Step lineFeed();
    Step ordinary(char ch);
    Step hashWord();
    Step dropLine();
    Step define();
    Step conditional(bool wantDefined, size_t nameFrom);
    Step ifOrExec(bool isIf, size_t textFrom);
    Step echo();
    bool replaceMacro();
    bool quoteCheckAtLineFeed();
    void setError() {
        c_.errorLine = c_.lineCount;
        c_.errorSet = true;
    }
    int line() const { return c_.lineCount + 1; }
    void setLineMacro() { setMacro(macros_, "__LINE__", std::to_string(line())); }
    void refreshUserMacros() {
        userMacros_ = macros_.count - (findMacro(macros_, "__LINE__") ? 1 : 0) > 0;
    }
    size_t lineEnd(size_t from) const {
        while (from < n_ && !isLineEnd(s_[from])) from++;
        return from;
    }
    void copy(const std::string& text) {
        if (text.empty()) return;
        out_ += text;
        prev_ = text.back();
    }
    void copy(char ch) {
        out_ += ch;
        prev_ = ch;
    }
    bool rewrite(const std::string& t, size_t open, size_t close, std::string& result);
    void reportBadExpression(const char* near);

    const char* s_;
    size_t n_;
    size_t p_ = 0;
    std::string out_;
    bool inQuotes_ = false;
    bool skipping_ = false;
    char prev_ = 0;  // the previous copied character; 0 = none yet
    Counters& c_;
    unsigned short evaluate_;
    dovekInterp* interp_;
    KeyValueList macros_;
    bool userMacros_ = false;
    Stack lineStack_;
    int deepBraces_ = 0;  // open braces beyond the line stack (counted, lines not kept)
    int lastMatchedLine_ = 0;
    size_t takenFrom_ = 0, takenEnd_ = 0;  // cached span without a taken-text end
    bool takenValid_ = false;
};

bool Core::firstPass() {
    while (p_ < n_) {
        Step st = character();
        if (st == Step::kStopRun) return false;
        if (st == Step::kEndFirstPass) break;
    }
    return true;
}

void Core::finishCounters() {
    c_.openBraceLine = lineStack_.empty() ? lastMatchedLine_ : (int)lineStack_.peek();
}

Step Core::character() {
    const char ch = s_[p_];

    // Block comments, dropped with their line feeds counted.
    if (!inQuotes_ && ch == '/' && s_[p_ + 1] == '*') {
        const char* end = strstr(s_ + p_ + 2, "*/");
        if (!end) {
            // An unterminated comment is refused rather than losing the rest of the script.
            plat::console_printf("Error: Mismatched /* ... */ comment\r\n");
            setError();
            return Step::kStopRun;
        }
        for (const char* q = s_ + p_ + 2; q < end; q++)
            if (*q == '\n') c_.lineCount++;
        p_ = (size_t)(end - s_) + 2;
        return Step::kNext;
    }

    if (ch == '{' && p_ > 0 && s_[p_ + 1] == '*' && s_[p_ + 2] == '}' && s_[p_ - 1] != '\\')
        _global_expand_line = c_.lineCount;

    // Runs of blanks: dropped before a line end and before a comment or directive.
    if (!inQuotes_ && isBlank(ch)) {
        size_t q = p_;
        while (isBlank(s_[q])) q++;
        bool drop = isLineEnd(s_[q]) || (s_[q] == '#' && !startsWithInlineName(s_ + q));
        if (!drop && !skipping_) {
            out_.append(s_ + p_, q - p_);
            prev_ = s_[q - 1];
        }
        p_ = q;
        return Step::kNext;
    }

    if (!inQuotes_ && !skipping_ && userMacros_ && isNameChar(ch)) {
        if (replaceMacro()) return Step::kNext;
        copy(ch);
        p_++;
        return Step::kNext;
    }

    // #else and #endif are seen inside skipped blocks too.
    if (!inQuotes_ && ch == '#') {
        if (startsWithI(s_ + p_, "#else")) {
            c_.directiveLine = line();
            skipping_ = !skipping_;
        } else if (startsWithI(s_ + p_, "#endif")) {
            c_.directiveLine = line();
            c_.ifDepth--;
            skipping_ = false;
            if (c_.ifDepth != 0) {
                setError();
                return Step::kEndFirstPass;
            }
        }
    }

    if (skipping_) {
        if (ch == '\n') c_.lineCount++;
        p_++;
        return Step::kNext;
    }

    if (ch == '\\') {
        bool isOrdinary = false;
        Step st = backslash(&isOrdinary);
        if (!isOrdinary) return st;
    } else if (ch == '\n') {
        return lineFeed();
    } else if (!inQuotes_ && ch == '#' && prev_ != '#') {
        return hashWord();
    }
    Step st = ordinary(ch);
    p_++;
    return st;
}

Step Core::backslash(bool* isOrdinary) {
    const char next = s_[p_ + 1];
    if (next == '#') {
        copy('#');
        p_ += 2;
        return Step::kNext;
    }
    if (isLineEnd(next)) {
        // A continued line: the backslash and every following line end are dropped.
        p_++;
        while (isLineEnd(s_[p_])) {
            if (s_[p_] == '\n') c_.lineCount++;
            p_++;
        }
        return Step::kNext;
    }
    if (!_option_escape) {
        copy('\\');
        p_++;
        if (next) {
            copy(next);
            p_++;
        }
        return Step::kNext;
    }
    if (next == '"' || next == '\\') {
        out_ += '\\';
        copy(next);
        p_ += 2;
        return Step::kNext;
    }
    const char* controls = strchr("rnabftv", next);
    if (next && controls) {
        static const char kControl[] = "\r\n\a\b\f\t\v";
        copy(kControl[controls - "rnabftv"]);
        p_ += 2;
        return Step::kNext;
    }
    if (isdigit((unsigned char)next)) {
        int used = 0;
        int value = octbyte(s_ + p_ + 1, &used);
        copy(value == 0 ? '?' : (char)value);
        p_ += 1 + (size_t)used;
        return Step::kNext;
    }
    if ((next == 'x' || next == 'X') && s_[p_ + 2] && s_[p_ + 3]) {
        int used = 0;
        int value = hexpairval(s_ + p_ + 2, &used);
        if (used == 0) {
            c_.badEscape = 1;
            return Step::kEndFirstPass;
        }
        if (value == 0)
            copy(std::string("\\x00"));
        else if (value == 0x22)
            copy(std::string("\\x22"));
        else
            copy((char)value);
        p_ += 2 + (size_t)used;
        return Step::kNext;
    }
    *isOrdinary = true;
    return Step::kNext;
}

// The quote check made at every line feed passed outside skipped blocks; false after it
// found an odd count (reported).
bool Core::quoteCheckAtLineFeed() {
    if (inQuotes_ || (c_.quotes & 1) == 0 || c_.errorSet) return true;
    plat::console_printf("Error: Quote mismatch near line %li (Count:%li)\r\n",
                         (long)c_.lineCount, (long)c_.quotes);
    plat::console_printf(
        "       Check \\\\path escapes, \\\" combinations and mismatched \"quotes\r\n");
    c_.errorLine = c_.lineCount - 1;
    c_.errorSet = true;
    return false;
}

Step Core::lineFeed() {
    c_.lineCount++;
    if (!quoteCheckAtLineFeed()) return Step::kStopRun;
    if (prev_ != '\n') copy('\n');
    p_++;
    return Step::kNext;
}

Step Core::ordinary(char ch) {
    bool endFirstPass = false;
    if (!inQuotes_) {
        switch (ch) {
            case '{':
                c_.braces++;
                if (lineStack_.push(line()) < 0) deepBraces_++;
                break;
            case '}':
                c_.braces--;
                c_.closeBraceLine = line();
                if (deepBraces_ > 0)
                    deepBraces_--;
                else if (!lineStack_.empty())
                    lastMatchedLine_ = (int)lineStack_.pop();
                else
                    endFirstPass = true;  // a stray "}"
                break;
            case '[':
                c_.brackets++;
                c_.openBracketLine = line();
                break;
            case ']':
                c_.brackets--;
                c_.closeBracketLine = line();
                break;
            case '(':
                c_.parens++;
                break;
            case ')':
                c_.parens--;
                break;
            default:
                break;
        }
    }
    if (ch == '"') {
        c_.quotes++;
        inQuotes_ = !inQuotes_;
    }
    copy(ch);
    return endFirstPass ? Step::kEndFirstPass : Step::kNext;
}

// Drops the rest of the line from p_ (its line feed included) and leaves one "\r\n" in its
// place unless the output is empty or already ends a line.
Step Core::dropLine() {
    size_t e = p_;
    while (e < n_ && s_[e] != '\n') e++;
    p_ = e;
    if (p_ < n_) {
        p_++;
        c_.lineCount++;
        if (!quoteCheckAtLineFeed()) return Step::kStopRun;
    }
    if (!out_.empty() && prev_ != '\n') {
        out_ += "\r\n";
        prev_ = '\n';
    }
    return Step::kNext;
}

bool Core::replaceMacro() {
    if (!(takenValid_ && p_ >= takenFrom_ && p_ <= takenEnd_)) {
        size_t q = p_;
        while (q < n_ && !isTakenTextEnd(s_[q])) q++;
        takenFrom_ = p_;
        takenEnd_ = q;
        takenValid_ = true;
    }
    if (takenEnd_ >= n_) return false;  // nothing is taken without an end character
    size_t len = takenEnd_ - p_;
    if (len > kMaxNameLength) len = kMaxNameLength;
    if (!findMacro(macros_, s_ + p_, len)) return false;
    setLineMacro();
    std::string value = macroValue(findMacro(macros_, s_ + p_, len));
    for (int i = 0; i < kReplaceChainSteps; i++) {
        KeyValueNode* next = findMacro(macros_, value);
        if (!next) break;
        value = macroValue(next);
    }
    if (value.empty()) return false;
    std::string outcome = substituteMacros(value, macros_);
    if (outcome.empty()) return false;
    copy(outcome);
    p_ = takenEnd_;
    return true;
}

Step Core::hashWord() {
    const char* h = s_ + p_;
    if (h[1] == ' ' || h[1] == '\t' || h[1] == '#') return dropLine();
    if (startsWithI(h, "#__LINE__")) {
        copy(std::to_string(line()));
        p_ += 9;
        return dropLine();
    }
    if (startsWithI(h, "#undef") && isBlank(h[6])) {
        size_t q = p_ + 6;
        while (isBlank(s_[q])) q++;
        size_t from = q;
        while (q < n_ && !isNameEnd(s_[q])) q++;
        std::string name(s_ + from, q - from);
        if (!name.empty()) macros_.remove(name.c_str());
        if (str_icmp(name.c_str(), "ndebug") == 0) _global_ndebug = 0;
        refreshUserMacros();
        p_ = q;
        return dropLine();
    }
    if (startsWithI(h, "#define") && isBlank(h[7])) return define();
    if (startsWithI(h, "#ifdef") && isBlank(h[6])) return conditional(true, p_ + 6);
    if (startsWithI(h, "#ifndef") && isBlank(h[7])) return conditional(false, p_ + 7);
    if (startsWithI(h, "#exit")) {
        c_.ifDepth = 0;
        c_.directiveLine = line();
        if (n_ - (p_ + 5) >= 2) c_.exitCode = DOVEK_PP_EXIT;
        p_ = n_;
        return Step::kEndFirstPass;
    }
    if (startsWithI(h, "#echo") && (h[5] == ' ' || h[5] == '\t' || h[5] == '\r')) return echo();
    if (startsWithI(h, "#if") && isBlank(h[3])) return ifOrExec(true, p_ + 3);
    if (startsWithI(h, "#exec") && isBlank(h[5])) return ifOrExec(false, p_ + 5);
    for (const char* name : {"#__FILE__", "#__DATE__", "#__TIME__", "#__USER__", "#__HOST__"}) {
        if (!startsWithI(h, name)) continue;
        std::string text;
        if (!inlineText(name, text)) text = "<unknown>";
        copy(text);
        p_ += 9;
        return Step::kNext;
    }
    if (startsWithI(h, "#deflist")) {
        SetTextColour(13);
        plat::console_printf("MPP deflist:\r\n------------\r\n");
        ResetTextColour();
        for (KeyValueNode* nd = macros_.head; nd; nd = nd->next) {
            if (!nd->key.is_str() || !nd->key.s) continue;
            plat::console_printf("%-15.15s\t%s\r\n", nd->key.s, macroValue(nd));
        }
        plat::console_printf("\n");
        p_ += 8;
        return Step::kNext;
    }
    return dropLine();  // any other "#" word is a comment
}

Step Core::conditional(bool wantDefined, size_t nameFrom) {
    size_t q = nameFrom;
    while (isBlank(s_[q])) q++;
    size_t from = q;
    while (q < n_ && !isNameEnd(s_[q])) q++;
    c_.ifDepth++;
    c_.directiveLine = line();
    bool defined = findMacro(macros_, s_ + from, q - from) != nullptr;
    if (defined != wantDefined) skipping_ = true;
    p_ = q;
    return dropLine();
}

Step Core::define() {
    size_t q = p_ + 7;
    while (isBlank(s_[q])) q++;
    size_t nameFrom = q;
    while (q < n_ && !isNameEnd(s_[q])) q++;
    if (q >= n_) {  // no end after the name: nothing is defined
        p_ = q;
        return dropLine();
    }
    std::string name(s_ + nameFrom, q - nameFrom);
    while (isBlank(s_[q])) q++;

    std::string value;
    if (s_[q] == '"') {
        // A quoted value runs to the next unescaped double quote or to the line end.
        value = "\"";
        c_.quotes++;
        q++;
        bool mayClose = true;
        while (q < n_) {
            char ch = s_[q];
            if (ch == '\\' && isLineEnd(s_[q + 1])) {
                q++;
                if (s_[q] == '\r') q++;
                if (s_[q] == '\n') {
                    q++;
                    c_.lineCount++;
                }
                mayClose = true;
                continue;
            }
            if (ch == '\\' && s_[q + 1] == '"') {
                q += 2;
                mayClose = false;
                continue;
            }
            if (isLineEnd(ch)) break;
            if (ch == '"' && mayClose) {
                value += '"';
                c_.quotes++;
                q++;
                break;
            }
            value += ch;
            mayClose = true;
            q++;
        }
    } else {
        size_t e = q;
        while (e < n_ && !isLineEnd(s_[e])) {
            if (s_[e] == '\\' && s_[e + 1] == '#') {
                e += 2;
                continue;
            }
            if (s_[e] == '#' && e != q) break;
            e++;
        }
        value.assign(s_ + q, e - q);
        q = e;
    }
    p_ = q;

    trimRight(value, kWhite);
    if (str_icmp(name.c_str(), "ndebug") == 0) _global_ndebug = 1;
    if (value.empty()) {
        value = "1";
    } else {
        size_t from = startsWithInlineName(value.c_str()) ? 9 : 0;
        for (size_t i = from; i < value.size(); i++) {
            if (value[i] == '#' && (i == 0 || value[i - 1] != '\\')) {
                value.erase(i);
                break;
            }
        }
        trim(value, kWhite);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"' && value != "\"\"")
            value = value.substr(1, value.size() - 2);
        bool isInline = false;
        for (const char* inl : kInlineNames) {
            if (str_icmp(value.c_str(), inl) != 0) continue;
            isInline = true;
            if (str_icmp(inl, "#__LINE__") == 0) {
                value = std::to_string(line());
            } else if (!inlineText(inl, value)) {
                return dropLine();  // nothing to give: nothing is defined
            }
            break;
        }
        if (!isInline) {
            std::string unescaped;
            for (size_t i = 0; i < value.size(); i++) {
                if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == '"') continue;
                unescaped += value[i];
            }
            value = unescaped;
            for (int i = 0; i < kDefineChainSteps; i++) {
                KeyValueNode* nd = findMacro(macros_, value);
                if (!nd) break;
                value = macroValue(nd);
            }
        }
    }
    setMacro(macros_, name, value);
    refreshUserMacros();
    return dropLine();
}

Step Core::ifOrExec(bool isIf, size_t textFrom) {
    size_t e = lineEnd(textFrom);
    std::string text(s_ + textFrom, e - textFrom);
    if (isIf) c_.ifDepth++;
    c_.directiveLine = line();
    setLineMacro();
    size_t hash = text.find('#');
    if (hash != std::string::npos) text.erase(hash);
    size_t comment = text.find("/*");
    if (comment != std::string::npos) {
        if (text.find("*/", comment + 2) == std::string::npos) {
            if (_option_verbose || _global_debug)
                plat::console_printf("Error: Mismatched /* ... */ comment\r\n");
            setError();
            return Step::kStopRun;
        }
        text.erase(comment);
    }
    trim(text, kWhite);
    if (enclosedBy(text, '{', '}') || enclosedBy(text, '[', ']') ||
        (text.size() >= 2 && text.front() == '"' && text.back() == '"'))
        text = text.substr(1, text.size() - 2);
    trim(text, kWhite);
    text = substituteMacros(text, macros_);
    if (evaluate_) {
        dovekSetResult(interp_, "");
        int code = dovekEval(interp_, text.c_str(), 0, 0);
        if (code != DOVEK_OK) {
            if (_option_verbose || _global_debug)
                plat::console_printf("Error: Error in #if or #exec macro expression '%s'\r\n",
                                     text.c_str());
            setError();
            return Step::kStopRun;
        }
        const char* result = dovekResultText(interp_);
        if (isIf && *result && crt_atof(result) == 0.0) skipping_ = true;
    }
    p_ = e;
    return dropLine();
}

Step Core::echo() {
    size_t e = lineEnd(p_ + 5);
    std::string text(s_ + p_ + 5, e - (p_ + 5));
    size_t hash = text.find('#');
    if (hash != std::string::npos) text.erase(hash);
    size_t comment = text.find("/*");
    if (comment != std::string::npos) {
        if (text.find("*/", comment + 2) == std::string::npos) {
            plat::console_printf("Error: Mismatched /* ... */ comment\r\n");
            setError();
            return Step::kStopRun;
        }
        text.erase(comment);
    }
    trim(text, kWhite);
    std::string shown;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '\\' && i + 1 < text.size() && strchr("rnt", text[i + 1])) {
            shown += text[i + 1] == 'r' ? '\r' : text[i + 1] == 'n' ? '\n' : '\t';
            i++;
            continue;
        }
        shown += text[i];
    }
    if (!shown.empty() && shown.front() == '"') {
        shown.erase(0, 1);
        if (!shown.empty() && shown.back() == '"') shown.pop_back();
    }
    setLineMacro();
    shown = substituteMacros(shown, macros_);
    plat::console_printf("%s\r\n", shown.c_str());
    p_ = e;
    return dropLine();
}

void Core::reportBadExpression(const char* near) {
    dovekSetErrorMsg(nullptr, "%s: Bad expression at line %li, near '%-.50s'\r\n", "Preprocessor",
                     (long)c_.lineCount + 1, near);
}

// Rewrites the calc or expr text between t[open] and its matching t[close]; false after a
// reported failure.
bool Core::rewrite(const std::string& t, size_t open, size_t close, std::string& result) {
    std::string inner = t.substr(open + 1, close - open - 1);
    trim(inner, kBlanks);
    const bool isCalc = inner.compare(0, 4, "calc") == 0;
    bool braced = false;
    inner.erase(0, 4);
    trim(inner, kBlanks);
    result.clear();
    if (isCalc) {
        // Colons become byte 5 (passed over like a blank) except in "$::name".
        for (size_t i = 1; i < inner.size(); i++)
            if (inner[i] == ':' && inner[i - 1] != '$' && inner[i - 1] != ':') inner[i] = '\x05';
        if (enclosedBy(inner, '{', '}')) inner = inner.substr(1, inner.size() - 2);
        const std::string kExplain = "-explain";
        if (inner.size() >= kExplain.size() &&
            inner.compare(inner.size() - kExplain.size(), kExplain.size(), kExplain) == 0) {
            inner.erase(inner.size() - kExplain.size());
            trim(inner, kBlanks);
        }
        if (inner.empty() || inner == "\"\"" || inner == "{}") {
            result = "expr {}";
            return true;
        }
    } else {
        braced = enclosedBy(inner, '{', '}');
        if (braced) inner = inner.substr(1, inner.size() - 2);
        trim(inner, kBlanks);
        if (inner.empty()) {
            result = "expr {}";
            return true;
        }
        result = "expr ";
    }

    char* text = strdup(inner.c_str());
    if (!text) return false;
    int answer = applyPrecedence(&text);
    if (answer != 0) {
        if (answer == 1)
            dovekSetErrorMsg(nullptr, "%s: Improper combination of + or - in '%s'\r\n",
                             "Preprocessor", text);
        else
            dovekSetErrorMsg(nullptr, "%s: Failed to decompose expression '%s'\r\n",
                             "Preprocessor", text);
        free(text);
        c_.exitCode = DOVEK_PP_REWRITE;
        return false;
    }
    if (!isCalc) {
        // A braced expression stays braced: the evaluator must hand it to expr as one word,
        // unsubstituted, or a quoted operand would lose its quotes (and its blanks would
        // split it) before the comparison runs.
        if (braced) result += '{';
        result += text;
        if (braced) result += '}';
        free(text);
        return true;
    }
    char* decomposed = nullptr;
    int failed = decomposeExpression(text, &decomposed);
    free(text);
    if (failed || !decomposed) {
        free(decomposed);
        reportBadExpression(t.c_str() + open + 1);
        return false;
    }
    std::string d = decomposed;
    free(decomposed);
    trimRight(d, kWhite);
    if (enclosedBy(d, '[', ']')) d = d.substr(1, d.size() - 2);
    result = d;
    return true;
}

bool Core::secondPass(std::string& result) {
    const std::string& t = out_;
    result.clear();
    result.reserve(t.size());
    size_t i = 0;
    while (i < t.size()) {
        const char ch = t[i];
        bool opening = ch == '[' || (ch == '{' && !inQuotes_);
        if (opening && !(result.size() && result.back() == '\\')) {
            size_t k = i + 1;
            while (k < t.size() && isBlank(t[k])) k++;
            bool word = k + 4 < t.size() && isBlank(t[k + 4]) &&
                        (t.compare(k, 4, "calc") == 0 || t.compare(k, 4, "expr") == 0);
            if (word) {
                const char close = ch == '[' ? ']' : '}';
                int pos = matchbracket(t.c_str() + i, ch, close);
                if (pos < 1) {
                    reportBadExpression(t.c_str() + i + 1);
                    return false;
                }
                size_t closeAt = i + (size_t)pos - 1;
                std::string rewritten;
                if (!rewrite(t, i, closeAt, rewritten)) return false;
                result += ch;
                result += rewritten;
                result += close;
                i = closeAt + 1;
                continue;
            }
        }
        result += ch;
        i++;
    }
    return true;
}

// The core with its counters in one record (see dovekPreprocess).
char* runCore(char** script, Counters& c, unsigned short evaluate) {
    c = Counters();
    _global_expand_line = 0;
    if (!script || !*script) return nullptr;
    if (!**script) return *script;

    PrivateInterp priv;
    std::string result;
    {
        Core core(*script, c, evaluate, priv.get());
        bool ran = core.firstPass() && core.secondPass(result);
        core.finishCounters();
        if (!ran) return nullptr;
    }
    trim(result, kWhite);
    char* text = strdup(result.c_str());
    if (!text) return nullptr;
    free(*script);
    *script = text;
    return text;
}

}  // namespace

std::string dovekUserName() { return userName(); }

// ---- Public entries ------------------------------------------------------------------------------

char* dovekSubstituteMacros(char** text, KeyValueList& macros) {
    if (!text || !*text) return text ? *text : nullptr;
    std::string r = substituteWords(*text, macros);
    if (r.empty()) return *text;
    if (r.front() == '"') r.erase(0, 1);
    if (!r.empty() && r.back() == '"') r.pop_back();
    char* copy = strdup(r.c_str());
    if (!copy) return *text;
    free(*text);
    *text = copy;
    return copy;
}

char* dovekPreprocess(char** script, int* braces, int* brackets, int* parens, int* quotes,
                      int* ifDepth, int* openBraceLine, int* closeBraceLine,
                      int* openBracketLine, int* closeBracketLine, int* directiveLine,
                      int* lineCount, int* errorLine, unsigned short* badEscape, int* exitCode,
                      unsigned short evaluate) {
    Counters c;
    char* result = runCore(script, c, evaluate);
    auto put = [](int* out, int value) {
        if (out) *out = value;
    };
    put(braces, c.braces);
    put(brackets, c.brackets);
    put(parens, c.parens);
    put(quotes, c.quotes);
    put(ifDepth, c.ifDepth);
    put(openBraceLine, c.openBraceLine);
    put(closeBraceLine, c.closeBraceLine);
    put(openBracketLine, c.openBracketLine);
    put(closeBracketLine, c.closeBracketLine);
    put(directiveLine, c.directiveLine);
    put(lineCount, c.lineCount);
    put(errorLine, c.errorLine);
    put(exitCode, c.exitCode);
    if (badEscape) *badEscape = c.badEscape;
    return result;
}

int dovekPreprocessScript(char** script, const char* callerName, unsigned short evaluate) {
    (void)callerName;
    if (!script || !*script) return DOVEK_PP_NULL;
    if (!**script) return 0;

    Counters c;
    char* result = runCore(script, c, evaluate);
    if (c.exitCode == DOVEK_PP_EXIT || c.exitCode == DOVEK_PP_REWRITE) return c.exitCode;
    ResetTextColour();

    if (!c.errorSet && c.ifDepth == 0 && !c.badEscape && (c.quotes & 1) == 0 && c.braces == 0 &&
        c.brackets == 0 && c.parens == 0 && result && *script)
        return (int)strlen(*script);

    if (c.errorSet) plat::console_printf("Preprocessor error near line %li\r\n", (long)c.errorLine + 1);
    if (c.ifDepth > 0) {
        plat::console_printf("Error: %s near line: %li\r\n",
                             "#if(def) without matching #endif, or nested #if(def)",
                             (long)c.directiveLine);
        plat::console_printf("       Did you intend a macro '#if' or the comment '# if' ?\r\n");
        return DOVEK_PP_OPEN_IF;
    }
    if (c.ifDepth < 0) {
        plat::console_printf("Error: %s near line: %li\r\n", "Unexpected #endif",
                             (long)c.directiveLine);
        return DOVEK_PP_STRAY_ENDIF;
    }
    if (c.badEscape) {
        plat::console_printf("Error: %s near line %li\r\n", "Invalid Hex or Octal escape sequence",
                             (long)c.lineCount + 1);
        return DOVEK_PP_BAD_ESCAPE;
    }
    if (c.quotes & 1) {
        plat::console_printf("Error: %s (%li)\r\n", "Mismatched double quotes", (long)c.quotes);
        return DOVEK_PP_QUOTES;
    }
    auto nearLine = [&c] {
        if (c.errorSet) plat::console_printf("Error: Near line %li\r\n", (long)c.errorLine);
    };
    if (c.braces != 0) {
        nearLine();
        if (c.braces > 0)
            plat::console_printf("Error: %i too many %c braces\r\n", c.braces, '{');
        else
            plat::console_printf("Error: %i too many %c braces\r\n", -c.braces, '}');
        plat::console_printf("Error: Open brace started at line %li, last closing brace at %li\r\n",
                             (long)c.openBraceLine, (long)c.closeBraceLine);
        return DOVEK_PP_BRACES;
    }
    if (c.brackets != 0) {
        nearLine();
        if (c.brackets > 0)
            plat::console_printf(
                "Error: %i too many '%c' brackets. Missing '%c' bracket(s) near line %li\r\n",
                c.brackets, '[', ']', (long)c.openBracketLine);
        else
            plat::console_printf(
                "Error: %i too many '%c' brackets. Missing '%c' bracket(s) near line %li\r\n",
                -c.brackets, ']', '[', (long)c.closeBracketLine);
        return DOVEK_PP_BRACKETS;
    }
    if (c.parens != 0) {
        nearLine();
        if (c.parens > 0)
            plat::console_printf("Error: %i too many %c brackets\r\n", c.parens, '(');
        else
            plat::console_printf("Error: %i too many %c brackets\r\n", -c.parens, ')');
        return DOVEK_PP_PARENS;
    }
    if (!result) return DOVEK_PP_FAILED;
    if (c.errorSet) {
        plat::console_printf("%s near line %i\r\n", "Unhandled error", c.errorLine);
        return DOVEK_PP_UNHANDLED;
    }
    return (int)strlen(*script);
}
