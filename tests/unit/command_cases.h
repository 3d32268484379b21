// Tables of command cases: a script, the result and code it must give and the start of the
// message it must print.
#pragma once
#include <string>

#include "harness.h"

namespace dovektest {

struct CommandCase {
    const char* script;
    const char* result;
    int code;
    const char* message;  // start of the printed text; "" checks nothing
};

// Runs each case in the interpreter. checkFailedResult: compare the result of failing cases
// as well (else only of succeeding ones).
inline void runCommandCases(Interp& in, const CommandCase* cases, size_t n,
                            bool checkFailedResult) {
    for (size_t i = 0; i < n; i++) {
        const CommandCase& c = cases[i];
        ScriptRun r = in.evalCaptured(c.script);
        EXPECT_EQ(c.code, r.code) << c.script << ": " << r.out;
        if (c.code == 0 || checkFailedResult) {
            EXPECT_EQ(c.result, r.result) << c.script;
        }
        if (*c.message) {
            EXPECT_EQ(0u, r.out.find(c.message)) << c.script << ": " << r.out;
        }
    }
}

}  // namespace dovektest
