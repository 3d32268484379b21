// The expression engine: a left-to-right infix evaluator whose every step is an operator
// command run through the evaluator.
//
// The entry first runs the bracketed commands of the text and pastes their results in (the
// pasted characters are marked literal), checks the parentheses, then hands the text to the
// evaluator proper. The evaluator scans once from left to right with an operand stack, one
// pending operator and the operand being read. Operands that the expression wrote itself
// ("$x", "abc", "\"a b\"") reach operator commands as written, so the evaluator substitutes
// them exactly once; values (pasted results, results of earlier steps, functions and
// parenthesised parts) reach them as literal words and are never substituted again.
#include "core/expr.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/console.h"
#include "support/console.h"
#include "support/crtnum.h"
#include "support/strings.h"

namespace {

// Diagnostic numbers printed after "expr@".
constexpr long kDiagSubExpression = 2127;
constexpr long kDiagMissingUnary = 2128;
constexpr long kDiagMissingBinary = 2129;

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isOperandChar(char c) {
    return isLetter(c) || isDigit(c) || c == '.' || c == '$' || c == '_' || c == ':';
}
bool isOperatorChar(char c) { return c && strchr("~^+-/*%&|<>=!?,", c); }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Nesting of evaluations inside each other (parentheses, function arguments). It always
// returns to 0 when the outermost evaluation ends.
thread_local int t_nesting = 0;
struct NestingGuard {
    NestingGuard() { t_nesting++; }
    ~NestingGuard() { t_nesting--; }
};

// Position of the bracket closing the one at text[from], counting only open and close, or
// std::string::npos when the text ends first.
size_t matchingClose(const std::string& text, size_t from, char open, char close) {
    int depth = 0;
    for (size_t i = from; i < text.size(); i++) {
        if (text[i] == open) depth++;
        else if (text[i] == close) depth--;
        if (depth < 1) return i;
    }
    return std::string::npos;
}

// One operand on the stack. A value was computed (a step's result, a function's, a
// parenthesised part's) and is always passed literally. Any other operand is text of the
// expression; mask marks its characters that were pasted from a bracketed command's result.
struct Item {
    std::string text;
    std::string mask;  // one byte per character of text (not used for values)
    bool value = false;

