// The tokeniser. Every rule walks with the cursor p and the count len of characters left, so
// no rule ever looks at or past the text's terminator.
#include "core/parser.h"

#include <climits>
#include <cstring>

namespace {

inline bool is_letter_or_digit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

inline void advance(dovekParser* ps, int n) {
    ps->p += n;
    ps->len -= n;
}

// Sets the current token to the characters start..end (inclusive) and its type.
inline void set_token(dovekParser* ps, const char* start, const char* end, dovekTokenType t) {
    ps->start = start;
    ps->end = end;
    ps->type = t;
}

// Marks a parse error at the construct that starts at at (len_at characters were left
// there): the cursor goes back to it and the token is empty.
inline int parse_error(dovekParser* ps, const char* at, int len_at) {
    ps->p = at;
    ps->len = len_at;
    ps->start = at;
    ps->end = at - 1;
    return 1;
}

// Blanks, tabs, CR and LF (and ";" for the end-of-command rule) are skipped as one token.
void sep_rule(dovekParser* ps, dovekTokenType prev) {
    const char* start = ps->p;
    bool line_break = false;
    while (ps->len > 0) {
        char c = *ps->p;
        if (c == ' ' || c == '\t') {
        } else if (c == '\r' || c == '\n') {
            line_break = true;
        } else {
            break;
        }
        advance(ps, 1);
    }
    set_token(ps, start, ps->p - 1, (line_break || prev == PT_EOL) ? PT_EOL : PT_SEP);
}

void eol_rule(dovekParser* ps) {
    const char* start = ps->p;
    while (ps->len > 0) {
        char c = *ps->p;
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != ';') break;
        advance(ps, 1);
    }
    set_token(ps, start, ps->p - 1, PT_EOL);
}

// "[": the token is the text up to the "]" that closes it. Brackets are counted outside
// braces (quotes do not protect them); a backslash passes over the next character.
void cmd_rule(dovekParser* ps) {
    advance(ps, 1);
    const char* start = ps->p;
    int depth = 1, braces = 0;
    bool quoted = false;
    while (ps->len > 0) {
        char c = *ps->p;
        if (c == '"') {
            quoted = !quoted;
        } else if (c == '[' && braces == 0) {
            depth++;
        } else if (c == ']' && braces == 0) {
            if (--depth == 0) {
                set_token(ps, start, ps->p - 1, PT_CMD);
                advance(ps, 1);
                return;
            }
        } else if (c == '\\') {
            if (ps->len > 1) advance(ps, 1);
        } else if (c == '{' && !quoted) {
            braces++;
        } else if (c == '}' && !quoted) {
            if (braces > 0) braces--;
        }
        advance(ps, 1);
    }
    set_token(ps, start, ps->p - 1, PT_CMD);  // no closing bracket: the rest of the text
}

// "$": a variable reference (see the header for the token forms).
int var_rule(dovekParser* ps) {
    const char* dollar = ps->p;
    int len0 = ps->len;
    advance(ps, 1);
    const char* start = ps->p;  // the name, or the second "$" of "$$name"
    while (ps->len > 0 && *ps->p == '$') advance(ps, 1);
    if (ps->len > 0 && (*ps->p == '(' || *ps->p == ')')) return parse_error(ps, dollar, len0);
    const char* name = ps->p;
    if (ps->len >= 2 && ps->p[0] == ':' && ps->p[1] == ':') advance(ps, 2);
    int braces = 0;
    while (ps->len > 0) {
        char c = *ps->p;
        if (braces > 0) {
            if (c == '{') {
                braces++;
            } else if (c == '}' && --braces == 0) {
                advance(ps, 1);
                break;  // the token ends at this "}"
            }
            advance(ps, 1);
            continue;
        }
        if (c == '{') {
            braces = 1;
            advance(ps, 1);
        } else if (is_letter_or_digit(c) || c == '_' || c == '.') {
            advance(ps, 1);
        } else if (c == ':' && ps->len >= 2 && ps->p[1] == ':' &&
                   !(ps->len >= 3 && ps->p[2] == ':')) {
            advance(ps, 2);
        } else {
            break;
        }
    }
    if (braces > 0) return parse_error(ps, dollar, len0);  // unterminated "${"
    if (ps->p == name) {  // no name: the "$" signs are literal text
        set_token(ps, dollar, ps->p - 1, PT_STR);
        return 0;
    }
    set_token(ps, start, ps->p - 1, PT_VAR);
    if (ps->len > 0 && *ps->p == '(') {
        // The matching ")" by counting parentheses only.
        int depth = 0;
        for (int i = 0; i < ps->len; i++) {
            char c = ps->p[i];
            if (c == '(') {
                depth++;
            } else if (c == ')' && --depth == 0) {
                ps->has_subscript = 1;
                ps->sub_start = ps->p + 1;
                ps->sub_end = ps->p + i - 1;
                ps->sub_len = i - 1;
                advance(ps, i + 1);
                break;
            }
        }
    }
    return 0;
}

// "{" at the start of a word: a braced word, or the {*} marker.
int brace_rule(dovekParser* ps) {
    const char* brace = ps->p;
    int len0 = ps->len;
    advance(ps, 1);
    if (ps->len >= 2 && ps->p[0] == '*' && ps->p[1] == '}') {
        advance(ps, 2);
        if (ps->len > 0 && (*ps->p == ' ' || *ps->p == '\t')) {
            return parse_error(ps, brace, len0);  // {*} must be glued to its word
        }
        set_token(ps, ps->p, ps->p - 1, PT_EXPAND);
        return 0;
    }
    const char* start = ps->p;
    int depth = 1;
    bool quoted = false;
    while (ps->len > 0) {
        char c = *ps->p;
        if (c == '\\' && ps->len > 1 && ps->p[1] == '\\') {
            advance(ps, 2);
            continue;
        }
        if (c == '"' && ps->p[-1] != '\\') {
            quoted = !quoted;
        } else if (c == '\\') {
            if (ps->len > 1) advance(ps, 1);
        } else if (c == '{' && !quoted) {
            depth++;
        } else if (c == '}' && !quoted) {
            if (--depth == 0) {
                set_token(ps, start, ps->p - 1, PT_STR);
                advance(ps, 1);
                return 0;
            }
        }
        advance(ps, 1);
    }
    set_token(ps, start, ps->p - 1, PT_STR);  // no closing brace: the rest of the text
    return 0;
}

