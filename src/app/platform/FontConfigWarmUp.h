#pragma once

#include <pthread.h>

namespace orvanto {

// Reads the font configuration on a thread of its own while the application starts. The first
// call into fontconfig parses its configuration files: some 5 ms that would otherwise fall on
// the window's thread, at its first text field, after the QApplication constructor. Both calls
// are safe together; the later one finds the configuration loaded. Making one sets the process's
// heaps to one for all threads.
class FontConfigWarmUp
{
public:
    FontConfigWarmUp();
    ~FontConfigWarmUp();
    FontConfigWarmUp(const FontConfigWarmUp&) = delete;
    FontConfigWarmUp& operator=(const FontConfigWarmUp&) = delete;

    // Waits for the thread; its stack goes back to the system.
    void finish();

private:
    void* m_stack = nullptr;
    pthread_t m_thread{};
    bool m_running = false;
};

} // namespace orvanto
