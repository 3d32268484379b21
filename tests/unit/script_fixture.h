// A fixture with every built-in command that runs scripts with the console captured and
// keeps the code and the printed text of the last run.
#pragma once
#include <string>

#include "harness.h"

namespace dovektest {

class ScriptTest : public CommandsTest {
protected:
    int code = -1;
    std::string out;
    std::string run(const std::string& script) {
        Capture cap;
        code = eval(script.c_str());
        out = cap.text();
        return result();
    }
    // Runs script and expects it to fail with message (and, when given, the result res).
    void fails(const std::string& script, const std::string& message,
               const char* res = nullptr) {
        std::string r = run(script);
        EXPECT_EQ(1, code) << script;
        EXPECT_EQ(message, errorMsg()) << script;
        if (res) {
            EXPECT_EQ(res, r) << script;
        }
    }
};

}  // namespace dovektest