    bool hasLiteral() const {
        for (char m : mask)
            if (m) return true;
        return false;
    }
};

// Temporary variables that carry literal words whose text cannot be written as a word;
// removed when the command that used them has run.
struct TempVars {
    dovekInterp* interp;
    std::vector<std::string> names;
    explicit TempVars(dovekInterp* i) : interp(i) {}
    ~TempVars() {
        for (auto& n : names) dovekUnsetVar(interp, n.c_str());
    }
};

// True when "{" + text + "}" is read back by the tokeniser as exactly this text: the
// closing brace must be the one that ends the word, and no "{*}" may form.
bool bracesKeep(const std::string& s) {
    if (s.size() >= 2 && s[0] == '*' && s[1] == '}') return false;
    int depth = 1;
    bool quoted = false;
    for (size_t i = 0; i < s.size(); i++) {
        char c = s[i];
        if (c == '\\' && i + 1 < s.size() && s[i + 1] == '\\') {
            i++;
            continue;
        }
        char prev = i > 0 ? s[i - 1] : '{';
        if (c == '"' && prev != '\\') {
            quoted = !quoted;
        } else if (c == '\\') {
            if (i + 1 >= s.size()) return false;  // it would take the closing brace
            i++;
        } else if (c == '{' && !quoted) {
            depth++;
        } else if (c == '}' && !quoted) {
            if (--depth == 0) return false;
        }
    }
    return depth == 1 && !quoted;
}

// A word that the evaluator reads back as exactly text, without substituting anything in
// it. Plain texts stay as they are, others are braced; a text that braces cannot carry goes
// through a temporary variable of the current frame. Answers false when that fails.
bool literalWord(dovekInterp* interp, const std::string& text, TempVars& temps,
                 std::string& out) {
    if (text.empty()) {
        out = "{}";
        return true;
    }
    if (text.find_first_of(" \t\r\n;[]{}$\"\\") == std::string::npos) {
        out = text;
        return true;
    }
    if (bracesKeep(text)) {
        out = "{" + text + "}";
        return true;
    }
    for (int n = 1; n < 1000000; n++) {
        std::string name = "_expr_literal_" + std::to_string(n);
        if (dovekVarExists(interp, name.c_str())) continue;
        bool used = false;
        for (auto& t : temps.names) used = used || t == name;
        if (used) continue;
        if (dovekSetVar(interp, name.c_str(), text.c_str()) != 0) return false;
        temps.names.push_back(name);
        out = "$" + name;
        return true;
    }
    return false;
}

// Length of the variable reference at s (which starts with "$"): "$name" with an optional
// "(subscript)", or "${...}". 0 when s holds no reference.
size_t referenceLength(const std::string& s) {
    if (s.size() < 2 || s[0] != '$') return 0;
    size_t i = 1;
    if (s[i] == '{') {
        size_t close = matchingClose(s, i, '{', '}');
        return close == std::string::npos ? 0 : close + 1;
    }
    while (i < s.size() && (isLetter(s[i]) || isDigit(s[i]) || s[i] == '_' || s[i] == '.' ||
                            s[i] == ':'))
        i++;
    if (i == 1) return 0;
    if (i < s.size() && s[i] == '(') {
        size_t close = matchingClose(s, i, '(', ')');
        if (close == std::string::npos) return 0;
        i = close + 1;
    }
    return i;
}

// The evaluator proper over one text.
class Infix {
public:
    Infix(dovekInterp* interp, dovekExprText e) : in_(interp) {
        text_.assign(e.text ? e.text : "", e.text ? e.len : 0);
        if (e.mask) mask_.assign(e.mask, e.len);
        else mask_.assign(text_.size(), '\0');
    }

    char* run(int* code);

private:
    dovekInterp* in_;
    std::string text_;
    std::string mask_;
    std::vector<Item> stack_;
    Item cur_;
    std::string pending_;
    int pendingArity_ = 0;
    size_t pendingBase_ = 0;  // operands stacked when the pending operator was read
    int code_ = 0;

    char at(size_t i) const { return i < text_.size() ? text_[i] : '\0'; }
    bool literal(size_t i) const { return i < mask_.size() && mask_[i]; }

    void append(Item& it, size_t from, size_t to) {
        it.text.append(text_, from, to - from);
        it.mask.append(mask_, from, to - from);
    }
    dovekExprText slice(size_t from, size_t to) const {
        return dovekExprText{text_.c_str() + from, mask_.c_str() + from, to - from};
    }

