#pragma once

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace orvanto {

// Work that the window's thread would otherwise wait for at start-up, done on a thread of its
// own while the application starts:
// - the font configuration: fontconfig's first call parses its configuration files, some 5 ms
//   that would fall on the window's first text field, after the QApplication constructor;
// - once asked, the connection to the session bus, which the accessibility bridge waits for at
//   the window's first label (a few milliseconds, more where no bus answers);
// - once asked, after the bus, the pages of the window's backing store, which the system hands
//   out one page fault at a time as the first paint writes them (some 3 µs a page, 2 ms for
//   the whole window).
// All are safe side by side with the window's thread; its own calls find the work done, or
// wait for the rest of it, and faulting a page in leaves what it holds as it is.
class StartupWarmUp
{
public:
    StartupWarmUp();
    ~StartupWarmUp();
    StartupWarmUp(const StartupWarmUp&) = delete;
    StartupWarmUp& operator=(const StartupWarmUp&) = delete;

    // Once the application object exists: D-Bus needs it.
    void connectSessionBus();
    // Has the thread fault in the pages of the `bytes` from `begin` until stopFaultingIn().
    void faultIn(const void* begin, std::size_t bytes);
    // Returns once the thread no longer touches those pages, which may then be unmapped.
    void stopFaultingIn();
    // Waits for the thread; its stack goes back to the system. A bus connection asked for and
    // not yet begun is left to whoever needs it first.
    void finish();

private:
    bool startElsewhere(pthread_attr_t& attributes);
    static void* run(void* self);
    bool awaitBusRequest();
    void faultInPages();

    cpu_set_t m_allowed{};
    bool m_restoreAffinity = false;
    void* m_stack = nullptr;
    pthread_t m_thread{};
    bool m_running = false;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_busRequested = false;
    bool m_finishing = false;
    std::uintptr_t m_faultInBegin = 0;
    std::uintptr_t m_faultInEnd = 0;
    std::atomic<bool> m_faultInStopped = false;
};

} // namespace orvanto
