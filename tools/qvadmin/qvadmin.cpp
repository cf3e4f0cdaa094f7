// qvadmin [--password-file FILE] ADDRESS[:PORT] COMMAND [ARG]
//
// Administers a running dedicated server: says hello, logs in with the
// remote password and makes one request, printing each reply on a line.
// COMMAND is one of
//   version           the server's version (needs no password)
//   status            the scenario, the player count and limit, one line per
//                     connected peer (this tool's own among them)
//   ban A.B.C.D       drops the clients at that address and refuses it
//   unban A.B.C.D
//   list              the banned addresses
//   echo TEXT         the server sends TEXT back
// The password comes from the environment variable QV_ADMIN_PASSWORD or the
// first line of the file given with --password-file, never from the command
// line, where every user of the machine could read it.
//
// Exit codes: 0 done, 1 bad command line, 2 wrong password, 3 no server (or
// no answer), 4 the server refused the administration.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "multiplayer/multiplayer.h"
#include "platform/platform.h"

namespace {

int qvadmin_usage() {
    std::fprintf(stderr,
                 "usage: qvadmin [--password-file FILE] ADDRESS[:PORT] COMMAND [ARG]\n"
                 "  COMMAND: version | status | ban A.B.C.D | unban A.B.C.D | list | echo TEXT\n"
                 "  the password: QV_ADMIN_PASSWORD or --password-file\n");
    return qvrsa_exit_usage;
}

bool qvadmin_read_password(const std::string& path, std::string& password) {
    std::ifstream file(path);
    if (!file) return false;
    std::getline(file, password);
    if (!password.empty() && password.back() == '\r') password.pop_back();
    if (platform::file_readable_by_others(path))
        std::fprintf(stderr, "qvadmin: %s can be read by other users (chmod 600 it)\n", path.c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    qvrsa_request request;
    std::string password_file;
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--password-file" && i + 1 < args.size()) password_file = args[++i];
        else if (args[i].rfind("--", 0) == 0) return qvadmin_usage();
        else positional.push_back(args[i]);
    }
    if (positional.size() < 2 || positional.size() > 3) return qvadmin_usage();
    request.address = positional[0];
    request.command = positional[1];
    if (positional.size() == 3) request.argument = positional[2];
    if (!QVRSAClient::valid(request)) return qvadmin_usage();
    if (!password_file.empty()) {
        if (!qvadmin_read_password(password_file, request.password)) {
            std::fprintf(stderr, "qvadmin: cannot read %s\n", password_file.c_str());
            return qvrsa_exit_usage;
        }
    } else if (const char* from_environment = std::getenv("QV_ADMIN_PASSWORD")) {
        request.password = from_environment;
    } else if (request.command != "version") {
        std::fprintf(stderr, "qvadmin: no password: set QV_ADMIN_PASSWORD or give --password-file\n");
        return qvrsa_exit_usage;
    }
    QVRSAClient client;
    std::vector<std::string> lines;
    const int code = client.run(request, lines, [] { platform::sleep_ms(1); });
    for (const std::string& line : lines) std::printf("%s\n", line.c_str());
    return code;
}
