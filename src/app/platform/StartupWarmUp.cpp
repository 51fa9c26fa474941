#include "platform/StartupWarmUp.h"

#include <QDBusConnection>

#include <fontconfig/fontconfig.h>
#include <malloc.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>

namespace orvanto {

namespace {

constexpr std::size_t guardBytes = 4096;
// The C library's default; only the pages the thread touches (some 70 KiB) are ever used.
constexpr std::size_t stackBytes = 8 * 1024 * 1024;
constexpr std::size_t mappingBytes = guardBytes + stackBytes;
// Faulted in at a time: the window's thread waits for one piece at most when it stops the work.
constexpr std::uintptr_t faultInPiece = 64 * 1024;

} // namespace

StartupWarmUp::StartupWarmUp()
{
    // A stack of our own, unmapped once the thread is done: the C library keeps the stacks it
    // makes, touched pages and all, for later threads.
    void* mapping = mmap(nullptr, mappingBytes, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (mapping == MAP_FAILED)
        return; // fontconfig and the bus are then set up when Qt first asks
    m_stack = mapping;
    mprotect(mapping, guardBytes, PROT_NONE);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstack(&attributes, static_cast<char*>(mapping) + guardBytes, stackBytes);
    m_restoreAffinity = startElsewhere(attributes);
    m_running = pthread_create(&m_thread, &attributes, &StartupWarmUp::run, this) == 0;
    pthread_attr_destroy(&attributes);
    if (m_running)
        pthread_setname_np(m_thread, "orvanto-warmup");
}

// A new thread starts on the processor of the thread that made it, and the scheduler may leave
// it there for a whole tick (4 ms) or more: the window's thread then waits behind it while the
// other processors idle. It starts on another one; once running, it may go wherever the
// process may. True when the thread is to widen its processors again.
bool StartupWarmUp::startElsewhere(pthread_attr_t& attributes)
{
    if (sched_getaffinity(0, sizeof m_allowed, &m_allowed) != 0)
        return false;
    cpu_set_t elsewhere = m_allowed;
    if (const int here = sched_getcpu(); here >= 0)
        CPU_CLR(here, &elsewhere);
    return CPU_COUNT(&elsewhere) > 0 &&
           pthread_attr_setaffinity_np(&attributes, sizeof elsewhere, &elsewhere) == 0;
}

StartupWarmUp::~StartupWarmUp()
{
    finish();
}

void StartupWarmUp::connectSessionBus()
{
    const std::lock_guard lock(m_mutex);
    m_busRequested = true;
    m_changed.notify_one();
}

void StartupWarmUp::faultIn(const void* begin, std::size_t bytes)
{
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto address = reinterpret_cast<std::uintptr_t>(begin);
    const std::lock_guard lock(m_mutex);
    // madvise() starts at a page; a partial first page is left to the paint.
    m_faultInBegin = (address + page - 1) & ~(page - 1);
    m_faultInEnd = std::max(address + bytes, m_faultInBegin);
    m_changed.notify_one();
}

void StartupWarmUp::stopFaultingIn()
{
    // Seen before the thread's next piece; the lock waits for the piece in flight, if any.
    m_faultInStopped = true;
    const std::lock_guard lock(m_mutex);
}

void StartupWarmUp::finish()
{
    m_faultInStopped = true;
    {
        const std::lock_guard lock(m_mutex);
        m_finishing = true;
        m_changed.notify_one();
    }
    if (m_running) {
        pthread_join(m_thread, nullptr);
        // The thread had a heap of its own, so that the window's thread never waited for it
        // to allocate; the scraps of the configuration's parsing (some 150 KiB) go back.
        malloc_trim(0);
    }
    m_running = false;
    if (m_stack)
        munmap(m_stack, mappingBytes);
    m_stack = nullptr;
}

void* StartupWarmUp::run(void* self)
{
    auto* warmUp = static_cast<StartupWarmUp*>(self);
    if (warmUp->m_restoreAffinity)
        pthread_setaffinity_np(pthread_self(), sizeof warmUp->m_allowed, &warmUp->m_allowed);
    FcInit();
    if (warmUp->awaitBusRequest())
        QDBusConnection::sessionBus();
    warmUp->faultInPages();
    return nullptr;
}

// True once the bus is asked for, false when the launch is done before or wants pages first.
bool StartupWarmUp::awaitBusRequest()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_busRequested || m_finishing || m_faultInEnd != 0; });
    return m_busRequested && !m_finishing;
}

void StartupWarmUp::faultInPages()
{
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_faultInEnd != 0 || m_finishing; });
        begin = m_faultInBegin;
        end = m_faultInEnd;
    }
    // From the end backwards, as the window's thread paints from the top: where it gets there
    // first, the two meet halfway. Each piece is faulted in with the lock held, so that none is
    // in flight once stopFaultingIn() has had the lock; between pieces the lock is free.
    while (end > begin && !m_faultInStopped) {
        const std::lock_guard lock(m_mutex);
        if (m_faultInStopped)
            return;
        const std::uintptr_t from =
            end - begin > faultInPiece ? (end - faultInPiece) & ~(page - 1) : begin;
        // Writable and present, the contents untouched; older kernels refuse it.
        if (madvise(reinterpret_cast<void*>(from), end - from, MADV_POPULATE_WRITE) != 0)
            return;
        end = from;
    }
}

} // namespace orvanto
