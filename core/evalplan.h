// Evaluation plans: a text that is evaluated again and again (a loop body, a condition, a
// procedure body, a bracketed command inside one of them) is cut into tokens once, and the
// evaluator then walks the plan instead of tokenising the text on every run.
//
// A plan is a list of steps, each standing for one token the evaluator would act on: a
// literal piece of a word, a plain variable read, a bracketed command, the dispatch of an
// assembled command, the end of the text. Whatever the plan cannot stand for (an array
// element, an indirect reference, {*}, a parse error, any other token) ends it with a step
// that hands the rest of the text to the ordinary evaluator, from the very parser state the
// tokeniser would have reached there. The token sequence of such a text depends on its
// characters alone, so a plan made from a copy of the text holds for any text equal to it.
//
// Plans are kept per thread in a small cache keyed by the text's address and length. A
// plan is handed out only after its copy of the text compared equal to the text, so a text
// changed between runs, or another text at the same address, is never run from a stale
// plan. A text is planned only the second time it is met in a row (most texts run once).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Where the tokeniser stands between two tokens, and what the evaluator has assembled
// there: enough to carry on with the ordinary evaluator from that point.
struct dovekPlanResume {
    int off = 0;          // cursor, as an offset into the text
    int len = 0;          // characters left from the cursor
    int type = 0;         // the parser's last token type
    int insidequote = 0;  // the parser's quote state
    int prevtype = 0;     // the evaluator's last token type
    int argc = 0;         // words assembled for the command in progress
};

enum dovekPlanStepKind : uint8_t {
    PLAN_LIT,       // a literal word piece: the characters off..off+len
    PLAN_VAR,       // a plain variable read: the name at names + name; token at off
    PLAN_CMD,       // a bracketed command: the characters off..off+len
    PLAN_DISPATCH,  // end of a command with words: run it
    PLAN_END,       // end of the text
    PLAN_LIVE       // the rest is evaluated live from `at`
};

struct dovekPlanStep {
    dovekPlanStepKind kind = PLAN_END;
    bool fresh = false;  // the piece starts a new word (else it is added to the last one)
    bool tag = false;    // a new command begins at this token: clear the dict tag first
    int off = 0;
    int len = 0;
    int name = 0;
    dovekPlanResume at;  // after the step's token (before it, for PLAN_LIVE)
};

struct dovekPlan {
    int refs = 0;
    std::string text;   // the text the plan was made from
    std::string names;  // the variable names read, each ended by a NUL
    std::vector<dovekPlanStep> steps;
};

// Builds the plan of the len characters at text (len >= 1).
dovekPlan* dovekMakePlan(const char* text, int len);

// A counted hold on a plan, released when it goes out of scope.
class dovekPlanRef {
 public:
    dovekPlanRef() = default;
    explicit dovekPlanRef(dovekPlan* p) : p_(p) {
        if (p_) p_->refs++;
    }
    dovekPlanRef(const dovekPlanRef&) = delete;
    dovekPlanRef& operator=(const dovekPlanRef&) = delete;
    ~dovekPlanRef() { release(p_); }
    const dovekPlan* get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    static void release(dovekPlan* p) {
        if (p && --p->refs == 0) delete p;
    }

 private:
    dovekPlan* p_ = nullptr;
};

// The plan for the len characters at text, or nullptr when the text is to be evaluated
// live this time (met for the first time, too long, or evicted).
dovekPlan* dovekPlanFor(const char* text, int len);

// How many evaluations of this thread ran from a plan (for the tests).
extern thread_local unsigned long long dovekPlanRunCount;
inline unsigned long long dovekPlanRuns() { return dovekPlanRunCount; }

// Plans on or off for the evaluations of this thread (on from the start). With plans off
// every text is tokenised as it runs: the tests compare the two ways.
extern thread_local bool dovekPlansOn;