    char* fail(int code) {
        code_ = code;
        return nullptr;
    }
    bool push(Item it);
    bool pushValue(const char* text) {
        Item it;
        it.text = text ? text : "";
        it.value = true;
        return push(std::move(it));
    }
    Item pop() {
        Item it = std::move(stack_.back());
        stack_.pop_back();
        return it;
    }
    bool valueOf(const Item& it, std::string& out);
    bool substituteWord(const std::string& word, std::string& out);
    bool wordFor(const Item& it, TempVars& temps, std::string& out);
    bool runOperator(const std::string& op, const Item* a, const Item* b);
    char* ternary(size_t p);
    char* branch(size_t from, size_t to);
    char* finish();
    void missingOperand(int arity);
};

bool Infix::push(Item it) {
    if ((int)stack_.size() >= DOVEK_EXPR_STACK) {
        dovekSetErrorMsg(in_, "expr: Too many operands (more than %i) at level %i in %s\r\n",
                         DOVEK_EXPR_STACK, dovekFrameLevel(in_), dovekProcName(in_));
        code_ = DOVEK_ERROR;
        return false;
    }
    stack_.push_back(std::move(it));
    return true;
}

// The value of one word as the evaluator substitutes it for a command's argument. The word
// is read in words-only mode as the first word of a line, which is taken as it is.
bool Infix::substituteWord(const std::string& word, std::string& out) {
    int rc = dovekEval(in_, word.c_str(), 1, 0);
    if (rc != DOVEK_OK) {
        code_ = rc;
        return false;
    }
    out = dovekResultText(in_);
    return true;
}

// What an operand stands for where no operator command reads it: a value is itself; text
// of the expression with a "$" in it is substituted as a command's argument would be
// (pasted characters excepted); any other text stays as written.
bool Infix::valueOf(const Item& it, std::string& out) {
    if (it.value) {
        out = it.text;
        return true;
    }
    if (!it.hasLiteral()) {
        if (it.text.find('$') == std::string::npos) {
            out = it.text;
            return true;
        }
        return substituteWord(it.text, out);
    }
    // Pasted text: the expression's own pieces are substituted, the pasted ones kept; the
    // quotes of a quoted operand go, as the evaluator would remove them.
    size_t from = 0, to = it.text.size();
    if (to >= 2 && it.text[0] == '"' && it.text[to - 1] == '"') {
        from++;
        to--;
    }
    out.clear();
    size_t i = from;
    while (i < to) {
        bool lit = it.mask[i] != 0;
        size_t j = i;
        while (j < to && (it.mask[j] != 0) == lit) j++;
        std::string piece = it.text.substr(i, j - i);
        if (!lit && piece.find('$') != std::string::npos) {
            std::string v;
            if (!substituteWord("\"" + piece + "\"", v)) return false;
            out += v;
        } else {
            out += piece;
        }
        i = j;
    }
    return true;
}

// The word that carries an operand into an operator command.
bool Infix::wordFor(const Item& it, TempVars& temps, std::string& out) {
    if (!it.value && !it.hasLiteral()) {
        out = it.text;
        return true;
    }
    std::string v;
    if (!valueOf(it, v)) return false;
    if (literalWord(in_, v, temps, out)) return true;
    dovekSetErrorMsg(in_, "expr: Cannot pass the value '%.50s' at level %i in %s\r\n",
                     v.c_str(), dovekFrameLevel(in_), dovekProcName(in_));
    code_ = DOVEK_ERROR;
    return false;
}

// Runs "op a" or "op a b" through the evaluator and pushes its result. Codes error, exit
// and stop end the evaluation with that code.
bool Infix::runOperator(const std::string& op, const Item* a, const Item* b) {
    TempVars temps(in_);
    std::string cmd = op, w;
    for (const Item* it : {a, b}) {
        if (!it) continue;
        if (!wordFor(*it, temps, w)) return false;
        cmd += ' ';
        cmd += w;
    }
    int rc = dovekEval(in_, cmd.c_str());
    if (rc == DOVEK_ERROR || rc == DOVEK_EXIT || rc == DOVEK_STOP) {
        code_ = rc;
        return false;
    }
    std::string result = dovekResultText(in_);
    return pushValue(result.c_str());
}

void Infix::missingOperand(int arity) {
    if (arity == 1)
        dovekSetErrorMsg(in_, "expr@%li: Missing operand at '%s' (arity %li) in %s at level %i in %s\r\n",
                         kDiagMissingUnary, pending_.c_str(), 1L, dovekProcName(in_),
                         dovekFrameLevel(in_), dovekProcName(in_));
    else
        dovekSetErrorMsg(in_, "expr@%li: Missing operand at '%s' (arity %li) at level %i in %s\r\n",
                         kDiagMissingBinary, pending_.c_str(), (long)arity, dovekFrameLevel(in_),
                         dovekProcName(in_));
    code_ = 4;
}

// A ternary branch: a script, whose result is the evaluation's result. A branch that is
// only pasted text answers that text, and one that is a single variable reference answers
// the variable's value: data is never run as a command.
char* Infix::branch(size_t from, size_t to) {
    while (to > from && isBlank(text_[to - 1])) to--;
    if (to <= from) return strdup("");
    std::string b = text_.substr(from, to - from);
    bool allLiteral = true;
    for (size_t i = from; i < to; i++) allLiteral = allLiteral && literal(i);
    if (allLiteral) return strdup(b.c_str());
    bool anyLiteral = false;
    for (size_t i = from; i < to; i++) anyLiteral = anyLiteral || literal(i);
    std::string v;
    if (!anyLiteral && referenceLength(b) == b.size()) {
        if (!substituteWord(b, v)) return nullptr;
        return strdup(v.c_str());
    }
    int rc = dovekEval(in_, b.c_str());
    if (rc != DOVEK_OK && rc != DOVEK_RETURN) return fail(rc);
    return strdup(dovekResultText(in_));
}

char* Infix::ternary(size_t p) {
    Item condItem = pop();
    std::string cond;
    if (!valueOf(condItem, cond)) return nullptr;
    bool holds = crt_atoi64(cond.c_str()) != 0;
    while (isBlank(at(p))) p++;
    // The separating ":" (pasted text, "$::", quoted and braced text are passed over).
    size_t q = p;
    while (q < text_.size()) {
        char c = text_[q];
        if (literal(q)) {
            q++;
        } else if (c == '$' && at(q + 1) == ':' && at(q + 2) == ':') {
            q += 3;
        } else if (c == '"' || c == '{') {
            char end = c == '"' ? '"' : '}';
            q++;
            while (q < text_.size() && text_[q] != end) q++;
            if (q < text_.size()) q++;
        } else if (c == ':') {
            break;
        } else {
            q++;
        }
    }
    if (holds) return branch(p, q);
    if (q >= text_.size()) return strdup("");
    q++;
    while (isBlank(at(q))) q++;
    return branch(q, text_.size());
}

// End of the text: the pending operator takes its operands, or the operands are read.
char* Infix::finish() {
    if (!cur_.text.empty()) {
        if (!push(std::move(cur_))) return nullptr;
        cur_ = Item();
    }
    if (!pending_.empty()) {
        Item zero;
        zero.text = "0";
        zero.value = true;
        if (pendingArity_ == 1) {
            if (pending_ != ",") {
                if (!stack_.empty()) {
                    Item a = pop();
                    if (!runOperator(pending_, &a, nullptr)) return nullptr;
                } else if (pending_ == "+" || pending_ == "-") {
                    if (!runOperator(pending_, &zero, nullptr)) return nullptr;
                } else {
                    missingOperand(1);
                    return nullptr;
                }
            }
        } else if (pendingArity_ == 2 && stack_.size() >= 2) {
            Item b = pop();
            Item a = pop();
            if (!runOperator(pending_, &a, &b)) return nullptr;
        } else if (pendingArity_ == 2 && stack_.size() == 1 && pendingBase_ == 0 &&
                   (pending_ == "+" || pending_ == "-")) {
            Item a = pop();  // a leading sign: subtraction from zero (not "1 +")
            if (!runOperator(pending_, &zero, &a)) return nullptr;
        } else {
            missingOperand(pendingArity_);
            return nullptr;
        }
        pending_.clear();
    } else if (!stack_.empty()) {
        // A plain name on top stands for its variable's value when it has one.
        Item& top = stack_.back();
        if (!top.value && !top.hasLiteral() && top.text.find('$') == std::string::npos &&
            top.text[0] != '"') {
            dovekVar* v = dovekGetVar(in_, top.text.c_str(), -1);
            if (v && v->val && *v->val) {
                top.text = v->val;
                top.value = true;
            }
        }
    }
    if (stack_.empty()) return nullptr;
    std::string out, v;
    for (size_t i = 0; i < stack_.size(); i++) {
        if (!valueOf(stack_[i], v)) return nullptr;
        if (i) out += ' ';
        out += v;
    }
    return strdup(out.c_str());
}

char* Infix::run(int* code) {
    char* r = nullptr;
    code_ = 0;
    if (text_.empty()) {
        dovekSetErrorMsg(in_, "expr: Empty expression at level %i in %s\r\n", dovekFrameLevel(in_),
                         dovekProcName(in_));
        code_ = DOVEK_ERROR;
    } else if (t_nesting > DOVEK_EXPR_MAX_NESTING) {
        dovekSetErrorMsg(in_,
                         "expr: Expression nested too deeply (more than %i levels) at level %i "
                         "in %s\r\n",
                         DOVEK_EXPR_MAX_NESTING, dovekFrameLevel(in_), dovekProcName(in_));
        code_ = DOVEK_ERROR;
    } else {
        size_t p = 0;
        bool ok = true;
        while (ok && p < text_.size()) {
            char c = text_[p];
            // A pending "?" with its condition: a branch's result ends the evaluation.
            if (pending_ == "?" && !stack_.empty()) {
                r = ternary(p);
                ok = false;
                break;
            }
            // A quoted operand, copied with its quotes.
            if (cur_.text.empty() && c == '"') {
                size_t q = p + 1;
                while (q < text_.size() && text_[q] != '"') q++;
                size_t end = q < text_.size() ? q + 1 : q;
                append(cur_, p, end);
                p = end;
                continue;
            }
            // Operand characters; "${...}" is taken whole.
            if (isOperandChar(c)) {
                size_t end = p + 1;
                if (c == '$' && at(p + 1) == '{') {
                    size_t close = matchingClose(text_, p + 1, '{', '}');
                    end = close == std::string::npos ? text_.size() : close + 1;
                }
                append(cur_, p, end);
                p = end;
                continue;
            }
            // Any other character ends the operand being read.
            if (!cur_.text.empty()) {
                if (isLetter(cur_.text[0]) && c == '(') {
                    if (!dovekIsFunct(cur_.text.c_str())) {
                        dovekSetErrorMsg(in_, "expr: Unknown function '%s' at level %i in %s\r\n",
                                         cur_.text.c_str(), dovekFrameLevel(in_), dovekProcName(in_));
                        code_ = DOVEK_ERROR;
                        ok = false;
                        break;
                    }
                    size_t pos = p;
                    int fc = 0;
                    char* v = dovekEvalFunctText(in_, cur_.text.c_str(), slice(0, text_.size()),
                                                 &pos, &fc);
                    if (!v) {
                        code_ = fc ? fc : DOVEK_ERROR;
                        ok = false;
                        break;
                    }
                    cur_ = Item();
                    ok = pushValue(v);
                    free(v);
                    p = pos + 1;
                    continue;
                }
                if (cur_.text[0] == '$' && c == '(' && !literal(p)) {
                    // An array element: the subscript belongs to the reference.
                    size_t close = matchingClose(text_, p, '(', ')');
                    if (close != std::string::npos) {
                        append(cur_, p, close + 1);
                        p = close + 1;
                        continue;
                    }
                }
                ok = push(std::move(cur_));
                cur_ = Item();
                if (!ok) break;
            } else if (c == '}') {
                Item empty;
                empty.text = "{}";
                empty.mask.assign(2, '\0');
                if (!(ok = push(std::move(empty)))) break;
            }
            // A negative literal where an operand is due.
            if (c == '-' && at(p + 1) != '(' && (stack_.empty() || !pending_.empty()) &&
                stack_.size() < 2) {
                size_t q = p + 1;
                while (q < text_.size() && text_[q] &&
                       strchr("0123456789.$abcdefghijklmnopqrstuvwxyz_", text_[q]))
                    q++;
                if (q > p + 1) {
                    Item it;
                    append(it, p, q);
                    if (!(ok = push(std::move(it)))) break;
                    p = q;
                    continue;
                }
            }
            // The pending operator takes its operands once they are there.
            if (!pending_.empty()) {
                if (pendingArity_ == 1) {
                    if (pending_ == ",") {
                        pending_.clear();
                    } else if (!stack_.empty()) {
                        Item a = pop();
                        if (!(ok = runOperator(pending_, &a, nullptr))) break;
                        pending_.clear();
                    }
                } else if (pendingArity_ == 2 && stack_.size() >= 2) {
                    Item b = pop();
                    Item a = pop();
                    if (!(ok = runOperator(pending_, &a, &b))) break;
                    pending_.clear();
                }
            }
            // An operator.
            if (pending_.empty()) {
                char op[4];
                int len = 0;
                const char* at = dovekNextOperator(text_.c_str() + p, op, &len);
                if (at) {
                    int arity = dovekOperatorArity(op);
                    if (arity < 1 || arity > 3) {
                        dovekSetErrorMsg(in_, "expr: Unhandled operator '%s' arity '%i' at level %i in %s\r\n",
                                         op, arity, dovekFrameLevel(in_), dovekProcName(in_));
                        code_ = 3;
                        ok = false;
                        break;
                    }
                    pending_ = op;
                    pendingArity_ = arity;
                    pendingBase_ = stack_.size();
                    p = (size_t)(at - text_.c_str()) + (size_t)len;
                    continue;
                }
            }
            // A parenthesised part: evaluated on its own, its value pushed.
            if (c == '(') {
                size_t close = matchingClose(text_, p, '(', ')');
                if (close != std::string::npos) {
                    int sc = 0;
                    char* v = dovekEvalInfixText(in_, slice(p + 1, close), &sc);
                    if (sc) {
                        free(v);
                        code_ = sc;
                        ok = false;
                        break;
                    }
                    if (v) ok = pushValue(v);
                    free(v);
                    if (!ok) break;
                    p = close + 1;
                    continue;
                }
            }
            p++;
        }
        if (ok) r = finish();
    }
    if (code_ && r) {
        free(r);
        r = nullptr;
    }
    if (code) *code = code_;
    return r;
}

// Diagnostic for an unbalanced text, printed only while debugging or verbose is on.
void reportParentheses(const std::string& text, int open, int close) {
    if (!_global_debug && !_option_verbose) return;
    int diff = open > close ? open - close : close - open;
    ConsolePrintf("expr: bracket mismatch: '%s' - %i too many ", text.c_str(), diff);
    ConsolePrintf("%s", open > close ? "(\n" : ")\n");
}

}  // namespace