inline bool quote_escapable(char c) {
    switch (c) {
    case '$': case '"': case '{': case '}': case '[': case '(': case ')': case ']':
    case '\\': case ' ':
        return true;
    default:
        return false;
    }
}

// The characters a plain word piece has to look at: separators, quotes, the starts of
// substitutions and backslashes. Every other character simply belongs to the piece.
constexpr struct WordStops {
    bool stop[256] = {};
    constexpr WordStops() {
        for (const char* c = " \t\n\r;\"$[\\"; *c; c++) stop[(unsigned char)*c] = true;
    }
    constexpr bool operator[](unsigned char c) const { return stop[c]; }
} kWordStop;

// A plain word piece. The walk keeps the cursor, the count left and the quote state in
// locals and stores them back once, at the token's end.
int word_rule(dovekParser* ps, dovekTokenType prev) {
    if (!ps->insidequote && (prev == PT_SEP || prev == PT_EOL || prev == PT_STR ||
                             prev == PT_EXPAND || prev == PT_ESC)) {
        if (*ps->p == '{') return brace_rule(ps);
        if (*ps->p == '"') {
            ps->insidequote = 1;
            advance(ps, 1);
        }
    }
    const char* p = ps->p;
    int len = ps->len;
    bool quoted = ps->insidequote != 0;
    const char* start = p;
    auto finish = [&](const char* last) {
        ps->p = p;
        ps->len = len;
        ps->insidequote = quoted ? 1 : 0;
        set_token(ps, start, last, PT_ESC);
        return 0;
    };
    while (len > 0) {
        // Ordinary characters are passed over in a tight run.
        if (!kWordStop[(unsigned char)*p]) {
            p++;
            len--;
            continue;
        }
        char c = *p;
        if (!quoted && (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ';')) {
            break;
        }
        if (c == '"') {
            if (quoted) {
                quoted = false;
                // keeps a("k") whole
                const char* last = (len > 1 && p[1] == ')') ? p : p - 1;
                p++;
                len--;
                return finish(last);
            }
            quoted = true;  // a quote in mid-word turns quoting on
            p++;
            len--;
            continue;
        }
        if (c == '$' || c == '[') {
            if (len > 1 && p[1] == '"') {
                p++;  // an ordinary character before a quote
                len--;
                continue;
            }
            break;  // the evaluator substitutes from here
        }
        if (c == '\\' && len > 1) {
            char n = p[1];
            int step;
            if (quoted) {
                step = quote_escapable(n) ? 2 : 1;
            } else {
                step = 2;
                if (n == ' ' && len > 2) step = 3;
            }
            p += step;
            len -= step;
            continue;
        }
        p++;
        len--;
    }
    return finish(p - 1);
}

}  // namespace

void dovekInitParser(dovekParser* ps, const char* text) {
    ps->text = text;
    ps->p = text;
    size_t n = text ? strlen(text) : 0;
    ps->len = n > (size_t)INT_MAX ? INT_MAX : (int)n;
    ps->start = text;
    ps->end = text ? text - 1 : nullptr;
    ps->type = PT_EOL;
    ps->insidequote = 0;
    ps->has_subscript = 0;
    ps->sub_start = nullptr;
    ps->sub_end = nullptr;
    ps->sub_len = 0;
}

void dovekInitParserRange(dovekParser* ps, const char* text, int len) {
    dovekInitParser(ps, nullptr);
    ps->text = text;
    ps->p = text;
    ps->len = len;
    ps->start = text;
    ps->end = text - 1;
}

int dovekGetToken(dovekParser* ps) {
    dovekTokenType prev = ps->type;
    ps->has_subscript = 0;
    ps->sub_start = nullptr;
    ps->sub_end = nullptr;
    ps->sub_len = 0;
    for (;;) {
        if (ps->p == nullptr) {
            ps->start = nullptr;
            ps->end = nullptr;
            ps->type = PT_EOF;
            return 0;
        }
        if (ps->len <= 0) {
            ps->len = 0;
            set_token(ps, ps->p, ps->p - 1, (prev == PT_EOL || prev == PT_EOF) ? PT_EOF : PT_EOL);
            return 0;
        }
        char c = *ps->p;
        switch (c) {
        case ' ':
        case '\t':
        case '\r':
            if (ps->insidequote) return word_rule(ps, prev);
            sep_rule(ps, prev);
            return 0;
        case '\n':
        case ';':
            if (ps->insidequote) return word_rule(ps, prev);
            eol_rule(ps);
            return 0;
        case '#':
            if (prev == PT_EOL) {
                // A comment: skip to the next LF (not past it) and look again.
                const char* lf = (const char*)memchr(ps->p, '\n', (size_t)ps->len);
                advance(ps, lf ? (int)(lf - ps->p) : ps->len);
                continue;
            }
            return word_rule(ps, prev);
        case '$':
            return var_rule(ps);
        case '[':
            cmd_rule(ps);
            return 0;
        default:
            return word_rule(ps, prev);
        }
    }
}
