// The tokeniser: cuts a script text into tokens for the evaluator. It works in place over
// the caller's text: a token is a pair of positions into it plus a type; nothing is copied,
// allocated or unescaped here. Several pieces of one word arrive as consecutive tokens with
// no separator between them (`a$b[c]` is a plain piece, a variable and a command); the
// evaluator joins them. The text must stay unchanged while it is tokenised.
#pragma once

enum dovekTokenType {
    PT_ESC = 0,      // plain word piece; may hold backslash escapes (kept as written)
    PT_STR = 1,      // braced word (braces stripped), or a lone "$"
    PT_CMD = 2,      // text inside [ ] (brackets stripped)
    PT_VAR = 3,      // variable reference (without the "$"; see dovekGetToken)
    PT_SEP = 4,      // word separator
    PT_EOL = 5,      // end of a command
    PT_EOF = 6,      // end of the text
    PT_FLOAT = 7,    // named, never produced
    PT_NONE = 8,     // named, never produced
    PT_EXPAND = 9,   // the {*} marker (empty token; the cursor stands right after "{*}")
    PT_UNKNOWN = 10  // named, never produced
};

// The tokeniser record, held by the caller.
struct dovekParser {
    const char* text;     // the whole text
    const char* p;        // cursor
    int len;              // characters left from the cursor (inclusive) to the end of the text
    const char* start;    // first character of the current token
    const char* end;      // last character of the current token (start - 1 when empty)
    dovekTokenType type;  // type of the current token; PT_EOL before the first token
    int insidequote;      // 1 while the cursor is inside a double-quoted word
    int has_subscript;    // 1 when the current PT_VAR token carries a subscript in ( )
    const char* sub_start;  // first character inside the parentheses
    const char* sub_end;    // last character inside the parentheses
    int sub_len;            // number of characters inside the parentheses
};

// Sets the record up over text (NULL is allowed: the first token is then PT_EOF).
void dovekInitParser(dovekParser* parser, const char* text);
// Sets the record up over the len characters at text (a whole text, or the inside of a
// bracketed command within one); no terminator is needed at text + len.
void dovekInitParserRange(dovekParser* parser, const char* text, int len);

// Reads the next token: sets start, end, type (and the subscript fields for PT_VAR) and moves
// the cursor past it. Answers 0, or 1 for a parse error: "$(" or "$)", an unterminated "${",
// or "{*}" followed by a blank or tab. After a parse error start points at the construct
// that failed (its "$" or "{"), end is start - 1 and the cursor is left there.
//
// Token texts (start..end):
//   PT_VAR  the name, e.g. `x`, `::g`, `a.b` for $x, $::g, $a.b; `$name` for $$name (an
//           indirect reference); `{...}` braces included for ${...}. With a subscript the
//           token is only the name; sub_start..sub_end span the text inside the parentheses.
//   PT_STR  the text inside the braces, or the lone "$".
//   PT_CMD  the text inside the brackets.
//   PT_ESC  the raw piece (backslashes kept; a closing quote kept only before ")").
int dovekGetToken(dovekParser* parser);

// Number of characters of the token (0 for an empty one).
inline int dovekTokenLength(const dovekParser* parser) {
    return parser->end >= parser->start ? (int)(parser->end - parser->start + 1) : 0;
}

// Moves the cursor forward by n characters (at most to the end of the text), keeping len in
// step. For callers that consume text after a token themselves (a struct field after an
// array element's ")").
inline void dovekParserAdvance(dovekParser* parser, int n) {
    if (n <= 0 || !parser->p) return;
    if (n > parser->len) n = parser->len;
    parser->p += n;
    parser->len -= n;
}
