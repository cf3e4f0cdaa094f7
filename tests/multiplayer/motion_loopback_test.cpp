// A client's copy of a craft the server flies, over loopback: a scripted
// server sends the craft's creation, then its position every half second
// while it flies a steady turn and later speeds up; this process, as the
// client, runs its copy's update every world tick between the messages.
// The copy moves on each tick by about the master's own step, never
// standing still and jumping at a message, and keeps close to the master in
// place and heading.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "dynamics/dynamics.h"
#include "multiplayer/multiplayer.h"
#include "platform/platform.h"
#include "tests/multiplayer/net_objects_fixture.h"
#include "tests/support/net_server_peer.h"

namespace {

using mp_fixture::replication_wire;

double motion_yaw(const vec3d& forward) { return std::atan2(forward.y, forward.x); }

double motion_angle_between(double a, double b) {
    double d = std::fmod(a - b, 2 * M_PI);
    if (d > M_PI) d -= 2 * M_PI;
    if (d < -M_PI) d += 2 * M_PI;
    return std::fabs(d);
}

double motion_length(const vec3d& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

class MotionLoopback : public mp_fixture::NetObjects {
protected:
    void SetUp() override {
        NetObjects::SetUp();
        as_client();
        mp_transmit_recording = false;
        mp_host_hooks.ms_to_next_tick = [] { return 0; };
        session_channel = std::make_unique<SessionChannel>();
        auto kit = std::make_unique<platform::net_session>();
        ASSERT_TRUE(kit->join("127.0.0.1:" + std::to_string(server.port)));
        session_channel->setSession(std::move(kit));
        ASSERT_TRUE(qvtest::net_until([&] { return server.has_client() && session_channel->session->connected(); },
                                      [&] {
                                          server.pump();
                                          session_channel->session->poll();
                                      }));
    }
    // One pass of the client's network step beside the scripted server's.
    void step() {
        server.pump();
        mp_process_messages(100);
        server.pump();
    }
    template <typename T>
    void send(const T& m, qvtest::net_delivery how) {
        ASSERT_TRUE(server.send(replication_wire(m), how));
    }
    qvtest::net_server_peer server;
};

TEST_F(MotionLoopback, ACopyOfAServerCraftFliesOnBetweenPacketsWithoutJumps) {
    const int id = 100;  // the server's range
    mpm_create_object made = creation(id);
    send(made, qvtest::net_delivery::certain);
    ASSERT_TRUE(qvtest::net_until([&] { return mp_object(id) != nullptr; }, [&] { step(); }));
    dynamic* copy = mp_object(id);
    ASSERT_TRUE(copy->flags & object_remote);

    // The master: from the creation's pose (heading +y), a turn of 0.3
    // radians a second at 200 m/s, speeding up to 300 m/s at tick 40; its
    // position goes out every fifth tick.
    vec3d at(made.position[0], made.position[1], made.position[2]);
    double yaw = M_PI / 2, speed = 200;
    const double turn = 0.3;
    int packets = 0;
    double worst_gap = 0, worst_heading = 0, worst_step_ratio = 1, least_step_ratio = 1;
    vec3d before = copy->position;
    double copy_yaw_before = motion_yaw(copy->transform.axis(0));
    for (int tick = 0; tick <= 80; ++tick) {
        tick_clock_ms = 100 * tick;
        if (tick == 40) speed = 300;
        const vec3d velocity(speed * std::cos(yaw), speed * std::sin(yaw), 0);
        if (tick % 5 == 0) {
            mpm_pos_update m;
            m.mp_id = int16_t(id);
            m.region = int16_t(made.region);
            m.time = tick_clock_ms;
            m.position[0] = at.x;
            m.position[1] = at.y;
            m.position[2] = at.z;
            m.velocity[0] = float(velocity.x);
            m.velocity[1] = float(velocity.y);
            m.velocity[2] = 0;
            const float axes[6] = {float(std::cos(yaw)), float(std::sin(yaw)), 0, float(-std::sin(yaw)),
                                   float(std::cos(yaw)), 0};
            for (int i = 0; i < 3; ++i) {
                m.axis1[i] = mp_axis_encode(axes[i]);
                m.axis2[i] = mp_axis_encode(axes[3 + i]);
            }
            m.ground_height = made.ground_height;
            send(m, qvtest::net_delivery::plain);
            // This tick's message is taken before the tick's update.
            ASSERT_TRUE(qvtest::net_until([&] { return int32_t(copy->stamp) == tick_clock_ms; }, [&] { step(); }))
                << "tick " << tick;
            ++packets;
        } else {
            step();
        }
        remote_update(*copy, 100);

        // The copy's heading against the master's at this tick, then the
        // master's own tick.
        const double copy_yaw = motion_yaw(copy->transform.axis(0));
        const double heading_off = motion_angle_between(copy_yaw, yaw);
        const vec3d master_step(velocity.x * 0.1, velocity.y * 0.1, 0);
        at = vec3d_add(at, master_step);
        yaw += turn * 0.1;
        const vec3d moved = vec3d_sub(copy->position, before);
        if (tick >= 10) {
            // Past the first two messages, which give the turn's rate.
            SCOPED_TRACE("tick " + std::to_string(tick));
            const double ratio = motion_length(moved) / motion_length(master_step);
            worst_step_ratio = std::max(worst_step_ratio, ratio);
            least_step_ratio = std::min(least_step_ratio, ratio);
            worst_gap = std::max(worst_gap, motion_length(vec3d_sub(copy->position, at)));
            worst_heading = std::max(worst_heading, heading_off);
            // The copy turns by about the master's turn a tick, never in a jerk.
            EXPECT_LT(motion_angle_between(copy_yaw, copy_yaw_before), 3 * turn * 0.1);
        }
        before = copy->position;
        copy_yaw_before = copy_yaw;
    }
    EXPECT_EQ(packets, 17);
    // Each tick the copy moves on by its master's step give or take the
    // share of a gap it closes (standing still and jumping at each message
    // would give 0 and 5).
    EXPECT_GT(least_step_ratio, 0.6);
    EXPECT_LT(worst_step_ratio, 1.6);
    // It stays within a few metres of its master (one message's travel is
    // 100 to 150), and
    // within the turn of the first half second (before two messages gave
    // the rate) of its heading: the lag does not grow.
    EXPECT_LT(worst_gap, 10.0);
    EXPECT_LT(worst_heading, 11 * M_PI / 180);
}

}  // namespace
