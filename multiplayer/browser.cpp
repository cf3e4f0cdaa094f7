// The browser screen's server list (see browser.h).
#include "multiplayer/browser.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <vector>

#include "multiplayer/advertise.h"
#include "multiplayer/server_settings.h"
#include "multiplayer/session.h"
#include "platform/platform.h"

// Builds a list of game servers from datagrams and answers reads by row. A listing call makes or
// reuses the list object, empties it and sends the first request. After that browser_pump does the
// work: it receives replies, which browser_read_datagram turns into the browser_on_ callbacks that
// fill the entries and the status variables, and it repeats requests left unanswered. Entries are
// keyed by id, while callers pass an index into the sorted order. Without repeated calls of
// browser_pump no reply is read and no wait ends.
uint8_t browser_internet = 0;
std::string browser_status = "Idle";
int32_t browser_count = 0;
uint8_t browser_busy = 0;

namespace {

constexpr int browser_internet_limit = 100;
constexpr int browser_lan_limit = 10;
// The list's own four keys count too, which leaves a server room for 124.
constexpr size_t browser_value_limit = 128;   // values of one server
constexpr size_t browser_player_limit = 64;   // player rows of one server
constexpr size_t browser_lan_targets = 16;
constexpr double browser_retry_seconds = 1;
// The first send counts as a try, so a silent server gets three queries in all.
constexpr int browser_tries = 3;
// Bounds the work of one pump under a flood of datagrams; what is left waits for the next call.
constexpr int browser_datagrams_per_pump = 512;

using browser_row = std::map<std::string, std::string>;

// One server. The four strings are kept beside the values because each new description rebuilds
// the values from them.
struct browser_entry {
    std::string hostport, address, ipaddress, ping;
    uint32_t ip = 0;
    uint16_t port = 0;
    browser_row values;
    std::vector<browser_row> players;
    std::optional<std::string> pending_name;  // a player's name whose detail is still to come
    // Each flag stops the repeats of its own request: values and ping are asked for and retried
    // independently.
    bool answered = false, pinged = false;
    double query_sent = 0, ping_sent = 0;
    int query_tries = 0, ping_tries = 0;
    // Made at the first ping and reused by the repeats, so a late pong to an earlier try still
    // matches.
    std::string token;
};

struct browser_list {
    // Recursive because the pump holds it while the callbacks and reading operations it leads to
    // lock it again on the same thread.
    std::recursive_mutex lock;
    platform::ms_socket socket;
    bool internet = false;
    std::map<int, browser_entry> entries;
    // The ids in display order. Sorting moves these numbers and leaves the entries where they are.
    std::vector<int> order;
    std::optional<std::string> sort_key;
    // Not set back when a new list starts, so within one list object an id is not used for a
    // second server.
    int next_id = 1;
    int limit = browser_lan_limit;

    // The list request: to the master, or the LAN search's queries.
    bool listing = false;
    // Kept in encoded form so that the pump can send the same bytes again.
    std::string request;
    double request_sent = 0;
    int request_tries = 0;
    bool master_known = false;
    uint32_t master_ip = 0;
    uint16_t master_port = 0;

