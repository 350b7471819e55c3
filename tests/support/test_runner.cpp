// main() of the grouped test programs: `tests_<folder> <test name> <TestClass> [QtTest options]`
// runs one registered test class, under the test's own name as the program name, so that what Qt
// derives from it (the application name, its settings and data paths) stays apart between tests
// run side by side.
#include "grouped_test_main.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace kavenda::test {

static std::map<std::string, TestMain> &registry()
{
    static std::map<std::string, TestMain> tests;
    return tests;
}

int registerTestMain(const char *className, TestMain main)
{
    if (!registry().emplace(className, main).second) {
        std::fprintf(stderr, "test class %s is registered twice\n", className);
        std::abort();
    }
    return 0;
}

} // namespace kavenda::test

int main(int argc, char *argv[])
{
    const auto &tests = kavenda::test::registry();
    const auto usage = [&] {
        std::fprintf(stderr, "usage: %s <test name> <test class> [QtTest options]\ntest classes:\n", argv[0]);
        for (const auto &entry : tests)
            std::fprintf(stderr, "  %s\n", entry.first.c_str());
        return 2;
    };
    if (argc < 3)
        return usage();
    const auto found = tests.find(argv[2]);
    if (found == tests.end())
        return usage();

    // argv[0] becomes <program folder>/<test name>; the QtTest options follow it.
    std::string program = argv[0];
    const auto slash = program.rfind('/');
    program = (slash == std::string::npos ? std::string() : program.substr(0, slash + 1)) + argv[1];
    std::vector<char *> args;
    args.push_back(program.data());
    for (int i = 3; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    return found->second(int(args.size()) - 1, args.data());
}
