// The message set: every type's wire length and layout round trip, the
// describe texts, zero bytes after a text's terminator, and the decoder's
// refusals: short images, types that carry no message, wrong lengths, and
// each checked field with a bad value.
#include "multiplayer/messages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "gamedata/gamedata.h"
#include "world/world.h"

namespace {

using all_messages =
    std::tuple<mpm_logon_ok, mpm_logoff, mpm_time, mpm_get_time, mpm_create_object, mpm_create_laser,
               mpm_destroy_object, mpm_populate_region, mpm_send_chat, mpm_reposition_orbit,
               mpm_reposition_hyperspace, mpm_pos_update, mpm_status_update, mpm_send_create, mpm_tractor,
               mpm_character_state, mpm_create_armor_anim, mpm_damage_object, mpm_client_update, mpm_send_client,
               mpm_password, mpm_observe_region, mpm_name_object, mpm_create_turret_fire, mpm_delegate_request,
               mpm_delegate_acknowledge, mpm_dock_station, mpm_client_experience, mpm_client_region,
               mpm_client_extra, mpm_init_environment, mpm_req_upgrades, mpm_send_upgrades, mpm_send_intruders,
               mpm_req_contents, mpm_send_contents>;

// The wire image of every type, default built (a valid message).
std::vector<std::vector<uint8_t>> default_images() {
    std::vector<std::vector<uint8_t>> out;
    // A fold over the comma operator runs left to right, so the images come out in the order of
    // the tuple. The tests pair them by index with mp_message_types(), so a new message type has
    // to take the same place in both.
    std::apply(
        [&](auto... m) {
            (out.emplace_back(m.wire_data(), m.wire_data() + m.wire_length()), ...);
        },
        all_messages{});
    return out;
}

// Gives the decoder small, known limits. spoil() is written against them: with 4 regions and 3
// classes, region 4 and class 3 are the first values out of range, so changing a number here means
// changing it there.
class Messages : public testing::Test {
protected:
    void SetUp() override {
        saved_regions = region_count;
        region_count = 4;  // the ranges only read the count
        // Only the sizes matter; the entries keep their default contents.
        object_class_list.resize(3);
        objdef_table.resize(3);
    }
    void TearDown() override {
        region_count = saved_regions;
        object_class_list.clear();
        objdef_table.clear();
    }
    int16_t saved_regions = 0;
};

TEST_F(Messages, EveryTypeHasItsWireLengthAndRoundTrips) {
    const auto images = default_images();
    const auto types = mp_message_types();
    // Fatal checks, because the loop indexes both lists with the same counter.
    ASSERT_EQ(images.size(), types.size());
    ASSERT_EQ(types.size(), 36u);
    for (size_t i = 0; i < types.size(); ++i) {
        SCOPED_TRACE(types[i].name);
        const std::vector<uint8_t>& image = images[i];
        EXPECT_EQ(int(image.size()), types[i].wire_bytes);
        int32_t type = 0;
        std::memcpy(&type, image.data(), 4);
        EXPECT_EQ(type, types[i].type);
        // Bytes in, the same bytes out.
        mp_decoded decoded;
        // Decoding must succeed for a default-built message, which is also what lets the later
        // tests blame a refusal on the one thing they changed.
        ASSERT_EQ(mp_decode(image.data(), int(image.size()), decoded), mp_decode_result::ok);
        EXPECT_EQ(decoded.message().wire_length(), types[i].wire_bytes);
        EXPECT_EQ(std::memcmp(decoded.message().wire_data(), image.data(), image.size()), 0);
    }
    // A logoff and a get_time are the type alone.
    EXPECT_EQ(images[1], (std::vector<uint8_t>{3, 0, 0, 0}));
    // With no fields after it, the image shows the type's byte order: the low byte comes first.
    EXPECT_EQ(images[3], (std::vector<uint8_t>{5, 0, 0, 0}));
}

TEST_F(Messages, FieldsComeBackThroughTheWire) {
    // The values sit at the end of arrays and at the edges of ranges, so a wrong offset, width or
    // sign would show. The floating-point numbers are exact in binary, which is why they can be
    // compared with ==. Sender 255 is accepted although 33 is refused in spoil().
    mpm_pos_update p;
    p.mp_id = 8200;
    p.region = 3;
    p.time = -7;
    p.position[2] = 1.5e9;
    p.velocity[0] = -2.25f;
    p.axis2[1] = -127;
    p.state_flags = 0x1234;
    p.sender = 255;
    mp_decoded d;
    ASSERT_EQ(mp_decode(p.wire_data(), p.wire_length(), d), mp_decode_result::ok);
    const mpm_pos_update& q = d.as<mpm_pos_update>();
    EXPECT_EQ(int(q.mp_id), 8200);
    EXPECT_EQ(int(q.region), 3);
    EXPECT_EQ(int(q.time), -7);
    EXPECT_EQ(double(q.position[2]), 1.5e9);
    EXPECT_EQ(float(q.velocity[0]), -2.25f);
    EXPECT_EQ(int(q.axis2[1]), -127);
    EXPECT_EQ(int(q.state_flags), 0x1234);
    EXPECT_EQ(int(q.sender), 255);
    // The size field is not set above; the message fills it with its own struct size when it is
    // built.
    EXPECT_EQ(int(q.size), int(sizeof(mpm_pos_update)));
    mpm_send_contents c;
    c.items[15] = 461;
    c.counts[15] = -3;
    // 16383 is the highest id: spoil() uses 16384 as the first one refused.
    c.mp_id = 16383;
    c.contents_revision = 200;
    ASSERT_EQ(mp_decode(c.wire_data(), c.wire_length(), d), mp_decode_result::ok);
    EXPECT_EQ(int(d.as<mpm_send_contents>().items[15]), 461);
    EXPECT_EQ(int(d.as<mpm_send_contents>().counts[15]), -3);
    EXPECT_EQ(int(d.as<mpm_send_contents>().contents_revision), 200);
}

TEST_F(Messages, DescribeTexts) {
    mpm_create_object create;
    create.mp_id = 12;
    mpm_destroy_object destroy;
    destroy.mp_id = 5;
    destroy.killer = 9;
    mpm_send_chat chat;
    mp_set_text(chat.text, "hello there");
    mpm_damage_object damage;
    damage.mp_id = 4;
    damage.amount = 250;
    mpm_name_object named;
    named.mp_id = 7;
    mp_set_text(named.name, "Hope");
    mpm_observe_region off;
    mpm_send_create ask;
    ask.mp_id = 16000;
    mpm_client_extra extra;
    extra.player_no = 32;
    mpm_dock_station dock;
    dock.station = 44;
    // The rows hold pointers to the base type, so the calls go through the same interface that
    // code handling a message of unknown type would use.
    const std::pair<const mp_message*, const char*> rows[] = {
        {&create, "create_object 12"},     {&destroy, "destroy_object 5,9"},
        {&chat, "chat 'hello there'"},     {&damage, "damage_object 4,250"},
        {&named, "name_object 7,Hope"},    {&off, "observe off"},
        {&ask, "create_object_request 16000"}, {&extra, "mpm_client_extra 32"},
        {&dock, "dock_station 44"},
    };
    for (const auto& [m, text] : rows) EXPECT_STREQ(m->describe(), text);
    EXPECT_STREQ(mpm_logon_ok{}.describe(), "logon_ok");
    EXPECT_STREQ(mpm_password{}.describe(), "authorisation_request");
    EXPECT_STREQ(mpm_init_environment{}.describe(), "Initialise Environment");
    EXPECT_STREQ(mpm_req_contents{}.describe(), "request contents");
}

TEST_F(Messages, EveryDefaultMessageDescribesItself) {
    // In the order of all_messages, since the texts are matched by index. These are the defaults:
    // ids of 0, empty texts, no observed region, and -1 for the dock station.
    const char* texts[] = {"logon_ok", "logoff", "time", "get_time", "create_object 0", "create_laser",
                           "destroy_object 0,0", "populate_request", "chat ''", "reposition_orbit 0",
                           "reposition_hyperspace 0", "object_position 0", "object_status 0",
                           "create_object_request 0", "tractor 0,0", "character_state", "create_armor_impact",
                           "damage_object 0,0", "client_update 0", "send_client 0", "authorisation_request",
                           "observe off", "name_object 0,", "turret_fire", "delegate_req 0,0", "delegate_ack",
                           "dock_station -1", "mpm_client_experience 0", "mpm_client_region 0",
                           "mpm_client_extra 0", "Initialise Environment", "Request Upgrades", "Send Upgrades",
                           "Send Intruders", "request contents", "send contents"};
    std::vector<std::string> got;
    // Each text is copied into a string at once, so it outlives the message that produced it.
    std::apply([&](auto... m) { (got.emplace_back(m.describe()), ...); }, all_messages{});
    ASSERT_EQ(got.size(), std::size(texts));
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], texts[i]) << i;
}