    // The player and rule cursors hold an id rather than an index, so a sort between two steps
    // does not move them to another server.
    int player_entry = -1;
    size_t player_at = 0;
    int rule_entry = -1;
    // A key instead of an iterator: a new description replaces the values, which would leave an
    // iterator dangling.
    std::optional<std::string> rule_at;
};

// Null until the first listing call and again after browser_close, so the public operations test
// it before they lock.
std::unique_ptr<browser_list> browser;
std::mt19937 browser_tokens{std::random_device{}()};

void browser_notify() {
    if (mp_host_hooks.mpbrowse_notify_changed) mp_host_hooks.mpbrowse_notify_changed();
}

// The pointer stays good while other servers are added, since a map does not move its nodes, but
// not past the clearing of the entries.
browser_entry* browser_find(int id) {
    if (!browser) return nullptr;
    auto it = browser->entries.find(id);
    return it == browser->entries.end() ? nullptr : &it->second;
}

// Turns a row of the current order into its entry; after a sort the same index may give another
// server.
browser_entry* browser_at(int index) {
    if (!browser || index < 0 || size_t(index) >= browser->order.size()) return nullptr;
    return browser_find(browser->order[size_t(index)]);
}

// Address and port together identify a server, so two servers on one machine are two entries. Ids
// start at 1, which leaves -1 free for "not found". The list object must exist.
int browser_id_of(uint32_t ip, uint16_t port) {
    for (const auto& [id, e] : browser->entries)
        if (e.ip == ip && e.port == port) return id;
    return -1;
}

void browser_sort_by_kept_key() {
    if (browser && browser->sort_key) {
        // A copy, because browser_sort assigns the kept key anew while it still uses the pointer
        // it was given.
        const std::string key = *browser->sort_key;
        browser_sort(key.c_str());
    }
}

void browser_send(uint32_t ip, uint16_t port, platform::ms_kind kind, const std::vector<platform::ms_pair>& pairs) {
    for (const std::string& d : platform::ms_encode(kind, pairs)) browser->socket.send(ip, port, d);
}

// The time and the count are noted with each send, since the pump decides from these two whether
// to ask again.
void browser_ask_values(browser_entry& e, double now) {
    e.query_sent = now;
    ++e.query_tries;
    browser_send(e.ip, e.port, platform::ms_info_query, {});
}

void browser_ask_ping(browser_entry& e, double now) {
    if (e.token.empty()) e.token = std::to_string(browser_tokens());
    e.ping_sent = now;
    ++e.ping_tries;
    browser_send(e.ip, e.port, platform::ms_ping, {{"token", e.token}});
}

// A server the list did not hold yet, while there is room for it.
void browser_add(uint32_t ip, uint16_t port) {
    // A server that the master names twice, or again in answer to a repeated request, is dropped
    // here, as is one past the limit.
    if (browser_id_of(ip, port) != -1 || browser->entries.size() >= size_t(browser->limit)) return;
    const std::string dotted = platform::ms_dotted(ip);
    const std::string hostport = dotted + ":" + std::to_string(port);
    browser_on_server_found(browser->next_id++, ("SESSION://UDP@" + hostport).c_str(), hostport.c_str(), ip);
    // The id just handed out, as next_id has already moved on.
    const int id = browser->next_id - 1;
    if (browser_entry* e = browser_find(id)) {
        // The callback is not given the port as a number. Until it is set here, browser_id_of
        // cannot match this server's replies.
        e->port = port;
        const double now = platform::seconds_now();
        browser_ask_values(*e, now);
        browser_ask_ping(*e, now);
    }
}

// A server's description: the server keys, its rules ("rule.KEY") and its
// player rows ("player.N.name" then "player.N.detail"). The datagram that
// begins with "hostname" begins the description anew.
void browser_take_description(int id, const std::vector<platform::ms_pair>& pairs) {
    browser_entry* e = browser_find(id);
    if (!e) return;
    if (!pairs.empty() && pairs.front().key == "hostname") {
        browser_on_values_begin(id);
        browser_on_players_begin(id);
        // Forgets a name left from an earlier description, so it cannot pair with a detail of this
        // one.
        e->pending_name.reset();
    }
    for (const platform::ms_pair& p : pairs) {
        if (p.key.starts_with("player.")) {
            if (p.key.ends_with(".name")) {
                // The name waits in the entry and not in a local, so its detail may come in a
                // later datagram. A detail with no name waiting is skipped.
                e->pending_name = p.value;
            } else if (p.key.ends_with(".detail") && e->pending_name) {
                browser_on_player(id, e->pending_name->c_str(), p.value.c_str());
                e->pending_name.reset();
            }
            continue;
        }
        // "rule.password" is stored as "password". Rules and server keys share one map, so of two
        // equal names the later one stays.
        const std::string key = p.key.starts_with("rule.") ? p.key.substr(5) : p.key;
        browser_on_value(id, key.c_str(), p.value.c_str());
    }
    // One datagram of a description is enough to stop the repeated queries.
    e->answered = true;
    browser_on_values_complete(id);
    browser_on_players_complete(id);
}

void browser_complete() {
    // From here on, further replies from the master and LAN answers from unknown servers are
    // ignored.
    browser->listing = false;
    browser_on_list_complete();
}

void browser_make(bool internet) {
    // A list of the same kind is reused with its socket, its sort key and its id counter. Changing
    // between internet and LAN replaces the object and loses all three.
    if (!browser || browser->internet != internet) {
        browser = std::make_unique<browser_list>();
        browser->internet = internet;
        browser->socket.open();
    }
    advertise_register_cleanup();
    browser_internet = internet ? 1 : 0;
}

}  // namespace

