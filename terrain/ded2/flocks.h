#pragma once
// Flocks: small groups of animated models (ground animals, flying birds,
// under-water swimmers) wandering a square around the camera. Each flock
// has a leader that wanders with a jittering heading; flying and swimming
// followers keep close to the leader's heading, ground followers wander on
// their own and ground members steer away from near trees and from each
// other. Only the climate's first flock set is used, at most 256 members a
// frame.
#include <cstdint>

struct ded2Flock;

inline constexpr int32_t ded2FlockMemberCount = 256;

struct ded2FlockMember {
    float x = 0, y = 0, z = 0;  // from the camera cell's corner; y the height
    float heading = 0;          // degrees, 0 <= h < 360
    float speed = 0;            // distance a frame
    float turnFactor = 0;
    float wobble = 0;           // the heading's jitter
    float avoid = 0;            // the turn away from the last obstacle
    uint8_t replace = 1;
    uint8_t visible = 0;
    uint8_t scattered = 0;      // the ground flock's displacement was applied
    ded2Flock* flock = nullptr;
};

struct ded2FlockObstacle {
    double x, y, z;
    float heading;
};

struct ded2FlockState {
    ded2FlockMember members[ded2FlockMemberCount];
    uint32_t lastTime = 0;        // ms of the last pass; 0 before the first
    int32_t globalCellX = 0, globalCellZ = 0;  // the camera cell of the last pass
    int32_t spread = 1600, side = 3200;
    int32_t drawnMembers = 0;     // models drawn by the last pass
    int32_t movedMembers = 0;     // members the last pass went through
    uint8_t overWater = 0;        // of the last pass
};
extern ded2FlockState ded2Flocks;
extern ded2FlockObstacle ded2FlockObstacles[ded2FlockMemberCount];
extern int32_t ded2FlockObstacleCount;
// The flock switch: off in the multiplayer program, "PteFlocks" in the other.
extern uint8_t ded2FlocksOn;
// The millisecond clock of the models' animation; tests put their own here.
extern uint32_t (*ded2FlockClock)();

void ded2SetUpFlockMember(ded2FlockMember& member, ded2Flock* flock);
void ded2MoveFlockLeader(ded2FlockMember& member);
void ded2MoveFlockFollower(ded2FlockMember& member, const ded2FlockMember& leader);
// The first near tree a step from (x, z) would meet within `radius` + 2:
// 0 when none, else the side (+1 or -1) to turn to.
int32_t ded2HitsTree(float x, float z, float dx, float dz, float radius);
// The first ground-flock member of this frame within `radius` + 4 in both
// x and z: 0 when none, else the side (+1 or -1) to turn to.
int32_t ded2HitsFlockMember(float x, float z, float dx, float dz, float radius, float heading);
// Whether a sea cell lies in the 3 x 3 cells around the camera.
bool ded2FlocksOverWater();
