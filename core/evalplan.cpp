// Evaluation plans and their per-thread cache; see evalplan.h.
#include "core/evalplan.h"

#include <cstring>

#include "core/parser.h"

namespace {

dovekPlanResume resumeAt(const dovekParser& p, const char* base, int prevtype, int argc) {
    dovekPlanResume r;
    r.off = (int)(p.p - base);
    r.len = p.len;
    r.type = p.type;
    r.insidequote = p.insidequote;
    r.prevtype = prevtype;
    r.argc = argc;
    return r;
}

// ---------------------------------------------------------------------------------------
// The cache: 32 sets of two slots, least recently used out.

constexpr int kSets = 32;
constexpr int kMaxText = 4096;

// Eight characters from each end of the text, with its length: two different texts met at
// one address (a reused word buffer) almost always differ here, so they take separate
// slots instead of displacing each other's plan.
uint64_t fingerprint(const char* text, int len) {
    uint64_t a = 0, b = 0;
    if (len >= 8) {
        memcpy(&a, text, 8);
        memcpy(&b, text + len - 8, 8);
    } else {
        memcpy(&a, text, (size_t)len);
    }
    return a ^ (b * 0x9E3779B97F4A7C15ull) ^ (uint64_t)len;
}

struct Slot {
    const char* key = nullptr;
    int len = 0;
    uint64_t print = 0;
    dovekPlan* plan = nullptr;  // nullptr: met once, not planned yet
    unsigned stamp = 0;
};

struct Cache {
    Slot slots[kSets][2];
    unsigned clock = 0;
    ~Cache() {
        for (auto& set : slots)
            for (Slot& s : set) dovekPlanRef::release(s.plan);
    }
};

thread_local Cache t_cache;

}  // namespace

dovekPlan* dovekMakePlan(const char* text, int len) {
    dovekPlan* plan = new dovekPlan;
    plan->refs = 0;
    plan->text.assign(text, (size_t)len);
    const char* base = plan->text.data();
    dovekParser p;
    dovekInitParserRange(&p, base, len);
    // The evaluator's own walk over the tokens, with wordsOnly and keepVars off: the word
    // count and the last token type are all it keeps from one token to the next, and both
    // follow from the text alone.
    int prevtype = PT_EOL;
    int argc = 0;
    auto live = [&](const dovekPlanResume& before) {
        dovekPlanStep s;
        s.kind = PLAN_LIVE;
        s.at = before;
        plan->steps.push_back(s);
    };
    for (;;) {
        dovekPlanResume before = resumeAt(p, base, prevtype, argc);
        if (dovekGetToken(&p)) {
            live(before);  // the ordinary evaluator reports the parse error
            break;
        }
        int type = p.type;
        if (type == PT_EOF) {
            dovekPlanStep s;
            s.kind = PLAN_END;
            plan->steps.push_back(s);
            break;
        }
        bool tag = prevtype == PT_EOL && argc == 0 && type != PT_EOL;
        if (type == PT_EXPAND) {
            live(before);
            break;
        }
        if (type == PT_SEP) {
            if (tag) {  // never met: after an end of command, blanks belong to that end
                live(before);
                break;
            }
            prevtype = PT_SEP;
            continue;
        }
        if (type == PT_EOL) {
            prevtype = PT_EOL;
            if (argc == 0) continue;
            argc = 0;
            dovekPlanStep s;
            s.kind = PLAN_DISPATCH;
            s.at = resumeAt(p, base, prevtype, argc);
            plan->steps.push_back(s);
            continue;
        }
        int n = dovekTokenLength(&p);
        dovekPlanStep s;
        s.off = n > 0 ? (int)(p.start - base) : 0;
        s.len = n > 0 ? n : 0;
        if (type == PT_ESC || type == PT_STR) {
            s.kind = PLAN_LIT;
        } else if (type == PT_CMD) {
            s.kind = PLAN_CMD;
        } else if (type == PT_VAR && n > 0 && !p.has_subscript && p.start[0] != '$' &&
                   p.start[0] != '{') {
            s.kind = PLAN_VAR;
            s.name = (int)plan->names.size();
            plan->names.append(p.start, (size_t)n);
            plan->names.push_back('\0');
        } else {
            live(before);
            break;
        }
        s.tag = tag;
        s.fresh = prevtype == PT_SEP || prevtype == PT_EOL || argc == 0;
        if (s.fresh) argc++;
        prevtype = type;
        s.at = resumeAt(p, base, prevtype, argc);
        plan->steps.push_back(s);
    }
    plan->steps.shrink_to_fit();
    return plan;
}

dovekPlan* dovekPlanFor(const char* text, int len) {
    if (!text || len < 1 || len > kMaxText) return nullptr;
    Cache& c = t_cache;
    uint64_t print = fingerprint(text, len);
    uint64_t h = ((uint64_t)(uintptr_t)text ^ print) * 0x9E3779B97F4A7C15ull;
    Slot* set = c.slots[h >> 59];  // the top five bits: one of 32 sets
    unsigned now = ++c.clock;
    for (int w = 0; w < 2; w++) {
        Slot& s = set[w];
        if (s.key != text || s.len != len || s.print != print) continue;
        s.stamp = now;
        if (s.plan && memcmp(s.plan->text.data(), text, (size_t)len) != 0) {
            // The same place holds other characters now: planned again when met again.
            dovekPlanRef::release(s.plan);
            s.plan = nullptr;
            return nullptr;
        }
        if (!s.plan) {
            s.plan = dovekMakePlan(text, len);
            s.plan->refs = 1;  // the slot's hold
        }
        return s.plan;
    }
    Slot& out = set[0].stamp <= set[1].stamp ? set[0] : set[1];
    dovekPlanRef::release(out.plan);
    out.key = text;
    out.len = len;
    out.print = print;
    out.plan = nullptr;
    out.stamp = now;
    return nullptr;
}