// Resets just the published variables; the list object and its entries stay, and browser_close is
// what deletes them.
bool browser_reset() {
    browser_count = 0;
    browser_busy = 0;
    browser_internet = 0;
    browser_status = "Idle";
    return true;
}

bool browser_list_internet(const char* filter) {
    // Comes before the lock, because it may destroy the list object that owns the mutex.
    browser_make(true);
    std::lock_guard hold(browser->lock);
    browser->limit = browser_internet_limit;
    browser->master_known = platform::ms_resolve(mp_master_host(), platform::ms_default_port, browser->master_ip,
                                                 browser->master_port);
    browser_on_list_started();
    std::vector<platform::ms_pair> request{{"count", std::to_string(browser_internet_limit)}};
    // Cuts the filter at line ends and sends each line that is not empty as its own pair. "a\nb\n"
    // gives "a" and "b"; the last line end leaves an empty text, which ends the loop.
    for (std::string_view text = filter ? filter : ""; !text.empty();) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // The count pair is already in the request, so at most 31 filter lines fit and further
        // ones are ignored.
        if (!line.empty() && request.size() < 32) request.push_back({"filter", std::string(line)});
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
    const std::vector<std::string> datagrams = platform::ms_encode(platform::ms_list_request, request);
    browser->request = datagrams.front();  // the filter is short: one datagram holds it
    // With no master address there is nobody to ask: the list ends at once, empty and "Idle", and
    // the call still returns true.
    if (!browser->master_known) {
        browser_complete();
        return true;
    }
    browser->listing = true;
    browser->request_sent = platform::seconds_now();
    browser->request_tries = 1;
    browser->socket.send(browser->master_ip, browser->master_port, browser->request);
    return true;
}

bool browser_list_lan(int port) {
    browser_make(false);
    std::lock_guard hold(browser->lock);
    browser->limit = browser_lan_limit;
    browser_on_list_started();
    // A port outside 1 to 65535 falls back to the default instead of being cut to 16 bits.
    const uint16_t game_port = port > 0 && port <= 65535 ? uint16_t(port) : platform::net_default_port;
    const std::string addresses = mp_lan_query_address();
    const std::string query = platform::ms_encode(platform::ms_info_query, {}).front();
    size_t targets = 0, at = 0;
    while (at < addresses.size() && targets < browser_lan_targets) {
        const size_t end = std::min(addresses.find_first_of(" ,\t", at), addresses.size());
        uint32_t ip = 0;
        uint16_t to = 0;
        if (end > at && platform::ms_resolve(std::string_view(addresses).substr(at, end - at), game_port, ip, to)) {
            browser->socket.send(ip, to, query);
            ++targets;
        }
        at = end + 1;
    }
    // While this is set, an answer from an unknown server adds it to the list. The pump ends that
    // a little over a second later.
    browser->listing = true;
    browser->request_sent = platform::seconds_now();
    browser->request_tries = browser_tries;  // a search is not repeated: it waits for its answers
    return true;
}