// ---------------------------------------------------------------------------------------

const char* dovekNextOperator(const char* text, char* op, int* length) {
    if (length) *length = 0;
    if (op) op[0] = 0;
    if (!text) return nullptr;
    while (isBlank(*text)) text++;
    char c = text[0];
    char n = c ? text[1] : 0;
    char buf[4] = {0, 0, 0, 0};
    int len = 0;
    if (isOperatorChar(c)) {
        if (c == '*' && n == '*') {
            buf[0] = '*', buf[1] = '*', len = 2;
        } else if ((c == '/' || c == '%' || c == '*') && n == '=') {
            buf[0] = c, buf[1] = '=', len = 2;
        } else if (!n || !strchr("+-&|<>=*", n)) {
            buf[0] = c, len = 1;
        } else if ((c == '+' && n == '-') || (c == '-' && n == '+')) {
            buf[0] = '-', len = 2;
        } else if (n == '-') {
            buf[0] = c, len = 1;
        } else if (c == '+' && n == '+') {
            buf[0] = '+', len = 1;
        } else {
            buf[0] = c, buf[1] = n, len = 2;
        }
    } else {
        static const char* const words[] = {"eq", "ne", "gt", "ge", "lt", "le"};
        for (const char* w : words) {
            if (c == w[0] && n && lowchar(n) == w[1] && isBlank(text[2])) {
                buf[0] = c, buf[1] = n, len = 2;
                break;
            }
        }
        if (!len) return nullptr;
    }
    if (op) memcpy(op, buf, 3);
    if (length) *length = len;
    return text;
}

