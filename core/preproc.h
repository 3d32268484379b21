// The macro preprocessor: the text-to-text rewrite every script from outside takes before the
// numeric-literal pass and the evaluator.
//
// The first pass removes comments ("/* ... */" and "#" words that are no directive), drops
// trailing blanks, translates backslash escapes, joins continued lines, runs the directives
// (#define, #undef, #ifdef, #ifndef, #if, #else, #endif, #exec, #echo, #exit, #deflist),
// replaces defined macro names and the inline macros (#__FILE__, #__DATE__, #__TIME__,
// #__USER__, #__HOST__, #__LINE__) and counts quotes and brackets. The second pass rewrites
// "[calc ...]", "{calc ...}", "[expr ...]" and "{expr ...}" into precedence-explicit forms.
// "#if" and "#exec" run in a private interpreter with the full command set, built for the run
// (with the option autoexec off meanwhile) and freed after it.
#pragma once
#include <string>

#include "core/dovek.h"

class KeyValueList;

// Answers of dovekPreprocessScript other than a length.
enum : int {
    DOVEK_PP_OPEN_IF = -1,        // #if/#ifdef/#ifndef without #endif, or a nested one
    DOVEK_PP_STRAY_ENDIF = -2,    // #endif without an open conditional
    DOVEK_PP_BAD_ESCAPE = -3,     // "\x" without a hexadecimal digit
    DOVEK_PP_QUOTES = -4,         // odd number of double quotes
    DOVEK_PP_BRACES = -5,         // brace balance not 0, or a stray "}"
    DOVEK_PP_BRACKETS = -6,       // square-bracket balance not 0
    DOVEK_PP_PARENS = -7,         // parenthesis balance not 0
    DOVEK_PP_FAILED = -8,         // the core stopped on an error it reported itself
    DOVEK_PP_UNHANDLED = -9,      // an error line was set and no other test failed
    DOVEK_PP_NULL = -10,          // no script text
    DOVEK_PP_EXIT = -12,          // #exit with text after it (the script holds the text before)
    DOVEK_PP_REWRITE = -13,       // the precedence rewriter refused a calc or expr text
};

// The driver. Preprocesses the heap text *script in place (a successful run frees it and
// stores a new heap text). callerName ("source", "load", "cli", or "" from host start-up) is
// not used. evaluate set: #if and #exec are evaluated. Answers the new length (at least 1),
// 0 for an empty script or an empty result, or one of the negative answers above after
// printing its messages on standard output (-12 and -13 are answered without further
// messages).
int dovekPreprocessScript(char** script, const char* callerName, unsigned short evaluate);

// The core: both passes. Every out-parameter may be NULL; all are zeroed first. Answers the
// new script text (also stored in *script, the old text freed), or NULL when the run stopped
// on an error that it reported (*script is then left as it was). An empty or NULL script
// answers at once without building the private interpreter.
//   braces, brackets, parens  net "{" - "}", "[" - "]", "(" - ")" outside double quotes
//   quotes                    double-quote characters seen
//   ifDepth                   #if depth left
//   openBraceLine             line of the innermost unclosed "{" (after a stray "}": of the
//                             last matched "{")
//   closeBraceLine            line of the last "}"
//   openBracketLine, closeBracketLine   lines of the last "[" and "]"
//   directiveLine             line of the last #else, #endif or #exit
//   lineCount                 line feeds passed
//   errorLine                 line count where an error was found (0: none)
//   badEscape                 1 after "\x" without a hexadecimal digit
//   exitCode                  -12 after #exit with text after it, -13 after a refused
//                             calc/expr rewrite, else 0
// Lines are 1-based line numbers of the input except lineCount and errorLine.
char* dovekPreprocess(char** script, int* braces, int* brackets, int* parens, int* quotes,
                      int* ifDepth, int* openBraceLine, int* closeBraceLine,
                      int* openBracketLine, int* closeBracketLine, int* directiveLine,
                      int* lineCount, int* errorLine, unsigned short* badEscape, int* exitCode,
                      unsigned short evaluate);

// Replaces macro names inside one text: *text (a heap text) is split into words at blank,
// tab, "{", "}", "[", "]", "(", ")", "'" and ";" (a double quote belongs to its word); each
// word that is a defined name becomes its value, the separators are kept. A non-empty result
// loses one leading and one trailing double quote and replaces *text (the old text is
// freed); an empty result leaves *text as it was. Answers *text.
char* dovekSubstituteMacros(char** text, KeyValueList& macros);

// The account name that #__USER__ shows ("" when there is none or it needs 25 characters or
// more); the command line's prompt shows it too.
std::string dovekUserName();