TEST_F(Messages, TextsAreZeroFilledAfterTheTerminatorAndCut) {
    mpm_logon_ok m;
    // Filled with 'x' first, so old bytes left behind the terminator would be seen. They matter
    // because the whole field goes on the wire, not just the text.
    std::memset(m.name, 'x', sizeof m.name);
    mp_set_text(m.name, "Ann");
    EXPECT_STREQ(m.name, "Ann");
    for (size_t i = 3; i < sizeof m.name; ++i) EXPECT_EQ(m.name[i], 0) << i;
    // The field has 64 bytes, so 100 characters are cut to 63 and the last byte stays zero.
    mp_set_text(m.name, std::string(100, 'y'));
    EXPECT_EQ(std::string(m.name), std::string(63, 'y'));
}

TEST_F(Messages, TheDecoderRefusesShortUnknownAndWrongLengthImages) {
    mp_decoded d;
    // The first byte would be a valid chat type, but three bytes cannot hold the 4-byte type, so
    // the length has to be checked before the type is read.
    const uint8_t three[] = {10, 0, 0};
    EXPECT_EQ(mp_decode(three, 3, d), mp_decode_result::short_image);
    // 21 and 30 lie between types in use, so a plain check of lowest and highest would let them
    // through; the others are zero, negative or very large.
    for (int32_t type : {0, 1, 21, 30, 40, -5, 0x7fffffff}) {
        uint8_t image[8] = {};
        std::memcpy(image, &type, 4);
        EXPECT_EQ(mp_decode(image, 4, d), mp_decode_result::unknown_type) << type;
    }
    mpm_time t;
    std::vector<uint8_t> longer(t.wire_data(), t.wire_data() + t.wire_length());
    longer.push_back(0);
    EXPECT_EQ(mp_decode(longer.data(), int(longer.size()), d), mp_decode_result::wrong_length);
    // The vector is one byte too long, so taking off two leaves an image one byte short: the
    // length must match exactly in both directions.
    EXPECT_EQ(mp_decode(longer.data(), int(longer.size()) - 2, d), mp_decode_result::wrong_length);
}