int dovekOperatorArity(const char* op) {
    if (!op) return 0;
    while (isBlank(*op)) op++;
    char c = op[0];
    if (!c) return 0;
    char n = op[1];
    if (strchr("-^+/*%&|<>=!", c)) {
        if (n == '*') return 2;
        if (n == '+') return 1;
        if (c == '!' && n != '=') return 1;
        return 2;
    }
    if (c == ',' || c == '~') return 1;
    if (c == '?') return 3;
    static const char* const words[] = {"eq", "ne", "gt", "ge", "lt", "le"};
    for (const char* w : words)
        if (c == w[0] && n && lowchar(n) == w[1] && (!op[2] || isBlank(op[2]))) return 2;
    return 0;
}

char* dovekEvalInfixText(dovekInterp* interp, dovekExprText expr, int* code) {
    if (code) *code = 0;
    if (!interp) {
        if (code) *code = DOVEK_ERROR;
        return nullptr;
    }
    NestingGuard nesting;
    Infix infix(interp, expr);
    return infix.run(code);
}

char* dovekEvalInfix(dovekInterp* interp, const char** text, int* code) {
    const char* t = text && *text ? *text : "";
    return dovekEvalInfixText(interp, dovekExprText{t, nullptr, strlen(t)}, code);
}

int dovekEvalExpression(dovekInterp* interp, const char* text, char** out) {
    if (!out || *out)
        plat::fatal_exit("Assertion failed: ptr == NULL, file core/expr.cpp\r\n"
                         "\r\nabnormal program termination\r\n");
    if (!interp) return DOVEK_ERROR;
    if (!text || !*text) return interp->nested_code;
    // A new expression starts from a clean code: an earlier command's code is not this one's.
    interp->nested_code = 0;

    // Bracketed commands run first; their results are pasted in and marked literal. A
    // braced group is copied without its opening brace and without running anything in it.
    std::string src = text, buf, mask;
    char prev = 0;
    bool afterGroup = false;
    for (size_t i = 0; i < src.size();) {
        char c = src[i];
        if (afterGroup) {
            afterGroup = false;
            if (c != '[') {
                buf += c;
                mask += '\0';
                prev = c;
                i++;
                continue;
            }
        }
        if (c == '{' && prev != '\\' && prev != '$') {
            size_t close = matchingClose(src, i, '{', '}');
            size_t end = close == std::string::npos ? src.size() : close + 1;
            buf.append(src, i + 1, end - i - 1);
            mask.append(end - i - 1, '\0');
            prev = src[end - 1];
            afterGroup = close != std::string::npos;
            i = end;
            continue;
        }
        if (c == '[' && prev != '\\') {
            size_t close = matchingClose(src, i, '[', ']');
            if (close == std::string::npos || close == i + 1) {
                buf += ' ';
                mask += '\0';
                prev = c;
                i++;
                continue;
            }
            std::string inner = src.substr(i + 1, close - i - 1);
            int rc = dovekEval(interp, inner.c_str(), 0, 0);
            bool nested = inner.find('[') != std::string::npos;
            bool failed = rc != DOVEK_OK && rc != DOVEK_RETURN && rc != DOVEK_CONTINUE;
            if (!nested || failed) interp->nested_code = rc;
            if (failed) {
                dovekSetErrorMsg(interp, "expr@%li: Code %i (%s) returned from sub-expression '%s'\r\n",
                                 kDiagSubExpression, rc, dovekResultName(interp, rc),
                                 inner.c_str());
                return rc;
            }
            const char* res = dovekResultText(interp);
            if (!nested || ((rc == DOVEK_OK || rc == DOVEK_CONTINUE) && *res)) {
                size_t n = strlen(res);
                buf.append(res, n);
                mask.append(n, '\1');
            }
            buf += ' ';
            mask += '\0';
            prev = ']';
            i = close + 1;
            continue;
        }
        buf += c;
        mask += '\0';
        prev = c;
        i++;
    }

    int open = 0, closeCount = 0;
    for (char c : buf) {
        if (c == '(') open++;
        else if (c == ')') closeCount++;
    }
    if (open != closeCount) {
        reportParentheses(buf, open, closeCount);
        interp->nested_code = DOVEK_ERROR;
        return DOVEK_ERROR;
    }

    int code = 0;
    char* value =
        dovekEvalInfixText(interp, dovekExprText{buf.c_str(), mask.c_str(), buf.size()}, &code);
    if (code != 0) {
        free(value);
        value = nullptr;
        interp->nested_code = DOVEK_ERROR;
    } else if (!value && interp->nested_code == 0) {
        interp->nested_code = DOVEK_ERROR;
    }
    *out = value;
    return interp->nested_code;
}
