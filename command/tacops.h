#pragma once
// Stand-in for the tactical map's state that the scene and the HUD read,
// until the tactical map lands (it replaces this here).

struct region;

// The region the tactical map shows, or null when it shows none.
extern region* tacops_region;
// The map's detail mode (0..3) on planet surfaces.
extern int tacops_detail;
