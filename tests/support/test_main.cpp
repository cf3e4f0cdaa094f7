// The main of every test program: GoogleTest's, with the leak check run as
// soon as the tests are done, and the verdict of each case kept in a folder
// when the test command runs a whole shard of cases in one process.
//
// The sanitizer's own check runs last at exit, after the OpenGL driver's and
// the other libraries' exit handlers have begun stopping their threads; its
// tracer then reads the stack of a thread that is going away and dies ("Tracer
// caught signal 11") now and then on a loaded machine, although the test
// passed. Here the libraries' threads are still parked, so the check sees
// the same memory without the exit handlers' race. (The tracer has still died
// once in a long run of an OpenGL test; that cause is not found yet.) The
// check runs once: the one at exit is skipped.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_TEST_LEAK_CHECK 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QV_TEST_LEAK_CHECK 1
#endif
#ifdef QV_TEST_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// With QV_TEST_RESULTS naming a folder (tests/support/run_shard.sh), each case
// leaves NAME.passed, NAME.skipped or NAME.failed there (the failures' texts in
// it; '/' in a name becomes '%'), the case running now is named in .running,
// and .finished is written once the leak check has passed. ctest's per-case
// tests read these (tests/support/run_case.sh).
class ShardResults : public testing::EmptyTestEventListener {
public:
    explicit ShardResults(std::filesystem::path folder) : folder_(std::move(folder)) {}

    void OnTestStart(const testing::TestInfo& info) override {
        std::ofstream(folder_ / ".running", std::ios::trunc) << name_of(info) << '\n';
    }

    void OnTestEnd(const testing::TestInfo& info) override {
        const testing::TestResult& result = *info.result();
        const char* verdict = result.Failed() ? ".failed" : result.Skipped() ? ".skipped" : ".passed";
        std::ofstream out(folder_ / (file_of(info) + verdict), std::ios::trunc);
        for (int i = 0; i < result.total_part_count(); ++i) {
            const testing::TestPartResult& part = result.GetTestPartResult(i);
            if (part.failed() || part.skipped())
                out << (part.file_name() ? part.file_name() : "(unknown file)") << ':' << part.line_number()
                    << ": " << (part.failed() ? "Failure" : "Skipped") << '\n'
                    << part.message() << '\n';
        }
        out.close();
        std::filesystem::remove(folder_ / ".running");
    }

    void finished() const { std::ofstream(folder_ / ".finished", std::ios::trunc) << "finished\n"; }

private:
    static std::string name_of(const testing::TestInfo& info) {
        return std::string(info.test_suite_name()) + "." + info.name();
    }
    static std::string file_of(const testing::TestInfo& info) {
        std::string name = name_of(info);
        for (char& c : name)
            if (c == '/') c = '%';
        return name;
    }

    std::filesystem::path folder_;
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleMock(&argc, argv);
    ShardResults* results = nullptr;
    if (const char* folder = std::getenv("QV_TEST_RESULTS"); folder && *folder) {
        results = new ShardResults(folder);
        testing::UnitTest::GetInstance()->listeners().Append(results);  // owned by GoogleTest
    }
    const int result = RUN_ALL_TESTS();
#ifdef QV_TEST_LEAK_CHECK
    __lsan_do_leak_check();
#endif
    if (results) results->finished();
    return result;
}
