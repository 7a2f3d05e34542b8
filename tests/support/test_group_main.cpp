/*
 * Keeps a table of test names and runners, filled before main starts, and runs the one test named
 * on the command line.
 */
#include "support/test_group.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Registrations run during static initialisation, in no fixed order between sources; a
// function-local map exists from its first use.
std::map<std::string, TestGroup::Runner>& tests() {
    static std::map<std::string, TestGroup::Runner> registered;
    return registered;
}

// "/src/tst_menu.cpp" becomes "menu".
std::string testName(const char* sourceFile) {
    std::string name = sourceFile;
    const size_t slash = name.find_last_of('/');
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    if (name.rfind("tst_", 0) == 0)
        name.erase(0, 4);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

} // namespace

bool TestGroup::add(const char* sourceFile, Runner runner) {
    // For a name already taken, the first runner stays and false is returned.
    return tests().emplace(testName(sourceFile), runner).second;
}

// <program> <test> [QtTest options...]: runs one test of the group with the options that follow its name.
int main(int argc, char* argv[]) {
    const auto found = argc > 1 ? tests().find(argv[1]) : tests().end();
    if (found == tests().end()) {
        std::fprintf(stderr, "usage: %s <test> [options]; its tests:\n", argc > 0 ? argv[0] : "tests");
        for (const auto& [name, runner] : tests())
            std::fprintf(stderr, "  %s\n", name.c_str());
        return 2;
    }
    // Drops the test's name: "prog menu -v2" reaches the runner as "prog -v2", with argc 2. The
    // closing null is not counted.
    std::vector<char*> arguments{argv[0]};
    for (int i = 2; i < argc; ++i)
        arguments.push_back(argv[i]);
    arguments.push_back(nullptr);
    return found->second(argc - 1, arguments.data());
}
