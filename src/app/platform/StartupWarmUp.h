#pragma once

#include <pthread.h>
#include <sched.h>

#include <condition_variable>
#include <mutex>

namespace orvanto {

// Work that the window's thread would otherwise wait for at start-up, done on a thread of its
// own while the application starts:
// - the font configuration: fontconfig's first call parses its configuration files, some 5 ms
//   that would fall on the window's first text field, after the QApplication constructor;
// - once asked, the connection to the session bus, which the accessibility bridge waits for at
//   the window's first label (a few milliseconds, more where no bus answers).
// Both are safe side by side with the window's thread; its own calls find the work done, or
// wait for the rest of it.
class StartupWarmUp
{
public:
    StartupWarmUp();
    ~StartupWarmUp();
    StartupWarmUp(const StartupWarmUp&) = delete;
    StartupWarmUp& operator=(const StartupWarmUp&) = delete;

    // Once the application object exists: D-Bus needs it.
    void connectSessionBus();
    // Waits for the thread; its stack goes back to the system. A bus connection asked for and
    // not yet begun is left to whoever needs it first.
    void finish();

private:
    bool startElsewhere(pthread_attr_t& attributes);
    static void* run(void* self);
    bool awaitBusRequest();

    cpu_set_t m_allowed{};
    bool m_restoreAffinity = false;
    void* m_stack = nullptr;
    pthread_t m_thread{};
    bool m_running = false;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_busRequested = false;
    bool m_finishing = false;
};

} // namespace orvanto
