#pragma once

// Registers every image the program fetches by name: the annotation-type icons, then the note
// icons and the cursor pictures drawn in code. Call once at start-up, before any window opens;
// calling it again changes nothing.
void ZVRegisterStartupImages();
