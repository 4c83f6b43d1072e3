#pragma once

#include <thread>

// Loads Qt's image format plugins on a thread of their own while the first window is being made.
// The first image Qt reads by name (the menu bar's own icon among them) makes it open every
// image plugin and the libraries behind them (WebP, TIFF, MNG, colour management): 10-50 ms of
// the main thread at launch, most of it the dynamic loader's. Read here first, the window's
// reads find them loaded, or wait only for what is left. The thread is joined when the object
// goes, so the process never ends while a library is still being loaded.
class ImageFormatsWarmUp {
public:
    ImageFormatsWarmUp();
    ImageFormatsWarmUp(const ImageFormatsWarmUp&) = delete;
    ImageFormatsWarmUp& operator=(const ImageFormatsWarmUp&) = delete;

    // Until the plugins are loaded (tests).
    void wait();

private:
    std::jthread m_thread; // joined when the object goes
};
