// Any bytes as the locations section of a player-state file (id, record,
// links, the end mark 9999) followed by one person record, whose crew class
// the byte in front of it picks: every reader ends with its records or a
// fault and never reads past the end.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "core/core.h"
#include "player/player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    byte_reader in(std::span<const uint8_t>(data, size));
    std::vector<std::unique_ptr<LOCATION>> places;
    while (in.ok() && places.size() < 200) {
        const int16_t id = in.i16();
        if (!in.ok() || id == 9999) break;
        if (id == 9998) {
            const int16_t a = in.i16(), b = in.i16();
            if (a >= 0 && b >= 0 && static_cast<size_t>(a) < places.size() && static_cast<size_t>(b) < places.size())
                places[a]->add_link(places[b].get());
            continue;
        }
        auto l = std::make_unique<LOCATION>();
        if (!l->read_record(in).empty()) break;
        if (std::strlen(l->name()) > 62) std::abort();
        places.push_back(std::move(l));
    }
    // The searches end on whatever graph the links made.
    if (!places.empty()) {
        places[0]->find_by_id(12345);
        places[0]->next_hop(12345);
        places[0]->find_by_flags(0x1000);
    }
    using factory = PERSON_CLASS* (*)();
    static const factory classes[] = {
        [] { return new PERSON_CLASS; },          [] { return static_cast<PERSON_CLASS*>(new COMBAT_OFFICER_CLASS); },
        [] { return static_cast<PERSON_CLASS*>(new SHADOW_CLASS); },
        [] { return static_cast<PERSON_CLASS*>(new ALTER_EGO_CLASS); },
        [] { return static_cast<PERSON_CLASS*>(new MARINE5_CLASS); },
        [] { return static_cast<PERSON_CLASS*>(new GUEST_CLASS); },
        [] { return static_cast<PERSON_CLASS*>(new SYSTEM_ENGINEER_CLASS); },
        [] { return static_cast<PERSON_CLASS*>(new PRISONER_CLASS); },
    };
    const uint8_t kind = in.u8();
    std::unique_ptr<PERSON_CLASS> person(classes[kind % std::size(classes)]());
    person->load(in);
    if (in.offset() > size) std::abort();
    if (auto* guest = dynamic_cast<GUEST_CLASS*>(person.get()))
        if (std::strlen(guest->name) > guest_name_length) std::abort();
    return 0;
}
