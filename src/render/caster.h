// The camera and the wall caster, the first drawing stage of a frame. It reads the map,
// the viewed player and the wall textures, and writes the frame's buffers (buffers.h): every
// pixel of the walls, ceiling and floor, each column's depth into DepthBuffer and WallDepths,
// the rays into LastRays and the farthest wall into FarthestWall, for the sprites after it.
#pragma once

// The viewed player's position and direction, the eye height and the screen tint's fade,
// for this frame.
void UpdateCamera();
void CastWalls();
// 1 / (the bit trick's guess at 1 / sqrt(x) after one Newton step), made by the renderer's
// floating-point rule (caster.cpp): within 0.2% of sqrt(x).
float SqrtApprox(float x);
