// qvmaster [--port N] [--period SECONDS]
//
// The master server of the server lists (UDP, port 3007 unless given):
// keeps each advertised server by its address and game port until three
// heartbeat periods (5 s unless given) pass without a heartbeat, and answers
// list requests with the servers that pass their filter. Every answer goes
// to the asker only; one address may register at most 16 servers and send
// at most 50 datagrams a second. One line on standard output for each
// registration, removal and expiry. SIGINT or SIGTERM ends it.
//
// Exit codes: 0 ended by a signal, 1 bad command line, 2 the port cannot be
// bound.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

volatile std::sig_atomic_t qvmaster_stop = 0;

void qvmaster_on_signal(int) { qvmaster_stop = 1; }

int qvmaster_usage() {
    std::fprintf(stderr, "usage: qvmaster [--port N] [--period SECONDS]\n");
    return 1;
}

bool qvmaster_number(const char* text, long low, long high, long& out) {
    char* end = nullptr;
    out = std::strtol(text, &end, 10);
    return end != text && *end == 0 && out >= low && out <= high;
}

}  // namespace

int main(int argc, char** argv) {
    long port = platform::ms_default_port, period = 5;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--port" && i + 1 < argc) {
            if (!qvmaster_number(argv[++i], 0, 65535, port)) return qvmaster_usage();
        } else if (arg == "--period" && i + 1 < argc) {
            if (!qvmaster_number(argv[++i], 1, 3600, period)) return qvmaster_usage();
        } else {
            return qvmaster_usage();
        }
    }
    platform::ms_socket socket;
    if (!socket.open(uint16_t(port))) {
        std::fprintf(stderr, "qvmaster: cannot bind UDP port %ld\n", port);
        return 2;
    }
    std::signal(SIGINT, qvmaster_on_signal);
    std::signal(SIGTERM, qvmaster_on_signal);
    platform::ms_master::limits limits;
    limits.period = double(period);
    platform::ms_master master(limits);
    std::printf("qvmaster listening on UDP port %u\n", unsigned(socket.port()));
    std::fflush(stdout);
    std::vector<std::string> replies, log;
    std::string bytes;
    while (!qvmaster_stop) {
        socket.wait(200);
        const double now = platform::seconds_now();
        uint32_t ip = 0;
        uint16_t from = 0;
        for (int n = 0; n < 1000 && socket.receive(ip, from, bytes); ++n) {
            replies.clear();
            master.handle(ip, from, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), now, replies, log);
            for (const std::string& r : replies) socket.send(ip, from, r);
        }
        master.expire(now, log);
        for (const std::string& line : log) std::printf("%s\n", line.c_str());
        if (!log.empty()) std::fflush(stdout);
        log.clear();
    }
    return 0;
}
