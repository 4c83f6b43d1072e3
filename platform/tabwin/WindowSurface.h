#pragma once

class QWidget;

// Makes the memory a visible top-level widget is drawn into present now, for its current size,
// in one call. Otherwise that memory, fresh whenever the window appears or changes size, is
// faulted in 4 KiB at a time by the first paint: on a virtual machine that cost 15-30 ms for a
// window of 1000 by 760, most of the window's first paint. False where the window is not drawn
// into memory of its own (or the system cannot do it); nothing is lost then but the time.
bool prefaultWindowSurface(QWidget* window);
