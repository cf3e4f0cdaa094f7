#pragma once
// Two checks of the object update step when a tug locks on: whether the crew
// of a launched craft of the player's fleet would rather die than be towed
// away, and whether a tow chain loops back.
struct dynamic;

// False while the debug log is open at level 2 or more, for objects without
// a fleet craft slot (owner slot below 1), for derelicts, and unless the
// craft record says launched and in space (5). Else by the condition c:
// false below 25, true from 75, between them when rand() % 50 < c - 25.
bool crew_is_suicidal(const dynamic& object);
// Following the tow links from the object comes back to it. A link whose
// towed object does not name its tug back ends the chain (false); so does
// its end. A chain that circles without coming back is a loop too.
bool tow_chain_loops(const dynamic& object);