void browser_pump() {
    if (!browser) return;
    std::lock_guard hold(browser->lock);
    uint32_t ip = 0;
    uint16_t port = 0;
    std::string bytes;
    for (int n = 0; n < browser_datagrams_per_pump; ++n) {
        // Replies are read before the timeouts are checked, so an answer that has already arrived
        // prevents a needless repeat.
        if (!browser->socket.receive(ip, port, bytes)) break;
        browser_read_datagram(ip, port, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    const double now = platform::seconds_now();
    if (browser->listing && now - browser->request_sent > browser_retry_seconds) {
        // The wait runs from the last send, whatever has arrived since. A silent master is asked
        // three times about a second apart and given up about a second after the third.
        if (browser->request_tries < browser_tries) {
            browser->request_sent = now;
            ++browser->request_tries;
            browser->socket.send(browser->master_ip, browser->master_port, browser->request);
        } else {
            browser_complete();
        }
    }
    // Runs whether or not the list itself is complete, since servers found late still owe their
    // values and ping. Asking changes the entries but adds and removes none, so the loop stays
    // valid.
    for (auto& [id, e] : browser->entries) {
        if (!e.answered && e.query_tries < browser_tries && now - e.query_sent > browser_retry_seconds)
            browser_ask_values(e, now);
        if (!e.pinged && e.ping_tries < browser_tries && now - e.ping_sent > browser_retry_seconds)
            browser_ask_ping(e, now);
    }
}

void browser_read_datagram(uint32_t ip, uint16_t port, const uint8_t* data, size_t size) {
    if (!browser) return;
    std::lock_guard hold(browser->lock);
    platform::ms_kind kind{};
    std::vector<platform::ms_pair> pairs;
    // A datagram that does not decode is dropped whole, before it can change an entry.
    if (!platform::ms_decode(data, size, kind, pairs)) return;
    switch (kind) {
        case platform::ms_list_reply: {
            // Counts only while an internet list is open, and only from the address and port that
            // were asked.
            if (!browser->internet || !browser->listing || !browser->master_known || ip != browser->master_ip ||
                port != browser->master_port)
                return;
            // Completion waits until the whole datagram is read, so servers that stand after the
            // end mark in it are still added.
            bool end = false;
            for (const platform::ms_pair& p : pairs) {
                uint32_t server_ip = 0;
                uint16_t server_port = 0;
                if (p.key == "server" && platform::ms_parse_server(p.value, server_ip, server_port))
                    browser_add(server_ip, server_port);
                else if (p.key == "end")
                    end = true;
            }
            if (end) browser_complete();
            break;
        }
        case platform::ms_info_reply: {
            int id = browser_id_of(ip, port);
            // On the LAN the reply itself announces the server, as the search query went out
            // before any entry existed. On the internet only servers named by the master are
            // known.
            if (id == -1 && !browser->internet && browser->listing) {
                browser_add(ip, port);
                // Looked up again because browser_add may have refused the server: with ten on a
                // LAN list the id stays -1 and the description is dropped.
                id = browser_id_of(ip, port);
            }
            if (id != -1) browser_take_description(id, pairs);
            break;
        }
        case platform::ms_pong: {
            const int id = browser_id_of(ip, port);
            browser_entry* e = browser_find(id);
            // Only the first pong with exactly the token that was sent counts; a repeat would
            // otherwise overwrite the measured time.
            if (!e || e->pinged || e->token.empty() || pairs.size() != 1 || pairs[0].key != "token" ||
                pairs[0].value != e->token)
                return;
            e->pinged = true;
            browser_on_ping(id, platform::seconds_now() - e->ping_sent);
            break;
        }
        default: break;
    }
}

const char* browser_server_value(int index, const char* key) {
    if (!browser || !key) return "";
    std::lock_guard hold(browser->lock);
    const browser_entry* e = browser_at(index);
    if (!e) return "";
    auto it = e->values.find(key);
    // The pointer leads into the stored value and outlives the lock. It holds until that server's
    // values are rebuilt or the list is emptied, so a caller that keeps the text must copy it.
    return it == e->values.end() ? "" : it->second.c_str();
}

void browser_sort(const char* key) {
    if (!browser) return;
    std::lock_guard hold(browser->lock);
    std::vector<int>& order = browser->order;
    if (key && order.size() >= 2) {
        // A server without the key compares as empty text and so comes first, for example one
        // whose values have not arrived yet.
        const auto value = [key](int id) -> std::string_view {
            const browser_entry* e = browser_find(id);
            if (!e) return {};
            auto it = e->values.find(key);
            return it == e->values.end() ? std::string_view{} : std::string_view(it->second);
        };
        // Stable: servers with equal values keep the order they had.
        std::stable_sort(order.begin(), order.end(), [&value](int a, int b) { return value(a) < value(b); });
    }
    // Kept even when there were too few servers to sort, so servers found later fall into place. A
    // null key leaves the present order as it is.
    if (key) browser->sort_key = std::string(key);
    else browser->sort_key.reset();
    browser_notify();
}

bool browser_first_player(int index) {
    if (!browser) return false;
    std::lock_guard hold(browser->lock);
    const browser_entry* e = browser_at(index);
    // A bad index stores -1, which no entry has, so the later player calls return false or "".
    browser->player_entry = e ? browser->order[size_t(index)] : -1;
    browser->player_at = 0;
    return e && !e->players.empty();
}

bool browser_next_player() {
    if (!browser) return false;
    std::lock_guard hold(browser->lock);
    const browser_entry* e = browser_find(browser->player_entry);
    if (!e || browser->player_at >= e->players.size()) return false;
    // Steps past the last player before it returns false, and browser_player_value then reads "".
    // With two players the position goes 0, 1, 2 and stays at 2.
    return ++browser->player_at < e->players.size();
}

const char* browser_player_value(const char* key) {
    if (!browser || !key) return "";
    std::lock_guard hold(browser->lock);
    const browser_entry* e = browser_find(browser->player_entry);
    if (!e || browser->player_at >= e->players.size()) return "";
    const browser_row& row = e->players[browser->player_at];
    auto it = row.find(key);
    return it == row.end() ? "" : it->second.c_str();
}

// Walks all the values in byte order of their keys, so the list's own "address", "hostport",
// "ipaddress" and "ping" turn up among the server's rules.
bool browser_first_rule(int index) {
    if (!browser) return false;
    std::lock_guard hold(browser->lock);
    const browser_entry* e = browser_at(index);
    browser->rule_entry = e ? browser->order[size_t(index)] : -1;
    browser->rule_at.reset();
    if (!e || e->values.empty()) return false;
    browser->rule_at = e->values.begin()->first;
    return true;
}

bool browser_next_rule() {
    if (!browser) return false;
    std::lock_guard hold(browser->lock);
    const browser_entry* e = browser_find(browser->rule_entry);
    if (!e || !browser->rule_at) return false;
    // Finds the first key after the kept one, even if the kept one has vanished in a new
    // description. With "address", "game" and "hostport", "address" leads to "game".
    auto it = e->values.upper_bound(*browser->rule_at);
    if (it == e->values.end()) {
        browser->rule_at.reset();
        return false;
    }
    browser->rule_at = it->first;
    return true;
}

const char* browser_rule_key() {
    if (!browser) return nullptr;
    std::lock_guard hold(browser->lock);
    const browser_entry* e = browser_find(browser->rule_entry);
    if (!e || !browser->rule_at) return nullptr;
    auto it = e->values.find(*browser->rule_at);
    // The text belongs to the map's key and must be copied if it is needed after the values
    // change.
    return it == e->values.end() ? nullptr : it->first.c_str();
}

const char* browser_rule_value() {
    if (!browser) return nullptr;
    std::lock_guard hold(browser->lock);
    const browser_entry* e = browser_find(browser->rule_entry);
    if (!e || !browser->rule_at) return nullptr;
    auto it = e->values.find(*browser->rule_at);
    return it == e->values.end() ? nullptr : it->second.c_str();
}

bool browser_exists() { return browser != nullptr; }

// True while the list is open or a server has a request unanswered with tries left. A silent
// server stops counting once its third try is sent, so it cannot hold this true for good.
bool browser_working() {
    if (!browser) return false;
    std::lock_guard hold(browser->lock);
    if (browser->listing) return true;
    for (const auto& [id, e] : browser->entries)
        if ((!e.answered && e.query_tries < browser_tries) || (!e.pinged && e.ping_tries < browser_tries)) return true;
    return false;
}

void browser_close() {
    // The object goes first, with its socket and entries, and then the variables that described
    // it; the next listing call makes a new one.
    browser.reset();
    browser_reset();
}

void browser_on_list_started() {
    if (!browser) return;
    std::lock_guard hold(browser->lock);
    // The kept sort key survives, so the new list is sorted as the old one was.
    browser->entries.clear();
    browser->order.clear();
    browser->player_entry = browser->rule_entry = -1;
    browser_count = 0;
    browser_status = "Scanning...";
    browser_notify();
}

void browser_on_server_found(int id, const char* address, const char* hostport, uint32_t ipv4) {
    // An id already in the list leaves the first entry untouched, which keeps each id in the order
    // just once.
    if (!browser || !address || !hostport || browser->entries.count(id)) return;
    std::lock_guard hold(browser->lock);
    browser_entry e;
    e.hostport = hostport;
    e.address = address;
    e.ipaddress = platform::ms_dotted(ipv4);
    e.ip = ipv4;
    // Gives the row something to show before the server answers; the ping stays empty until its
    // pong arrives.
    e.values = {{"hostport", e.hostport}, {"address", e.address}, {"ipaddress", e.ipaddress}, {"ping", ""}};
    browser->entries.emplace(id, std::move(e));
    browser->order.push_back(id);
    browser_count = int32_t(browser->order.size());
    browser_sort_by_kept_key();
}

// Changes only the status text and tells the page. The entries stay, and their values and pings
// may still be on the way.
void browser_on_list_complete() {
    if (!browser) return;
    browser_status = "Idle";
    browser_notify();
}

void browser_on_values_begin(int id) {
    if (!browser) return;
    std::lock_guard hold(browser->lock);
    browser_entry* e = browser_find(id);
    if (!e) return;
    // Starting from the four own keys drops rules that the server no longer sends, while a ping
    // already measured is kept.
    e->values = {{"hostport", e->hostport}, {"address", e->address}, {"ipaddress", e->ipaddress}, {"ping", e->ping}};
}

void browser_on_value(int id, const char* key, const char* value) {
    if (!browser || !key || !value) return;
    std::lock_guard hold(browser->lock);
    browser_entry* e = browser_find(id);
    // At the limit even a new value for an existing key is refused.
    if (!e || e->values.size() >= browser_value_limit) return;
    // The list's own four keys come from the list, not from the server.
    const std::string_view k = key;
    if (k == "hostport" || k == "address" || k == "ipaddress" || k == "ping") return;
    e->values[key] = value;
}

void browser_on_values_complete(int id) {
    if (!browser || !browser_find(id)) return;
    std::lock_guard hold(browser->lock);
    // Sorts once per datagram instead of once per value.
    browser_sort_by_kept_key();
}

void browser_on_players_begin(int id) {
    if (!browser) return;
    std::lock_guard hold(browser->lock);
    // Without this, a second description would append its players to those of the first.
    if (browser_entry* e = browser_find(id)) e->players.clear();
}

void browser_on_player(int id, const char* name, const char* detail) {
    if (!browser || !name || !detail) return;
    std::lock_guard hold(browser->lock);
    browser_entry* e = browser_find(id);
    if (!e || e->players.size() >= browser_player_limit) return;
    browser_row row{{"name", name}};
    std::string_view rest = detail;
    // Each field ends at its ';': "red;a;12;50;300;" gives team "red", skin "a", score "12", ping
    // "50" and time "300". A field without its ';' ends the reading, and it and the ones after it
    // read as "".
    for (const char* field : {"team", "skin", "score", "ping", "time"}) {
        const size_t end = rest.find(';');
        if (end == std::string_view::npos) break;
        row[field] = std::string(rest.substr(0, end));
        rest.remove_prefix(end + 1);
    }
    e->players.push_back(std::move(row));
}

// Players never move a server in the list (the values sort it, and a reply
// completes its values just before its players): only the page is told.
void browser_on_players_complete(int id) {
    if (!browser || !browser_find(id)) return;
    browser_notify();
}

void browser_on_ping(int id, double seconds) {
    if (!browser) return;
    std::lock_guard hold(browser->lock);
    browser_entry* e = browser_find(id);
    if (!e) return;
    char text[64];
    // Seconds become milliseconds with four decimals: 0.0456 gives "45.6000".
    std::snprintf(text, sizeof text, "%4.4f", seconds * 1000.0);
    // Stored twice: the values serve the readers, and the entry's copy restores the ping when a
    // new description rebuilds them.
    e->ping = text;
    e->values["ping"] = e->ping;
    browser_notify();
}
