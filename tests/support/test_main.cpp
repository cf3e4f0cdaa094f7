// The main of every test program: GoogleTest's, with the leak check run as
// soon as the tests are done.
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

int main(int argc, char** argv) {
    testing::InitGoogleMock(&argc, argv);
    const int result = RUN_ALL_TESTS();
#ifdef QV_TEST_LEAK_CHECK
    __lsan_do_leak_check();
#endif
    return result;
}
