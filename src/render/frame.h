// The frame's driver: RenderFrame runs the drawing stages in their order, each of which
// reads and writes the frame's buffers (buffers.h). Nothing below includes this header.
#pragma once

// Makes the frame's buffers ready and prepares the overlay; once, before the first frame.
void InitFrameBuffer();
// One frame: the camera and the walls (caster.h), the sprites (sprites.h), the overlay
// (hud.h), then tells the window that the picture has changed.
void RenderFrame();