// A value outside the range of each kind of checked field.
void spoil(std::vector<uint8_t>& image, const mp_field_check& f) {
    // Copied byte by byte, since a field's offset in the image need not suit the alignment of its
    // type.
    auto put16 = [&](int v) {
        const int16_t x = int16_t(v);
        std::memcpy(&image[f.offset], &x, 2);
    };
    auto put32 = [&](int v) { std::memcpy(&image[f.offset], &v, 4); };
    switch (f.kind) {
        case mp_field::id16:
        case mp_field::subject16: put16(16384); break;
        case mp_field::id16_none: put16(-2); break;
        case mp_field::id32:
        case mp_field::subject32: put32(-1); break;
        case mp_field::region16: put16(4); break;
        case mp_field::region32: put32(-2); break;
        case mp_field::sender: image[f.offset] = 33; break;
        case mp_field::player8: image[f.offset] = 33; break;
        case mp_field::player32: put32(33); break;
        case mp_field::class_index: put16(3); break;
        case mp_field::objdef_index: put16(-1); break;
        case mp_field::item16: put16(462); break;
        case mp_field::race: image[f.offset] = 15; break;
        case mp_field::caste: image[f.offset] = 23; break;
        case mp_field::reason: image[f.offset] = 3; break;
        // Fills the whole field and so removes its terminator; a text without one must be refused,
        // or reading it would run into the next field.
        case mp_field::text: std::memset(&image[f.offset], 'x', f.count); break;
        case mp_field::f64: {
            // Put into the last element of the array, so a decoder that looks only at the first
            // one would not pass.
            const double nan = std::numeric_limits<double>::quiet_NaN();
            std::memcpy(&image[f.offset + 8 * (f.count - 1)], &nan, 8);
            break;
        }
        case mp_field::f32: {
            const float inf = std::numeric_limits<float>::infinity();
            std::memcpy(&image[f.offset + 4 * (f.count - 1)], &inf, 4);
            break;
        }
    }
}

TEST_F(Messages, EachCheckedFieldRefusesItsBadValue) {
    const auto images = default_images();
    const auto types = mp_message_types();
    int checks = 0;
    for (size_t i = 0; i < types.size(); ++i) {
        for (const mp_field_check& f : types[i].fields) {
            SCOPED_TRACE(std::string(types[i].name) + " at " + std::to_string(f.offset));
            // A fresh copy for each check keeps the field under test the only bad one.
            std::vector<uint8_t> image = images[i];
            spoil(image, f);
            mp_decoded d;
            int bad = -1;
            EXPECT_NE(mp_decode(image.data(), int(image.size()), d, &bad), mp_decode_result::ok);
            // The reported offset must be that of the spoiled field; a refusal for some other
            // reason would satisfy the previous check but not this one.
            EXPECT_EQ(bad, f.offset);
            ++checks;
        }
    }
    // Without this the test would also pass if the tables listed no fields, because the inner loop
    // would then check nothing.
    EXPECT_GT(checks, 80);
}

}  // namespace
